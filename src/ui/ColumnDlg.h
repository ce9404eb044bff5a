#pragma once
// Column settings: which columns of the bill grid and of the lower norm-item list are shown,
// per user and per module, kept in "$APPDIR/Conf/Column.Ini" (one section per module ID,
// one key per column caption, 1 shown and 0 hidden). Both grids share one column contract:
// every setting applies to column i of both.
#include <string>

namespace treelist {
class TdxTreeList;
}

namespace quantor {

// The settings file: "Conf/Column.Ini" in the application folder.
std::string ColumnSettingsFile();

// Shows or hides the governed columns of both grids from the stored settings of ModuleID (a
// missing or unreadable file gives the defaults). With PricingMode other than 0 the
// characteristics and highest-price columns are hidden whatever is stored. A grid may be
// nullptr; a column index the grid does not have is skipped.
void LoadColumnSettings(int ModuleID, treelist::TdxTreeList* BQGrid, treelist::TdxTreeList* RationGrid,
                        int PricingMode);

} // namespace quantor
