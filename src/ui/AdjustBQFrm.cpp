// The quantity-adjustment dialog: the percentage, OK and Cancel.
#include "ui/AdjustBQFrm.h"

#include "forms/FormLayout.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"
#include "tools/BQTreeManEx.h"
#include "vcl/StdCtrls.h"

namespace quantor {

TAdjustBQForm::TAdjustBQForm(vcl::TComponent* Owner) : vcl::TForm(Owner) {
    Name = "AdjustBQForm";
    SetCaption("工程量调整");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poMainFormCenter);
    SetBounds(0, 0, 349, 121);
    Label2 = Place<vcl::TLabel>(this, "Label2", 16, 16, 70, 16);
    Label2->SetCaption("调整比例%");
    edtAjust = Place<vcl::TEdit>(this, "edtAjust", 92, 12, 120, 22);
    edtAjust->SetText("100");
    // Bound after the initial text is set, so that setting it does not run the handler.
    edtAjust->OnChange.Bind(this, &TAdjustBQForm::edtAjustChange);
    Label1 = Place<vcl::TLabel>(this, "Label1", 16, 44, 220, 32);
    Label1->SetWordWrap(true);
    Label1->SetCaption("请输入调整的百分比比例,\n0代表不调整,负数表示下调(不小于-100)");
    PlaceOkCancel(this, btnOK, 250, 10, btnCancel, 250, 44);
}

double TAdjustBQForm::GetAdjustFactor() const {
    return PercentToFactor(edtAjust->Text());
}

void TAdjustBQForm::edtAjustChange(vcl::TComponent*) {
    // Text that is not a number counts as 0 and is left alone, so a lone "-" can stand while a
    // negative value is typed. "-100" stays, "-101" becomes "0". Should setting the text raise
    // OnChange again, "0" passes the test and it ends there.
    if (rtl::StrToFloatDef(rtl::Trim(edtAjust->Text()), 0) < -100) edtAjust->SetText("0");
}

} // namespace quantor
