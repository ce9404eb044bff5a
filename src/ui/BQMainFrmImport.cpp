// The main window's spreadsheet import: the batch-tool manager's import, then the counters.
#include "tbx/TBX.h"
#include "tools/BQTreeManEx.h"
#include "tree/GuardedCall.h"
#include "ui/BQMainFrm.h"

namespace quantor {

void TBQMainForm::BindImportCommands() {
    btnExcel->OnClick.Bind(this, &TBQMainForm::btnExcelClick);
}

void TBQMainForm::btnExcelClick(vcl::TComponent*) {
    if (!TreeManEx) return;
    // The import puts its rows into the grids of the layout shown, so neither the layout nor
    // the focused row changes.
    GuardedCall([&] { TreeManEx->ImportFromExcel(); });
    UpdateCounts();
}

} // namespace quantor
