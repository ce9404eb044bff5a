// The module's answers to the host's runtime calls, through the contract as the host calls
// them: page activation, text commands, the busy query, the grid font, locating an item, the
// two phases of an option change and clearing prices.
#include "HostCallsFixture.h"

#include "common/RecordingProgressSink.h"
#include "iodata/ResSumTable.h"
#include "tree/BQTypes.h"

#include <algorithm>
#include <ostream>

namespace commandstest {
namespace {

// root
//   d1
//     b1 (quantity 2)
//       r1 direct norm item, 1 × 50
//       r2 direct norm item, 2 × 10
//   d2
class HostCalls : public HostCallsFixture {
protected:
    // Parents are added before children, because a child needs its parent's ID. The project is not
    // opened yet, so a derived fixture can still change the stored items. No totals are stored
    // here; a test that needs them recalculates or stores its own.
    void SetUp() override {
        root = Add("0", quantor::ikRoot, 0);
        d1 = Add(root, quantor::ikBranch, 1);
        b1 = Add(d1, quantor::ikBQ, 1, Quantity(2));
        r1 = Add(b1, quantor::ikRation, 1, Direct(1, 50));
        r2 = Add(b1, quantor::ikRation, 2, Direct(2, 10));
        d2 = Add(root, quantor::ikBranch, 2);
    }
    std::string root, d1, b1, r1, r2, d2;
};

// ---- activation

TEST_F(HostCalls, ActivateReadsTheModesAgainAndTakesTheKeysUntilDeactivate) {
    Open();
    // Set only after Open, so the module opened without them and the values expected below must
    // come from Activate. The texts mean "bidding" and "class three area", hence tsBidding and
    // category 3.
    vars.Values = {{"BZZT", "投标"}, {"DQLB", "三类地区"}};
    ASSERT_EQ(usage.Views.size(), 2u);
    FocusItem(b1);
    // Drops what opening and focusing showed, leaving only what Activate shows.
    for (UsageView* view : usage.Views)
        view->Shown.clear();
    std::vector<int> moveFlags;
    bill->OnMoveStateChanged = [&](vcl::TComponent*, int flags) { moveFlags.push_back(flags); };

    EXPECT_TRUE(harness.Module()->Activate());
    // The host learns what the focused row can do as the page becomes current.
    EXPECT_FALSE(moveFlags.empty());
    // Exactly one notice since the fixture was built, so opening sends none and activation sends
    // one.
    EXPECT_EQ(schemes.Changed, std::vector<quantor::TIntfMod*>{bill});
    EXPECT_EQ(Man().TenderState, quantor::tsBidding);
    EXPECT_EQ(bill->MainForm()->GetTenderState(), quantor::tsBidding);
    EXPECT_EQ(bill->RegionCategory, 3);
    for (UsageView* view : usage.Views)
        EXPECT_EQ(view->Shown, std::vector<std::string>{b1});
    EXPECT_TRUE(harness.Document().OnModuleKeyDown.Assigned());
    // The handler has to be bound to the bill module itself, as the document is shared with the
    // siblings.
    EXPECT_EQ(harness.Document().OnModuleKeyDown.Object(), bill);

    EXPECT_TRUE(harness.Module()->Deactivate());
    // A page that is no longer current must not go on receiving the document's keys.
    EXPECT_FALSE(harness.Document().OnModuleKeyDown.Assigned());
}

// ---- text commands

TEST_F(HostCalls, CalcRollsAChangedPriceUpThroughTheHostsRecalculation) {
    Open();
    ASSERT_EQ(harness.Module()->ExecCommand("CALC", 0, 0), 1);
    // 1 × 50 + 2 × 10 = 70.
    EXPECT_DOUBLE_EQ(Item(b1)->Total, 70);
    // Interaction is off for the whole recalculation and comes back on after it, each switch made
    // once.
    EXPECT_EQ(hostLog, (std::vector<std::string>{"interactive off", "recalculate -1", "interactive on"}));

    // Only r1 changes. Its parents must follow: 1 × 60 + 2 × 10 = 80 in b1, d1 and the root.
    Item(r1)->SetPrice(60);
    ASSERT_TRUE(Item(r1)->Save());
    FocusItem(d1);
    ASSERT_NE(feeView, nullptr);
    // Emptied so that the last entry read below belongs to the second CALC.
    feeView->Items.clear();
    ASSERT_EQ(harness.Module()->ExecCommand("CALC", 0, 0), 1);
    for (const std::string& id : {b1, d1, root}) {
        EXPECT_DOUBLE_EQ(Item(id)->Total, 80) << id;
        EXPECT_DOUBLE_EQ(Stored(id)->Total, 80) << id;
    }
    // The price follows from the total: 80 over b1's quantity of 2.
    EXPECT_DOUBLE_EQ(Item(b1)->Price, 40);
    // The fee view ends on the focused item (a refocus during the recalculation may show it
    // once more).
    ASSERT_FALSE(feeView->Items.empty());
    EXPECT_EQ(feeView->Items.back(), d1);
}

TEST_F(HostCalls, CommandsAreTrimmedAndCaseBlindMovesAreRefusedUntilBuiltAndAnUnknownOneIsLeftAlone) {
    Open();
    struct Case {
        const char* text;
        int answer;
        bool recalculates;
    };
    // Unknown and empty commands answer 1 just as CALC does, so the answer alone can't tell them
    // apart and the host's log decides. "MOVE UP" shows that inner spaces are kept, "CALCULATE"
    // that a matching beginning is not enough.
    const Case cases[] = {
        {"CALC", 1, true},      {"  calc\t", 1, true},   {"moveUp ", 0, false},
        {"MOVEDOWN", 0, false}, {"MoveLeft", 0, false},  {"MOVERIGHT", 0, false},
        {"MOVE UP", 1, false},  {"CALCULATE", 1, false}, {"", 1, false},
    };
    for (const Case& c : cases) {
        // Emptied for each command, or an earlier CALC would count for the ones after it.
        hostLog.clear();
        EXPECT_EQ(harness.Module()->ExecCommand(c.text, 7, 9), c.answer) << '"' << c.text << '"';
        const bool recalculated =
            std::find(hostLog.begin(), hostLog.end(), "recalculate -1") != hostLog.end();
        EXPECT_EQ(recalculated, c.recalculates) << '"' << c.text << '"';
    }
    // Nothing moves yet: the rows keep their order.
    EXPECT_EQ(Item(r1)->Seq, 1);
    EXPECT_EQ(Item(r2)->Seq, 2);
}

TEST_F(HostCalls, TheModuleIsBusyOnlyWhileTheWholeBillIsRecalculated) {
    Open();
    std::vector<bool> busy;
    // The fee sibling is called in the middle of a recalculation, which gives the test a point
    // from which to ask the module while it is working.
    fee.CalcBranchHandler = [&](iodata::TCostCalcStream*, iodata::TCalcTree*, double, const std::string&) {
        busy.push_back(harness.Module()->IsBusy());
    };
    EXPECT_FALSE(harness.Module()->IsBusy());
    ASSERT_EQ(harness.Module()->ExecCommand("CALC", 0, 0), 1);
    // Without this check a handler that was never called would pass the count below.
    ASSERT_FALSE(busy.empty());
    EXPECT_EQ(std::count(busy.begin(), busy.end(), false), 0);
    EXPECT_FALSE(harness.Module()->IsBusy());
}

TEST_F(HostCalls, FontStepsStayWithinTheGridsBounds) {
    Open();
    treelist::TdxTreeList& grid = Grid();
    grid.Font.Size = 12;
    harness.Module()->ChangeFontSize(2);
    EXPECT_EQ(grid.Font.Size, 14);
    grid.Font.Size = quantor::MaxGridFontSize - 1;
    harness.Module()->ChangeFontSize(2);
    // A step that would pass the bound is refused whole and not shortened: one below the maximum,
    // +2 leaves the size as it was instead of stopping at the maximum.
    EXPECT_EQ(grid.Font.Size, quantor::MaxGridFontSize - 1);
    grid.Font.Size = quantor::MinGridFontSize;
    harness.Module()->ChangeFontSize(-1);
    EXPECT_EQ(grid.Font.Size, quantor::MinGridFontSize);
}

// ---- locating an item

TEST_F(HostCalls, LocateExpandsToARowInACollapsedDivisionAndRefusesOtherObjects) {
    Open();
    Grid().FullCollapse();
    // Another row is selected beforehand, so the count of 1 below shows that locating replaces the
    // selection instead of adding to it.
    RowOf(d2)->SetSelected(true);
    std::unique_ptr<iodata::TBQItem> target = Stored(b1); // another object with the item's ID
    ASSERT_TRUE(target);
    EXPECT_TRUE(harness.Module()->LocateObject(0, target.get()));
    EXPECT_EQ(FocusedID(), b1);
    // Visible only if the collapsed rows above b1 were expanded.
    EXPECT_TRUE(RowOf(b1)->IsVisible());
    EXPECT_EQ(Grid().SelectionCount(), 1);
    EXPECT_TRUE(RowOf(b1)->Selected());

    iodata::TResSum resource; // the ID of a bill row, but a record of another table
    resource.ID = d2;
    iodata::TBQItem missing;
    missing.ID = "999999";
    EXPECT_FALSE(harness.Module()->LocateObject(0, &resource));
    EXPECT_FALSE(harness.Module()->LocateObject(0, &missing));
    EXPECT_FALSE(harness.Module()->LocateObject(0, nullptr));
    // The refused calls leave the focus alone. Had the resource been matched by its ID, the focus
    // would now be on d2.
    EXPECT_EQ(FocusedID(), b1);
}

// ---- option changes

// The small bill with enough divisions that a full recalculation shows its progress
// dialog, so that each one can be counted.
class HostOptions : public HostCalls {
protected:
    // The items and the stored precision must be written before Open, so that the module starts
    // from two digits and a later change to the store is a difference it can find.
    void SetUp() override {
        HostCalls::SetUp();
        // 28 more branches, which with d1 and d2 makes 30 under the root.
        for (int i = 3; i <= 30; ++i)
            Add(root, quantor::ikBranch, i);
        projectStore.WriteInteger("Precision", "Total", 2);
        projectStore.WriteInteger("Precision", "Price", 2);
        auto item = Items().LoadItem(r1);
        // Five decimals, so that each precision gives its own total: 1.23 at two digits, 1.2346 at
        // four, 1.23456 unrounded.
        item->Price = 1.23456;
        ASSERT_TRUE(item->Save());
        Open();
        ASSERT_EQ(Man().TotalDigits, 2);
    }
    // One progress dialog shown stands for one full recalculation.
    int Recalculations() const { return sink.Count(common::TProgressEventKind::Show); }

    common::TRecordingProgressSink sink;
    // Declared after sink, so the sink exists before the guard takes it and outlives the guard.
    common::TProgressSinkGuard sinkGuard{sink};
};

// One option and its new value. The value must differ from the one in force after Open, since the
// test expects applied to be false until phase 1.
struct OptionCase {
    const char* name;
    const char* section;
    const char* key;
    int value;
    bool recalculates;
    // What the tree manager (or the module) holds after phase 1.
    std::function<bool(const quantor::TInstBQ&)> applied;
};

class OptionChange : public HostOptions, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionChange, PhaseZeroComparesAndPhaseOneAppliesAndRecalculatesOnce) {
    const OptionCase& c = GetParam();
    const double before = Item(r1)->Total;
    // Writes to the store behind options, the same object the module was given, so the tree
    // manager's own copies are what is still old.
    projectStore.WriteInteger(c.section, c.key, c.value);

    harness.Module()->OptionsChanged(0, &options);
    // Phase 0 may only note that something changed; neither a recalculation nor the new value may
    // show yet.
    EXPECT_EQ(Recalculations(), 0);
    EXPECT_FALSE(c.applied(*bill)) << "phase 0 applied the option";

    harness.Module()->OptionsChanged(1, &options);
    EXPECT_TRUE(c.applied(*bill));
    EXPECT_EQ(Recalculations(), c.recalculates ? 1 : 0);
    // Options that don't enter the figures must leave the totals as they were.
    if (!c.recalculates) {
        EXPECT_DOUBLE_EQ(Item(r1)->Total, before);
    }
    // Phase 1 uses up the note left by phase 0, so a later phase 1 alone would not recalculate
    // again.
    EXPECT_FALSE(bill->CalcOptionsChanged);
    // The usage views get their decimals whichever option changed, so this holds for every case.
    for (UsageView* view : usage.Views) {
        EXPECT_EQ(view->TotalDecimals, quantor::GetTotalPrecision(&options.Precision()));
        EXPECT_EQ(view->PriceDecimals, quantor::GetPricePrecision(&options.Precision()));
        EXPECT_EQ(view->ResQtyDecimals, quantor::GetResQtyPrecision(&options.Precision()));
    }
}

// The first eight options enter the calculation and cost one recalculation each; the last three
// are applied without one.
INSTANTIATE_TEST_SUITE_P(
    ByOption, OptionChange,
    ::testing::Values(OptionCase{"TotalDigits", "Precision", "Total", 4, true,
                                 [](const quantor::TInstBQ& m) {
                                     // Tested through the formatted text, which shows that the
                                     // format follows the digits: two digits would give 1.23.
                                     return m.TreeMan->FormatTotal(1.23456) == "1.2346";
                                 }},
                      OptionCase{"FloatMode", "Precision", "FloatMode", 1, true,
                                 [](const quantor::TInstBQ& m) { return m.TreeMan->NoRounding; }},
                      OptionCase{"QtyDigits", "Precision", "Qty", 2, true,
                                 [](const quantor::TInstBQ& m) { return m.TreeMan->QtyDigits == 2; }},
                      OptionCase{"RateDigits", "Precision", "Rate", 4, true,
                                 [](const quantor::TInstBQ& m) { return m.TreeMan->RateDigits == 4; }},
                      OptionCase{"IncHalf", "ResUsage", "IncHalf", 0, true,
                                 [](const quantor::TInstBQ& m) { return m.IncHalf == 0; }},
                      OptionCase{"UnitPriceMode", "PriceCalc", "Unit", 1, true,
                                 [](const quantor::TInstBQ& m) { return m.TreeMan->UnitPriceMode == 1; }},
                      OptionCase{"TotalMode", "PriceCalc", "Total", 1, true,
                                 [](const quantor::TInstBQ& m) { return m.TreeMan->TotalMode == 1; }},
                      OptionCase{"MainResAsXHL", "MainRes", "AsXHL", 1, true,
                                 [](const quantor::TInstBQ& m) { return m.TreeMan->MainResAsXHL; }},
                      OptionCase{"HalfPrice", "ResSum", "HalfPrice", 1, false,
                                 [](const quantor::TInstBQ& m) { return m.TreeMan->LockHalfPrice == 1; }},
                      OptionCase{"MachPrice", "ResSum", "MachPrice", 1, false,
                                 [](const quantor::TInstBQ& m) { return m.TreeMan->LockMachPrice == 1; }},
                      OptionCase{"MainResAsChild", "MainRes", "AsChild", 1, false,
                                 [](const quantor::TInstBQ& m) { return m.TreeMan->MainResAsChild; }}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST_F(HostOptions, TheNewDigitsShowInTheRecalculatedTotals) {
    projectStore.WriteInteger("Precision", "Total", 4);
    harness.Module()->OptionsChanged(0, &options);
    harness.Module()->OptionsChanged(1, &options);
    // 1 × 1.23456 at four digits. With r2's 20 the cost under b1 is 21.2346; halved that is
    // 10.6173, so b1's price is 10.62.
    EXPECT_DOUBLE_EQ(Item(r1)->Total, 1.2346);
    EXPECT_DOUBLE_EQ(Stored(r1)->Total, 1.2346);
    // 21.2346 / 2 at two price decimals, times 2.
    EXPECT_DOUBLE_EQ(Stored(root)->Total, 21.24);

    // The stored four digits stay, but this mode turns rounding off, so all five decimals come
    // through.
    projectStore.WriteInteger("Precision", "FloatMode", 1);
    harness.Module()->OptionsChanged(0, &options);
    harness.Module()->OptionsChanged(1, &options);
    EXPECT_DOUBLE_EQ(Item(r1)->Total, 1.23456);
    // One for each pair of phases.
    EXPECT_EQ(Recalculations(), 2);
}

TEST_F(HostOptions, PhaseOneAloneAppliesWithoutRecalculatingAndOtherPhasesDoNothing) {
    // The store already holds 4, so the 2 read below shows that phases other than 0 and 1 don't
    // even apply options.
    projectStore.WriteInteger("Precision", "Total", 4);
    harness.Module()->OptionsChanged(2, &options);
    harness.Module()->OptionsChanged(-1, &options);
    EXPECT_EQ(Man().TotalDigits, 2);

    harness.Module()->OptionsChanged(1, &options);
    EXPECT_EQ(Man().TotalDigits, 4);
    // The digits are applied, but with no phase 0 before it nothing asked for a recalculation.
    EXPECT_EQ(Recalculations(), 0);

    // Unchanged options after that: phase 0 finds nothing, phase 1 recalculates nothing.
    harness.Module()->OptionsChanged(0, &options);
    // The tree manager now holds the same 4 digits as the store, so the comparison finds no
    // difference.
    EXPECT_FALSE(bill->CalcOptionsChanged);
    harness.Module()->OptionsChanged(1, &options);
    EXPECT_EQ(Recalculations(), 0);
}

// ---- clearing prices

// The small bill with figures, d1 70 = b1 (2 × 35) = r1 50 + r2 20.
class PriceBill : public HostCalls {
protected:
    // The figures go straight into the table, because the tests on this bill never ask for a
    // recalculation that would work them out.
    void SetUp() override {
        HostCalls::SetUp();
        auto set = [this](const std::string& id, double price, double total) {
            auto item = Items().LoadItem(id);
            item->Price = price;
            item->Total = total;
            ASSERT_TRUE(item->Save());
        };
        set(d1, 0, 70);
        set(b1, 35, 70);
        set(r1, 50, 50);
        set(r2, 10, 20);
    }
};

// Compared exactly, without a tolerance; the whole numbers used here have exact double values.
struct Figures {
    double quantity, price, total;
    bool operator==(const Figures&) const = default;
};
// GoogleTest picks this up to print the figures in a failure message in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const Figures& f) {
    return out << f.quantity << " × " << f.price << " = " << f.total;
}
Figures FiguresOf(const iodata::TBQItem& item) {
    return {item.Quantity, item.Price, item.Total};
}

struct ClearCase {
    const char* name;
    int mode;
    bool singleList;
    bool answer;
    Figures bill;
    bool normItemsKept;
    // Left empty in the case that deletes the norm items, where it is not read.
    Figures normItem; // r1, when kept
};

class ClearPrices : public PriceBill, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearPrices, ClearsBillItemsAndTheRowsBelowThemInTheBillGrid) {
    const ClearCase& c = GetParam();
    Open();
    // The split layout keeps norm items out of the bill grid, whose rows are rebuilt.
    Man().SetSingleList(c.singleList);
    ASSERT_EQ(harness.Module()->Reload("", "", false), 1);
    ASSERT_EQ(Man().SingleList, c.singleList);
    ASSERT_EQ(RowOf(r1) != nullptr, c.singleList);

    EXPECT_EQ(harness.Module()->ClearPrices(c.mode), c.answer);

    // Clearing works on bill items and what lies below them; the branch above keeps its 70, as
    // nothing is rolled up.
    EXPECT_DOUBLE_EQ(Item(d1)->Total, 70);
    EXPECT_DOUBLE_EQ(Stored(d1)->Total, 70);
    // Memory and table must agree, so each figure is checked in both.
    EXPECT_EQ(FiguresOf(*Item(b1)), c.bill);
    EXPECT_EQ(FiguresOf(*Stored(b1)), c.bill);
    for (const std::string& id : {r1, r2}) {
        if (c.normItemsKept) {
            ASSERT_NE(Item(id), nullptr);
            ASSERT_TRUE(Stored(id));
        } else {
            EXPECT_EQ(Item(id), nullptr);
            EXPECT_FALSE(Stored(id));
            EXPECT_EQ(RowOf(id), nullptr);
        }
    }
    if (c.normItemsKept) {
        EXPECT_EQ(FiguresOf(*Item(r1)), c.normItem);
        EXPECT_EQ(FiguresOf(*Stored(r1)), c.normItem);
        // In the split layout r1 survives in the tree and the table but still has no row here.
        EXPECT_EQ(RowOf(r1) != nullptr, c.singleList);
    }
    // The grid shows the tree as it now stands.
    ASSERT_NE(RowOf(b1), nullptr);
    EXPECT_TRUE(Man().Filled);
    // r1 and r2 are the two rows under b1; none remain when they were deleted or are kept out of
    // this grid.
    EXPECT_EQ(RowOf(b1)->Count(), c.singleList && c.normItemsKept ? 2 : 0);
}

// Modes 3 and 0 both leave every figure as it was and differ only in the answer: 3 is refused with
// false, 0 is accepted with true.
INSTANTIATE_TEST_SUITE_P(
    ByMode, ClearPrices,
    ::testing::Values(
        // The norm items go with their rows.
        ClearCase{"PricesAndRowsBelow", 1, true, true, {2, 0, 0}, false, {}},
        // Every row stays; below bill items the quantities go too.
        ClearCase{"PricesAndQuantitiesBelow", 2, true, true, {2, 0, 0}, true, {0, 0, 0}},
        // The lower list's norm items are not rows of the bill grid.
        ClearCase{"SplitLayoutKeepsNormItems", 1, false, true, {2, 0, 0}, true, {1, 50, 50}},
        ClearCase{"ModeThreeIsRefused", 3, true, false, {2, 35, 70}, true, {1, 50, 50}},
        ClearCase{"ModeZeroChangesNothing", 0, true, true, {2, 35, 70}, true, {1, 50, 50}}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace commandstest
