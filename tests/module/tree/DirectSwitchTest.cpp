// Direct entry and price lock on the seeded standard bill, and the unit helpers.
#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "support/BillBuilder.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using quantor::TBQTreeMan;
using testsupport::TBillBuilder;
namespace col = quantor::bqcol;

// ---- unit helpers

struct TUnitCase {
    // A unit as typed, with what each of the two helpers must make of it; Factor and Split are
    // separate because the helpers treat zero and negative numbers differently.
    const char* Unit;
    double Factor;    // UnitFactor
    double Split;     // SplitUnit's factor
    const char* Rest; // SplitUnit's rest
};

// UnitFactor and SplitUnit agree on a positive leading number and differ otherwise: for "-2m" and
// "0m2" UnitFactor falls back to 1 while SplitUnit gives -2 and 0. A unit that is nothing but a
// number, "100", counts as having none, so the factor is 1 and the rest stays "100". An "e"
// without digits after it belongs to the rest, as in "1.5e".
TEST(UnitHelpers, TheLeadingNumberOfAUnit) {
    const TUnitCase cases[] = {
        {"m3", 1, 1, "m3"},      {"100m3", 100, 100, "m3"},     {"0.5t", 0.5, 0.5, "t"},
        {"-2m", 1, -2, "m"},     {"100", 1, 1, "100"},          {"0m2", 1, 0, "m2"},
        {"", 1, 1, ""},          {"10 m", 10, 10, " m"},        {"1e2m", 100, 100, "m"},
        {"1.5e", 1.5, 1.5, "e"}, {"+3kg", 3, 3, "kg"},          {".5t", 0.5, 0.5, "t"},
        {"-m", 1, 1, "-m"},      {"100m2.5", 100, 100, "m2.5"},
    };
    for (const TUnitCase& c : cases) {
        EXPECT_EQ(TBQTreeMan::UnitFactor(c.Unit), c.Factor) << c.Unit;
        // Both outputs start with wrong values, so a call that returned true without writing them
        // would fail, also for the empty unit, which must give "" and 1.
        std::string rest = "stale";
        double factor = 42;
        EXPECT_TRUE(TBQTreeMan::SplitUnit(c.Unit, rest, factor));
        EXPECT_EQ(factor, c.Split) << c.Unit;
        EXPECT_EQ(rest, c.Rest) << c.Unit;
    }
}

// ---- direct entry

class DirectSwitch : public ::testing::Test {
protected:
    void SetUp() override { b.Open(); }

    TBQTreeMan& Man() { return b.Man(); }
    iodata::TBQItem* Item(const char* name) { return b.Item(b.ID(name)); }
    bool Stored(const char* name) { return b.Items().LoadItem(b.ID(name)) != nullptr; }
    // The rows of the names selected in order, the first one focused.
    void Select(std::initializer_list<const char*> names) {
        // Drops whatever an earlier Click selected. The focus is not set here, so a test clicks
        // the row it wants focused before calling this.
        b.Grid().ClearSelection();
        for (const char* name : names)
            b.RowOf(b.ID(name))->SetSelected(true);
    }

    TBillBuilder b;
};

// Among the selected rows the division D1 has the lowest kind number, 1 against 3 for a bill item,
// so D1 alone is switched. B1 and B2 are deleted as its children although they were selected
// themselves.
TEST_F(DirectSwitch, OnlyTheSmallestKindSwitchesAndTakesItsChildrenAlong) {
    ASSERT_TRUE(b.Click(b.ID("B1")));
    Select({"B1", "D1", "B2"});
    // With true as its third argument SetDirectFlag asks first, so the answer has to be queued
    // before the call; tests that pass false queue none.
    b.Dialogs().QueueAnswer(common::mrYes);
    ASSERT_TRUE(Man().SetDirectFlag(false, true, true));

    iodata::TBQItem* d1 = Item("D1");
    ASSERT_NE(d1, nullptr);
    EXPECT_TRUE(d1->DirectFlag);
    EXPECT_EQ(d1->CostSysID, 0);
    // The item and its cost calculator each report a cost system, and both have to be cleared.
    EXPECT_EQ(d1->CostCalc().GetCostSysID(), 0);
    EXPECT_TRUE(b.Items().LoadItem(d1->ID)->DirectFlag);
    for (const char* gone : {"B1", "C1", "N1", "B2", "N2", "X1"}) {
        EXPECT_FALSE(Stored(gone)) << gone;
        EXPECT_EQ(b.RowOf(b.ID(gone)), nullptr) << gone;
    }
    EXPECT_EQ(b.RowOf(d1->ID)->Count(), 0);
    EXPECT_TRUE(Stored("D2"));
    b.CheckGrids("after the switch");
}

TEST_F(DirectSwitch, NoToTheQuestionChangesNothing) {
    ASSERT_TRUE(b.Click(b.ID("B2")));
    b.Dialogs().QueueAnswer(common::mrNo);
    // A declined question still returns true, so the result does not tell whether a row was
    // switched; the flag, the norm item and the undo state do.
    ASSERT_TRUE(Man().SetDirectFlag(false, true, true));
    EXPECT_FALSE(Item("B2")->DirectFlag);
    EXPECT_TRUE(Stored("N2"));
    EXPECT_FALSE(b.Io().CanUndo());
}

TEST_F(DirectSwitch, ARefusedChildKeepsTheRowAsItWas) {
    ASSERT_TRUE(b.Click(b.ID("B2")));
    const double total = Item("B2")->Total;
    // Switching B2 would delete its norm item N2, which this handler refuses. One refused child
    // abandons the whole switch, and the call still returns true.
    Man().OnBeforeRationChange = [](iodata::TBQItem*, bool& Allow) { Allow = false; };
    ASSERT_TRUE(Man().SetDirectFlag(false, true, false));
    EXPECT_FALSE(Item("B2")->DirectFlag);
    EXPECT_FALSE(b.Items().LoadItem(b.ID("B2"))->DirectFlag);
    EXPECT_EQ(Item("B2")->Total, total);
    EXPECT_TRUE(Stored("N2"));
    EXPECT_NE(b.RowOf(b.ID("N2")), nullptr);
    EXPECT_FALSE(b.Io().CanUndo());
}

TEST_F(DirectSwitch, APriceLockGoesWithTheSwitchAndDoesNotComeBack) {
    ASSERT_TRUE(b.Click(b.ID("B2")));
    ASSERT_TRUE(Man().LockBqPrice(b.RowOf(b.ID("B2")), true));
    ASSERT_EQ(Item("B2")->SubType, iodata::stPriceLocked);
    ASSERT_TRUE(Man().SetDirectFlag(false, true, false));
    EXPECT_EQ(Item("B2")->SubType, iodata::stNormal);
    EXPECT_TRUE(Item("B2")->DirectFlag);

    // Typed price gone when it is switched back; the lock stays off.
    Item("B2")->Price = 80;
    ASSERT_TRUE(Man().SetDirectFlag(false, false, false));
    const auto stored = b.Items().LoadItem(b.ID("B2"));
    EXPECT_FALSE(stored->DirectFlag);
    EXPECT_EQ(stored->SubType, iodata::stNormal);
    EXPECT_EQ(stored->Price, 0);
    EXPECT_EQ(stored->Total, 0);
}

TEST_F(DirectSwitch, BackToOrdinaryRefillsTheSwitchedRowNotTheFocusedOne) {
    ASSERT_TRUE(b.Click(b.ID("N2")));
    ASSERT_TRUE(Man().SetDirectFlag(false, true, false));
    ASSERT_TRUE(Item("N2")->DirectFlag);

    std::vector<std::string> refilled;
    // The parameter Item hides the fixture's Item() inside this lambda. Each call is recorded as
    // "ID|code", so both the row and the norm code handed over are checked.
    Man().OnReplaceRation = [&](bool& Ok, iodata::TBQItem* Item, const std::string& Code,
                                const iodata::TRatResRecArray&, double, bool, int) {
        refilled.push_back(Item->ID + "|" + Code);
        Ok = true;
    };
    // N1 is focused, N2 alone selected.
    ASSERT_TRUE(b.Click(b.ID("N1")));
    Select({"N2"});
    ASSERT_TRUE(Man().SetDirectFlag(false, false, false));
    EXPECT_EQ(refilled, std::vector<std::string>{b.ID("N2") + "|A1-2"});
    EXPECT_FALSE(Item("N2")->DirectFlag);
    EXPECT_FALSE(Item("N1")->DirectFlag);
}

// The typed figures of a bill item leave its division's and the project's sums with it.
TEST_F(DirectSwitch, BackToOrdinaryTakesTheTypedTotalOutOfTheSums) {
    // Read before the switch, while X1's typed 500 is still part of both sums.
    const double division = Item("D1")->Total, project = Item("root")->Total;
    ASSERT_TRUE(b.Click(b.ID("X1")));
    ASSERT_TRUE(Man().SetDirectFlag(false, false, false));
    EXPECT_EQ(Item("X1")->Total, 0);
    // Compared in whole cents, because adding and subtracting doubles can leave noise in the last
    // digits: 999.9999999 and 1000 both become 100000.
    EXPECT_EQ(std::llround(Item("D1")->Total * 100), std::llround((division - 500) * 100));
    EXPECT_EQ(std::llround(Item("root")->Total * 100), std::llround((project - 500) * 100));
}

TEST_F(DirectSwitch, ARowAlreadyInTheStateLeavesNoStep) {
    ASSERT_TRUE(b.Click(b.ID("X1")));
    ASSERT_TRUE(Man().SetDirectFlag(false, true, false));
    EXPECT_FALSE(b.Io().CanUndo());
    // The typed price survives, which shows that a row already direct is skipped and not switched
    // afresh.
    EXPECT_EQ(Item("X1")->Price, 500);
}

// ---- price lock

TEST_F(DirectSwitch, OnlyAnOrdinaryBillItemIsLocked) {
    // A norm item, a bill item with direct entry and a division: each call returns true and leaves
    // the row unlocked.
    for (const char* name : {"N1", "X1", "D1"}) {
        EXPECT_TRUE(Man().LockBqPrice(b.RowOf(b.ID(name)), true)) << name;
        EXPECT_EQ(Item(name)->SubType, iodata::stNormal) << name;
    }
    EXPECT_FALSE(b.Io().CanUndo());

    treelist::TdxTreeListNode* row = b.RowOf(b.ID("B1"));
    ASSERT_TRUE(Man().LockBqPrice(row, true));
    EXPECT_EQ(b.Items().LoadItem(b.ID("B1"))->SubType, iodata::stPriceLocked);
    EXPECT_TRUE(row->Values(col::LockPriceDisplay).AsBool());
    ASSERT_TRUE(Man().LockBqPrice(row, false));
    EXPECT_EQ(b.Items().LoadItem(b.ID("B1"))->SubType, iodata::stNormal);
    EXPECT_FALSE(row->Values(col::LockPriceDisplay).AsBool());
}

TEST_F(DirectSwitch, ALockThatWasNotSavedIsNotShownLocked) {
    // The injected write failure hits the save of the lock; file, item and grid cell must then all
    // agree on unlocked.
    b.Vfs().FailWrite(1, true);
    EXPECT_FALSE(Man().LockBqPrice(b.RowOf(b.ID("B1")), true));
    b.Vfs().Reset();
    EXPECT_EQ(b.Items().LoadItem(b.ID("B1"))->SubType, iodata::stNormal);
    ASSERT_NE(Item("B1"), nullptr);
    EXPECT_EQ(Item("B1")->SubType, iodata::stNormal);
    // Item and row are looked up again after the failure, so the checks do not rely on earlier
    // pointers.
    treelist::TdxTreeListNode* row = b.RowOf(b.ID("B1"));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->Values(col::LockPriceDisplay).AsBool());
    EXPECT_FALSE(b.Io().CanUndo());
}

// ---- the focused row's quantity

// In the two-grid layout the context row (the bill item) and the focused row (its norm item
// in the lower list) differ: the quantity goes to the focused row only.
TEST(FocusedQuantity, IsCommittedOnTheFocusedRowAsTyped) {
    TBillBuilder b;
    b.Open(true);
    const std::string n2 = b.ID("N2");
    ASSERT_TRUE(b.Click(n2));
    TBQTreeMan& man = b.Man();
    ASSERT_EQ(man.FocusedRow.Get(), b.RowOf(n2));
    // Were the two rows the same, the test could not tell which of them got the quantity.
    ASSERT_NE(man.ContextRow.Get(), man.FocusedRow.Get());
    EXPECT_TRUE(man.SetFocusedQuantity(50));
    EXPECT_DOUBLE_EQ(b.Items().LoadItem(n2)->Quantity, 0.5); // 50 m3 of a 100m3 norm item
    EXPECT_DOUBLE_EQ(b.Item(b.ID("B2"))->Quantity, 35.5);
    EXPECT_TRUE(b.Io().CanUndo());

    man.FocusedRow.Reset();
    // Without a focused row the call reports failure, and N2 keeps its 0.5.
    EXPECT_FALSE(man.SetFocusedQuantity(7));
    EXPECT_DOUBLE_EQ(b.Item(n2)->Quantity, 0.5);
}

} // namespace
