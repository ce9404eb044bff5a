#pragma once
// The user actions every property of the bill editor runs over, and the images the
// properties compare.
//
// An action is what a user does through the module's own entry points: a cell typed in a
// grid, a toolbar button or host key, a library pick, the layout key. Prepare puts the
// editor where the action starts (focus, an open pending row) and is not part of the step;
// Run is the action itself and answers whether it could be done at all (false: the table is
// wrong, e.g. the cell's editor did not open). Step says whether the action leaves an undo
// step; one that does not (opening a pending row, the layout key) must leave the file and
// the data tree as they were.
#include "support/BillBuilder.h"

#include <functional>
#include <string>
#include <vector>

namespace propstest {

using testsupport::TBillBuilder;

struct TAction {
    std::string Name;
    std::function<bool(TBillBuilder&)> Prepare; // may be empty
    std::function<bool(TBillBuilder&)> Run;
    bool Step = true;
    testsupport::TBillKind Bill = testsupport::TBillKind::Standard;
};

// The table (PropsActions.cpp).
const std::vector<TAction>& Actions();
const TAction& ActionNamed(const std::string& name);

enum class TLayout { Classic, TwoGrid };
inline const char* LayoutName(TLayout layout) {
    return layout == TLayout::Classic ? "classic" : "twogrid";
}

// What the user sees and what the file holds.
struct TBillImage {
    std::vector<std::string> File;   // every stored bill and resource-summary row, every column
    std::vector<std::string> Memory; // every data node in pre-order: level, ID, parent, whole record
    std::vector<std::string> BillGrid,
        LowerList; // rows in pre-order: level, node ID, every cell (no pending row)
};

// The stored rows of the project file: every column of BQItem and ResSum, blobs as hex.
std::vector<std::string> FileImage(iodata::TIoModule& io);
// The data nodes of a tree, pre-order.
std::vector<std::string> TreeImage(const iodata::TIoMemTree& tree);
// The tree a fresh load of the file gives.
std::vector<std::string> FreshTreeImage(iodata::TBQItemTable& table);
// The pending row (an entry row the user has not committed, no data) is left out: an undo
// reloads the grids without it.
std::vector<std::string> GridImage(const treelist::TdxTreeList& grid,
                                   const treelist::TdxTreeListNode* pending);
TBillImage Image(TBillBuilder& b);

// Figures of every data node (quantity, price, total, cost amounts, fee-tree lines; money
// rounded to the cent) and the figure cells of both grids.
struct TFigures {
    std::vector<std::string> Items;
    std::vector<std::string> Cells;
};
TFigures Figures(TBillBuilder& b);

// Reports each differing line of two images (at most a few per part) as a failure naming
// `where`; true when they are the same.
bool ExpectSameLines(const std::vector<std::string>& want, const std::vector<std::string>& got,
                     const std::string& part, const std::string& where);
bool ExpectSameImage(const TBillImage& want, const TBillImage& got, const std::string& where,
                     bool withGrids = true);

} // namespace propstest
