// The main window's formula bar: a value the bar wrote into a cell is committed through the
// tree manager as if it had been typed in the grid (one undo step, recalculation).
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/BqEditMan.h"

namespace quantor {

void TBQMainForm::EditManChanged(TBqEditMan* Sender) {
    treelist::TdxTreeListNode* row = Sender ? Sender->EditNode() : nullptr;
    treelist::TdxTreeList* grid = row ? row->Owner() : nullptr;
    if (!grid || !TreeMan) return;
    // The commit reads the grid's focused cell: the bar's row and column.
    if (grid->FocusedNode() != row) row->SetFocused(true);
    if (grid->FocusedColumnIndex() != Sender->EditColumn()) grid->SetFocusedColumnIndex(Sender->EditColumn());
    GuardedCall([&] { TreeMan->CommitNodeEdit(row); });
}

} // namespace quantor
