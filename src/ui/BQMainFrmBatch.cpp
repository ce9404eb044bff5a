// The main window's batch tools: the spreadsheet import, the 08-to-10 bill conversion and the
// quantity adjustment, each one undo step of the batch-tool manager.
#include "suite/SiblingTypes.h"
#include "tbx/TBX.h"
#include "tools/BQTreeManEx.h"
#include "tree/GuardedCall.h"
#include "ui/AdjustBQFrm.h"
#include "ui/AdjustRationFrm.h"
#include "ui/BQMainFrm.h"
#include "ui/ReplaceResFrm.h"
#include "vcl/StdCtrls.h"

namespace quantor {

void TBQMainForm::BindBatchCommands() {
    btnExcel->OnClick.Bind(this, &TBQMainForm::btnExcelClick);
    btn08To10->OnClick.Bind(this, &TBQMainForm::btn08To10Click);
    btnAdjustBQ->OnClick.Bind(this, &TBQMainForm::btnAdjustBQClick);
    brnReplaceRes->OnClick.Bind(this, &TBQMainForm::brnReplaceResClick);
    btnQuantityCalculator->OnClick.Bind(this, &TBQMainForm::btnQuantityCalculatorClick);
    btnAdjustRation->OnClick.Bind(this, &TBQMainForm::btnAdjustRationClick);
    btnReplaceAllRation->OnClick.Bind(this, &TBQMainForm::btnReplaceAllRationClick);
    btnResetLabor->OnClick.Bind(this, &TBQMainForm::btnResetLaborClick);
    btnAdjust300->OnClick.Bind(this, &TBQMainForm::btnAdjust300Click);
    btnAdjust300Cancel->OnClick.Bind(this, &TBQMainForm::btnAdjust300CancelClick);
}

void TBQMainForm::btnQuantityCalculatorClick(vcl::TComponent*) {
    if (TreeManEx) GuardedCall([&] { TreeManEx->SyncQuantityExpressions(); });
}

void TBQMainForm::btnExcelClick(vcl::TComponent*) {
    if (!TreeManEx) return;
    // The import puts its rows into the grids of the layout shown, so neither the layout nor
    // the focused row changes.
    GuardedCall([&] { TreeManEx->ImportFromExcel(); });
    UpdateCounts();
}

void TBQMainForm::btn08To10Click(vcl::TComponent*) {
    if (TreeManEx) GuardedCall([&] { TreeManEx->ConvertBQ08To10(tlBQ); });
}

void TBQMainForm::btnAdjustBQClick(vcl::TComponent*) {
    if (!TreeManEx) return;
    auto form = vcl::MakeForm<TAdjustBQForm>(this);
    if (form->ShowModal() != vcl::mrOk) return;
    const double factor = form->GetAdjustFactor();
    GuardedCall([&] { TreeManEx->AdjustQuantities(tlBQ, factor); });
}

void TBQMainForm::brnReplaceResClick(vcl::TComponent*) {
    if (!TreeManEx) return;
    auto form = vcl::MakeForm<TReplaceResForm>(this);
    form->LibraryModule = LibraryModule;
    if (form->ShowModal() != vcl::mrOk) return;
    const std::string oldCode = form->edtOldCode->Text(), newCode = form->edtNewCode->Text();
    GuardedCall([&] { TreeManEx->ReplaceMaterial(tlBQ, oldCode, newCode); });
}

void TBQMainForm::btnAdjustRationClick(vcl::TComponent*) {
    if (!TreeManEx) return;
    auto form = vcl::MakeForm<TAdjustRationForm>(this);
    form->lblDes->SetVisible(false);
    if (form->ShowModal() != vcl::mrOk) return;
    // Labour, material, machine, main material, all resources; then the deduct flag.
    suite::TConsumptionFactors factors;
    factors.Values[0] = form->GetLaborFactor();
    factors.Values[1] = form->GetMaterialFactor();
    factors.Values[2] = form->GetMachineFactor();
    factors.Values[3] = form->GetMainMaterialFactor();
    factors.Values[4] = form->GetAllFactor();
    factors.Values[5] = form->GetDeductSupplied() ? 1 : 0;
    GuardedCall([&] { TreeManEx->AdjustConsumption(tlBQ, factors); });
}

void TBQMainForm::btnReplaceAllRationClick(vcl::TComponent*) {
    if (!TreeManEx) return;
    GuardedCall([&] { TreeManEx->ReextractAllRations(); });
    UpdateCounts();
}

void TBQMainForm::btnResetLaborClick(vcl::TComponent*) {
    if (TreeManEx) GuardedCall([&] { TreeManEx->ResetEarthworkLabour(); });
}

// The small-area adjustment's ID in the norm items' adjustment lists.
constexpr int kSmallAreaAdjustID = 9999998;

void TBQMainForm::btnAdjust300Click(vcl::TComponent*) {
    if (!TreeManEx) return;
    auto form = vcl::MakeForm<TAdjustRationForm>(this);
    form->SetCaption("建筑面积在300m2以下的调整");
    form->lblDes->SetVisible(true);
    form->ShowMainMaterialRow(false);
    form->ShowAllRow(false);
    form->ShowDeductOption(false);
    form->SetLaborPercent(10);
    form->SetMaterialPercent(1.5);
    if (form->ShowModal() != vcl::mrOk) return;
    // (mode, factor) for labour, material, machine, main material and equipment.
    suite::TAdjustFactors factors;
    const double given[] = {form->GetLaborFactor(), form->GetMaterialFactor(), form->GetMachineFactor(), 1.0,
                            1.0};
    for (int i = 0; i < 5; ++i) {
        factors.Values[2 * i] = 3;
        factors.Values[2 * i + 1] = given[i];
    }
    GuardedCall([&] { TreeManEx->ApplySmallAreaAdjust(kSmallAreaAdjustID, factors); });
    UpdateSmallAreaItems();
}

void TBQMainForm::btnAdjust300CancelClick(vcl::TComponent*) {
    if (!TreeManEx) return;
    GuardedCall([&] { TreeManEx->CancelSmallAreaAdjust(kSmallAreaAdjustID); });
    UpdateSmallAreaItems();
}

void TBQMainForm::UpdateSmallAreaItems() {
    // The bill keeps whether the adjustment is applied (an undo takes it back with the rows).
    const bool applied = TreeManEx && TreeManEx->SmallAreaAdjusted(kSmallAreaAdjustID);
    btnAdjust300->SetVisible(!applied);
    btnAdjust300Cancel->SetVisible(applied);
}

} // namespace quantor
