#pragma once
// TBqCalcResultForm: the page "计算结果" with the calculation results of the focused item: one
// row per amount of its cost record ("%.2f"); a work content and no item show none.
// Docked, shown and freed by the main window.
#include "iodata/IoDataFwd.h"
#include "vcl/Forms.h"

namespace treelist {
class TdxTreeList;
}

namespace quantor {

class TBqCalcResultForm : public vcl::TForm {
public:
    TBqCalcResultForm();

    treelist::TdxTreeList* tlRCJ = nullptr;  // "人材机结果统计": 代号 (hidden), 名称, 合计
    treelist::TdxTreeList* tlCalc = nullptr; // the hidden fee-program grid, never filled
    void ShowCalcResult(iodata::TBQItem* Item);
    iodata::TBQItem* CalcResultItem() const { return item_; }

private:
    iodata::TBQItem* item_ = nullptr;
};

} // namespace quantor
