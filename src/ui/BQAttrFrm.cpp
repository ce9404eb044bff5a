#include "ui/BQAttrFrm.h"

namespace quantor {

TBQAttrForm::TBQAttrForm() {
    Name = "BQAttrForm";
    SetCaption("特征描述");
    SetBorderStyle(vcl::bsNone);
}

} // namespace quantor
