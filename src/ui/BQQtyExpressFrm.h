#pragma once
// TBQQtyExpressForm: the quantity-expression sheet on the detail page "工程量计算表".
// The sheet keeps the settings the main window hands it; the expression grid and its
// commands come with the sheet's own editors.
#include "iodata/IoDataFwd.h"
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

    // The item whose quantity expressions the sheet shows (nullptr: none).
    iodata::TBQItem* ExpressItem() const { return expressItem_; }
    void SetExpressItem(iodata::TBQItem* Item) { expressItem_ = Item; }
    // Re-reads the expressions of the item after its quantity changed elsewhere; the sheet's
    // grid comes with its editors, so there is nothing to re-read yet.
    void RefreshExpressions() {}

    // The total of the expressions changed.
    vcl::TNotifyEvent OnExpressChanged;

private:
    TBQTreeMan* treeMan_ = nullptr;
    iodata::TBQItem* expressItem_ = nullptr;
    std::uint8_t tenderState_ = 0;
};

} // namespace quantor
