/*
 * Asks for one of four rules and hands the choice back through the caller's variables. The
 * constructor builds the controls with their default figures; ExecuteVolumeSet then overwrites
 * those of the incoming rule, runs the form modally and reads back the rule that is checked. The
 * radio buttons are the single source of truth: RuleClick derives the enabled edits from them, and
 * the result is taken from them too.
 */
#include "ui/VolumeSetFrm.h"

#include "forms/FormLayout.h"
#include "rtl/Convert.h"

#include <cmath>

namespace quantor {

namespace {

// The form becomes both owner and parent, so callers may drop the returned pointer, as they do for
// the labels.
template <typename T>
T* Make(vcl::TForm& Form, const char* Name, const char* Caption, int Left, int Top, int Width, int Height) {
    T* c = vcl::Make<T>(&Form);
    c->Name = Name;
    c->SetParent(&Form);
    c->SetBounds(Left, Top, Width, Height);
    c->SetCaption(Caption);
    return c;
}

int CountOf(const vcl::TEdit* Edit) {
    // Text that is no number reads as 0. Fractions are cut off, so "12.7" gives 12; the limit of
    // 1e9 keeps the cast within int, and "2e9" gives 0.
    const double v = rtl::StrToFloatDef(Edit->Text(), 0);
    return std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int>(v) : 0;
}

} // namespace

TVolumeSetForm::TVolumeSetForm() {
    Name = "VolumeSetForm";
    SetCaption("设置范围");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    SetClientWidth(330);
    SetClientHeight(190);
    rb1 = Make<vcl::TRadioButton>(*this, "rb1", "按合价最高前", 16, 16, 110, 17);
    rb2 = Make<vcl::TRadioButton>(*this, "rb2", "按单价最高前          项", 16, 46, 110, 17);
    rb3 = Make<vcl::TRadioButton>(*this, "rb3", "全部清单项目", 16, 76, 110, 17);
    rb4 = Make<vcl::TRadioButton>(*this, "rb4", "全部取消", 16, 106, 110, 17);
    edtTotal = Make<vcl::TEdit>(*this, "edtTotal", "", 128, 14, 40, 21);
    edtPrice = Make<vcl::TEdit>(*this, "edtPrice", "", 128, 44, 40, 21);
    Make<vcl::TLabel>(*this, "Label1", "项", 172, 18, 14, 14);
    Make<vcl::TLabel>(*this, "Label2", "项", 172, 48, 14, 14);
    // Makes Label3 to Label5 at tops 18, 48 and 78, each 4 pixels below the top of the ratio edit
    // beside it.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Label" + std::to_string(3 + i);
        Make<vcl::TLabel>(*this, name.c_str(), "上浮比例：", 196, 18 + 30 * i, 64, 14);
    }
    edtRatio1 = Make<vcl::TEdit>(*this, "edtRatio1", "", 262, 14, 48, 21);
    edtRatio2 = Make<vcl::TEdit>(*this, "edtRatio2", "", 262, 44, 48, 21);
    edtRatio3 = Make<vcl::TEdit>(*this, "edtRatio3", "", 262, 74, 48, 21);
    edtTotal->SetText("20");
    edtPrice->SetText("20");
    for (vcl::TEdit* e : {edtRatio1, edtRatio2, edtRatio3})
        e->SetText("0");
    PlaceOkCancel(this, btnOK, 150, 148, btnCancel, 236, 148);
    rb1->SetChecked(true);
    for (vcl::TRadioButton* rb : {rb1, rb2, rb3, rb4})
        rb->OnClick.Bind(this, &TVolumeSetForm::RuleClick);
    // rb1 was checked before the handlers were bound, so the first enabling is done by hand.
    RuleClick(rb1);
}

void TVolumeSetForm::RuleClick(vcl::TComponent*) {
    edtTotal->SetEnabled(rb1->Checked());
    edtRatio1->SetEnabled(rb1->Checked());
    edtPrice->SetEnabled(rb2->Checked());
    edtRatio2->SetEnabled(rb2->Checked());
    edtRatio3->SetEnabled(rb3->Checked());
}

// Only the edits of the incoming rule are overwritten; the others keep their defaults or what an
// earlier run left. A Mode outside 1 to 4 keeps the rule checked so far.
bool TVolumeSetForm::ExecuteVolumeSet(int& Mode, int& Count, double& Ratio) {
    const std::string count = std::to_string(Count), ratio = rtl::FloatToStr(Ratio);
    switch (Mode) {
    case 1:
        rb1->SetChecked(true);
        edtTotal->SetText(count);
        edtRatio1->SetText(ratio);
        break;
    case 2:
        rb2->SetChecked(true);
        edtPrice->SetText(count);
        edtRatio2->SetText(ratio);
        break;
    case 3:
        rb3->SetChecked(true);
        edtRatio3->SetText(ratio);
        break;
    case 4:
        rb4->SetChecked(true);
        break;
    default:
        break;
    }
    // RuleClick looks at the radio buttons and not at its sender, so nullptr will do.
    RuleClick(nullptr);
    // Without OK the caller's three variables stay untouched.
    if (ShowModal() != vcl::mrOk) return false;
    if (rb1->Checked()) {
        Mode = 1;
        Count = CountOf(edtTotal);
        Ratio = rtl::StrToFloatDef(edtRatio1->Text(), 0);
    } else if (rb2->Checked()) {
        Mode = 2;
        Count = CountOf(edtPrice);
        Ratio = rtl::StrToFloatDef(edtRatio2->Text(), 0);
    } else if (rb3->Checked()) {
        // This rule has no count, so Count keeps the value passed in.
        Mode = 3;
        Ratio = rtl::StrToFloatDef(edtRatio3->Text(), 0);
    } else {
        // Here both Count and Ratio keep their incoming values.
        Mode = 4;
    }
    return true;
}

} // namespace quantor
