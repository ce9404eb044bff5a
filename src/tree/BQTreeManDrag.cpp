// Drag and drop of rows: the start validates what is dragged, the two drag-over handlers say
// where it may land (bill grid, lower list), the drop moves the data nodes and their records,
// moves the rows, recalculates the old and the new owners and reports the moved IDs. A drop
// is one undo step "拖动".
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include "iodata/BQItemTable.h"
#include "vcl/Forms.h"

#include <algorithm>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TRow = treelist::TdxTreeListNode;
using TItem = iodata::TBQItem;

bool Generated(const TItem* Item) {
    return Item && Item->SubType >= iodata::stAddiFee;
}

bool IsDivisionKind(int Kind) {
    return Kind == ikBranch || Kind == ikSubBranch;
}

void Queue(TNodeList& List, TNode* Node) {
    if (Node && std::find(List.begin(), List.end(), Node) == List.end()) List.push_back(Node);
}

bool HasSelectedAncestor(const TRow* Row) {
    for (const TRow* p = Row->Parent(); p; p = p->Parent())
        if (p->Selected()) return true;
    return false;
}

} // namespace

void TBQTreeMan::TreeStartDrag(TGrid* Sender, void*&) {
    DragActive = false;
    DragKind = 0;
    DragNodes.clear();
    DragRows.clear();
    DragFromDetail = false;
    if (!Sender || PendingRow || !AllowDrag) return;

    std::vector<TRow*> rows = Sender->SelectedNodes();
    if (rows.empty() && Sender->FocusedNode()) rows.push_back(Sender->FocusedNode());
    std::vector<TRow*> kept;
    for (TRow* row : rows) {
        if (HasSelectedAncestor(row))
            row->SetSelected(false);
        else
            kept.push_back(row);
    }
    std::sort(kept.begin(), kept.end(),
              [](const TRow* a, const TRow* b) { return a->AbsoluteIndex() < b->AbsoluteIndex(); });

    bool refused = kept.empty();
    for (std::size_t i = 0; i < kept.size() && !refused; ++i) {
        TNode* node = NodeOf(kept[i]);
        const TItem* item = ItemOf(node);
        // The project root never moves.
        if (!item || !node->Parent() || item->Kind == ikRoot) {
            refused = true;
            break;
        }
        if (item->Kind == ikResource || item->Kind == ikMainRes) refused = true;
        if (i == 0) {
            DragKind = static_cast<std::uint8_t>(item->Kind);
            if (Generated(item)) refused = true;
            if (TenderState == tsBidding && item->Kind <= ikBQ) refused = true;
        } else if (item->Kind != DragKind || (item->Kind == ikRation && Generated(item))) {
            refused = true;
        }
        if (!refused) DragNodes.push_back(node);
    }
    if (refused || DragKind == ikRoot) {
        DragNodes.clear();
        DragKind = 0;
        return;
    }
    DragActive = true;
    CollectSelectedWithChildren(Sender, DragRows);
    DragFromDetail = DetailList && Sender == DetailList && DetailList != TreeList;
}

bool TBQTreeMan::TargetInDrag(const TNode* Target) const {
    for (const TNode* node : DragNodes)
        if (node == Target || node->IsAncestorOf(Target)) return true;
    return false;
}

namespace {
// The targets of the kind table; Lower: the lower list's variant.
bool KindAccepts(int Drag, int Target, bool RationUnderBranch, bool Lower) {
    if (IsDivisionKind(Drag)) return Lower ? (Target < 2 || Target == ikBQ) : Target < 2;
    if (Drag == ikBQ) return Target < 2 || Target == ikBQ;
    if (Drag == ikContent) return Target == ikBQ || Target == ikContent;
    // Norm items land on bill items, work contents and norm items (on divisions and the root
    // too where norm items may hang there), never on resource or main-material rows.
    const int low = RationUnderBranch ? 1 : 3;
    return Target >= low && Target <= ikRation;
}
} // namespace

void TBQTreeMan::TreeDragOver(TGrid* Sender, vcl::TComponent*, int X, int Y, treelist::TDragState,
                              bool& Accept) {
    Accept = false;
    if (!DragActive || !Sender) return;
    TRow* row = Sender->GetNodeAt(X, Y);
    if (!row || row->Selected()) return;
    if (std::find(DragRows.begin(), DragRows.end(), row) != DragRows.end()) return;
    TNode* target = NodeOf(row);
    const TItem* item = ItemOf(target);
    if (!item || TargetInDrag(target) || Generated(item)) return;
    if (!KindAccepts(DragKind, item->Kind, RationUnderBranch, false)) return;
    if (DragNodes.size() == 1 && DragNodes.front()->Parent() == target) return;
    Accept = true;
}

void TBQTreeMan::RationListDragOver(TGrid* Sender, vcl::TComponent* Source, int X, int Y,
                                    treelist::TDragState, bool& Accept) {
    if (!AllowDrag) return;
    Accept = false;
    if (!DragActive || !DragFromDetail || !Sender || Source != Sender) return;
    TRow* row = Sender->GetNodeAt(X, Y);
    if (!row || row->Selected()) return;
    TNode* target = NodeOf(row);
    const TItem* item = ItemOf(target);
    // Never onto a dragged row, nor below one (its main-material rows included).
    if (!item || TargetInDrag(target)) return;
    if (!KindAccepts(DragKind, item->Kind, RationUnderBranch, true)) return;
    if (DragNodes.size() == 1 && DragNodes.front()->Parent() == target) return;
    Accept = true;
}

void TBQTreeMan::TreeDragDrop(TGrid* Sender, vcl::TComponent* Source, int X, int Y) {
    if (!DragActive || !Sender) return;
    TRow* target = Sender->GetNodeAt(X, Y);
    if (!target) return;
    // The drop asks the same as the drag-over: a target refused there is refused here too.
    bool accept = false;
    if (Sender == DetailList && DetailList != TreeList)
        RationListDragOver(Sender, Source, X, Y, treelist::TDragState::dsDragMove, accept);
    else
        TreeDragOver(Sender, Source, X, Y, treelist::TDragState::dsDragMove, accept);
    if (!accept) return;
    DropInto(Sender, target, Source != Sender);
}

bool TBQTreeMan::DropInto(TGrid* Sender, TRow* Target, bool FromOtherGrid) {
    TNode* target = NodeOf(Target);
    TItem* targetItem = ItemOf(target);
    if (!targetItem || DragNodes.empty()) return false;
    const int t = targetItem->Kind;
    const bool ctrl = vcl::Application && (vcl::Application->KeyboardState() & vcl::ssCtrl);
    const bool asChild = FromOtherGrid || t != DragKind || (IsDivisionKind(t) && ctrl);
    TNode* destParent = asChild ? target : target->Parent();
    if (!ItemOf(destParent)) return false;
    const int firstSeq = asChild ? NextChildSeq(target) : targetItem->Seq;

    TBQCommandScope undo(*this, "拖动");
    const TNodeList moving = DragNodes;
    DragActive = false;
    DragNodes.clear();
    DragRows.clear();
    TNodeList calc;
    rtl::TStringList ids;
    // The old owners, from the data tree: a top row of the lower list has no parent row.
    for (TNode* node : moving)
        Queue(calc, node->Parent());

    std::vector<treelist::TNodeRef> newRows;
    {
        auto update = Sender->LockUpdate();
        Sender->ClearSelection();
        if (FromOtherGrid && DetailList) DetailList->ClearSelection();
        int i = 0;
        for (TNode* node : moving) {
            TItem* item = ItemOf(node);
            ids.Add(item->ID);
            node->MarkNumber = 0;
            item->ParentID = destParent->ID();
            item->Seq = firstSeq + i++;
            if (!node->MoveTo(target,
                              asChild ? iodata::TIoMemMoveMode::AddChild : iodata::TIoMemMoveMode::Insert))
                return false;
            if (!SaveOrFail(item)) return false;
            if (FromOtherGrid) continue;
            TRow* row = RowOfNode(node);
            if (!row || row->Owner() != Sender) continue;
            row->MoveTo(Target, asChild ? treelist::TNodeAttachMode::natAddChild
                                        : treelist::TNodeAttachMode::natInsert);
            DoSyncGuiNode(row, node);
            newRows.emplace_back(row);
        }
        if (!asChild) RenumberSiblings(target);
        if (CommandFailed()) return false;
    }
    if (FromOtherGrid) {
        // The lower list now shows the target's children, the dropped rows among them.
        ClearDetailList();
        Sender->ClearSelection();
        Target->MakeVisible();
        Target->SetSelected(true);
        Sender->SetFocusedNode(Target);
        FillDetailList();
        if (DetailList) {
            DetailList->ClearSelection();
            for (TNode* node : moving)
                if (TRow* row = RowOfNode(node); row && row->Owner() == DetailList) newRows.emplace_back(row);
        }
    }
    Queue(calc, destParent);
    for (TNode* node : moving)
        Queue(calc, node);
    CalcNodeList(calc, true, {}, false);

    TRow* last = nullptr;
    for (treelist::TNodeRef& ref : newRows)
        if (TRow* row = ref.Get()) {
            row->MakeVisible();
            row->SetSelected(true);
            last = row;
        }
    if (last) last->Owner()->SetFocusedNode(last);
    OnNodesChanged(this, ids);
    return undo.Commit();
}

} // namespace quantor
