#include "ui/BQLabMatFrm.h"

namespace quantor {

TBQLabMatForm::TBQLabMatForm() {
    Name = "BQLabMatForm";
    SetCaption("清单工料");
    SetBorderStyle(vcl::bsNone);
}

} // namespace quantor
