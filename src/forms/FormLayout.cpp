/*
 * Creates the button groups that dialogs and pages share, an OK and Cancel pair and a right-hand
 * panel with a column of buttons, and hands the new buttons back through the caller's pointers.
 */
#include "forms/FormLayout.h"

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace quantor {

void PlaceOkCancel(vcl::TWinControl* Parent, vcl::TButton*& Ok, int OkLeft, int OkTop, vcl::TButton*& Cancel,
                   int CancelLeft, int CancelTop) {
    Ok = Place<vcl::TButton>(Parent, "btnOK", OkLeft, OkTop, 75, 25);
    Ok->SetCaption("确定");
    Ok->SetDefault(true);
    Ok->SetModalResult(vcl::mrOk);
    Cancel = Place<vcl::TButton>(Parent, "btnCancel", CancelLeft, CancelTop, 75, 25);
    Cancel->SetCaption("取消");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(vcl::mrCancel);
}

vcl::TPanel* PlaceButtonColumn(vcl::TForm& Page, std::initializer_list<TColumnButton> Buttons) {
    auto* panel = vcl::Make<vcl::TPanel>(&Page);
    panel->Name = "pnlRight";
    // A panel draws its caption, so it is emptied to keep text from showing behind the buttons.
    panel->SetCaption("");
    panel->SetBounds(Page.Width() - 96, 0, 96, Page.Height());
    panel->SetAlign(vcl::alRight);
    panel->SetParent(&Page);
    int top = 8;
    for (const TColumnButton& b : Buttons) {
        *b.Button = vcl::Make<vcl::TButton>(&Page);
        (*b.Button)->Name = b.Name;
        (*b.Button)->SetCaption(b.Caption);
        (*b.Button)->SetBounds(10, top, 75, 25);
        (*b.Button)->SetParent(panel);
        // Buttons 25 high at steps of 33 leave gaps of 8: the tops are 8, 41, 74.
        top += 33;
    }
    return panel;
}

} // namespace quantor
