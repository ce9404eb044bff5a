#pragma once
// The property-table lines of the characteristics pane's lists (PropsAttrLists.cpp) and of
// the main window's cell editors (PropsCellEditors.cpp).
#include "PropsFixture.h"

#include <vector>

namespace propstest {

std::vector<TAction> AttrListActions();
// The main window's cell editors: toggles and the report type (PropsCellEditors.cpp).
std::vector<TAction> CellEditorActions();

// The table's lines followed by the pane's and the cell editors'.
inline std::vector<TAction> WithAttrListActions(std::vector<TAction> Lines) {
    for (TAction& line : AttrListActions())
        Lines.push_back(std::move(line));
    for (TAction& line : CellEditorActions())
        Lines.push_back(std::move(line));
    return Lines;
}

} // namespace propstest
