// The application folder's data as the build lays it out: every file is read the way its
// reader reads it and holds what the commands that use it look for.
#include "iodata/StandTree.h"
#include "rtl/FileIO.h"
#include "rtl/IniFile.h"
#include "rtl/StringList.h"
#include "siblings/LibraryDatabase.h"
#include "support/TempDir.h"
#include "zip/UnZip.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using iodata::TBQItem;
using iodata::TBQItemStandTree;

// Names a file as the build laid it out, while SourceFile below names one in the source tree.
// Tests that compare the two show that the build carried a file over.
std::string AppFile(const std::string& name) {
    return std::string(QUANTOR_BIN_DIR) + "/" + name;
}
std::string SourceFile(const std::string& name) {
    return std::string(QUANTOR_SOURCE_DIR) + "/" + name;
}

// Starts with one empty field, so the result is never empty and [0] exists even for an empty text.
// A separator at the end adds an empty field: "a@b@" gives "a", "b" and "".
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == sep)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The conversion must use up the whole text, so "3%" or a trailing blank is refused. The test for
// empty is needed because strtod stops at the terminator of an empty text too and would let it
// pass.
bool IsNumber(const std::string& s) {
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

// ---------------------------------------------------------------------------------------
// INI and text files of the application folder

TEST(AppFolderFiles, ColumnSettingsHoldEveryGovernedColumnAtItsDefault) {
    // A shipped file must not change what a fresh module shows: each key at the default of
    // the column it governs.
    const std::map<std::string, bool> defaults = {
        {"自定义序号", true}, {"编码", true},     {"类别", true},    {"调整", true},
        {"降效", false},      {"锁定单价", true}, {"名称", true},    {"项目特征", true},
        {"最高限价", false},  {"单位", true},     {"工程量", true},  {"单价", true},
        {"合价", true},       {"取费方式", true}, {"费率", true},    {"引用名", true},
        {"计算基础", true},   {"人工费", false},  {"材料费", false}, {"机械费", false},
        {"管理费", false},    {"利润", false},    {"暂估价", false}, {"主材设备", false},
        {"备注", true},       {"只读", false},    {"不汇总", false}, {"主要清单", false},
        {"流水号", true},     {"报表类型", false}};
    rtl::TMemIniFile ini(AppFile("Conf/Column.Ini"));
    ASSERT_TRUE(ini.SectionExists("120"));
    for (const auto& [key, shown] : defaults) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(ini.ValueExists("120", key));
        // The fallback is the opposite of the expected value, so a missing key fails here instead
        // of matching by chance.
        EXPECT_EQ(ini.ReadBool("120", key, !shown), shown);
    }
    // The loop above finds missing keys and this one finds extra ones; together they hold the
    // section and the table to the same set of keys.
    for (const std::string& key : ini.ReadSection("120"))
        EXPECT_TRUE(defaults.count(key)) << "a key no column has: " << key;
}

// A tier is a line "lower,upper,rate", and a negative upper bound leaves it open. For example
// "0,100,3" followed by "100,-1,2" passes: the second starts at 100 where the first ended, its
// rate is lower, and the open bound is on the last line.
TEST(AppFolderFiles, ManagementFeeTiersFollowEachOtherAndEndOpen) {
    rtl::TStringList lines;
    lines.SetText(rtl::ReadFileBytes(AppFile("Conf/管理费费率.ini")));
    ASSERT_GE(lines.Count(), 2) << "a heading and at least one tier";
    EXPECT_FALSE(IsNumber(Split(lines[0], ',')[0])) << "the first line is the heading";
    // Starting at 0 demands that the first tier begins at zero; the large rate below lets any
    // ordinary first rate count as falling.
    double previousUpper = 0;
    double previousRate = 1e9;
    for (int i = 1; i < lines.Count(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::vector<std::string> f = Split(lines[i], ',');
        ASSERT_EQ(f.size(), 3u);
        // Checked before the conversion below, because std::stod throws on a text that is no
        // number.
        for (const std::string& s : f)
            ASSERT_TRUE(IsNumber(s));
        // The bounds are parsed and never calculated with, so comparing one tier's lower bound
        // with the previous upper bound for exact equality is sound.
        const double lower = std::stod(f[0]), upper = std::stod(f[1]), rate = std::stod(f[2]);
        // The tiered fee counts each tier from the upper bound of the one before: no gaps.
        EXPECT_EQ(lower, previousUpper);
        const bool last = i + 1 == lines.Count();
        // Works both ways: an open tier in the middle fails, and so does a last tier with an upper
        // bound.
        EXPECT_EQ(upper < 0, last) << "only the last tier is open";
        if (!last) {
            EXPECT_GT(upper, lower);
        }
        EXPECT_GT(rate, 0);
        EXPECT_LT(rate, previousRate) << "the rate falls as the amount grows";
        previousUpper = upper;
        previousRate = rate;
    }
}

// The file is a list of pages, each a "[caption]" line followed by its rows. The loop keeps no
// page contents; it counts pages and rows and checks the form of each line.
TEST(AppFolderFiles, RateSettingsHaveUpToThreePagesOfFourFieldRows) {
    rtl::TStringList lines;
    lines.SetText(rtl::ReadFileBytes(AppFile("Data/费率设置信息.Ini")));
    int pages = 0;
    int rows = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            ++pages;
            EXPECT_GT(line.size(), 2u) << "a page caption";
            // The line after a header is always read as a row.
            ASSERT_LT(i + 1, lines.Count());
            // Two headers in a row would make the second one a row of the first page, so a page
            // needs at least one row.
            EXPECT_NE(lines[i + 1].front(), '[');
            continue;
        }
        ASSERT_GE(pages, 1) << "a row before the first page is lost";
        // A row such as "a@b@3@c@" splits into five texts, the last one empty. The first two must
        // be filled and the third must be a number; the fourth may be empty.
        const std::vector<std::string> f = Split(line, '@');
        // Four fields each ended by "@": the text after the last one is dropped.
        ASSERT_EQ(f.size(), 5u);
        EXPECT_TRUE(f[4].empty());
        EXPECT_FALSE(f[0].empty());
        EXPECT_FALSE(f[1].empty());
        EXPECT_TRUE(IsNumber(f[2])) << "the rate the dialog hands back";
        ++rows;
    }
    // Exactly three pages are demanded, so a page lost from the file fails here as well as one too
    // many.
    EXPECT_EQ(pages, 3) << "a fourth page would end the reading";
    EXPECT_GT(rows, 0);
}

// ---------------------------------------------------------------------------------------
// Standard projects of the fee folder

void DepthFirst(const std::vector<std::unique_ptr<TBQItemStandTree::TNode>>& nodes,
                const std::function<void(const TBQItemStandTree::TNode&)>& visit) {
    // Visits a node before its children and siblings in their stored order, so rows arrive from
    // top to bottom. The check of calculation bases below depends on this order.
    for (const auto& node : nodes) {
        visit(*node);
        DepthFirst(node->Children, visit);
    }
}

// Goes through the source texts and not the built files, so a text the build left out shows up as
// a file that cannot be loaded. For X.txt the build must hold X.SBQ.
TEST(StandardProjects, EveryTextOfTheFeeFolderIsBuiltAndLoads) {
    const fs::path texts = SourceFile("data/费用文件/标准项目");
    int count = 0;
    for (const auto& entry : fs::directory_iterator(texts)) {
        if (entry.path().extension() != ".txt") continue;
        const std::string sbq = AppFile("费用文件/标准项目/" + entry.path().stem().string() + ".SBQ");
        SCOPED_TRACE(sbq);
        TBQItemStandTree stand;
        ASSERT_TRUE(stand.LoadFromFile(sbq)) << stand.LastError();
        EXPECT_FALSE(stand.Empty());
        std::set<std::string> above; // the reference codes of the rows met so far
        DepthFirst(stand.Top(), [&above](const TBQItemStandTree::TNode& node) {
            // A calculation base names rows above its own: the whole recalculation meets the
            // rows in that order and would find a later one only on a further run.
            std::string name;
            // The added blank ends the last name, which would otherwise never be checked. For
            // "A+JLF*0.5" the loop checks A at '+' and JLF at '*', then passes over 0 and 5
            // because they begin with a digit.
            for (const char c : node.Item->CalcBase + " ") {
                // The cast is needed because isalnum is undefined for negative values, which the
                // bytes of UTF-8 text can be where char is signed.
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                    name += c;
                    continue;
                }
                if (!name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]))) {
                    EXPECT_TRUE(above.count(name)) << node.Item->Code << ": " << name;
                }
                name.clear();
            }
            // Added after the base was checked, so a row that names its own code fails as well.
            if (!node.Item->RefCode.empty()) above.insert(node.Item->RefCode);
            EXPECT_FALSE(node.Item->Name.empty()) << node.Item->Code;
            // A row of kind 2 is never summed: its division would not see what it holds.
            EXPECT_NE(node.Item->Kind, iodata::ikSubBranch)
                << node.Item->Code << ": a sub-division is a division (kind 1) below a division";
            if (node.Item->Kind == iodata::ikBQ) {
                EXPECT_FALSE(node.Item->Unit.empty()) << node.Item->Code;
            }
        });
        ++count;
    }
    // Keeps the test from passing when the folder holds no texts and the loop body never runs.
    EXPECT_GE(count, 2);
}

// Keeps the first row of a reference code and counts the later ones in repeats: three rows with
// one code give 2. Rows without a code are left out. The pointers belong to the tree, which must
// outlive the map.
std::map<std::string, const TBQItem*> ByRefCode(const TBQItemStandTree& stand, int& repeats) {
    std::map<std::string, const TBQItem*> out;
    repeats = 0;
    DepthFirst(stand.Top(), [&](const TBQItemStandTree::TNode& node) {
        if (node.Item->RefCode.empty()) return;
        if (!out.emplace(node.Item->RefCode, node.Item.get()).second) ++repeats;
    });
    return out;
}

TEST(StandardProjects, HighwayProjectHoldsTheOtherFeeItemsByReferenceCode) {
    TBQItemStandTree stand;
    ASSERT_TRUE(stand.LoadFromFile(AppFile("费用文件/标准项目/公路工程.SBQ"))) << stand.LastError();
    int repeats = 0;
    const auto items = ByRefCode(stand, repeats);
    EXPECT_EQ(repeats, 0) << "a fee command takes the first row of a reference code";
    // Stops the test here if the row is absent, because at() on the next line would throw.
    ASSERT_TRUE(items.count("A"));
    EXPECT_EQ(items.at("A")->Kind, iodata::ikBranch) << "the bill's total is the base amount";
    for (const char* code : {"JSGLF", "JCYBF", "JJGZF", "JLF", "YSCSF", "JBYBF", "SCF"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(items.count(code));
        EXPECT_TRUE(items.at(code)->DirectFlag);
    }
    EXPECT_GT(items.at("JBYBF")->Rate, 0);

    // The provisional subtotal: found by its name, without children; the special
    // provisional amounts it sums lie inside the bill "A".
    const TBQItemStandTree::TNode* subtotal = nullptr;
    // The walk does not stop at a match, so the last row of that name would be kept. The pointer
    // is into the tree and stays good as long as stand does.
    DepthFirst(stand.Top(), [&](const TBQItemStandTree::TNode& node) {
        if (node.Item->Name == "已包含在清单合计中的专项暂定金额小计") subtotal = &node;
    });
    ASSERT_NE(subtotal, nullptr);
    EXPECT_TRUE(subtotal->Children.empty());
    EXPECT_TRUE(subtotal->Item->NotCollect) << "already part of A: not summed again";
    for (const char* code : {"JLF", "JBYBF", "SCF"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(items.at(code)->CalcBase.empty()) << "its rate applies to the base";
    }
    // Counts bill items below the top-level row "A". A special provisional amount elsewhere in the
    // project does not count, since the subtotal speaks of amounts already in the bill's total.
    int provisional = 0;
    for (const auto& top : stand.Top())
        if (top->Item->RefCode == "A")
            DepthFirst(top->Children, [&](const TBQItemStandTree::TNode& node) {
                if (node.Item->Kind == iodata::ikBQ && node.Item->SpecialProvisional == 1) ++provisional;
            });
    EXPECT_GE(provisional, 1);
}

TEST(StandardProjects, BuildingProjectHasTheFormworkSupportBillItem) {
    TBQItemStandTree stand;
    ASSERT_TRUE(stand.LoadFromFile(AppFile("费用文件/标准项目/房屋建筑工程.SBQ"))) << stand.LastError();
    // The checks inside the callback run only for a row with the code, so without this count a
    // project lacking the row would pass unnoticed.
    int found = 0;
    int fromLibrary = 0;
    DepthFirst(stand.Top(), [&](const TBQItemStandTree::TNode& node) {
        if (node.Item->Code == "MBZC") {
            ++found;
            EXPECT_EQ(node.Item->Kind, iodata::ikBQ);
            // A sum of 2500 kg, for example, is entered as 2.5.
            EXPECT_EQ(node.Item->Unit, "t") << "its quantity is the summed kg / 1000";
            EXPECT_TRUE(node.Children.empty());
        }
        // Counted over the whole project, not just for the formwork row: at least one row must
        // carry a library code.
        if (!node.Item->LibCode.empty()) ++fromLibrary;
    });
    EXPECT_EQ(found, 1);
    EXPECT_GT(fromLibrary, 0);
}

// ---------------------------------------------------------------------------------------
// The sample library's production data, mortar, formwork-support and pumping materials

class SampleLibraryData : public ::testing::Test {
protected:
    // Works on a copy of the SQL text, because opening it makes the database file beside it. The
    // order matters: the second connection is read-only and cannot create a file, so the library
    // has to be opened first.
    void SetUp() override {
        const std::string sql = dir.File("sample-library.sql");
        fs::copy_file(SourceFile("data/Library/sample-library.sql"), sql);
        ASSERT_TRUE(library.Open(sql)) << library.LastError();
        ASSERT_EQ(sqlite3_open_v2(dir.File("sample-library.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
    }
    // Runs even when SetUp stopped early; closing a null handle does nothing in SQLite.
    void TearDown() override { sqlite3_close(db); }

    // The rows of a query, each a list of texts.
    std::vector<std::vector<std::string>> Rows(const std::string& query) {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* st = nullptr;
        // A query that cannot be prepared is recorded as a failure and leaves st null. The loop is
        // then skipped and an empty list returned, so the test goes on to its own checks.
        EXPECT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // The text belongs to SQLite and is gone after the next step, so it is copied into
                // the row at once. An SQL null becomes "", which callers cannot tell from an empty
                // text.
                const unsigned char* t = sqlite3_column_text(st, i);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(std::move(row));
        }
        // A statement left open would keep the connection from closing in TearDown.
        sqlite3_finalize(st);
        return out;
    }

    // Declared before the library so that it is destroyed after it: the folder goes when the
    // library no longer has its database open.
    testsupport::TempDir dir;
    siblings::TLibraryDatabase library;
    sqlite3* db = nullptr;
};

// Bits 11, 18 and 19 of a resource's flag. One of them is enough to make a material a produced
// one, so the masked flag is compared with 0 and not with the mask. Queries get the mask as
// decimal text, 788480.
constexpr int kProducedFlags = 0x800 | 0x40000 | 0x80000;

// Follows each production row to the material, its production norm item, the yield resource and
// the resources consumed. The set of materials met is kept for the reverse question at the end,
// whether a flagged material has no row at all.
TEST_F(SampleLibraryData, EveryProducedMaterialHasAProductionNormItemOfItsUnit) {
    const auto rows =
        Rows("SELECT res_code, prod_code, position, prod_factor, adj_factor, yield_code FROM jdzz");
    ASSERT_FALSE(rows.empty());
    std::set<std::string> made;
    for (const auto& r : rows) {
        SCOPED_TRACE(r[0]);
        iodata::TResourceRec material, yield;
        ASSERT_TRUE(library.FindResource(r[0], material));
        EXPECT_NE(material.Flag & kProducedFlags, 0);
        iodata::TRationRec production;
        ASSERT_TRUE(library.FindRation(r[1], production));
        // A production norm item of unit "10m3" makes a material counted in m3.
        EXPECT_NE(production.Unit.find(material.Unit), std::string::npos) << production.Unit;
        EXPECT_FALSE(r[2].empty());
        // A factor that is null arrives as "" and makes std::stod throw, which gtest reports as a
        // failure of this test.
        EXPECT_GT(std::stod(r[3]), 0);
        EXPECT_GT(std::stod(r[4]), 0);
        EXPECT_TRUE(library.FindResource(r[5], yield));
        // The production consumes no produced material itself.
        iodata::TRatResRecArray resources;
        ASSERT_TRUE(library.FindRationResources(r[1], resources));
        for (const auto& res : resources) {
            iodata::TResourceRec used;
            ASSERT_TRUE(library.FindResource(res.Code, used)) << res.Code;
            // Production is one level deep: a consumed resource with one of the three bits would
            // itself need a production.
            EXPECT_EQ(used.Flag & kProducedFlags, 0) << res.Code;
        }
        made.insert(r[0]);
    }
    for (const auto& r : Rows("SELECT code FROM resource WHERE flag & " + std::to_string(kProducedFlags)))
        EXPECT_TRUE(made.count(r[0])) << "produced material without production: " << r[0];
}

// Builds two sets of norm item codes, one from the sub-type table and one from the resources
// consumed, and demands that they are the same.
TEST_F(SampleLibraryData, PouringNormItemsAreExactlyThoseThatConsumeAProducedMaterial) {
    // Sub-type 2 marks the norm items whose main materials are chosen in a popup; the others
    // are pouring norm items.
    std::map<std::string, int> subTypes;
    int popups = 0;
    for (const auto& r : Rows("SELECT ration_code, sub_type FROM ration_subtype")) {
        if (r[1] == "2") {
            ++popups;
            continue;
        }
        // Compared as text before the conversion, so an unexpected sub-type is reported with its
        // norm item.
        EXPECT_TRUE(r[1] == "9" || r[1] == "10") << r[0];
        subTypes[r[0]] = std::stoi(r[1]);
    }
    EXPECT_GT(popups, 0);
    ASSERT_FALSE(subTypes.empty());
    // A norm item may consume several produced materials, hence DISTINCT. The condition holds when
    // at least one of the three bits is set.
    const auto consumers =
        Rows("SELECT DISTINCT x.ration_code FROM ration_res x JOIN resource s ON s.code = x.res_code "
             "WHERE s.flag & " +
             std::to_string(kProducedFlags));
    std::set<std::string> consuming;
    for (const auto& r : consumers)
        consuming.insert(r[0]);
    std::set<std::string> pouring;
    for (const auto& [code, type] : subTypes)
        pouring.insert(code);
    // Equality catches both mistakes: a consumer without a pouring sub-type, and a pouring item
    // that consumes nothing produced. A popup item that consumes a produced material fails too,
    // because it was left out of the pouring set.
    EXPECT_EQ(consuming, pouring);
    std::set<int> types;
    for (const auto& [code, type] : subTypes)
        types.insert(type);
    EXPECT_EQ(types, (std::set<int>{9, 10})) << "both pouring sub-types occur";
}

TEST_F(SampleLibraryData, MortarFormworkSupportAndPumpingMaterialsAreUsed) {
    // Ready-mixed mortar: codes 70010001 to 72450001 not ending in Y, both bounds among them,
    // and a Y-code in the range that is not one.
    const auto mortar = Rows("SELECT DISTINCT res_code FROM ration_res WHERE res_code >= '70010001' AND "
                             "res_code <= '72450001' ORDER BY res_code");
    // The range is compared as text, character by character. So "70010005Y" falls inside it: it
    // differs from the lower bound at the eighth character, where 5 comes after 1, and the summary
    // has to exclude it by its ending.
    std::set<std::string> codes;
    for (const auto& r : mortar)
        codes.insert(r[0]);
    EXPECT_TRUE(codes.count("70010001"));
    EXPECT_TRUE(codes.count("72450001"));
    EXPECT_TRUE(codes.count("70010005Y"));
    // The two bounds and the Y-code make three, so at least one further code must lie in the
    // range.
    EXPECT_GE(codes.size(), 4u);

    // The first formwork-support code the summary looks for, consumed by norm items.
    EXPECT_GE(Rows("SELECT ration_code FROM ration_res WHERE res_code = '38021001'").size(), 2u);

    // Pumping surcharges A26-1 to A26-3 and concrete of each pumping kind (bits 21 to 23).
    for (const char* code : {"A26-1", "A26-2", "A26-3"}) {
        iodata::TRationRec rec;
        EXPECT_TRUE(library.FindRation(code, rec)) << code;
    }
    // The shift turns a bit number into its mask, so bit 21 is queried as 2097152. Each kind needs
    // its own resource; one query for all three bits together would pass with a single kind.
    for (int bit : {21, 22, 23})
        EXPECT_FALSE(Rows("SELECT code FROM resource WHERE flag & " + std::to_string(1 << bit)).empty())
            << bit;
    EXPECT_FALSE(Rows("SELECT code FROM resource WHERE flag & " + std::to_string(1 << 26)).empty())
        << "a produced material handed over as it stands";
}

// ---------------------------------------------------------------------------------------
// Sample spreadsheets of the import

std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    // Begins with one row of one empty cell, so there is always a cell to append to. Only CR LF
    // outside quotes ends a row; a lone line feed stays in its cell. The text a,"b""c" followed by
    // CR LF gives one row with the cells a and b"c.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote stands for one quote in the text. It must be tested before the
            // closing quote, and the second character skipped, or the cell would end in the
            // middle.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                rows.back().back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                rows.back().back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The argument 1 is a size: the new row starts with one empty cell, as the first did.
            rows.emplace_back(1);
            ++i;
        } else {
            rows.back().back() += c;
        }
    }
    // The line end of the last row has already opened another one, which is dropped here. An empty
    // text therefore gives no rows at all, and callers check the size before they use [0].
    if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
}

// The order is the column order of the sheet. The test below reads cells by position: 2 is the
// code, 5 the quantity and 7 the item features.
const std::vector<std::string> kBillFields = {"序号",   "自定义序号", "清单编号", "名称",     "单位",
                                              "工程量", "最高限价",   "项目特征", "工程内容", "备注"};
const std::vector<std::string> kNormFields = {"定额编号", "定额名称", "定额单位", "工程量", "单价"};

TEST(SampleSheets, CsvFilesHaveTheImportsLayoutsAndKeepLeadingZeros) {
    const std::string folder = SourceFile("data/Samples/Excel/");
    const auto bill = ReadCsv(rtl::ReadFileBytes(folder + "bill-import.csv"));
    ASSERT_GT(bill.size(), 1u);
    EXPECT_EQ(bill[0], kBillFields);
    // Each flag is set by one fitting row anywhere in the file, so the sample may grow or be
    // reordered.
    bool zeroCode = false, multiLine = false, emptyQuantity = false;
    for (std::size_t i = 1; i < bill.size(); ++i) {
        // Has to stop the test, since the lines below index up to cell 7.
        ASSERT_EQ(bill[i].size(), kBillFields.size()) << i;
        // Treated as a number, this code would come back as 10101001001, without its leading zero.
        zeroCode |= bill[i][2] == "010101001001";
        multiLine |= bill[i][7].find('\n') != std::string::npos;
        // A row with a code but no quantity; a row without a code does not count.
        emptyQuantity |= !bill[i][2].empty() && bill[i][5].empty();
    }
    EXPECT_TRUE(zeroCode);
    EXPECT_TRUE(multiLine);
    EXPECT_TRUE(emptyQuantity);

    const auto norm = ReadCsv(rtl::ReadFileBytes(folder + "norm-import.csv"));
    ASSERT_GT(norm.size(), 1u);
    EXPECT_EQ(norm[0], kNormFields);

    const auto wrong = ReadCsv(rtl::ReadFileBytes(folder + "wrong-layout.csv"));
    ASSERT_FALSE(wrong.empty());
    // The sample for a refused import may share no heading with either layout; a single common
    // field would make it a partial match.
    for (const std::string& field : wrong[0]) {
        EXPECT_EQ(std::count(kBillFields.begin(), kBillFields.end(), field), 0) << field;
        EXPECT_EQ(std::count(kNormFields.begin(), kNormFields.end(), field), 0) << field;
    }
}

TEST(SampleSheets, XlsxIsASafeZipWithMergedHeaderRowsAndTextCodes) {
    zip::TUnZip zip;
    ASSERT_TRUE(zip.Open(SourceFile("data/Samples/Excel/bill-import.xlsx"))) << zip.LastError();
    std::set<std::string> names;
    for (const auto& e : zip.Entries()) {
        // An empty reason means that the check has no objection to the entry; otherwise the text
        // says what is wrong with its name.
        EXPECT_EQ(zip::UnsafeEntryReason(e), "") << e.Name;
        names.insert(e.Name);
    }
    for (const char* part :
         {"[Content_Types].xml", "xl/workbook.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml",
          "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"})
        EXPECT_TRUE(names.count(part)) << part;

    testsupport::TempDir out;
    std::vector<std::string> written;
    zip.ExtractAll(out.Path(), written); // flat: every entry by its last name
    const std::string sheet = rtl::ReadFileBytes(out.File("sheet1.xml"));
    const std::string strings = rtl::ReadFileBytes(out.File("sharedStrings.xml"));
    // Columns A to J are ten, one for each bill field, so both header rows span the full width of
    // the table.
    EXPECT_NE(sheet.find("<mergeCell ref=\"A1:J1\"/>"), std::string::npos);
    EXPECT_NE(sheet.find("<mergeCell ref=\"A2:J2\"/>"), std::string::npos);
    // The code is a shared string, not a number that would lose its zeros.
    EXPECT_NE(strings.find("<t>010101001001</t>"), std::string::npos);
    // The surrounding tags make this an exact match of a whole string; a longer heading that
    // merely contains the field name does not count.
    for (const std::string& field : kBillFields)
        EXPECT_NE(strings.find("<t>" + field + "</t>"), std::string::npos) << field;
}

// ---------------------------------------------------------------------------------------
// The second priced project, plain and zipped

struct RunResult {
    // Stays -1 when the program could not be started; the same value is set when it ended by a
    // signal.
    int exitCode = -1;
    std::string out;
};

RunResult RunTallyra(const std::string& args) {
    // Error output is merged into the result so that a failing check can show it. The arguments
    // are not quoted here, so callers put quotes around paths.
    const std::string command = "'" + AppFile("tallyra") + "' " + args + " 2>&1";
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    // Reads until the program closes its output, and only then is pclose called for the status.
    // Lines longer than the buffer come in pieces and are joined again by the appending.
    while (std::fgets(buffer, sizeof buffer, pipe))
        r.out += buffer;
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The project total as the csv bill prints it on the root row.
std::string ProjectTotal(const std::string& project) {
    // The first row is the heading and the second the root, known by its level 0; the total is its
    // last cell. Output of another form gives "", which equals no total. The program must end its
    // lines with CR LF, because ReadCsv splits rows nowhere else.
    const RunResult r = RunTallyra("show '" + project + "' --format csv");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const auto rows = ReadCsv(r.out);
    if (rows.size() < 2 || rows[1].empty() || rows[1][0] != "0") return "";
    return rows[1].back();
}

TEST(SampleProject, OpensPlainAndFromItsZipWithThePricedTotal) {
    testsupport::TempDir dir;
    // The program is given a copy, so a run does not work on the sample in the application folder.
    fs::copy_file(AppFile("Samples/报价工程.tlp"), dir.File("plain.tlp"));
    EXPECT_EQ(ProjectTotal(dir.File("plain.tlp")), "30444.22");

    zip::TUnZip zip;
    ASSERT_TRUE(zip.Open(AppFile("Samples/报价工程.zip"))) << zip.LastError();
    std::vector<std::string> written;
    // The target folder is made before the extraction, apart from the plain copy, so the second
    // run cannot pick up the first file.
    fs::create_directories(dir.File("unzipped"));
    zip.ExtractAll(dir.File("unzipped"), written);
    // Also shows that the Chinese entry name survives the way through the zip.
    ASSERT_TRUE(fs::is_regular_file(dir.File("unzipped/报价工程.tlp")));
    // The total is compared as printed text, down to the cent, and must be the same on both ways.
    EXPECT_EQ(ProjectTotal(dir.File("unzipped/报价工程.tlp")), "30444.22");
}

} // namespace
