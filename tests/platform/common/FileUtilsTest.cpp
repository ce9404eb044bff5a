/*
 * Runs the file helpers on real files, folders and symbolic links inside a temporary folder made
 * for each test. The main concern is links: searches list links to files but do not descend into
 * linked folders, and deletion removes a link without touching its target. Mask matching needs no
 * files and is checked from a table. Other tests cover failures that are reported by a false
 * result or by rtl::EPlatformError.
 */
#include "common/FileUtils.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void Touch(const std::string& path, const std::string& bytes = "x") {
    rtl::WriteFileAtomic(path, bytes);
}
// The fatal assertion here leaves only this helper, not the calling test, so a test goes on after
// a failed mkdir and may report follow-up failures.
void MakeDir(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}
// The target does not have to exist, which is how the tests make broken links.
void Link(const std::string& target, const std::string& link) {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}
// lstat looks at the link itself, so a broken link still counts as existing. With stat, a link
// left behind by a deletion could pass for removed.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

TEST(MatchesMask, WildcardsAndCase) {
    struct Case {
        const char* name;
        const char* mask;
        bool expected;
    };
    // A mask has to cover the whole name: "*.fdb" does not accept "project.fdb.bak", and an empty
    // mask does not accept "x". A star may stand for nothing, so "*" accepts the empty name.
    const Case cases[] = {
        {"project.fdb", "*.fdb", true},
        {"PROJECT.FDB", "*.fdb", true}, // ASCII letters ignore case
        {"project.fdb.bak", "*.fdb", false},
        {"noext", "*.*", true}, // every name, also one without a dot
        {".hidden", "*.*", true},
        {"noext", "*.", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"工.txt", "?.txt", true}, // '?' is one whole character, not one byte
        {"工程.txt", "??.txt", true},
        {"工程.txt", "?.txt", false},
        {"BqItem.Table", "bqitem.table", true},
        {"aXbXc", "a*b*c", true},
        {"aXbX", "a*b*c", false},
        {"abcabd", "*abd", true}, // backtracking after a false start
        {"", "*", true},
        {"x", "", false},
        {"a*b", "a*b", true},
        {"费用.blc", "*.BLC", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::MatchesMask(c.name, c.mask), c.expected) << c.name << " ~ " << c.mask;
}

TEST(FindFiles, FilesOnlySortedWithOptions) {
    testsupport::TempDir t;
    Touch(t.File("b.FDB"));
    Touch(t.File("a.fdb"));
    Touch(t.File("c.txt"));
    Touch(t.File("noext"));
    MakeDir(t.File("dir.fdb")); // a folder never counts
    MakeDir(t.File("sub"));
    Touch(t.File("sub/d.fdb"));
    Link(t.File("a.fdb"), t.File("link.fdb"));   // a link to a file counts
    Link(t.File("missing"), t.File("dead.fdb")); // a broken link does not
    const std::string root = t.Path();

    // Case is ignored in the match, so b.FDB is listed. The folder dir.fdb and the broken dead.fdb
    // are left out, and sub/d.fdb is missing because subfolders were not asked for.
    EXPECT_EQ(common::FindFiles(root, "*.fdb"),
              (std::vector<std::string>{root + "/a.fdb", root + "/b.FDB", root + "/link.fdb"}));
    // A slash at the end of the root must not change the result.
    EXPECT_EQ(common::FindFiles(root + "/", "*.*", common::foNamesOnly),
              (std::vector<std::string>{"a.fdb", "b.FDB", "c.txt", "link.fdb", "noext"}));
    // With both options set, names are relative to the root and keep their subfolder, as in
    // "sub/d.fdb".
    EXPECT_EQ(common::FindFiles(root, "*.fdb", common::foSubFolders | common::foNamesOnly),
              (std::vector<std::string>{"a.fdb", "b.FDB", "link.fdb", "sub/d.fdb"}));
    // A missing folder and an empty mask give an empty list, not an exception.
    EXPECT_TRUE(common::FindFiles(root + "/nowhere", "*.*").empty());
    EXPECT_TRUE(common::FindFiles(root, "").empty());
}

TEST(FindFiles, SubFolderSearchDoesNotEnterLinkedFolders) {
    testsupport::TempDir t;
    MakeDir(t.File("sub"));
    Touch(t.File("sub/x.txt"));
    // The link points back to the root, so following it would list x.txt again under sub/loop/sub
    // and deeper.
    Link(t.Path(), t.File("sub/loop")); // a cycle when followed
    EXPECT_EQ(common::FindFiles(t.Path(), "*.txt", common::foSubFolders | common::foNamesOnly),
              (std::vector<std::string>{"sub/x.txt"}));
}

TEST(DeleteFile, RemovesFilesAndLinksOnly) {
    testsupport::TempDir t;
    Touch(t.File("f"));
    MakeDir(t.File("d"));
    Link(t.File("f"), t.File("l"));
    EXPECT_TRUE(common::DeleteFile(t.File("l")));
    EXPECT_TRUE(Exists(t.File("f"))); // the link went, not its target
    EXPECT_TRUE(common::DeleteFile(t.File("f")));
    EXPECT_FALSE(Exists(t.File("f")));
    // The second attempt on the same file fails, unlike DeleteFolder, which treats a missing
    // folder as success.
    EXPECT_FALSE(common::DeleteFile(t.File("f")));
    EXPECT_FALSE(common::DeleteFile(t.File("d")));
    EXPECT_TRUE(Exists(t.File("d")));
    EXPECT_FALSE(common::DeleteFile(""));
}

TEST(DeleteFolder, RemovesTreeButNeverWhatALinkPointsTo) {
    testsupport::TempDir t;
    // Outside the folder to delete: a folder and a file that links inside point to.
    MakeDir(t.File("keep"));
    Touch(t.File("keep/precious.txt"), "data");
    MakeDir(t.File("keep/inner"));
    Touch(t.File("keep/inner/deep.txt"));
    Touch(t.File("keep.txt"), "file");
    // The folder to delete.
    MakeDir(t.File("gone"));
    MakeDir(t.File("gone/a"));
    MakeDir(t.File("gone/a/b"));
    Touch(t.File("gone/a/b/f.txt"));
    Touch(t.File("gone/top.txt"));
    Link(t.File("keep"), t.File("gone/a/linkdir"));
    Link(t.File("keep.txt"), t.File("gone/linkfile"));
    Link(t.File("nothing"), t.File("gone/dead"));
    // Read-only mode does not protect the file from deletion, because unlink depends on the
    // permissions of the folder. Its survival below therefore shows that the link to keep was not
    // followed.
    ASSERT_EQ(::chmod(t.File("keep/precious.txt").c_str(), 0444), 0);

    // The path is given with a slash at the end, which must work just like the plain one.
    EXPECT_TRUE(common::DeleteFolder(t.File("gone/")));
    EXPECT_FALSE(Exists(t.File("gone")));
    EXPECT_EQ(rtl::ReadFileBytes(t.File("keep/precious.txt")), "data");
    EXPECT_TRUE(Exists(t.File("keep/inner/deep.txt")));
    EXPECT_EQ(rtl::ReadFileBytes(t.File("keep.txt")), "file");
}

TEST(DeleteFolder, LinkAsTheFolderItselfIsRemovedAsALink) {
    testsupport::TempDir t;
    MakeDir(t.File("real"));
    Touch(t.File("real/f.txt"));
    Link(t.File("real"), t.File("alias"));
    // The top-level path gets the same treatment as links found inside a tree: the alias goes and
    // the real folder keeps its file.
    EXPECT_TRUE(common::DeleteFolder(t.File("alias")));
    EXPECT_FALSE(Exists(t.File("alias")));
    EXPECT_TRUE(Exists(t.File("real/f.txt")));
}

TEST(DeleteFolder, MissingFolderCountsAsGone) {
    testsupport::TempDir t;
    // The wanted state already holds, so this is a success; an empty path names no folder and is
    // refused.
    EXPECT_TRUE(common::DeleteFolder(t.File("never")));
    EXPECT_FALSE(common::DeleteFolder(""));
}

TEST(DeleteFolder, ReportsWhatCouldNotBeRemoved) {
    // The superuser can delete from a folder without write permission, so the failure this test
    // needs would not occur.
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    testsupport::TempDir t;
    MakeDir(t.File("g"));
    MakeDir(t.File("g/locked"));
    Touch(t.File("g/locked/f"));
    Touch(t.File("g/other"));
    // Without write permission on the folder its file cannot be unlinked, so locked and its parent
    // g have to stay as well.
    ASSERT_EQ(::chmod(t.File("g/locked").c_str(), 0555), 0);
    EXPECT_FALSE(common::DeleteFolder(t.File("g")));
    EXPECT_FALSE(Exists(t.File("g/other"))); // what could go is gone
    // The mode is put back after this check so that the folder can be emptied again.
    EXPECT_TRUE(Exists(t.File("g/locked/f")));
    ::chmod(t.File("g/locked").c_str(), 0755);
}

TEST(ForceFolders, CreatesMissingParents) {
    testsupport::TempDir t;
    EXPECT_TRUE(common::ForceFolders(t.File("a/b/c")));
    EXPECT_TRUE(rtl::DirectoryExists(t.File("a/b/c")));
    // The folder exists by now, which counts as success; a plain file in its place does not.
    EXPECT_TRUE(common::ForceFolders(t.File("a/b/c/")));
    Touch(t.File("file"));
    EXPECT_FALSE(common::ForceFolders(t.File("file")));
}

TEST(TempFolder, PrivateAndRemovedWithItsContents) {
    testsupport::TempDir t;
    std::string path;
    {
        common::TTempFolder tmp("scratch-", t.Path());
        path = tmp.Path();
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(path.rfind(t.Path() + "/scratch-", 0), 0u) << path;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask keeps the nine permission bits; 0700 leaves access to the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        MakeDir(tmp.File("sub"));
        Touch(tmp.File("sub/x"));
        common::TTempFolder other("scratch-", t.Path());
        // The same prefix and parent must still give two folders of their own.
        EXPECT_NE(other.Path(), path);
    }
    EXPECT_FALSE(Exists(path));
}

TEST(TempFolder, RefusesBadPrefixAndMissingParent) {
    testsupport::TempDir t;
    // A slash in the prefix would put the folder somewhere other than directly under the parent.
    EXPECT_THROW(common::TTempFolder("a/b", t.Path()), rtl::EPlatformError);
    EXPECT_THROW(common::TTempFolder("x", t.File("missing")), rtl::EPlatformError);
}

TEST(TempFolder, DefaultsToTmpdir) {
    testsupport::TempDir t;
    const char* old = std::getenv("TMPDIR");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // run.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", t.Path().c_str(), 1);
    EXPECT_EQ(common::SystemTempFolder(), t.Path());
    {
        common::TTempFolder tmp;
        EXPECT_EQ(tmp.Path().rfind(t.Path() + "/", 0), 0u);
    }
    ::setenv("TMPDIR", t.File("missing").c_str(), 1);
    // A TMPDIR that names a missing folder is passed over in favour of /tmp.
    EXPECT_EQ(common::SystemTempFolder(), "/tmp");
    // A variable that was unset before is removed again, not set to empty text.
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}
