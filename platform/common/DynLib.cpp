/*
 * Wraps dlopen, dlsym and dlclose around one owned handle. Loading first drops the previous
 * library, then records either the path or an error text; lookups need a live handle and report
 * failures through the same error text. The throwing constructor and RequireSymbol sit on the
 * non-throwing Load and FindSymbol and raise the text those left behind.
 */
#include "common/DynLib.h"

#include "rtl/Error.h"

#include <dlfcn.h>
#include <utility>

namespace common {

TLibrary::TLibrary(const std::string& path) {
    if (!Load(path)) rtl::Raise(error_);
}

TLibrary::~TLibrary() {
    Unload();
}

// The source keeps a null handle, so its destructor closes nothing and the library is closed once.
TLibrary::TLibrary(TLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

TLibrary& TLibrary::operator=(TLibrary&& other) noexcept {
    if (this != &other) {
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool TLibrary::Load(const std::string& path) {
    Unload();
    error_.clear();
    if (path.empty() || path.front() != '/') {
        error_ = "cannot load library \"" + path + "\": only an absolute path is accepted";
        return false;
    }
    ::dlerror();
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        error_ = "cannot load library \"" + path + "\": " + (why ? why : "unknown loader error");
        return false;
    }
    path_ = path;
    return true;
}

void TLibrary::Unload() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
}

void* TLibrary::FindSymbol(const std::string& name) {
    if (!handle_) {
        error_ = "cannot look up \"" + name + "\": no library loaded";
        return nullptr;
    }
    ::dlerror();
    // A null result alone does not prove failure to dlsym, so dlerror, cleared just before,
    // supplies the reason; a null address without one is refused too.
    void* address = ::dlsym(handle_, name.c_str());
    const char* why = ::dlerror();
    if (why || !address) {
        error_ =
            "library \"" + path_ + "\" has no export \"" + name + "\"" + (why ? std::string(": ") + why : "");
        return nullptr;
    }
    return address;
}

void* TLibrary::RequireSymbol(const std::string& name) {
    void* address = FindSymbol(name);
    if (!address) rtl::Raise(error_);
    return address;
}

} // namespace common
