// The lower norm-item list: what it shows for the focused bill row in each pricing mode and
// tender state, the row-to-node links it keeps, its emptying, and the rebuild of a row's
// children in either grid.
#include "NavFixture.h"

#include "support/GridChecker.h"

namespace navtest {
namespace {

using quantor::pmBQ;
using quantor::pmRation;

// The tests choose the list mode by how they build the rows: after Split() the rows below a bill
// item go to the lower list, after Fill() they stay in the bill grid. A node holds a single
// GridRow link, so the owner of that row tells which grid shows the node.
class DetailListTest : public NavFixture {
protected:
    // Every row of the list is linked to its node and back, and no node of the list has a
    // row in the bill grid.
    void ExpectLinked() {
        // The walk takes nested rows as well as top-level ones. An empty list passes without a
        // single check, so a test that needs rows must check the outline too.
        for (int i = 0; i < detail.AbsoluteCount(); ++i) {
            TdxTreeListNode* row = detail.AbsoluteItems(i);
            auto* node = static_cast<iodata::TIoMemNode*>(row->Data());
            // A failed ASSERT returns from this helper and not from the calling test, which then
            // runs on.
            ASSERT_NE(node, nullptr);
            // The link must be the same in both directions: a node whose GridRow points at another
            // row would send later lookups to the wrong grid.
            EXPECT_EQ(node->GridRow, row) << node->Item()->Code;
            EXPECT_EQ(row->Strings(c::Kind), std::to_string(node->Item()->Kind));
        }
    }
};

TEST_F(DetailListTest, ABillItemShowsItsContentsWithTheirNormItemsAndItsOwnRows) {
    Split();
    // Created before the focus moves, so that the filling of the list falls within its lifetime.
    testsupport::GridChecker checker(detail);
    Focus(b1);
    // An entry is the row's level and its code in pre-order: "2:JX001" is two levels down, under
    // A1-1, which is itself under K1.
    EXPECT_EQ(DetailOutline(), (std::vector<std::string>{"0:K1", "1:A1-1", "2:JX001", "1:A1-2", "0:K2",
                                                         "1:A1-3", "0:URZJF000001", "0:ZC0001"}));
    ExpectLinked();
    EXPECT_TRUE(detail.Items(0)->Selected());
    EXPECT_EQ(detail.SelectionCount(), 1);
    for (int i = 0; i < detail.AbsoluteCount(); ++i) {
        TdxTreeListNode* row = detail.AbsoluteItems(i);
        // Rows with children must be open after the fill, and leaf rows must not count as
        // expanded.
        EXPECT_EQ(row->Expanded(), row->HasChildren()) << i;
    }
    checker.ExpectIdle("filled");
}

TEST_F(DetailListTest, WhatTheListShowsByModeAndFocusedRow) {
    struct Case {
        const char* what;
        quantor::TPricingMode mode;
        quantor::TTenderState tender;
        std::string* focus;
        std::vector<std::string> outline;
    };
    const Case cases[] = {
        {"division, bill method", pmBQ, 0, &d2, {}},
        {"root, bill method", pmBQ, 0, &root, {}},
        {"division, norm method", pmRation, 0, &d2, {"0:A3-1"}},
        {"root, norm method", pmRation, 0, &root, {}},
        {"bill item, norm method", pmRation, 0, &b3, {"0:A3-2", "0:JX002", "0:CL003", "0:X1", "0:ZJF-0"}},
        {"bill item while tendering", pmBQ, 1, &b3, {}},
        {"bill item when bidding", pmBQ, 2, &b3, {"0:A3-2", "0:JX002", "0:CL003", "0:X1", "0:ZJF-0"}},
    };
    Split();
    for (const Case& k : cases) {
        man.SetPricingMode(k.mode);
        man.SetTenderState(k.tender);
        // The last three cases all focus b3. Without the step over d1 the focus would not move
        // between them, and the five rows of the norm method would still be there when the
        // tendering case expects an empty list.
        Focus(d1); // the list changes with the focus
        Focus(*k.focus);
        EXPECT_EQ(DetailOutline(), k.outline) << k.what;
    }
}

TEST_F(DetailListTest, TheNormMethodDropsWorkContentsAndKeepsNormLevels) {
    Split();
    // Set before the focus moves, so the fill already runs under the norm method. Of the eight
    // rows that the bill method shows for b1, K1 and K2 go together with the norm items below
    // them, and the two rows directly under b1 remain.
    man.SetPricingMode(pmRation);
    Focus(b1);
    EXPECT_EQ(DetailOutline(), (std::vector<std::string>{"0:URZJF000001", "0:ZC0001"}));
}

TEST_F(DetailListTest, ARefocusReplacesTheRowsAndUnlinksTheOldNodes) {
    Split();
    Focus(b1);
    Focus(b3);
    // The rows of these nodes were deleted when the list was refilled for b3. A link left in place
    // would point at a freed row.
    for (const std::string* id : {&k1, &r1, &s1, &r4, &m1})
        EXPECT_EQ(bill.Node(*id)->GridRow, nullptr) << bill.Item(*id)->Code;
    ExpectLinked();
    EXPECT_EQ(Row(b1)->Owner(), &grid) << "the bill grid keeps its links";
}

TEST_F(DetailListTest, SingleListLeavesTheListEmpty) {
    Fill();
    Focus(b1);
    EXPECT_EQ(detail.Count(), 0);
    EXPECT_EQ(Row(r1)->Owner(), &grid);
}

TEST_F(DetailListTest, SwitchingToSingleListEmptiesTheListAndDropsItsPendingRow) {
    Split();
    Focus(b1);
    TdxTreeListNode* pending = detail.Add();
    pending->SetValues(c::Kind, "5");
    // The hand-made row has no data node and is known to the manager through this reference alone.
    // Emptying the list destroys the row, so the reference must be gone afterwards.
    man.PendingRow = pending;
    man.SetSingleList(true);
    EXPECT_EQ(detail.Count(), 0);
    EXPECT_TRUE(man.PendingRow.Empty());
    // The lower levels now have their rows in the bill grid, none in the lower list.
    for (const std::string* id : {&k1, &r1, &s1}) {
        ASSERT_NE(Row(*id), nullptr);
        EXPECT_EQ(Row(*id)->Owner(), &grid);
    }
}

TEST_F(DetailListTest, ClearingLeavesNodesShownInTheBillGridLinked) {
    Fill();
    // A row of the lower list for a node that the bill grid shows (a stale row).
    TdxTreeListNode* stale = detail.Add();
    // Sets one direction of the link: the stale row names the node, while the node's GridRow still
    // points into the bill grid. Clearing the list may therefore reset a node's link just when it
    // points at the row being deleted.
    stale->SetData(bill.Node(b1));
    // Both rows are taken before the clearing, so the links are compared with the rows as they
    // were.
    TdxTreeListNode* billRow = Row(b1);
    TdxTreeListNode* childRow = Row(r1);
    ASSERT_TRUE(man.ClearDetailList());
    EXPECT_EQ(bill.Node(b1)->GridRow, billRow);
    EXPECT_EQ(bill.Node(r1)->GridRow, childRow);
    EXPECT_EQ(detail.Count(), 0);
}

TEST_F(DetailListTest, BookmarkedNormItemsGetTheirMarkInTheList) {
    std::vector<std::pair<int, TdxTreeListNode*>> marks;
    man.OnMarkedNodeSync = [&](quantor::TBQTreeMan*, int index, TdxTreeListNode* row) {
        marks.emplace_back(index, row);
    };
    // The IDs are separated by line breaks, and their order gives the numbers: r6 is second, so
    // its node holds 2 while the event passes the zero-based index 1.
    man.SetBookMarkIDs(b3 + "\r\n" + r6 + "\r\n");
    Split();
    // Drops what was reported while the grids were filled, leaving the calls caused by focusing
    // b3.
    marks.clear();
    Focus(b3);
    EXPECT_EQ(bill.Node(r6)->MarkNumber, 2);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].first, 1);
    EXPECT_EQ(marks[0].second, Row(r6));
    EXPECT_EQ(Row(r6)->Owner(), &detail);
}

// ---- the children of one row

TEST_F(DetailListTest, ChildrenFollowTheDataTreeInEachGrid) {
    struct Case {
        const char* what;
        bool single;
        bool inDetail;
        std::string* row;
        std::vector<std::string> children; // codes of the child rows, pre-order
    };
    const Case cases[] = {
        {"single list: every level",
         true,
         false,
         &b1,
         {"K1", "A1-1", "JX001", "A1-2", "A1-9", "K2", "A1-3", "URZJF000001", "ZC0001"}},
        {"bill grid in split mode: down to bill items", false, false, &d2, {"010401001"}},
        {"bill grid in split mode: nothing below a bill item", false, false, &b3, {}},
        {"lower list: every level", false, true, &k1, {"A1-1", "JX001", "A1-2", "A1-9"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Starts the case with an unfilled manager and an empty bill grid, so that Fill() builds
        // the rows for this case's list mode.
        man.Filled = false;
        grid.Clear();
        man.SingleList = k.single;
        Fill();
        if (k.inDetail) Focus(b1);
        // A norm item added to the data tree after the rows were built.
        auto item = bill.table->NewItem();
        // The condition groups as (inDetail or single), then the choice. In the split bill grid
        // the new norm item goes under d2 and must not show up there: the expected children of d2
        // are still just 010401001.
        item->ParentID = k.inDetail || k.single ? k1 : d2;
        item->Kind = 5;
        item->Code = "A1-9";
        item->Seq = 99;
        ASSERT_TRUE(bill.table->SaveItem(*item));
        // Copied now because the next line gives the item away, and the ID is needed again to
        // delete the node at the end of the case.
        const std::string id = item->ID;
        bill.Node(item->ParentID)->Add(nullptr, id)->SetItem(std::move(item));

        TdxTreeListNode* row = Row(*k.row);
        ASSERT_NE(row, nullptr);
        // The row may live in either grid, so the checker takes the row's own owner; in the last
        // case that is the lower list.
        testsupport::GridChecker checker(*row->Owner());
        man.FillChildren(row);
        std::vector<std::string> codes;
        // GetNext() runs on past the subtree in pre-order, so the walk stops at the first row that
        // is not below the starting row.
        for (TdxTreeListNode* r = row->GetNext(); r && r->HasAsParent(row); r = r->GetNext()) {
            auto* node = static_cast<iodata::TIoMemNode*>(r->Data());
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GridRow, r);
            codes.push_back(node->Item()->Code);
        }
        EXPECT_EQ(codes, k.children);
        checker.ExpectIdle("children rebuilt");
        // Both grids are emptied before the node is deleted, so no row is left holding a pointer
        // to it. Removing A1-9 from the tree also gives the next case the original tree.
        man.ClearDetailList();
        grid.Clear();
        bill.tree->DeleteNode(bill.Node(id));
    }
}

TEST_F(DetailListTest, ANodeMovedAwayLosesItsOldRow) {
    Fill();
    iodata::TIoMemNode* moved = bill.Node(r4);
    // The move changes the data tree alone. The old row stays under b1 until the children of b1
    // are rebuilt, which must also clear the node's link; rebuilding b2 then makes the new row.
    ASSERT_TRUE(moved->MoveTo(bill.Node(b2), iodata::TIoMemMoveMode::AddChild));
    man.FillChildren(Row(b1));
    EXPECT_EQ(moved->GridRow, nullptr) << "its row under b1 is gone";
    man.FillChildren(Row(b2));
    ASSERT_NE(moved->GridRow, nullptr);
    EXPECT_EQ(static_cast<TdxTreeListNode*>(moved->GridRow)->Parent(), Row(b2));
}

} // namespace
} // namespace navtest
