// Which add, delete and direct-entry commands the current row allows, and the bill grid's
// lower rows re-added or dropped when the layout switches.
#include "module/insert/InsertFixture.h"

#include <map>

namespace inserttest {
namespace {

// root
//   D1 (1)
//     B1 (3)
//       C1 (4)
//         R1 (5)
//           M1 (8)
//       F (4, add-fee content, sub-type 20)
//         Z (5, fee norm item, sub-type 20)
//     BD (3, direct entry)
//       RD (5, direct entry)
//   DD (1, direct entry)
//     B3 (3)
class PermissionBill : public InsertBill {
protected:
    // The bill is built in the constructor and Fill is left to each test, because the tests start
    // in different layouts. ids copies the IDs, so it keeps the old value when a test assigns a
    // member such as r1 anew.
    PermissionBill() {
        auto direct = [](iodata::TBQItem& i) { i.DirectFlag = true; };
        root = Add("0", 0, "");
        d1 = Add(root, 1, "D1");
        b1 = Add(d1, 3, "B1");
        c1 = Add(b1, 4, "C1");
        r1 = Add(c1, 5, "R1");
        m1 = Add(r1, 8, "M1");
        f = Add(b1, 4, "", 0, iodata::stAddiFee);
        z = Add(f, 5, "ZJF-0", 0, iodata::stAddiFee);
        bd = Add(d1, 3, "BD", 0, 0, direct);
        rd = Add(bd, 5, "RD", 0, 0, direct);
        dd = Add(root, 1, "DD", 0, 0, direct);
        b3 = Add(dd, 3, "B3");
        ids = {{"root", root}, {"D1", d1}, {"B1", b1}, {"C1", c1}, {"R1", r1}, {"M1", m1},
               {"F", f},       {"Z", z},   {"BD", bd}, {"RD", rd}, {"DD", dd}, {"B3", b3}};
    }
    // The six add tests as a word of T and F: division, sub-division, bill item, work
    // content, library work content, norm item.
    std::string AddTests() {
        std::string word;
        // The order of the calls fixes the meaning of each letter: "TFTTTT" for B1 refuses the
        // sub-division alone.
        for (bool b : {man->CanAddBranch(), man->CanAddBranchChild(), man->CanAddBq(), man->CanAddBqContent(),
                       man->CanAddSysBqContent(), man->CanAddRation()})
            word += b ? 'T' : 'F';
        return word;
    }
    void Select(const std::vector<std::string>& names) {
        grid.ClearSelection();
        for (const std::string& name : names)
            RowOf(ids.at(name))->SetSelected(true);
    }

    std::string root, d1, b1, c1, r1, m1, f, z, bd, rd, dd, b3;
    std::map<std::string, std::string> ids;
};

TEST_F(PermissionBill, AddTestsByCurrentRow) {
    Fill();
    // Direct entry narrows the choice: BD takes no contents or norm items, DD no sub-division, and
    // B3 under DD loses the division that B1 under D1 may add.
    const std::pair<std::string, std::string> cases[] = {
        {"root", "TFTFFF"}, {"D1", "TTTFFF"}, {"B1", "TFTTTT"}, {"C1", "FFFTTT"}, {"R1", "FFFTTT"},
        {"M1", "FFFFTF"},   {"Z", "FFFTTF"},  {"BD", "TFTFFF"}, {"DD", "TFTFFF"}, {"B3", "FFTTTT"},
    };
    for (const auto& [current, want] : cases) {
        SetCurrent(ids.at(current));
        EXPECT_EQ(AddTests(), want) << current;
    }
}

TEST_F(PermissionBill, AddTestsInSplitLayoutUseTheContextRow) {
    Fill(false);
    ShowDetail(b1);
    // B1 has to become current before R1, since it is the context row that the tests go by. In the
    // single list R1 gives "FFFTTT"; here the bill item's "TFTTTT" holds.
    SetCurrent(b1);
    SetCurrent(r1); // the lower list's row is focused; the bill item stays the context
    EXPECT_EQ(AddTests(), "TFTTTT");
    SetCurrent(m1);
    EXPECT_EQ(AddTests(), "TFTTTF") << "no norm item below a main-material row";
    SetCurrent(z);
    EXPECT_EQ(AddTests(), "TFTTTF") << "nor among the generated fee rows";

    SetCurrent(d1);
    EXPECT_EQ(AddTests(), "TTTFFF");
    SetCurrent(dd);
    EXPECT_EQ(AddTests(), "TFTFFF");
}

TEST_F(PermissionBill, AddTestsFollowTheModes) {
    Fill();
    // B1 gives "TFTTTT" as long as no mode is touched. Each mode is changed alone and put back
    // before the next, so a differing letter belongs to that mode.
    SetCurrent(b1);
    man->CanEditBranches = false;
    EXPECT_EQ(AddTests(), "FFTTTT");
    man->CanEditBranches = true;
    man->CanEditBQs = false;
    EXPECT_EQ(AddTests(), "TFFTTT");
    man->CanEditBQs = true;
    man->CanEditRations = false;
    EXPECT_EQ(AddTests(), "TFTTTF");
    man->CanEditRations = true;

    // An inviting tender and the norm pricing mode each take away the two work-content commands
    // and nothing else.
    man->TenderState = quantor::tsInviting;
    EXPECT_EQ(AddTests(), "TFTFFT");
    man->TenderState = quantor::tsNone;
    man->PricingMode = quantor::pmRation;
    EXPECT_EQ(AddTests(), "TFTFFT");
    man->PricingMode = quantor::pmBQ;

    // Norm items under the root and divisions.
    SetCurrent(root);
    EXPECT_EQ(AddTests().back(), 'F');
    man->RationUnderBranch = true;
    EXPECT_EQ(AddTests().back(), 'T');

    // Nothing while a row waits for its code.
    SetCurrent(b1);
    man->PendingRow = grid.Add();
    EXPECT_EQ(AddTests(), "FFFFFF");
}

TEST_F(PermissionBill, DeleteTest) {
    Fill();
    struct Case {
        std::vector<std::string> selected;
        std::string focused;
        quantor::TTenderState tender;
        bool want;
    };
    // While bidding, a row can go only if it lies below the bill items: C1 and R1 may, B1 and D1
    // may not. One refused row refuses the whole selection, as with R1 and D1, and an empty
    // selection falls back to the focused row.
    const Case cases[] = {
        {{"B1"}, "B1", quantor::tsNone, true},          {{"B1"}, "B1", quantor::tsBidding, false},
        {{"D1"}, "D1", quantor::tsBidding, false},      {{"C1"}, "C1", quantor::tsBidding, true},
        {{"root"}, "root", quantor::tsNone, false}, // not while it holds rows
        {{"R1", "C1"}, "R1", quantor::tsBidding, true}, {{"R1", "D1"}, "R1", quantor::tsBidding, false},
        {{"R1", "B3"}, "R1", quantor::tsNone, true},    {{}, "R1", quantor::tsBidding, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.selected));
        man->TenderState = k.tender;
        // Focus first, then selection, because Select starts by clearing whatever focusing may
        // have selected.
        RowOf(ids.at(k.focused))->SetFocused(true);
        Select(k.selected);
        EXPECT_EQ(man->CanDelete(&grid), k.want);
    }
    EXPECT_FALSE(man->CanDelete(nullptr));
}

TEST_F(PermissionBill, DeleteTestAcceptsThePendingRowWhateverItShows) {
    Fill();
    man->TenderState = quantor::tsBidding;
    TdxTreeListNode* pending = RowOf(d1)->AddChild();
    // Kind 1 would be refused for an ordinary row while bidding, as D1 is in the test above, so
    // the acceptance comes from PendingRow alone.
    pending->SetValues(c::Kind, 1);
    man->PendingRow = pending;
    pending->SetFocused(true);
    Select({});
    pending->SetSelected(true);
    EXPECT_TRUE(man->CanDelete(&grid));
    // Selected together with another row, it is a row without a node.
    RowOf(c1)->SetSelected(true);
    EXPECT_FALSE(man->CanDelete(&grid));
}

// The root anchors the bill's grid row and node: it never goes, empty or not, whatever
// else the table holds.
TEST_F(InsertBill, DeleteTestRefusesTheRootEvenWhenEmpty) {
    const std::string root = Add("0", 0, "");
    Fill();
    RowOf(root)->SetFocused(true);
    RowOf(root)->SetSelected(true);
    EXPECT_FALSE(man->CanDelete(&grid)) << "the bill's only record";
    // The parent "elsewhere" is no row of this bill, so the root stays without children while the
    // table holds a second record.
    Add("elsewhere", 3, "X");
    EXPECT_FALSE(man->CanDelete(&grid)) << "an empty root beside other records";
}

TEST_F(PermissionBill, DirectEntryStateAndTests) {
    Fill();
    struct Case {
        std::string focused;
        int state;
        bool insertDirect, mainRes;
    };
    // State 1 is direct entry, 0 is a division, bill item or norm item without it, and -1 is a row
    // the state does not apply to. Z is a norm item but gets -1 as a generated fee row; F and Z
    // also refuse direct entry. Only R1 takes main material: RD is direct entry and Z is
    // generated.
    const Case cases[] = {
        {"root", -1, true, false}, {"D1", 0, true, false},  {"DD", 1, true, false},  {"B1", 0, true, false},
        {"BD", 1, true, false},    {"C1", -1, true, false}, {"R1", 0, true, true},   {"RD", 1, true, false},
        {"M1", -1, true, false},   {"F", -1, false, false}, {"Z", -1, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.focused);
        RowOf(ids.at(k.focused))->SetFocused(true);
        EXPECT_EQ(man->GetDirectState(&grid), k.state);
        EXPECT_EQ(man->CanInsertDirect(&grid), k.insertDirect);
        EXPECT_EQ(man->CanAddMainRes(&grid), k.mainRes);
    }
    RowOf(r1)->SetFocused(true);
    man->TenderState = quantor::tsBidding;
    EXPECT_FALSE(man->CanInsertDirect(&grid));
    man->TenderState = quantor::tsNone;
    man->PendingRow = grid.Add();
    EXPECT_FALSE(man->CanInsertDirect(&grid));
    EXPECT_FALSE(man->CanAddMainRes(&grid));
    man->PendingRow.Reset();

    // Without a focused row: no state, but a direct-entry row may still be added.
    EXPECT_EQ(man->GetDirectState(&detail), -1);
    EXPECT_TRUE(man->CanInsertDirect(&detail));
    EXPECT_FALSE(man->CanAddMainRes(&detail));
}

// ---------------------------------------------------------------------------------------
// Layout switch

TEST_F(PermissionBill, SplitLayoutDropsTheLowerRowsAndSingleListBringsThemBack) {
    Fill();
    // Taken before any switch as the reference for the round trip; an entry is depth and text, as
    // in "2:B1".
    const std::vector<std::string> full = treetest::RowOutline(grid);
    testsupport::GridChecker check(grid);

    man->SetSingleList(false);
    check.ExpectIdle("split");
    EXPECT_EQ(treetest::RowOutline(grid),
              (std::vector<std::string>{"0:单位工程", "1:D1", "2:B1", "2:BD", "1:DD", "2:B3"}));
    // The nodes of the six dropped rows stay in the tree; their GridRow must be cleared, or it
    // would point at a deleted row.
    for (const std::string& id : {c1, r1, m1, f, z, rd})
        EXPECT_EQ(bill.Node(id)->GridRow, nullptr) << id;
    EXPECT_EQ(grid.FocusedNode(), grid.TopNode());
    EXPECT_TRUE(grid.TopNode()->Selected());
    EXPECT_TRUE(grid.TopNode()->Expanded());

    man->SetSingleList(true);
    check.ExpectIdle("single");
    // Expanding first keeps the comparison independent of which rows the rebuild left collapsed.
    grid.FullExpand();
    EXPECT_EQ(treetest::RowOutline(grid), full);
    for (const std::string& id : {c1, r1, m1, f, z, rd}) {
        TdxTreeListNode* row = RowOf(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(bill.Node(id)->GridRow, row);
    }
    // Re-added rows must carry their cell values too, not just their place.
    EXPECT_EQ(RowOf(z)->Strings(c::Kind), "5");
}

TEST_F(PermissionBill, NormItemsUnderDivisionsRebuildTheWholeTree) {
    r1 = Add(dd, 5, "RX"); // a norm item right under a division
    Fill(false);
    man->RationUnderBranch = true;
    // A TNodeRef turns empty when its row is destroyed, which the check below relies on; a plain
    // pointer would dangle and tell nothing.
    treelist::TNodeRef oldDivision = RowOf(d1);
    man->SetSingleList(true);
    grid.FullExpand();
    EXPECT_FALSE(oldDivision) << "the division's row was rebuilt";
    ASSERT_NE(RowOf(r1), nullptr);
    EXPECT_EQ(RowOf(r1)->Parent(), RowOf(dd));
    EXPECT_EQ(treetest::RowOutline(grid).size(), bill.tree->Count());
}

TEST_F(PermissionBill, LayoutSwitchBeforeTheGridIsBuiltDoesNothing) {
    bill.Load();
    // The tree is loaded but Fill has not run, so there are no upper rows to hang lower ones on:
    // the call returns false and adds nothing.
    TBQTreeMan fresh(bill.tree.get(), &grid);
    EXPECT_FALSE(fresh.RebuildLowerLevels(true));
    EXPECT_EQ(grid.AbsoluteCount(), 0);
}

} // namespace
} // namespace inserttest
