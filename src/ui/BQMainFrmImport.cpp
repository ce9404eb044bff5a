// The main window's spreadsheet import: the batch-tool manager's import, then the counters,
// and in the two-grid style the grids rebuilt in the split layout.
#include "frame/AppOption.h"
#include "tbx/TBX.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace quantor {

void TBQMainForm::BindImportCommands() {
    btnExcel->OnClick.Bind(this, &TBQMainForm::btnExcelClick);
}

void TBQMainForm::btnExcelClick(vcl::TComponent*) {
    if (!TreeManEx || !TreeMan) return;
    GuardedCall([&] { TreeManEx->ImportFromExcel(); });
    UpdateCounts();
    if (!GetGUIStyle(UserOptions(), ModuleID)) return;
    if (TreeFilled()) {
        TreeMan->SetSingleList(true);
        TreeMan->SetSingleList(false);
    }
    if (tlBQ && tlBQ->Count() > 0 && tlBQ->OnChangeNode) tlBQ->OnChangeNode(tlBQ, nullptr, tlBQ->Items(0));
}

} // namespace quantor
