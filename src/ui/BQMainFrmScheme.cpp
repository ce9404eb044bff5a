// The main window's pricing-scheme commands: 复制清单组价 (F7) and 粘贴清单组价 (F8) through the
// window's price-copy manager.
#include "common/Dialogs.h"
#include "frame/AppOption.h"
#include "tbx/TBX.h"
#include "tools/BqBlockMan.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/KindSelectFrm.h"

namespace quantor {

void TBQMainForm::BindSchemeCommands() {
    btnCopyBQ->OnClick.Bind(this, &TBQMainForm::btnCopyBQClick);
    btnPasteBQ->OnClick.Bind(this, &TBQMainForm::btnPasteBQClick);
}

bool TBQMainForm::CopyPriceScheme() {
    if (!PriceCopyMan || !TreeMan || !tlBQ) return false;
    const iodata::TBQItem* item = TreeMan->FocusedItem;
    if (!item || item->Kind != ikBQ) return false;
    const bool copied = PriceCopyMan->CopyScheme(tlBQ);
    if (!copied && !PriceCopyMan->LastError().empty()) common::ShowErrorMsg(PriceCopyMan->LastError());
    btnPasteBQ->SetEnabled(TreeFilled() && PriceCopyMan->HasPriceBlock());
    return copied;
}

bool TBQMainForm::PastePriceScheme(int Mode) {
    if (!PriceCopyMan || !TreeMan || !tlBQ) return false;
    PriceCopyMan->UseResPrice = GetBlockUseResPrice(TreeMan->Options);
    bool pasted = false;
    {
        TBQCommandScope command(*TreeMan, "应用清单组价");
        pasted = PriceCopyMan->PasteSchemeFromFile(tlBQ, Mode, false);
        if (pasted)
            pasted = command.Commit();
        else if (!PriceCopyMan->LastError().empty())
            command.Fail(PriceCopyMan->LastError());
    }
    if (pasted) TreeMan->Recount();
    UpdateCounts();
    return pasted;
}

void TBQMainForm::btnCopyBQClick(vcl::TComponent*) {
    if (btnCopyBQ->Visible()) CopyPriceScheme();
}

void TBQMainForm::btnPasteBQClick(vcl::TComponent*) {
    if (!btnPasteBQ->Visible() || !TreeMan) return;
    TreeMan->CancelNewRow();
    TKindSelectForm form;
    if (form.ShowModal() != vcl::mrOk) return;
    PastePriceScheme(form.Mode());
}

} // namespace quantor
