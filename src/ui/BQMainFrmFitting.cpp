// The main window's price commands: 修改清单单价 on the focused bill item, the primary bill
// items and price ceilings (当前选定, 批量设置, 最高限价检查), the ready-mixed mortar adjustment and
// the pouring-item check.
#include "common/Dialogs.h"
#include "tbx/TBX.h"
#include "tools/BQTreeManEx.h"
#include "tools/BqBlockMan.h"
#include "tools/BqExactModifyPrice.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/VolumeSetFrm.h"

namespace quantor {

namespace {

constexpr const char* kPreMatQuestion = "此功能仅适用于2006定额,\r\n您是否确定要进行预拌砂浆调整?";

} // namespace

void TBQMainForm::BindFittingCommands() {
    btnExactModifyBqPrice->OnClick.Bind(this, &TBQMainForm::btnExactModifyBqPriceClick);
    btnGetHighesetPrice->OnClick.Bind(this, &TBQMainForm::btnGetHighesetPriceClick);
    btnVolumeSet->OnClick.Bind(this, &TBQMainForm::btnVolumeSetClick);
    btnCheckHighesetPrice->OnClick.Bind(this, &TBQMainForm::btnCheckHighesetPriceClick);
    btnPreMat->OnClick.Bind(this, &TBQMainForm::btnPreMatClick);
    btnLoadOtherFile->OnClick.Bind(this, &TBQMainForm::btnLoadOtherFileClick);
}

void TBQMainForm::btnLoadOtherFileClick(vcl::TComponent*) {
    if (TreeManEx && BlockMan) GuardedCall([&] { TreeManEx->PriceFromQuoteFile(BlockMan.get()); });
}

void TBQMainForm::btnExactModifyBqPriceClick(vcl::TComponent*) {
    if (!TreeMan || !tlBQ) return;
    GuardedCall([&] {
        TBqExactModifyPrice fit(TreeMan);
        fit.ModifyBQPrice(tlBQ->FocusedNode());
    });
}

void TBQMainForm::btnGetHighesetPriceClick(vcl::TComponent*) {
    if (TreeMan && tlBQ) GuardedCall([&] { TreeMan->SetHighestPrice(tlBQ, true); });
}

void TBQMainForm::btnVolumeSetClick(vcl::TComponent*) {
    if (!TreeMan) return;
    GuardedCall([&] {
        int rule = 1, count = 20;
        double ratio = 0;
        ReadVolumeSettings(rule, count, ratio);
        TVolumeSetForm form;
        if (!form.ExecuteVolumeSet(rule, count, ratio)) return;
        // The settings are kept with the step: an undo takes them back with the flags.
        TBQCommandScope command(*TreeMan, "设置主要清单项");
        TreeMan->SetPrimaryBqRange(rule, count, ratio);
        if (StoreVolumeSettings(rule, count, ratio)) command.Commit();
    });
}

void TBQMainForm::btnCheckHighesetPriceClick(vcl::TComponent*) {
    if (TreeMan) TreeMan->SetCheckHighestPrice(btnCheckHighesetPrice->Tag == 1);
}

void TBQMainForm::btnPreMatClick(vcl::TComponent*) {
    if (!TreeMan || common::ShowQueryMsg(kPreMatQuestion) != common::mrYes) return;
    GuardedCall([&] { TreeMan->AdjustPreMixMortar(); });
}

} // namespace quantor
