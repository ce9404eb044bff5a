// Production records and the division and norm-code pickers of the library.
#include "common/ScriptedDialogService.h"
#include "siblings/Library.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

// The sample library with its production data replaced by the test's own: C15 concrete is
// mixed on site by A5-2 with 2 % loss, raises the pouring quantity by a tenth and yields
// C20; water names a production norm item the library lacks.
std::string ProductionLibrary(const testsupport::TempDir& dir, bool withProduction) {
    const std::string path = siblingtest::CopySampleLibrary(dir);
    std::ofstream out(path, std::ios::app);
    out << "\nDROP TABLE IF EXISTS jdzz;\n";
    if (withProduction)
        out << "CREATE TABLE jdzz (res_code TEXT PRIMARY KEY, prod_code TEXT NOT NULL, position TEXT NOT "
               "NULL,\n"
               "  prod_factor REAL NOT NULL, adj_factor REAL NOT NULL, yield_code TEXT NOT NULL);\n"
               "INSERT INTO jdzz VALUES ('80210001', 'A5-2', '现场搅拌', 1.02, 1.1, '80210002'),\n"
               "  ('80210002', 'A5-2', '', 1, 1, ''), ('34110101', 'NOPE', '', 1, 1, '');\n";
    return path;
}

class LibraryProductionTest : public ::testing::Test {
protected:
    void Open(bool withProduction) {
        ASSERT_TRUE(lib.OpenLibrary(ProductionLibrary(dir, withProduction))) << lib.LastError();
    }
    testsupport::TempDir dir;
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard{dialogs};
    siblings::TLibraryMod lib;
};

TEST_F(LibraryProductionTest, ProductionRecordOfAProducedMaterial) {
    Open(true);
    iodata::TJDZZRec rec;
    ASSERT_TRUE(lib.GetJDZZRec("[A5-1] 商品混凝土", "80210001", 0x800, 2.5, 25.25, rec));
    std::string library;
    lib.GetRationLibraryName(library);
    EXPECT_EQ(rec.LibID, library);
    EXPECT_EQ(rec.ProductionCode, "A5-2");
    EXPECT_EQ(rec.PosText, "现场搅拌");
    EXPECT_DOUBLE_EQ(rec.AdjustQty, 2.75);
    EXPECT_DOUBLE_EQ(rec.ProductionQty, 25.755);
    EXPECT_EQ(rec.ResCode, "80210002");

    // Without a position text of its own the description stands; the material yields itself.
    ASSERT_TRUE(lib.GetJDZZRec("[A5-2] 商品混凝土", "80210002", 0x800, 1, 4, rec));
    EXPECT_EQ(rec.PosText, "[A5-2] 商品混凝土");
    EXPECT_EQ(rec.ResCode, "80210002");

    // No production, a production norm item the library lacks, an amount that is no number:
    // false with the record untouched.
    struct Case {
        const char* code;
        double amount;
    } refused[] = {{"00010101", 1}, {"34110101", 1}, {"80210001", NAN}, {"", 1}};
    for (const auto& c : refused) {
        iodata::TJDZZRec untouched;
        untouched.PosText = "x";
        EXPECT_FALSE(lib.GetJDZZRec("", c.code, 0x800, 1, c.amount, untouched)) << c.code;
        EXPECT_EQ(untouched.PosText, "x") << c.code;
    }
    EXPECT_EQ(dialogs.Texts(common::TMsgKind::Information).size(), 1u);
}

TEST_F(LibraryProductionTest, LibraryWithoutProductionDataHasNoProductions) {
    Open(false);
    iodata::TJDZZRec rec;
    EXPECT_FALSE(lib.GetJDZZRec("", "80210001", 0x800, 1, 1, rec));
    EXPECT_TRUE(lib.LastError().empty()) << lib.LastError();
    siblings::TLibraryMod closed;
    EXPECT_FALSE(closed.GetJDZZRec("", "80210001", 0x800, 1, 1, rec));
}

TEST_F(LibraryProductionTest, BranchPickerListsTheBillDivisionsDepthFirst) {
    siblings::TLibraryMod closed;
    EXPECT_EQ(closed.GetBranchPopup("G"), nullptr);
    EXPECT_EQ(closed.GetRationPopup("G"), nullptr);
    Open(false);
    auto* popup = dynamic_cast<siblings::TLibBranchPopup*>(lib.GetBranchPopup("G"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(lib.GetBranchPopup("H"), popup); // one picker, owned by the module
    const auto& list = popup->Branches();
    ASSERT_GE(list.size(), 5u);
    std::vector<std::string> first;
    for (std::size_t i = 0; i < 5; ++i)
        first.push_back(list[i].Code);
    EXPECT_EQ(first, (std::vector<std::string>{"0101", "010101", "010102", "010103", "0102"}));

    std::string name, code;
    popup->OnPicked = [&](vcl::TComponent*, const std::string& n, const std::string& c) {
        name = n, code = c;
    };
    EXPECT_TRUE(popup->Pick("010103"));
    EXPECT_EQ(name, "回填");
    EXPECT_EQ(code, "010103");
    EXPECT_FALSE(popup->Pick("9999"));
    EXPECT_EQ(code, "010103");
}

TEST_F(LibraryProductionTest, NormPickerOffersTheCodesOfItsContext) {
    Open(false);
    auto* popup = dynamic_cast<siblings::TLibRationPopup*>(lib.GetRationPopup("G"));
    ASSERT_NE(popup, nullptr);
    std::string library;
    lib.GetRationLibraryName(library);
    popup->SetLibrary(library);
    popup->SetContext("010101001001", "A1-", "挖一般土方");
    const auto candidates = popup->Candidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front().Code, "A1-1");
    EXPECT_EQ(candidates.front().Name, "人工平整场地");
    for (const auto& c : candidates)
        EXPECT_EQ(c.Code.rfind("A1-", 0), 0u) << c.Code;
    // A wildcard of the query language is an ordinary character in a code text.
    popup->SetContext("", "%", "");
    EXPECT_TRUE(popup->Candidates().empty());
    popup->SetContext("", "", "");
    EXPECT_EQ(popup->Candidates().size(),
              static_cast<std::size_t>(siblings::TLibRationPopup::kMaxCandidates));
    popup->SetLibrary("another norm library");
    EXPECT_TRUE(popup->Candidates().empty());
    popup->SetLibrary("");

    iodata::TRatInfoRecArray picked;
    std::string text;
    bool replace = false;
    int fired = 0;
    popup->OnPicked = [&](vcl::TComponent*, const iodata::TRatInfoRecArray& r, const std::string& t,
                          bool rep) { picked = r, text = t, replace = rep, ++fired; };
    popup->SetContext("010101001001", "A1-", "挖一般土方");
    EXPECT_TRUE(popup->Pick({"A1-2", "NOPE", "A1-6"}, true));
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].Code, "A1-2");
    EXPECT_EQ(picked[1].Code, "A1-6");
    EXPECT_EQ(picked[0].WorkContent, "挖一般土方");
    EXPECT_EQ(text, lib.Database().Meta("ration_library")) << "the norm library the items come from";
    EXPECT_TRUE(replace);
    EXPECT_FALSE(popup->Pick({"NOPE"}, false));
    EXPECT_EQ(fired, 1);
}

} // namespace

namespace {

// The library tells its pouring norm items by their sub-type; a library without the table has
// none.
TEST_F(LibraryProductionTest, PouringNormItemsCarryTheirSubType) {
    Open(true);
    iodata::TRationRec rec;
    lib.GetRationRec("A5-94", rec);
    EXPECT_EQ(rec.SubType, iodata::stJDZZ);
    lib.GetRationRec("A4-38", rec);
    EXPECT_EQ(rec.SubType, iodata::stJDZZAlt);
    lib.GetRationRec("A1-1", rec);
    EXPECT_EQ(rec.SubType, 0);
}

} // namespace
