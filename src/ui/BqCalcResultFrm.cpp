#include "ui/BqCalcResultFrm.h"

namespace quantor {

TBqCalcResultForm::TBqCalcResultForm() {
    Name = "BqCalcResultForm";
    SetCaption("计算结果查看");
    SetBorderStyle(vcl::bsNone);
}

} // namespace quantor
