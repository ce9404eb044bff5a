/*
 * Checks how a tab-separated template text becomes a tree of bill rows and how that tree is saved
 * as a file. Reading places each row by its depth and fills a bill row that gives just its code
 * from the library; building reads the text, opens a library by path and writes the result, which
 * the first test loads back. The failure tests hold both steps to leaving things as they were: a
 * refused text keeps the rows already in the tree, and a failed build keeps the existing file.
 */
#include "siblings/SchemeTemplate.h"

#include "iodata/StandTree.h"
#include "rtl/FileIO.h"
#include "siblings/LibraryDatabase.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using iodata::TBQItemStandTree;

// Returns the path of the template, not its contents; BuildSchemeTemplateFile reads the file
// itself.
std::string BundledTemplateText() {
    return std::string(QUANTOR_SOURCE_DIR) + "/data/Data/Scheme/标准模板.txt";
}

// Opens the library from a copy in the test's own folder. The folder is declared first, so the
// library is destroyed before the folder is.
class SchemeTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.Open(siblingtest::CopySampleLibrary(dir))) << library.LastError();
    }
    testsupport::TempDir dir;
    siblings::TLibraryDatabase library;
};

TEST_F(SchemeTemplateTest, BundledTemplateBuildsFromTheSampleLibrary) {
    const std::string sbq = dir.File("Data/Scheme/标准模板.SBQ");
    std::filesystem::create_directories(dir.File("Data/Scheme"));
    std::string error;
    // The build gets the script's path and not the fixture's open library, which serves here just
    // for comparing the source name at the end.
    ASSERT_TRUE(
        siblings::BuildSchemeTemplateFile(BundledTemplateText(), dir.File("sample-library.sql"), sbq, error))
        << error;
    TBQItemStandTree stand;
    // Loading the file again checks what was written, not merely what was built in memory.
    ASSERT_TRUE(stand.LoadFromFile(sbq)) << stand.LastError();
    ASSERT_FALSE(stand.Top().empty());
    // Every top row is a division holding completed bill items in their order.
    for (const auto& division : stand.Top()) {
        SCOPED_TRACE(division->Item->Name);
        EXPECT_EQ(division->Item->Kind, 1);
        ASSERT_FALSE(division->Children.empty());
        for (std::size_t i = 0; i < division->Children.size(); ++i) {
            const iodata::TBQItem& bill = *division->Children[i]->Item;
            SCOPED_TRACE(bill.Code);
            EXPECT_EQ(bill.Kind, 3);
            // Seq counts from 0 among the rows of one parent.
            EXPECT_EQ(bill.Seq, static_cast<int>(i));
            // The marked library code, its serial apart, as an item taken from the library.
            EXPECT_EQ(bill.Code.size(), 11u);
            // The code is two leading characters and the nine digits of the library item. In
            // 00010101001, the four characters from index 2 are 0101, the code of the division
            // above it.
            EXPECT_EQ(bill.Code.substr(2, 4), division->Item->Code);
            EXPECT_EQ(bill.LibCode, bill.Code);
            EXPECT_GE(bill.CodeSeq, 1);
            EXPECT_FALSE(bill.Name.empty());
            EXPECT_FALSE(bill.Unit.empty());
            EXPECT_FALSE(bill.AttrText.empty());
            EXPECT_FALSE(bill.ContentText.empty());
            // A bill item ends its branch: nothing may hang below it.
            EXPECT_TRUE(division->Children[i]->Children.empty());
        }
    }
    const iodata::TBQItem& first = *stand.Top()[0]->Children[0]->Item;
    EXPECT_EQ(first.Code, "00010101001");
    EXPECT_EQ(first.LibCode, "00010101001");
    EXPECT_EQ(first.CodeSeq, 1);
    EXPECT_EQ(first.Name, "平整场地");
    EXPECT_EQ(first.Unit, "m2");
    EXPECT_EQ(first.AttrText, "1.土壤类别\n2.弃土运距\n3.取土运距");
    EXPECT_EQ(first.ContentText, "1.土方挖填\n2.场地找平\n3.运输");
    EXPECT_EQ(first.SourceLib, library.Meta("bq_library"));
}

TEST_F(SchemeTemplateTest, RowsGivenWithTheirNamesKeepTheText) {
    TBQItemStandTree stand;
    std::string error;
    // The fields are depth, kind, code, name and unit. Comment and blank lines make no rows. The
    // fall from depth 3 to 2 puts the fourth row beside A.1 under A, and the return to depth 1
    // starts a second top row.
    const char* text = "# a comment\n"
                       "\n"
                       "1\t1\tA\t第一部分\n"
                       "2\t2\tA.1\t分项\n"
                       "3\t3\t010101001002\t场地平整(自定)\t100m2\n"
                       "2\t3\t010101002001\n"
                       "1\t1\tB\t第二部分\n";
    ASSERT_TRUE(siblings::ReadSchemeTemplate(text, &library, stand, error)) << error;
    ASSERT_EQ(stand.Top().size(), 2u);
    const auto& a = *stand.Top()[0];
    ASSERT_EQ(a.Children.size(), 2u);
    EXPECT_EQ(a.Children[0]->Item->Kind, 2);
    const iodata::TBQItem& own = *a.Children[0]->Children[0]->Item;
    EXPECT_EQ(own.Name, "场地平整(自定)");
    EXPECT_EQ(own.Unit, "100m2");
    EXPECT_EQ(own.AttrText, ""); // not taken from the library
    // This row gave just its code, so the name comes from the library; the last three digits of
    // 010101002001 are the serial and not part of the library code.
    EXPECT_EQ(a.Children[1]->Item->Name, "挖一般土方");
    EXPECT_EQ(a.Children[1]->Item->Seq, 1);
    EXPECT_EQ(stand.Top()[1]->Item->Seq, 1);
    EXPECT_EQ(stand.Count(), 5u);
}

TEST_F(SchemeTemplateTest, BadRowsAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error; // start of the message
        bool withLibrary;
    };
    const Case cases[] = {
        {"1\t1\tA\tx\nx\t3\tB\ty\n", "line 2: the depth", true},
        {"0\t1\tA\tx\n", "line 1: the depth", true},
        {"1\t1\tA\tx\n3\t3\tB\ty\n", "line 2: the row is more than one level below", true},
        {"2\t1\tA\tx\n", "line 1: the row is more than one level below", true},
        {"1\t4\tA\tx\n", "line 1: the kind", true},
        {"1\t\tA\tx\n", "line 1: the kind", true},
        {"1\t3\tB\ty\n2\t1\tC\tz\n", "line 2: a bill item cannot hold", true},
        {"1\t1\t\tx\n", "line 1: the row has no code", true},
        {"# c\n1\t1\tA\tx\n2\t3\t010101999001\n", "line 3: the bill library has no item 010101999", true},
        {"1\t3\t010101001001\n", "line 1: the bill library has no item 010101001", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TBQItemStandTree stand;
        std::string error;
        // Fills the tree first, so that each refused text can be seen to leave the earlier row in
        // place. No library is needed for a row that brings its own name.
        ASSERT_TRUE(siblings::ReadSchemeTemplate("1\t1\tK\tkept\n", nullptr, stand, error));
        EXPECT_FALSE(siblings::ReadSchemeTemplate(c.text, c.withLibrary ? &library : nullptr, stand, error));
        // A search from the end limited to position 0 matches just a prefix, so the rest of the
        // message is free to change.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        ASSERT_EQ(stand.Count(), 1u);
        EXPECT_EQ(stand.Top()[0]->Item->Name, "kept");
    }
}

TEST_F(SchemeTemplateTest, FailedBuildKeepsTheOldFile) {
    const std::string sbq = dir.File("t.SBQ");
    rtl::WriteFileAtomic(sbq, "old");
    rtl::WriteFileAtomic(dir.File("bad.txt"), "1\t9\tA\tx\n");
    std::string error;
    // Kind 9 is refused while the template is read, and the message names the file as well as the
    // line.
    EXPECT_FALSE(siblings::BuildSchemeTemplateFile(dir.File("bad.txt"), "", sbq, error));
    EXPECT_NE(error.find("bad.txt: line 1"), std::string::npos) << error;
    // A missing template and then a missing library script fail too; the old bytes must survive
    // all three attempts.
    EXPECT_FALSE(siblings::BuildSchemeTemplateFile(dir.File("none.txt"), "", sbq, error));
    EXPECT_FALSE(siblings::BuildSchemeTemplateFile(BundledTemplateText(), dir.File("none.sql"), sbq, error));
    EXPECT_EQ(rtl::ReadFileBytes(sbq), "old");
}

} // namespace
