/*
 * Turns a library path into one owned module object, in steps that each depend on the one before:
 * open the library, find GetInfo, read the factory's name from it, call that factory.
 */
#include "app/ModuleLoader.h"

#include <dlfcn.h>

namespace host {

// The module's destructor is code inside the library, so the object must be gone before dlclose
// unmaps it.
TModuleLibrary::~TModuleLibrary() {
    module_.reset();
    if (handle_) dlclose(handle_);
}

bool TModuleLibrary::Load(const std::string& Path) {
    if (Path.empty() || Path.front() != '/') {
        error_ = "not an absolute path: " + Path;
        return false;
    }
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at a later call.
    handle_ = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = "cannot load " + Path + ": " + (why ? why : "unknown error");
        return false;
    }
    auto getInfo = reinterpret_cast<quantor::TGetInfoProc>(dlsym(handle_, "GetInfo"));
    if (!getInfo) {
        error_ = Path + " has no export GetInfo";
        return false;
    }
    info_ = quantor::TModuleInfo{};
    getInfo(&info_);
    if (!info_.EntryName || !*info_.EntryName) {
        error_ = Path + " names no factory";
        return false;
    }
    auto factory = reinterpret_cast<quantor::TGetInstModProc>(dlsym(handle_, info_.EntryName));
    if (!factory) {
        error_ = Path + " has no export " + info_.EntryName;
        return false;
    }
    module_.reset(factory());
    if (!module_) {
        error_ = Path + ": " + info_.EntryName + " created no module object";
        return false;
    }
    return true;
}

} // namespace host
