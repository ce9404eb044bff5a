#pragma once
// The property-table lines of the characteristics pane's lists (PropsAttrLists.cpp).
#include "PropsFixture.h"

#include <vector>

namespace propstest {

std::vector<TAction> AttrListActions();

// The table's lines followed by the pane's.
inline std::vector<TAction> WithAttrListActions(std::vector<TAction> Lines) {
    for (TAction& line : AttrListActions())
        Lines.push_back(std::move(line));
    return Lines;
}

} // namespace propstest
