/*
 * Fills the caller's form with a check list on the left and an OK and a Cancel button on the
 * right; the form owns all three, and c receives pointers to them.
 */
#include "forms/ColumnDlgLayout.h"

#include "vcl/CheckLst.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace quantor {

void BuildColumnDialog(vcl::TForm& Form, TColumnDialogComponents& c) {
    Form.Name = "ColumnDialog";
    Form.SetCaption("列控制显示");
    Form.SetBorderStyle(vcl::bsDialog);
    Form.SetPosition(vcl::poScreenCenter);
    Form.SetBounds(0, 0, 260, 430);
    // The list starts empty; the caller adds the entries.
    c.ckbColumns = vcl::Make<vcl::TCheckListBox>(&Form);
    c.ckbColumns->Name = "ckbColumns";
    c.ckbColumns->SetBounds(8, 8, 160, 380);
    c.ckbColumns->SetParent(&Form);
    c.btnOk = vcl::Make<vcl::TButton>(&Form);
    c.btnOk->Name = "btnOk";
    c.btnOk->SetCaption("确定");
    // A modal result closes a form shown modally, so neither button needs a click handler for
    // that.
    c.btnOk->SetModalResult(vcl::mrOk);
    c.btnOk->SetDefault(true);
    c.btnOk->SetBounds(176, 8, 72, 25);
    c.btnOk->SetParent(&Form);
    c.btnCancel = vcl::Make<vcl::TButton>(&Form);
    c.btnCancel->Name = "btnCancel";
    c.btnCancel->SetCaption("取消");
    c.btnCancel->SetModalResult(vcl::mrCancel);
    c.btnCancel->SetCancel(true);
    c.btnCancel->SetBounds(176, 40, 72, 25);
    c.btnCancel->SetParent(&Form);
}

} // namespace quantor
