/*
 * Works out the program's folders from environment settings with fallbacks, and rewrites paths
 * that use the application macros or backslashes. The environment is read afresh on each call, and
 * no folder is created here. ParsePath takes its base from AppFolder, while the user folders rely
 * on AbsoluteEnv, which treats a relative or empty setting as missing.
 */
#include "common/PathUtils.h"

#include "rtl/FileIO.h"

#include <cstdlib>

namespace common {

std::string AppFolder() {
    const char* env = std::getenv("TALLYRA_APPDIR");
    std::string dir = (env && *env) ? std::string(env) : rtl::ExecutableFolder();
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

namespace {

std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

} // namespace

std::string UserDataFolder() {
    std::string dir = AbsoluteEnv("TALLYRA_DATADIR");
    if (dir.empty()) {
        if (std::string xdg = AbsoluteEnv("XDG_DATA_HOME"); !xdg.empty())
            dir = xdg + "/tallyra";
        else if (std::string home = AbsoluteEnv("HOME"); !home.empty())
            dir = home + "/.local/share/tallyra";
        else
            dir = "/tmp/tallyra";
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

std::string UserConfigFolder() {
    std::string dir = AbsoluteEnv("XDG_CONFIG_HOME");
    if (dir.empty()) {
        const std::string home = AbsoluteEnv("HOME");
        if (home.empty()) return {};
        dir = home + "/.config";
    }
    // Trimmed before the suffix is added, so "/cfg/" gives "/cfg/tallyra".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir + "/tallyra";
}

std::string ParsePath(const std::string& path) {
    std::string out;
    const std::string app = AppFolder();
    for (std::size_t i = 0; i < path.size();) {
        // Both macros are 7 characters long, hence the shared step. Other spellings such as
        // "$appdir" stay as they are, and the inserted folder is not scanned again.
        if (path.compare(i, 7, "$APPDIR") == 0 || path.compare(i, 7, "$AppDir") == 0) {
            out += app;
            i += 7;
            continue;
        }
        out += path[i] == '\\' ? '/' : path[i];
        ++i;
    }
    // "$APPDIR\Data" gives "<app>/Data"; a doubled '/' from "$APPDIR\" + "\x" is folded.
    std::string folded;
    // Folding covers the whole text, its start included: "\\srv\x" ends as "/srv/x".
    for (char c : out) {
        if (c == '/' && !folded.empty() && folded.back() == '/') continue;
        folded += c;
    }
    return folded;
}

} // namespace common
