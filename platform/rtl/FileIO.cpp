/*
 * Reads and replaces whole files and works out paths. WriteFileAtomic fills a temporary file,
 * syncs it, renames it over the target and then syncs the folder; a failure before or at the
 * rename removes the temporary file and raises. The path helpers use '/' throughout, and
 * FindFileNoCase builds on JoinPath.
 */
#include "rtl/FileIO.h"

#include "rtl/Error.h"
#include "rtl/Utf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Raise("cannot open file: " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) Raise("cannot read file: " + path);
    return ss.str();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as a file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Raise("cannot write file: " + path + ": " + std::strerror(errno));
        }
        // write may take only part of the bytes; the loop carries on from there.
        done += static_cast<std::size_t>(n);
    }
}

void SyncFolder(const std::string& folder) {
    // A rename survives a power loss only once the folder is synced too. A folder that cannot be
    // opened is passed over, since the new file is already in place.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

void WriteFileAtomic(const std::string& path, std::string_view bytes) {
    const std::filesystem::path target(path);
    std::string folder = target.parent_path().string();
    if (folder.empty()) folder = ".";
    // The same folder means the same file system, which rename needs to replace a file in one
    // step. mkstemp overwrites the X's in tmpl, so tmpl then holds the real name.
    std::string tmpl = JoinPath(folder, "." + target.filename().string() + ".XXXXXX");
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) Raise("cannot create a temporary file beside " + path + ": " + std::strerror(errno));
    try {
        WriteAll(fd, bytes, path);
        // The content must reach the disk before the rename, or a crash could leave the new name
        // on an incomplete file. The mode is then widened because mkstemp creates files for the
        // owner only.
        if (::fsync(fd) != 0) Raise("cannot sync file: " + path);
        ::fchmod(fd, 0644);
    } catch (...) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        // Saved first, because unlink may change errno.
        const int err = errno;
        ::unlink(tmpl.c_str());
        Raise("cannot replace file: " + path + ": " + std::strerror(err));
    }
    SyncFolder(folder);
}

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
    // A name with folders ("Conf/FileExt.INI") is matched part by part.
    std::string current = folder.empty() ? "." : folder;
    std::string rest = name;
    for (char& c : rest)
        if (c == '\\') c = '/';
    std::stringstream parts(rest);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        std::string exact = JoinPath(current, part);
        std::error_code ec;
        // An exact match wins over one that differs in case, and saves listing the folder.
        if (std::filesystem::exists(exact, ec)) {
            current = exact;
            continue;
        }
        std::string found;
        // With ec a folder that cannot be listed gives an empty loop, and so the answer "".
        for (const auto& entry : std::filesystem::directory_iterator(current, ec)) {
            if (SameTextAscii(entry.path().filename().string(), part)) {
                found = entry.path().string();
                break;
            }
        }
        if (found.empty()) return {};
        current = found;
    }
    return current;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    std::string f = folder;
    std::string n = name;
    for (char& c : f)
        if (c == '\\') c = '/';
    for (char& c : n)
        if (c == '\\') c = '/';
    if (f.empty()) return n;
    if (f.back() != '/') f += '/';
    // "a/" and "/b" join to "a/b"; with an empty folder the name has already been returned with
    // its slash.
    while (!n.empty() && n.front() == '/')
        n.erase(0, 1);
    return f + n;
}

std::string ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable link the current folder is the answer.
    if (ec) return ".";
    return exe.parent_path().string();
}

} // namespace rtl
