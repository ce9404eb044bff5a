// Additional fees and super-height reduction on an opened bill: the requests reach the norm
// items they are meant for, the generated rows under the bill items follow every change,
// stay last, vanish with their fees, and cannot be deleted by hand.
#include "../props/PropsFixture.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "tree/BQAddiFeeRules.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using propstest::TBillBuilder;
using TNode = iodata::TIoMemNode;

// Builds one request record. Rate is a percentage of the base amount, and the three part rates 50
// + 30 + 20 split the resulting fee into labour, material and machine, so a fee of 100 carries 50
// of labour. An empty branch list leaves the fee unlimited; otherwise the IDs name the divisions
// it may reach.
iodata::TAddiFeeRec Fee(const std::string& code, double rate, std::vector<std::string> branches = {}) {
    iodata::TAddiFeeRec r;
    r.Code = code;
    r.Name = code == quantor::kFeeOnFeesCode ? "增加费的增加费" : "夜间施工增加费";
    r.Rate = rate;
    r.LabourRate = 50;
    r.MaterialRate = 30;
    r.MachineRate = 20;
    r.BranchIDs = std::move(branches);
    return r;
}

// Looks the node up by record ID at the time of the call. The tests call it again after an edit, a
// recalculation or an undo instead of keeping a node pointer across the change.
TNode* NodeOf(TBillBuilder& b, const std::string& name) {
    return b.Module().GetMemTree()->FindNode(b.ID(name));
}

// The generated container of a bill item, or nullptr.
TNode* Container(TNode* Bill) {
    // Searches the direct children alone and recognises the container by its generated name, so a
    // container deeper in the tree is not taken for this bill item's own. The first match wins.
    for (std::size_t i = 0; i < Bill->Count(); ++i)
        if (Bill->Child(i)->Item()->Name == quantor::kAddiFeeContentName) return Bill->Child(i);
    return nullptr;
}

// Rounds to two decimals so that sums built up in a different order compare equal despite
// floating-point residue; 12.344999 and 12.34 both give 12.34.
double Cents(double v) {
    return std::round(v * 100) / 100;
}

// The labour amounts of a norm item's fees of the code.
double FeeLabour(const iodata::TBQItem& Item, const std::string& Code) {
    // Adds up every entry with the code, since a norm item may hold several fees. A norm item
    // without such a fee gives 0, which the division tests below read as "the fee did not reach
    // it".
    double s = 0;
    for (const auto& f : Item.RatAddiFee().Items)
        if (f.Code == Code) s += f.LabourAmount;
    return s;
}

// Runs each test on the builder's standard bill, extended by a division nested inside D1. The
// nested branch S1 > B4 > N4 lets the tests tell a limit to an inner division from one to the
// whole of D1.
class AddiFeeTest : public ::testing::Test {
protected:
    // Adds the records from parent to child, as each names its parent by the name given to an
    // earlier one, and opens the bill last so that the tree includes them.
    void SetUp() override {
        iodata::TBQItem sub(&b.Items());
        sub.Kind = quantor::ikSubBranch;
        sub.Name = "场地工程";
        b.AddRecord("S1", "D1", sub);
        iodata::TBQItem bill(&b.Items());
        bill.Kind = quantor::ikBQ;
        bill.Code = bill.LibCode = "010101001";
        bill.Name = "平整场地";
        bill.Unit = "m2";
        bill.Quantity = 50;
        b.AddRecord("B4", "S1", bill);
        iodata::TBQItem norm(&b.Items());
        norm.Kind = quantor::ikRation;
        norm.Code = norm.LibCode = "A1-1";
        norm.Name = "人工平整场地";
        norm.Unit = "100m2";
        // In units of 100 m2, so 0.5 stands for the same 50 m2 as the bill item above it.
        norm.Quantity = 0.5;
        b.AddRecord("N4", "B4", norm);
        b.Open();
    }
    quantor::TBQTreeMan& Man() { return b.Man(); }
    TBillBuilder b;
};

// Compares each generated row with a sum taken independently from the norm items below the same
// bill item, then checks that the fees also raise the root total.
TEST_F(AddiFeeTest, FeeRowsSumTheNormFeesLastUnderEveryBillItem) {
    const double rootBefore = b.Item(b.ID("root"))->Total;
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10)}));
    double added = 0;
    for (const char* bill : {"B1", "B2", "B3"}) {
        TNode* node = NodeOf(b, bill);
        TNode* container = Container(node);
        ASSERT_NE(container, nullptr) << bill;
        // The container has to stay behind the norm items, so it is compared with the last child
        // and not merely found.
        EXPECT_EQ(container, node->LastChild()) << bill;
        ASSERT_EQ(container->Count(), 1u);
        const iodata::TBQItem& row = *container->Child(0)->Item();
        EXPECT_EQ(row.Code, "ZJF-1");
        EXPECT_EQ(row.SubType, iodata::stAddiFee);
        double labour = 0;
        std::vector<TNode*> nodes;
        node->AscLevelToList(nodes, false);
        // Rows with a subtype from stAddiFee upwards are left out: the expected sum must come from
        // the ordinary items, not from the generated rows being checked.
        for (TNode* n : nodes)
            if (n->Item()->SubType < iodata::stAddiFee) labour += FeeLabour(*n->Item(), "ZJF-1");
        // Without this, a fee that reached nothing would still pass the next comparison as 0
        // against 0.
        EXPECT_GT(labour, 0) << bill;
        EXPECT_EQ(Cents(row.CostCalc().Labour), Cents(labour)) << bill;
        // With a single row in the container, both totals must be the same amount.
        EXPECT_EQ(Cents(container->Item()->Total), Cents(row.Total)) << bill;
        added += row.Total;
    }
    EXPECT_GT(b.Item(b.ID("root"))->Total, rootBefore);
    b.CheckGrids("after the fees");
    (void)added;
}

// Typing a quantity recalculates along the edited path, while CalcAll goes over the whole bill.
// Both ways must give the same fee row and the same bill total, or the figures would shift at the
// next full recalculation.
TEST_F(AddiFeeTest, FeeRowFollowsAQuantityChangeAsAFullRecalculationDoes) {
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10)}));
    ASSERT_TRUE(b.Click(b.ID("N2")));
    ASSERT_TRUE(b.Type(b.RowOf(b.ID("N2")), quantor::bqcol::Quantity, "80"));
    // Fetched after the edit, as the change of quantity may have regenerated the row.
    TNode* row = Container(NodeOf(b, "B2"))->Child(0);
    const double incremental = row->Item()->CostCalc().Labour;
    // The comparison with N2 alone works because N2 is the norm item that supplies the fee labour
    // under B2.
    EXPECT_EQ(Cents(incremental), Cents(FeeLabour(*b.Item(b.ID("N2")), "ZJF-1")));
    const double bill = b.Item(b.ID("B2"))->Total;
    Man().CalcAll(false, false, false, false);
    // Looks the row up once more, so the check does not depend on the node having survived
    // CalcAll.
    EXPECT_EQ(Cents(Container(NodeOf(b, "B2"))->Child(0)->Item()->CostCalc().Labour), Cents(incremental));
    EXPECT_EQ(Cents(b.Item(b.ID("B2"))->Total), Cents(bill));
}

// A request replaces the whole set of fees, so an empty list is the way to remove them. The test
// covers the generated rows, the fee entries stored in the norm items and the total, including the
// nested B4 and N4.
TEST_F(AddiFeeTest, RemovingEveryFeeTakesTheRowsAndContainersAway) {
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10), Fee("ZJF-2", 5)}));
    const double withFees = b.Item(b.ID("root"))->Total;
    ASSERT_TRUE(Man().ApplyAddiFees({}));
    for (const char* bill : {"B1", "B2", "B3", "B4"})
        EXPECT_EQ(Container(NodeOf(b, bill)), nullptr) << bill;
    for (const char* norm : {"N1", "N2", "N3", "N4"})
        EXPECT_TRUE(b.Item(b.ID(norm))->RatAddiFee().Items.empty()) << norm;
    EXPECT_LT(b.Item(b.ID("root"))->Total, withFees);
    b.CheckGrids("after removing the fees");
}

// A fee on fees has no base when no other fee is applied, and it gets no row of its own. A
// container made for it would stay empty, so none may appear.
TEST_F(AddiFeeTest, FeesOnFeesAloneLeaveNoEmptyContainer) {
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-0", 3)}));
    for (const char* bill : {"B1", "B2", "B3", "B4"})
        EXPECT_EQ(Container(NodeOf(b, bill)), nullptr) << bill;
}

// Both fees arrive in one request, so the ordinary fee must be calculated before the fee on fees
// takes it as its base. With a ZJF-1 labour of 8, the second fee is 4 on that labour, and its
// labour part is 2.
TEST_F(AddiFeeTest, FeeOnFeesIsChargedOnTheFeesJustApplied) {
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10), Fee("ZJF-0", 50)}));
    const iodata::TBQItem& n1 = *b.Item(b.ID("N1"));
    // The norm item stores both fees, although the bill item shows a row for just one of them.
    ASSERT_EQ(n1.RatAddiFee().Items.size(), 2u);
    const double base = FeeLabour(n1, "ZJF-1");
    ASSERT_GT(base, 0);
    // 50 % of the other fees' labour, of which the labour share is 50 %.
    EXPECT_EQ(Cents(FeeLabour(n1, "ZJF-0")), Cents(base * 0.5 * 0.5));
    // No row for "ZJF-0": only the "ZJF-1" row under the bill item.
    ASSERT_EQ(Container(NodeOf(b, "B1"))->Count(), 1u);
}

// S1 lies inside D1, so the limit has to be compared with the inner divisions above a norm item
// and not just with the outermost one. The unlimited ZJF-1 supplies the base everywhere, so a zero
// below comes from the limit and not from a missing base.
TEST_F(AddiFeeTest, FeeOnFeesLimitedToANestedDivisionReachesIt) {
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10), Fee("ZJF-0", 50, {b.ID("S1")})}));
    EXPECT_GT(FeeLabour(*b.Item(b.ID("N4")), "ZJF-0"), 0);
    // N1 shares D1 with S1 but lies outside S1; a limit to the nested division must not widen to
    // its parent.
    EXPECT_EQ(FeeLabour(*b.Item(b.ID("N1")), "ZJF-0"), 0);
    EXPECT_EQ(FeeLabour(*b.Item(b.ID("N3")), "ZJF-0"), 0);
}

// B3 lies in D2 and B1 in D1. The limited fee must leave B1 without even an empty container.
TEST_F(AddiFeeTest, FeeLimitedToADivisionReachesOnlyItsNormItems) {
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10, {b.ID("D2")})}));
    EXPECT_EQ(Container(NodeOf(b, "B1")), nullptr);
    EXPECT_NE(Container(NodeOf(b, "B3")), nullptr);
}

// In this pricing mode the fee rows are direct children of the root, with no container between
// them. The mode is set before the fees are applied because it decides where the rows are
// generated.
TEST_F(AddiFeeTest, UnderTheNormMethodTheFeeRowsGoDirectlyUnderTheRoot) {
    b.Module().SetPricingMode(quantor::pmRation);
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10)}));
    TNode* root = NodeOf(b, "root");
    const iodata::TBQItem* last = root->LastChild()->Item();
    EXPECT_EQ(last->Code, "ZJF-1");
    EXPECT_EQ(last->SubType, iodata::stAddiFee);
    EXPECT_GT(last->Total, 0);
    ASSERT_TRUE(Man().ApplyAddiFees({}));
    // The last child is asked for again after the removal, since the earlier pointer belonged to
    // the fee row.
    EXPECT_NE(root->LastChild()->Item()->SubType, iodata::stAddiFee);
}

// The handler gets a null pointer when the request holds no fee on fees, and otherwise an array.
// Two fees with the code ZJF-0 are reported as an array of one, holding the later: "second/1".
// Each of the three requests gives exactly one report, so the removals are announced too.
TEST_F(AddiFeeTest, OnlyTheLastFeeOnFeesIsReported) {
    std::vector<std::string> reported;
    Man().OnRatAddiFeesChanged = [&](quantor::TBQTreeMan*, const iodata::TAddiFeeRecArray* fees) {
        reported.push_back(fees ? fees->at(0).Name + "/" + std::to_string(fees->size()) : "none");
    };
    iodata::TAddiFeeRec first = Fee("ZJF-0", 3), second = Fee("ZJF-0", 4);
    first.Name = "first";
    second.Name = "second";
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10), first, second}));
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10)}));
    ASSERT_TRUE(Man().ApplyAddiFees({}));
    EXPECT_EQ(reported, (std::vector<std::string>{"second/1", "none", "none"}));
}

TEST_F(AddiFeeTest, RecalculatingTheFocusedItemReportsItsFeeOnFees) {
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10), Fee("ZJF-0", 50)}));
    std::vector<std::string> reported;
    // Set after the fees are applied, so the log holds what the recalculation reports and not the
    // request itself.
    Man().OnRatAddiFeesChanged = [&](quantor::TBQTreeMan*, const iodata::TAddiFeeRecArray* fees) {
        reported.push_back(fees ? fees->at(0).Code : "none");
    };
    ASSERT_TRUE(b.Click(b.ID("N1")));
    b.Module().RecalcFocusedItem();
    EXPECT_EQ(reported, std::vector<std::string>{"ZJF-0"});
    ASSERT_TRUE(b.Click(b.ID("B1"))); // not a norm item: nothing
    b.Module().RecalcFocusedItem();
    EXPECT_EQ(reported.size(), 1u);
}

// A blank code is refused when a reduction is to be added, but a removal needs no code. The
// unchanged undo caption shows that the refused request left no undo step behind.
TEST_F(AddiFeeTest, AReductionRequestWithABlankCodeDoesNothingUnlessItRemoves) {
    iodata::TBQItem* item = b.Item(b.ID("N2"));
    // The reduction is based on norm items with this flag; without it the request with a valid
    // code would add no row either.
    item->IncFeeFlag = true;
    ASSERT_TRUE(item->Save());
    ASSERT_TRUE(b.Click(b.ID("N2")));
    const std::string caption = b.Io().UndoCaption();
    b.Module().ApplyHeightReduce(2, false, false, "  ", {}, 0, 0);
    EXPECT_EQ(b.Io().UndoCaption(), caption);
    b.Module().ApplyHeightReduce(2, false, false, "A1-1", {}, 0, 0);
    // Proves that there is a row to remove; otherwise the removal below would pass without doing
    // anything.
    ASSERT_EQ(NodeOf(b, "B2")->LastChild()->Item()->SubType, iodata::stHeightReduce);
    ASSERT_TRUE(b.Click(b.ID("N2")));
    b.Module().ApplyHeightReduce(2, false, true, "", {}, 0, 0);
    EXPECT_NE(NodeOf(b, "B2")->LastChild()->Item()->SubType, iodata::stHeightReduce);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 应用超高降效");
}

// The refusal must leave both the tree node and the stored record in place, and tell the user why.
TEST_F(AddiFeeTest, AFeeRowCannotBeDeletedByItself) {
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10)}));
    TNode* row = Container(NodeOf(b, "B1"))->Child(0);
    // Copied before the attempt, so the lookups below do not have to touch the node itself.
    const std::string id = row->ID();
    EXPECT_FALSE(Man().DeleteNodes(&b.Grid(), {row}, false));
    EXPECT_NE(b.Module().GetMemTree()->FindNode(id), nullptr);
    EXPECT_NE(b.Items().LoadItem(id), nullptr);
    const auto errors = b.Dialogs().Log();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().Text, "不能直接删除子目添加费或降效费用");
}

// The relation lists hold node pointers. Removing the fees takes the generated nodes away, so
// their entries must go as well, or a later pass over the lists would meet nodes that are no
// longer in the tree. After the removal, row serves merely as a key to search for.
TEST_F(AddiFeeTest, RebuiltRowsLeaveTheRelationLists) {
    ASSERT_TRUE(Man().ApplyAddiFees({Fee("ZJF-1", 10)}));
    TNode* row = Container(NodeOf(b, "B1"))->Child(0);
    Man().RefItems.Add(row);
    Man().NotCollectItems.Add(row);
    ASSERT_TRUE(Man().ApplyAddiFees({}));
    EXPECT_FALSE(Man().RefItems.Contains(row));
    EXPECT_FALSE(Man().NotCollectItems.Contains(row));
}

TEST_F(AddiFeeTest, ApplyingFeesIsOneUndoStep) {
    const double before = b.Item(b.ID("root"))->Total;
    // Goes through the module, so the request is recorded as an undo step; a single Undo must take
    // back the rows and the totals together.
    b.Module().ApplyAddiFees({Fee("ZJF-1", 10)});
    ASSERT_NE(Container(NodeOf(b, "B1")), nullptr);
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(Container(NodeOf(b, "B1")), nullptr);
    EXPECT_EQ(Cents(b.Item(b.ID("root"))->Total), Cents(before));
}

// Checks the arithmetic of the reduction row for separate labour, material and machine rates and
// for the combined labour and machine rate, then its removal and a request that finds no included
// norm item.
TEST_F(AddiFeeTest, ReductionRowTakesItsRatesOfTheIncludedNormItems) {
    for (const char* norm : {"N1"}) {
        iodata::TBQItem* item = b.Item(b.ID(norm));
        item->IncFeeFlag = true;
        ASSERT_TRUE(item->Save());
    }
    ASSERT_TRUE(b.Click(b.ID("N1")));
    ASSERT_TRUE(Man().ApplyHeightReduce(2, false, false, "A1-1", {}, 0, 0));
    TNode* bill = NodeOf(b, "B1");
    TNode* reduce = bill->LastChild();
    ASSERT_EQ(reduce->Item()->SubType, iodata::stHeightReduce);
    const iodata::TBQItem& n1 = *b.Item(b.ID("N1"));
    auto rt = [&](double v) { return Man().RoundTotal(v); };
    // The unit cost is rounded first, multiplied by the quantity and rounded again. The reduction
    // takes its base from these rounded totals, so leaving out the inner rounding could shift the
    // expected amounts by a cent.
    const double sl = rt(rt(n1.CostCalc().Labour) * n1.Quantity);
    const double sm = rt(rt(n1.CostCalc().Machine) * n1.Quantity);

    struct TCase {
        // The first four are the rates put into the row, with LM the rate for labour and machine
        // together; the last three are the amounts expected from them.
        double L, M, C, LM, Labour, Material, Machine;
    };
    // With sl = 1000 and sm = 200, the first case gives labour 100, material 1200 * 0.05 = 60 and
    // machine 40. The second gives labour 1200 * 0.3 = 360, no material and machine 40.
    const TCase cases[] = {
        {0.1, 0.05, 0.2, 0, rt(sl * 0.1), rt((sl + sm) * 0.05), rt(sm * 0.2)},
        {0, 0, 0.2, 0.3, rt((sl + sm) * 0.3), 0, rt(sm * 0.2)}, // no labour rate: labour and machine
    };
    for (const TCase& c : cases) {
        // The rates are written straight into the existing row, and CalcAll must turn them into
        // amounts while keeping the row, as the next case uses the same node.
        iodata::TBQItem* r = reduce->Item();
        r->ResUsage().LaborReduceRate = c.L;
        r->ResUsage().MaterialReduceRate = c.M;
        r->ResUsage().MachineReduceRate = c.C;
        r->ResUsage().LaborMachineReduceRate = c.LM;
        Man().CalcAll(false, false, false, false);
        EXPECT_EQ(Cents(r->CostCalc().Labour), Cents(c.Labour));
        EXPECT_EQ(Cents(r->CostCalc().Material), Cents(c.Material));
        EXPECT_EQ(Cents(r->CostCalc().Machine), Cents(c.Machine));
    }
    // Removing takes it away; a bill item without included norm items gets none.
    ASSERT_TRUE(Man().ApplyHeightReduce(2, false, true, "", {}, 0, 0));
    EXPECT_NE(bill->LastChild()->Item()->SubType, iodata::stHeightReduce);
    ASSERT_TRUE(b.Click(b.ID("N2")));
    ASSERT_TRUE(Man().ApplyHeightReduce(2, true, false, "A1-1", {}, 0, 0));
    // N2 was never marked as included, so B2 must not get a reduction row of this kind.
    EXPECT_NE(NodeOf(b, "B2")->LastChild()->Item()->SubType, iodata::stHeightReduceEx);
    b.CheckGrids("after the reduction");
}

// A reduction row is refused like a fee row. Comparing the node pointer shows that the same row is
// still last, not one generated in its place.
TEST_F(AddiFeeTest, ReductionRowCannotBeDeletedByItself) {
    iodata::TBQItem* item = b.Item(b.ID("N2"));
    item->IncFeeFlag = true;
    ASSERT_TRUE(item->Save());
    ASSERT_TRUE(b.Click(b.ID("N2")));
    ASSERT_TRUE(Man().ApplyHeightReduce(0, false, false, "A1-1", {}, 0, 0));
    TNode* reduce = NodeOf(b, "B2")->LastChild();
    ASSERT_EQ(reduce->Item()->SubType, iodata::stHeightReduce);
    EXPECT_FALSE(Man().DeleteNodes(&b.Grid(), {reduce}, false));
    EXPECT_EQ(NodeOf(b, "B2")->LastChild(), reduce);
}

// ---- the pure rules

TEST(AddiFeeRulesTest, VolumeConditions) {
    // Each condition pairs a first name with the second names it admits. An empty list, as for the
    // second condition, admits any second name.
    const iodata::TVolumeRecArray conds = {{"建筑", {"土方", "桩基"}}, {"装饰", {}}};
    struct TCase {
        const char* Text;
        bool Match;
    };
    // A first name alone matches even when its condition lists second names. A listed first name
    // with an unlisted second one fails, as do an unknown or empty first name and a text that goes
    // on after the second name.
    const TCase cases[] = {
        {"建筑;土方", true},  {"建筑;砌筑", false}, {"建筑", true},   {"装饰;楼地面", true},
        {"安装;电气", false}, {"", false},          {";土方", false}, {"建筑;土方;二", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(quantor::MatchVolume(c.Text, conds), c.Match) << c.Text;
}

// The first argument holds the limits, the second the divisions an item lies in. No limits match
// even an item in no division; with limits, one common ID is enough, wherever it stands in the
// second list.
TEST(AddiFeeRulesTest, DivisionLimits) {
    EXPECT_TRUE(quantor::BranchMatches({}, {}));
    EXPECT_TRUE(quantor::BranchMatches({"7"}, {"9", "7"}));
    EXPECT_FALSE(quantor::BranchMatches({"7"}, {"9"}));
    EXPECT_FALSE(quantor::BranchMatches({"7"}, {}));
}

} // namespace
