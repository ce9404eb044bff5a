#pragma once
// TKindSelectForm: the scope dialog "应用范围" of 粘贴清单组价: the whole bill, the current
// division, the current bill item or the selected rows.
#include "vcl/Forms.h"

namespace vcl {
class TButton;
class TRadioButton;
} // namespace vcl

namespace quantor {

class TKindSelectForm : public vcl::TForm {
public:
    TKindSelectForm();

    // The mode of the chosen scope: 0 全部, 1 当前分部, 2 当前清单, 3 当前选定.
    int Mode() const;
    void SetMode(int Mode);

    vcl::TRadioButton* rbAll = nullptr;
    vcl::TRadioButton* rbBranch = nullptr;
    vcl::TRadioButton* rbBill = nullptr;
    vcl::TRadioButton* rbSelected = nullptr;
    vcl::TButton* btnOk = nullptr;
    vcl::TButton* btnCancel = nullptr;
};

} // namespace quantor
