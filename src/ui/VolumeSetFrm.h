#pragma once
// TVolumeSetForm: "设置范围", the rule by which 批量设置 chooses the primary bill items: the N
// largest totals (rb1), the N largest unit prices (rb2), all (rb3) or none (rb4), with the
// percentage the price ceiling lies above the unit price.
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace quantor {

class TVolumeSetForm : public vcl::TForm {
public:
    TVolumeSetForm();

    // Shows the form with the choice (Mode 1..4, Count, Ratio); true on OK, which leaves the
    // new choice in the three (a count or ratio that is no number reads as 0).
    bool ExecuteVolumeSet(int& Mode, int& Count, double& Ratio);
    // The edits of the chosen rule are enabled, the others not.
    void RuleClick(vcl::TComponent* Sender);

    vcl::TRadioButton* rb1 = nullptr;
    vcl::TRadioButton* rb2 = nullptr;
    vcl::TRadioButton* rb3 = nullptr;
    vcl::TRadioButton* rb4 = nullptr;
    vcl::TEdit* edtTotal = nullptr;
    vcl::TEdit* edtPrice = nullptr;
    vcl::TEdit* edtRatio1 = nullptr;
    vcl::TEdit* edtRatio2 = nullptr;
    vcl::TEdit* edtRatio3 = nullptr;
    vcl::TButton* btnOK = nullptr;
    vcl::TButton* btnCancel = nullptr;
};

} // namespace quantor
