#pragma once
// TAdjustRationForm: the dialog "消耗量调整" that asks for the percentages by which the
// consumptions of the selected norm items are scaled, by resource type; the small-area
// adjustment shows it too, with its explanation and without the main-material row, the
// all-resources row and the deduct option.
#include "vcl/Forms.h"

namespace vcl {
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
} // namespace vcl

namespace quantor {

class TAdjustRationForm : public vcl::TForm {
public:
    explicit TAdjustRationForm(vcl::TComponent* Owner = nullptr);

    // The typed percentages as factors (PercentToFactor).
    double GetLaborFactor() const;
    double GetMaterialFactor() const;
    double GetMachineFactor() const;
    double GetMainMaterialFactor() const;
    double GetAllFactor() const;
    bool GetDeductSupplied() const;

    // Hiding the all-resources row makes the form 50 pixels lower.
    void ShowAllRow(bool Visible);
    void ShowMainMaterialRow(bool Visible);
    // Hiding the deduct option makes the form 50 pixels narrower.
    void ShowDeductOption(bool Visible);
    void SetLaborPercent(double X);
    void SetMaterialPercent(double X);

    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* lblDes = nullptr;
    vcl::TLabel* lblRGF = nullptr;
    vcl::TEdit* edtLabor = nullptr;
    vcl::TLabel* lblCLF = nullptr;
    vcl::TEdit* edtMaterail = nullptr;
    vcl::TLabel* lblJXF = nullptr;
    vcl::TEdit* edtMachine = nullptr;
    vcl::TLabel* lblMainRes = nullptr;
    vcl::TEdit* edtMainMat = nullptr;
    vcl::TLabel* lblAllRes = nullptr;
    vcl::TEdit* edtAll = nullptr;
    vcl::TCheckBox* chkJGC = nullptr;
    vcl::TButton* btnOK = nullptr;
    vcl::TButton* btnCancel = nullptr;
};

} // namespace quantor
