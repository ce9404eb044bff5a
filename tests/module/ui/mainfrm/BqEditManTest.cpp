// The formula bar on a headless grid: what it shows and allows per column and kind, when it
// writes, and that it never writes into a row that is gone.
#include "ui/BqEditMan.h"

#include "rtl/Variant.h"
#include "tree/BQColumns.h"
#include "treelist/DxTreeList.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

using quantor::BarCellOf;

// Checks the formula bar at two levels: BarCellOf, which maps column, kind, flags and text to what
// is shown and whether it may be edited, and TBqEditMan, which ties an edit control to a grid row.
// The manager is pointed at a cell with SetEditCell, text is typed, and CommitEdit writes it to
// the row and raises OnChanged only if the value differs. After a change made directly in the row,
// RefreshEditor works out the editor's state again.
TEST(FormulaBarCells, TextAndEditableByColumnKindAndFlags) {
    struct Case {
        int column, kind;
        bool ro, df;
        const char* text;
        const char* shown;
        bool editable;
    };
    const Case cases[] = {
        {10, 1, false, false, "5", "", false},          // a division's quantity
        {7, 1, false, false, "土建", "土建", true},     // its name
        {7, 1, true, false, "土建", "", false},         // read-only row
        {7, 4, false, false, "运输", "运输", true},     // work content: name yes
        {9, 4, false, false, "m3", "", false},          // unit no
        {10, 4, false, false, "1", "", false},          // quantity no
        {11, 3, false, false, "RGF", "RGF", false},     // base shown, not editable
        {11, 3, false, true, "RGF", "RGF", true},       // direct entry
        {11, 5, false, true, "RGF", "RGF", false},      // direct entry below kind 3
        {2, 5, false, false, "5", "定额(子目)", false}, // kind name
        {26, 3, false, false, "7", "7", true},          {26, 5, false, false, "7", "7", false},
        {15, 3, false, false, "99.00", "99.00", false}, {16, 3, false, false, "x", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " kind " << c.kind);
        const quantor::TBarCell cell = BarCellOf(c.column, c.kind, c.ro, c.df, c.text);
        EXPECT_EQ(cell.Text, c.shown);
        EXPECT_EQ(cell.Editable, c.editable);
    }
}

class FormulaBar : public ::testing::Test {
protected:
    void SetUp() override {
        // Cells are addressed by column index, so the grid gets its full set of columns before the
        // row is filled.
        for (int i = 0; i < quantor::bqcol::BillColumnCount; ++i)
            grid.CreateColumn<treelist::TdxTreeListColumn>();
        row = grid.Add();
        row->SetValues(quantor::bqcol::Kind, rtl::Variant(3));
        row->SetValues(quantor::bqcol::Quantity, rtl::Variant(std::string("1.5")));
        row->SetValues(quantor::bqcol::CodeSeq, rtl::Variant(std::string("7")));
        bar.SetEditControl(&edit);
        bar.OnChanged.Set([this](quantor::TBqEditMan*) { ++changed; });
    }
    void Type(const std::string& text) { edit.UserEdit(text); }
    // The bar is declared after the grid and the edit control it works on, so it is destroyed
    // before them.
    treelist::TdxTreeList grid{nullptr};
    treelist::TdxTreeListNode* row = nullptr;
    vcl::TEdit edit{nullptr};
    quantor::TBqEditMan bar;
    int changed = 0;
};

TEST_F(FormulaBar, WritesOnlyAValueThatDiffers) {
    bar.SetEditCell(row, quantor::bqcol::Quantity);
    EXPECT_EQ(edit.Text(), "1.5");
    EXPECT_FALSE(edit.ReadOnly());
    bar.CommitEdit(); // Enter without a change
    EXPECT_EQ(changed, 0);
    // Quantities are compared as numbers, so 1.50 over 1.5 is no change and neither writes nor
    // notifies.
    Type("1.50");
    bar.CommitEdit();
    EXPECT_EQ(changed, 0) << "equal numbers";
    Type("2");
    bar.CommitEdit();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(row->Strings(quantor::bqcol::Quantity), "2");

    bar.SetEditCell(row, quantor::bqcol::CodeSeq);
    // A serial counts as a number too: 007 equals the stored 7, while 8 is written.
    Type("007");
    bar.CommitEdit();
    EXPECT_EQ(changed, 1) << "equal serials";
    Type("8");
    bar.CommitEdit();
    EXPECT_EQ(changed, 2);
}

TEST_F(FormulaBar, ARowThatIsGoneIsNeitherShownNorWritten) {
    bar.SetEditCell(row, quantor::bqcol::Quantity);
    Type("9");
    // The row dies with a typed value still pending; EditNode must turn null so that the commit
    // does not write through a dangling pointer.
    row->Delete();
    EXPECT_EQ(bar.EditNode(), nullptr);
    bar.CommitEdit();
    EXPECT_EQ(changed, 0);
    bar.SetEditCell(nullptr, quantor::bqcol::Quantity); // with no row, Enter does nothing
    bar.CommitEdit();
    EXPECT_EQ(changed, 0);
}

TEST_F(FormulaBar, InABidOnlyNormLevelRowsStayEditable) {
    bar.TenderState = 2;
    bar.SetEditCell(row, quantor::bqcol::Quantity);
    EXPECT_TRUE(edit.ReadOnly());
    row->SetValues(quantor::bqcol::Kind, rtl::Variant(5));
    // The row's kind was changed directly in the grid; the refresh applies the rule again, and
    // kind 5 is editable where 3 was not.
    bar.RefreshEditor();
    EXPECT_FALSE(edit.ReadOnly());
}

} // namespace
