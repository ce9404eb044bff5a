// Focus tracking: the focused and context rows, the focus event, a focus that writes no
// quantity expression, and entering a grid again.
#include "NavFixture.h"

#include "support/GridChecker.h"

namespace navtest {
namespace {

// One call of the focus event with its arguments. The pointers are kept for comparison, since a
// row may be deleted after the event.
struct FocusEvent {
    TdxTreeList* Sender;
    TdxTreeListNode* OldRow;
    TdxTreeListNode* NewRow;
    iodata::TBQItem* OldItem;
    iodata::TBQItem* NewItem;
};

class FocusTrackingTest : public NavFixture {
protected:
    void SetUp() override {
        // Installed before the grids are filled, so focus changes made while a test prepares its
        // rows are recorded too. That is why the tests clear the events just before the step they
        // check.
        man.OnFocusedItemChange = [this](TdxTreeList* s, TdxTreeListNode* o, TdxTreeListNode* n,
                                         iodata::TBQItem* oi, iodata::TBQItem* ni) {
            events.push_back({s, o, n, oi, ni});
        };
    }
    // The expression list of the item as stored in the table.
    std::vector<std::string> StoredExpressions(const std::string& id) {
        // Reads a fresh copy from the table instead of the item in memory, so an unsaved change
        // does not show here. An ID that is not stored gives an empty list, the same as an item
        // without expressions.
        auto stored = bill.table->LoadItem(id);
        std::vector<std::string> out;
        if (stored)
            for (const auto& e : stored->Express().Items)
                out.push_back(e.Express);
        return out;
    }
    std::vector<FocusEvent> events;
};

TEST_F(FocusTrackingTest, FocusingABillRowTracksItAndAnnouncesTheChange) {
    Fill();
    Focus(b1);
    events.clear();
    Focus(r1);
    EXPECT_EQ(man.FocusedRow.Get(), Row(r1));
    EXPECT_EQ(man.FocusedNode, bill.Node(r1));
    EXPECT_EQ(man.FocusedItem, bill.Item(r1));
    EXPECT_EQ(man.FocusedID, r1);
    // The context stays on the last row above work-content level.
    EXPECT_EQ(man.ContextRow.Get(), Row(b1));
    EXPECT_EQ(man.ContextNode, bill.Node(b1));
    EXPECT_EQ(man.ContextItem, bill.Item(b1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Sender, &grid);
    EXPECT_EQ(events[0].OldRow, Row(b1));
    EXPECT_EQ(events[0].NewRow, Row(r1));
    EXPECT_EQ(events[0].OldItem, bill.Item(b1));
    EXPECT_EQ(events[0].NewItem, bill.Item(r1));

    Focus(d2);
    // A division lies above work-content level, so here the context moves along with the focus,
    // unlike the move to r1.
    EXPECT_EQ(man.ContextItem, bill.Item(d2));
}

TEST_F(FocusTrackingTest, MainMaterialRowsCannotBeDragged) {
    Fill();
    Focus(m1);
    EXPECT_FALSE(man.AllowDrag);
    // The flag follows the focus in both directions: a norm item must allow dragging again after
    // the main-material row has forbidden it.
    Focus(r1);
    EXPECT_TRUE(man.AllowDrag);
}

TEST_F(FocusTrackingTest, AMoveOntoTheItemFocusedAlreadyAnnouncesNothing) {
    Fill();
    Focus(b1);
    events.clear();
    // Another row of the same item (a row rebuilt for its node) takes the focus.
    man.TreeChangeNode(&grid, Row(d1), Row(b1));
    // The item decides, not the row: the call passes d1 as the old row and b1 as the new one, but
    // b1's item was tracked already, so there is no change to announce.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(man.FocusedNode, bill.Node(b1));
    EXPECT_EQ(man.FocusedItem, bill.Item(b1));
}

TEST_F(FocusTrackingTest, EnteringAGridAnnouncesItsFirstSelectedRow) {
    Fill();
    Focus(b1);
    events.clear();
    grid.EnterGrid();
    EXPECT_TRUE(events.empty()) << "nothing selected";

    // Leaves the grid so that the next call is a new entry.
    grid.ExitGrid();
    // d2 is selected before b1, and both stay selected. The entry must announce d2, although b1 is
    // the item tracked so far.
    Row(d2)->SetSelected(true);
    Row(b1)->SetSelected(true);
    grid.EnterGrid();
    ASSERT_EQ(events.size(), 1u);
    // Entering has no previous row to name, so the old side of the event is carried by the item
    // alone.
    EXPECT_EQ(events[0].OldRow, nullptr);
    EXPECT_EQ(events[0].NewRow, Row(d2));
    EXPECT_EQ(events[0].OldItem, bill.Item(b1));
    EXPECT_EQ(man.FocusedItem, bill.Item(d2));
}

TEST_F(FocusTrackingTest, NoRowAndDraggingClearTheFocusedItemSilently) {
    Fill();
    Focus(b1);
    events.clear();
    man.TreeChangeNode(&grid, Row(b1), nullptr);
    EXPECT_EQ(man.FocusedItem, nullptr);
    EXPECT_EQ(man.FocusedNode, nullptr);
    EXPECT_TRUE(man.FocusedRow.Empty());
    EXPECT_EQ(man.FocusedID, b1) << "the last focused bill row is remembered";

    // During a drag the row is tracked, but its item is not: FocusedItem stays null from the step
    // before, and no event is sent.
    grid.BeginDrag();
    man.TreeChangeNode(&grid, nullptr, Row(r1));
    grid.EndDrag(nullptr, 0, 0);
    EXPECT_EQ(man.FocusedRow.Get(), Row(r1));
    EXPECT_EQ(man.FocusedItem, nullptr);
    EXPECT_TRUE(events.empty());
}

TEST_F(FocusTrackingTest, ThePendingRowIsFocusedWithoutAnItem) {
    Fill();
    Focus(b1);
    TdxTreeListNode* pending = Row(d1)->AddChild();
    // The row has a kind but no data node, so there is no item to track. The event is sent all the
    // same, with a null new item, and FocusedID keeps b1.
    pending->SetValues(c::Kind, "3");
    events.clear();
    pending->SetFocused(true);
    EXPECT_EQ(man.FocusedRow.Get(), pending);
    EXPECT_EQ(man.FocusedItem, nullptr);
    EXPECT_EQ(man.FocusedID, b1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].OldItem, bill.Item(b1));
    EXPECT_EQ(events[0].NewItem, nullptr);
}

TEST_F(FocusTrackingTest, LeavingThePendingRowDropsItAndTheEventGetsNoDeadRow) {
    Fill();
    TdxTreeListNode* pending = Row(d1)->AddChild();
    pending->SetValues(c::Kind, "3");
    // Registering the row is what makes the manager drop it when the focus leaves.
    man.PendingRow = pending;
    pending->SetFocused(true);
    events.clear();
    Focus(b1);
    EXPECT_TRUE(man.PendingRow.Empty());
    // Two children of d1 remain; with the pending row there would be three.
    EXPECT_EQ(Row(d1)->Count(), 2) << "the empty pending row is gone";
    ASSERT_EQ(events.size(), 1u);
    // The pending row is already deleted when the event arrives, so the event passes null and not
    // a pointer to a freed row.
    EXPECT_EQ(events[0].OldRow, nullptr);
    EXPECT_EQ(events[0].NewRow, Row(b1));
    EXPECT_EQ(man.FocusedItem, bill.Item(b1));
}

TEST_F(FocusTrackingTest, LeavingEitherGridDropsThePendingRow) {
    Split();
    Focus(b1);
    // The pending row is put in the lower list both times, while the grid that is left changes.
    // Leaving the bill grid must drop it too.
    for (TdxTreeList* g : {&grid, &detail}) {
        TdxTreeListNode* pending = detail.Add();
        pending->SetValues(c::Kind, "5");
        man.PendingRow = pending;
        g->EnterGrid();
        g->ExitGrid();
        EXPECT_TRUE(man.PendingRow.Empty());
        // The eight rows are those of b1; a pending row left behind would make nine.
        EXPECT_EQ(detail.AbsoluteCount(), 8) << (g == &grid ? "bill grid" : "lower list");
    }
}

TEST_F(FocusTrackingTest, FocusingARowWritesNoQuantityExpression) {
    bill.Item(r2)->Express().OnlyOneItem(3, "1+2");
    // Saved before the grid is filled, so that the table and the item in memory start with the
    // same expression.
    ASSERT_TRUE(bill.Item(r2)->Save());
    Fill();
    struct Case {
        std::string* id;
        std::vector<std::string> expressions;
    };
    const Case cases[] = {
        {&b1, {}},      // a bill item without one keeps none, in the file and in memory
        {&r1, {}},      // a norm item too
        {&r2, {"1+2"}}, // an expression already there stays
        {&k1, {}},      {&d1, {}}, {&s1, {}},
    };
    for (const Case& k : cases) {
        Focus(*k.id);
        // The table and the memory are checked separately, because an expression added in memory
        // but not saved would pass the first check.
        EXPECT_EQ(StoredExpressions(*k.id), k.expressions) << bill.Item(*k.id)->Code;
        EXPECT_EQ(bill.Item(*k.id)->Express().GetCount(), k.expressions.size()) << bill.Item(*k.id)->Code;
    }
}

TEST_F(FocusTrackingTest, TheLowerListFollowsTheBillGridOnly) {
    Split();
    testsupport::GridChecker checker(detail);
    Focus(b1);
    const std::vector<std::string> shown = DetailOutline();
    ASSERT_FALSE(shown.empty());

    // Focus in the lower list: the norm item is focused, the context and the list stay.
    events.clear();
    // In split mode the row of r1 belongs to the lower list, so this moves the focus there while
    // the bill grid stays on b1.
    Row(r1)->SetFocused(true);
    EXPECT_EQ(man.FocusedItem, bill.Item(r1));
    EXPECT_EQ(man.FocusedID, b1) << "only rows of the bill grid are remembered";
    EXPECT_EQ(man.ContextItem, bill.Item(b1));
    EXPECT_EQ(DetailOutline(), shown);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Sender, &detail);

    // Set by hand as if a drag had begun in the lower list; the next focus change in the bill grid
    // must reset it.
    man.DragFromDetail = true;
    Focus(b3);
    EXPECT_FALSE(man.DragFromDetail);
    EXPECT_EQ(DetailOutline(), (std::vector<std::string>{"0:A3-2", "0:JX002", "0:CL003", "0:X1", "0:ZJF-0"}));
    checker.ExpectIdle("refocused");
}

} // namespace
} // namespace navtest
