#include "ui/BQLabMatFrm.h"

#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"

namespace quantor {

TBQLabMatForm::TBQLabMatForm() {
    Name = "BQLabMatForm";
    SetCaption("清单工料");
    SetBorderStyle(vcl::bsNone);
    tlLabMat = vcl::Make<treelist::TdxTreeList>(this);
    tlLabMat->Name = "tlLabMat";
    tlLabMat->SetAlign(vcl::alClient);
    tlLabMat->SetParent(this);
    for (const char* caption :
         {"编号", "名称", "单位", "消耗量", "本分项单价", "型号规格", "主材", "新工料", "材料子类"})
        tlLabMat->CreateColumn<treelist::TdxTreeListColumn>()->SetCaption(caption);
}

} // namespace quantor
