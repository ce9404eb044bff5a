/*
 * Matches names against masks, walks folder trees, and creates or removes folders with POSIX
 * calls. MatchesMask and FindFiles share one matcher that works on code points, so names and masks
 * are decoded from UTF-8 first. Both recursive walkers read a folder's names completely before
 * acting on them; the deleting one reaches entries through open descriptors instead of full paths.
 * TTempFolder gets its folder from mkdtemp and hands it to DeleteFolder at the end.
 */
#include "common/FileUtils.h"

#include "rtl/Error.h"
#include "rtl/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

// Glob match over code points with backtracking on the last '*'.
bool MatchCodePoints(const std::u32string& name, const std::u32string& mask) {
    auto fold = [](char32_t c) { return (c >= U'a' && c <= U'z') ? c - U'a' + U'A' : c; };
    // starM is the place of the last '*' in the mask, starN the end of the run it currently
    // covers. On a mismatch the run grows by one and matching resumes after the '*'. With "abab"
    // and "*ab", the mask is used up at n = 2, so the run grows to 1, then to 2, where the second
    // "ab" completes the match.
    std::size_t n = 0, m = 0, starM = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == U'*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == U'?' || fold(mask[m]) == fold(name[n]))) {
            ++m;
            ++n;
        } else if (starM != std::u32string::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up; only '*' can still match the nothing that is left, so "ab" matches
    // "ab**" but not "ab?".
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void Search(const std::string& folder, const std::string& relative, const std::u32string& mask, int options,
            std::vector<std::string>& out) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    // Names are collected and the folder closed before any recursion, so a deep tree does not hold
    // one open folder per level.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string full = folder + "/" + name;
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat link {};
        // lstat sees a link as a link, so a link back to a parent folder cannot make the recursion
        // endless. The stat further down follows links, which admits links to regular files.
        if (::lstat(full.c_str(), &link) != 0) continue;
        if (S_ISDIR(link.st_mode)) {
            if (options & foSubFolders) Search(full, rel, mask, options, out);
            continue;
        }
        struct stat target {};
        if (::stat(full.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) continue;
        if (MatchCodePoints(rtl::Utf8ToUtf32(name), mask))
            out.push_back((options & foNamesOnly) ? rel : full);
    }
}

// Empties the folder open at `fd` (which this call closes); answers false when anything stayed.
bool EmptyFolder(int fd) {
    // On success the stream owns fd and closedir releases it; on failure fd is still open and must
    // be closed separately.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    bool ok = true;
    // This descriptor belongs to dir, so the stream stays open until the loop has finished with
    // it.
    const int dfd = ::dirfd(dir);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that vanished in the meantime is as good as deleted, so ENOENT does not
            // count as a failure.
            ok = ok && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW: should the entry have been swapped for a link meanwhile, the open fails
            // and the link is left to unlinkat below, which removes only the link.
            const int sub = ::openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The recursive call stands before "&& ok" so that it runs even after an earlier
            // failure; the other order would skip the remaining sub-folders.
            if (sub >= 0) ok = EmptyFolder(sub) && ok;
            if (::unlinkat(dfd, name.c_str(), sub >= 0 ? AT_REMOVEDIR : 0) != 0) ok = ok && errno == ENOENT;
        } else if (::unlinkat(dfd, name.c_str(), 0) != 0) {
            ok = ok && errno == ENOENT;
        }
    }
    ::closedir(dir);
    return ok;
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask.empty()) return false;
    // The matcher would insist on a dot and reject "README". FindFiles turns the same mask into
    // "*" for that reason.
    if (mask == "*.*") return true;
    return MatchCodePoints(rtl::Utf8ToUtf32(name), rtl::Utf8ToUtf32(mask));
}

std::vector<std::string> FindFiles(const std::string& folder, std::string_view mask, int options) {
    std::vector<std::string> out;
    if (folder.empty() || mask.empty()) return out;
    const std::u32string m = mask == "*.*" ? std::u32string(U"*") : rtl::Utf8ToUtf32(mask);
    Search(StripTrailingSlashes(folder), "", m, options, out);
    std::sort(out.begin(), out.end());
    return out;
}

bool DeleteFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool DeleteFolder(const std::string& path) {
    if (path.empty()) return false;
    // With a trailing '/', lstat would follow a link at the path instead of reporting the link.
    // Stripping also reduces "//" to "/", which the next test refuses.
    const std::string p = StripTrailingSlashes(path);
    if (p == "/") return false;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(p.c_str()) == 0 || errno == ENOENT;
    const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool emptied = EmptyFolder(fd);
    return (::rmdir(p.c_str()) == 0 || errno == ENOENT) && emptied;
}

bool ForceFolders(const std::string& path) {
    if (path.empty()) return false;
    const std::string p = StripTrailingSlashes(path);
    // Creates each prefix that ends before a '/' or at the end of the text: "/a/b" gives "/a",
    // then "/a/b". Starting at 1 skips a leading '/'. EEXIST is also reported for a plain file, so
    // the closing stat checks that the result is a folder.
    for (std::size_t i = 1; i <= p.size(); ++i) {
        if (i < p.size() && p[i] != '/') continue;
        const std::string part = p.substr(0, i);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string SystemTempFolder() {
    const char* env = std::getenv("TMPDIR");
    if (env && *env) {
        struct stat st {};
        if (::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) return StripTrailingSlashes(env);
    }
    return "/tmp";
}

TTempFolder::TTempFolder(const std::string& prefix, const std::string& parent) {
    // A '/' would move the new folder out of the base folder, so the prefix is checked before
    // anything is created.
    if (prefix.find('/') != std::string::npos) rtl::Raise("temporary folder prefix holds a '/': " + prefix);
    const std::string base = parent.empty() ? SystemTempFolder() : StripTrailingSlashes(parent);
    std::string pattern = base + "/" + prefix + "XXXXXX";
    // mkdtemp overwrites the six X in place, so pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data()))
        rtl::Raise("cannot create a temporary folder in " + base + ": " + std::strerror(errno));
    path_ = pattern;
}

TTempFolder::~TTempFolder() {
    DeleteFolder(path_);
}

} // namespace common
