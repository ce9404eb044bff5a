// TBQTreeMan: the lower norm-item list. In split mode it shows what lies below the focused
// bill row (work contents, norm items, resources, main-material rows) with the same
// row-to-node links as the bill grid, so that every handler works on both grids alike. Also
// the rebuild of a row's children.
#include "iodata/BQItemTable.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <vector>

namespace quantor {

namespace {

using TRow = treelist::TdxTreeListNode;
using TNode = iodata::TIoMemNode;

// Clears the row links of the data nodes of Row's descendant rows that point at those
// rows, before the rows go.
void UnlinkChildRows(TRow* Row) {
    for (TRow* r = Row->GetNext(); r && r->HasAsParent(Row); r = r->GetNext()) {
        auto* node = static_cast<TNode*>(r->Data());
        if (node && node->GridRow == r) node->GridRow = nullptr;
    }
}

} // namespace

void TBQTreeMan::SetDetailTreeList(TGrid* Grid) {
    DetailList = Grid;
    if (!Grid) return;
    // Bound through the base's slots, so that an override is what the list calls.
    TDxTreeManBase* self = this;
    using B = TDxTreeManBase;
    BindGuarded(Grid->OnClick, self, &B::TreeClick);
    BindGuarded(Grid->OnEditing, self, &B::TreeEditing);
    BindGuarded(Grid->OnEditChange, self, &B::TreeEditChange);
    BindGuarded(Grid->OnEdited, self, &B::TreeEdited);
    BindGuarded(Grid->OnExit, self, &B::TreeExit);
    BindGuarded(Grid->OnEnter, self, &B::TreeEnter);
    BindGuarded(Grid->OnCustomDrawCell, self, &B::TreeCustomDrawCell);
    BindGuarded(Grid->OnChangeNode, self, &B::TreeChangeNode);
    BindGuarded(Grid->OnStartDrag, self, &B::TreeStartDrag);
    BindGuarded(Grid->OnDragOver, this, &TBQTreeMan::RationListDragOver);
    BindGuarded(Grid->OnDragDrop, self, &B::TreeDragDrop);
    BindGuarded(Grid->OnKeyDown, self, &B::TreeKeyDown);
}

bool TBQTreeMan::ClearDetailList() {
    if (!DetailList) return true;
    auto update = DetailList->LockUpdate();
    for (int i = 0; i < DetailList->Count(); ++i) {
        TRow* top = DetailList->Items(i);
        if (TNode* node = NodeOf(top)) {
            std::vector<TNode*> nodes;
            node->AscLevelToList(nodes, true);
            for (TNode* n : nodes) {
                // Only links into this list: a node shown in the bill grid keeps its row.
                auto* row = static_cast<TRow*>(n->GridRow);
                if (row && row->Owner() == DetailList) n->GridRow = nullptr;
            }
        }
        if (top == PendingRow.Get()) PendingRow.Reset();
    }
    DetailList->Clear();
    return true;
}

void TBQTreeMan::FillDetailList() {
    if (!DetailList) return;
    auto update = DetailList->LockUpdate();
    ClearDetailList();
    if (SingleList || !FocusedNode || !FocusedItem || !CanEditRations) return;
    const int focusedKind = FocusedItem->Kind;
    // Norm items hang under bill items; with RationUnderBranch also under divisions and the root.
    if (focusedKind != ikBQ && (!RationUnderBranch || focusedKind > ikSubBranch)) return;

    // Node as a row under Parent (top level without one), filled and linked; nullptr when
    // filling it removed the row.
    auto addRow = [this](TRow* Parent, TNode* Node) {
        TRow* row = Parent ? Parent->AddChild() : DetailList->Add();
        treelist::TNodeRef guard(row);
        try {
            DoSyncGuiNode(row, Node);
        } catch (...) {
            // A row that cannot be filled stays as far as it got; the rest of the list is built.
        }
        return guard.Get();
    };
    // The children of kinds above MinKind below Row, recursively.
    auto addBelow = [&](auto& self, TRow* Row, TNode* Node, int MinKind) -> void {
        for (std::size_t i = 0; i < Node->Count(); ++i) {
            TNode* child = Node->Child(i);
            if (KindOf(child) <= MinKind) continue;
            if (TRow* row = addRow(Row, child)) self(self, row, child, MinKind);
        }
    };

    TNode* focused = FocusedNode;
    for (std::size_t i = 0; i < focused->Count(); ++i) {
        TNode* child = focused->Child(i);
        const int kind = KindOf(child);
        if (PricingMode == pmRation) {
            if (kind <= ikContent) continue;
            if (TRow* row = addRow(nullptr, child)) addBelow(addBelow, row, child, ikContent);
            continue;
        }
        if (kind <= ikBQ) continue;
        TRow* row = addRow(nullptr, child);
        if (!row) continue;
        if (kind == ikContent) {
            // Everything under a work content shows, with its own norm-level children.
            for (std::size_t j = 0; j < child->Count(); ++j) {
                TNode* grandChild = child->Child(j);
                if (TRow* sub = addRow(row, grandChild)) addBelow(addBelow, sub, grandChild, ikContent);
            }
        } else {
            addBelow(addBelow, row, child, ikContent);
        }
    }
    if (DetailList->Count() > 0) DetailList->Items(0)->SetSelected(true);
    DetailList->FullExpand();
}

void TBQTreeMan::FillChildren(TRow* Row) {
    if (!Row || !Row->Owner()) return;
    TGrid* grid = Row->Owner();
    auto update = grid->LockUpdate();
    treelist::TNodeRef guard(Row);
    UnlinkChildRows(Row);
    Row->DeleteChildren();
    if (!guard) return;
    const bool splitBillGrid = grid == TreeList && !SingleList;

    auto fill = [&](auto& self, TRow* Parent, TNode* Node) -> void {
        if (splitBillGrid && KindOf(Node) > ikBQ) return;
        for (std::size_t i = 0; i < Node->Count(); ++i) {
            TNode* child = Node->Child(i);
            if (splitBillGrid && (KindOf(child) < ikRoot || KindOf(child) > ikBQ)) continue;
            TRow* row = Parent->AddChild();
            treelist::TNodeRef rowGuard(row);
            try {
                DoSyncGuiNode(row, child);
            } catch (...) {
                // As in the grid build: the row stays as far as it got, its children follow.
            }
            if (rowGuard) self(self, row, child);
        }
    };
    if (TNode* node = NodeOf(Row)) fill(fill, Row, node);
}

} // namespace quantor
