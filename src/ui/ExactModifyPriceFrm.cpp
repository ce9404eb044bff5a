/*
 * Builds a modal price dialog in code and lets OK close it only when the target price is usable.
 * The constructor lays out a disabled box for the old price, an edit box for the new one and three
 * radio buttons whose Tag values are the mode numbers. SetMode presets a button and Mode reads the
 * choice back. The prices have no accessors: they live as text in Edit1 and Edit2.
 */
#include "ui/ExactModifyPriceFrm.h"

#include "rtl/Convert.h"

namespace quantor {

namespace {

// Left and Top count from Parent, so a control inside GroupBox1 uses the box's coordinates, while
// vcl::Make is handed the form for controls at either depth.
template <typename T>
T* Make(vcl::TForm& Form, vcl::TWinControl* Parent, const char* Name, int Left, int Top, int Width,
        int Height) {
    T* c = vcl::Make<T>(&Form);
    c->Name = Name;
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

} // namespace

TExactModifyPriceForm::TExactModifyPriceForm() {
    Name = "ExactModifyPriceForm";
    SetCaption("修改清单单价");
    SetBorderStyle(vcl::bsSingle);
    SetPosition(vcl::poScreenCenter);
    Font().SetName("宋体");
    Font().SetSize(9);
    SetClientWidth(375);
    SetClientHeight(291);

    Panel1 = Make<vcl::TPanel>(*this, this, "Panel1", 0, 0, 375, 57);
    Panel1->SetColor(vcl::clWhite);
    Panel1->SetCaption("");
    Label1 = Make<vcl::TLabel>(*this, Panel1, "Label1", 16, 12, 340, 14);
    Label1->SetCaption("请输入当前清单的目标单价，软件将按照所选的修改方式");
    Label2 = Make<vcl::TLabel>(*this, Panel1, "Label2", 16, 32, 340, 14);
    Label2->SetCaption("调整清单下的定额，并重新计算清单单价。");

    Label3 = Make<vcl::TLabel>(*this, this, "Label3", 40, 76, 84, 14);
    Label3->SetCaption("原清单单价：");
    Edit1 = Make<vcl::TEdit>(*this, this, "Edit1", 128, 72, 180, 21);
    Edit1->SetEnabled(false);
    Edit1->Font().SetColor(vcl::clGrayText);
    Label4 = Make<vcl::TLabel>(*this, this, "Label4", 40, 108, 84, 14);
    Label4->SetCaption("调整单价为：");
    Edit2 = Make<vcl::TEdit>(*this, this, "Edit2", 128, 104, 180, 21);

    GroupBox1 = Make<vcl::TGroupBox>(*this, this, "GroupBox1", 40, 136, 296, 104);
    GroupBox1->SetCaption("修改方式：");
    RadioButton1 = Make<vcl::TRadioButton>(*this, GroupBox1, "RadioButton1", 24, 22, 250, 17);
    RadioButton1->SetCaption("按子目工程量调整");
    RadioButton1->Tag = 0;
    RadioButton1->SetChecked(true);
    RadioButton2 = Make<vcl::TRadioButton>(*this, GroupBox1, "RadioButton2", 24, 48, 250, 17);
    RadioButton2->SetCaption("按人材机消耗量调整");
    RadioButton2->Tag = 1;
    RadioButton3 = Make<vcl::TRadioButton>(*this, GroupBox1, "RadioButton3", 24, 74, 250, 17);
    RadioButton3->SetCaption("设置为直接输入条目");
    RadioButton3->Tag = 2;

    btnOK = Make<vcl::TButton>(*this, this, "btnOK", 176, 252, 75, 25);
    btnOK->SetCaption("确认(&O)");
    btnOK->SetDefault(true);
    // btnOK gets no modal result of its own, unlike btnCancel, so that the click handler can keep
    // the form open on a bad price.
    btnOK->OnClick.Bind(this, &TExactModifyPriceForm::btnOKClick);
    btnCancel = Make<vcl::TButton>(*this, this, "btnCancel", 262, 252, 75, 25);
    btnCancel->SetCaption("取消(&C)");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(vcl::mrCancel);
}

void TExactModifyPriceForm::SetMode(int Mode) {
    // The array order must match the Tag values, or Mode would not return what was set here.
    vcl::TRadioButton* buttons[] = {RadioButton1, RadioButton2, RadioButton3};
    buttons[Mode >= 0 && Mode <= 2 ? Mode : 0]->SetChecked(true);
}

int TExactModifyPriceForm::Mode() const {
    for (const vcl::TRadioButton* b : {RadioButton1, RadioButton2, RadioButton3})
        if (b->Checked()) return b->Tag;
    return 0;
}

void TExactModifyPriceForm::btnOKClick(vcl::TComponent*) {
    // Text that is no number gives an empty optional, and 0 or -5 fails the comparison; both end
    // at the warning without a modal result.
    const std::optional<double> value = rtl::TryStrToFloat(Edit2->Text());
    if (value && *value > 0) {
        SetModalResult(vcl::mrOk);
        return;
    }
    vcl::Application->MessageBox("要调整为的清单单价必须为数值且大于零！", "提示", vcl::MB_ICONWARNING);
}

} // namespace quantor
