// TBQTreeMan: the grid handlers of both grids. Which cell may be edited, what a finished
// edit does, the keys Esc and Enter, focus tracking (focused and context rows, the focus
// event, the lower list following the bill grid) and the library's resource selector under
// a resource name editor.
#include "iodata/BQItemTable.h"
#include "iodata/ResSumTable.h"
#include "rtl/Convert.h"
#include "suite/LibraryModule.h"
#include "tree/BQColumns.h"
#include "tree/BQDamage.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <initializer_list>
#include <optional>

namespace quantor {

namespace {

using TRow = treelist::TdxTreeListNode;
using TItem = iodata::TBQItem;

bool OneOf(int value, std::initializer_list<int> set) {
    for (int v : set)
        if (v == value) return true;
    return false;
}

void CloseSelector(const TBQTreeMan& man) {
    if (man.PopupSelector) man.PopupSelector->Close();
}

// The resource-summary entry of a resource row locks its unit price: machines made of
// components with LockMachPrice, semi-finished materials with LockHalfPrice.
bool ResourcePriceLocked(const TBQTreeMan& man, const TItem* item) {
    if (!item || item->Code.empty() || !man.ResSumTable) return false;
    if (man.LockMachPrice != 1 && man.LockHalfPrice != 1) return false;
    const iodata::TResSum* res = man.ResSumTable->FindCode(item->Code);
    if (!res) return false;
    const int flags = res->Flags;
    if (!(flags & 16)) return false;
    if (man.LockMachPrice == 1 && (flags & 4)) return true;
    return man.LockHalfPrice == 1 && (flags & 2);
}

// Whether a row of kind `kind` lets column `c` be edited; nullopt: the grid's default
// stands (sub-norm items). `item` is nullptr for the pending row.
std::optional<bool> KindAllows(const TBQTreeMan& man, int kind, int c, bool direct, const TItem* item) {
    namespace col = bqcol;
    const bool bidding = man.TenderState == tsBidding;
    switch (kind) {
    case ikRoot:
        return false;
    case ikBranch:
    case ikSubBranch:
        if (c == col::AttrStr) return !bidding && !direct;
        if (OneOf(c, {col::CalcBase, col::Price, col::Rate, col::NotCollect})) return direct;
        if (c == col::CostCalcID) return !direct && man.InheritCostSys;
        if (OneOf(c, {col::Code, col::Name, col::Unit, col::Quantity, col::Remark}))
            return man.CanEditBranches;
        return false;
    case ikBQ:
        if (c == col::LockPriceDisplay) return !direct;
        if (OneOf(c, {col::AttrStr, col::Quantity, col::PrimaryBQ, col::SumType})) return !bidding;
        if (OneOf(c, {col::CalcBase, col::Price, col::Rate, col::NotCollect})) return direct;
        if (c == col::CostCalcID) return !direct && man.InheritCostSys;
        if (c == col::OutPutRoad) return true;
        if (OneOf(c, {col::DefSeq, col::Code, col::Name, col::Unit, col::HighestPrice, col::Remark,
                      col::CodeSeq}))
            return !bidding;
        return false;
    case ikContent:
        return OneOf(c, {col::Code, col::Name, col::Remark});
    case ikRation:
    case ikResource:
        if (OneOf(c, {col::CalcBase, col::Rate, col::NotCollect})) return direct;
        if (c == col::Price) return (direct || kind == ikResource) && !ResourcePriceLocked(man, item);
        if (c == col::CostCalcID) return !direct;
        return OneOf(c, {col::Code, col::DecFlag, col::Name, col::Unit, col::Quantity, col::Remark});
    case ikSubRation:
        return std::nullopt;
    case ikMainRes:
        return OneOf(c, {col::Code, col::Name, col::Unit, col::Quantity, col::Price, col::Remark});
    default:
        return false;
    }
}

bool IsValueColumn(int c) {
    return OneOf(c, {bqcol::Price, bqcol::HighestPrice, bqcol::Total});
}

} // namespace

void TBQTreeMan::TreeEditing(TGrid* Sender, TRow* Node, bool& Allow) {
    (void)Node; // the editor opens on the focused cell
    DetailEditing = Sender != TreeList;
    CellEdited = false;
    if (!Sender) return;
    TRow* row = Sender->FocusedNode();
    TColumn* column = Sender->FocusedColumn();
    if (!row || !column) return;
    const int c = column->Index();
    const int kind = KindOfRow(row);
    const bool direct = DirectOfRow(row);
    TNode* node = NodeOf(row);
    const TItem* item = node ? node->Item() : nullptr;

    if (item) {
        if (RefuseDamagedItem(item)) {
            Allow = false;
            return;
        }
        if (c == bqcol::NotCollect || c == bqcol::OutPut) {
            Allow = true;
            return;
        }
        if (c == bqcol::RefCode || c == bqcol::ReadOnly) {
            Allow = item->SubType == iodata::stNormal;
            return;
        }
        if (item->ReadOnlyFlag &&
            OneOf(c, {bqcol::DefSeq, bqcol::Code, bqcol::Name, bqcol::AttrStr, bqcol::Unit})) {
            Allow = false;
            return;
        }
        if (item->SubType >= iodata::stAddiFee) {
            // Generated rows: their amounts open for reading and copying only.
            Allow = IsValueColumn(c);
            if (Allow) column->SetReadOnly(true);
            return;
        }
    }

    if (const std::optional<bool> allowed = KindAllows(*this, kind, c, direct, item)) Allow = *allowed;
    if (OneOf(c, {bqcol::DefSeq, bqcol::ReadOnly, bqcol::PosKind})) {
        Allow = true;
    } else if (IsValueColumn(c)) {
        // The amounts always open; a refused one opens read-only.
        column->SetReadOnly(!Allow);
        Allow = true;
    }
}

void TBQTreeMan::TreeEditChange(TGrid* Sender) {
    CellEdited = true;
    if (!Sender || !FocusedItem || !LibraryIntf) return;
    const TColumn* column = Sender->EditingColumn();
    const int c = column ? column->Index() : Sender->FocusedColumnIndex();
    if (c != bqcol::Name) return;
    const int kind = FocusedItem->Kind;
    if (kind != ikResource && kind != ikMainRes) return;
    PopupSelector = LibraryIntf->GetResSelector();
    if (!PopupSelector) return;
    // The headless grid edits in place: the grid itself stands for the editor control.
    PopupSelector->ShowFor(kind == ikResource ? 2 : 8, Sender->EditingText(), 0, 0, Sender, FocusedRow.Get(),
                           FocusedItem->Code);
}

void TBQTreeMan::TreeEdited(TGrid* Sender, TRow* Node) {
    (void)Sender;
    if (!CellEdited) return;
    CellEdited = false; // one commit per change, even if the edited event came twice
    ApplyCellEdit(Node);
}

void TBQTreeMan::TreeKeyDown(TGrid* Sender, int& Key, treelist::TShiftState Shift) {
    (void)Shift;
    if (!Sender || !Sender->FocusedNode()) return;
    if (Key == treelist::VK_ESCAPE) {
        CloseSelector(*this);
        return;
    }
    if (Key != treelist::VK_RETURN) return;
    CloseSelector(*this);
    Sender->CloseEditor();
    TRow* row = Sender->FocusedNode(); // the commit may have moved the focus
    if (!row) return;

    if (Sender->FocusedColumnIndex() != bqcol::Quantity) {
        Sender->SetFocusedColumnIndex(bqcol::Quantity);
        Sender->ShowEditor();
        return;
    }
    const int kind = KindOfRow(row);
    int addKind = 0;
    switch (kind) {
    case ikRoot:
        addKind = PricingMode == pmRation ? 5 : ikBQ;
        break;
    case ikBranch:
    case ikSubBranch:
        addKind = ikBranch;
        break;
    case ikBQ:
        addKind = ikBQ;
        break;
    case ikContent:
        addKind = ikContent;
        break;
    case ikRation:
    case ikResource:
        addKind = ikRation; // a pending norm-item row
        break;
    default:
        break;
    }
    bool added = false;
    if (addKind != 0) {
        // A row added by Enter is a step of its own, as with the add commands.
        TBQCommandScope undo(*this, "增加节点");
        added = AddNode(addKind, {}, false) && undo.Commit();
    }
    if (added && OneOf(kind, {ikBranch, ikSubBranch, ikBQ, ikRation, ikResource})) {
        // The new row is the focused row of the grid it went to.
        TGrid* grid = Sender;
        if (TRow* focused = FocusedRow.Get(); focused && focused->Owner()) grid = focused->Owner();
        grid->SetFocusedColumnIndex(kind == ikBranch || kind == ikSubBranch ? bqcol::Name : bqcol::Code);
        grid->ShowEditor();
        return;
    }
    Sender->SetFocusedColumnIndex(Sender->FocusedColumnIndex() == bqcol::Quantity ? bqcol::Code
                                                                                  : bqcol::Quantity);
    Sender->ShowEditor();
}

void TBQTreeMan::TreeChangeColumn(TGrid* Sender, TRow* Node, TColumn* Column) {
    (void)Sender, (void)Node, (void)Column;
    CloseSelector(*this);
}

void TBQTreeMan::TreeChangeNode(TGrid* Sender, TRow* OldNode, TRow* Node) {
    CloseSelector(*this);
    TItem* oldItem = FocusedItem;
    TNode* oldFocusedNode = FocusedNode;
    FocusedRow = Node;
    FocusedNode = nullptr;
    FocusedItem = nullptr;
    if (!Node || (Sender && Sender->Dragging())) return;

    // The old row may go while the pending row is dropped; the event then gets none.
    treelist::TNodeRef oldRow(OldNode);
    treelist::TNodeRef newRow(Node);
    if (KindOfRow(Node) >= 0) {
        const int kind = KindOfRow(Node);
        AllowDrag = kind != ikMainRes;
        FocusedNode = NodeOf(Node);
        FocusedItem = FocusedNode ? FocusedNode->Item() : nullptr;
        if (FocusedItem && Sender == TreeList) FocusedID = FocusedItem->ID;
        if (FocusedItem && FocusedItem == oldItem && OldNode) {
            // The same item again (a grid entered anew): nothing to announce.
            FocusedNode = oldFocusedNode;
            return;
        }
        if (OldNode) {
            TNode* oldNode = NodeOf(OldNode);
            oldItem = oldNode ? oldNode->Item() : nullptr;
            if (!oldNode && OldNode == PendingRow.Get()) {
                CancelNewRow();
                if (!newRow) return;
            }
        }
        if (kind >= 0 && kind < ikContent) {
            ContextRow = Node;
            ContextNode = FocusedNode;
            ContextItem = FocusedItem;
        }
    }

    // A focus change only shows: it writes nothing. An item without a quantity expression
    // gets one from the quantity command that sets its quantity, inside that command's step.
    OnFocusedItemChange(Sender, oldRow.Get(), newRow.Get(), oldItem, FocusedItem);
    if (Sender && Sender == TreeList) {
        DragFromDetail = false;
        FillDetailList();
    }
}

void TBQTreeMan::TreeEnter(TGrid* Sender) {
    // Without a selected row there is nothing to announce (an empty announcement would
    // drop the focused item).
    if (!Sender || Sender->Count() == 0 || Sender->SelectionCount() == 0) return;
    Sender->OnChangeNode(Sender, nullptr, Sender->Selections(0));
}

void TBQTreeMan::TreeExit(TGrid* Sender) {
    (void)Sender;
    CloseSelector(*this);
    CancelNewRow();
}

void TBQTreeMan::TreeExpanding(TGrid* Sender, TRow* Node, bool& Allow) {
    (void)Sender;
    if (Node && KindOfRow(Node) == ikBQ) Allow = CanEditRations;
}

void TBQTreeMan::TreeClick(TGrid* Sender) {
    OnTreeClick(Sender);
}

} // namespace quantor
