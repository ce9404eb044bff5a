/*
 * Feeds hand-made bill records to the relation list and checks how it groups their additional
 * fees. Each record's fees are merged into one entry per code, which adds up the three amounts and
 * remembers the records it came from. Entries are then reached by code or by index, and an entry
 * can be reset on its own.
 */
#include "tools/BqRelationUtil.h"
#include "iodata/BQItemTable.h"

#include <gtest/gtest.h>

using quantor::TBqAddiRelations;

namespace {

void AddFee(iodata::TBQItem& item, const char* code, const char* name, double labour, double material,
            double machine) {
    auto& fee = item.RatAddiFee().Add();
    fee.Code = code;
    fee.Name = name;
    fee.LabourAmount = labour;
    fee.MaterialAmount = material;
    fee.MachineAmount = machine;
}

} // namespace

// ZJF-1 occurs twice in a and once in b, so its labour is 1 + 10 + 100 = 111, yet a is listed only
// once. The null item is skipped.
TEST(BqRelations, SumsFeesPerCodeAndListsEachNormItemOnce) {
    iodata::TBQItem a, b;
    AddFee(a, "ZJF-1", "超高费", 1, 2, 3);
    AddFee(a, "ZJF-1", "超高费(二)", 10, 20, 30);
    AddFee(a, "ZJF-2", "夜间施工", 5, 0, 0);
    AddFee(b, "ZJF-1", "另一个名称", 100, 0, 0);
    TBqAddiRelations rel;
    rel.AddItemFees(&a);
    rel.AddItemFees(&b);
    rel.AddItemFees(nullptr);

    ASSERT_EQ(rel.GetCount(), 2);
    const auto* zjf1 = rel.Find("ZJF-1");
    ASSERT_NE(zjf1, nullptr);
    EXPECT_EQ(zjf1->Name, "超高费"); // the first name stays
    EXPECT_EQ(zjf1->Items, (std::vector<iodata::TBQItem*>{&a, &b}));
    EXPECT_DOUBLE_EQ(zjf1->LabourTotal, 111);
    EXPECT_DOUBLE_EQ(zjf1->MaterialTotal, 22);
    EXPECT_DOUBLE_EQ(zjf1->MachineTotal, 33);
    EXPECT_EQ(rel.IndexOf("ZJF-2"), 1);
    EXPECT_EQ(rel.IndexOf("zjf-2"), -1); // codes compare exactly
}

TEST(BqRelations, EmptyCodeAndOutOfRangeIndexGiveNothing) {
    TBqAddiRelations rel;
    iodata::TBQItem a;
    EXPECT_EQ(rel.Get("", "x", &a), nullptr);
    EXPECT_EQ(rel.GetCount(), 0);
    // A null item still creates the entry for its code but adds nothing to its list.
    rel.Get("ZJF-3", "n", nullptr);
    EXPECT_EQ(rel.GetItem(-1), nullptr);
    EXPECT_EQ(rel.GetItem(rel.GetCount()), nullptr);
    ASSERT_NE(rel.GetItem(0), nullptr);
    EXPECT_TRUE(rel.GetItem(0)->Items.empty());
}

TEST(BqRelations, ClearResetsAnItem) {
    TBqAddiRelations rel;
    iodata::TBQItem a;
    AddFee(a, "ZJF-1", "n", 1, 1, 1);
    rel.AddItemFees(&a);
    auto* item = rel.GetItem(0);
    item->Used = true;
    item->Clear();
    EXPECT_TRUE(item->Items.empty());
    EXPECT_TRUE(item->Code.empty());
    EXPECT_DOUBLE_EQ(item->LabourTotal + item->MaterialTotal + item->MachineTotal, 0);
    EXPECT_FALSE(item->Used);
    // Clearing empties the entry's data but keeps its tie to the list that holds it.
    EXPECT_FALSE(item->Owner == nullptr);
}
