#pragma once
// Points the application folder at a test folder and restores it afterwards.
#include <cstdlib>
#include <optional>
#include <string>

namespace frametest {

class AppDirGuard {
public:
    explicit AppDirGuard(const std::string& folder) {
        if (const char* old = std::getenv("TALLYRA_APPDIR")) old_ = old;
        ::setenv("TALLYRA_APPDIR", folder.c_str(), 1);
    }
    ~AppDirGuard() {
        if (old_)
            ::setenv("TALLYRA_APPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TALLYRA_APPDIR");
    }
    AppDirGuard(const AppDirGuard&) = delete;
    AppDirGuard& operator=(const AppDirGuard&) = delete;

private:
    std::optional<std::string> old_;
};

} // namespace frametest
