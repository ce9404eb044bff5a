/*
 * Builds a four-way scope dialog and maps its radio buttons to the numbers 0 to 3. SetMode and
 * Mode must keep the same numbering, and both push buttons close the form through their modal
 * results without a handler.
 */
#include "ui/KindSelectFrm.h"

#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

template <typename T>
T* Place(vcl::TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width) {
    T* c = vcl::Make<T>(Parent);
    c->Name = Name;
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, 24);
    c->SetCaption(Caption);
    return c;
}

} // namespace

TKindSelectForm::TKindSelectForm() {
    Name = "KindSelectForm";
    SetCaption("应用范围");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    SetBounds(0, 0, 260, 200);
    rbAll = Place<vcl::TRadioButton>(this, "rbAll", "全部", 20, 12, 200);
    rbBranch = Place<vcl::TRadioButton>(this, "rbBranch", "当前分部", 20, 40, 200);
    rbBill = Place<vcl::TRadioButton>(this, "rbBill", "当前清单", 20, 68, 200);
    rbSelected = Place<vcl::TRadioButton>(this, "rbSelected", "当前选定", 20, 96, 200);
    rbBill->SetChecked(true);
    btnOk = Place<vcl::TButton>(this, "btnOk", "确定", 40, 136, 80);
    btnOk->SetModalResult(vcl::mrOk);
    btnOk->SetDefault(true);
    btnCancel = Place<vcl::TButton>(this, "btnCancel", "取消", 140, 136, 80);
    btnCancel->SetModalResult(vcl::mrCancel);
    btnCancel->SetCancel(true);
}

int TKindSelectForm::Mode() const {
    if (rbAll->Checked()) return 0;
    if (rbBranch->Checked()) return 1;
    if (rbSelected->Checked()) return 3;
    // rbBill is not tested: it is the constructor's default, so 2 is also the answer when no
    // button is checked.
    return 2;
}

void TKindSelectForm::SetMode(int Mode) {
    // The index is the mode, so this order has to follow Mode; a number such as 4 or -1 leaves the
    // present choice alone.
    vcl::TRadioButton* buttons[] = {rbAll, rbBranch, rbBill, rbSelected};
    if (Mode >= 0 && Mode < 4) buttons[Mode]->SetChecked(true);
}

} // namespace quantor
