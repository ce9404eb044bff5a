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
// The user's copy, "Conf/Column.Ini" in the user's config folder: read first when it exists, and
// the dialog writes only here (the application folder may be read-only). Empty when the user's
// config folder is not known.
std::string UserColumnSettingsFile();

// Shows or hides the governed columns of both grids from the stored settings of ModuleID (a
// missing or unreadable file gives the defaults). With PricingMode other than 0 the
// characteristics and highest-price columns are hidden whatever is stored. A grid may be
// nullptr; a column index the grid does not have is skipped.
void LoadColumnSettings(int ModuleID, treelist::TdxTreeList* BQGrid, treelist::TdxTreeList* RationGrid,
                        int PricingMode);

// The dialog "列控制显示" (menu item "显示列控制"): ticks the visible columns of the bill grid;
// OK shows or hides them in both grids and writes the ticks into the user's copy of the file.
// Without OfferDecFlag the efficiency-reduction column is not offered (its stored value stays).
// In a pricing mode other than 0 the characteristics and highest-price columns are shown or
// hidden as ticked, but their stored choice, which the bill mode uses, is kept.
// Answers whether OK was pressed; a file that cannot be written is reported, the grids keep
// the choice.
bool ShowColumnDialog(int ModuleID, treelist::TdxTreeList* BQGrid, treelist::TdxTreeList* RationGrid,
                      bool OfferDecFlag, int PricingMode = 0);

} // namespace quantor
