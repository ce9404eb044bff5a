#pragma once
// TBQQtyExpressForm: the quantity-expression sheet on the detail page "工程量计算表".
// The sheet keeps the settings the main window hands it; the expression grid and its
// commands come with the sheet's own editors.
#include "vcl/Forms.h"

#include <cstdint>

namespace quantor {

class TBQTreeMan;

class TBQQtyExpressForm : public vcl::TForm {
public:
    TBQQtyExpressForm();

    TBQTreeMan* TreeMan() const { return treeMan_; }
    void SetTreeMan(TBQTreeMan* treeMan) { treeMan_ = treeMan; }
    std::uint8_t TenderState() const { return tenderState_; }
    void SetTenderState(std::uint8_t state) { tenderState_ = state; }

    // The total of the expressions changed.
    vcl::TNotifyEvent OnExpressChanged;

private:
    TBQTreeMan* treeMan_ = nullptr;
    std::uint8_t tenderState_ = 0;
};

} // namespace quantor
