// The fee module writes the fee lines of the root and of the fee divisions ("QTCSF",
// "AQFHWMSG") into their cost records after the roll-up: they reach the project file with the
// rest of the record, and a recalculation of an unchanged bill then finds nothing to write.
#include "CalcFixture.h"

#include <sqlite3.h>

using namespace quantor;

namespace {

// The fee lines of a cost record, "CODE=value" each.
std::string FeeLines(const iodata::TBQItem& item) {
    std::string s;
    const auto& tree = item.CostCalc().CalcTree;
    for (std::size_t k = 0; k < tree.TopCount(); ++k)
        s += tree.Top(k)->Code + "=" + rtl::FormatFixed(tree.Top(k)->Value, 2) + ";";
    return s;
}

class FeeLinesSaved : public ::testing::Test {
protected:
    FeeLinesSaved() {
        b.usage.CostsByCode = {{"A1-1", calctest::Costs(10, 20, 3)}, {"A3-1", calctest::Costs(1, 2, 3)}};
        root = b.bill.AddRoot();
        const std::string d1 = b.Add(root, 1, "D1");
        const std::string b1 = b.Add(d1, 3, "B1", [](iodata::TBQItem& i) { i.Quantity = 3; });
        b.Add(b1, 5, "A1-1", [](iodata::TBQItem& i) { i.Quantity = 1.5; });
        for (const char* code : {"QTCSF", "AQFHWMSG"}) {
            const std::string d = b.Add(root, 1, code);
            const std::string bq =
                b.Add(d, 3, std::string("B-") + code, [](iodata::TBQItem& i) { i.Quantity = 2; });
            b.Add(bq, 5, "A3-1", [](iodata::TBQItem& i) { i.Quantity = 0.5; });
            feeDivisions.push_back(d);
        }
        b.FillIn(calctest::Layout::Classic);
    }
    iodata::TIoModule& Io() { return b.bill.module; }
    // CalcAll as the CALC command runs it: one undo group.
    void CalcInGroup() {
        ASSERT_TRUE(Io().BeginUndo(nullptr, 120, "全部重算"));
        ASSERT_TRUE(b.man.CalcAll(false, false, false, false));
        ASSERT_TRUE(Io().EndUndo()) << Io().LastError();
    }
    calctest::CalcBill b;
    std::string root;
    std::vector<std::string> feeDivisions;
};

} // namespace

TEST_F(FeeLinesSaved, TheFeeModulesLinesOfTheRootAndTheFeeDivisionsReachTheFile) {
    CalcInGroup();
    std::vector<std::string> ids = feeDivisions;
    ids.push_back(root);
    for (const std::string& id : ids) {
        SCOPED_TRACE(b.Item(id)->Code);
        const std::string inMemory = FeeLines(*b.Item(id));
        EXPECT_NE(inMemory.find(id == root ? "GCZJ=" : "HJ="), std::string::npos) << inMemory;
        auto stored = b.bill.table->LoadItem(id);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(FeeLines(*stored), inMemory);
        EXPECT_EQ(stored->Total, b.Item(id)->Total);
    }
}

TEST_F(FeeLinesSaved, RecalculatingAnUnchangedBillWritesNothingAndLeavesNoStep) {
    CalcInGroup();
    Io().ClearUndo();
    const int writes = sqlite3_total_changes(Io().Db());
    CalcInGroup();
    EXPECT_EQ(sqlite3_total_changes(Io().Db()), writes);
    EXPECT_FALSE(Io().CanUndo());
}
