// The main window's summary sums (formwork support, pumping surcharge), the highway fees and
// the pouring-item check, each one undo step; the window's layout keeps them in the popup
// menu's submenu "辅助功能".
#include "tbx/TBX.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "tree/GuardedCall.h"
#include "ui/BQMainFrm.h"

namespace quantor {

void TBQMainForm::BindSumCommands() {
    btnSumMBZC->OnClick.Bind(this, &TBQMainForm::btnSumMBZCClick);
    for (tbx::TTBXItem* item : {btnPumping0, btnPumping1, btnPumping2})
        item->OnClick.Bind(this, &TBQMainForm::btnPumpingClick);
    btnHighwayFees->OnClick.Bind(this, &TBQMainForm::btnHighwayFeesClick);
    btnZZRation->OnClick.Bind(this, &TBQMainForm::btnZZRationClick);
}

void TBQMainForm::UpdateSumItems(bool Loaded) {
    const bool ex = TreeManEx != nullptr;
    btnSumMBZC->SetEnabled(Loaded && ex);
    btnHighwayFees->SetEnabled(Loaded && ex);
    btnZZRation->SetEnabled(Loaded);
    // The pumping surcharge goes into the focused norm item.
    const bool onRation = Loaded && ex && TreeMan && KindOf(TreeMan->FocusedNode) == ikRation;
    mnuPumping->SetEnabled(onRation);
    for (tbx::TTBXItem* item : {btnPumping0, btnPumping1, btnPumping2})
        item->SetEnabled(onRation);
}

void TBQMainForm::btnSumMBZCClick(vcl::TComponent*) {
    if (TreeManEx && TreeMan) GuardedCall([&] { TreeManEx->SumFormworkSupport(tlBQ, false); });
}

void TBQMainForm::btnPumpingClick(vcl::TComponent* Sender) {
    const auto* item = dynamic_cast<const tbx::TTBCustomItem*>(Sender);
    if (!TreeManEx || !TreeMan || !item || KindOf(TreeMan->FocusedNode) != ikRation) return;
    GuardedCall([&] { TreeManEx->SumPumpingSurcharge(item->Tag, false); });
}

void TBQMainForm::btnHighwayFeesClick(vcl::TComponent*) {
    if (TreeManEx) GuardedCall([&] { TreeManEx->CalcHighwayOtherFees(); });
}

void TBQMainForm::btnZZRationClick(vcl::TComponent*) {
    if (!TreeMan) return;
    GuardedCall([&] {
        TreeMan->CheckJDZZRations();
        TreeMan->SetJDZZCheckMark(true);
    });
}

} // namespace quantor
