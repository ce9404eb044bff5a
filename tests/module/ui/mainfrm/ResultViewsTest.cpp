// The detail pages of the focused item: the base price of a norm item and the calculation
// results of an item.
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/BQLabMatFrm.h"
#include "ui/BQRatBPriceFrm.h"
#include "ui/BqCalcResultFrm.h"

#include <gtest/gtest.h>

namespace {

TEST(RatBasePricePage, ElevenRowsAZeroShowsEmptyAndTheBasePricesAddUp) {
    quantor::TBQRatBPriceForm page;
    iodata::TBQItem item;
    item.Kind = 5;
    item.BasePrice().Labour = 100;
    item.BasePrice().Material = 50.5;
    item.BasePrice().Machine = 10;
    // The third fee is zero on purpose: its own row must show empty while the base price that
    // includes it still shows a sum.
    item.BasePrice().ManageFees = {8, 6, 0, 2};
    page.ShowRatBasePrice(&item);
    ASSERT_EQ(page.tlRatBPrice->Count(), 11);
    EXPECT_EQ(page.tlRatBPrice->Items(5)->Strings(1), "三类管理费");
    EXPECT_EQ(page.tlRatBPrice->Items(5)->Strings(2), "");
    EXPECT_EQ(page.tlRatBPrice->Items(9)->Strings(1), "三类基价");
    // Labour, material, machine and the third fee: 100 + 50.5 + 10 + 0 = 160.50.
    EXPECT_EQ(page.tlRatBPrice->Items(9)->Strings(2), "160.50");
    // Row 7 is the first base price, with the first fee: 160.50 + 8 = 168.50.
    EXPECT_EQ(page.tlRatBPrice->Items(7)->Strings(2), "168.50");
    // The number column counts from 1, so the row at index 10 shows 11.
    EXPECT_EQ(page.tlRatBPrice->Items(10)->Strings(0), "11");
    // The base prices are drawn on the info colour unless selected; the amounts are not.
    treelist::TdxTreeListColumn* name = page.tlRatBPrice->Columns(1);
    EXPECT_EQ(page.tlRatBPrice->DrawCell(page.tlRatBPrice->Items(7), name).Color, vcl::clInfoBk);
    EXPECT_NE(page.tlRatBPrice->DrawCell(page.tlRatBPrice->Items(6), name).Color, vcl::clInfoBk);
    page.tlRatBPrice->Items(7)->SetSelected(true);
    EXPECT_NE(page.tlRatBPrice->DrawCell(page.tlRatBPrice->Items(7), name).Color, vcl::clInfoBk);
    // Without an item the page is emptied, so no rows of the previous one remain.
    page.ShowRatBasePrice(nullptr);
    EXPECT_EQ(page.tlRatBPrice->Count(), 0);
}

// The same page is shown three items in turn, so a kind without results must also clear the rows
// left by the one before.
TEST(CalcResultPage, OneRowPerAmountButNoneForAWorkContent) {
    quantor::TBqCalcResultForm page;
    iodata::TBQItem item;
    item.Kind = 3;
    item.CostCalc().Labour = 12.5;
    item.CostCalc().RationTotal = 696;
    page.ShowCalcResult(&item);
    ASSERT_EQ(page.tlRCJ->Count(), 23);
    EXPECT_EQ(page.tlRCJ->Items(0)->Strings(1), "人工");
    EXPECT_EQ(page.tlRCJ->Items(0)->Strings(2), "12.50");
    EXPECT_EQ(page.tlRCJ->Items(22)->Strings(1), "合价");
    EXPECT_EQ(page.tlRCJ->Items(22)->Strings(2), "696.00");
    EXPECT_FALSE(page.tlRCJ->Columns(0)->Visible());
    // Only the kind changes. The amounts are still set, so the empty list is due to the kind and
    // not to missing figures.
    item.Kind = 4;
    page.ShowCalcResult(&item);
    EXPECT_EQ(page.tlRCJ->Count(), 0);
    page.ShowCalcResult(nullptr);
    EXPECT_EQ(page.tlRCJ->Count(), 0);
}

} // namespace

namespace {

// 清单工料 has its toolbar, whose two items have no command: they show disabled.
TEST(LabMatPage, TheToolbarsItemsAreDisabled) {
    quantor::TBQLabMatForm page;
    EXPECT_EQ(page.tbLabMat->Caption(), "清单工料工具栏");
    ASSERT_EQ(page.tbLabMat->Items().Count(), 3);
    EXPECT_EQ(page.tbLabMat->Items().Items(0)->Caption(), "本分项单价文件：");
    for (tbx::TTBXItem* item : {page.btnLabMatSelect, page.btnLabMatCancel}) {
        // Enabling is tried first, so the check proves that the items stay disabled against such a
        // call and do not merely start that way.
        item->SetEnabled(true);
        EXPECT_FALSE(item->Enabled()) << item->Caption();
    }
    EXPECT_EQ(page.tlLabMat->ColumnCount(), 9);
}

} // namespace
