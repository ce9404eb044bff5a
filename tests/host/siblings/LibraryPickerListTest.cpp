// The library's pickers show lists to choose from: the divisions, and the norm items whose code
// begins with the text of the code cell (filled again at each setup); a double click picks.
#include "siblings/Library.h"

#include "SiblingFixture.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

namespace {

using siblings::TLibraryMod;

// Opens a new copy of the sample library for each test. dir is declared before lib, so the folder
// outlives the library that has files open in it.
class LibraryPickerList : public ::testing::Test {
protected:
    void SetUp() override {
        script = siblingtest::CopySampleLibrary(dir);
        ASSERT_TRUE(lib.OpenLibrary(script)) << lib.LastError();
    }
    testsupport::TempDir dir;
    std::string script;
    TLibraryMod lib;
};

// Rows and Branches() share one order, so a row index also finds the branch it stands for.
TEST_F(LibraryPickerList, TheDivisionListPicksTheRowDoubleClicked) {
    auto* popup = dynamic_cast<siblings::TLibBranchPopup*>(lib.GetBranchPopup(""));
    ASSERT_NE(popup, nullptr);
    treelist::TdxTreeList* list = popup->List();
    ASSERT_EQ(list->Count(), static_cast<int>(popup->Branches().size()));
    ASSERT_GT(list->Count(), 1);
    std::string name, code;
    popup->OnPicked = [&](vcl::TComponent*, const std::string& n, const std::string& c) {
        name = n, code = c;
    };
    // The double click picks the focused row, so focus is set first. Row 1 is used because a
    // picker stuck on the first row would pass with row 0.
    list->SetFocusedNode(list->Items(1));
    list->DblClick();
    EXPECT_EQ(code, popup->Branches()[1].Code);
    EXPECT_EQ(name, popup->Branches()[1].Name);
    list->SetFocusedColumnIndex(0);
    EXPECT_FALSE(list->ShowEditor()) << "the list only chooses";
}

TEST_F(LibraryPickerList, TheNormListFollowsTheTypedCodeAndPicksAReplacement) {
    auto* popup = dynamic_cast<siblings::TLibRationPopup*>(lib.GetRationPopup(""));
    ASSERT_NE(popup, nullptr);
    // The second argument is the code prefix that filters the rows; the third comes back as
    // WorkContent of the picked item.
    popup->SetContext("010101001", "A1-", "场地找平");
    treelist::TdxTreeList* list = popup->List();
    ASSERT_EQ(list->Count(), static_cast<int>(popup->Candidates().size()));
    ASSERT_GT(list->Count(), 1);
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_EQ(list->Items(i)->Strings(0).rfind("A1-", 0), 0u);
    // A library name that does not match empties the list at once. The next SetLibrary call fills
    // it again, which the use of Items(0) below depends on.
    popup->SetLibrary("another norm library");
    EXPECT_EQ(list->Count(), 0);
    popup->SetLibrary("");
    iodata::TRatInfoRecArray picked;
    bool replace = false;
    popup->OnPicked = [&](vcl::TComponent*, const iodata::TRatInfoRecArray& r, const std::string&, bool rep) {
        picked = r, replace = rep;
    };
    list->SetFocusedNode(list->Items(0));
    list->DblClick();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].Code, list->Items(0)->Strings(0));
    EXPECT_EQ(picked[0].WorkContent, "场地找平");
    // A double click reports the pick as a replacement; replace starts as false, so the callback
    // must have set it.
    EXPECT_TRUE(replace);
}

} // namespace
