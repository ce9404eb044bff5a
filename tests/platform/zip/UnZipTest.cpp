/*
 * Tests the ZIP reader by writing small archives to a temporary folder, opening them and looking
 * at what reaches the disk. Open reads the directory and reports failure by its result and
 * LastError; ExtractAll throws instead, and lists the files it wrote in its last argument.
 * Extraction is flat: the folders in entry names are dropped. Names, entry kinds and the total
 * size are judged before the first write, so one bad entry stops the whole archive, while damaged
 * data shows only during extraction.
 */
#include "zip/UnZip.h"

#include "ZipFixture.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using zipfixture::Entry;

namespace {

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // directory_iterator promises no order, so the names are sorted to make the comparison stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Big(std::size_t n) {
    std::string s;
    // The same n gives the same bytes, so a test can rebuild the content for comparison. Every 13
    // bytes i / 13 shifts the pattern by a letter: i = 12 gives 84 % 26 = 6, "g", and i = 13 gives
    // 92 % 26 = 14, "o".
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return s;
}

} // namespace

TEST(UnZip, ReadsTheDirectoryAndExtractsFlat) {
    testsupport::TempDir dir;
    const std::string archive = dir.File("good.zip");
    // The name is stored as GB18030 bytes and has to come back from the reader as UTF-8.
    const std::string gbName = rtl::Utf8ToGb18030("Data/费率设置信息.Ini");
    zipfixture::WriteZip(archive, {{"Data/", ""},
                                   {"BQITEM.TABLE", Big(200000), S_IFREG | 0644},
                                   {"Data\\sub\\notes.txt", "hello"},
                                   {gbName, "[Rate]\n", 0, false}});
    zip::TUnZip unzip;
    ASSERT_TRUE(unzip.Open(archive)) << unzip.LastError();
    ASSERT_EQ(unzip.Entries().size(), 4u);
    EXPECT_TRUE(unzip.Entries()[0].IsFolder());
    EXPECT_EQ(unzip.Entries()[1].UncompressedSize, 200000u);
    // Stored with backslashes; the reader hands out forward slashes.
    EXPECT_EQ(unzip.Entries()[2].Name, "Data/sub/notes.txt");
    EXPECT_EQ(unzip.Entries()[3].Name, "Data/费率设置信息.Ini") << "legacy names are read as GB18030";

    const std::string dest = dir.File("out");
    fs::create_directory(dest);
    std::vector<int> percents;
    unzip.OnTotalPercent.Set([&percents](int p) { percents.push_back(p); });
    std::vector<std::string> written;
    unzip.ExtractAll(dest, written);

    // Full paths in archive order. The folder entry "Data/" is counted among the four entries but
    // produces no file.
    const std::vector<std::string> want = {dest + "/BQITEM.TABLE", dest + "/notes.txt",
                                           dest + "/费率设置信息.Ini"};
    EXPECT_EQ(written, want);
    EXPECT_EQ(Listing(dest), (std::vector<std::string>{"BQITEM.TABLE", "notes.txt", "费率设置信息.Ini"}))
        << "no folders and no temporary files are left";
    EXPECT_EQ(rtl::ReadFileBytes(dest + "/BQITEM.TABLE"), Big(200000));
    EXPECT_EQ(rtl::ReadFileBytes(dest + "/notes.txt"), "hello");
    ASSERT_FALSE(percents.empty());
    // Equal neighbours are allowed: progress may repeat a percentage but must not fall, and it has
    // to end at 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
}

TEST(UnZip, RefusesEntriesThatLeaveTheFolder) {
    struct Case {
        const char* why;
        std::vector<Entry> entries;
    };
    // Where "ok.txt" comes first, the test shows that a good entry ahead of a bad one is not
    // written either. "a/data.txt" and "b/DATA.txt" collide because their folders are dropped and
    // names are compared without regard to case.
    const Case cases[] = {
        {"parent folder", {{"ok.txt", "1"}, {"../evil.txt", "x"}}},
        {"parent folder deeper", {{"a/../../evil.txt", "x"}}},
        {"backslash parent", {{"..\\evil.txt", "x"}}},
        {"parent folder alone", {{"..", "x"}}},
        {"absolute", {{"/tmp/evil.txt", "x"}}},
        {"drive letter", {{"C:/evil.txt", "x"}}},
        {"drive-relative", {{"c:evil.txt", "x"}}},
        {"link", {{"ok.txt", "1"}, {"link", "/etc/passwd", S_IFLNK | 0777}}},
        {"one flattened name", {{"a/data.txt", "1"}, {"b/DATA.txt", "2"}}},
        {"encrypted", {{"secret.txt", "x", 0, true, true}}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::string archive = dir.File("bad.zip");
        zipfixture::WriteZip(archive, c.entries);
        // Three levels deep, so that a file climbing one, two or three levels would still land
        // inside the temporary folder, where the checks below look for it.
        const std::string dest = dir.File("a/b/out");
        fs::create_directories(dest);
        zip::TUnZip unzip;
        // Opening succeeds even for these archives; the refusal comes from PlannedFiles and
        // ExtractAll.
        ASSERT_TRUE(unzip.Open(archive)) << c.why;
        EXPECT_THROW(unzip.PlannedFiles(dest), rtl::EPlatformError) << c.why;
        // Filled beforehand to show that ExtractAll empties the list even when it throws, so a
        // caller cannot mistake old names for new files.
        std::vector<std::string> written{"stale"};
        EXPECT_THROW(unzip.ExtractAll(dest, written), rtl::EPlatformError) << c.why;
        EXPECT_TRUE(written.empty()) << c.why;
        EXPECT_TRUE(Listing(dest).empty()) << c.why << ": nothing is written";
        EXPECT_FALSE(fs::exists(dir.File("a/b/evil.txt")) || fs::exists(dir.File("a/evil.txt")) ||
                     fs::exists(dir.File("evil.txt")))
            << c.why;
    }
}

TEST(UnZip, TotalSizeIsBounded) {
    testsupport::TempDir dir;
    const std::string archive = dir.File("big.zip");
    zipfixture::WriteZip(archive, {{"a.txt", std::string(600, 'a')}, {"b.txt", std::string(400, 'b')}});
    const std::string dest = dir.File("out");
    fs::create_directory(dest);
    zip::TUnZip unzip;
    ASSERT_TRUE(unzip.Open(archive));
    std::vector<std::string> written;
    // The contents add up to 600 + 400 = 1000 bytes. A limit of 999 refuses them before anything
    // is written, and 1000 lets them through, so the limit itself is allowed. The same object can
    // be used again after the refusal.
    unzip.SetMaxTotalSize(999);
    EXPECT_THROW(unzip.ExtractAll(dest, written), rtl::EPlatformError);
    EXPECT_TRUE(Listing(dest).empty());
    unzip.SetMaxTotalSize(1000);
    unzip.ExtractAll(dest, written);
    EXPECT_EQ(written.size(), 2u);
}

TEST(UnZip, ReplacesAnExistingLinkInsteadOfWritingThroughIt) {
    testsupport::TempDir dir;
    const std::string archive = dir.File("good.zip");
    zipfixture::WriteZip(archive, {{"data.txt", "new"}});
    const std::string victim = dir.File("victim.txt");
    rtl::WriteFileAtomic(victim, "keep");
    const std::string dest = dir.File("out");
    fs::create_directory(dest);
    // The link has the name of the entry. Opening it for writing would overwrite victim.txt, so
    // the link itself has to be replaced by a new file.
    fs::create_symlink(victim, dest + "/data.txt");

    zip::TUnZip unzip;
    ASSERT_TRUE(unzip.Open(archive));
    std::vector<std::string> written;
    unzip.ExtractAll(dest, written);
    EXPECT_EQ(rtl::ReadFileBytes(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(dest + "/data.txt"));
    EXPECT_EQ(rtl::ReadFileBytes(dest + "/data.txt"), "new");
}

TEST(UnZip, DamagedArchives) {
    testsupport::TempDir dir;
    const std::string good = dir.File("good.zip");
    zipfixture::WriteZip(good, {{"a.txt", Big(5000)}, {"b.txt", Big(3000)}});
    const std::string bytes = zipfixture::ReadAll(good);

    const std::string truncated = dir.File("truncated.zip");
    // A ZIP directory is located through a record at the very end of the file, so losing the last
    // 30 bytes makes the archive unreadable although the entry data is still there.
    zipfixture::WriteAll(truncated, bytes.substr(0, bytes.size() - 30));
    const std::string halved = dir.File("halved.zip");
    zipfixture::WriteAll(halved, bytes.substr(0, bytes.size() / 2));
    const std::string text = dir.File("text.zip");
    zipfixture::WriteAll(text, "not an archive at all");
    for (const std::string& path : {truncated, halved, text, dir.File("missing.zip")}) {
        zip::TUnZip unzip;
        EXPECT_FALSE(unzip.Open(path)) << path;
        EXPECT_FALSE(unzip.LastError().empty()) << path;
        EXPECT_FALSE(unzip.IsOpen()) << path;
    }

    // Directory intact, data of the first entry damaged: the checksum catches it.
    std::string damaged = bytes;
    // XOR with a non-zero value changes each byte in the range, so the damage is certain, and the
    // length stays the same, so the offsets in the directory still hold.
    for (std::size_t i = 100; i < 140; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    const std::string corrupt = dir.File("corrupt.zip");
    zipfixture::WriteAll(corrupt, damaged);
    zip::TUnZip unzip;
    ASSERT_TRUE(unzip.Open(corrupt));
    const std::string dest = dir.File("out");
    fs::create_directory(dest);
    std::vector<std::string> written;
    EXPECT_THROW(unzip.ExtractAll(dest, written), rtl::EPlatformError);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(Listing(dest).empty()) << "the damaged file is not left behind";
}

TEST(UnZip, EntrySafetyRules) {
    struct Case {
        const char* name;
        std::uint32_t attr;
        bool safe;
    };
    // Only a whole path segment ".." is refused; "..a" and "a..b.txt" merely contain dots. A
    // leading "./" is accepted, but a name ending in "." as its last segment is not, as it names
    // no file. A colon is refused at either position tried, and so is a control character. The
    // link case puts the Unix mode in the upper 16 bits of the attributes.
    const Case cases[] = {
        {"a.txt", 0, true},         {"dir/a.txt", 0, true},
        {"./a.txt", 0, true},       {"a..b.txt", 0, true},
        {"..a", 0, true},           {"dir/", 0x10, true},
        {"dir/..", 0, false},       {"", 0, false},
        {"/a", 0, false},           {"a\x01.txt", 0, false},
        {"Z:a", 0, false},          {"a:b", 0, false},
        {"dir/.", 0, false},        {"lnk", (S_IFLNK | 0777u) << 16, false},
        {"junction", 0x400, false},
    };
    for (const Case& c : cases) {
        zip::TZipEntry e;
        e.Name = c.name;
        e.ExternalAttr = c.attr;
        e.UncompressedSize = 1;
        // The function returns the reason for refusing an entry, so an empty string means it is
        // accepted.
        EXPECT_EQ(zip::UnsafeEntryReason(e).empty(), c.safe) << '"' << c.name << '"';
    }
}
