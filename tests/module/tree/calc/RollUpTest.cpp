// Roll-up through the tree manager: bill items under each price and total mode, price locks,
// repeated roll-ups, rows not collected, sub-divisions, and the fee-tree merge.
#include "CalcFixture.h"

using namespace quantor;
namespace c = quantor::bqcol;

namespace {

// root / D1 / B1 (quantity 3) / R1, R2 (100 each, quantity 1); no fee module, so the norm
// items keep their stored values.
class BillItemRollUp : public ::testing::Test {
protected:
    // Called by each test instead of a constructor, because the subtype of B1 differs between
    // tests and has to be set before the tree is filled.
    void Build(int subType = 0) {
        root = b.bill.AddRoot();
        d1 = b.Add(root, 1, "D1");
        b1 = b.Add(d1, 3, "B1", [&](iodata::TBQItem& i) {
            i.Quantity = 3;
            i.SubType = subType;
            // This price has three decimals and does not match the children, so a price that was
            // recalculated can be told from one that was kept.
            i.Price = 50.005;
        });
        for (const char* code : {"R1", "R2"})
            ids.push_back(b.Add(b1, 5, code, [](iodata::TBQItem& i) {
                i.Quantity = 1;
                i.Total = 100;
                i.Price = 100;
                i.CostCalc().Labour = 40;
                // HJ is the norm item's sum line and RGF an ordinary fee line; the roll-up treats
                // the two differently, as the fee-tree test shows.
                i.CostCalc().CalcTree.AddTop("RGF", "人工费")->Value = 40;
                i.CostCalc().CalcTree.AddTop("HJ", "合计")->Value = 100;
            }));
        b.Fill(false);
    }
    calctest::CalcBill b;
    std::string root, d1, b1;
    std::vector<std::string> ids;
};

TEST_F(BillItemRollUp, PriceAndTotalByMode) {
    struct Case {
        int priceMode, totalMode;
        double price, total;
    };
    // The children sum to 200, and 200 / 3 = 66.667. Price mode 0 rounds this to 66.67 and mode 1
    // cuts it to 66.66. Total mode 0 multiplies that price by 3, giving 200.01 or 199.98, while
    // mode 1 takes the children's sum of 200.
    const Case cases[] = {
        {0, 0, 66.67, 200.01}, {1, 0, 66.66, 199.98}, {0, 1, 66.67, 200}, {1, 1, 66.66, 200}};
    Build();
    for (const Case& k : cases) {
        b.man.UnitPriceMode = k.priceMode;
        b.man.TotalMode = static_cast<std::uint8_t>(k.totalMode);
        b.man.SumNode(b.Node(b1), 2, true);
        EXPECT_DOUBLE_EQ(b.Price(b1), k.price) << k.priceMode << "/" << k.totalMode;
        EXPECT_DOUBLE_EQ(b.Total(b1), k.total) << k.priceMode << "/" << k.totalMode;
        EXPECT_DOUBLE_EQ(b.Total(d1), k.total);
        EXPECT_DOUBLE_EQ(b.Total(root), k.total);
        // SumNode only collects the changed items. This call writes the rows, so it has to come
        // before the cell is read, and it empties the collection for the next case.
        EXPECT_EQ(b.man.RefreshChangedRows(), 3) << "the bill item, its division and the root";
        EXPECT_EQ(b.Cell(b1, c::Total), rtl::FormatFixed(k.total, 2));
        // Reads the record back from the table, since the item in memory would not show whether it
        // was saved.
        auto stored = b.bill.table->LoadItem(b1);
        EXPECT_DOUBLE_EQ(stored->Total, k.total) << "saved";
    }
}

// The total comes from the locked price, 50.005 * 3 = 150.015, rounded to 150.02, and not from the
// children's 200.
TEST_F(BillItemRollUp, PriceLockedItemKeepsItsPrice) {
    Build(iodata::stPriceLocked);
    b.man.SumNode(b.Node(b1), 0, true);
    EXPECT_DOUBLE_EQ(b.Price(b1), 50.005);
    EXPECT_DOUBLE_EQ(b.Total(b1), 150.02);
    EXPECT_DOUBLE_EQ(b.Item(b1)->CostCalc().Labour, 80); // the costs still add up
}

// Each roll-up has to clear the node's costs and fee lines before adding its children; otherwise
// labour would stand at 240 after three rounds instead of 80.
TEST_F(BillItemRollUp, RepeatedRollUpsDoNotAddUp) {
    Build();
    for (int round = 0; round < 3; ++round)
        b.man.SumNode(b.Node(b1), 2, true);
    for (const std::string& id : {b1, d1, root}) {
        const auto& cost = b.Item(id)->CostCalc();
        EXPECT_DOUBLE_EQ(cost.Labour, 80) << id;
        EXPECT_DOUBLE_EQ(cost.CalcTree.GetTotalByCode("RGF"), 80) << id;
        EXPECT_DOUBLE_EQ(cost.CalcTree.GetTotalByCode("HJ"), 200) << id; // unscaled
    }
}

TEST_F(BillItemRollUp, FeeTreeScalesByTheChildQuantity) {
    Build();
    b.Item(ids[0])->Quantity = 2.5;
    b.man.SumNode(b.Node(b1), 0, true);
    const auto& tree = b.Item(b1)->CostCalc().CalcTree;
    // RGF is multiplied by each child's quantity, 100 + 40 = 140, but HJ is added as it stands,
    // 100 + 100.
    EXPECT_DOUBLE_EQ(tree.GetTotalByCode("RGF"), 40 * 2.5 + 40);
    EXPECT_DOUBLE_EQ(tree.GetTotalByCode("HJ"), 200);
    EXPECT_DOUBLE_EQ(b.Item(b1)->CostCalc().Labour, 140);
}

TEST_F(BillItemRollUp, NotCollectedNormItemAddsNothing) {
    Build();
    b.Item(ids[1])->NotCollect = true;
    b.man.RecountTree();
    ASSERT_TRUE(b.CalcList({ids[0]}));
    // Only one norm item is left: 100 / 3 = 33.33, and 33.33 * 3 = 99.99, so the lost cent carries
    // up to the root.
    EXPECT_DOUBLE_EQ(b.Price(b1), 33.33);
    EXPECT_DOUBLE_EQ(b.Total(b1), 99.99);
    EXPECT_DOUBLE_EQ(b.Total(root), 99.99);
}

// The price is normally the sum divided by the quantity, so zero needs its own result instead of a
// division by zero.
TEST_F(BillItemRollUp, QuantityZeroGivesPriceAndTotalZero) {
    Build();
    b.Item(b1)->Quantity = 0;
    b.man.SumNode(b.Node(b1), 0, true);
    EXPECT_DOUBLE_EQ(b.Price(b1), 0);
    EXPECT_DOUBLE_EQ(b.Total(b1), 0);
}

// B1 rises to 100, but the roll-up leaves S1 at its stored 7, and D1 and the root add up that 7.
TEST(RollUp, SubDivisionIsNotResummedButItsStoredTotalCounts) {
    calctest::CalcBill b;
    const std::string root = b.bill.AddRoot();
    const std::string d1 = b.Add(root, 1, "D1");
    const std::string s1 = b.Add(d1, 2, "S1", [](iodata::TBQItem& i) { i.Total = 7; });
    const std::string b1 = b.Add(s1, 3, "B1", [](iodata::TBQItem& i) { i.Quantity = 1; });
    b.Add(b1, 5, "R1", [](iodata::TBQItem& i) {
        i.Quantity = 1;
        i.Total = 100;
    });
    b.Fill(false);
    ASSERT_TRUE(b.CalcList({b1}));
    EXPECT_DOUBLE_EQ(b.Total(b1), 100);
    EXPECT_DOUBLE_EQ(b.Total(s1), 7);
    EXPECT_DOUBLE_EQ(b.Total(d1), 7);
    EXPECT_DOUBLE_EQ(b.Total(root), 7);
}

TEST(RollUp, EmptyListTouchesNothingAndRootAloneRollsUp) {
    calctest::CalcBill b;
    const std::string root = b.bill.AddRoot();
    const std::string d1 = b.Add(root, 1, "D1", [](iodata::TBQItem& i) { i.Total = 5; });
    b.Fill();
    quantor::TNodeList empty;
    // The root still shows 0 although D1 holds 5, which proves that an empty list starts no
    // roll-up and no fee calculation.
    EXPECT_FALSE(b.man.CalcNodeList(empty, true, {}, false));
    EXPECT_DOUBLE_EQ(b.Total(root), 0);
    EXPECT_EQ(b.fee.CountOf("CalcBranchFees"), 0);
    ASSERT_TRUE(b.CalcList({root}));
    EXPECT_DOUBLE_EQ(b.Total(root), 5);
    // The root's fee line is 3 % above its total: 5 * 1.03 = 5.15.
    EXPECT_DOUBLE_EQ(b.Item(root)->CostCalc().CalcTree.GetTotalByCode("GCZJ"), 5.15);
    EXPECT_EQ(b.fee.LastOf("CalcBranchFees"), "CalcBranchFees 0|1|5|");
    (void)d1;
}

} // namespace
