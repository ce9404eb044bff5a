/*
 * Prices items through TFeeCalcMod and compares amounts, fee-tree lines and the resolved fee
 * system with figures worked out by hand. The usual path is that a precision store is built, its
 * options are handed over through ProjectOptions, a cost record is filled, and CalcRationFees or
 * CalcBranchFees writes into that record and its CalcTree. Tests that run a calculation again on
 * the same record check that old lines are overwritten rather than added to. The last group drives
 * the calculation-base dialog through a scripted modal runner and counts answers and messages.
 */
#include "siblings/FeeCalc.h"

#include "common/ScriptedDialogService.h"
#include "iodata/BQItemTable.h"
#include "rtl/StringList.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

using siblings::TFeeCalcMod;

// One row of inputs and the figures expected from them. With labour 100, material 200 and machine
// 50 under program 1, the base is 150, GLF is 15 and LR 7.5, so the price is 372.5; a quantity of
// 2.5 makes the total 931.25.
struct FeeCase {
    const char* what;
    double labour, material, machine, mainEquip, quantity;
    int program; // fee-system ID in the cost record
    // Decimals of the fee lines and the unit price. The total keeps its own two decimals: with
    // three here, a price of 0.403 becomes a total of 0.40.
    int priceDigits;
    // True switches rounding off, so labour 0.35 gives 0.4025; the same inputs give 0.41 at two
    // decimals.
    bool floatMode;
    // glf, lr and price are per unit, total is price times quantity; a zero quantity therefore
    // leaves the first three as they are.
    double glf, lr, price, total;
};

// Programs 1: GLF 10 %, LR 5 % on labour + machine; 2: GLF 15 %, LR 8 % on labour.
const FeeCase kFeeCases[] = {
    {"labour+machine base", 100, 200, 50, 0, 1, 1, 2, false, 15, 7.5, 372.5, 372.5},
    {"total from quantity", 100, 200, 50, 0, 2.5, 1, 2, false, 15, 7.5, 372.5, 931.25},
    {"labour-only base", 100, 200, 50, 0, 1, 2, 2, false, 15, 8, 373, 373},
    {"main material in price", 100, 200, 50, 80, 1, 1, 2, false, 15, 7.5, 452.5, 452.5},
    // Each line rounds before the sum: 0.35 + 0.04 + 0.02, not round(0.4025).
    {"lines round first", 0.35, 0, 0, 0, 1, 1, 2, false, 0.04, 0.02, 0.41, 0.41},
    {"half cent rounds up", 33.33, 0, 0, 0, 3, 1, 2, false, 3.33, 1.67, 38.33, 114.99},
    {"three price decimals", 0.35, 0, 0, 0, 1, 1, 3, false, 0.035, 0.018, 0.403, 0.40},
    {"no rounding", 0.35, 0, 0, 0, 1, 1, 2, true, 0.035, 0.0175, 0.4025, 0.4025},
    {"unknown program uses the default", 100, 200, 50, 0, 1, 77, 2, false, 15, 7.5, 372.5, 372.5},
    {"zero quantity", 100, 200, 50, 0, 0, 1, 2, false, 15, 7.5, 372.5, 0},
};

// Checks the result in three places: the item, the cost record and the tree. In the tree the
// component lines stay per unit while HJ carries the total for the quantity, 931.25 rather than
// 372.5 in the second case.
TEST(FeeCalc, NormItemPriceTotalAndFeeTree) {
    for (const auto& c : kFeeCases) {
        SCOPED_TRACE(c.what);
        // Declared before the module, which is given a pointer to its options; locals are
        // destroyed in reverse order, so the pointer stays valid as long as the module lives. The
        // arguments are the decimals of quantity, price and total, then the switch for no
        // rounding.
        siblingtest::TPrecisionStore prec(3, c.priceDigits, 2, c.floatMode);
        TFeeCalcMod fee;
        fee.ProjectOptions = &prec.options;
        iodata::TBQItem item;
        item.Kind = 5;
        item.Quantity = c.quantity;
        auto& cost = item.CostCalc();
        cost.Labour = c.labour;
        cost.Material = c.material;
        cost.Machine = c.machine;
        cost.MainEquip = c.mainEquip;
        cost.SetCostSysID(c.program);
        cost.CalcTree.AddTop("OLD")->Value = 9; // a stale tree is replaced

        ASSERT_TRUE(fee.CalcRationFees(&item));
        EXPECT_DOUBLE_EQ(item.Price, c.price);
        EXPECT_DOUBLE_EQ(item.Total, c.total);
        EXPECT_DOUBLE_EQ(cost.ManageFee, c.glf);
        EXPECT_DOUBLE_EQ(cost.Profit, c.lr);
        const auto& tree = cost.CalcTree;
        EXPECT_EQ(tree.FindByCode("OLD"), nullptr);
        EXPECT_DOUBLE_EQ(tree.GetTotalByCode("RGF"), c.labour);
        EXPECT_DOUBLE_EQ(tree.GetTotalByCode("CLF"), c.material);
        EXPECT_DOUBLE_EQ(tree.GetTotalByCode("JXF"), c.machine);
        EXPECT_DOUBLE_EQ(tree.GetTotalByCode("GLF"), c.glf);
        EXPECT_DOUBLE_EQ(tree.GetTotalByCode("LR"), c.lr);
        EXPECT_DOUBLE_EQ(tree.GetTotalByCode("HJ"), c.total);
        // The cost columns read the same figures through the tree.
        EXPECT_DOUBLE_EQ(cost.GetCostValue("GLF", false), c.glf);
        // The fee program does not change the fee system.
        EXPECT_EQ(cost.GetCostSysID(), c.program);
    }
}

// A norm item priced again keeps its fee lines and takes the new values: the tree equals
// one built afresh, for the same program, after a change of figures, after a switch to
// another program, and when a line was edited or given a child meanwhile.
TEST(FeeCalc, PricingAgainGivesTheTreeOfAFreshRun) {
    siblingtest::TPrecisionStore prec(3, 2, 2, false);
    TFeeCalcMod fee;
    fee.ProjectOptions = &prec.options;
    // Builds the reference result: it copies the quantity and cost record, then empties the copied
    // tree so that no earlier line can be reused. It reads the item as it stands at the call, so
    // the step must already have been applied.
    auto fresh = [&](const iodata::TBQItem& from) {
        iodata::TBQItem copy;
        copy.Kind = 5;
        copy.Quantity = from.Quantity;
        copy.CostCalc() = from.CostCalc();
        copy.CostCalc().CalcTree.Clear();
        fee.CalcRationFees(&copy);
        return copy.CostCalc().CalcTree;
    };
    iodata::TBQItem item;
    item.Kind = 5;
    item.Quantity = 2;
    auto& cost = item.CostCalc();
    cost.Labour = 100;
    cost.Machine = 50;
    cost.SetCostSysID(1);
    // The steps build on one another: labour stays 33.33 after the switch to program 2, and the
    // last three reach into a tree that the earlier runs have filled, so they cannot come first.
    const std::function<void()> steps[] = {
        [] {},
        [&] { cost.Labour = 33.33; },
        [&] { cost.SetCostSysID(2); },
        [&] { cost.CalcTree.Top(1)->Name = "edited"; },
        [&] { cost.CalcTree.Top(0)->AddChild("X", "child"); },
        [&] { cost.CalcTree.Top(cost.CalcTree.TopCount() - 1)->Rate = 3; },
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i]();
        ASSERT_TRUE(fee.CalcRationFees(&item));
        EXPECT_TRUE(cost.CalcTree == fresh(item)) << i;
    }
}

// Both calls that return a result answer false for a null item. CalcBranchFees returns nothing and
// accepts null for the cost stream and the reference tree.
TEST(FeeCalc, NullItemIsRefused) {
    TFeeCalcMod fee;
    EXPECT_FALSE(fee.CalcRationFees(nullptr));
    EXPECT_FALSE(fee.ResolveFeeSystem(nullptr, 1, 120));
    fee.CalcBranchFees(120, nullptr, nullptr, true, 10, ""); // nothing to do, no crash
}

// The quantity is chosen so that the order of rounding shows: 109.5 × 0.3335 = 36.518 would give
// 36.52, not the 36.57 expected here.
TEST(FeeCalc, QuantityIsRoundedBeforeTheTotal) {
    siblingtest::TPrecisionStore prec(3, 2, 2);
    TFeeCalcMod fee;
    fee.ProjectOptions = &prec.options;
    iodata::TBQItem item;
    item.Kind = 5;
    item.Quantity = 0.3335; // 0.334 at three decimals
    item.CostCalc().Labour = 100;
    item.CostCalc().SetCostSysID(3); // GLF 6 %, LR 3.5 % on labour + machine
    ASSERT_TRUE(fee.CalcRationFees(&item));
    // Labour 100 plus GLF 6 plus LR 3.5, with the other cost figures not set.
    EXPECT_DOUBLE_EQ(item.Price, 109.5);
    EXPECT_DOUBLE_EQ(item.Total, 36.57); // 109.5 × 0.334 = 36.573
}

// result is what ResolveFeeSystem returns, resolved the program ID it leaves in the cost record.
// The two go together: true comes with a nonzero ID, false with 0.
struct ResolveCase {
    const char* what;
    int kind, id;
    bool result;
    int resolved;
    // Makes a kind 5 row behave like a division: no program, and its amounts cleared.
    bool direct = false;
};

// Kinds 5 and 6 fall back to program 1 when the ID names no program; kinds 1 and 3 have no
// fallback and end at 0.
const ResolveCase kResolveCases[] = {
    {"norm item keeps a known program", 5, 2, true, 2},
    {"norm item without program gets the default", 5, 0, true, 1},
    {"norm item with an unknown program gets the default", 5, 99, true, 1},
    {"resource row like a norm item", 6, 0, true, 1},
    {"bill item keeps a known program", 3, 2, true, 2},
    {"bill item drops an unknown program", 3, 99, false, 0},
    {"division without program", 1, 0, false, 0},
    {"direct-entry norm item is summed by its total", 5, 0, false, 0, true},
};

TEST(FeeCalc, ResolveFeeSystem) {
    for (const auto& c : kResolveCases) {
        SCOPED_TRACE(c.what);
        TFeeCalcMod fee;
        iodata::TBQItem item;
        item.Kind = c.kind;
        item.DirectFlag = c.direct;
        item.CostCalc().Labour = 12;
        // Labour and a tree line are both seeded, so the checks can tell a cleared figure from one
        // that was never set.
        item.CostCalc().CalcTree.AddTop("RGF")->Value = 12;
        EXPECT_EQ(fee.ResolveFeeSystem(&item, c.id, 120), c.result);
        EXPECT_EQ(item.CostCalc().GetCostSysID(), c.resolved);
        // Rows that are summed start from zero amounts; norm items keep their figures.
        EXPECT_DOUBLE_EQ(item.CostCalc().Labour, c.kind < 5 || c.direct ? 0 : 12);
        // The tree keeps its line in both cases, even where the amounts are cleared.
        EXPECT_EQ(item.CostCalc().CalcTree.TopCount(), 1u);
    }
}

// An empty program list is accepted and takes the default away too, so a kind 5 row has nothing to
// fall back to. Pricing still succeeds but gives 0 although labour is 10.
TEST(FeeCalc, NoProgramsLeavesNormItemsWithoutFeeSystem) {
    TFeeCalcMod fee;
    ASSERT_TRUE(fee.SetPrograms({}));
    iodata::TBQItem item;
    item.Kind = 5;
    item.Quantity = 2;
    item.CostCalc().Labour = 10;
    EXPECT_FALSE(fee.ResolveFeeSystem(&item, 1, 120));
    EXPECT_EQ(item.CostCalc().GetCostSysID(), 0);
    ASSERT_TRUE(fee.CalcRationFees(&item));
    EXPECT_DOUBLE_EQ(item.Price, 0); // no line reads the cost record
    EXPECT_DOUBLE_EQ(item.Total, 0);
    EXPECT_DOUBLE_EQ(item.CostCalc().CalcTree.GetTotalByCode("HJ"), 0);
}

// ID 0 and a repeated ID are refused and the number of programs stays as it was. An accepted list
// replaces the old one as a whole: once program 7 is set, program 1 can no longer be found.
TEST(FeeCalc, SetProgramsRefusesMissingOrRepeatedIDs) {
    TFeeCalcMod fee;
    const auto before = fee.Programs().size();
    EXPECT_FALSE(fee.SetPrograms({{0, "零", {}}}));
    EXPECT_FALSE(fee.SetPrograms({{4, "甲", {}}, {4, "乙", {}}}));
    EXPECT_EQ(fee.Programs().size(), before);
    EXPECT_TRUE(fee.SetPrograms({{7, "市政工程", {{"RGF", "人工费", "", 0, true}}}}));
    ASSERT_NE(fee.FindProgram(7), nullptr);
    EXPECT_EQ(fee.FindProgram(1), nullptr);
}

// The list is emptied before it is filled, so the entry added beforehand is not among the three.
TEST(FeeCalc, CostSysListGivesNamesWithIDs) {
    TFeeCalcMod fee;
    rtl::TStringList list;
    list.Add("stale");
    fee.GetCostSysList(list, 120);
    ASSERT_EQ(list.Count(), 3);
    const std::pair<const char*, int> expected[] = {{"建筑工程", 1}, {"装饰装修工程", 2}, {"土石方工程", 3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i], expected[i].first);
        // The ID travels in the object slot as an integer cast to a pointer; cast it back, never
        // dereference it.
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(list.Objects(i)), expected[i].second);
    }
}

// The lines build on one another: FBFX 5000 and GF 150.02 make 5150.02, the base of SJ, and adding
// 463.50 gives GCZJ 5613.52. GF is based on the RGF line already in the root tree, which must stay
// unchanged.
TEST(FeeCalc, RootSummaryIsRecomputedNotAccumulated) {
    siblingtest::TPrecisionStore prec(3, 2, 2);
    TFeeCalcMod fee;
    fee.ProjectOptions = &prec.options;
    iodata::TCostCalcStream root;
    root.CalcTree.AddTop("RGF", "人工费")->Value = 1000.10;
    root.CalcTree.AddTop("HJ", "合计")->Value = 5000;
    iodata::TCalcTree ref;
    // The second pass starts from the output of the first; accumulating would turn FBFX into
    // 10000.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        fee.CalcBranchFees(120, &root, &ref, true, 5000, "");
        EXPECT_DOUBLE_EQ(root.CalcTree.GetTotalByCode("FBFX"), 5000);
        EXPECT_DOUBLE_EQ(root.CalcTree.GetTotalByCode("GF"), 150.02); // 15 % of 1000.10 = 150.015
        EXPECT_DOUBLE_EQ(root.CalcTree.GetTotalByCode("SJ"), 463.5);  // 9 % of 5150.02 = 463.5018
        EXPECT_DOUBLE_EQ(root.CalcTree.GetTotalByCode("GCZJ"), 5613.52);
        // The seeded RGF and HJ plus the four computed lines; appending on the second run would
        // give more.
        EXPECT_EQ(root.CalcTree.TopCount(), 6u);
    }
    EXPECT_DOUBLE_EQ(root.CalcTree.GetTotalByCode("RGF"), 1000.10);
    EXPECT_TRUE(ref.Empty());
}

// With a fee code, the call writes a single HJ line holding the rounded amount. The second call
// must leave 10 there, not 1244.57.
TEST(FeeCalc, FeeDivisionGetsItsTotal) {
    siblingtest::TPrecisionStore prec(3, 2, 2);
    TFeeCalcMod fee;
    fee.ProjectOptions = &prec.options;
    iodata::TCostCalcStream division;
    fee.CalcBranchFees(120, &division, nullptr, true, 1234.567, "AQFHWMSG");
    EXPECT_DOUBLE_EQ(division.CalcTree.GetTotalByCode("HJ"), 1234.57);
    fee.CalcBranchFees(120, &division, nullptr, true, 10, "AQFHWMSG");
    EXPECT_DOUBLE_EQ(division.CalcTree.GetTotalByCode("HJ"), 10);
    EXPECT_EQ(division.CalcTree.TopCount(), 1u);
}

// No program is set on the item, so pricing uses the default: 100 + 10 + 5 = 115 per unit, and
// 230.00 for quantity 2.
TEST(FeeCalc, FeeViewListsTheItemsFeeLines) {
    siblingtest::TPrecisionStore prec(3, 2, 2);
    TFeeCalcMod fee;
    fee.ProjectOptions = &prec.options;
    auto view = fee.CreateFeeForm();
    ASSERT_NE(view, nullptr);
    auto* list = dynamic_cast<siblings::TFeeListView*>(view.get());
    ASSERT_NE(list, nullptr);
    iodata::TBQItem item;
    item.Kind = 5;
    item.Quantity = 2;
    item.CostCalc().Labour = 100;
    ASSERT_TRUE(fee.CalcRationFees(&item));
    view->SetFeeItem(&item);
    ASSERT_EQ(list->Lines().size(), 7u);
    // The fields are code, name, rate and amount, separated by tabs. GLF shows its amount per
    // unit, while HJ shows the total for the quantity.
    EXPECT_EQ(list->Lines()[4], "GLF\t管理费\t10\t10.00");
    EXPECT_EQ(list->Lines()[6], "HJ\t合计\t0\t230.00");
    view->SetFeeItem(nullptr);
    EXPECT_TRUE(list->Lines().empty());
}

} // namespace

// ---- the calculation-base editor

namespace {

// The callback fires once for accepted text and not at all after a cancel or a refusal; a refusal
// shows one message, a cancel none. Outer spaces are trimmed, inner ones kept, and empty text is a
// valid answer. Equal numbers of brackets are not enough: one that closes before it opens is
// refused.
TEST(FeeCalcEditCalcBase, AnswersTheCheckedTextOnOK) {
    // Must outlive the table below, which stores its c_str pointer.
    const std::string tooLong(501, 'A');
    struct Case {
        const char* typed; // nullptr: keep the text handed over
        int result;
        const char* answered; // nullptr: nothing answered
        bool told;
    } cases[] = {
        {nullptr, vcl::mrOk, "RGF+JXF", false},
        {"  (RGF + CLF) * 1.5 ", vcl::mrOk, "(RGF + CLF) * 1.5", false},
        {"人工费*80%", vcl::mrOk, "人工费*80%", false},
        {"", vcl::mrOk, "", false},
        {"RGF+CLF", vcl::mrCancel, nullptr, false},
        {"(RGF+CLF", vcl::mrOk, nullptr, true},
        {"RGF)+(CLF", vcl::mrOk, nullptr, true},
        {"RGF+", vcl::mrOk, nullptr, true},
        {"RGF;DROP", vcl::mrOk, nullptr, true},
        {tooLong.c_str(), vcl::mrOk, nullptr, true},
    };
    siblings::TFeeCalcMod fees;
    for (const auto& c : cases) {
        // New for each case, so the message count at the end belongs to that case alone.
        common::TScriptedDialogService dialogs;
        common::TDialogServiceGuard guard{dialogs};
        std::string shown, caption;
        // Takes the place of the user: it reads the text handed over before typing its own, then
        // sets the modal result. A failed ASSERT in here leaves the lambda, not the test.
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            caption = form.Caption();
            auto* edit = form.Find<vcl::TEdit>("edtBase");
            ASSERT_NE(edit, nullptr);
            shown = edit->Text();
            if (c.typed) edit->SetText(c.typed);
            form.SetModalResult(c.result);
        });
        int answers = 0;
        std::string answered;
        fees.EditCalcBase("RGF+JXF", [&](vcl::TComponent* sender, const std::string& text) {
            EXPECT_NE(sender, nullptr);
            answered = text;
            ++answers;
        });
        // A std::string cannot be built from a null pointer, so the case that types nothing is
        // labelled with a dash.
        const std::string what = c.typed ? c.typed : "-";
        EXPECT_EQ(caption, "计算基础") << what;
        EXPECT_EQ(shown, "RGF+JXF") << what;
        EXPECT_EQ(answers, c.answered ? 1 : 0) << what;
        if (c.answered) {
            EXPECT_EQ(answered, c.answered) << what;
        }
        EXPECT_EQ(dialogs.Texts(common::TMsgKind::Information).size(), c.told ? 1u : 0u) << what;
    }
}

} // namespace
