/*
 * Builds the pane once in its constructor: a docked toolbar on top and an empty column list
 * filling the rest. No data is loaded and no events are connected here.
 */
#include "ui/BQLabMatFrm.h"

#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"

namespace quantor {

TBQLabMatForm::TBQLabMatForm() {
    Name = "BQLabMatForm";
    SetCaption("清单工料");
    SetBorderStyle(vcl::bsNone);
    // The dock is made before the toolbar because the toolbar takes it as its parent.
    dckLabMat = vcl::Make<tbx::TTBXDock>(this);
    dckLabMat->Name = "dckLabMat";
    dckLabMat->SetAlign(vcl::alTop);
    dckLabMat->SetBounds(0, 0, 600, 26);
    dckLabMat->SetPosition(tbx::dpTop);
    dckLabMat->SetParent(this);
    tbLabMat = vcl::Make<tbx::TTBXToolbar>(this);
    tbLabMat->Name = "tbLabMat";
    tbLabMat->SetCaption("清单工料工具栏");
    tbLabMat->SetParent(dckLabMat);
    auto* label = vcl::Make<tbx::TTBXLabelItem>(this);
    label->Name = "lbiLabMatFile";
    label->SetCaption("本分项单价文件：");
    tbLabMat->Items().Add(label);
    // Makes a toolbar item, appends it and returns it so the caller can keep the pointer. Items
    // appear in call order, after the label.
    auto item = [this](const char* Name, const char* Caption) {
        auto* i = vcl::Make<tbx::TTBXItem>(this);
        i->Name = Name;
        i->SetCaption(Caption);
        i->SetAvailable(false); // no command behind it
        tbLabMat->Items().Add(i);
        return i;
    };
    btnLabMatSelect = item("btnLabMatSelect", "选择");
    btnLabMatCancel = item("btnLabMatCancel", "取消");
    tlLabMat = vcl::Make<treelist::TdxTreeList>(this);
    tlLabMat->Name = "tlLabMat";
    tlLabMat->SetAlign(vcl::alClient);
    tlLabMat->SetParent(this);
    // Columns are created in the order of the captions, so reordering this list changes the column
    // indexes.
    for (const char* caption :
         {"编号", "名称", "单位", "消耗量", "本分项单价", "型号规格", "主材", "新工料", "材料子类"})
        tlLabMat->CreateColumn<treelist::TdxTreeListColumn>()->SetCaption(caption);
}

} // namespace quantor
