#include "ui/BQQtyExpressFrm.h"

namespace quantor {

TBQQtyExpressForm::TBQQtyExpressForm() {
    Name = "BQQtyExpressForm";
    SetCaption("工程量计算表");
    SetBorderStyle(vcl::bsNone);
}

} // namespace quantor
