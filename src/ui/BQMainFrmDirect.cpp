// The main window's direct-entry and price-lock commands of the bill popup menu.
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace quantor {

namespace {

constexpr int UnlockedImage = 10;

} // namespace

void TBQMainForm::btnDriectClick(vcl::TComponent* Sender) {
    if (!TreeMan) return;
    const bool direct = Sender != btnDriect2;
    const bool detail = tlRation && pmBq->PopupComponent() == tlRation;
    GuardedCall([&] { TreeMan->SetDirectFlag(detail, direct, true); });
}

void TBQMainForm::btnPriceLockClick(vcl::TComponent*) {
    if (!TreeMan || !tlBQ) return;
    const bool lock = btnPriceLock->ImageIndex() == UnlockedImage;
    treelist::TNodeRef last;
    GuardedCall([&] {
        TBQCommandScope command(*TreeMan, "锁定清单单价");
        for (treelist::TdxTreeListNode* row : tlBQ->SelectedNodes()) {
            last = row;
            if (!TreeMan->LockBqPrice(row, lock)) return;
        }
        command.Commit();
    });
    // After a rollback the rows were rebuilt: the focused one stands for the selection.
    UpdatePriceLockItem(last ? last.Get() : tlBQ->FocusedNode());
}

} // namespace quantor
