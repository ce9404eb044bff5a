#pragma once
// Loading a module library the way the suite's host does: dlopen by absolute path, GetInfo,
// then the factory that GetInfo names.
#include <memory>
#include <string>

#include "contract/AppTypes.h"
#include "contract/IntfMod.h"

namespace host {

class TModuleLibrary {
public:
    TModuleLibrary() = default;
    ~TModuleLibrary(); // frees the module object first, then unloads the library
    TModuleLibrary(const TModuleLibrary&) = delete;
    TModuleLibrary& operator=(const TModuleLibrary&) = delete;

    // Loads the library at Path (absolute), reads its identity and creates one module object.
    // False with Error() set when the library, an export or the module object is missing.
    bool Load(const std::string& Path);

    const quantor::TModuleInfo& Info() const { return info_; }
    quantor::TIntfMod* Module() const { return module_.get(); }
    const std::string& Error() const { return error_; }
    // Frees the module object (its destructor fires OnModuleDestroy).
    void FreeModule() { module_.reset(); }

private:
    void* handle_ = nullptr;
    quantor::TModuleInfo info_{};
    std::unique_ptr<quantor::TIntfMod> module_;
    std::string error_;
};

} // namespace host
