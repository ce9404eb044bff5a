/*
 * Builds two grids and fills the visible one with the cost amounts of an item. The constructor
 * creates both grids inside panels; ShowCalcResult empties them and writes one row for each entry
 * of a fixed table of label and amount. The order of that table is the order on screen, so a
 * further amount needs just another entry there.
 */
#include "ui/BqCalcResultFrm.h"

#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "rtl/Convert.h"
#include "rtl/Variant.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "vcl/ExtCtrls.h"

#include <initializer_list>
#include <utility>

namespace quantor {

namespace {

// The form owns the grid, while the panel is the parent that places it in the layout. Columns come
// out in the order of the captions, and the fixed column numbers used below rely on that.
treelist::TdxTreeList* MakeGrid(vcl::TForm& form, vcl::TWinControl* parent, const char* name,
                                std::initializer_list<const char*> captions) {
    auto* grid = vcl::Make<treelist::TdxTreeList>(&form);
    grid->Name = name;
    grid->SetAlign(vcl::alClient);
    grid->SetParent(parent);
    for (const char* caption : captions)
        grid->CreateColumn<treelist::TdxTreeListColumn>()->SetCaption(caption);
    return grid;
}

} // namespace

TBqCalcResultForm::TBqCalcResultForm() {
    Name = "BqCalcResultForm";
    SetCaption("计算结果查看");
    SetBorderStyle(vcl::bsNone);
    auto* left = vcl::Make<vcl::TPanel>(this);
    left->Name = "pnlRCJ";
    left->SetCaption("人材机结果统计");
    left->SetAlign(vcl::alClient);
    left->SetParent(this);
    tlRCJ = MakeGrid(*this, left, "tlRCJ", {"代号", "名称", "合计"});
    // The fill leaves this column empty and starts at column 1.
    tlRCJ->Columns(0)->SetVisible(false);
    auto* right = vcl::Make<vcl::TPanel>(this);
    right->Name = "pnlCalc";
    right->SetAlign(vcl::alRight);
    right->SetVisible(false);
    right->SetParent(this);
    tlCalc = MakeGrid(*this, right, "tlCalc", {"代号", "费用名称", "取费基数", "金额"});
}

void TBqCalcResultForm::ShowCalcResult(iodata::TBQItem* Item) {
    item_ = Item;
    tlRCJ->Clear();
    tlCalc->Clear();
    // The mask drops the top bit of a byte, so 0x84 is treated as 4 as well. Both grids are
    // cleared by now, so returning here leaves an empty page.
    if (!Item || (Item->Kind & 0x7F) == 4) return;
    const iodata::TCostCalcStream& c = Item->CostCalc();
    const std::pair<const char*, double> rows[] = {
        {"人工", c.Labour},
        {"材料", c.Material},
        {"常规材料", c.RegularMaterial},
        {"外购材料", c.OutsourcedMaterial},
        {"机械", c.Machine},
        {"人工价差", c.LabourDiff},
        {"材料价差", c.MaterialDiff},
        {"常规材料价差", c.RegularMaterialDiff},
        {"外购材料价差", c.OutsourcedMaterialDiff},
        {"机械价差", c.MachineDiff},
        {"定额人工", c.NormLabour},
        {"定额材料", c.NormMaterial},
        {"定额常规材料", c.NormRegularMaterial},
        {"定额外购材料", c.NormOutsourcedMaterial},
        {"定额机械", c.NormMachine},
        {"主材+设备费", c.MainEquip},
        {"仅主材费", c.MainMaterial},
        {"设备费", c.Equipment},
        {"甲供材", c.OwnerSupplied},
        {"暂估价", c.Provisional},
        {"直接输入费用", c.DirectAmount},
        {"单价", c.RationPrice},
        {"合价", c.RationTotal},
    };
    for (const auto& [name, amount] : rows) {
        treelist::TdxTreeListNode* row = tlRCJ->Add();
        row->SetValues(1, rtl::Variant(std::string(name)));
        // A zero amount shows as "0.00", not as an empty cell.
        row->SetValues(2, rtl::Variant(rtl::Format("%.2f", amount)));
    }
}

} // namespace quantor
