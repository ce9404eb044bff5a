#pragma once
// A run-time library loaded by absolute path, unloaded when the handle goes.
//
// Only an absolute path is accepted: a bare or relative name would let the loader's search
// path or the working folder decide which code runs. Callers build the path from the
// application folder (AppFolder, ParsePath).
#include <string>

namespace common {

class TLibrary {
public:
    TLibrary() = default;
    // Loads at once; throws rtl::EPlatformError (see Load) on failure.
    explicit TLibrary(const std::string& path);
    ~TLibrary();
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;
    TLibrary(TLibrary&& other) noexcept;
    TLibrary& operator=(TLibrary&& other) noexcept;

    // Unloads what was loaded, then loads `path` with every symbol resolved now. Answers false
    // and sets LastError() when the path is not absolute or the loader refuses the file.
    bool Load(const std::string& path);
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Path() const { return path_; }
    const std::string& LastError() const { return error_; }

    // Address of an exported symbol, or null (LastError() says why).
    void* FindSymbol(const std::string& name);
    // Typed export; throws rtl::EPlatformError naming the library and the symbol when absent.
    template <class F> F* Function(const std::string& name) {
        return reinterpret_cast<F*>(RequireSymbol(name));
    }

private:
    void* RequireSymbol(const std::string& name);
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

} // namespace common
