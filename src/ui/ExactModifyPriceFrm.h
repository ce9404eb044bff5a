#pragma once
// TExactModifyPriceForm: "修改清单单价", the target price and the fitting mode of the bill
// item (tags 0 norm quantities, 1 consumptions, 2 direct entry).
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace quantor {

class TExactModifyPriceForm : public vcl::TForm {
public:
    TExactModifyPriceForm();

    // The radio button of the tag is chosen (mode 0 for another tag).
    void SetMode(int Mode);
    // The tag of the chosen radio button.
    int Mode() const;
    // OK only for a price that reads as a number above 0; else the warning and the form stays.
    void btnOKClick(vcl::TComponent* Sender);

    vcl::TPanel* Panel1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TEdit* Edit1 = nullptr;
    vcl::TEdit* Edit2 = nullptr;
    vcl::TGroupBox* GroupBox1 = nullptr;
    vcl::TRadioButton* RadioButton1 = nullptr;
    vcl::TRadioButton* RadioButton2 = nullptr;
    vcl::TRadioButton* RadioButton3 = nullptr;
    vcl::TButton* btnOK = nullptr;
    vcl::TButton* btnCancel = nullptr;
};

} // namespace quantor
