#pragma once
// TBqCalcResultForm: the page "计算结果" with the calculation results of the focused item.
// Docked, shown and freed by the main window.
#include "vcl/Forms.h"

namespace quantor {

class TBqCalcResultForm : public vcl::TForm {
public:
    TBqCalcResultForm();
};

} // namespace quantor
