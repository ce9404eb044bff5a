// The main window's price-fitting commands: 修改清单单价 on the focused bill item.
#include "tbx/TBX.h"
#include "tools/BqExactModifyPrice.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace quantor {

void TBQMainForm::BindFittingCommands() {
    btnExactModifyBqPrice->OnClick.Bind(this, &TBQMainForm::btnExactModifyBqPriceClick);
}

void TBQMainForm::btnExactModifyBqPriceClick(vcl::TComponent*) {
    if (!TreeMan || !tlBQ) return;
    GuardedCall([&] {
        TBqExactModifyPrice fit(TreeMan);
        fit.ModifyBQPrice(tlBQ->FocusedNode());
    });
}

} // namespace quantor
