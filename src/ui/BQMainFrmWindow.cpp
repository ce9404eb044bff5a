// The main window's own dialogs and views: the column settings.
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "ui/BQMainFrm.h"
#include "ui/ColumnDlg.h"

namespace quantor {

void TBQMainForm::BindWindowCommands() {
    btnShowColumn->OnClick.Set(
        [this](vcl::TComponent*) {
            ShowColumnDialog(ModuleID, tlBQ, tlRation, TreeMan && TreeMan->InheritCostSys, PricingMode);
        },
        this);
}

} // namespace quantor
