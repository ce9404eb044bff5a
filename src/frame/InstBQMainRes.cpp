// The module object's relay of a usage change to the main-material rows.
#include "frame/InstBQ.h"
#include "rtl/StringList.h"
#include "suite/FeeCalcModule.h"
#include "tree/BQTreeMan.h"
#include "ui/BQMainFrm.h"

namespace quantor {

void TInstBQ::RationUsageChanged(const rtl::TStringList* IDs) {
    if (!TreeMan || !IDs) return;
    TreeMan->SyncMainResByIDs(*IDs);
    if (FeeForm) FeeForm->Refresh();
    if (TBQMainForm* form = MainForm()) form->RefreshCurrentInfo();
}

} // namespace quantor
