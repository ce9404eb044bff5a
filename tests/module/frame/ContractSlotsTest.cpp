// The module object's contract slots that set modes, hand out the selection, refresh rows
// and columns and recalculate for the host and the siblings.
#include "../props/PropsFixture.h"

#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "suite/PricingSchemeModule.h"
#include "suite/ProjectDocument.h"
#include "suite/RationAdjustModule.h"
#include "support/UndoState.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using propstest::TBillBuilder;
using testsupport::UndoStateIs;

class Schemes : public suite::TPricingSchemeModule {
public:
    std::vector<quantor::TIntfMod*> Changed;
    void BQModuleChanged(quantor::TIntfMod* Module) override { Changed.push_back(Module); }
};

std::vector<std::string> IDsOf(const quantor::TNodeList& List) {
    std::vector<std::string> ids;
    for (const iodata::TIoMemNode* node : List)
        ids.push_back(node->ID());
    return ids;
}

// The tender state reaches the tree manager's edit rights and the window; the scheme sibling
// hears of it only while the bill is the page shown.
TEST(ContractSlots, TheTenderStateReachesTheTreeManagerTheWindowAndTheShownPagesSchemes) {
    TBillBuilder b;
    b.Open();
    quantor::TInstBQ& m = b.Module();
    Schemes schemes;
    m.PricingSchemeModule = &schemes;
    b.Document().ActiveModule = nullptr;

    m.SetTenderState(quantor::tsBidding);
    EXPECT_EQ(m.GetTenderState(), 2);
    EXPECT_FALSE(b.Man().CanEditBQs);
    EXPECT_FALSE(b.Man().CanEditBranches);
    EXPECT_TRUE(b.Man().CanEditRations);
    EXPECT_EQ(m.MainForm()->GetTenderState(), 2);
    EXPECT_TRUE(schemes.Changed.empty()) << "another page is shown";

    b.Document().ActiveModule = &m;
    m.SetTenderState(quantor::tsInviting);
    EXPECT_EQ(m.GetTenderState(), 1);
    EXPECT_FALSE(b.Man().CanEditRations);
    EXPECT_EQ(m.MainForm()->GetTenderState(), 1);
    EXPECT_EQ(schemes.Changed, (std::vector<quantor::TIntfMod*>{&m}));

    m.SetTenderState(quantor::tsNone);
    EXPECT_TRUE(b.Man().CanEditRations);
    EXPECT_TRUE(b.Man().CanEditBQs);
    EXPECT_EQ(schemes.Changed.size(), 2u);
    m.PricingSchemeModule = nullptr;
}

TEST(ContractSlots, TheRegionCategoryReachesTheFieldTheAdjustmentViewAndTheTreeManager) {
    TBillBuilder b;
    b.Open();
    quantor::TInstBQ& m = b.Module();
    m.SetRegionCategory(2); // no norm-adjustment view: the rest still follows
    EXPECT_EQ(m.RegionCategory, 2);
    EXPECT_EQ(b.Man().RegionCategory, 2);
    m.RationAdjustForm = std::make_unique<suite::TRationAdjustView>();
    m.SetRegionCategory(3);
    EXPECT_EQ(m.RegionCategory, 3);
    EXPECT_EQ(m.RationAdjustForm->Region, 3);
    EXPECT_EQ(b.Man().RegionCategory, 3);
}

// Each selected row gives its enclosing node of the asked kind, each node once, in the order
// of the selection; the contract's list is emptied first.
TEST(ContractSlots, TheSelectionIsHandedOutAsTheEnclosingNodesOfTheKind) {
    TBillBuilder b;
    b.Open();
    quantor::TInstBQ& m = b.Module();
    quantor::TNodeList list{m.GetRootNode()};
    EXPECT_FALSE(m.GetSelectedOfKind(list, 2)) << "nothing is selected";
    EXPECT_TRUE(list.empty());

    ASSERT_TRUE(b.Click(b.ID("N1")));
    for (const char* name : {"C1", "N2", "N3"})
        b.RowOf(b.ID(name))->SetSelected(true);
    struct Case {
        int Kind;
        std::vector<std::string> Names;
    };
    const Case cases[] = {
        {1, {"D1", "D2"}},
        {2, {"B1", "B2", "B3"}},
        {0, {"B1", "B2", "B3"}},
        {5, {"N1", "C1", "N2", "N3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        std::vector<std::string> want;
        for (const std::string& name : c.Names)
            want.push_back(b.ID(name));
        EXPECT_TRUE(m.GetSelectedOfKind(list, c.Kind));
        EXPECT_EQ(IDsOf(list), want);
    }
}

// The row of an item shows what the item holds now; an item without a row, or no item, says
// so.
TEST(ContractSlots, RefreshNodeShowsTheItemAgainInItsRowOnly) {
    TBillBuilder b;
    b.Open(true);
    quantor::TInstBQ& m = b.Module();
    ASSERT_TRUE(b.Click(b.ID("B1")));
    b.Item(b.ID("B1"))->Name = "场地平整(另)";
    treelist::TdxTreeListNode* row = b.RowOf(b.ID("B1"));
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->Strings(quantor::bqcol::Name), "场地平整(另)");
    EXPECT_TRUE(m.RefreshNode(b.ID("B1")));
    EXPECT_EQ(row->Strings(quantor::bqcol::Name), "场地平整(另)");

    // The lower list shows B1's norm items; B2's have no row in the two-grid layout.
    ASSERT_EQ(b.RowOf(b.ID("N2")), nullptr);
    EXPECT_FALSE(m.RefreshNode(b.ID("N2")));
    EXPECT_FALSE(m.RefreshNode("no such item"));
    EXPECT_FALSE(m.RefreshNode(std::string()));
}

TEST(ContractSlots, TheFeeMethodColumnsFollowTheFeeModulesList) {
    TBillBuilder b;
    b.Open();
    b.Fee().CostSystems = {{"建筑工程", 11}, {"装饰工程", 12}};
    b.Module().RefreshCostSysColumns();
    quantor::TBQMainForm* form = b.Module().MainForm();
    for (auto* column : {form->tlcBqCostCalcID, form->tlcRationCostCalcID}) {
        ASSERT_EQ(column->Descriptions.Count(), 2);
        EXPECT_EQ(column->Descriptions[1], "装饰工程");
        EXPECT_EQ(column->Values[1], "12");
    }
}

// The host's recalculation: a norm item's quantity as another writer left it in the file,
// its totals not yet following.
class HostRecalculation : public ::testing::Test {
protected:
    void SetUp() override {
        b.Open();
        iodata::TBQItem* norm = b.Item(b.ID("N1"));
        norm->Quantity *= 2;
        ASSERT_TRUE(norm->Save());
        b.Module().Reload(std::string(), std::string(), false);
        b.Io().ClearUndo();
        before = b.Man().GetRootItem()->Total;
    }
    double RootTotal() { return b.Man().GetRootItem()->Total; }
    double Stored(const std::string& name) { return b.Items().LoadItem(b.ID(name))->Total; }
    TBillBuilder b;
    double before = 0;
};

TEST_F(HostRecalculation, IsOneUndoableStep) {
    ASSERT_TRUE(b.Module().Recalculate(false, true, false));
    const double after = RootTotal();
    ASSERT_NE(after, before);
    EXPECT_EQ(Stored("root"), after);
    EXPECT_TRUE(UndoStateIs(b.Io(), {true, "分部分项 - 重新计算", false, ""}));
    ASSERT_TRUE(b.Io().Undo()) << b.Io().LastError();
    EXPECT_EQ(RootTotal(), before);
    EXPECT_EQ(Stored("root"), before);
    ASSERT_TRUE(b.Io().Redo()) << b.Io().LastError();
    EXPECT_EQ(RootTotal(), after);
}

TEST_F(HostRecalculation, TotalsOnlyRollsUpWithoutRepricing) {
    // The stale norm item keeps its total; only the sums above it are taken again.
    b.Man().GetRootItem()->Total += 1000;
    ASSERT_TRUE(b.Module().Recalculate(true, false, false));
    EXPECT_EQ(RootTotal(), before);
    EXPECT_EQ(Stored("root"), before);
}

TEST_F(HostRecalculation, JoinsTheHostsOpenGroup) {
    ASSERT_TRUE(b.Io().BeginUndo(nullptr, 120, "全部重算"));
    ASSERT_TRUE(b.Module().Recalculate(false, false, false));
    ASSERT_TRUE(b.Io().EndUndo()) << b.Io().LastError();
    EXPECT_TRUE(UndoStateIs(b.Io(), {true, "全部重算", false, ""}));
    ASSERT_TRUE(b.Io().Undo()) << b.Io().LastError();
    EXPECT_EQ(Stored("root"), before);
}

TEST_F(HostRecalculation, AFailedWriteTakesItAllBack) {
    b.Vfs().FailWrite(1, true);
    EXPECT_FALSE(b.Module().Recalculate(false, false, false));
    b.Vfs().Reset();
    EXPECT_EQ(RootTotal(), before);
    EXPECT_EQ(Stored("root"), before);
    EXPECT_FALSE(b.Io().CanUndo());
}

} // namespace
