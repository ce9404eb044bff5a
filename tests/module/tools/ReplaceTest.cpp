// Replacing a material in many norm items: which norm items the resource-usage side is asked
// to change, at which consumption, and what follows.
#include "../props/PropsFixture.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/Tabletypes.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

namespace {

using propstest::TBillBuilder;

struct TCall {
    std::string Item, Old, New;
    double Usage;
};

// Records the replacements asked for; each succeeds when Accept.
void Record(TBillBuilder& b, std::vector<TCall>& Calls, bool Accept = true) {
    b.Man().OnResCodeEntered = [&Calls, Accept](quantor::TBQTreeMan*, iodata::TBQItem* item,
                                                const std::string& old, const iodata::TResourceRec& rec,
                                                bool& ok) {
        Calls.push_back({item->Code, old, rec.Code, rec.Quantity});
        ok = Accept;
    };
}

void AddUsage(TBillBuilder& b, const std::string& Name, const std::string& Code, double Usage) {
    iodata::TBQItem* item = b.Item(b.ID(Name));
    iodata::TBQResUsageItem entry;
    entry.Code = Code;
    entry.Usage = Usage;
    item->ResUsage().Items.push_back(entry);
}

TEST(ReplaceResourceInNodes, OnlyNormItemsUsingTheCodeAreAskedAtTheirFirstUsagesConsumption) {
    TBillBuilder b;
    b.Open();
    AddUsage(b, "N1", "04010101", 5.236);
    AddUsage(b, "N1", "04010101", 9.9); // a second usage of the same code: the first counts
    AddUsage(b, "N3", "04010101", 1.5);
    std::vector<TCall> calls;
    Record(b, calls);
    iodata::TResourceRec res;
    res.Code = "04010102";
    quantor::TBQTreeManEx& ex = *b.Module().TreeManEx;
    // Under D1 only: N1, not N3.
    ASSERT_TRUE(ex.ReplaceResourceInNodes({b.Module().GetMemTree()->FindNode(b.ID("D1"))}, "04010101", res));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Item, "A1-1");
    EXPECT_EQ(calls[0].New, "04010102");
    EXPECT_EQ(calls[0].Usage, 5.236);
    // The whole bill, as host slot 71 asks, in one step of its own.
    calls.clear();
    EXPECT_TRUE(b.Module().ReplaceResource("04010101", res));
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 批量材料替换");
}

TEST(ReplaceResourceInNodes, ACodeNoNormItemUsesOrARefusalChangesNothingAndSaysNothing) {
    TBillBuilder b;
    b.Open();
    std::vector<TCall> calls;
    Record(b, calls, false);
    AddUsage(b, "N1", "04010101", 1);
    const std::string caption = b.Io().UndoCaption();
    ASSERT_TRUE(b.Click(b.ID("D1")));
    EXPECT_FALSE(b.Module().TreeManEx->ReplaceMaterial(&b.Grid(), "99999999", "04010102"));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(b.Module().TreeManEx->ReplaceMaterial(&b.Grid(), "04010101", "04010102"));
    EXPECT_EQ(calls.size(), 1u); // asked, refused
    EXPECT_EQ(b.Io().UndoCaption(), caption);
    EXPECT_TRUE(b.Dialogs().Texts(common::TMsgKind::Information).empty());
}

TEST(ReplaceResourceInNodes, TheNewRecordComesFromTheLibraryWhenTheSummaryLacksIt) {
    TBillBuilder b;
    b.Open();
    const iodata::TResourceRec rec = b.Module().TreeManEx->ResourceRecOf("01010102");
    EXPECT_EQ(rec.Code, "01010102");
    EXPECT_FALSE(rec.Name.empty());
    EXPECT_TRUE(b.Module().TreeManEx->ResourceRecOf("no-such-code").Code.empty());
}

TEST(ResetEarthworkLabour, EarthworkNormItemsTakeTheEarthworkLabourAtTheLabourPrice) {
    TBillBuilder b;
    b.Open();
    std::vector<TCall> calls;
    std::vector<double> prices;
    b.Man().OnResCodeEntered = [&](quantor::TBQTreeMan* man, iodata::TBQItem* item, const std::string& old,
                                   const iodata::TResourceRec& rec, bool& ok) {
        calls.push_back({item->Code, old, rec.Code, rec.Quantity});
        prices.push_back(rec.Price);
        for (iodata::TBQResUsageItem& entry : item->ResUsage().Items)
            if (entry.Code == old) entry.Code = rec.Code;
        ok = man->SaveOrFail(item);
    };
    AddUsage(b, "N1", "0001001", 0.3); // A1-1: earthwork
    AddUsage(b, "N3", "0001001", 0.5); // A5-82: not earthwork
    ASSERT_TRUE(b.Man().SaveOrFail(b.Item(b.ID("N1"))));
    // A1-2 is earthwork but has no plain labour.
    ASSERT_TRUE(b.Module().TreeManEx->ResetEarthworkLabour());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Item, "A1-1");
    EXPECT_EQ(calls[0].Old, "0001001");
    EXPECT_EQ(calls[0].New, "0001003");
    EXPECT_EQ(calls[0].Usage, 0.3);
    EXPECT_EQ(prices[0], 58.0); // the labour price option's default
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 重提土方工");
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Information),
              (std::vector<std::string>{"重提土方工完成!"}));
    // Again: no norm item uses the plain labour any more; nothing changes, nothing is said.
    calls.clear();
    EXPECT_FALSE(b.Module().TreeManEx->ResetEarthworkLabour());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Information).size(), 1u);
    ASSERT_TRUE(b.Io().Undo());
    ASSERT_FALSE(b.Item(b.ID("N1"))->ResUsage().Items.empty());
    EXPECT_EQ(b.Item(b.ID("N1"))->ResUsage().Items.back().Code, "0001001");
}

} // namespace
