// The root sums the fee divisions ("QTCSF", "AQFHWMSG") with the fee module's line ("HJ") in
// them: after an edit the root shows and stores what a full recalculation gives, at once and
// not one run later, and a second full recalculation changes no figure and writes nothing.
// Both ways of summing the root are run: the plain loop and the sums kept per child.
#include "CalcFixture.h"

#include <sqlite3.h>

using namespace quantor;

namespace {

struct TRootCase {
    const char* Name;
    std::size_t WideSumsFrom; // 0: the plain loop; 1: every division keeps its child sums
};

class FeeDivisionRoot : public ::testing::TestWithParam<TRootCase> {
protected:
    FeeDivisionRoot() {
        b.usage.CostsByCode = {{"A1-1", calctest::Costs(10, 20, 3)},
                               {"A3-1", calctest::Costs(1.11, 2.22, 3.33)}};
        root = b.bill.AddRoot();
        const std::string d1 = b.Add(root, 1, "D1");
        const std::string b1 = b.Add(d1, 3, "B1", [](iodata::TBQItem& i) { i.Quantity = 3; });
        leaves.push_back(b.Add(b1, 5, "A1-1", [](iodata::TBQItem& i) { i.Quantity = 1.5; }));
        for (const char* code : {"QTCSF", "AQFHWMSG"}) {
            const std::string d = b.Add(root, 1, code);
            const std::string bq =
                b.Add(d, 3, std::string("B-") + code, [](iodata::TBQItem& i) { i.Quantity = 2; });
            leaves.push_back(b.Add(bq, 5, "A3-1", [](iodata::TBQItem& i) { i.Quantity = 0.5; }));
            // An entered amount: it counts in the division's total but brings no "HJ" line, so
            // the division's "HJ" is right only once the fee module has written it.
            leaves.push_back(b.Add(d, 3, std::string("UBZJF-") + code, [](iodata::TBQItem& i) {
                i.DirectFlag = true;
                i.Quantity = 1;
                i.Price = 100;
            }));
            feeDivisions.push_back(d);
        }
        b.man.WideSumsFrom = GetParam().WideSumsFrom;
        b.FillIn(calctest::Layout::Classic);
    }
    iodata::TIoModule& Io() { return b.bill.module; }
    void CalcInGroup() {
        ASSERT_TRUE(Io().BeginUndo(nullptr, 120, "全部重算"));
        ASSERT_TRUE(b.man.CalcAll(false, false, false, false));
        ASSERT_TRUE(Io().EndUndo()) << Io().LastError();
    }
    // The root's total and fee lines.
    static std::string RootFigures(const iodata::TBQItem& item) {
        std::string s = "t=" + rtl::FormatFixed(item.Total, 2) + " tree:";
        const auto& tree = item.CostCalc().CalcTree;
        for (std::size_t k = 0; k < tree.TopCount(); ++k)
            s += " " + tree.Top(k)->Code + "=" + rtl::FormatFixed(tree.Top(k)->Value, 2);
        return s;
    }
    // The root's figures as the file holds them.
    std::string StoredRoot() {
        auto stored = b.bill.table->LoadItem(root);
        return stored ? RootFigures(*stored) : "<not stored>";
    }
    calctest::CalcBill b;
    std::string root;
    std::vector<std::string> leaves, feeDivisions;
};

TEST_P(FeeDivisionRoot, AfterAQuantityEditTheRootShowsAndStoresWhatAFullRecalculationGives) {
    CalcInGroup();
    double step = 1.25;
    for (const std::string& id : leaves) {
        iodata::TBQItem* item = b.Item(id);
        SCOPED_TRACE(item->Code);
        ASSERT_TRUE(Io().BeginUndo(nullptr, 120, "工程量"));
        ASSERT_TRUE(b.man.SetItemQuantity(item, item->Quantity + step, false, ""));
        ASSERT_TRUE(b.CalcList({id}));
        ASSERT_TRUE(Io().EndUndo()) << Io().LastError();
        const auto incremental = b.Snapshot();
        const std::string stored = StoredRoot();
        EXPECT_EQ(stored, RootFigures(*b.Item(root)));
        const double rootTotal = b.Total(root);
        double sum = 0;
        for (const std::string& d : feeDivisions) {
            EXPECT_DOUBLE_EQ(b.Item(d)->CostCalc().CalcTree.GetTotalByCode("HJ"), b.Total(d));
            sum += b.Total(d);
        }
        EXPECT_GT(rootTotal, sum);
        CalcInGroup();
        EXPECT_EQ(calctest::Differences(incremental, b.Snapshot()), std::vector<std::string>{});
        EXPECT_EQ(stored, StoredRoot());
        EXPECT_DOUBLE_EQ(b.Total(root), rootTotal);
        step += 0.75;
    }
}

TEST_P(FeeDivisionRoot, ASecondFullRecalculationChangesNoFigureAndWritesNothing) {
    CalcInGroup();
    Io().ClearUndo();
    const auto first = b.Snapshot();
    const std::string stored = StoredRoot();
    const int writes = sqlite3_total_changes(Io().Db());
    CalcInGroup();
    EXPECT_EQ(calctest::Differences(first, b.Snapshot()), std::vector<std::string>{});
    EXPECT_EQ(sqlite3_total_changes(Io().Db()), writes);
    EXPECT_FALSE(Io().CanUndo());
    EXPECT_EQ(StoredRoot(), stored);
}

INSTANTIATE_TEST_SUITE_P(BothSums, FeeDivisionRoot,
                         ::testing::Values(TRootCase{"PlainLoop", 0}, TRootCase{"KeptChildSums", 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
