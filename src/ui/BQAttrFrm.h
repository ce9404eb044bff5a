#pragma once
// TBQAttrForm: the characteristics and work-content pane docked at the right of the main window.
// The pane keeps the settings the window hands it; showing and editing the texts come with the
// pane's own editors.
#include "iodata/IoDataFwd.h"
#include "rtl/Event.h"
#include "vcl/Forms.h"

#include <cstdint>

namespace quantor {

class TBQTreeMan;

class TBQAttrForm : public vcl::TForm {
public:
    TBQAttrForm();

    TBQTreeMan* TreeMan() const { return treeMan_; }
    void SetTreeMan(TBQTreeMan* treeMan) { treeMan_ = treeMan; }
    std::uint8_t PricingMode() const { return pricingMode_; }
    void SetPricingMode(std::uint8_t mode) { pricingMode_ = mode; }
    std::uint8_t TenderState() const { return tenderState_; }
    void SetTenderState(std::uint8_t state) { tenderState_ = state; }
    // The font size of the pane's texts.
    int FontSize() const { return Font().Size(); }
    void SetFontSize(int size) { Font().SetSize(size); }

    iodata::TIoModule* ProjectModule = nullptr; // not owned
    // The characteristic text of an item was changed here.
    rtl::TEvent<iodata::TBQItem*> OnAttrChanged;

private:
    TBQTreeMan* treeMan_ = nullptr;
    std::uint8_t pricingMode_ = 0;
    std::uint8_t tenderState_ = 0;
};

} // namespace quantor
