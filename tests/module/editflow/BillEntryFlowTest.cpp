// Building a bill by hand, as a user does it in the bill grid: a division and its name, a
// bill item typed by its library code into the pending row, its quantity, Enter for the
// next one, and the pending row that is left empty. Each step is checked in the grids and in
// the project file, undone and redone.
#include "EditFlowFixture.h"

namespace editflowtest {
namespace {

class BillEntryFlow : public EditFlow, public ::testing::WithParamInterface<bool> {
protected:
    bool SplitLayout() const { return GetParam(); }
    void SetUp() override {
        EditFlow::SetUp();
        if (SplitLayout()) Split();
        Click(RowOf(root));
    }

    // A division named 土方工程 under the root; answers its ID.
    std::string AddDivision() {
        const BillImage before = Image();
        EXPECT_TRUE(AddCommand(1));
        const std::string id = IdOf(Grid().FocusedNode());
        EXPECT_FALSE(id.empty());
        EXPECT_TRUE(Grid().Editing()) << "the name cell opens";
        EXPECT_EQ(Grid().FocusedColumnIndex(), col::Name);
        Check("division added");
        ExpectUndoRedo(before, "增加节点");

        const BillImage named = Image();
        EXPECT_TRUE(Type(RowOf(id), col::Name, "土方工程"));
        EXPECT_EQ(Stored(id)->Name, "土方工程");
        EXPECT_EQ(Cell(id, col::Name), "土方工程");
        Check("division named");
        ExpectUndoRedo(named, "节点编辑");
        return id;
    }

    // The pending bill row under the division, filled with a library code.
    std::string AddBillItem(const std::string& division, const std::string& code) {
        const BillImage before = Image();
        Click(RowOf(division));
        EXPECT_TRUE(AddCommand(3));
        TdxTreeListNode* pending = Man().PendingRow.Get();
        EXPECT_NE(pending, nullptr);
        if (!pending) return {};
        EXPECT_EQ(Grid().FocusedNode(), pending);
        EXPECT_FALSE(io.CanUndo() && io.UndoCaption() == "分部分项 - 增加节点") << "an empty row is no step";
        Check("pending bill row");

        EXPECT_TRUE(Type(pending, col::Code, code));
        EXPECT_EQ(Man().PendingRow.Get(), nullptr);
        const std::string id = IdOf(pending);
        EXPECT_FALSE(id.empty()) << "the pending row became the bill item";
        const std::unique_ptr<TBQItem> stored = Stored(id);
        EXPECT_NE(stored, nullptr);
        if (!stored) return id;
        const std::string looked = Cell(division, col::Code) + code;
        EXPECT_EQ(stored->LibCode, looked);
        EXPECT_EQ(stored->Name, library->BQRecords[looked].Name);
        EXPECT_EQ(stored->Unit, "m3");
        EXPECT_EQ(stored->Quantity, 1);
        EXPECT_EQ(stored->ParentID, division);
        EXPECT_EQ(Cell(id, col::Name), library->BQRecords[looked].Name);
        EXPECT_EQ(Man().FocusedItem, Item(id));
        Check("bill item committed");
        ExpectUndoRedo(before, "节点编辑 : " + code);
        return id;
    }
};

TEST_P(BillEntryFlow, DivisionNameBillItemQuantityAndTheNextRow) {
    const std::string division = AddDivision();
    const std::string b1 = AddBillItem(division, "010101001");
    ASSERT_FALSE(b1.empty());

    // The quantity.
    BillImage before = Image();
    ASSERT_TRUE(Type(RowOf(b1), col::Quantity, "12"));
    EXPECT_EQ(Stored(b1)->Quantity, 12);
    EXPECT_EQ(Cell(b1, col::Quantity), "12.000");
    Check("quantity");
    // The caption names the code as the row shows it (with its serial).
    ExpectUndoRedo(before, "节点编辑 : " + Cell(b1, col::Code));

    // Enter in the quantity cell: the next pending bill row, its code cell open.
    before = Image();
    TdxTreeListNode* row = RowOf(b1);
    Click(row);
    Grid().SetFocusedColumnIndex(col::Quantity);
    ASSERT_TRUE(Grid().ShowEditor());
    PressEnter(Grid());
    TdxTreeListNode* pending = Man().PendingRow.Get();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->GetPrevSibling(), RowOf(b1));
    EXPECT_EQ(Grid().FocusedNode(), pending);
    EXPECT_EQ(Grid().FocusedColumnIndex(), col::Code);
    EXPECT_TRUE(Grid().Editing());
    Check("next pending row");

    // The second code, typed into the open editor.
    ASSERT_TRUE(TypeOpen(Grid(), "010103001"));
    const std::string b2 = IdOf(pending);
    ASSERT_FALSE(b2.empty());
    EXPECT_EQ(TreeChildren(division), StoredChildren(division));
    EXPECT_EQ(StoredChildren(division), (std::vector<std::string>{b1 + "#0", b2 + "#1"}));
    Check("second bill item");
    ExpectUndoRedo(before, "节点编辑 : 010103001");
}

TEST_P(BillEntryFlow, PendingRowLeftEmptyDisappears) {
    const std::string division = AddDivision();
    const BillImage before = Image();
    const auto leave = [&](const char* how) {
        SCOPED_TRACE(how);
        Click(RowOf(division));
        ASSERT_TRUE(AddCommand(3));
        TdxTreeListNode* pending = Man().PendingRow.Get();
        ASSERT_NE(pending, nullptr);
        Grid().SetFocusedColumnIndex(col::Code);
        ASSERT_TRUE(Grid().ShowEditor());
        Grid().CancelEditor(); // Esc
        if (std::string(how) == "exit")
            Grid().ExitGrid();
        else
            Click(RowOf(division));
        EXPECT_EQ(Man().PendingRow.Get(), nullptr);
        EXPECT_EQ(Image(), before);
        Check(how);
        Grid().EnterGrid();
    };
    leave("row change");
    leave("exit");
    EXPECT_TRUE(testsupport::UndoStateIs(io, {true, "分部分项 - 节点编辑", false, ""}));
}

TEST_P(BillEntryFlow, PendingRowLeftWithACodeIsCommittedAsOneStep) {
    const std::string division = AddDivision();
    const BillImage before = Image();
    Click(RowOf(division));
    ASSERT_TRUE(AddCommand(3));
    TdxTreeListNode* pending = Man().PendingRow.Get();
    ASSERT_NE(pending, nullptr);
    // The code is in the cell but the editor was never closed on it: leaving commits.
    pending->SetValues(col::Code, std::string("010101001"));
    Click(RowOf(division));
    EXPECT_EQ(Man().PendingRow.Get(), nullptr);
    const std::string id = IdOf(RowOf(division)->GetFirstChild());
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Stored(id)->LibCode, "010101001");
    Check("left with a code");
    ExpectUndoRedo(before, "节点编辑 : 010101001");
}

TEST_P(BillEntryFlow, CodeTypedUnderADivisionContinuesTheDivisionsCode) {
    const std::string division = AddDivision();
    BillImage before = Image();
    ASSERT_TRUE(Type(RowOf(division), col::Code, "0101"));
    EXPECT_EQ(Stored(division)->Code, "0101");
    ExpectUndoRedo(before, "节点编辑 : 0101");

    const std::string id = AddBillItem(division, "01001");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Stored(id)->LibCode, "010101001");
}

TEST_P(BillEntryFlow, UndoWhileAPendingRowHoldsACode) {
    const std::string division = AddDivision();
    const BillImage before = Image();
    Click(RowOf(division));
    ASSERT_TRUE(AddCommand(3));
    TdxTreeListNode* pending = Man().PendingRow.Get();
    ASSERT_NE(pending, nullptr);
    pending->SetValues(col::Code, std::string("010101001"));
    // The division's name goes back; the row that was never committed goes with the reload
    // and writes nothing behind the undo.
    ASSERT_TRUE(io.Undo()) << io.LastError();
    Check("undo");
    EXPECT_EQ(Man().PendingRow.Get(), nullptr);
    EXPECT_EQ(Stored(division)->Name, "");
    EXPECT_EQ(Image().Records.size(), before.Records.size());
    ASSERT_TRUE(io.Redo()) << io.LastError();
    EXPECT_EQ(Image(), before);
    Check("redo");
}

INSTANTIATE_TEST_SUITE_P(Layouts, BillEntryFlow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Split" : "SingleList"; });

} // namespace
} // namespace editflowtest
