/*
 * Runs the norm and bill library module against a fresh copy of the sample SQL script in a
 * temporary folder. Opening the script builds a database beside it, and the lookups then fill
 * records passed in by the caller, which the tests often preload with stale values to prove that a
 * miss empties them. Other tests cover refused files, rebuilding after a script change and opening
 * when the database's place is blocked. The sample data itself is checked with plain SQL, and the
 * resource picker is driven through a scripted modal form.
 */
#include "siblings/Library.h"

#include "common/ScriptedDialogService.h"
#include "rtl/FileIO.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sqlite3.h>

namespace {

using siblings::TLibraryMod;

// Opens the library once per test, so each test starts from a newly built database. Members are
// destroyed in reverse order, so the module goes before the folder that holds its files.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        script = siblingtest::CopySampleLibrary(dir);
        ASSERT_TRUE(lib.OpenLibrary(script)) << lib.LastError();
    }
    testsupport::TempDir dir;
    std::string script;
    TLibraryMod lib;
};

TEST_F(LibraryTest, FirstOpenBuildsTheDatabaseNextToTheScript) {
    EXPECT_TRUE(std::filesystem::exists(dir.File("sample-library.db")));
    // SQLite deletes its rollback journal on commit, so one left here would mean the build's
    // transaction had not finished.
    EXPECT_FALSE(std::filesystem::exists(dir.File("sample-library.db-journal")));
    // A second module opens the built database without building again, read-only.
    const auto built = std::filesystem::last_write_time(dir.File("sample-library.db"));
    // The first module still has the database open at this point, so this also shows that two
    // modules can use one file together.
    TLibraryMod again;
    ASSERT_TRUE(again.OpenLibrary(script)) << again.LastError();
    // A rebuild would write the file again and move its time; an equal time shows that the
    // existing database was used.
    EXPECT_EQ(std::filesystem::last_write_time(dir.File("sample-library.db")), built);
    iodata::TBQRec rec;
    again.GetBQRecord("010101001", rec);
    EXPECT_EQ(rec.Name, "平整场地");
}

TEST_F(LibraryTest, BillItemsPresentAndAbsent) {
    struct Case {
        const char* code;
        const char* name; // empty: not in the library
        const char* unit;
    };
    const Case cases[] = {
        {"010101001", "平整场地", "m2"},
        {"010401003", "实心砖墙", "m3"},
        {"011201001", "墙面一般抹灰", "m2"},
        {"010101999", "", ""},
        {"", "", ""},
        {"A1-1", "", ""}, // a norm code is not a bill code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        iodata::TBQRec rec;
        // The stale values make a miss visible: a lookup that merely returned early would leave
        // them and fail the empty checks below.
        rec.Code = "stale";
        rec.Name = "stale";
        lib.GetBQRecord(c.code, rec);
        // The 42 has to disappear in both branches, so the ID list is replaced and not appended
        // to.
        suite::TLibraryIDs ids{42};
        lib.GetBQLibraries(c.code, ids);
        // Tests the first character of the name, so an empty name selects the branch for codes
        // that must not be found.
        if (*c.name) {
            EXPECT_EQ(rec.Code, c.code);
            EXPECT_EQ(rec.Name, c.name);
            EXPECT_EQ(rec.Unit, c.unit);
            // Kind 3 marks a bill item; chapters come back with kind 1, as the chapter path test
            // checks.
            EXPECT_EQ(rec.Kind, 3);
            EXPECT_EQ(ids, suite::TLibraryIDs{1});
        } else {
            EXPECT_EQ(rec.Code, "");
            EXPECT_EQ(rec.Name, "");
            EXPECT_TRUE(ids.empty());
        }
    }
}

TEST_F(LibraryTest, BillItemCarriesWorkContentsAndCharacteristics) {
    iodata::TBQRec rec;
    lib.GetBQRecord("010101001", rec);
    EXPECT_EQ(rec.WorkContents, (std::vector<std::string>{"土方挖填", "场地找平", "运输"}));
    EXPECT_EQ(rec.Attrs, (std::vector<std::string>{"土壤类别", "弃土运距", "取土运距"}));
}

TEST_F(LibraryTest, BillCodesMarkedWithTwoZerosFindTheNationalCode) {
    iodata::TBQRec rec;
    // The marked form is "00" followed by the nine-digit code, eleven characters in all: "00" +
    // "010101001". The record is the national item's, but its code stays in the form asked for.
    lib.GetBQRecord("00010101001", rec);
    EXPECT_EQ(rec.Code, "00010101001"); // as asked for
    EXPECT_EQ(rec.Name, "平整场地");
    iodata::TBQRecArray path;
    lib.GetBQChapterPath("00010505001", path);
    ASSERT_EQ(path.size(), 2u);
    // Unlike the item's code above, chapter codes come back without the mark.
    EXPECT_EQ(path[1].Code, "010505");
    // Only a marked code falls back; "00" alone is no code.
    for (const char* code : {"0010101001", "00", "0000010101001"}) {
        // Dropping the mark from "0010101001" leaves the eight digits "10101001", which match
        // nothing. "0000010101001" leaves "00010101001", which would be found only if the mark
        // were dropped twice. The record still holds the last hit, so each miss must clear it too.
        lib.GetBQRecord(code, rec);
        EXPECT_EQ(rec.Code, "") << code;
    }
}

TEST_F(LibraryTest, ChapterPathOutermostFirst) {
    // Starts with one blank record; a lookup that appended would give three entries instead of
    // two.
    iodata::TBQRecArray path{iodata::TBQRec{}};
    lib.GetBQChapterPath("010505001", path);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].Code, "0105");
    EXPECT_EQ(path[0].Name, "混凝土及钢筋混凝土工程");
    EXPECT_EQ(path[1].Code, "010505");
    EXPECT_EQ(path[1].Name, "现浇混凝土板");
    EXPECT_EQ(path[1].Kind, 1);
    // The same array still holds two chapters here, so the miss has to empty it.
    lib.GetBQChapterPath("999999999", path);
    EXPECT_TRUE(path.empty());
}

TEST_F(LibraryTest, NormItemsWithResourcesAndBasePrice) {
    iodata::TRationRec rec;
    lib.GetRationRec("A4-1", rec);
    EXPECT_EQ(rec.Code, "A4-1");
    EXPECT_EQ(rec.Name, "砖基础 水泥砂浆M5");
    EXPECT_EQ(rec.Unit, "10m3");
    EXPECT_FALSE(rec.Library.empty());
    // The management fee is a tenth of the labour cost: 1416 × 0.10 = 141.60.
    EXPECT_DOUBLE_EQ(rec.ManageFees[0], 141.60);
    // 11.8 × 120; 5.236 × 520 + 2.36 × 230.5 + 1.05 × 5.8; 0.39 × 215.4
    EXPECT_NEAR(rec.Labour, 1416, 1e-9);
    // The three material products are 2722.72, 543.98 and 6.09, which add up to 3272.79. Sums of
    // products are compared with a tolerance because they are not exact in binary.
    EXPECT_NEAR(rec.Material, 3272.79, 1e-9);
    EXPECT_NEAR(rec.Machine, 84.006, 1e-9);

    iodata::TRatResRecArray res;
    lib.GetRationResources("A4-1", res);
    // One labour, three material and one machine entry, the same five products that make up the
    // prices above. Labour comes first and the machine last.
    ASSERT_EQ(res.size(), 5u);
    EXPECT_EQ(res[0].Code, "00010101");
    EXPECT_DOUBLE_EQ(res[0].Usage, 11.8);
    EXPECT_DOUBLE_EQ(res[0].Price, 120);
    EXPECT_EQ(res[4].Code, "99050001");

    iodata::TBQRec chapter;
    // Gives the one chapter that holds the norm item, not a path from the outermost chapter as for
    // bill items.
    lib.GetRationChapter("A4-1", chapter);
    EXPECT_EQ(chapter.Code, "A4");
    EXPECT_EQ(chapter.Name, "砌筑工程");

    suite::TLibraryIDs ids;
    lib.GetRationLibraries("A4-1", ids);
    // Norm items live in library 2 and bill items in library 1; the reference queries further down
    // rely on the same numbers.
    EXPECT_EQ(ids, suite::TLibraryIDs{2});
}

TEST_F(LibraryTest, AbsentNormItemGivesEmptyRecords) {
    iodata::TRationRec rec;
    rec.Code = "A4-1";
    // A leftover amount matters as much as a leftover code, since it could be added to a price;
    // both must be reset.
    rec.Labour = 5;
    lib.GetRationRec("A99-1", rec);
    EXPECT_EQ(rec.Code, "");
    EXPECT_DOUBLE_EQ(rec.Labour, 0);
    iodata::TRatResRecArray res{{"x", 1, 1}};
    lib.GetRationResources("A99-1", res);
    EXPECT_TRUE(res.empty());
    iodata::TBQRec chapter;
    chapter.Code = "A4";
    lib.GetRationChapter("A99-1", chapter);
    EXPECT_EQ(chapter.Code, "");
}

TEST_F(LibraryTest, ResourcesPresentAndAbsent) {
    struct Case {
        const char* code;
        const char* name;
        int type;
        double price;
    };
    // The types run from labour (1) through material (2) and machine (3) to 4 for the steel bar.
    // The last two rows are misses, where type and price must fall back to 0.
    const Case cases[] = {
        {"00010101", "综合工日", 1, 120},
        {"80210005", "商品混凝土", 2, 480},
        {"99050001", "灰浆搅拌机", 3, 215.4},
        {"01010101", "钢筋", 4, 4250},
        {"12345678", "", 0, 0},
        {"", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        iodata::TResourceRec rec;
        rec.Code = "stale";
        lib.GetResourceRec(c.code, 0, rec);
        // A hit returns the code asked for, while a miss has to overwrite "stale" with an empty
        // code.
        EXPECT_EQ(rec.Code, *c.name ? c.code : "");
        EXPECT_EQ(rec.Name, c.name);
        EXPECT_EQ(rec.ResType, c.type);
        EXPECT_DOUBLE_EQ(rec.Price, c.price);
    }
}

TEST_F(LibraryTest, CurrentLibrariesSwitchOneAtATime) {
    std::string bq, ration, res;
    lib.GetCurrentLibrary(bq);
    lib.GetRationLibraryName(ration);
    lib.GetResLibraryName(res);
    EXPECT_FALSE(bq.empty());
    EXPECT_FALSE(ration.empty());
    EXPECT_FALSE(res.empty());
    EXPECT_EQ(lib.GetLibrarySetID(), 1);
    std::string of;
    // The norm library paired with the current bill library has to be the current norm library;
    // the lookup by category must agree.
    lib.GetRationLibraryOf(bq, of);
    EXPECT_EQ(of, ration);
    std::string byCategory;
    lib.GetRationLibraryByCategory(1, 1, byCategory);
    EXPECT_EQ(byCategory, ration);

    // An empty name means "leave this one as it is", so only the norm library changes and the bill
    // library read earlier must still be current.
    lib.SetCurrentLibrary("", "其他定额");
    std::string now;
    lib.GetCurrentLibrary(now);
    EXPECT_EQ(now, bq);
    lib.GetRationLibraryName(now);
    EXPECT_EQ(now, "其他定额");
}

TEST(Library, MissingOrForeignFilesAreRefused) {
    testsupport::TempDir dir;
    TLibraryMod lib;
    // One module object goes through all the failures in turn, so a refused file must not leave it
    // half open for the next attempt.
    EXPECT_FALSE(lib.OpenLibrary(dir.File("none.sql")));
    EXPECT_FALSE(lib.LastError().empty());
    EXPECT_FALSE(lib.OpenLibrary(dir.File("none.db")));
    // A file that is not a library database.
    rtl::WriteFileAtomic(dir.File("junk.db"), "this is not a database");
    EXPECT_FALSE(lib.OpenLibrary(dir.File("junk.db")));
    // A script that fails leaves no database behind.
    rtl::WriteFileAtomic(dir.File("bad.sql"),
                         "CREATE TABLE meta (key TEXT); INSERT INTO nowhere VALUES (1);");
    // The CREATE succeeds before the INSERT hits a missing table, so a partly built database
    // exists at the moment of failure and has to be removed. If it stayed, a later open could take
    // it for a finished one.
    EXPECT_FALSE(lib.OpenLibrary(dir.File("bad.sql")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.db")));
    EXPECT_FALSE(lib.IsOpen());
    // Lookups without a library give empty records.
    iodata::TBQRec rec;
    rec.Code = "x";
    lib.GetBQRecord("010101001", rec);
    EXPECT_EQ(rec.Code, "");
    // The set ID is 1 with the sample library open, so 0 stands for no library.
    EXPECT_EQ(lib.GetLibrarySetID(), 0);
}

TEST(Library, StaleDatabaseIsRebuiltFromANewerScript) {
    testsupport::TempDir dir;
    const std::string script = siblingtest::CopySampleLibrary(dir);
    {
        // The inner scope ends the first module before the script changes, so the second one
        // starts without anything loaded earlier.
        TLibraryMod lib;
        ASSERT_TRUE(lib.OpenLibrary(script));
    }
    // The script gains a bill item and is newer than the database.
    std::string text = rtl::ReadFileBytes(script);
    text += "\nINSERT INTO bq_item VALUES ('010101005', '冻土开挖', 'm3', 'B0101', '', '', 5);\n";
    rtl::WriteFileAtomic(script, text);
    const auto dbTime = std::filesystem::last_write_time(dir.File("sample-library.db"));
    // The time is set by hand because two writes in quick succession may get equal file times.
    // Five seconds leaves no doubt about which file is newer, even where times are kept in whole
    // seconds.
    std::filesystem::last_write_time(script, dbTime + std::chrono::seconds(5));
    TLibraryMod lib;
    ASSERT_TRUE(lib.OpenLibrary(script)) << lib.LastError();
    iodata::TBQRec rec;
    lib.GetBQRecord("010101005", rec);
    // This item exists only in the changed script, so finding it proves the rebuild.
    EXPECT_EQ(rec.Name, "冻土开挖");
}

TEST(Library, UnwritableDatabaseFallsBackToAPrivateCopy) {
    testsupport::TempDir dir;
    const std::string script = siblingtest::CopySampleLibrary(dir);
    // Where the database should go there is a folder that cannot be replaced.
    std::filesystem::create_directories(dir.File("sample-library.db") + "/keep");
    // The folder is made five seconds older than the script so that it looks like an outdated
    // database and a rebuild is attempted.
    std::filesystem::last_write_time(dir.File("sample-library.db"),
                                     std::filesystem::last_write_time(script) - std::chrono::seconds(5));
    TLibraryMod lib;
    ASSERT_TRUE(lib.OpenLibrary(script)) << lib.LastError();
    iodata::TResourceRec rec;
    lib.GetResourceRec("00010101", 0, rec);
    // The folder is still in the database's place, so this answer can only come from a database
    // kept elsewhere.
    EXPECT_EQ(rec.Name, "综合工日");
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("sample-library.db")));
}

} // namespace

namespace {

// Number of rows a query over the sample library's database gives.
long long CountRows(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Stays -1 when the statement cannot be prepared or gives no row, so a broken query cannot
    // pass for a count of 0.
    long long n = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    // Finalizing a null statement does nothing in SQLite, so the failed-prepare path needs no
    // separate exit.
    sqlite3_finalize(st);
    return n;
}

} // namespace

TEST(SampleLibrary, EveryReferenceResolves) {
    testsupport::TempDir dir;
    const std::string script = siblingtest::CopySampleLibrary(dir);
    {
        // Opened only to build the database, then destroyed before the file is read directly.
        TLibraryMod lib;
        ASSERT_TRUE(lib.OpenLibrary(script)) << lib.LastError();
    }
    sqlite3* db = nullptr;
    // Without the create flag, a missing file is an error here instead of a new empty database.
    ASSERT_EQ(sqlite3_open_v2(dir.File("sample-library.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // A dangling reference would drop a resource from a norm item's price or a bill item
    // from its chapter without any message.
    const char* dangling[] = {
        "SELECT COUNT(*) FROM ration_res r LEFT JOIN resource s ON s.code = r.res_code WHERE s.code IS NULL",
        "SELECT COUNT(*) FROM ration_res r LEFT JOIN ration n ON n.code = r.ration_code WHERE n.code IS NULL",
        "SELECT COUNT(*) FROM ration n WHERE NOT EXISTS (SELECT 1 FROM ration_res r WHERE r.ration_code = "
        "n.code)",
        "SELECT COUNT(*) FROM ration n LEFT JOIN chapter c ON c.id = n.chapter_id AND c.lib = 2 WHERE c.id "
        "IS NULL",
        "SELECT COUNT(*) FROM bq_item b LEFT JOIN chapter c ON c.id = b.chapter_id AND c.lib = 1 WHERE c.id "
        "IS NULL",
        "SELECT COUNT(*) FROM chapter c LEFT JOIN chapter p ON p.id = c.parent_id "
        "WHERE c.parent_id <> '' AND (p.id IS NULL OR p.lib <> c.lib)",
        // A bill item's code starts with its chapter's code; prices are not negative.
        "SELECT COUNT(*) FROM bq_item b JOIN chapter c ON c.id = b.chapter_id "
        "WHERE length(b.code) <> 9 OR substr(b.code, 1, length(c.code)) <> c.code",
        "SELECT COUNT(*) FROM resource WHERE price < 0 OR res_type NOT BETWEEN 1 AND 5",
        "SELECT COUNT(*) FROM ration_res WHERE usage <= 0",
    };
    // Each query counts the rows that break one rule, so 0 is the only good result. The query text
    // is printed on failure to show which rule broke.
    for (const char* sql : dangling)
        EXPECT_EQ(CountRows(db, sql), 0) << sql;
    sqlite3_close(db);

    // Through the module: a bill item deep in the library has its two chapters.
    TLibraryMod lib;
    ASSERT_TRUE(lib.OpenLibrary(script));
    iodata::TBQRecArray path;
    lib.GetBQChapterPath("011102003", path);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].Code, "0111");
    EXPECT_EQ(path[1].Code, "011102");
    iodata::TRationRec rec;
    lib.GetRationRec("A15-10", rec);
    EXPECT_EQ(rec.Unit, "100m2");
    EXPECT_GT(rec.Labour, 0);
    EXPECT_GT(rec.Material, 0);
    EXPECT_GT(rec.Machine, 0);
    // The fee is compared with a tenth of the labour cost to within half of the second decimal,
    // which admits a stored fee rounded to two places.
    EXPECT_NEAR(rec.ManageFees[0], rec.Labour * 0.10, 0.005);
}

// ---- the guide, the resource picker, characteristic guides and additions

namespace {

// Adds a scripted dialog service to the open library. The service is declared before its guard
// because the guard is built from it, and it is also destroyed after the guard.
class LibraryPickers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.OpenLibrary(siblingtest::CopySampleLibrary(dir))) << lib.LastError();
    }
    testsupport::TempDir dir;
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard{dialogs};
    siblings::TLibraryMod lib;
};

TEST_F(LibraryPickers, SelectResourceTakesTheCodeTheUserConfirms) {
    struct Case {
        const char* typed; // nullptr: keep the code handed over
        int result;
        bool picked;
        const char* name;
    } cases[] = {
        {nullptr, vcl::mrOk, true, "综合工日"},
        {"04010101", vcl::mrOk, true, "标准砖"},
        {"04010101", vcl::mrCancel, false, "untouched"},
        {"NOPE", vcl::mrOk, false, "untouched"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Stands in for the user while the form is modal. It notes the code shown before typing
        // over it, then closes the form with the case's result.
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            auto* edit = form.Find<vcl::TEdit>("edtCode");
            ASSERT_NE(edit, nullptr);
            shown = edit->Text();
            if (c.typed) edit->SetText(c.typed);
            form.SetModalResult(c.result);
        });
        iodata::TResourceRec rec;
        rec.Name = "untouched";
        // True needs both an OK and a known code: "NOPE" is confirmed but refused. On refusal the
        // record keeps its old name, whereas a plain resource lookup empties the record on a miss.
        EXPECT_EQ(lib.SelectResource(rec, "00010101", 0, 0, 0), c.picked) << (c.typed ? c.typed : "-");
        EXPECT_EQ(shown, "00010101");
        EXPECT_EQ(rec.Name, c.name);
    }
}

TEST_F(LibraryPickers, AttrGuideGuideAndAdditions) {
    std::string rule = "r", hint = "h";
    // The hint receives the work contents and the rule the characteristics, one per line. The
    // twelve-digit code is found through its first nine digits.
    lib.GetAttrGuide(false, "010401001001", "", rule, hint);
    EXPECT_EQ(hint, "砂浆制作、运输\n砌砖\n防潮层铺设");
    EXPECT_EQ(rule, "砖品种、规格、强度等级\n基础类型\n砂浆强度等级");
    std::string r2 = "r", h2 = "h";
    lib.GetAttrGuide(true, "010401001001", "", r2, h2);
    lib.GetAttrGuide(false, "999999999", "", r2, h2);
    // Neither the call with the flag set nor the unknown code may touch the strings, so the two
    // starting letters remain.
    EXPECT_EQ(r2 + h2, "rh");

    lib.ShowGuide(1, "RA4", "A4-1", 0, 1);
    EXPECT_EQ(lib.GuideMode(), 1);
    EXPECT_EQ(lib.GuideCode(), "A4-1");
    std::string name;
    lib.GetRationLibraryName(name);
    // Showing the guide also makes the named norm library the current one.
    EXPECT_EQ(name, "RA4");
    // The additions: LibrarySupplyTest.cpp.
}

} // namespace
