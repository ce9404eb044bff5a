#pragma once
// TBQRatBPriceForm: the page "定额基价" with the base-price rows of the focused norm item:
// labour, material, machine, the four classes of management fee and the four base prices
// (labour + material + machine + the class's management fee). A zero amount shows empty.
// Docked, shown and freed by the main window.
#include "iodata/IoDataFwd.h"
#include "vcl/Forms.h"

namespace treelist {
class TdxTreeList;
}

namespace quantor {

class TBQRatBPriceForm : public vcl::TForm {
public:
    TBQRatBPriceForm();

    treelist::TdxTreeList* tlRatBPrice = nullptr;
    // Fills the eleven rows from the item's base-price record; nullptr clears the grid.
    void ShowRatBasePrice(iodata::TBQItem* Item);
    iodata::TBQItem* BasePriceItem() const { return item_; }

private:
    iodata::TBQItem* item_ = nullptr;
};

} // namespace quantor
