// The material-replacement dialog: two codes, their names from the library, OK and Cancel.
#include "ui/ReplaceResFrm.h"

#include "forms/FormLayout.h"
#include "iodata/Tabletypes.h"
#include "rtl/Utf8.h"
#include "suite/LibraryModule.h"
#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

// Blank codes and a missing library give an empty name without a lookup. Spaces around the code
// are ignored for the search, so " A1 " is looked up as "A1", but the text in the edit stays as
// typed.
std::string NameOf(suite::TLibraryModule* Library, const std::string& Code) {
    if (!Library || rtl::Trim(Code).empty()) return {};
    iodata::TResourceRec rec;
    Library->GetResourceRec(rtl::Trim(Code), 0, rec);
    // rec starts out empty, so a Code still empty after the call means that nothing was found.
    return rec.Code.empty() ? std::string() : rec.Name;
}

} // namespace

TReplaceResForm::TReplaceResForm(vcl::TComponent* Owner) : vcl::TForm(Owner) {
    Name = "ReplaceResForm";
    SetCaption("批量材料替换");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    SetBounds(0, 0, 303, 142);
    Label1 = Place<vcl::TLabel>(this, "Label1", 12, 14, 64, 16);
    Label1->SetCaption("原材料编号");
    edtOldCode = Place<vcl::TEdit>(this, "edtOldCode", 80, 10, 100, 22);
    edtOldCode->OnExit.Bind(this, &TReplaceResForm::edtOldCodeExit);
    btnOld = Place<vcl::TButton>(this, "btnOld", 182, 10, 22, 22);
    btnOld->SetCaption("...");
    // The two picker buttons share btnOldClick, which tells them apart by Tag alone: 0 here, 1 for
    // btnNew.
    btnOld->Tag = 0;
    btnOld->OnClick.Bind(this, &TReplaceResForm::btnOldClick);
    lblOld = Place<vcl::TLabel>(this, "lblOld", 80, 34, 200, 16);
    Label3 = Place<vcl::TLabel>(this, "Label3", 12, 58, 64, 16);
    Label3->SetCaption("新材料编号");
    edtNewCode = Place<vcl::TEdit>(this, "edtNewCode", 80, 54, 100, 22);
    edtNewCode->OnExit.Bind(this, &TReplaceResForm::edtNewCodeExit);
    btnNew = Place<vcl::TButton>(this, "btnNew", 182, 54, 22, 22);
    btnNew->SetCaption("...");
    btnNew->Tag = 1;
    btnNew->OnClick.Bind(this, &TReplaceResForm::btnOldClick);
    lblNew = Place<vcl::TLabel>(this, "lblNew", 80, 78, 200, 16);
    PlaceOkCancel(this, btnOK, 130, 100, btnCancel, 212, 100);
}

void TReplaceResForm::btnOldClick(vcl::TComponent* Sender) {
    if (!LibraryModule || !Sender) return;
    const bool old = Sender->Tag == 0;
    vcl::TEdit* edit = old ? edtOldCode : edtNewCode;
    iodata::TResourceRec rec;
    // A cancelled choice or a record without a code leaves both the edit and its label unchanged.
    if (!LibraryModule->SelectResource(rec, edit->Text(), 0, 0, 0) || rec.Code.empty()) return;
    (old ? lblOld : lblNew)->SetCaption(rec.Name);
    // Setting the text does not run the OnExit handler, which waits for the focus to leave; the
    // label was therefore filled from the picked record above.
    edit->SetText(rec.Code);
}

// The name is refreshed when the focus leaves the edit, not at each keystroke; an unknown code
// clears the label.
void TReplaceResForm::edtOldCodeExit(vcl::TComponent*) {
    lblOld->SetCaption(NameOf(LibraryModule, edtOldCode->Text()));
}

void TReplaceResForm::edtNewCodeExit(vcl::TComponent*) {
    lblNew->SetCaption(NameOf(LibraryModule, edtNewCode->Text()));
}

} // namespace quantor
