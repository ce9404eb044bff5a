// Norm items through the fee module, the whole-tree recalculation and its dialog, quantities,
// the counter report, and incremental recalculation against a full one.
#include "CalcFixture.h"
#include "common/RecordingProgressSink.h"

using namespace quantor;

namespace {

// root
//   D1
//     B1 (qty 3, ref A1)   R1 A1-1 (1.5), R2 A1-2 (2)
//     B2 (qty 10, ref B2X) C1 (content): R3 A2-1 (4), R4 resource row (7); R5 A2-2 not collected
//     X1 direct, base "A1", rate 5
//   D2 "QTCSF"
//     B3 (qty 2)           R6 direct norm item, price 50, qty 2; R7 A3-1 (0.5)
//     Y1 direct, base "MAX(A1,B2X)", rate 10
class SampleBill : public ::testing::Test {
protected:
    // Fill is left out of the constructor and called by each test, so that a test can choose
    // Fill(false) and run without the fee module.
    SampleBill() {
        // Costs are looked up by item code during pricing, so a test can change what a norm item
        // costs by replacing its entry here. The first argument is labour: the 12.5 of A1-2
        // reappears in the labour check on B1.
        b.usage.CostsByCode = {
            {"A1-1", calctest::Costs(10, 20, 3)},   {"A1-2", calctest::Costs(12.5, 7.25, 0)},
            {"A2-1", calctest::Costs(33.33, 1, 1)}, {"ZC1", calctest::Costs(0, 18.8, 0)},
            {"A2-2", calctest::Costs(100, 0, 0)},   {"A3-1", calctest::Costs(1, 2, 3)}};
        root = b.bill.AddRoot();
        // The number passed to Add is the row kind: 1 division, 3 bill item, 4 work content, 5
        // norm item, 6 resource row. The first argument is the parent's ID, so a parent has to be
        // added before its children.
        d1 = b.Add(root, 1, "D1");
        b1 = b.Add(d1, 3, "B1", Qty(3, [](iodata::TBQItem& i) { i.RefCode = "A1"; }));
        leaves.push_back(b.Add(b1, 5, "A1-1", Qty(1.5)));
        leaves.push_back(b.Add(b1, 5, "A1-2", Qty(2)));
        b2 = b.Add(d1, 3, "B2", Qty(10, [](iodata::TBQItem& i) { i.RefCode = "B2X"; }));
        const std::string c1 = b.Add(b2, 4, "C1");
        leaves.push_back(b.Add(c1, 5, "A2-1", Qty(4)));
        leaves.push_back(b.Add(c1, 6, "ZC1", Qty(7)));
        // NotCollect keeps this row out of B2's sum, yet it stays among the leaves, so the
        // incremental test also covers a change that must not move any parent.
        leaves.push_back(b.Add(b2, 5, "A2-2", Qty(1, [](iodata::TBQItem& i) { i.NotCollect = true; })));
        // No quantity is given here, because the calculation writes the amount of CalcBase into
        // Quantity. X1 therefore depends on B1, its sibling, and not on any child of its own.
        x1 = b.Add(d1, 3, "UBZJF000001", [](iodata::TBQItem& i) {
            i.DirectFlag = true;
            i.CalcBase = "A1";
            i.Rate = 5;
        });
        d2 = b.Add(root, 1, "QTCSF");
        b3 = b.Add(d2, 3, "B3", Qty(2));
        // This item is kept out of leaves because the incremental test changes those through
        // SetItemQuantity, while this one is changed through its Price.
        r6 = b.Add(b3, 5, "URZJF000001", Qty(2, [](iodata::TBQItem& i) {
                       i.DirectFlag = true;
                       i.Price = 50;
                   }));
        leaves.push_back(b.Add(b3, 5, "A3-1", Qty(0.5)));
        // The base names two bill items in the other division, so a change under either B1 or B2
        // may have to reach this row across the tree.
        y1 = b.Add(d2, 3, "UBZJF000002", [](iodata::TBQItem& i) {
            i.DirectFlag = true;
            i.CalcBase = "MAX(A1,B2X)";
            i.Rate = 10;
        });
    }
    // Builds a setter for Add that writes the quantity first and then runs more. Both are captured
    // by value because the lambda is used after Qty has returned.
    static std::function<void(iodata::TBQItem&)> Qty(double q,
                                                     std::function<void(iodata::TBQItem&)> more = {}) {
        return [q, more](iodata::TBQItem& i) {
            i.Quantity = q;
            // An omitted more is an empty std::function, and calling one throws
            // std::bad_function_call.
            if (more) more(i);
        };
    }
    calctest::CalcBill b;
    std::string root, d1, b1, b2, x1, d2, b3, r6, y1;
    // The order matters because tests pick entries by position: 0 is A1-1, 1 is A1-2, 2 is A2-1, 3
    // is ZC1, 4 is A2-2, and back() is A3-1 under B3.
    std::vector<std::string> leaves;
};

TEST_F(SampleBill, NormItemsArePricedByTheFeeModule) {
    b.Fill();
    b.man.CalcAll(false, false, false, false);
    iodata::TBQItem* r1 = b.Item(leaves[0]);
    // 10 + 20 + 3 = 33; GLF 3.3; LR 5 % of 36.3 = 1.815 -> 1.82; price 38.12.
    EXPECT_DOUBLE_EQ(r1->Price, 38.12);
    // The total uses the rounded price: 38.12 * 1.5 = 57.18, whereas the unrounded 38.115 would
    // give 57.17.
    EXPECT_DOUBLE_EQ(r1->Total, 57.18);
    EXPECT_DOUBLE_EQ(r1->CostCalc().ManageFee, 3.3);
    EXPECT_DOUBLE_EQ(r1->CostCalc().Profit, 1.82);
    EXPECT_DOUBLE_EQ(r1->CostCalc().RationPrice, 38.12);
    EXPECT_DOUBLE_EQ(r1->CostCalc().RationTotal, 57.18);
    // B1: the two norm items' totals over its quantity.
    const double t = 57.18 + b.Total(leaves[1]);
    // A1-2 costs 19.75; with GLF 1.98 and LR 1.09 its price is 22.82 and its total 45.64. B1's
    // price is then (57.18 + 45.64) / 3 = 34.27.
    EXPECT_DOUBLE_EQ(b.Price(b1), RoundTo(2, t / 3));
    // Each norm item's labour is multiplied by its quantity and rounded before it is added: 15 +
    // 25 = 40. Unlike the price, this sum is not divided by B1's quantity of 3.
    EXPECT_DOUBLE_EQ(b.Item(b1)->CostCalc().Labour, RoundTo(2, 10 * 1.5) + RoundTo(2, 12.5 * 2));
    EXPECT_DOUBLE_EQ(b.Item(b1)->CostCalc().CalcTree.GetTotalByCode("GLF"),
                     RoundTo(2, 3.3 * 1.5) + RoundTo(2, 2 * 1.98));
    // The fee division and the root got their fee lines; the not-collected row added nothing.
    EXPECT_DOUBLE_EQ(b.Item(d2)->CostCalc().CalcTree.GetTotalByCode("HJ"), b.Total(d2));
    EXPECT_DOUBLE_EQ(b.Item(root)->CostCalc().CalcTree.GetTotalByCode("GCZJ"),
                     RoundTo(2, b.Total(root) * 1.03));
    EXPECT_DOUBLE_EQ(b.Total(root), b.Total(d1) + b.Total(d2));
    EXPECT_DOUBLE_EQ(b.Total(d1), b.Total(b1) + b.Total(b2) + b.Total(x1));
    // A1 is the RefCode of B1, so X1's quantity is the whole total of B1, not its unit price.
    EXPECT_DOUBLE_EQ(b.Item(x1)->Quantity, b.Total(b1));
    EXPECT_DOUBLE_EQ(b.Item(y1)->Quantity, std::max(b.Total(b1), b.Total(b2)));
}

// With no fee module each pricing call returns false, and a full recalculation must leave the
// stored total of 11 alone and request no resource costs.
TEST_F(SampleBill, WithoutFeeModuleNormItemsKeepTheirValues) {
    b.Fill(false);
    b.Item(leaves[0])->Total = 11;
    EXPECT_FALSE(b.man.CalcRation(b.Item(leaves[0]), true, true));
    EXPECT_FALSE(b.man.ResolveCostSysID(b.Item(leaves[0]), true));
    EXPECT_FALSE(b.man.ApplyCostSys(b.Item(leaves[0]), true, true));
    b.man.CalcAll(false, false, false, false);
    EXPECT_DOUBLE_EQ(b.Total(leaves[0]), 11);
    EXPECT_EQ(b.usage.CountOf("FillRatCostRec"), 0);
}

// Changes one leaf at a time, recalculates only that leaf, takes a snapshot and compares it with a
// full recalculation. The changes pile up: A1-1 goes from 1.5 to 2.75, then A1-2 from 2 to 4, and
// so on, and each full run is the starting point for the next leaf.
TEST_F(SampleBill, IncrementalRecalculationMatchesAFullOne) {
    b.Fill();
    b.man.CalcAll(false, false, false, false);
    double step = 1.25;
    for (const std::string& id : leaves) {
        iodata::TBQItem* item = b.Item(id);
        ASSERT_TRUE(b.man.SetItemQuantity(item, item->Quantity + step, false, "")) << item->Code;
        // Without the second pass: the relations alone must reach the referring rows.
        ASSERT_TRUE(b.CalcList({id}, false));
        // The snapshot has to be taken before CalcAll, which overwrites the incremental figures.
        const auto incremental = b.Snapshot();
        b.man.CalcAll(false, false, false, false);
        EXPECT_EQ(incremental, b.Snapshot()) << "after changing " << item->Code;
        step += 0.75;
    }
    // The direct norm item through its price.
    b.Item(r6)->Price = 61.5;
    ASSERT_TRUE(b.CalcList({r6}));
    const auto incremental = b.Snapshot();
    b.man.CalcAll(false, false, false, false);
    EXPECT_EQ(incremental, b.Snapshot()) << "after changing the direct norm item";
}

TEST_F(SampleBill, SetItemQuantityGoesThroughTheHandler) {
    b.Fill();
    b.man.CalcAll(false, false, false, false);
    iodata::TBQItem* r1 = b.Item(leaves[0]);
    // CalcAll has already logged calls, so the log is emptied to make the counts below cover
    // SetItemQuantity alone.
    b.usage.ClearCalls();
    EXPECT_FALSE(b.man.SetItemQuantity(r1, 1.5, false, "")) << "same quantity";
    EXPECT_EQ(b.usage.CountOf("SetRationQuantity"), 0);

    // The quantity is rounded before the handler and the total see it: 2 * 38.12 = 76.24, while
    // 2.00049 would give 76.26. The expression entry keeps the unrounded value.
    EXPECT_TRUE(b.man.SetItemQuantity(r1, 2.00049, false, "1+1"));
    EXPECT_EQ(b.usage.LastOf("SetRationQuantity"), "SetRationQuantity " + r1->ID + "|2");
    EXPECT_DOUBLE_EQ(r1->Total, RoundTo(2, 2 * 38.12));
    ASSERT_EQ(r1->Express().GetCount(), 1u);
    EXPECT_EQ(r1->Express().Items[0].Express, "1+1");
    EXPECT_DOUBLE_EQ(r1->Express().Items[0].Value, 2.00049);
    EXPECT_EQ(b.usage.CountOf("FillRatCostRec"), 0) << "the resource costs are not refilled";

    // With KeepQtyExpr set, a new quantity that comes with an empty expression leaves the old text
    // in place.
    b.man.KeepQtyExpr = true;
    EXPECT_TRUE(b.man.SetItemQuantity(r1, 3, false, ""));
    EXPECT_EQ(r1->Express().Items[0].Express, "1+1");

    // When the handler refuses, the call returns false and the item keeps the 3 from the previous
    // step.
    b.usage.RefuseQuantity = true;
    EXPECT_FALSE(b.man.SetItemQuantity(r1, 4, false, ""));
    EXPECT_DOUBLE_EQ(r1->Quantity, 3);
}

TEST_F(SampleBill, QuantityExpressionsAreDividedByTheUnitFactor) {
    b.Fill();
    iodata::TBQItem* r1 = b.Item(leaves[0]);
    r1->Unit = "100m2";
    r1->Express().Add("200+50");
    iodata::TBQItem* direct = b.Item(r6);
    direct->Express().Add("99");
    // The last argument makes quantities come from their expressions. The unit 100m2 gives the
    // factor 100, so 200+50 becomes 250 / 100 = 2.5; the direct item ignores its expression 99 and
    // stays at 2.
    b.man.CalcAll(false, false, false, true);
    EXPECT_DOUBLE_EQ(r1->Quantity, 2.5);
    EXPECT_DOUBLE_EQ(direct->Quantity, 2);
}

TEST_F(SampleBill, ReapplyQuantitiesOffersZeroToListedNormItems) {
    b.Fill();
    b.man.CalcAll(false, false, false, false);
    rtl::TStringList ids;
    ids.Add(leaves[0]);
    ids.Add(b1); // not a norm item: ignored
    b.usage.ClearCalls();
    // The single handler call carries 0 instead of the current 1.5. The zero also has to reach the
    // parent: B1 is left with A1-2 alone, 45.64 / 3 = 15.21.
    b.man.ReapplyQuantities(ids);
    EXPECT_EQ(b.usage.CountOf("SetRationQuantity"), 1);
    EXPECT_EQ(b.usage.LastOf("SetRationQuantity"), "SetRationQuantity " + leaves[0] + "|0");
    EXPECT_DOUBLE_EQ(b.Total(leaves[0]), 0);
    EXPECT_DOUBLE_EQ(b.Price(b1), RoundTo(2, b.Total(leaves[1]) / 3));
    // The table's OnlyCalcSave flag must be off again once the recalculation is over.
    EXPECT_FALSE(b.bill.table->OnlyCalcSave());
}

TEST_F(SampleBill, PriceChangeRecalculatesTheListedNormItems) {
    b.Fill();
    b.man.CalcAll(false, false, false, false);
    // Only the cost source changes here; the item still holds its old figures until
    // CalcForPriceChange fetches the new ones.
    b.usage.CostsByCode["A3-1"] = calctest::Costs(10, 2, 3);
    rtl::TStringList ids;
    ids.Add(leaves.back());
    b.man.CalcForPriceChange(ids);
    const auto incremental = b.Snapshot();
    b.man.CalcAll(false, false, false, false);
    EXPECT_EQ(incremental, b.Snapshot());
    rtl::TStringList none;
    // An empty list has no expectation of its own: the test fails here only if the call throws or
    // crashes.
    b.man.CalcForPriceChange(none);
}

TEST_F(SampleBill, StatTextCountsTheKinds) {
    b.Fill();
    std::string text;
    b.man.GetStatText(text);
    // The root is in no count, so 16 nodes give 15. The five bill items include the direct rows X1
    // and Y1, and the seven norm items include the resource row ZC1 and the row that is not
    // collected.
    EXPECT_EQ(text, "分部节点    : 2\r\n清单节点    : 5\r\n工程内容节点: 1\r\n子目节点    : 7\r\n"
                    "----------------\r\n总计        : 15");
}

TEST(StatText, EmptyTreeGivesZeroCounts) {
    calctest::CalcBill b;
    b.bill.Load();
    std::string text;
    b.man.GetStatText(text);
    EXPECT_EQ(text, "分部节点    : 0\r\n清单节点    : 0\r\n工程内容节点: 0\r\n子目节点    : 0\r\n"
                    "----------------\r\n总计        : 0");
}

// While the item is being priced, NormLabour holds the Labour value 10; afterwards the stored 99
// and 98 must be back. Costs are not refilled for this subtype, so the values set here are the
// ones used.
TEST(NormItem, SuperHeightReductionKeepsItsSecondPriceSet) {
    calctest::CalcBill b;
    const std::string root = b.bill.AddRoot();
    const std::string r = b.Add(root, 5, "CG-1", [](iodata::TBQItem& i) {
        i.SubType = iodata::stHeightReduce;
        i.Quantity = 1;
        auto& c = i.CostCalc();
        c.Labour = 10;
        c.NormLabour = 99;
        c.NormMaterial = 98;
    });
    b.Fill();
    double seen = 0;
    // The fixture's handler is copied before it is replaced, because the wrapper would call itself
    // if it went through b.fee.CalcRationHandler.
    auto price = b.fee.CalcRationHandler;
    b.fee.CalcRationHandler = [&](iodata::TBQItem* item) {
        seen = item->CostCalc().NormLabour;
        return price(item);
    };
    EXPECT_TRUE(b.man.CalcRation(b.Item(r), true, false));
    EXPECT_DOUBLE_EQ(seen, 10);
    EXPECT_DOUBLE_EQ(b.Item(r)->CostCalc().NormLabour, 99);
    EXPECT_DOUBLE_EQ(b.Item(r)->CostCalc().NormMaterial, 98);
    EXPECT_EQ(b.usage.CountOf("FillRatCostRec"), 0);
}

// The number after the dash selects the slot counted from one, so ZJF-3 fills index 2. With eight
// slots, 0 and 9 fall outside and fill none, but FeeItemTotal is set in each case.
TEST(NormItem, FeeItemSetsItsCodesAmount) {
    struct Case {
        std::string code;
        int slot; // -1: none
    };
    for (const Case& k : {Case{"ZJF-3", 2}, Case{"ZJF-0", -1}, Case{"ZJF-9", -1}}) {
        calctest::CalcBill b;
        const std::string root = b.bill.AddRoot();
        const std::string r = b.Add(root, 5, k.code, [](iodata::TBQItem& i) {
            i.SubType = iodata::stAddiFee;
            i.Quantity = 1;
            i.CostCalc().Labour = 7;
        });
        b.Fill();
        b.man.CalcRation(b.Item(r), true, true);
        const auto& c = b.Item(r)->CostCalc();
        EXPECT_DOUBLE_EQ(c.FeeItemTotal, 7) << k.code;
        // All eight slots are checked, so an amount written to a wrong neighbour shows up as well.
        for (int s = 0; s < 8; ++s)
            EXPECT_DOUBLE_EQ(c.ZJFAmounts[static_cast<std::size_t>(s)], s == k.slot ? 7 : 0) << k.code;
        EXPECT_EQ(b.fee.CountOf("ResolveFeeSystem"), 0) << "fee items are not prepared";
    }
}

TEST(NormItem, RegionCategoryPresetsTheManagementFee) {
    calctest::CalcBill b;
    const std::string root = b.bill.AddRoot();
    const std::string r = b.Add(root, 5, "A1-1", [](iodata::TBQItem& i) { i.Quantity = 1; });
    b.Fill();
    iodata::TRatCostRec rec = calctest::Costs(1, 0, 0);
    rec.RegionPrices = {10, 20, 30, 40};
    rec.RegionFactor = 0.5;
    b.usage.CostsByCode["A1-1"] = rec;
    b.Item(r)->CostCalc().RegionAddends = {1, 2, 3, 4};
    double preset = -1;
    // This handler records the fee as pricing finds it and builds no fee tree, which is why
    // ManageFee ends at 0.
    b.fee.CalcRationHandler = [&](iodata::TBQItem* item) {
        preset = item->CostCalc().ManageFee;
        return true;
    };
    b.man.RegionCategory = 3;
    b.man.CalcRation(b.Item(r), true, false);
    EXPECT_DOUBLE_EQ(b.Item(r)->CostCalc().RegionPrice, 30);
    // Category 3 picks the third entry of each list: price 30 times factor 0.5 plus addend 3 gives
    // 18.
    EXPECT_DOUBLE_EQ(preset, 30 * 0.5 + 3);
    EXPECT_DOUBLE_EQ(b.Item(r)->CostCalc().ManageFee, 0) << "replaced by the fee tree's GLF";
    // Category 0 selects no region, and the price left by the previous run must be cleared.
    b.man.RegionCategory = 0;
    b.man.CalcRation(b.Item(r), true, false);
    EXPECT_DOUBLE_EQ(b.Item(r)->CostCalc().RegionPrice, 0);
}

// A bill of `records` rows: the root and divisions.
struct DialogCase {
    // Counts the root too, so the loop in the test adds records - 1 divisions.
    int records;
    // Passed as CalcAll's third argument: when true the dialog appears from 30 records on,
    // otherwise only above 100.
    bool from30;
    bool shown;
};

TEST(CalcAll, ProgressDialogThresholds) {
    const DialogCase cases[] = {{29, true, false},   {30, true, true},   {30, false, false},
                                {100, false, false}, {101, false, true}, {101, true, true}};
    for (const DialogCase& k : cases) {
        calctest::CalcBill b;
        const std::string root = b.bill.AddRoot();
        for (int i = 1; i < k.records; ++i)
            b.Add(root, 1, "D" + std::to_string(i));
        b.Fill();
        bool busyInside = false;
        // Busy can only be seen while CalcAll runs, so it is sampled from inside a fee callback.
        b.fee.CalcBranchHandler = [&](iodata::TCostCalcStream*, iodata::TCalcTree*, double,
                                      const std::string&) { busyInside = b.man.Busy; };
        common::TRecordingProgressSink sink;
        // The guard is declared after the sink and so is destroyed first, which keeps the sink
        // alive for as long as it is installed.
        common::TProgressSinkGuard guard(sink);
        EXPECT_TRUE(b.man.CalcAll(false, false, k.from30, false));
        EXPECT_EQ(sink.Count(common::TProgressEventKind::Show), k.shown ? 1 : 0)
            << k.records << " " << k.from30;
        if (k.shown) {
            const auto& shown = sink.Events().front().State;
            EXPECT_EQ(shown.Title, "全部重算...");
            EXPECT_EQ(shown.Info, "正在计算...");
            EXPECT_TRUE(shown.StayOnTop);
            EXPECT_EQ(sink.Last()->Max, k.records);
            EXPECT_EQ(sink.Count(common::TProgressEventKind::Close), 1);
            EXPECT_GE(sink.Count(common::TProgressEventKind::ProcessEvents), 1);
        }
        EXPECT_TRUE(busyInside);
        EXPECT_FALSE(b.man.Busy);
        EXPECT_FALSE(b.man.ProgressDialog->Visible());
        EXPECT_FALSE(b.bill.table->OnlyCalcSave());
    }
}

// An exception from the fee module must reach the caller, and the busy flag, the save flag and the
// grid update must all be undone on the way out.
TEST(CalcAll, FailureLeavesTheManagerIdle) {
    calctest::CalcBill b;
    const std::string root = b.bill.AddRoot();
    b.Add(root, 5, "A1-1", [](iodata::TBQItem& i) { i.Quantity = 1; });
    b.Fill();
    b.fee.CalcRationHandler = [](iodata::TBQItem*) -> bool {
        throw std::runtime_error("fee program broken");
    };
    EXPECT_THROW(b.man.CalcAll(false, false, true, false), std::runtime_error);
    EXPECT_FALSE(b.man.Busy);
    EXPECT_FALSE(b.bill.table->OnlyCalcSave());
    // EndUpdate returning false means that no update was open to be ended.
    EXPECT_TRUE(b.grid.EndUpdate() == false) << "no update left open";
}

TEST(RowAccessors, NodeItemAndEditContext) {
    calctest::CalcBill b;
    const std::string root = b.bill.AddRoot();
    const std::string x = b.Add(root, 3, "X", [](iodata::TBQItem& i) { i.DirectFlag = true; });
    b.Fill();
    auto* row = static_cast<treelist::TdxTreeListNode*>(b.Node(x)->GridRow);
    iodata::TIoMemNode* node = nullptr;
    iodata::TBQItem* item = nullptr;
    EXPECT_FALSE(b.man.GetNodeItem(nullptr, node, item));
    EXPECT_TRUE(b.man.GetNodeItem(row, node, item));
    EXPECT_EQ(item, b.Item(x));

    treelist::TdxTreeList* grid = nullptr;
    bool direct = false;
    std::uint8_t kind = 0;
    int column = 0;
    b.grid.SetFocusedColumnIndex(-1);
    // The check runs only if the grid accepted -1 as its focused column.
    if (b.grid.FocusedColumnIndex() < 0) {
        EXPECT_FALSE(b.man.GetEditContext(row, grid, direct, kind, column, item));
        // The grid is set even though the call fails, so a false result does not mean the output
        // arguments are untouched.
        EXPECT_EQ(grid, &b.grid);
    }
    b.grid.SetFocusedColumnIndex(quantor::bqcol::Quantity);
    EXPECT_TRUE(b.man.GetEditContext(row, grid, direct, kind, column, item));
    EXPECT_TRUE(direct);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(column, quantor::bqcol::Quantity);
    EXPECT_FALSE(b.man.GetEditContext(nullptr, grid, direct, kind, column, item));
}

} // namespace
