// Moving rows: up and down among their siblings, one level up (promote) and one level down
// (demote), each one command. The tests are what the window enables its move items with and
// what it reports to the host; each test asks exactly what its action would do for the
// focused row of the grid it names.
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include "iodata/BQItemTable.h"
#include "tree/BQColumns.h"

#include <algorithm>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TRow = treelist::TdxTreeListNode;
using TItem = iodata::TBQItem;

// The project root is never moved, nor made anything's child by a move.
bool IsRootNode(const TNode* Node) {
    // A null node or one without a parent counts as root too, so every test built on this refuses
    // it before any sibling or parent is looked up.
    return !Node || !Node->Parent() || KindOf(Node) == ikRoot;
}

// Keeps each node once and in order of first arrival: promoting two children of the same parent
// queues that parent a single time for the calculation.
void Queue(TNodeList& List, TNode* Node) {
    if (Node && std::find(List.begin(), List.end(), Node) == List.end()) List.push_back(Node);
}

// The old selection is cleared first, so after a move of several rows just the given one stays
// selected. A row that belongs to no grid is ignored.
void SelectAndFocus(TRow* Row) {
    if (!Row || !Row->Owner()) return;
    Row->Owner()->ClearSelection();
    Row->MakeVisible();
    Row->SetSelected(true);
    Row->Owner()->SetFocusedNode(Row);
}

} // namespace

// The answer can be the bill grid even when the lower list was asked for: in single-list mode, or
// with no lower list. Callers therefore compare the result with DetailList instead of trusting
// their own flag, and check it for null.
TBQTreeMan::TGrid* TBQTreeMan::MoveGrid(bool InLowerList) const {
    if (InLowerList && DetailList && !SingleList) return DetailList;
    return TreeList;
}

// Shared by the test and the action, so both judge the same pair of rows. Row and Neighbour are
// set only when the result is true; otherwise both are null.
bool TBQTreeMan::GetMoveNeighbour(bool InLowerList, bool Up, TRow*& Row, TRow*& Neighbour) {
    Row = Neighbour = nullptr;
    TGrid* grid = MoveGrid(InLowerList);
    if (!grid || PendingRow) return false;
    TRow* row = grid->FocusedNode();
    TNode* node = NodeOf(row);
    if (!ItemOf(node) || IsRootNode(node)) return false;
    TRow* next = Up ? row->GetPrevSibling() : row->GetNextSibling();
    TNode* nextNode = NodeOf(next);
    // Rows next to each other in the grid must also share a parent in the data tree, because a
    // step exchanges Seq values and leaves ParentID alone.
    if (!ItemOf(nextNode) || nextNode->Parent() != node->Parent()) return false;
    Row = row;
    Neighbour = next;
    return true;
}

bool TBQTreeMan::CanMoveStep(bool InLowerList, bool Up) {
    TRow *row = nullptr, *neighbour = nullptr;
    if (!GetMoveNeighbour(InLowerList, Up, row, neighbour)) return false;
    const TItem* item = ItemOf(NodeOf(row));
    // While bidding, the kinds up to ikBQ keep their order; the kinds after it, such as contents
    // and norm items, may still be moved.
    if (TenderState == tsBidding && item->Kind <= ikBQ) return false;
    if (item->Kind == ikBranch || item->Kind == ikSubBranch) return CanEditBranches;
    if (item->Kind == ikBQ) return CanEditBQs;
    return true;
}

bool TBQTreeMan::CanMoveUp(bool Detail) {
    return CanMoveStep(Detail, true);
}

bool TBQTreeMan::CanMoveDown(bool Detail) {
    return CanMoveStep(Detail, false);
}

// Moves the node in the data tree, then the row in the grid, then exchanges the stored order of
// the two items. Moving down is done by inserting the neighbour before this row, so one insert
// mode serves both directions.
bool TBQTreeMan::MoveStep(bool InLowerList, bool Up) {
    TRow *row = nullptr, *neighbour = nullptr;
    if (!GetMoveNeighbour(InLowerList, Up, row, neighbour)) return false;
    TNode* node = NodeOf(row);
    TNode* other = NodeOf(neighbour);
    TItem* item = ItemOf(node);
    TItem* otherItem = ItemOf(other);

    // Opened only once a neighbour is known, so a refused move starts no command. Each early
    // return below leaves without reaching Commit.
    TBQCommandScope undo(*this, Up ? "节点上移" : "节点下移");
    // The data tree first: the node goes right before (up) or right after (down) the node
    // of the neighbouring row, so that rows the grid does not show stay where they were.
    const bool moved = Up ? node->MoveTo(other, iodata::TIoMemMoveMode::Insert)
                          : other->MoveTo(node, iodata::TIoMemMoveMode::Insert);
    if (!moved) return false;
    {
        auto update = row->Owner()->LockUpdate();
        if (Up)
            row->MoveTo(neighbour, treelist::TNodeAttachMode::natInsert);
        else
            neighbour->MoveTo(row, treelist::TNodeAttachMode::natInsert);
    }
    // Moving a row with Seq 5 above one with Seq 4 leaves it with 4 and the neighbour with 5.
    // ParentID does not change, so these two items are all that is saved.
    std::swap(item->Seq, otherItem->Seq);
    if (!SaveOrFail(otherItem) || !SaveOrFail(item)) return false;
    SelectAndFocus(row);
    return undo.Commit();
}

bool TBQTreeMan::MoveUp(bool InLowerList) {
    return MoveStep(InLowerList, true);
}

bool TBQTreeMan::MoveDown(bool InLowerList) {
    return MoveStep(InLowerList, false);
}

// ---------------------------------------------------------------------------------------
// Promote and demote

bool TBQTreeMan::CanLevelUpRow(TRow* Row, bool InLowerList) const {
    TNode* node = NodeOf(Row);
    const TItem* item = ItemOf(node);
    // A node at level 1 or above has no higher place to go.
    if (!item || IsRootNode(node) || !node->CanLevelUp() || node->Level() <= 1) return false;
    TRow* parentRow = Row->Parent();
    if (!parentRow || NodeOf(parentRow) != node->Parent()) return false;
    // The new parent: the grandparent row's node in the bill grid, the node's grandparent in
    // the lower list (whose top rows hang under the bill item shown above).
    TNode* newParent = node->Parent()->Parent();
    if (!ItemOf(newParent)) return false;
    // In the bill grid the row will be hung by its grandparent row, so that row must show the new
    // parent node. The lower list has no such row to compare.
    if (!InLowerList && NodeOf(parentRow->Parent()) != newParent) return false;
    switch (item->Kind) {
    case ikBranch:
    case ikSubBranch:
        return CanEditBranches;
    case ikBQ:
        return CanEditBQs;
    case ikContent:
    case ikMainRes:
        return false;
    case ikRation:
    case ikResource:
        // Norm items leave work contents only.
        return KindOf(node->Parent()) == ikContent && CanEditRations;
    default:
        return true;
    }
}

// The previous sibling becomes the new parent, so a first child cannot be demoted. The kinds of
// both rows decide: branches go under branches, bills under branches, norm items under work
// contents, and nothing else goes down.
bool TBQTreeMan::CanLevelDownRow(TRow* Row) const {
    TNode* node = NodeOf(Row);
    const TItem* item = ItemOf(node);
    if (!item || IsRootNode(node)) return false;
    TNode* prev = NodeOf(Row->GetPrevSibling());
    if (!ItemOf(prev) || prev->Parent() != node->Parent()) return false;
    switch (item->Kind) {
    case ikBranch:
    case ikSubBranch:
        return KindOf(prev) == ikBranch || KindOf(prev) == ikSubBranch ? CanEditBranches : false;
    case ikBQ:
        return (KindOf(prev) == ikBranch || KindOf(prev) == ikSubBranch) && CanEditBQs;
    case ikRation:
    case ikResource:
        return KindOf(prev) == ikContent && CanEditRations;
    default:
        return false;
    }
}

bool TBQTreeMan::CanLevelUp(bool Detail) {
    TGrid* grid = MoveGrid(Detail);
    if (!grid || PendingRow) return false;
    // Passes the grid really chosen, not Detail, since MoveGrid may have fallen back to the bill
    // grid, where the grandparent row is checked.
    return CanLevelUpRow(grid->FocusedNode(), grid == DetailList);
}

bool TBQTreeMan::CanLevelDown(bool Detail) {
    TGrid* grid = MoveGrid(Detail);
    if (!grid || PendingRow) return false;
    return CanLevelDownRow(grid->FocusedNode());
}

namespace {
// The grid's selected rows, top to bottom.
std::vector<TRow*> SelectedInGridOrder(treelist::TdxTreeList* Grid) {
    std::vector<TRow*> rows = Grid->SelectedNodes();
    // With nothing selected, the focused row alone is taken.
    if (rows.empty() && Grid->FocusedNode()) rows.push_back(Grid->FocusedNode());
    std::sort(rows.begin(), rows.end(),
              [](const TRow* a, const TRow* b) { return a->AbsoluteIndex() < b->AbsoluteIndex(); });
    return rows;
}
} // namespace

// Common frame of promote and demote: applies Step to each selected row inside one command, then
// calculates the queued nodes once. A skipped row does not stop the others, a failed one ends the
// run without Commit, and if no row moved the result is false.
bool TBQTreeMan::LevelSelected(bool InLowerList, const std::string& Caption,
                               const std::function<TLevelStep(TRow*, bool, TNodeList&)>& Step) {
    TGrid* grid = MoveGrid(InLowerList);
    if (!grid || PendingRow) return false;
    const bool lower = grid == DetailList;
    // Held as references, since a step may take rows away; one that is gone by its turn yields
    // null and is passed over.
    std::vector<treelist::TNodeRef> rows;
    for (TRow* row : SelectedInGridOrder(grid))
        rows.emplace_back(row);
    TBQCommandScope undo(*this, Caption);
    TNodeList calc;
    TRow* last = nullptr;
    {
        auto update = grid->LockUpdate();
        for (treelist::TNodeRef& ref : rows) {
            TRow* row = ref.Get();
            if (!row) continue;
            const TLevelStep done = Step(row, lower, calc);
            if (done == TLevelStep::Failed) return false;
            if (done == TLevelStep::Moved) last = row;
        }
    }
    if (!last) return false;
    SelectAndFocus(last);
    CalcNodeList(calc, true, {}, false);
    return undo.Commit();
}

bool TBQTreeMan::LevelUp(bool InLowerList) {
    return LevelSelected(InLowerList, "节点升级", [this](TRow* row, bool lower, TNodeList& calc) {
        // Tested again per row, because the steps before it have already changed the tree.
        if (!CanLevelUpRow(row, lower)) return TLevelStep::Skipped;
        TNode* node = NodeOf(row);
        TItem* item = ItemOf(node);
        // Both parents are read before LevelUp, which gives the node another parent.
        TRow* parentRow = row->Parent();
        TNode* parentNode = node->Parent();
        TNode* newParent = parentNode->Parent();
        if (!node->LevelUp()) return TLevelStep::Skipped;
        item->ParentID = newParent->ID();
        // A parent with Seq 3 gives the promoted item 4. The following sibling may hold 4 already,
        // hence the renumbering from there on.
        item->Seq = ItemOf(parentNode)->Seq + 1;
        // The row goes right after its old parent: before the parent's next row if there is one,
        // otherwise at the end. In the lower list that end is beside the parent row, as the new
        // parent has no row there.
        if (TRow* next = parentRow->GetNextSibling())
            row->MoveTo(next, treelist::TNodeAttachMode::natInsert);
        else if (lower)
            row->MoveTo(parentRow, treelist::TNodeAttachMode::natAdd);
        else
            row->MoveTo(parentRow->Parent(), treelist::TNodeAttachMode::natAddChild);
        if (!SaveOrFail(item)) return TLevelStep::Failed;
        if (TNode* next = node->NextSibling()) RenumberSiblings(next);
        // RenumberSiblings is called without looking at a result, so an error in it is picked up
        // here.
        if (CommandFailed()) return TLevelStep::Failed;
        Queue(calc, parentNode);
        Queue(calc, node);
        return TLevelStep::Moved;
    });
}

// Selected neighbours stay together: with P, A, B and the last two selected, A goes under P, which
// makes P the previous sibling of B, so B follows as the next child.
bool TBQTreeMan::LevelDown(bool InLowerList) {
    return LevelSelected(InLowerList, "节点降级", [this](TRow* row, bool, TNodeList& calc) {
        if (!CanLevelDownRow(row)) return TLevelStep::Skipped;
        TNode* node = NodeOf(row);
        TItem* item = ItemOf(node);
        TRow* prevRow = row->GetPrevSibling();
        TNode* prev = NodeOf(prevRow);
        // Taken before the move, while the node is not yet among the children of prev.
        const int seq = NextChildSeq(prev);
        if (!node->MoveTo(prev, iodata::TIoMemMoveMode::AddChild)) return TLevelStep::Skipped;
        item->ParentID = prev->ID();
        item->Seq = seq;
        row->MoveTo(prevRow, treelist::TNodeAttachMode::natAddChild);
        if (!SaveOrFail(item)) return TLevelStep::Failed;
        Queue(calc, prev);
        Queue(calc, node);
        return TLevelStep::Moved;
    });
}

// ---------------------------------------------------------------------------------------
// Small queries of the main window

bool TBQTreeMan::CanSaveBqScheme() {
    if (PendingRow) return false;
    const TItem* item = SingleList ? FocusedItem : ContextItem;
    // The lower bound matters because the context row can be the project root.
    return item && item->Kind >= ikBranch && item->Kind <= ikBQ;
}

// Looks at direct children only.
bool TBQTreeMan::HasWorkContent(TNode* Node) const {
    if (KindOf(Node) != ikBQ) return false;
    for (std::size_t i = 0; i < Node->Count(); ++i)
        if (KindOf(Node->Child(i)) == ikContent) return true;
    return false;
}

// Answers for a focused work content or norm item; for other kinds it returns false and leaves the
// three strings untouched.
bool TBQTreeMan::GetRationPopupContext(std::string& BQCode, std::string& CodeText, std::string& ContentName) {
    const int kind = GetFocusedKind();
    if (kind == ikContent && FocusedNode && FocusedItem) {
        ContentName = FocusedItem->Name;
        CodeText.clear();
        const TItem* bill = ItemOf(FocusedNode->Parent());
        BQCode = bill ? bill->LibCode : std::string();
        return true;
    }
    if (kind != ikRation) return false;
    TRow* row = FocusedRow.Get();
    CodeText = row && row->Owner() && row->Owner()->ColumnCount() > bqcol::Code ? row->Strings(bqcol::Code)
                                                                                : std::string();
    const TNode* parent = FocusedNode ? FocusedNode->Parent() : nullptr;
    if (row && row->Parent() && parent) {
        const TItem* owner = ItemOf(parent);
        // Under a work content the bill item is two levels up; otherwise the direct parent
        // supplies the code and there is no content name.
        if (owner && owner->Kind == ikContent) {
            ContentName = owner->Name;
            const TItem* bill = ItemOf(parent->Parent());
            BQCode = bill ? bill->LibCode : std::string();
        } else {
            ContentName.clear();
            BQCode = owner ? owner->LibCode : std::string();
        }
    } else {
        // A row without a parent row cannot name its content, so the code comes from the context
        // item.
        ContentName.clear();
        BQCode = ContextItem ? ContextItem->LibCode : std::string();
    }
    return true;
}

} // namespace quantor
