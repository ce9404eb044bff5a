#pragma once
// TBqCalcResultForm: the page "计算结果" with the calculation results of the focused item.
// Docked, shown and freed by the main window.
#include "iodata/IoDataFwd.h"
#include "vcl/Forms.h"

namespace quantor {

class TBqCalcResultForm : public vcl::TForm {
public:
    TBqCalcResultForm();

    // The item whose figures the page shows (nullptr: none).
    void ShowCalcResult(iodata::TBQItem* Item) { item_ = Item; }
    iodata::TBQItem* CalcResultItem() const { return item_; }

private:
    iodata::TBQItem* item_ = nullptr;
};

} // namespace quantor
