#pragma once
// The window's two small pickers.
//
// TVolumeSetForm "设置范围": the range of primary bill items (the highest totals, the highest
// unit prices, every bill item, none) with a count and a percent raise. ExecuteVolumeSet opens
// it on the given choice and, when confirmed, answers the new one (a count or ratio that is
// not a number reads 0).
//
// TKindSelectForm "应用范围": where a saved bill-price scheme applies: 0 全部, 1 当前分部,
// 2 当前清单, 3 当前选定.
#include "vcl/Forms.h"

namespace vcl {
class TButton;
class TEdit;
class TRadioButton;
} // namespace vcl

namespace quantor {

class TVolumeSetForm : public vcl::TForm {
public:
    TVolumeSetForm();
    vcl::TRadioButton *rb1 = nullptr, *rb2 = nullptr, *rb3 = nullptr, *rb4 = nullptr;
    vcl::TEdit *edtTotal = nullptr, *edtPrice = nullptr;
    vcl::TEdit *edtRatio1 = nullptr, *edtRatio2 = nullptr, *edtRatio3 = nullptr;
    vcl::TButton *btnOk = nullptr, *btnCancel = nullptr;
    // Enables exactly the edits of the checked choice.
    void UpdateEdits();
};

bool ExecuteVolumeSet(int& Mode, int& Count, double& Ratio);

class TKindSelectForm : public vcl::TForm {
public:
    TKindSelectForm();
    vcl::TRadioButton *rbAll = nullptr, *rbBranch = nullptr, *rbBq = nullptr, *rbSelected = nullptr;
    vcl::TButton *btnOk = nullptr, *btnCancel = nullptr;
    bool Confirmed() const { return confirmed_; }
    int GetScope() const;

private:
    bool confirmed_ = false;
};

} // namespace quantor
