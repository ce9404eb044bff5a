// The main window's cell editors as the user works them: a check box toggled in its cell's
// editor, a report type chosen from the cell's list.
#include "PropsAttrLists.h"

#include "tree/BQColumns.h"
#include "treelist/DxTreeList.h"

namespace propstest {

namespace {

namespace col = quantor::bqcol;
using TStep = std::function<bool(TBillBuilder&)>;

TStep At(const std::string& name) {
    return [name](TBillBuilder& b) { return b.Click(b.ID(name)); };
}

bool OpenCell(TBillBuilder& b, int column) {
    b.Grid().SetFocusedColumnIndex(column);
    return b.Grid().ShowEditor();
}

TStep Toggle(int column) {
    return [column](TBillBuilder& b) { return OpenCell(b, column) && b.Grid().ToggleEditorCheck(); };
}

TStep Choose(int column, std::string text) {
    return [=](TBillBuilder& b) {
        return OpenCell(b, column) && b.Grid().DropDownEditor() && b.Grid().CloseUpEditor(text) &&
               (b.Grid().CloseEditor() || true);
    };
}

} // namespace

std::vector<TAction> CellEditorActions() {
    return {
        {"ToggleReadOnly", At("B2"), Toggle(col::ReadOnly)},
        {"ToggleNotCollect", At("N2"), Toggle(col::NotCollect)},
        {"TogglePriceLock", At("B1"), Toggle(col::LockPriceDisplay)},
        {"TogglePrimaryBill", At("B3"), Toggle(col::PrimaryBQ)},
        {"ToggleSpecialProvisional", At("B1"), Toggle(col::OutPutRoad)},
        {"ChooseReportType", At("B2"), Choose(col::OutPut, "格式一")},
    };
}

} // namespace propstest
