/*
 * Builds two small modal dialogs in code and turns their radio buttons into numbers for the
 * caller. The helpers create controls owned by the form, and the constructors lay them out in
 * fixed pixels. ExecuteVolumeSet carries its values into the dialog, runs it and reads them back
 * through the same in/out parameters. TKindSelectForm leaves running to its caller, who asks
 * Confirmed() and then GetScope().
 */
#include "ui/BQPickerFrms.h"

#include "rtl/Convert.h"
#include "vcl/StdCtrls.h"

#include <string>

namespace quantor {

namespace {

// The form is the owner of the new control while parent is the control it sits in; the two differ
// for the buttons inside a group box, whose left and top count from that box.
template <typename T>
T* Add(vcl::TForm& form, vcl::TWinControl* parent, const char* name, const std::string& caption, int left,
       int top, int width, int height) {
    T* c = vcl::Make<T>(&form);
    c->Name = name;
    c->SetCaption(caption);
    c->SetBounds(left, top, width, height);
    c->SetParent(parent);
    return c;
}

vcl::TEdit* AddEdit(vcl::TForm& form, const char* name, const char* text, int left, int top) {
    auto* edit = vcl::Make<vcl::TEdit>(&form);
    edit->Name = name;
    edit->SetText(text);
    edit->SetBounds(left, top, 40, 21);
    edit->SetParent(&form);
    return edit;
}

// Places both buttons from the form's right edge, so the form's SetBounds must come first. With a
// width of 380 the OK button starts at 210 and Cancel at 290. The modal results are what ShowModal
// returns when a button is clicked.
void OkCancel(vcl::TForm& form, vcl::TButton*& ok, vcl::TButton*& cancel, int top) {
    ok = Add<vcl::TButton>(form, &form, "btnOk", "确定", form.Width() - 170, top, 75, 25);
    ok->SetModalResult(vcl::mrOk);
    ok->SetDefault(true);
    cancel = Add<vcl::TButton>(form, &form, "btnCancel", "取消", form.Width() - 90, top, 75, 25);
    cancel->SetModalResult(vcl::mrCancel);
    cancel->SetCancel(true);
}

std::string Number(double v) {
    return rtl::FloatToStr(v);
}

} // namespace

TVolumeSetForm::TVolumeSetForm() {
    Name = "VolumeSetForm";
    SetCaption("设置范围");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    SetBounds(0, 0, 380, 200);
    rb1 = Add<vcl::TRadioButton>(*this, this, "rb1", "按合价最高前", 16, 16, 110, 20);
    rb2 = Add<vcl::TRadioButton>(*this, this, "rb2", "按单价最高前          项", 16, 46, 110, 20);
    rb3 = Add<vcl::TRadioButton>(*this, this, "rb3", "全部清单项目", 16, 76, 110, 20);
    rb4 = Add<vcl::TRadioButton>(*this, this, "rb4", "全部取消", 16, 106, 110, 20);
    rb1->SetChecked(true);
    edtTotal = AddEdit(*this, "edtTotal", "20", 130, 16);
    edtPrice = AddEdit(*this, "edtPrice", "20", 130, 46);
    edtRatio1 = AddEdit(*this, "edtRatio1", "0", 280, 16);
    edtRatio2 = AddEdit(*this, "edtRatio2", "0", 280, 46);
    edtRatio3 = AddEdit(*this, "edtRatio3", "0", 280, 76);
    // The captions stand two pixels below the tops of their edits: 18, 48 and 78 against 16, 46
    // and 76.
    for (int i = 0; i < 3; ++i) {
        Add<vcl::TLabel>(*this, this, "", "上浮比例：", 200, 18 + 30 * i, 70, 16);
    }
    Add<vcl::TLabel>(*this, this, "", "项", 176, 18, 16, 16);
    // The handlers are attached after all five edits exist, because UpdateEdits dereferences every
    // one of them.
    for (vcl::TRadioButton* rb : {rb1, rb2, rb3, rb4})
        rb->OnClick.Set([this](vcl::TComponent*) { UpdateEdits(); }, this);
    OkCancel(*this, btnOk, btnCancel, 140);
}

void TVolumeSetForm::UpdateEdits() {
    edtTotal->SetEnabled(rb1->Checked());
    edtRatio1->SetEnabled(rb1->Checked());
    edtPrice->SetEnabled(rb2->Checked());
    edtRatio2->SetEnabled(rb2->Checked());
    edtRatio3->SetEnabled(rb3->Checked());
}

// On cancel the three parameters keep the caller's values. On confirmation Mode is 1 to 4 after
// the checked button, and Count and Ratio change just where that choice has an edit for them.
bool ExecuteVolumeSet(int& Mode, int& Count, double& Ratio) {
    auto form = vcl::MakeForm<TVolumeSetForm>();
    // All edits start disabled; UpdateEdits below opens those that belong to the incoming choice.
    for (vcl::TEdit* edit :
         {form->edtTotal, form->edtPrice, form->edtRatio1, form->edtRatio2, form->edtRatio3})
        edit->SetEnabled(false);
    switch (Mode) {
    case 1:
        form->rb1->SetChecked(true);
        form->edtTotal->SetText(std::to_string(Count));
        form->edtRatio1->SetText(Number(Ratio));
        break;
    case 2:
        form->rb2->SetChecked(true);
        form->edtPrice->SetText(std::to_string(Count));
        form->edtRatio2->SetText(Number(Ratio));
        break;
    case 3:
        form->rb3->SetChecked(true);
        form->edtRatio3->SetText(Number(Ratio));
        break;
    case 4:
        form->rb4->SetChecked(true);
        break;
    default:
        break;
    }
    // A Mode outside 1 to 4 keeps the constructor's defaults, so confirming it untouched answers
    // Mode 1, Count 20, Ratio 0.
    if (Mode >= 1 && Mode <= 4) form->UpdateEdits();
    if (form->ShowModal() != vcl::mrOk) return false;
    if (form->rb1->Checked()) {
        Mode = 1;
        Count = rtl::StrToIntDef(form->edtTotal->Text(), 0);
        Ratio = rtl::StrToFloatDef(form->edtRatio1->Text(), 0);
    } else if (form->rb2->Checked()) {
        Mode = 2;
        Count = rtl::StrToIntDef(form->edtPrice->Text(), 0);
        Ratio = rtl::StrToFloatDef(form->edtRatio2->Text(), 0);
    } else if (form->rb3->Checked()) {
        // The choice of all bill items has a ratio but no count, so Count keeps its incoming
        // value; Mode 4 leaves both as they were.
        Mode = 3;
        Ratio = rtl::StrToFloatDef(form->edtRatio3->Text(), 0);
    } else if (form->rb4->Checked()) {
        Mode = 4;
    }
    return true;
}

TKindSelectForm::TKindSelectForm() {
    Name = "KindSelectForm";
    SetCaption("应用范围");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    SetBounds(0, 0, 300, 190);
    auto* group = Add<vcl::TGroupBox>(*this, this, "GroupBox1", "保存的清单单价方案应用设置", 8, 8, 284, 120);
    rbAll = Add<vcl::TRadioButton>(*this, group, "rbAll", "全部", 16, 20, 100, 20);
    rbBranch = Add<vcl::TRadioButton>(*this, group, "rbBranch", "当前分部", 16, 44, 100, 20);
    rbBq = Add<vcl::TRadioButton>(*this, group, "rbBq", "当前清单", 16, 68, 100, 20);
    rbSelected = Add<vcl::TRadioButton>(*this, group, "rbSelected", "当前选定", 16, 92, 100, 20);
    // The preset choice makes GetScope answer 2 until the user picks another.
    rbBq->SetChecked(true);
    OkCancel(*this, btnOk, btnCancel, 140);
    // The flag is set by the OK click and starts false, so a new form closed in some other way
    // reads as not confirmed.
    btnOk->OnClick.Set([this](vcl::TComponent*) { confirmed_ = true; }, this);
    btnCancel->OnClick.Set([this](vcl::TComponent*) { confirmed_ = false; }, this);
}

// Answers whether or not the dialog was confirmed, so Confirmed() has to be asked first. The last
// value, 3, is also the answer when no button is checked.
int TKindSelectForm::GetScope() const {
    if (rbAll->Checked()) return 0;
    if (rbBranch->Checked()) return 1;
    if (rbBq->Checked()) return 2;
    return 3;
}

} // namespace quantor
