/*
 * Checks how a project file is opened: privately, where the module works on a read-only copy and
 * the chosen file must stay as it was, or as the project itself, where an older format is upgraded
 * in place. Small projects are built in a temporary folder, some are altered through plain SQLite,
 * and then a TProjectModule opens them. File bytes and folder listings taken before the open are
 * compared with those after the close. Project identifiers and the source of login data are tested
 * as well.
 */
#include "iodata/ProjectModule.h"

#include "iodata/BQItemTable.h"
#include "iodata/ExtraValueTable.h"
#include "iodata/ResSumTable.h"
#include "rtl/FileIO.h"
#include "rtl/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

using namespace iodata;

namespace {

// Holds names only, without subfolder contents, in a set, so two listings compare equal whatever
// order the file system returns. A journal or copy left beside a project shows up as an extra
// name.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Works on the file past the module, so the project must be closed first. A failed ASSERT leaves
// only this function; the calling test goes on.
void Sql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    // err stays null when the statement succeeds, and sqlite3_free accepts null.
    sqlite3_free(err);
    sqlite3_close(db);
}

// A closed project with one bill row "挖土" and one resource "A1".
std::string MakeProject(const testsupport::TempDir& dir, const std::string& name) {
    std::string path = dir.File(name);
    TIoModule m;
    // EXPECT is used because ASSERT needs a function that returns void, and this one returns the
    // path.
    EXPECT_TRUE(m.CreateProject(path)) << m.LastError();
    auto item = m.GetIoTable<TBQItemTable>()->NewItem();
    item->Name = "挖土";
    item->ParentID = "0";
    EXPECT_TRUE(item->Save());
    TResourceRec r;
    r.Code = "A1";
    r.Price = 12;
    EXPECT_NE(m.GetIoTable<TResSumTable>()->AppendByRec(r), nullptr);
    return path;
}

// Turns a project file into the first format: no resource summary, no project information.
void MakeFormatOne(const std::string& path) {
    // Both parts are needed: the lower user_version marks the file as old, and the dropped tables
    // give the upgrade something to restore.
    Sql(path, "DROP TABLE ResSum; DROP TABLE ProjectInfo; PRAGMA user_version=1;");
}

// Each test starts with one closed project, its bytes and the folder listing on record, and a
// module that has not opened anything yet.
class ProjectModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        src = MakeProject(dir, "quote.qdb");
        // Taken after the project is complete and before pm touches it; later, the bytes would no
        // longer prove that the open left the file alone.
        bytes = rtl::ReadFileBytes(src);
        files = Listing(dir.Path());
        pm.OnLog.Set([this](const std::string& s) { logged.push_back(s); });
    }
    // Compares with the state recorded in SetUp. A test that adds files of its own to the folder
    // needs its own listing, as the upgrade test below takes one.
    void ExpectSourceUntouched() {
        EXPECT_TRUE(rtl::ReadFileBytes(src) == bytes) << "the chosen file changed";
        EXPECT_EQ(Listing(dir.Path()), files);
    }

    // Declared before pm so that it is destroyed after it: the folder outlives the module that may
    // have files open in it.
    testsupport::TempDir dir;
    std::string src, bytes;
    std::set<std::string> files;
    TProjectModule pm;
    std::vector<std::string> logged;
};

} // namespace

// The first GetGUID makes the identifier and later calls return the same one, also after a reopen.
// Another project gets a different one, and a closed module answers with an empty string.
TEST(ProjectGUID, IsMadeOnceAndKeptInTheFile) {
    testsupport::TempDir dir;
    std::string a = MakeProject(dir, "a.qdb"), b = MakeProject(dir, "b.qdb");
    TProjectModule m;
    ASSERT_TRUE(m.OpenProject(a));
    std::string guid = m.GetGUID();
    EXPECT_EQ(guid.size(), 32u);
    EXPECT_TRUE(std::all_of(guid.begin(), guid.end(), [](char c) { return std::isxdigit(c); })) << guid;
    EXPECT_EQ(m.GetGUID(), guid);
    m.Close();
    ASSERT_TRUE(m.OpenProject(a));
    EXPECT_EQ(m.GetGUID(), guid);
    ASSERT_TRUE(m.OpenProject(b));
    EXPECT_NE(m.GetGUID(), guid);
    m.Close();
    EXPECT_EQ(m.GetGUID(), "");
}

TEST_F(ProjectModuleTest, APrivateOpenReadsTheProjectAndRefusesEveryWrite) {
    // The password is an unusual word so that the search through the log lines below cannot match
    // by chance.
    ASSERT_TRUE(pm.OpenPrivate(src, TDbLogin("quote", "s3cr3t"))) << pm.LastError();
    EXPECT_TRUE(pm.IsPrivate());
    EXPECT_TRUE(pm.ReadOnly());
    EXPECT_EQ(pm.SourceFile(), src);
    EXPECT_NE(pm.FileName(), src);
    EXPECT_FALSE(pm.NeedUpgrade());

    auto* bill = pm.GetIoTable<TBQItemTable>();
    ASSERT_NE(bill, nullptr);
    std::vector<std::unique_ptr<TBQItem>> items;
    bill->LoadAll([&](std::unique_ptr<TBQItem> it) { items.push_back(std::move(it)); });
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Name, "挖土");
    auto* sums = pm.GetIoTable<TResSumTable>();
    ASSERT_NE(sums, nullptr);
    ASSERT_TRUE(sums->LocateCode("A1"));
    EXPECT_DOUBLE_EQ(sums->Current()->GetPrice(), 12);

    // Every kind of write is refused.
    items[0]->Name = "改";
    EXPECT_FALSE(items[0]->Save());
    EXPECT_FALSE(bill->DeleteByID(items[0]->ID));
    sums->Current()->Name = "改";
    EXPECT_FALSE(sums->Current()->Save());
    TResourceRec b1;
    b1.Code = "B1";
    EXPECT_EQ(sums->AppendByRec(b1), nullptr);
    // Append hands out a record even in a read-only project; the refusal comes from its Save.
    auto ev = pm.GetIoTable<TExtraValueTable>()->Append("1", "x");
    EXPECT_FALSE(ev->Save());
    EXPECT_FALSE(pm.BeginUndo(nullptr, 120, "改"));
    EXPECT_FALSE(pm.WriteInfo("K", "V"));
    EXPECT_FALSE(pm.ClearTableRows(*bill));
    // Without at least one logged line the password check below would pass without checking
    // anything.
    EXPECT_FALSE(logged.empty());
    for (auto& line : logged)
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;

    // The name is taken while the copy is open, so that the test can look for the file after
    // ClosePrivate.
    std::string copy = pm.FileName();
    pm.ClosePrivate();
    EXPECT_FALSE(std::filesystem::exists(copy));
    ExpectSourceUntouched();
}

TEST_F(ProjectModuleTest, APrivateOpenSeesWhatAnOpenProjectHasCommitted) {
    TIoModule owner;
    ASSERT_TRUE(owner.OpenProject(src));
    auto item = owner.GetIoTable<TBQItemTable>()->NewItem();
    item->Name = "运土";
    item->ParentID = "0";
    ASSERT_TRUE(item->Save()); // committed to the journal, not yet to the file
    // The owner is still open here, so its row is only in the journal. Two rows are expected, the
    // one from MakeProject and this one; a copy of the main file alone would show 1.
    ASSERT_TRUE(pm.OpenPrivate(src)) << pm.LastError();
    int rows = pm.GetIoTable<TBQItemTable>()->RecordCount();
    EXPECT_EQ(rows, 2);
    pm.ClosePrivate();
    owner.Close();
}

TEST_F(ProjectModuleTest, UnfitFilesAreRefused) {
    std::string text = dir.File("notes.qdb");
    rtl::WriteFileAtomic(text, "just some text, not a database");
    std::string newer = MakeProject(dir, "newer.qdb");
    Sql(newer, "PRAGMA user_version=99");
    std::string foreign = dir.File("foreign.db");
    Sql(foreign, "CREATE TABLE t(x)");
    struct Case {
        std::string path;
        const char* message;
    };
    // The foreign file is a valid SQLite database, so being readable by SQLite is not enough. A
    // folder is reported like a missing file.
    const Case cases[] = {
        {dir.File("missing.qdb"), "no such file"},
        {text, "not a project file"},
        {foreign, "not a project file"},
        {newer, "newer version"},
        {dir.Path(), "no such file"},
    };
    // One module goes through all the cases, so each refusal must leave it disconnected and ready
    // for the next attempt.
    for (const Case& c : cases) {
        EXPECT_FALSE(pm.OpenPrivate(c.path, TDbLogin("u", "s3cr3t"))) << c.path;
        EXPECT_FALSE(pm.Connected());
        EXPECT_NE(pm.LastError().find(c.message), std::string::npos) << c.path << ": " << pm.LastError();
        EXPECT_EQ(pm.LastError().find("s3cr3t"), std::string::npos);
    }
}

TEST_F(ProjectModuleTest, AnOlderProjectIsUpgradedOnlyInThePrivateCopy) {
    std::string old = MakeProject(dir, "old.qdb");
    MakeFormatOne(old);
    // Recorded after MakeFormatOne, which itself changes the file.
    std::string oldBytes = rtl::ReadFileBytes(old);
    auto oldFiles = Listing(dir.Path());

    ASSERT_TRUE(pm.OpenPrivate(old)) << pm.LastError();
    EXPECT_TRUE(pm.NeedUpgrade());
    EXPECT_EQ(pm.GetIoTable<TResSumTable>(), nullptr); // the older format has none
    ASSERT_NE(pm.GetIoTable<TBQItemTable>(), nullptr);
    EXPECT_EQ(pm.GetIoTable<TBQItemTable>()->RecordCount(), 1);

    // The upgrade may write to the private copy although the module is read-only, and it leaves
    // the module read-only afterwards.
    ASSERT_TRUE(pm.UpgradeDatabase()) << pm.LastError();
    EXPECT_FALSE(pm.NeedUpgrade());
    EXPECT_TRUE(pm.ReadOnly());
    ASSERT_NE(pm.GetIoTable<TResSumTable>(), nullptr);
    EXPECT_TRUE(pm.GetIoTable<TResSumTable>()->Open());
    EXPECT_EQ(pm.GetIoTable<TBQItemTable>()->RecordCount(), 1);
    EXPECT_FALSE(pm.GetIoTable<TBQItemTable>()->NewItem()->Save()); // still read-only
    pm.ClosePrivate();

    EXPECT_TRUE(rtl::ReadFileBytes(old) == oldBytes) << "the chosen file changed";
    EXPECT_EQ(Listing(dir.Path()), oldFiles);
}

// Unlike a private open, OpenProject runs the upgrade itself, so NeedUpgrade is already false when
// it returns. The second open shows that the new format and the identifier reached the file.
TEST_F(ProjectModuleTest, OpeningAnOlderProjectAsTheProjectUpgradesItInPlace) {
    std::string old = MakeProject(dir, "old.qdb");
    MakeFormatOne(old);
    TProjectModule m;
    ASSERT_TRUE(m.OpenProject(old)) << m.LastError();
    EXPECT_FALSE(m.NeedUpgrade());
    EXPECT_EQ(m.GetIoTable<TBQItemTable>()->RecordCount(), 1);
    ASSERT_NE(m.GetIoTable<TResSumTable>(), nullptr);
    std::string guid = m.GetGUID();
    EXPECT_EQ(guid.size(), 32u);
    m.Close();
    ASSERT_TRUE(m.OpenProject(old));
    EXPECT_EQ(m.GetGUID(), guid);
    EXPECT_EQ(m.SchemaVersion(), TIoModule::kSchemaVersion);
}

TEST(DbLogin, ComesFromTheSettingsTheCallerNames) {
    rtl::TMemIniFile ini;
    ini.SetText("[Quote]\nQuoteFileDbUser=reader\nQuoteFileDbPassword=p@ss\n");
    TDbLogin fromIni = TDbLogin::FromIni(ini, "Quote", "QuoteFileDbUser", "QuoteFileDbPassword");
    EXPECT_EQ(fromIni.User(), "reader");
    EXPECT_EQ(fromIni.Password(), "p@ss");
    // A section that does not exist gives an empty login, not an error.
    EXPECT_TRUE(TDbLogin::FromIni(ini, "Other", "QuoteFileDbUser", "QuoteFileDbPassword").Empty());

    ::setenv("TALLYRA_TEST_QUOTE_USER", "envuser", 1);
    ::unsetenv("TALLYRA_TEST_QUOTE_PASSWORD");
    // The fallback works for each value separately: the user comes from the environment, the
    // password from fromIni.
    TDbLogin env =
        TDbLogin::FromEnvironment("TALLYRA_TEST_QUOTE_USER", "TALLYRA_TEST_QUOTE_PASSWORD", fromIni);
    EXPECT_EQ(env.User(), "envuser");
    EXPECT_EQ(env.Password(), "p@ss"); // unset variable: the fallback's value
    ::unsetenv("TALLYRA_TEST_QUOTE_USER");
}
