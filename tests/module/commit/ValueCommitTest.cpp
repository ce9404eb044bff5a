// Cells that change values and so recalculate: calculation bases, prices, rates, fee methods,
// reference codes and the efficiency-reduction flag.
#include "CommitFixture.h"
#include "module/tree/calc/CalcFixture.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

#include <algorithm>

using namespace committest;

namespace {

// root
//   B  direct, quantity 2, price 10, reference code A1 (total 20)
//   X  direct, base "A1", price 0
//   Y  direct, base "A2", price 0
class ReferenceBill : public CommitBill {
public:
    ReferenceBill() {
        // Of the three rows only B carries a reference code. Y's base A2 names no row at first, so
        // renaming B's code from A1 to A2 moves the dependency from X to Y.
        b = Add(root, 3, "UBZJF000001", [](TBQItem& i) {
            i.DirectFlag = true;
            i.Quantity = 2;
            i.Price = 10;
            i.RefCode = "A1";
        });
        x = Add(root, 3, "UBZJF000002", [](TBQItem& i) {
            i.DirectFlag = true;
            i.CalcBase = "A1";
            // At rate 100 a row's total equals its quantity: A1 stands for B's total of 20, and 20
            // × 100 % is 20 again.
            i.Rate = 100;
        });
        y = Add(root, 3, "UBZJF000003", [](TBQItem& i) {
            i.DirectFlag = true;
            i.CalcBase = "A2";
            i.Rate = 100;
        });
    }
    // The constructor only sets inputs. After this call X has quantity 20 and B's relations hold
    // one entry, which the tests below take as their starting point.
    void FillAndCalc() {
        Fill();
        man.CalcAll(false, false, false, false);
    }
    std::string b, x, y;
};

// The fixture is itself a bill, but only the resource price test fills it directly. The other
// tests build local bills, so every pass of a loop starts from fresh rows.
class ValueCommit : public ::testing::Test, public CommitBill {};

TEST_F(ValueCommit, ACalculationBaseIsStoredUpperCasedAndEvaluated) {
    ReferenceBill t;
    t.FillAndCalc();
    ASSERT_DOUBLE_EQ(t.Item(t.x)->Quantity, 20);
    // The text is trimmed and upper-cased before it is stored, so it matches B's code and Y takes
    // B's total of 20.
    t.Edit(t.y, col::CalcBase, " a1 ");
    EXPECT_EQ(t.Stored(t.y)->CalcBase, "A1");
    EXPECT_EQ(t.Cell(t.y, col::CalcBase), "A1");
    EXPECT_DOUBLE_EQ(t.Stored(t.y)->Quantity, 20);
    EXPECT_DOUBLE_EQ(t.Stored(t.y)->Total, 20);

    // An empty base on a direct-entry row zeroes its quantity.
    t.Edit(t.x, col::CalcBase, "");
    EXPECT_EQ(t.Stored(t.x)->CalcBase, "");
    EXPECT_DOUBLE_EQ(t.Stored(t.x)->Quantity, 0);
    EXPECT_DOUBLE_EQ(t.Stored(t.x)->Total, 0);
    // A zero quantity is shown as an empty cell, not as 0.
    EXPECT_EQ(t.Cell(t.x, col::Quantity), "");
    // B still gives 20 and Y gives 20 since the first edit, while X has dropped to 0.
    EXPECT_DOUBLE_EQ(t.Item(t.root)->Total, 40);
}

TEST_F(ValueCommit, ThePriceOfADirectEntryRowIsRoundedAndRecalculated) {
    struct Case {
        const char* base;
        double rate;
        double total;
    };
    // Without a base the rate goes; with one it stays (the price then gives the total).
    for (const Case& c : {Case{"", 0, 7.05}, Case{"A9", 5, 0}}) {
        SCOPED_TRACE(c.base);
        CommitBill t;
        // No row carries the code A9, so the second case has a base that finds nothing: its rate
        // of 5 survives the edit and its total is 0.
        const std::string x = t.Add(t.root, 3, "UBZJF000001", [&](TBQItem& i) {
            i.DirectFlag = true;
            i.Quantity = 3;
            i.Rate = 5;
            i.CalcBase = c.base;
        });
        t.Fill();
        t.Edit(x, col::Price, " 2.345 ");
        // The price is rounded before it is multiplied: 2.345 becomes 2.35, and 3 × 2.35 gives the
        // 7.05 of the first case.
        EXPECT_DOUBLE_EQ(t.Stored(x)->Price, 2.35);
        EXPECT_DOUBLE_EQ(t.Stored(x)->Rate, c.rate);
        EXPECT_DOUBLE_EQ(t.Stored(x)->Total, c.total);
        EXPECT_DOUBLE_EQ(t.Item(t.root)->Total, c.total);
    }
}

TEST_F(ValueCommit, AResourcePriceGoesToTheResourceSide) {
    const std::string b = Add(root, 3, "B");
    const std::string r = Add(b, 5, "A1-1");
    const std::string s = Add(b, 6, "C001", [](TBQItem& i) { i.Price = 3; });
    // This resource sits below a norm item, unlike the one above, which hangs directly on the bill
    // item. That decides which item the handler is given.
    const std::string m = Add(r, 8, "ZC1", [](TBQItem& i) { i.Price = 4; });
    Fill();
    std::vector<std::string> edits;
    man.OnResPriceEdit = [&](quantor::TBQTreeMan*, TBQItem* item, const std::string& code, double price,
                             bool&) {
        edits.push_back(item->ID + "|" + code + "|" + rtl::FloatToStr(price));
    };
    Edit(s, col::Price, "5.5");
    Edit(m, col::Price, "4.5");
    // The resource row on the bill item is reported as itself. For the one inside the norm item,
    // the handler receives the norm item, with the resource named only by its code ZC1.
    EXPECT_EQ(edits, (std::vector<std::string>{s + "|C001|5.5", r + "|ZC1|4.5"}));
    // A price that is no number reaches nobody.
    Edit(m, col::Price, "x");
    EXPECT_EQ(edits.size(), 2u);
    EXPECT_EQ(dialogs.Texts(common::TMsgKind::Error).size(), 1u);
    // The handler did not change the rows: they show their own prices.
    EXPECT_EQ(Cell(s, col::Price), "3.00");
    EXPECT_EQ(Cell(m, col::Price), "4.00");
}

TEST_F(ValueCommit, ARateClearsThePriceAndRecalculates) {
    ReferenceBill t;
    t.FillAndCalc();
    // Set on the item directly, without an edit, so there is a price for the rate edit to clear.
    t.Item(t.x)->Price = 7;
    t.Edit(t.x, col::Rate, "10.4");
    // The rate 10.4 is rounded to a whole 10, and 10 % of the base 20 gives the total of 2.
    EXPECT_DOUBLE_EQ(t.Stored(t.x)->Rate, 10);
    EXPECT_DOUBLE_EQ(t.Stored(t.x)->Price, 0);
    EXPECT_DOUBLE_EQ(t.Stored(t.x)->Total, 2);
}

// Renaming or clearing a reference code recomputes the rows whose base names it.
TEST_F(ValueCommit, AReferenceCodeChangeReachesTheRowsThatNameIt) {
    struct Case {
        const char* typed;
        double x, y;
        bool relationsKept;
    };
    // After the rename X's base A1 finds nothing and falls to 0, while Y's A2 now finds B and
    // takes 20. After clearing, neither base finds a row.
    for (const Case& c : {Case{"a2", 0, 20, true}, Case{"", 0, 0, false}}) {
        SCOPED_TRACE(c.typed);
        ReferenceBill t;
        t.FillAndCalc();
        ASSERT_EQ(t.Stored(t.b)->Relations().GetCount(), 1u);
        t.Edit(t.b, col::RefCode, c.typed);
        EXPECT_EQ(t.Stored(t.b)->RefCode, rtl::AsciiUpper(c.typed));
        EXPECT_EQ(t.Cell(t.b, col::RefCode), rtl::AsciiUpper(c.typed));
        EXPECT_DOUBLE_EQ(t.Stored(t.x)->Quantity, c.x);
        EXPECT_DOUBLE_EQ(t.Stored(t.y)->Quantity, c.y);
        // The rename keeps B's relations from being empty because Y now depends on it. With the
        // code cleared no row can name B, and the list must be empty.
        EXPECT_EQ(t.Stored(t.b)->Relations().GetCount() > 0, c.relationsKept);
    }
}

// root
//   D1  B1  R1 (norm item), R2 (direct norm item)
//       B3
//   D2  B2
class FeeMethodBill : public CommitBill {
public:
    FeeMethodBill() {
        d1 = Add(root, 1, "D1");
        b1 = Add(d1, 3, "B1", Qty(1));
        r1 = Add(b1, 5, "A1-1", Qty(1));
        // A direct-entry norm item is passed over by inheritance: an edit on D1 reaches R1 beside
        // it but leaves R2 at 0.
        r2 = Add(b1, 5, "URZJF000001", With(Direct(), Qty(1)));
        b3 = Add(d1, 3, "B3", Qty(1));
        d2 = Add(root, 1, "D2");
        b2 = Add(d2, 3, "B2", Qty(1));
    }
    // Hides the inherited function of the same name and narrows a stored row to its fee method ID.
    // The qualified call is needed, since an unqualified one would call this function again.
    int Stored(const std::string& id) const { return CommitBill::Stored(id)->CostSysID; }
    std::string d1, b1, r1, r2, b3, d2, b2;
};

TEST_F(ValueCommit, AnInheritedFeeMethodIsSavedOnEveryItemThatTakesIt) {
    struct Case {
        const char* what;
        bool inherit;
        // Rows are named by pointer to member because each case builds its own bill, and the IDs
        // exist only once that is done.
        std::string FeeMethodBill::*row;
        std::vector<std::string FeeMethodBill::*> takers;
    };
    using F = FeeMethodBill;
    // The last case has no takers: without inheritance a bill item refuses the edit, its cell
    // shows 0 again and nothing is announced. A norm item takes the method even then.
    const std::vector<Case> cases = {
        {"division with norm items", true, &F::d1, {&F::d1, &F::b1, &F::r1, &F::b3}},
        {"division with bill items only", true, &F::d2, {&F::d2, &F::b2}},
        {"norm item", false, &F::r1, {&F::r1}},
        {"bill item without inheritance", false, &F::b1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FeeMethodBill t;
        t.man.InheritCostSys = c.inherit;
        t.Fill();
        int announced = 0;
        t.man.OnCostSysChanged = [&](quantor::TBQTreeMan*) { ++announced; };
        t.Edit(t.*c.row, col::CostCalcID, "3");
        // All seven rows are visited, not just the takers, so a method that spreads too far, for
        // example from D1 into D2, fails as well.
        for (auto id : {&F::d1, &F::b1, &F::r1, &F::r2, &F::b3, &F::d2, &F::b2}) {
            const bool taker = std::find(c.takers.begin(), c.takers.end(), id) != c.takers.end();
            EXPECT_EQ(t.Stored(t.*id), taker ? 3 : 0) << t.*id;
            // The stored record and the item's own cost calculation must agree on the method.
            EXPECT_EQ(t.Item(t.*id)->CostCalc().GetCostSysID(), taker ? 3 : 0) << t.*id;
            if (taker) {
                EXPECT_EQ(t.Cell(t.*id, col::CostCalcID), "3") << t.*id;
            }
        }
        // One edit is announced once, however many rows it reaches: four for D1, still one call.
        EXPECT_EQ(announced, c.takers.empty() ? 0 : 1);
        EXPECT_EQ(t.Cell(t.*c.row, col::CostCalcID), c.takers.empty() ? "0" : "3");
    }
}

TEST_F(ValueCommit, WithoutTheFeeModuleTheFeeMethodStays) {
    FeeMethodBill t;
    t.Fill();
    // Detached after filling, so the rows are loaded as usual and only the edit meets the absent
    // module.
    t.man.SetFeeIntf(nullptr);
    t.Edit(t.r1, col::CostCalcID, "3");
    EXPECT_EQ(t.Stored(t.r1), 0);
    EXPECT_EQ(t.Cell(t.r1, col::CostCalcID), "0");
}

TEST_F(ValueCommit, TheReductionFlagRecalculatesOnlyWhereAReductionItemDependsOnIt) {
    for (bool withReduction : {false, true}) {
        SCOPED_TRACE(withReduction);
        CommitBill t;
        const std::string b = t.Add(t.root, 3, "B", Qty(1));
        const std::string c = t.Add(b, 4, "C");
        const std::string r = t.Add(c, 5, "A1-1", Qty(1));
        // The reduction item hangs on the bill item, not on the section C that holds the edited
        // norm item, so the dependency has to be found across that level.
        if (withReduction) t.Add(b, 5, "CG-1", [](TBQItem& i) { i.SubType = iodata::stHeightReduce; });
        t.Fill();
        // Drops the calls recorded so far, so that the count below belongs to the edit alone.
        t.fee.ClearCalls();
        t.Edit(r, col::DecFlag, "True");
        EXPECT_TRUE(t.Stored(r)->IncFeeFlag);
        EXPECT_EQ(t.fee.CountOf("CalcBranchFees") > 0, withReduction);
    }
}

} // namespace
