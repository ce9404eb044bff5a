#include "ui/BQRatBPriceFrm.h"

namespace quantor {

TBQRatBPriceForm::TBQRatBPriceForm() {
    Name = "BQRatBPriceForm";
    SetCaption("定额基价");
    SetBorderStyle(vcl::bsNone);
}

} // namespace quantor
