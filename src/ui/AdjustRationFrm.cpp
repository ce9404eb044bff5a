// The consumption-adjustment dialog: a percentage per resource type, the deduct option, OK
// and Cancel.
#include "ui/AdjustRationFrm.h"

#include "forms/FormLayout.h"
#include "rtl/Convert.h"
#include "tools/BQTreeManEx.h"
#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

// A label and its edit, holding "0".
vcl::TEdit* Row(vcl::TWinControl* Parent, vcl::TLabel*& Label, const char* LabelName, const char* Caption,
                const char* EditName, int Left, int Top) {
    // Label is a reference to the form's member, which is set here, while the edit is returned.
    // The edit starts 2 pixels behind the label's 90, and the label sits 4 pixels lower than the
    // edit's top.
    Label = Place<vcl::TLabel>(Parent, LabelName, Left, Top + 4, 90, 16);
    Label->SetCaption(Caption);
    vcl::TEdit* edit = Place<vcl::TEdit>(Parent, EditName, Left + 92, Top, 80, 22);
    edit->SetText("0");
    return edit;
}

std::string PercentText(double X) {
    return rtl::FloatToStr(X);
}

} // namespace

TAdjustRationForm::TAdjustRationForm(vcl::TComponent* Owner) : vcl::TForm(Owner) {
    Name = "AdjustRationForm";
    SetCaption("消耗量调整");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    SetBounds(0, 0, 435, 234);
    Label1 = Place<vcl::TLabel>(this, "Label1", 12, 10, 400, 16);
    Label1->SetCaption("请输入调整的百分比比例,0代表不调整,负数表示下调(不小于-100)");
    lblDes = Place<vcl::TLabel>(this, "lblDes", 12, 30, 400, 32);
    lblDes->SetWordWrap(true);
    lblDes->SetCaption(
        "除石作工程、景观工程外，单体或单独承包的建筑、装饰工程其人工消耗量增加10%，材料费增加1.5%");
    // Two columns, at 12 and 212, with rows 30 pixels apart. A row is 172 wide, so the left column
    // ends at 184 and leaves a gap of 28.
    edtLabor = Row(this, lblRGF, "lblRGF", "人工(%)", "edtLabor", 12, 68);
    edtMaterail = Row(this, lblCLF, "lblCLF", "材料(%)", "edtMaterail", 212, 68);
    edtMachine = Row(this, lblJXF, "lblJXF", "机械(%)", "edtMachine", 12, 98);
    edtMainMat = Row(this, lblMainRes, "lblMainRes", "主材(%)", "edtMainMat", 212, 98);
    edtAll = Row(this, lblAllRes, "lblAllRes", "所有工料机(%)", "edtAll", 12, 128);
    chkJGC = Place<vcl::TCheckBox>(this, "chkJGC", 212, 130, 120, 20);
    chkJGC->SetCaption("扣除甲供材");
    PlaceOkCancel(this, btnOK, 240, 166, btnCancel, 326, 166);
}

double TAdjustRationForm::GetLaborFactor() const {
    // Converted from the edit's text at each call; no factor is stored, so the form must still
    // exist when it is asked.
    return PercentToFactor(edtLabor->Text());
}

double TAdjustRationForm::GetMaterialFactor() const {
    return PercentToFactor(edtMaterail->Text());
}

double TAdjustRationForm::GetMachineFactor() const {
    return PercentToFactor(edtMachine->Text());
}

double TAdjustRationForm::GetMainMaterialFactor() const {
    return PercentToFactor(edtMainMat->Text());
}

double TAdjustRationForm::GetAllFactor() const {
    // Returned on its own: it is not combined here with the factors of the single resource types.
    return PercentToFactor(edtAll->Text());
}

bool TAdjustRationForm::GetDeductSupplied() const {
    return chkJGC->Checked();
}

void TAdjustRationForm::ShowAllRow(bool Visible) {
    // The height is changed relative to its present value, so a repeated call with the same state
    // must not get through: hiding once takes 234 to 184, a second pass would take it to 134.
    if (edtAll->Visible() == Visible) return;
    edtAll->SetVisible(Visible);
    lblAllRes->SetVisible(Visible);
    SetHeight(Height() + (Visible ? 50 : -50));
}

void TAdjustRationForm::ShowMainMaterialRow(bool Visible) {
    // This row lies beside the machine row, at the same top of 98, so the form keeps its height
    // and repeated calls do no harm.
    edtMainMat->SetVisible(Visible);
    lblMainRes->SetVisible(Visible);
}

void TAdjustRationForm::ShowDeductOption(bool Visible) {
    // The width is relative too, 435 to 385 when hidden, so an unchanged state has to return here.
    if (chkJGC->Visible() == Visible) return;
    chkJGC->SetVisible(Visible);
    SetWidth(Width() + (Visible ? 50 : -50));
}

void TAdjustRationForm::SetLaborPercent(double X) {
    // Takes a percentage, not a factor: 10 is shown as "10" and means ten percent more.
    edtLabor->SetText(PercentText(X));
}

void TAdjustRationForm::SetMaterialPercent(double X) {
    edtMaterail->SetText(PercentText(X));
}

} // namespace quantor
