// The main window's main-material and equipment insert commands.
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "ui/BQMainFrm.h"

namespace quantor {

namespace {

// Shared by both click handlers: IsEquipment picks the undo caption and is passed on to the
// insert; a null Man does nothing.
void AddMainResCommand(TBQTreeMan* Man, bool IsEquipment) {
    if (!Man) return;
    GuardedCall([&] {
        TBQCommandScope command(*Man, IsEquipment ? "插入设备" : "插入主材");
        Man->AddMainRes(IsEquipment);
        // Skipped if AddMainRes throws; a scope left without Commit is rolled back.
        command.Commit();
    });
}

} // namespace

void TBQMainForm::btnAddMainResClick(vcl::TComponent*) {
    AddMainResCommand(TreeMan, false);
}

void TBQMainForm::btnAddMainDeviceClick(vcl::TComponent*) {
    AddMainResCommand(TreeMan, true);
}

} // namespace quantor
