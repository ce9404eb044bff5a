/*
 * Picks a project's database file out of a list of names and reads a numbered version entry from
 * the project's Option.INI. The folder variant only gathers and sorts the regular files, then
 * leaves the choice and the optional rename to the list variant. The version reader first has the
 * path resolver turn a file or folder into the path of the INI file. The steps share no state; an
 * empty string stands for nothing found.
 */
#include "frame/DbUtils.h"

#include "frame/QdFileExt.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quantor {

namespace {

// Renames without ever replacing an existing file. False when the target exists or the
// rename fails.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL and ENOSYS mean that the flag or the call is not supported. Another error, such as
    // EEXIST for a taken target, is final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a hard link refuses an existing target.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    // After link the file has both names. If the old one cannot be removed, the new one is taken
    // back, so a False answer leaves the file under its original name.
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

std::string ChangeExt(const std::string& name, const std::string& ext) {
    // "a/b.qdx" has the old extension ".qdx", so 7 - 4 = 3 characters stay and the result is
    // "a/b.FDB". A name without an extension just gets ext appended.
    const std::string old = FileExtOf(name);
    return name.substr(0, name.size() - old.size()) + ext;
}

std::string Upper(const std::string& s) {
    return rtl::AsciiUpper(s);
}

} // namespace

std::string FileExtOf(const std::string& FileName) {
    const std::size_t slash = FileName.find_last_of("/\\");
    const std::size_t dot = FileName.rfind('.');
    // A dot before the last separator belongs to a folder: "a.b/c" has its dot at 1 and its slash
    // at 3, so it has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return FileName.substr(dot);
}

void FindDatabaseFile(const std::vector<std::string>& Files, bool Normalize, std::string& Name) {
    Name.clear();
    const auto withExt = [&Files](const std::string& ext) -> const std::string* {
        // Without this test an unconfigured extension would match the first file that has no
        // extension.
        if (ext.empty()) return nullptr;
        // Only the file's side is put in upper case, so ext has to arrive in upper case to match.
        for (const std::string& f : Files)
            if (Upper(FileExtOf(f)) == ext) return &f;
        return nullptr;
    };
    if (const std::string* f = withExt(kDatabaseExt)) {
        Name = *f;
        return;
    }
    const std::string projectExt = GetProjectFileExt();
    const std::string* found = withExt(projectExt);
    if (!found) found = withExt(BackupExtFromProjectExt(projectExt));
    if (!found) return;
    Name = *found;
    if (!Normalize) return;
    const std::string target = ChangeExt(*found, kDatabaseExt);
    if (RenameNoReplace(*found, target)) Name = target;
}

void FindDatabaseFileInDir(const std::string& Dir, bool Normalize, std::string& Name) {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives the end iterator: the list stays
    // empty and so does Name.
    for (const auto& entry : std::filesystem::directory_iterator(Dir, ec)) {
        std::error_code typeEc;
        if (entry.is_regular_file(typeEc)) files.push_back(entry.path().string());
    }
    // The iterator's order is unspecified; sorting makes the first match the same on each run.
    std::sort(files.begin(), files.end());
    FindDatabaseFile(files, Normalize, Name);
}

std::string GetOptionIniPath(const std::string& PathOrDir) {
    if (PathOrDir.empty()) return {};
    const auto inFolder = [](const std::string& folder) {
        std::string found = rtl::FindFileNoCase(folder, "Option.INI");
        // The fallback path may name a file that does not exist, which is why ReadProjectVersion
        // tests for it again.
        return found.empty() ? rtl::JoinPath(folder, "Option.INI") : found;
    };
    if (rtl::DirectoryExists(PathOrDir)) return inFolder(PathOrDir);
    if (rtl::FileExists(PathOrDir)) {
        if (Upper(PathOrDir).find("OPTION.INI") != std::string::npos) return PathOrDir;
        std::string folder = std::filesystem::path(PathOrDir).parent_path().string();
        // A bare file name has an empty parent path; "." makes the search run in the current
        // folder.
        return inFolder(folder.empty() ? "." : folder);
    }
    return {};
}

std::string ReadProjectVersion(const std::string& PathOrDir, int Index) {
    const std::string path = GetOptionIniPath(PathOrDir);
    if (rtl::Trim(path).empty() || !rtl::FileExists(path)) return {};
    return ReadIniString(path, "Ver", std::to_string(Index));
}

} // namespace quantor
