// The main window's host keys: the key strokes the host passes on from its document window
// while the module's page is active, each mapped to one of the window's commands.
#include "tbx/TBX.h"
#include "tools/BqBlockMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQBookMarks.h"
#include "ui/BQMainFrm.h"
#include "ui/KvSplitter.h"

namespace quantor {

namespace {

bool IsDigitKey(vcl::TKey Key) {
    return Key >= '0' && Key <= '9';
}

} // namespace

void TBQMainForm::HandleHostKey(vcl::TComponent* Sender, vcl::TKey Key, vcl::TShiftState Shift) {
    const bool ctrl = (Shift & vcl::ssCtrl) != 0;
    const bool alt = (Shift & vcl::ssAlt) != 0;

    switch (Key) {
    case vcl::VK_F2:
        btnBQAttrClick(Sender);
        return;
    case vcl::VK_F3:
        if (sptBottom->Opened())
            sptBottom->Collapse();
        else
            sptBottom->Expand();
        return;
    case vcl::VK_F4:
        ShowLibraryGuide();
        return;
    case vcl::VK_F5:
        if (NewStyle)
            btnOldStyleClick(Sender);
        else
            btnNewStyleClick(Sender);
        return;
    default:
        break;
    }
    if (Key == vcl::VK_DELETE && ctrl) return DeleteSelected(ActiveList ? ActiveList : tlBQ);
    // The keys are taken whatever the focus; only in the bill grid do they act.
    if ((Key == 'C' || Key == 'V') && alt) {
        if (!tlBQ->Focused()) return;
        if (Key == 'C')
            CopyBlock(tlBQ);
        else if (BlockMan && BlockMan->HasBlock())
            PasteBlock(tlBQ, {});
        return;
    }
    // Ctrl+Shift+digit sets a bookmark on the focused row, Ctrl+digit goes to one.
    if (IsDigitKey(Key) && ctrl) {
        if (!BookMarks) return;
        if ((Shift & vcl::ssShift) != 0)
            BookMarks->SetBookMarkByDigit(Key - '0');
        else
            BookMarks->GotoBookMarkByDigit(Key - '0');
        return;
    }

    // An insert key counts only while its item is enabled; a disabled one goes on to the
    // later rows.
    if (ctrl && Key == 'B' && btnAddBranch->Enabled()) return btnAddBranchClick(Sender);
    if (ctrl && Key == 'Q' && btnAddBq->Enabled()) return btnAddBqClick(Sender);
    if (ctrl && Key == 'R' && btnAddSysBqContent->Enabled()) return btnAddSysBqContentClick(Sender);
    if (ctrl && Key == 'M' && btnAddRation->Enabled()) return btnAddRationClick(Sender);
    if (Key == vcl::VK_INSERT && !ctrl && btnAddMainRes->Enabled()) return btnAddMainResClick(Sender);
    if (Key == vcl::VK_INSERT && ctrl && btnAddMainDevice->Enabled()) return btnAddMainDeviceClick(Sender);
}

} // namespace quantor
