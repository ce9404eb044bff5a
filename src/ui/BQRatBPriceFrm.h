#pragma once
// TBQRatBPriceForm: the page "定额基价" with the base-price rows of the focused norm item.
// Docked, shown and freed by the main window.
#include "iodata/IoDataFwd.h"
#include "vcl/Forms.h"

namespace quantor {

class TBQRatBPriceForm : public vcl::TForm {
public:
    TBQRatBPriceForm();

    // The item whose figures the page shows (nullptr: none).
    void ShowRatBasePrice(iodata::TBQItem* Item) { item_ = Item; }
    iodata::TBQItem* BasePriceItem() const { return item_; }

private:
    iodata::TBQItem* item_ = nullptr;
};

} // namespace quantor
