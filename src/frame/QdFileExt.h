#pragma once
// The suite's project-file extension and open-dialog filter, read from "Conf/FileExt.INI" in
// the application folder (the file name is looked up ignoring case). A missing or unreadable
// INI gives empty texts; callers treat an empty text as absent.
#include <string>

namespace quantor {

// One value of an INI file (section and key ignore case); empty when the file is missing,
// unreadable or has no such value.
std::string ReadIniString(const std::string& FileName, const std::string& Section, const std::string& Ident);

// The path of "Conf/FileExt.INI" in the application folder, or empty when there is none.
std::string FileExtIniPath();

// "." + the upper-cased [Ext] Project value (no second dot when the value has one);
// empty when not configured.
std::string GetProjectFileExt();
// The project extension with "_" right after the dot (".QDX" gives "._QDX"); unchanged when
// the project extension has at most one character.
std::string GetProjectBackupExt();
// [Filter] Project: the open-dialog filter text for project files.
std::string GetProjectFileFilter();

// The two rules above on a given value, for callers that already hold it.
std::string ProjectExtFromValue(const std::string& Value);
std::string BackupExtFromProjectExt(const std::string& ProjectExt);

} // namespace quantor
