/*
 * Reads the project extension and the dialog filter from the INI file and derives the backup
 * extension from the project one. Nothing is cached here, so each getter looks up and reads the
 * file again.
 */
#include "frame/QdFileExt.h"

#include "common/PathUtils.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/IniFile.h"
#include "rtl/Utf8.h"

namespace quantor {

std::string ReadIniString(const std::string& FileName, const std::string& Section, const std::string& Ident) {
    if (FileName.empty() || !rtl::FileExists(FileName)) return {};
    try {
        const rtl::TMemIniFile ini(FileName);
        return ini.ReadString(Section, Ident, "");
    } catch (const rtl::EPlatformError&) {
        return {};
    }
}

std::string FileExtIniPath() {
    return rtl::FindFileNoCase(common::AppFolder(), "Conf/FileExt.INI");
}

std::string ProjectExtFromValue(const std::string& Value) {
    // Trimming comes before the empty test, so " qdx " becomes ".QDX" and blanks alone count as
    // not configured.
    const std::string v = rtl::AsciiUpper(rtl::Trim(Value));
    if (v.empty()) return {};
    return v.front() == '.' ? v : "." + v;
}

std::string BackupExtFromProjectExt(const std::string& ProjectExt) {
    // The early return also covers an empty text, on which substr(1) would throw.
    if (ProjectExt.size() <= 1) return ProjectExt;
    return ProjectExt.substr(0, 1) + "_" + ProjectExt.substr(1);
}

std::string GetProjectFileExt() {
    return ProjectExtFromValue(ReadIniString(FileExtIniPath(), "Ext", "Project"));
}

std::string GetProjectBackupExt() {
    return BackupExtFromProjectExt(GetProjectFileExt());
}

std::string GetProjectFileFilter() {
    return ReadIniString(FileExtIniPath(), "Filter", "Project");
}

} // namespace quantor
