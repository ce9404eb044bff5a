#pragma once
// Finding a project's database file among file names, and the version that last wrote a
// project (its "Option.INI", section Ver).
#include <string>
#include <vector>

namespace quantor {

// The database extension.
inline constexpr const char* kDatabaseExt = ".FDB";

// The extension of a file name with its dot ("a/b.qdx" gives ".qdx"; none gives "").
std::string FileExtOf(const std::string& FileName);

// Name := the first of Files whose extension (ignoring case) is ".FDB"; else the first with
// the project extension; else the first with the backup extension; else empty. An
// extension that is not configured matches no file.
// With Normalize, a file found by its project or backup extension is renamed on disk to the
// same name with ".FDB" and the new name is answered. The rename never replaces a file:
// when the target already exists or the rename fails, the original name is answered.
void FindDatabaseFile(const std::vector<std::string>& Files, bool Normalize, std::string& Name);
// The same over the regular files of Dir (full paths, in name order).
void FindDatabaseFileInDir(const std::string& Dir, bool Normalize, std::string& Name);

// The "Option.INI" of a project: for an existing folder, the one in it (found ignoring case,
// else the folder + "/Option.INI"); for an existing file whose path contains "OPTION.INI"
// (any case), the file itself; for another existing file, the one beside it; else empty.
std::string GetOptionIniPath(const std::string& PathOrDir);
// [Ver] <Index> of that "Option.INI"; empty when there is none.
std::string ReadProjectVersion(const std::string& PathOrDir, int Index);

} // namespace quantor
