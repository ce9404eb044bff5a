#include "ui/BQAddiFeeFrm.h"

namespace quantor {

TBQAddiFeeForm::TBQAddiFeeForm() {
    Name = "BQAddiFeeForm";
    SetCaption("子目增加费");
    SetBorderStyle(vcl::bsNone);
    SetBounds(0, 0, 966, 322);
}

} // namespace quantor
