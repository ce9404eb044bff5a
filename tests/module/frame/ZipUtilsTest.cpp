/*
 * Checks the archive test and the extraction against real zip files, each test writing its own
 * into a temporary folder. Extraction is flat: an entry lands in the target folder under its bare
 * file name, whatever folder it had in the archive. Accepted archives are checked by the files on
 * disk, the returned list and the reported events; refused ones by what was left as it was.
 */
#include "frame/ZipUtils.h"

#include "platform/zip/ZipFixture.h"
#include "rtl/FileIO.h"
#include "support/TempDir.h"
#include "zip/UnZip.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quantor;
namespace fs = std::filesystem;

TEST(ZipUtils, IsZipArchive) {
    testsupport::TempDir dir;
    zipfixture::WriteZip(dir.File("a.zip"), {{"x.txt", "x"}});
    rtl::WriteFileAtomic(dir.File("plain.FDB"), "SQLite format 3");
    EXPECT_TRUE(IsZipArchive(dir.File("a.zip")));
    EXPECT_FALSE(IsZipArchive(dir.File("plain.FDB")));
    // A missing file and a folder answer false instead of throwing.
    EXPECT_FALSE(IsZipArchive(dir.File("missing.zip")));
    EXPECT_FALSE(IsZipArchive(dir.Path()));
}

TEST(ZipUtils, UnzipAllListsTheFilesWritten) {
    testsupport::TempDir dir;
    const std::string archive = dir.File("proj.zip");
    zipfixture::WriteZip(archive, {{"proj/", ""}, {"proj/proj.FDB", "db"}, {"proj/BQItem.Table", "table"}});
    const std::string dest = dir.File("scratch/new");
    rtl::WriteFileAtomic(dir.File("stale.txt"), "");
    fs::create_directories(dest);
    // An older file under an entry's name, to be replaced: it must read "db" afterwards.
    rtl::WriteFileAtomic(dest + "/proj.FDB", "old");

    int opened = 0;
    std::vector<int> percents;
    TZipOpenedEvent onOpened;
    onOpened.Set([&opened](zip::TUnZip& z) { opened += static_cast<int>(z.Entries().size()); });
    TZipProgressEvent onProgress;
    onProgress.Set([&percents](int p) { percents.push_back(p); });
    std::vector<std::string> files;
    // Starts filled, so the empty text below shows that a success clears it.
    std::string problem = "stale";
    ASSERT_TRUE(UnzipAll(archive, dest, files, onOpened, onProgress, &problem)) << problem;
    EXPECT_EQ(problem, "");
    // proj/proj.FDB becomes proj.FDB in dest. The list keeps the archive's order and has no path
    // for the folder entry.
    EXPECT_EQ(files, (std::vector<std::string>{dest + "/proj.FDB", dest + "/BQItem.Table"}));
    EXPECT_EQ(rtl::ReadFileBytes(dest + "/proj.FDB"), "db");
    EXPECT_FALSE(fs::exists(dest + "/proj")) << "folders are not recreated";
    EXPECT_EQ(opened, 3);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
}

TEST(ZipUtils, UnzipAllCreatesTheFolderOnlyForAnExistingArchive) {
    testsupport::TempDir dir;
    // Starts filled: a failure has to empty the list too.
    std::vector<std::string> files{"stale"};
    EXPECT_FALSE(UnzipAll(dir.File("missing.zip"), dir.File("out"), files));
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(fs::exists(dir.File("out")));

    zipfixture::WriteZip(dir.File("a.zip"), {{"x.txt", "x"}});
    EXPECT_TRUE(UnzipAll(dir.File("a.zip"), dir.File("deep/er/out"), files));
    EXPECT_TRUE(rtl::FileExists(dir.File("deep/er/out/x.txt")));
}

TEST(ZipUtils, UnzipAllAnswersFalseAndTouchesNothing) {
    struct Case {
        const char* why;
        std::vector<zipfixture::Entry> entries;
    };
    // In the first three cases a harmless keep.txt precedes the refused entry, so its old content
    // survives only if a refusal leaves no partial result. In the fourth, a/keep.txt and
    // b/keep.txt would both land on out/keep.txt.
    const Case cases[] = {
        {"entry leaving the folder", {{"keep.txt", "new"}, {"../evil.txt", "x"}}},
        {"absolute entry", {{"keep.txt", "new"}, {"/evil.txt", "x"}}},
        {"link entry", {{"keep.txt", "new"}, {"evil", "/etc/passwd", S_IFLNK | 0777}}},
        {"two entries with one name", {{"a/keep.txt", "new"}, {"b/keep.txt", "other"}}},
        {"no files", {{"folder/", ""}}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::string archive = dir.File("bad.zip");
        zipfixture::WriteZip(archive, c.entries);
        const std::string dest = dir.File("out");
        fs::create_directory(dest);
        rtl::WriteFileAtomic(dest + "/keep.txt", "old");
        std::vector<std::string> files;
        std::string problem;
        EXPECT_FALSE(UnzipAll(archive, dest, files, {}, {}, &problem)) << c.why;
        EXPECT_FALSE(problem.empty()) << c.why;
        EXPECT_TRUE(files.empty()) << c.why;
        EXPECT_EQ(rtl::ReadFileBytes(dest + "/keep.txt"), "old") << c.why;
        EXPECT_FALSE(fs::exists(dir.File("evil.txt"))) << c.why;
    }
}

TEST(ZipUtils, UnzipAllOfADamagedArchive) {
    testsupport::TempDir dir;
    zipfixture::WriteZip(dir.File("a.zip"), {{"x.txt", "some text to compress"}});
    const std::string bytes = zipfixture::ReadAll(dir.File("a.zip"));
    // A zip's directory and end record sit at its tail, so losing 10 bytes breaks the end record
    // while the entry's data stays whole.
    zipfixture::WriteAll(dir.File("cut.zip"), bytes.substr(0, bytes.size() - 10));
    std::vector<std::string> files;
    EXPECT_FALSE(UnzipAll(dir.File("cut.zip"), dir.File("out"), files));
    EXPECT_TRUE(files.empty());
}
