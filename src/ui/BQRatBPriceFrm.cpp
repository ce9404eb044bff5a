/*
 * Builds a three-column grid once and refills it with eleven rows from an item's base-price
 * record. ShowRatBasePrice clears the grid first, so no row survives from the previous item. The
 * fill order and the cell-drawing handler depend on each other, because the handler picks the rows
 * to shade by position.
 */
#include "ui/BQRatBPriceFrm.h"

#include "frame/AppFuncs.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "rtl/Variant.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"

#include <string>

namespace quantor {

TBQRatBPriceForm::TBQRatBPriceForm() {
    Name = "BQRatBPriceForm";
    SetCaption("定额基价");
    SetBorderStyle(vcl::bsNone);
    tlRatBPrice = vcl::Make<treelist::TdxTreeList>(this);
    tlRatBPrice->Name = "tlRatBPrice";
    tlRatBPrice->SetAlign(vcl::alClient);
    tlRatBPrice->SetParent(this);
    for (const char* caption : {"序号", "费用名称", "金额(元)"})
        tlRatBPrice->CreateColumn<treelist::TdxTreeListColumn>()->SetCaption(caption);
    // The four base prices (rows 8 to 11) stand out from the amounts they add up.
    tlRatBPrice->OnCustomDrawCell.Set(
        [](treelist::TdxTreeList*, treelist::TCustomDrawCellArgs& Args) {
            // Index() counts from 0, so 7 is the row numbered 8. A row added before the base
            // prices moves this bound.
            if (Args.Node && !Args.Selected && Args.Node->Index() >= 7) Args.Color = vcl::clInfoBk;
        },
        this);
}

void TBQRatBPriceForm::ShowRatBasePrice(iodata::TBQItem* Item) {
    // Stored before the null check, so BasePriceItem() answers nullptr after a clear.
    item_ = Item;
    tlRatBPrice->Clear();
    if (!Item) return;
    const iodata::TBQRatBasePriceStream& price = Item->BasePrice();
    const char* const classes[] = {"一类", "二类", "三类", "四类"};
    auto add = [this](int no, const std::string& name, double amount) {
        treelist::TdxTreeListNode* row = tlRatBPrice->Add();
        row->SetValues(0, rtl::Variant(std::to_string(no)));
        row->SetValues(1, rtl::Variant(name));
        row->SetValues(2, rtl::Variant(FormatNumber(2, false, amount)));
    };
    add(1, "定额人工费", price.Labour);
    add(2, "定额材料费", price.Material);
    add(3, "定额机械费", price.Machine);
    for (int i = 0; i < 4; ++i)
        add(4 + i, std::string(classes[i]) + "管理费", price.ManageFees[static_cast<std::size_t>(i)]);
    // With labour 10, material 20 and machine 5 this is 35; a class fee of 3 then gives that class
    // a base price of 38.
    const double direct = price.Labour + price.Material + price.Machine;
    for (int i = 0; i < 4; ++i)
        add(8 + i, std::string(classes[i]) + "基价", direct + price.ManageFees[static_cast<std::size_t>(i)]);
}

} // namespace quantor
