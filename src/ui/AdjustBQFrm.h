#pragma once
// TAdjustBQForm: the dialog "工程量调整" that asks for the percentage by which the selected
// quantities are scaled.
#include "vcl/Forms.h"

namespace vcl {
class TButton;
class TEdit;
class TLabel;
} // namespace vcl

namespace quantor {

class TAdjustBQForm : public vcl::TForm {
public:
    explicit TAdjustBQForm(vcl::TComponent* Owner = nullptr);

    // The typed percentage as a factor (PercentToFactor).
    double GetAdjustFactor() const;

    vcl::TLabel* Label2 = nullptr;
    vcl::TEdit* edtAjust = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TButton* btnOK = nullptr;
    vcl::TButton* btnCancel = nullptr;

private:
    // A percentage below -100 is put back to "0".
    void edtAjustChange(vcl::TComponent* Sender);
};

} // namespace quantor
