// The module object's answers to the host's and the siblings' questions about the bill.
#include "../props/PropsFixture.h"

#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"

#include <gtest/gtest.h>

namespace {

using propstest::TBillBuilder;

TEST(QuerySlots, ModesAndNodesAreTheTreeManagersAndTheTreesOwn) {
    TBillBuilder b;
    b.Open();
    quantor::TInstBQ& m = b.Module();
    EXPECT_EQ(m.GetPricingMode(), 0);
    EXPECT_EQ(m.GetTenderState(), 0);
    ASSERT_NE(m.GetRootNode(), nullptr);
    EXPECT_EQ(m.GetRootNode(), m.GetMemTree()->Top(0));
    ASSERT_NE(m.FindNode(b.ID("B2")), nullptr);
    EXPECT_EQ(m.FindNode(b.ID("B2"))->ID(), b.ID("B2"));
    EXPECT_EQ(m.FindNode("no such item"), nullptr);
    EXPECT_NE(m.GetRootCostCalc(), nullptr);

    // The host focuses an item by its ID; the question of the enclosing bill item follows it.
    m.FocusItemByID(b.ID("N1"));
    ASSERT_NE(b.Man().FocusedItem, nullptr);
    EXPECT_EQ(b.Man().FocusedItem->ID, b.ID("N1"));
    ASSERT_NE(m.GetFocusedOfKind(2), nullptr);
    EXPECT_EQ(m.GetFocusedOfKind(2)->ID(), b.ID("B1"));

    m.SetPricingMode(quantor::pmRation);
    EXPECT_EQ(m.GetPricingMode(), 1);
}

TEST(QuerySlots, RecalcItemsRecalculatesTheBillOnlyForAnEmptyList) {
    TBillBuilder b;
    b.Open();
    quantor::TInstBQ& m = b.Module();
    // A total left stale in memory: a listed recalculation leaves it, a whole one mends it.
    iodata::TBQItem* root = b.Man().GetRootItem();
    ASSERT_NE(root, nullptr);
    const double total = root->Total;
    root->Total = total + 1000;
    m.RecalcItems({1, 2});
    EXPECT_EQ(root->Total, total + 1000);
    m.RecalcItems({});
    EXPECT_EQ(b.Man().GetRootItem()->Total, total);
}

} // namespace
