#pragma once
// TReplaceResForm: the dialog "批量材料替换" that asks for the material to replace and the one
// that takes its place, each by code, with the library's name shown beside it.
#include "vcl/Forms.h"

namespace vcl {
class TButton;
class TEdit;
class TLabel;
} // namespace vcl
namespace suite {
class TLibraryModule;
}

namespace quantor {

class TReplaceResForm : public vcl::TForm {
public:
    explicit TReplaceResForm(vcl::TComponent* Owner = nullptr);

    suite::TLibraryModule* LibraryModule = nullptr; // not owned; set before the form is shown

    vcl::TLabel* Label1 = nullptr;
    vcl::TEdit* edtOldCode = nullptr;
    vcl::TButton* btnOld = nullptr;
    vcl::TLabel* lblOld = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TEdit* edtNewCode = nullptr;
    vcl::TButton* btnNew = nullptr;
    vcl::TLabel* lblNew = nullptr;
    vcl::TButton* btnOK = nullptr;
    vcl::TButton* btnCancel = nullptr;

    // The library's resource picker for the side of Sender's Tag (0 old, else new), opened at
    // the typed code; the picked record's code and name are shown.
    void btnOldClick(vcl::TComponent* Sender);
    // The library's name of the typed code (empty when the library has none).
    void edtOldCodeExit(vcl::TComponent* Sender);
    void edtNewCodeExit(vcl::TComponent* Sender);
};

} // namespace quantor
