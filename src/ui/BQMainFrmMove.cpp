// The host's move commands: up, down, promote and demote of the focused rows.
#include "ui/BQMainFrm.h"

#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

namespace quantor {

bool TBQMainForm::MoveNode(int Kind) {
    if (Kind < 0 || Kind > 3 || !TreeMan) return false;
    // The lower list while it has the input focus (of the window or of the grid) or an
    // open editor.
    const bool detail = tlRation->Focused() || tlRation->GridHasFocus() ||
                        tlRation->State() == treelist::TTreeListState::Editing;
    bool moved = false;
    switch (Kind) {
    case 0:
        moved = TreeMan->CanMoveUp(detail) && TreeMan->MoveUp(detail);
        break;
    case 1:
        moved = TreeMan->CanMoveDown(detail) && TreeMan->MoveDown(detail);
        break;
    case 2:
        moved = TreeMan->CanLevelUp(detail) && TreeMan->LevelUp(detail);
        break;
    default:
        moved = TreeMan->CanLevelDown(detail) && TreeMan->LevelDown(detail);
        break;
    }
    if (moved) NotifyMoveState(detail);
    return moved;
}

} // namespace quantor
