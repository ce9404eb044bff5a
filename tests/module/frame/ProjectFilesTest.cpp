/*
 * Checks how project files and their settings are located on disk: extensions from the
 * application's INI, the database file in a list or folder, and the option INI beside a project.
 * The extension tests point the application folder at a temporary one, and FindDatabaseFile then
 * depends on the extension configured there. Names are matched ignoring case throughout, and what
 * cannot be found comes back as an empty text. With its flag set, the search may also rename the
 * file it found to .FDB, so those tests check the disk as well as the returned name.
 */
#include "frame/DbUtils.h"
#include "frame/QdFileExt.h"

#include "AppDirGuard.h"
#include "rtl/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quantor;
namespace fs = std::filesystem;

namespace {

// An application folder whose extension INI is stored under the given (any-case) name.
class AppFolder {
public:
    explicit AppFolder(const std::string& iniText, const std::string& iniName = "Conf/FileExt.INI")
        : guard_(dir_.Path()) {
        // Empty text means no INI at all, which is how tests get an application without a
        // configured extension.
        if (iniText.empty()) return;
        const std::string path = dir_.File(iniName);
        fs::create_directories(fs::path(path).parent_path());
        rtl::WriteFileAtomic(path, iniText);
    }
    std::string File(const std::string& name) const { return dir_.File(name); }

private:
    // Declared before guard_ because members are built in this order and destroyed in reverse: the
    // folder exists before the guard receives its path and outlives it.
    testsupport::TempDir dir_;
    frametest::AppDirGuard guard_;
};

void Touch(const std::string& path) {
    rtl::WriteFileAtomic(path, "x");
}

} // namespace

// The value is upper-cased and given a leading dot if it has none; the backup form puts an
// underscore after the dot, so qdx gives .QDX and ._QDX. An empty value stays empty, and a lone
// dot gets no underscore.
TEST(ProjectFileExt, ExtensionsFromTheIniWhateverItsCase) {
    struct Case {
        const char* iniName;
        const char* value;
        const char* project;
        const char* backup;
    };
    const Case cases[] = {
        {"Conf/FileExt.INI", "qdx", ".QDX", "._QDX"},
        {"conf/fileext.ini", "qdx", ".QDX", "._QDX"},
        {"CONF/FILEEXT.INI", ".qdx", ".QDX", "._QDX"},
        {"Conf/FileExt.INI", ".QDX", ".QDX", "._QDX"},
        {"Conf/FileExt.INI", "", "", ""},
        {"Conf/FileExt.INI", ".", ".", "."},
        {"Conf/FileExt.INI", "q", ".Q", "._Q"},
    };
    for (const Case& c : cases) {
        AppFolder app(std::string("[Ext]\nProject=") + c.value +
                          "\n[Filter]\nProject=工程文件 (*.qdx)|*.qdx\n",
                      c.iniName);
        EXPECT_EQ(GetProjectFileExt(), c.project) << c.iniName << " " << c.value;
        EXPECT_EQ(GetProjectBackupExt(), c.backup) << c.iniName << " " << c.value;
        EXPECT_EQ(GetProjectFileFilter(), "工程文件 (*.qdx)|*.qdx") << c.iniName;
    }
}

TEST(ProjectFileExt, MissingIniGivesEmptyTexts) {
    AppFolder app("");
    EXPECT_EQ(FileExtIniPath(), "");
    EXPECT_EQ(GetProjectFileExt(), "");
    EXPECT_EQ(GetProjectBackupExt(), "");
    EXPECT_EQ(GetProjectFileFilter(), "");
    EXPECT_EQ(ReadIniString(app.File("none.ini"), "Ext", "Project"), "");
}

// A .FDB file wins wherever it stands in the list, then the project extension, then the backup
// one. Within a pass the earlier file wins, as b.QDX does over c.qdx. Only the file name's own
// extension counts, so the folder in /p.qdx/file does not match.
TEST(FindDatabaseFile, PassesInOrder) {
    AppFolder app("[Ext]\nProject=qdx\n");
    struct Case {
        std::vector<std::string> files;
        const char* want;
    };
    const Case cases[] = {
        {{"/p/a.qdx", "/p/b.FDB"}, "/p/b.FDB"},
        {{"/p/b.fdb", "/p/a.qdx"}, "/p/b.fdb"},
        {{"/p/a._qdx", "/p/b.QDX", "/p/c.qdx"}, "/p/b.QDX"},
        {{"/p/readme.txt", "/p/a._QDX"}, "/p/a._QDX"},
        {{"/p/readme.txt", "/p/noext", "/p.qdx/file"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // Starts non-empty to show that a search without a match clears the caller's text.
        std::string name = "stale";
        FindDatabaseFile(c.files, false, name);
        EXPECT_EQ(name, c.want) << (c.files.empty() ? "(none)" : c.files.front());
    }
}

// With no INI the project extension is empty, and so is the extension of noext. The two must not
// be taken as equal, while .fdb files are still found because they need no configuration.
TEST(FindDatabaseFile, UnconfiguredExtensionMatchesNothing) {
    AppFolder app("");
    std::string name;
    FindDatabaseFile({"/p/noext", "/p/a.qdx"}, false, name);
    EXPECT_EQ(name, "");
    FindDatabaseFile({"/p/noext", "/p/a.fdb"}, false, name);
    EXPECT_EQ(name, "/p/a.fdb");
}

TEST(FindDatabaseFileInDir, DatabaseFileWinsAndBackupIsNormalized) {
    AppFolder app("[Ext]\nProject=qdx\n");
    testsupport::TempDir dir;
    Touch(dir.File("a.qdx"));
    Touch(dir.File("z.FDB"));
    std::string name;
    FindDatabaseFileInDir(dir.Path(), true, name);
    EXPECT_EQ(name, dir.File("z.FDB"));
    EXPECT_TRUE(rtl::FileExists(dir.File("a.qdx"))) << "nothing renamed when a database file is there";

    testsupport::TempDir backupOnly;
    // The backup is the only candidate, so it is renamed on disk and the returned name is the new
    // one, proj.FDB.
    Touch(backupOnly.File("proj._qdx"));
    FindDatabaseFileInDir(backupOnly.Path(), true, name);
    EXPECT_EQ(name, backupOnly.File("proj.FDB"));
    EXPECT_TRUE(rtl::FileExists(backupOnly.File("proj.FDB")));
    EXPECT_FALSE(rtl::FileExists(backupOnly.File("proj._qdx")));
}

// Whenever the rename does not happen, because the target exists, the source is gone or the flag
// is false, the name returned is the original path. The contents are compared to show that neither
// file was overwritten.
TEST(FindDatabaseFile, NormalizeNeverReplacesAFile) {
    AppFolder app("[Ext]\nProject=qdx\n");
    testsupport::TempDir dir;
    rtl::WriteFileAtomic(dir.File("proj.qdx"), "project");
    rtl::WriteFileAtomic(dir.File("proj.FDB"), "other");
    std::string name;
    FindDatabaseFile({dir.File("proj.qdx")}, true, name); // the list leaves the database out
    EXPECT_EQ(name, dir.File("proj.qdx"));
    EXPECT_EQ(rtl::ReadFileBytes(dir.File("proj.FDB")), "other");
    EXPECT_EQ(rtl::ReadFileBytes(dir.File("proj.qdx")), "project");

    FindDatabaseFile({dir.File("gone.qdx")}, true, name); // the rename fails
    EXPECT_EQ(name, dir.File("gone.qdx"));

    FindDatabaseFile({dir.File("proj.qdx")}, false, name);
    EXPECT_EQ(name, dir.File("proj.qdx"));
    EXPECT_TRUE(rtl::FileExists(dir.File("proj.qdx")));
}

// A folder, a file inside it and the INI itself all lead to the same INI. A path that does not
// exist gives an empty text.
TEST(OptionIni, PathOfFolderFileOrIniItself) {
    testsupport::TempDir dir;
    const std::string db = dir.File("proj.FDB");
    Touch(db);
    const std::string lowerIni = dir.File("option.ini");
    Touch(lowerIni);
    EXPECT_EQ(GetOptionIniPath(dir.Path()), lowerIni) << "found ignoring case";
    EXPECT_EQ(GetOptionIniPath(db), lowerIni);
    EXPECT_EQ(GetOptionIniPath(lowerIni), lowerIni);
    EXPECT_EQ(GetOptionIniPath(dir.File("missing.FDB")), "");
    EXPECT_EQ(GetOptionIniPath(""), "");

    testsupport::TempDir empty;
    // An existing folder without an INI still gives a path, under the default name, so a non-empty
    // answer does not mean that the file exists.
    EXPECT_EQ(GetOptionIniPath(empty.Path()), empty.File("Option.INI"));
}

// The number passed is the key in section Ver: 1 reads 10.11.30 and 2 reads 11.2.1. A missing key,
// INI or path gives an empty text.
TEST(OptionIni, ProjectVersion) {
    testsupport::TempDir dir;
    rtl::WriteFileAtomic(dir.File("OPTION.INI"), "[Ver]\n1=10.11.30\n2=11.2.1\n");
    Touch(dir.File("proj.FDB"));
    EXPECT_EQ(ReadProjectVersion(dir.Path(), 1), "10.11.30");
    EXPECT_EQ(ReadProjectVersion(dir.File("proj.FDB"), 2), "11.2.1");
    EXPECT_EQ(ReadProjectVersion(dir.Path(), 3), "");

    testsupport::TempDir without;
    EXPECT_EQ(ReadProjectVersion(without.Path(), 1), "");
    EXPECT_EQ(ReadProjectVersion(without.File("nothing"), 1), "");
}
