#pragma once
// TBQRatBPriceForm: the page "定额基价" with the base-price rows of the focused norm item.
// Docked, shown and freed by the main window.
#include "vcl/Forms.h"

namespace quantor {

class TBQRatBPriceForm : public vcl::TForm {
public:
    TBQRatBPriceForm();
};

} // namespace quantor
