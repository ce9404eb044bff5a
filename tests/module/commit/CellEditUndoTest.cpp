// One edited cell is one undo step: its caption names the row's code, and undoing it gives
// back every record the edit touched exactly as it was.
#include "CommitFixture.h"
#include "support/UndoState.h"

using namespace committest;
using testsupport::UndoState;
using testsupport::UndoStateIs;

namespace {

class CellEditUndo : public ::testing::Test, public CommitBill {
protected:
    CellEditUndo() {
        d1 = Add(root, 1, "D1");
        b1 = Add(d1, 3, "B1", With(Qty(10), Name("挖土方")));
        c1 = Add(b1, 4, "", Name("挖土"));
        r1 = Add(c1, 5, "A1-1", With(Qty(10), [](TBQItem& i) { i.Express().OnlyOneItem(10, "2*5"); }));
        r2 = Add(b1, 5, "A1-2", With(Qty(4), Unit("100m3")));
    }
    std::string d1, b1, c1, r1, r2;
};

TEST_F(CellEditUndo, TheCaptionNamesTheRowsCode) {
    Fill();
    Edit(b1, col::Name, "挖沟槽");
    EXPECT_TRUE(UndoStateIs(bill.module, {true, "分部分项 - 节点编辑 : B1", false, ""}));
    Edit(c1, col::Name, "挖沟槽土方");
    EXPECT_TRUE(UndoStateIs(bill.module, {true, "分部分项 - 节点编辑", false, ""}));
}

TEST_F(CellEditUndo, UndoRestoresEveryRecordTheEditTouched) {
    Fill();
    man.CalcAll(false, false, false, false);
    // The row is focused before the snapshot, as the user does (a focus writes nothing).
    Row(b1)->SetFocused(true);
    const std::vector<std::string> before = TableImage();
    const std::string r1Before = Item(r1)->ToBytes();

    Edit(b1, col::Quantity, "15");
    ASSERT_DOUBLE_EQ(Item(r1)->Quantity, 15);
    ASSERT_DOUBLE_EQ(Item(r2)->Quantity, 6);
    const std::vector<std::string> after = TableImage();
    ASSERT_NE(after, before);

    ASSERT_TRUE(bill.module.Undo()) << bill.module.LastError();
    EXPECT_EQ(TableImage(), before);
    // The reloaded tree holds the records as they were.
    EXPECT_EQ(Item(r1)->ToBytes(), r1Before);
    EXPECT_DOUBLE_EQ(Item(b1)->Quantity, 10);
    EXPECT_EQ(Cell(r2, col::Quantity), "4.000");
    EXPECT_TRUE(UndoStateIs(bill.module, {false, "", true, "分部分项 - 节点编辑 : B1"}));

    ASSERT_TRUE(bill.module.Redo()) << bill.module.LastError();
    EXPECT_EQ(TableImage(), after);
    EXPECT_DOUBLE_EQ(Item(r2)->Quantity, 6);
}

TEST_F(CellEditUndo, AnEditWithoutAFocusedColumnOrChangeLeavesNoStep) {
    Fill();
    TdxTreeListNode* row = Row(b1);
    row->SetFocused(true);
    grid.SetFocusedColumnIndex(-1);
    row->SetValues(col::Name, std::string("改名"));
    EXPECT_FALSE(man.ApplyCellEdit(row));
    EXPECT_EQ(Stored(b1)->Name, "挖土方");

    // Committed, but nothing changed: no undo step either.
    EXPECT_TRUE(Edit(b1, col::Name, "挖土方"));
    EXPECT_TRUE(Edit(b1, col::Total, "99"));
    EXPECT_TRUE(UndoStateIs(bill.module, {false, "", false, ""}));
}

} // namespace
