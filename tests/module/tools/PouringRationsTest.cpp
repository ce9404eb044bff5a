// Pouring norm items and their production norm items: folded in, added as related norm items
// or handed over by the project option JDZZKind, kept in step, checked and deleted together.
#include "PouringFixture.h"

#include "common/Dialogs.h"
#include "frame/AppOption.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "rtl/IniFile.h"
#include "rtl/StringList.h"
#include "tbx/TBX.h"
#include "tools/BQ_JDZZMan.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <gtest/gtest.h>

namespace {

using pouringtest::kConcrete;
using pouringtest::Pouring;

TEST_F(Pouring, KindOneAddsOneRelatedNormItemAfterThePouringItemAndKeepsItInStep) {
    Build(1);
    Rebuild();
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 浇捣制作定额");
    auto related = Related();
    ASSERT_EQ(related.size(), 1u);
    EXPECT_EQ(related[0]->Code, "A5-97");
    EXPECT_EQ(related[0]->Name.find("(A5-94)") != std::string::npos, true) << related[0]->Name;
    EXPECT_EQ(Link(), related[0]->ID);
    EXPECT_EQ(Node("P")->NextSibling(), b.Module().GetMemTree()->FindNode(related[0]->ID));
    EXPECT_EQ(b.Items().LoadItem(b.ID("P"))->ResUsage().Items.front().LinkID, related[0]->ID);

    // A second run finds it and adds none.
    Rebuild();
    EXPECT_EQ(Related().size(), 1u);

    // The pouring item's quantity drives the related one's.
    quantor::TNodeList list;
    b.Module().JDZZMan->UpdateRelatedRations(Node("P"), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(related[0]->Quantity, 0.493) << "4.93 m3 of concrete in 10m3";

    // The check lists it as referenced.
    b.Man().CheckJDZZRations();
    EXPECT_EQ(b.Man().JDZZRefIDs.IndexOf(related[0]->ID), 0);
    b.CheckGrids("related");

    while (b.Io().CanUndo())
        ASSERT_TRUE(b.Io().Undo());
    EXPECT_TRUE(Related().empty());
    EXPECT_TRUE(Link().empty());
}

// A view that asks without naming an item means the focused one; nothing else is touched.
TEST_F(Pouring, AViewsRequestWithoutAnItemRebuildsTheFocusedPouringItem) {
    Build(1);
    ASSERT_TRUE(b.Click(b.ID("N1")));
    b.Module().RebuildJDZZRation(nullptr, true);
    EXPECT_TRUE(Related().empty()) << "N1 is no pouring item";
    EXPECT_FALSE(b.Io().CanUndo());
    ASSERT_TRUE(b.Click(b.ID("P")));
    b.Module().RebuildJDZZRation(nullptr, true);
    ASSERT_EQ(Related().size(), 1u);
    EXPECT_EQ(Link(), Related()[0]->ID);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 浇捣制作定额");
}

TEST_F(Pouring, KindZeroFoldsTheProductionIntoThePouringItem) {
    Build(0);
    Rebuild();
    EXPECT_TRUE(Related().empty());
    EXPECT_EQ(P().ResUsage().Items.front().ProductionCode, "A5-97");
    EXPECT_EQ(P().Name, "构造柱 浇捣(现场搅拌混凝土)");
    EXPECT_EQ(P().BasePrice().ManageFees[3], 4);
    EXPECT_EQ(b.Items().LoadItem(b.ID("P"))->Name, "构造柱 浇捣(现场搅拌混凝土)");
    // Folded once: the usage now names its production.
    Rebuild();
    EXPECT_EQ(P().Name, "构造柱 浇捣(现场搅拌混凝土)");
    EXPECT_EQ(P().BasePrice().ManageFees[3], 4);
}

TEST_F(Pouring, KindTwoHandsTheMaterialOver) {
    Build(2, 1 << 26);
    int entered = 0;
    b.Man().OnResCodeEntered = [&](quantor::TBQTreeMan*, iodata::TBQItem* Item, const std::string& Code,
                                   const iodata::TResourceRec&, bool&) {
        EXPECT_EQ(Item, &P());
        EXPECT_EQ(Code, kConcrete);
        ++entered;
    };
    Rebuild();
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(Related().empty());
}

TEST_F(Pouring, AMaterialWithoutProductionStaysAsItIs) {
    Build(1);
    b.Library().Productions.clear();
    Rebuild();
    EXPECT_TRUE(Related().empty());
    EXPECT_TRUE(Link().empty());
}

// Deleting the pouring item alone releases its related item (it stays, requantified once);
// deleting both takes both; undo brings back all of them with the link.
TEST_F(Pouring, DeletingThePouringItemDeletesOrReleasesItsRelatedItemOnce) {
    Build(1);
    Rebuild();
    ASSERT_EQ(Related().size(), 1u);
    const std::string relatedID = Related()[0]->ID;
    b.Io().ClearUndo();

    ASSERT_TRUE(b.Man().DeleteNodes(b.Man().TreeList, {Node("P")}, true));
    EXPECT_EQ(b.Item(b.ID("P")), nullptr);
    ASSERT_NE(b.Item(relatedID), nullptr) << "the related item went with its pouring item";

    b.Io().ClearUndo();
    b.Module().DeleteRelatedRations(b.Items().LoadItem(b.ID("P")).get());
    EXPECT_FALSE(b.Io().CanUndo()) << "a deleted pouring item deleted its related item again";
}

TEST_F(Pouring, DeletingBothAndUndoBringsBothBack) {
    Build(1);
    Rebuild();
    ASSERT_EQ(Related().size(), 1u);
    const std::string relatedID = Related()[0]->ID;
    b.Io().ClearUndo();
    {
        quantor::TBQCommandScope cmd(b.Man(), "删除选择");
        ASSERT_TRUE(b.Man().DeleteNodes(b.Man().TreeList,
                                        {Node("P"), b.Module().GetMemTree()->FindNode(relatedID)}, true));
        ASSERT_TRUE(cmd.Commit());
    }
    EXPECT_EQ(b.Item(relatedID), nullptr);
    EXPECT_EQ(b.Item(b.ID("P")), nullptr);
    ASSERT_TRUE(b.Io().Undo());
    ASSERT_NE(b.Item(relatedID), nullptr);
    ASSERT_NE(b.Item(b.ID("P")), nullptr);
    EXPECT_EQ(Link(), relatedID);
    b.CheckGrids("undone");
}

TEST_F(Pouring, TheHostDeletesTheRelatedItemsOfAPouringItemOrByTheirIDs) {
    Build(1);
    Rebuild();
    ASSERT_EQ(Related().size(), 1u);
    const std::string relatedID = Related()[0]->ID;
    b.Module().DeleteRelatedRations(&P());
    EXPECT_EQ(b.Item(relatedID), nullptr);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 删除关联定额");
    ASSERT_TRUE(b.Io().Undo());
    ASSERT_NE(b.Item(relatedID), nullptr);
    rtl::TStringList ids;
    ids.Add(relatedID);
    ids.Add("no such item");
    b.Module().DeleteRelatedRationsByIds(&ids);
    EXPECT_EQ(b.Item(relatedID), nullptr);
    // None left: nothing is deleted, no step.
    b.Io().ClearUndo();
    b.Module().DeleteRelatedRationsByIds(&ids);
    EXPECT_FALSE(b.Io().CanUndo());
}

// The check's mark shows at once wherever the related norm items are: with norm items in the
// lower list, that list is repainted too.
TEST_F(Pouring, TheCheckRepaintsTheListThatShowsTheRelatedItems) {
    twoGrid = true;
    Build(1);
    Rebuild();
    treelist::TdxTreeList* lower = b.Man().DetailList;
    ASSERT_NE(lower, nullptr);
    int paints = 0;
    lower->SetChangeHook([&paints](vcl::TComponent&, std::string_view what) {
        if (what == "Paint") ++paints;
    });
    b.Man().SetJDZZCheckMark(true);
    EXPECT_GT(paints, 0);
    lower->SetChangeHook({});
}

} // namespace
