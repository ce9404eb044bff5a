// The quantity cell: bill items scaling their norm items, the clearing questions, norm items
// through the resource side, unchanged values, direct-entry rows, divisions in road
// kilometres and main-material rows.
#include "CommitFixture.h"
#include "module/tree/calc/CalcFixture.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

#include <algorithm>

using namespace committest;
using common::mrNo;
using common::mrYes;
using common::TMsgKind;

namespace {

// Types quantities into different kinds of rows and follows the effect through the record, the
// expression, the resource-side and fee calls, the totals and the undo state. The central rule is
// the difference between typed and stored units: a norm item in "100m3" is typed as 500 and stored
// as 5, while a direct-entry row stores what was typed. BillQuantity provides a bill with several
// kinds of children for the scaling and clearing tests; the others build just the rows they need.
// Options and queued answers must be set before the edit that depends on them.
const char* const kClearQuestion = "确实要清除工程量吗？";
const char* const kClearChildrenQuestion = "是否清空子目工程量？";
const char* const kRoadKmQuestion = "是否将所有单位等于\"公路公里\"的项目的工程量都设为该值?";

class QuantityCommit : public ::testing::Test, public CommitBill {};

// root
//   D1
//     B1 (10)  R1 m3 (10)
//              C1: R2 100m3 (5, expression 500), R3 m3 (4, no expression)
//              F1 fee item (1), R4 with a reference code (3)
class BillQuantity : public CommitBill {
public:
    BillQuantity() {
        // Unit costs are given for two codes only. They make the norm items' totals move with
        // their quantities, which the roll-up check relies on.
        usage.CostsByCode = {{"A1-1", calctest::Costs(10, 5, 0)}, {"A1-2", calctest::Costs(200, 0, 0)}};
        d1 = Add(root, 1, "D1");
        b1 = Add(d1, 3, "B1", With(Qty(10), Unit("m3")));
        r1 = Add(b1, 5, "A1-1", With(Qty(10), Unit("m3")));
        c1 = Add(b1, 4, "C1");
        // The stored 5 and the expression value 500 are the same quantity: 20*25 gives 500 in
        // typed units, divided by the 100 in the unit.
        r2 = Add(c1, 5, "A1-2", With(Qty(5), [](TBQItem& i) {
                     i.Unit = "100m3";
                     i.Express().OnlyOneItem(500, "20*25");
                 }));
        r3 = Add(c1, 5, "A1-3", With(Qty(4), Unit("m3")));
        f1 = Add(b1, 5, "ZJF-1", With(Qty(1), [](TBQItem& i) { i.SubType = iodata::stAddiFee; }));
        r4 = Add(b1, 5, "A1-4", With(Qty(3), [](TBQItem& i) { i.RefCode = "RA"; }));
    }
    std::string d1, b1, r1, c1, r2, r3, f1, r4;
};

TEST_F(QuantityCommit, QtySyncScalesTheNormItemsOfTheBillItem) {
    struct Case {
        const char* sync;
        double r1, r2, r3;
    };
    // Going from 10 to 20 doubles the norm items when the option is on: 10 becomes 20, 5 becomes
    // 10 and 4 becomes 8. R2 and R3 sit below a work content, so the scaling has to reach deeper
    // than the direct children. With the option off, only the bill item changes.
    for (const Case& c : {Case{"1", 20, 10, 8}, Case{"0", 10, 5, 4}}) {
        SCOPED_TRACE(std::string("QtySync ") + c.sync);
        BillQuantity t;
        t.SetOption("QtySync", c.sync);
        t.Fill();
        t.Edit(t.b1, col::Quantity, "20");

        EXPECT_DOUBLE_EQ(t.Stored(t.b1)->Quantity, 20);
        EXPECT_DOUBLE_EQ(t.Stored(t.r1)->Quantity, c.r1);
        EXPECT_DOUBLE_EQ(t.Stored(t.r2)->Quantity, c.r2);
        EXPECT_DOUBLE_EQ(t.Stored(t.r3)->Quantity, c.r3);
        // Fee items and rows with a reference code are recomputed, never scaled.
        EXPECT_DOUBLE_EQ(t.Stored(t.f1)->Quantity, 1);
        EXPECT_DOUBLE_EQ(t.Stored(t.r4)->Quantity, 3);
        EXPECT_TRUE(t.dialogs.Log().empty());
        // The bill item's expression holds the typed quantity; its total follows the
        // scaled norm items.
        EXPECT_DOUBLE_EQ(t.Item(t.b1)->Express().GetCalcValue(), 20);
        // Only direct children are added up. R2 and R3 are already part of C1's total and would
        // otherwise count twice.
        const double childTotals =
            t.Item(t.r1)->Total + t.Item(t.c1)->Total + t.Item(t.f1)->Total + t.Item(t.r4)->Total;
        // The tolerance leaves room for a difference of one unit in the second decimal place.
        EXPECT_NEAR(t.Item(t.b1)->Total, childTotals, 0.011);
        EXPECT_EQ(t.Cell(t.r1, col::Quantity), t.man.FormatQty(c.r1));
    }
}

TEST_F(QuantityCommit, AScaledNormItemKeepsItsExpressionInTypedUnits) {
    BillQuantity t;
    t.Fill();
    t.Edit(t.b1, col::Quantity, "15");
    // 500 × 1.5 typed, stored per 100.
    EXPECT_DOUBLE_EQ(t.Item(t.r2)->Quantity, 7.5);
    EXPECT_DOUBLE_EQ(t.Item(t.r2)->Express().GetCalcValue(), 750);
    const auto& calls = t.usage.Calls;
    // The resource side must receive the typed 750, not the stored 7.5. The call is searched for
    // because the other scaled norm items may make calls of their own.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetRationQuantity " + t.r2 + "|750"), calls.end());
}

TEST_F(QuantityCommit, ClearingABillItemAsksTwice) {
    struct Case {
        std::vector<int> answers;
        double b1, r1, r3;
        std::vector<std::string> questions;
    };
    // The first answer decides about the bill item, the second about its norm items. Yes then no
    // leaves the bill item at 0 with R1 still at 10 and R3 at 4. A first no ends the commit, so
    // the second question must not appear.
    const std::vector<Case> cases = {
        {{mrYes, mrYes}, 0, 0, 0, {kClearQuestion, kClearChildrenQuestion}},
        {{mrYes, mrNo}, 0, 10, 4, {kClearQuestion, kClearChildrenQuestion}},
        {{mrNo}, 10, 10, 4, {kClearQuestion}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.questions.size());
        BillQuantity t;
        t.Fill();
        for (int a : c.answers)
            t.dialogs.QueueAnswer(a);
        t.Edit(t.b1, col::Quantity, "0");
        EXPECT_EQ(t.dialogs.Texts(TMsgKind::Query), c.questions);
        EXPECT_DOUBLE_EQ(t.Stored(t.b1)->Quantity, c.b1);
        EXPECT_DOUBLE_EQ(t.Item(t.b1)->Quantity, c.b1);
        EXPECT_EQ(t.Cell(t.b1, col::Quantity), t.man.FormatQty(c.b1));
        EXPECT_DOUBLE_EQ(t.Stored(t.r1)->Quantity, c.r1);
        EXPECT_DOUBLE_EQ(t.Stored(t.r3)->Quantity, c.r3);
        // Zero here means that no dialog came up beyond the answers queued above.
        EXPECT_EQ(t.dialogs.Unscripted(), 0);
    }
}

TEST_F(QuantityCommit, ABillItemWithoutQuantityLeavesItsNormItemsAlone) {
    // With an old quantity of 0 there is no ratio to scale by, since 6 / 0 has no meaning. The
    // norm item keeps its 4 and the resource side is not called.
    const std::string b = Add(root, 3, "B", Qty(0));
    const std::string r = Add(b, 5, "A", With(Qty(4), Unit("m3")));
    Fill();
    Edit(b, col::Quantity, "6");
    EXPECT_DOUBLE_EQ(Stored(b)->Quantity, 6);
    EXPECT_DOUBLE_EQ(Stored(r)->Quantity, 4);
    EXPECT_EQ(usage.CountOf("SetRationQuantity"), 0);
}

TEST_F(QuantityCommit, TheSameQuantityInTypedUnitsChangesNothing) {
    const std::string b = Add(root, 3, "B", Qty(1));
    const std::string r = Add(b, 5, "A", With(Qty(2.5), Unit("100m3")));
    Fill();
    // Drops the fee calls made while the bill was set up, so the zero counts below speak only for
    // this edit.
    fee.ClearCalls();
    // 250 in typed units is 250 / 100 = 2.5, the stored value. The commit must convert before it
    // compares; otherwise it would see a change, recalculate and leave an undo step.
    Edit(r, col::Quantity, "250");
    EXPECT_EQ(usage.CountOf("SetRationQuantity"), 0);
    EXPECT_EQ(fee.CountOf("CalcRationFees"), 0);
    EXPECT_EQ(fee.CountOf("CalcBranchFees"), 0);
    EXPECT_DOUBLE_EQ(Stored(r)->Quantity, 2.5);
    EXPECT_EQ(Cell(r, col::Quantity), "2.500");
    EXPECT_FALSE(bill.module.CanUndo());
}

// A direct-entry row stores the quantity as typed, whatever its unit: its unchanged test
// compares the typed value itself.
TEST_F(QuantityCommit, ADirectEntryRowComparesTheValueItStores) {
    struct Case {
        const char* typed;
        double stored;
        bool changed;
    };
    // Here 250 counts as a change although the unit is "100m3", and 2.5 does not: the reverse of
    // what a norm item with the same unit does.
    for (const Case& c : {Case{"250", 250, true}, Case{"2.5", 2.5, false}}) {
        SCOPED_TRACE(c.typed);
        CommitBill t;
        const std::string b = t.Add(t.root, 3, "B", Qty(1));
        const std::string r = t.Add(b, 5, "URZJF000001", With(With(Qty(2.5), Unit("100m3")), [](TBQItem& i) {
                                        i.DirectFlag = true;
                                        i.Price = 4;
                                    }));
        t.Fill();
        t.Edit(r, col::Quantity, c.typed);
        EXPECT_DOUBLE_EQ(t.Stored(r)->Quantity, c.stored);
        EXPECT_EQ(t.bill.module.CanUndo(), c.changed);
        if (c.changed) {
            // 250 times the price 4. Dividing by the unit's 100 would give 10 instead.
            EXPECT_DOUBLE_EQ(t.Stored(r)->Total, 1000);
            EXPECT_DOUBLE_EQ(t.Item(b)->Total, 1000);
        }
    }
}

TEST_F(QuantityCommit, TypingTheQuantityOfADirectEntryRowDropsItsCalculationBase) {
    // Gives the calculation base "A1" below a row to refer to.
    const std::string b = Add(root, 3, "B", With(Qty(2), [](TBQItem& i) { i.RefCode = "A1"; }));
    const std::string x = Add(root, 3, "UBZJF000001", [](TBQItem& i) {
        i.DirectFlag = true;
        i.CalcBase = "A1";
        i.Price = 3;
    });
    Fill();
    Edit(x, col::Quantity, "7");
    // A typed quantity takes the place of the calculated one, so the base is emptied in both the
    // record and the cell. The total is then 7 times the price 3, which is 21.
    EXPECT_EQ(Stored(x)->CalcBase, "");
    EXPECT_EQ(Cell(x, col::CalcBase), "");
    EXPECT_DOUBLE_EQ(Stored(x)->Quantity, 7);
    EXPECT_DOUBLE_EQ(Stored(x)->Total, 21);
    EXPECT_DOUBLE_EQ(Item(x)->Express().GetCalcValue(), 7);
    (void)b;
}

TEST_F(QuantityCommit, ANormItemQuantityGoesThroughTheResourceSideAndRollsUp) {
    usage.CostsByCode = {{"A", calctest::Costs(10, 0, 0)}};
    const std::string b = Add(root, 3, "B", Qty(1));
    const std::string r = Add(b, 5, "A", With(Qty(1), Unit("m3")));
    Fill();
    // Calculates the bill once beforehand, so the edit starts from settled totals.
    man.CalcAll(false, false, false, false);
    int changes = 0;
    man.OnQuantityChanged = [&](TdxTreeListNode*) { ++changes; };

    Edit(r, col::Quantity, "2*3");
    EXPECT_DOUBLE_EQ(Stored(r)->Quantity, 6);
    // Asserted rather than expected, because the next line reads the first expression entry. The
    // typed text "2*3" is kept there beside the computed quantity 6.
    ASSERT_EQ(Item(r)->Express().GetCount(), 1u);
    EXPECT_EQ(Item(r)->Express().GetItem(0)->Express, "2*3");
    EXPECT_GT(Item(r)->Total, 0);
    EXPECT_DOUBLE_EQ(Stored(b)->Total, Item(r)->Total);
    // One edit raises the event once, even though the parent is updated too.
    EXPECT_EQ(changes, 1);

    // Refused by the resource side: the cell shows what the item holds.
    usage.RefuseQuantity = true;
    Edit(r, col::Quantity, "9");
    EXPECT_DOUBLE_EQ(Stored(r)->Quantity, 6);
    EXPECT_EQ(Cell(r, col::Quantity), "6.000");
}

TEST_F(QuantityCommit, ADivisionInRoadKilometresIsOfferedForAllSuchDivisions) {
    struct Case {
        int answer;
        double other;
    };
    // D2 lies below the edited division and has the same unit, so a yes also sets it to 5. D3 is
    // in km and stays at 3 either way. The edited division takes 5 whatever the answer is.
    for (const Case& c : {Case{mrYes, 5}, Case{mrNo, 2}}) {
        SCOPED_TRACE(c.answer);
        CommitBill t;
        const std::string d1 = t.Add(t.root, 1, "D1", With(Qty(1), Unit("公路公里")));
        const std::string d2 = t.Add(d1, 1, "D2", With(Qty(2), Unit("公路公里")));
        const std::string d3 = t.Add(t.root, 1, "D3", With(Qty(3), Unit("km")));
        t.Fill();
        t.dialogs.QueueAnswer(c.answer);
        t.Edit(d1, col::Quantity, "5");
        EXPECT_EQ(t.dialogs.Texts(TMsgKind::Query), std::vector<std::string>{kRoadKmQuestion});
        EXPECT_DOUBLE_EQ(t.Stored(d1)->Quantity, 5);
        EXPECT_DOUBLE_EQ(t.Stored(d2)->Quantity, c.other);
        EXPECT_EQ(t.Cell(d2, col::Quantity), t.man.FormatQty(c.other));
        EXPECT_DOUBLE_EQ(t.Stored(d3)->Quantity, 3);
        // This setting belongs to the table and outlives a single save, so it has to be off again
        // once the commit is over, whichever answer was given.
        EXPECT_FALSE(t.bill.table->OnlySaveBranchQty());
    }
}

TEST_F(QuantityCommit, AMainMaterialQuantityIsKeptOnlyWhenTheResourceSideTakesIt) {
    // Written straight to the store because SetOption can only write the key "Value".
    store.WriteBool("MainRes", "AsXHL", true);
    const std::string b = Add(root, 3, "B", Qty(1));
    const std::string r = Add(b, 5, "A", Qty(4));
    const std::string m = Add(r, 8, "ZC1", Qty(2));
    Fill();
    // The refusal comes first and leaves the quantity at 2, so the accepting pass starts from the
    // same state.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        std::vector<std::string> calls;
        // The handler refers to variables of this pass, so it is set anew before each edit.
        man.OnResQuantityEdit = [&](quantor::TBQTreeMan*, TBQItem* ration, const std::string& code, double q,
                                    bool& accepted) {
            calls.push_back(ration->ID + "|" + code + "|" + rtl::FloatToStr(q));
            accepted = ok;
        };
        Edit(m, col::Quantity, "3");
        // The material's quantity is per unit of its norm item. The typed 3 is multiplied by the
        // norm item's 4, and the resource side is asked about 12, while the row itself stores 3.
        EXPECT_EQ(calls, std::vector<std::string>{r + "|ZC1|12"});
        EXPECT_DOUBLE_EQ(Item(m)->Quantity, ok ? 3 : 2);
        EXPECT_DOUBLE_EQ(Stored(m)->Quantity, ok ? 3 : 2);
        EXPECT_EQ(Cell(m, col::Quantity), ok ? "3.000" : "2.000");
    }
}

} // namespace
