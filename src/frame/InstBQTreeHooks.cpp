// The tree manager's operations that the module object and the main window call before the
// editing, recalculation and undo code provides them: neutral answers, and the locate step
// that opening needs.
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

namespace quantor {

bool TBQTreeMan::CalcAll(bool, bool, bool, bool) {
    return true;
}

bool TBQTreeMan::CalcCurrent() {
    return false;
}

void TBQTreeMan::RefreshRatAddiFees() {}

void TBQTreeMan::SetFocusedQuantity(double) {}

void TBQTreeMan::RefreshAttrText() {}

void TBQTreeMan::GetUndoPrefix(std::string& Text) const {
    Text = "分部分项 - ";
}

bool TBQTreeMan::CanDelete(TGrid*) {
    return false;
}

bool TBQTreeMan::CanMoveUp(bool) {
    return false;
}

bool TBQTreeMan::CanMoveDown(bool) {
    return false;
}

bool TBQTreeMan::CanLevelUp(bool) {
    return false;
}

bool TBQTreeMan::CanLevelDown(bool) {
    return false;
}

void TBQTreeMan::LocateNode(const std::string& ID) {
    if (!TreeList) return;
    FocusedID = ID;
    TRow* row = nullptr;
    if (!ID.empty() && Tree) {
        for (TNode* node = Tree->FindNode(ID); node && !row; node = node->Parent())
            row = static_cast<TRow*>(node->GridRow);
    }
    if (!row && TreeList->Count() > 0) row = TreeList->Items(0);
    TGrid* grid = row ? row->Owner() : nullptr;
    if (!grid) return;
    row->MakeVisible();
    grid->ClearSelection();
    row->SetSelected(true);
    row->SetFocused(true);
}

} // namespace quantor
