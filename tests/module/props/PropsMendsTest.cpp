// Faults the properties showed, each pinned where it shows: fee lines of the roll-up kept in
// memory only, and a full recalculation that took the focus away from the lower list.
#include "PropsFixture.h"

#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

namespace propstest {
namespace {

TEST(PropsMends, TheRootsProjectFeesAreStoredWithTheRollUp) {
    TBillBuilder b;
    b.Open();
    const std::string root = b.ID("root");
    const iodata::TCalcNode* fees = b.Item(root)->CostCalc().CalcTree.FindByCode("GCZJ");
    ASSERT_NE(fees, nullptr) << "the fee module gave the root no project fees";
    const auto stored = b.Items().LoadItem(root);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->CostCalc() == b.Item(root)->CostCalc()) << "the root's fee lines were not stored";
}

TEST(PropsMends, AFullRecalculationKeepsTheFocusOnALowerListRow) {
    TBillBuilder b;
    b.Open(true);
    const std::string n2 = b.ID("N2");
    ASSERT_TRUE(b.Click(n2));
    ASSERT_EQ(b.RowOf(n2)->Owner(), &b.Detail());
    ASSERT_TRUE(b.Man().CalcAll(false, false, false, false));
    ASSERT_NE(b.RowOf(n2), nullptr) << "the lower list lost the norm item's row";
    EXPECT_EQ(b.Detail().FocusedNode(), b.RowOf(n2));
    EXPECT_EQ(b.Man().FocusedItem, b.Item(n2));
    EXPECT_EQ(b.Grid().FocusedNode(), b.RowOf(b.ID("B2")));
    b.CheckGrids("after the recalculation");
}

} // namespace
} // namespace propstest
