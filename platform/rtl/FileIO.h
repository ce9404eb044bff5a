#pragma once
// Whole-file reads and crash-safe whole-file writes.
#include <string>
#include <string_view>

namespace rtl {

// Reads a whole file; throws EPlatformError when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Writes to a temporary file in the same folder, syncs it, then renames it over `path`:
// a crash leaves the old file or the new one. Throws EPlatformError on failure.
void WriteFileAtomic(const std::string& path, std::string_view bytes);
// Looks a fixed file name up in `folder` ignoring case; answers the real path or "".
std::string FindFileNoCase(const std::string& folder, const std::string& name);
// Joins with '/' and turns '\' into '/'.
std::string JoinPath(const std::string& folder, const std::string& name);
// Folder of the running executable ("/x/y" for "/x/y/tallyra").
std::string ExecutableFolder();

} // namespace rtl
