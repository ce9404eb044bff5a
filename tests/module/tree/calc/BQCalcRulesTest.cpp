// Pure arithmetic of the recalculation: bill-item price and total by mode, fee-tree merging,
// additional fees, the MAX split and the counter report.
#include "tree/BQCalcRules.h"
#include "frame/AppFuncs.h"

#include <gtest/gtest.h>

using namespace quantor;

namespace {

const TRound R2 = [](double v) { return RoundTo(2, v); };

struct SumsCase {
    bool locked;
    int priceMode, totalMode;
    double t, p, q, current;
    double price, total;
};

TEST(BillItemSums, UnitPriceAndTotalFollowTheModes) {
    // Two norm items of 100 under a bill item of quantity 3; P holds each one's 100 / 3.
    const SumsCase cases[] = {
        {false, 0, 0, 200, 66.66, 3, 0, 66.67, 200.01},      // price from T, total from price
        {false, 1, 0, 200, 66.66, 3, 0, 66.66, 199.98},      // price from P
        {false, 0, 1, 200, 66.66, 3, 0, 66.67, 200},         // total from T
        {false, 2, 0, 200, 66.66, 3, 12.5, 12.5, 37.5},      // other price mode keeps the price
        {false, 0, 0, 200, 200, 0, 9, 0, 0},                 // quantity 0: price 0, total 0
        {false, 0, 1, 200, 200, 0, 9, 0, 200},               // ... but total mode 1 keeps T
        {true, 0, 0, 200, 66.66, 3, 50.005, 50.005, 150.02}, // price locked
    };
    for (const SumsCase& c : cases) {
        const TBillSums s =
            BillItemSums(c.locked, c.priceMode, c.totalMode, c.t, c.p, c.q, c.current, R2, R2);
        EXPECT_DOUBLE_EQ(s.Price, c.price) << c.priceMode << "/" << c.totalMode << " locked " << c.locked;
        EXPECT_DOUBLE_EQ(s.Total, c.total) << c.priceMode << "/" << c.totalMode << " locked " << c.locked;
    }
}

TEST(DirectItemTotal, PriceElseRateOfTheQuantity) {
    EXPECT_DOUBLE_EQ(DirectItemTotal(3, 2.5, 40, R2), 7.5);
    EXPECT_DOUBLE_EQ(DirectItemTotal(1234.56, 0, 3.5, R2), 43.21);
    EXPECT_DOUBLE_EQ(DirectItemTotal(0, 10, 10, R2), 0);
}

TEST(MergeCalcTree, TotalLineUnscaledOthersScaledAndRoundedChildrenByRate) {
    iodata::TCalcTree dest;
    dest.AddTop("RGF", "人工费")->Value = 1;
    iodata::TCalcTree src;
    src.AddTop("RGF", "人工费")->Value = 1.111;
    src.AddTop("HJ", "合计")->Value = 10.005;
    iodata::TCalcNode* glf = src.AddTop("GLF", "管理费");
    glf->Value = 2;
    iodata::TCalcNode* part = glf->AddChild("GLF1", "其中");
    part->Value = 3;
    part->Rate = 50;

    MergeCalcTree(dest, src, 3, R2);
    MergeCalcTree(dest, src, 3, R2);

    EXPECT_DOUBLE_EQ(dest.GetTotalByCode("RGF"), 1 + 2 * 3.33);
    EXPECT_DOUBLE_EQ(dest.GetTotalByCode("HJ"), 2 * 10.005); // neither scaled nor rounded
    EXPECT_DOUBLE_EQ(dest.GetTotalByCode("GLF"), 12);
    EXPECT_DOUBLE_EQ(dest.GetTotalByCode("GLF1"), 9); // 3 × 3 × 50 % twice
    ASSERT_EQ(dest.TopCount(), 3u);
    EXPECT_EQ(dest.FindByCode("GLF1")->Parent()->Code, "GLF");
    EXPECT_DOUBLE_EQ(dest.FindByCode("GLF1")->Rate, 50);

    ZeroCalcTreeValues(dest);
    EXPECT_EQ(dest.NodeCount(), 4u);
    EXPECT_DOUBLE_EQ(dest.GetTotalByCode("HJ"), 0);
    EXPECT_DOUBLE_EQ(dest.GetTotalByCode("GLF1"), 0);
}

iodata::TBQRatAddiFeeItem Fee(const std::string& code, double rate, int baseKind = 0) {
    iodata::TBQRatAddiFeeItem f;
    f.Code = code;
    f.Rate = rate;
    f.LabourRate = 100;
    f.BaseKind = baseKind;
    return f;
}

TEST(CalcAddiFees, FeesOnFeesUseTheRoundedSumOfTheOtherLabourAmounts) {
    iodata::TBQRatAddiFeeStream fees;
    fees.Items = {Fee("ZJF-1", 3.333), Fee("ZJF-0", 10), Fee("ZJF-2", 6.667)};
    const double total = CalcAddiFees(fees, 100, 80, R2);
    EXPECT_DOUBLE_EQ(fees.Items[0].LabourAmount, 3.33);
    EXPECT_DOUBLE_EQ(fees.Items[2].LabourAmount, 6.67);
    EXPECT_DOUBLE_EQ(fees.Items[1].LabourAmount, 1); // 10 % of 10.00
    EXPECT_DOUBLE_EQ(total, 1);
}

TEST(CalcAddiFees, BaseKindOneIsChargedOnTheBaseKindZeroLabourAmounts) {
    iodata::TBQRatAddiFeeStream fees;
    fees.Items = {Fee("ZJF-1", 10), Fee("ZJF-0", 50), Fee("ZJF-3", 20, 1)};
    fees.Items[1].LabourAmount = 4; // not all zero: not precomputed, its old amount enters S0
    CalcAddiFees(fees, 100, 80, R2);
    // S0 = 10 (ZJF-1) + 4 (ZJF-0 as it stood); ZJF-3 itself is of base kind 1.
    EXPECT_DOUBLE_EQ(fees.Items[2].LabourAmount, RoundTo(2, 0.2 * (10 + 4)));
    EXPECT_DOUBLE_EQ(fees.Items[1].LabourAmount, 5); // 50 % of S1 = 10
}

TEST(SplitMaxCalcBase, ArgumentsBetweenTheFirstMarks) {
    std::string a, b;
    ASSERT_TRUE(SplitMaxCalcBase("MAX(A1, B1 )", a, b));
    EXPECT_EQ(a, "A1");
    EXPECT_EQ(b, "B1");
    ASSERT_TRUE(SplitMaxCalcBase("MAX(A1*2,3+B1)*10", a, b));
    EXPECT_EQ(a, "A1*2");
    EXPECT_EQ(b, "3+B1");
    EXPECT_FALSE(SplitMaxCalcBase("MAX(A1)", a, b));
    EXPECT_FALSE(SplitMaxCalcBase("A1,B1)", a, b));
}

TEST(StatTextOf, LinesWithCountsAndTotal) {
    EXPECT_EQ(StatTextOf(2, 5, 1, 12), "分部节点    : 2\r\n清单节点    : 5\r\n工程内容节点: 1\r\n"
                                       "子目节点    : 12\r\n----------------\r\n总计        : 20");
}

} // namespace

namespace {

// A fee tree with repeated codes, nested lines, codes longer than the index's key and more
// lines than its small array holds.
iodata::TCalcTree IndexedTree(int extra) {
    iodata::TCalcTree t;
    iodata::TCalcNode* a = t.AddTop("RGF", "人工费");
    a->AddChild("GLF", "管理费")->AddChild("RGF", "again");
    t.AddTop("GLF", "second");
    t.AddTop("ZJF-1-LONGCODE", "long");
    t.AddTop("ZJF-1-LONGCODX", "long too");
    for (int i = 0; i < extra; ++i)
        t.AddTop("X" + std::to_string(i), "more");
    return t;
}

} // namespace

TEST(CalcTreeIndex, FindsTheNodeFindByCodeFinds) {
    for (int extra : {0, 40}) {
        iodata::TCalcTree t = IndexedTree(extra);
        TCalcTreeIndex index(t);
        for (const char* code :
             {"RGF", "GLF", "ZJF-1-LONGCODE", "ZJF-1-LONGCODX", "X3", "X39", "LR", "", "ZJF-1-LONG"})
            EXPECT_EQ(index.Find(code), t.FindByCode(code)) << code << " " << extra;
        iodata::TCalcNode* added = t.Top(0)->AddChild("LR", "利润");
        index.Added(added);
        EXPECT_EQ(index.Find("LR"), added);
    }
}

// The indexed merge and the indexed sum give the figures of the plain ones, bit for bit.
TEST(CalcTreeIndex, IndexedMergeAndSumEqualThePlainOnes) {
    const TTotalRounding round{2, false};
    const TRound plain = [&](double v) { return round(v); };
    iodata::TCostCalcStream a, b, child;
    child.Labour = 10.004;
    child.Machine = -3.3333;
    child.ZJFAmounts[2] = 7.125;
    child.CalcTree = IndexedTree(3);
    child.CalcTree.Top(0)->Value = 1.235;
    child.CalcTree.Top(0)->Child(0)->Rate = 12.5;
    child.CalcTree.Top(0)->Child(0)->Value = 4.4449;
    TCalcTreeIndex index(b.CalcTree);
    for (double factor : {1.0, 2.5, 0.0, -1.75}) {
        iodata::SumCostCalc(a, child, factor, plain);
        MergeCalcTree(a.CalcTree, child.CalcTree, factor, plain);
        SumCostAmounts(b, child, factor, round);
        MergeCalcTree(b.CalcTree, index, child.CalcTree, factor, round);
        EXPECT_TRUE(a == b) << factor;
    }
}
