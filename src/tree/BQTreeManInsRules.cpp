// TBQTreeMan: sequence numbers, the rule that keeps generated rows last, and the insert
// positions of divisions, bill items, work contents and norm items.
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "rtl/Utf8.h"
#include "tree/BQColumns.h"

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TRow = treelist::TdxTreeListNode;
using TItem = iodata::TBQItem;

bool IsFeeRow(const TItem* Item) {
    return Item && Item->SubType == iodata::stAddiFee;
}

bool IsReduceRow(const TItem* Item) {
    return Item && (Item->SubType == iodata::stHeightReduce || Item->SubType == iodata::stHeightReduceEx);
}

// The first generated child: the fee row and the reduction row with the smallest number
// (the earlier child among equal numbers), then the smaller of the two, the reduction row
// when both carry the same number.
TNode* FirstGeneratedChild(const TNode* Parent) {
    if (!Parent) return nullptr;
    TNode* fee = nullptr;
    TNode* reduce = nullptr;
    // The backward walk together with <= is what lets the earlier child win a tie: fee rows
    // numbered 7 at indexes 2 and 4 are taken as 4 first, then replaced by 2. ItemOf(fee) and
    // ItemOf(reduce) cannot be null here, because both row tests demand an item.
    for (std::size_t i = Parent->Count(); i-- > 0;) {
        TNode* child = Parent->Child(i);
        const TItem* item = ItemOf(child);
        if (IsFeeRow(item)) {
            if (!fee || item->Seq <= ItemOf(fee)->Seq) fee = child;
        } else if (IsReduceRow(item)) {
            if (!reduce || item->Seq <= ItemOf(reduce)->Seq) reduce = child;
        }
    }
    if (fee && reduce) return ItemOf(reduce)->Seq <= ItemOf(fee)->Seq ? reduce : fee;
    return fee ? fee : reduce;
}

// The position right before the generated child G.
void PlaceBefore(TNode* G, TRow*& BeforeRow, TNode*& AfterNode, int& Seq, bool& AtStart) {
    BeforeRow = RowOfNode(G);
    // The new number is the predecessor's plus one, so it may equal G's own number. With a
    // predecessor numbered 3 and G numbered 4, the new node also gets 4, and G has to be
    // renumbered after the insert.
    if (TNode* prev = G->PrevSibling()) {
        AfterNode = prev;
        Seq = ItemOf(prev) ? ItemOf(prev)->Seq + 1 : 0;
    } else {
        AfterNode = nullptr;
        // A null AfterNode otherwise means "append to the parent", so this flag is what tells the
        // first place from the last one. It is only ever set here, never cleared, so callers must
        // start with it false.
        AtStart = true;
        Seq = 0;
    }
}

// A record that differs from its stored form (or is not stored yet) needs writing. The
// whole-record images are compared, so no item stream has to be decoded.
bool NeedsSave(const TItem& Item) {
    iodata::TBQItemTable* table = Item.ItemTable();
    if (!table) return false;
    try {
        std::unique_ptr<TItem> stored = table->LoadItem(Item.ID);
        return !stored || stored->ToBytes() != Item.ToBytes();
    } catch (const rtl::EPlatformError&) {
        // A stored record that cannot be read counts as different, so it gets written again.
        return true;
    }
}

// The position right after row R, whose node is a child of the new node's parent.
void PlaceAfter(TRow* R, TRow*& ParentRow, TRow*& BeforeRow, TNode*& AfterNode) {
    // ParentRow comes out null for a top-level row, and BeforeRow comes out null when R is the
    // last of its siblings.
    ParentRow = R->Parent();
    BeforeRow = R->GetNextSibling();
    AfterNode = static_cast<TNode*>(R->Data());
}

// The row itself when it is top-level, else its top-level ancestor.
TRow* TopLevelOf(TRow* Row) {
    while (Row && Row->Parent())
        Row = Row->Parent();
    return Row;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Sequence numbers

void TBQTreeMan::RenumberSiblings(TNode* Node) {
    TItem* item = ItemOf(Node);
    if (!item) return;
    const TItem* prev = ItemOf(Node->PrevSibling());
    // The number already follows the predecessor's, or there is no predecessor, so no sibling has
    // to move. The record itself may still carry unsaved changes and is written only if it differs
    // from its stored form.
    if (!prev || item->Seq >= prev->Seq + 1) {
        if (NeedsSave(*item)) SaveOrFail(item);
        return;
    }
    std::vector<TItem*> changed;
    int n = prev->Seq + 1;
    item->Seq = n;
    changed.push_back(item);
    // Pushes the followers up only as far as numbers collide, and gaps absorb the shift. With a
    // predecessor at 4, this node at 4 and followers at 5, 6 and 9, the node becomes 5, the
    // followers 6 and 7, and the walk stops at 9. It relies on siblings standing in ascending
    // order.
    for (TNode* next = Node->NextSibling(); next; next = next->NextSibling()) {
        TItem* sibling = ItemOf(next);
        if (!sibling) continue;
        if (sibling->Seq > n) break;
        sibling->Seq = ++n;
        changed.push_back(sibling);
    }
    // All shifted numbers go to the table in one call, and a refused write fails the running
    // command.
    if (iodata::TBQItemTable* table = item->ItemTable(); table && !table->SaveSeq(changed))
        FailCommand({});
}

// Reads only the last child, so it yields a free number only while the children are in ascending
// order. A null node, a node without children and a last child without an item all give 0.
int TBQTreeMan::NextChildSeq(const TNode* Node) const {
    const TItem* last = Node ? ItemOf(Node->LastChild()) : nullptr;
    return last ? last->Seq + 1 : 0;
}

// Corrects an insert position that would land behind a generated child. Either flag is enough to
// switch it on, and the first generated child of both kinds then counts. The result may share its
// number with that child, which RenumberFromFeeRows resolves once the new node is in the tree.
void TBQTreeMan::KeepBeforeFeeRows(TRow*, TRow*& BeforeRow, TNode* ParentNode, TNode*& AfterNode, int& Seq,
                                   bool& AtStart) {
    if (!ParentNode || !ParentNode->HasChildren() || !(KeepAddiFeeLast || KeepReduceLast)) return;
    TNode* first = FirstGeneratedChild(ParentNode);
    if (!first) return;
    // The position already lies before the generated rows and stays. With the fee row at index 2,
    // AfterNode at index 1 is kept, while AfterNode at index 2 or a null AfterNode (append) is
    // moved before the fee row.
    if (AfterNode && AfterNode->Parent() == ParentNode && first->Index() > AfterNode->Index()) return;
    PlaceBefore(first, BeforeRow, AfterNode, Seq, AtStart);
}

// Must run after the new node has been inserted, since RenumberSiblings compares the first
// generated child with its predecessor at that moment.
void TBQTreeMan::RenumberFromFeeRows(TNode* Parent) {
    if (TNode* first = FirstGeneratedChild(Parent)) RenumberSiblings(first);
}

// ---------------------------------------------------------------------------------------
// Insert positions

bool TBQTreeMan::GetBranchInsertPos(TRow*& ParentRow, TRow*& BeforeRow, TNode*& AfterNode, int& Seq, bool) {
    // The outputs are cleared first, so a refusal leaves them null. A null AfterNode on success
    // means appending below ParentRow.
    ParentRow = BeforeRow = nullptr;
    AfterNode = nullptr;
    Seq = 0;
    TRow* focused = TreeList ? TreeList->FocusedNode() : nullptr;
    TNode* node = NodeOf(focused);
    switch (KindOf(node)) {
    case ikRoot:
        ParentRow = focused;
        break;
    case ikBranch:
        PlaceAfter(focused, ParentRow, BeforeRow, AfterNode);
        break;
    case ikBQ: {
        TRow* parent = focused->Parent();
        // In a division: after that division; directly under the root: after the bill item.
        if (parent && parent->Parent() && NodeOf(parent))
            PlaceAfter(parent, ParentRow, BeforeRow, AfterNode);
        else
            PlaceAfter(focused, ParentRow, BeforeRow, AfterNode);
        break;
    }
    default:
        return false;
    }
    // The number may already belong to the next sibling: after a node numbered 4 the result is 5
    // even if a 5 follows. Making room is left to the renumbering.
    Seq = AfterNode ? (ItemOf(AfterNode) ? ItemOf(AfterNode)->Seq + 1 : 0) : NextChildSeq(NodeOf(ParentRow));
    return true;
}

// The switch settles on one of two results: ParentRow, to append below it, or the row to go after,
// which PlaceAfter turns into a position further down. On false all outputs are still cleared.
bool TBQTreeMan::GetBqInsertPos(TRow*& ParentRow, TRow*& BeforeRow, TNode*& AfterNode, int& Seq,
                                bool Beside) {
    ParentRow = BeforeRow = nullptr;
    AfterNode = nullptr;
    Seq = 0;
    if (PricingMode == pmRation) return false;
    TRow* focused = TreeList ? TreeList->FocusedNode() : nullptr;
    TNode* node = NodeOf(focused);
    TRow* after = nullptr; // the row after which the bill item goes; none: appended to ParentRow
    switch (KindOf(node)) {
    case ikRoot:
        ParentRow = focused;
        break;
    case ikBranch:
    case ikSubBranch:
        if (Beside)
            after = focused;
        else
            ParentRow = focused;
        break;
    case ikBQ:
        after = focused;
        break;
    case ikContent:
        after = focused->Parent();
        break;
    case ikRation:
    // A norm item directly under a division or the root matches neither case, so no row is chosen
    // and the request is refused below.
    case ikResource: {
        TRow* parent = focused->Parent();
        const int parentKind = KindOf(NodeOf(parent));
        if (parentKind == ikBQ)
            after = parent;
        else if (parentKind == ikContent)
            after = parent->Parent();
        break;
    }
    case ikMainRes:
        // After the bill item that owns the row, however deep its norm item sits.
        for (TRow* up = focused->Parent(); up; up = up->Parent())
            if (KindOf(NodeOf(up)) == ikBQ) {
                after = up;
                break;
            }
        break;
    default:
        return false;
    }
    if (!ParentRow) {
        if (!after || !NodeOf(after)) return false;
        PlaceAfter(after, ParentRow, BeforeRow, AfterNode);
    }
    Seq = AfterNode ? (ItemOf(AfterNode) ? ItemOf(AfterNode)->Seq + 1 : 0) : NextChildSeq(NodeOf(ParentRow));
    return true;
}

// Works from the stored focus (FocusedNode, FocusedRow, FocusedItem) instead of asking the bill
// grid, so the focus may be in either list. With two lists ParentRow stays null, as work contents
// are top-level rows of the lower list.
bool TBQTreeMan::GetContentInsertPos(TRow*& ParentRow, TRow*& BeforeRow, TNode*& ParentNode,
                                     TNode*& AfterNode, int& Seq, bool& AtStart) {
    ParentRow = BeforeRow = nullptr;
    ParentNode = AfterNode = nullptr;
    Seq = 0;
    AtStart = false;
    TNode* node = FocusedNode;
    TRow* row = FocusedRow.Get();
    if (!FocusedItem || !node) return false;
    // The row after which the content goes, in the grid that shows it.
    auto placeAfter = [&](TNode* after, TRow* afterRow) {
        ParentNode = after->Parent();
        AfterNode = after;
        BeforeRow = afterRow ? afterRow->GetNextSibling() : nullptr;
        ParentRow = SingleList && afterRow ? afterRow->Parent() : nullptr;
    };
    switch (FocusedItem->Kind) {
    case ikBQ:
        ParentNode = node;
        ParentRow = SingleList ? row : nullptr;
        break;
    case ikContent:
        placeAfter(node, row);
        break;
    case ikRation:
    case ikResource: {
        TNode* parent = node->Parent();
        if (KindOf(parent) == ikContent) {
            // The focused row's parent is used only if that row really shows the focused node.
            // Otherwise the work content's row is looked up from its node.
            TRow* parentRow = row && row->Data() == node && row->Parent() ? row->Parent() : RowOfNode(parent);
            placeAfter(parent, parentRow);
        } else {
            placeAfter(node, row);
        }
        break;
    }
    default:
        return false;
    }
    if (!ParentNode) return false;
    if (AfterNode) {
        Seq = ItemOf(AfterNode) ? ItemOf(AfterNode)->Seq + 1 : 0;
    } else {
        // The first child of an empty bill item gets 1, where NextChildSeq alone would return 0.
        Seq = ParentNode->HasChildren() ? NextChildSeq(ParentNode) : 1;
    }
    // Must come last, because it may replace the BeforeRow, AfterNode and Seq worked out above.
    KeepBeforeFeeRows(ParentRow, BeforeRow, ParentNode, AfterNode, Seq, AtStart);
    return true;
}

// The answer is false unless the handler sets it.
bool TBQTreeMan::QueryRationSameLevel() {
    bool result = false;
    OnQueryRationSameLevel(this, result);
    return result;
}

// Finds the place from the bill grid's focused row and, with two lists, refines it by the lower
// list's focused row. ParentNode is the data parent in both layouts, while a null ParentRow with
// two lists means the top level of the lower list.
bool TBQTreeMan::GetRationInsertPos(TRow*& ParentRow, TRow*& BeforeRow, TNode*& ParentNode, TNode*& AfterNode,
                                    int& Seq, int, const std::string&) {
    ParentRow = BeforeRow = nullptr;
    ParentNode = AfterNode = nullptr;
    Seq = 0;
    TRow* focused = TreeList ? TreeList->FocusedNode() : nullptr;
    TNode* node = NodeOf(focused);
    // The focused row of the lower list, when it shows a data node.
    TRow* detail = !SingleList && DetailList ? DetailList->FocusedNode() : nullptr;
    // A row without a data node gives no position, so it is treated as no focus at all.
    if (!NodeOf(detail)) detail = nullptr;
    auto placeAfter = [&](TRow* row) {
        PlaceAfter(row, ParentRow, BeforeRow, AfterNode);
        ParentNode = AfterNode ? AfterNode->Parent() : nullptr;
    };

    switch (KindOf(node)) {
    case ikRoot:
    case ikBranch:
    case ikSubBranch:
        if (!RationUnderBranch) return false;
        ParentNode = node;
        if (SingleList) {
            ParentRow = focused;
        } else if (TRow* top = TopLevelOf(detail); top && NodeOf(top)->Parent() == node) {
            // The lower list's focus counts only if its top-level row belongs to this division.
            // Otherwise the norm item is appended to the division.
            BeforeRow = top->GetNextSibling();
            AfterNode = NodeOf(top);
        }
        break;
    case ikBQ:
        ParentNode = node;
        if (SingleList) {
            ParentRow = focused;
            break;
        }
        {
            // The handler is asked before the lower list's focus is tested, so it also runs when
            // no row is focused there.
            const bool sameLevel = QueryRationSameLevel();
            if (!detail) break; // appended at the top level of the lower list
            TRow* up = detail->Parent();
            if (!up) {
                // On a top-level work content the answer decides: same level puts the norm item
                // beside the content, otherwise it is appended inside it. Other top-level rows
                // take it right after themselves.
                if (KindOf(NodeOf(detail)) != ikContent || sameLevel) {
                    BeforeRow = detail->GetNextSibling();
                    AfterNode = NodeOf(detail);
                } else {
                    ParentRow = detail;
                    ParentNode = NodeOf(detail);
                }
            } else if (KindOf(NodeOf(up)) == ikContent) {
                // The focused row sits inside a work content. Same level leaves the content and
                // goes after it, otherwise the norm item goes right after the focused row and
                // stays in the content.
                if (sameLevel)
                    placeAfter(up);
                else
                    placeAfter(detail);
            } else if (KindOf(NodeOf(up)) >= ikRation) {
                // A main-material row: after its norm item, which must sit in a work content.
                if (!up->Parent()) return false;
                placeAfter(up);
            } else {
                return false;
            }
        }
        break;
    case ikContent:
        ParentNode = node;
        ParentRow = focused;
        break;
    case ikRation:
    case ikResource: {
        const int parentKind = KindOf(node->Parent());
        // The focused norm item's own parent must be able to hold another one. Under a division
        // this needs RationUnderBranch, while in pmRation mode the parent's kind doesn't matter.
        const bool fits = PricingMode == pmRation || parentKind == ikBQ || parentKind == ikContent ||
                          (RationUnderBranch && parentKind >= ikRoot && parentKind <= ikSubBranch);
        if (!fits) return false;
        placeAfter(focused);
        break;
    }
    case ikMainRes: {
        // A main-material row can't have a norm item beside it, so the place is one level up,
        // after the norm item that owns it.
        TRow* ration = focused->Parent();
        if (!NodeOf(ration)) return false;
        placeAfter(ration);
        break;
    }
    default:
        return false;
    }
    if (!ParentNode) return false;
    // A parent with DirectFlag set takes no norm items, whichever case above chose it.
    if (const TItem* parent = ItemOf(ParentNode); parent && parent->DirectFlag) return false;
    Seq = AfterNode ? (ItemOf(AfterNode) ? ItemOf(AfterNode)->Seq + 1 : 0) : NextChildSeq(ParentNode);
    return true;
}

// Looks for a work content of the given name under the bill item that Node is or belongs to. True
// means such a content exists. False means none was found, though the position may still have been
// moved before the generated rows. Names are compared trimmed, and an empty name matches nothing.
bool TBQTreeMan::FindContentForRation(TNode* Node, const std::string& ContentName, TRow*& ParentRow,
                                      TRow*& BeforeRow, TNode*& ParentNode, TNode*& AfterNode, int& Seq,
                                      bool& AtStart) {
    const std::string wanted = rtl::Trim(ContentName);
    TNode* owner = nullptr;
    switch (KindOf(Node)) {
    case ikContent:
        // Node is already the wanted content, so the position passed in is left untouched.
        if (!wanted.empty() && rtl::Trim(ItemOf(Node)->Name) == wanted) return true;
        owner = Node->Parent();
        break;
    case ikBQ:
        owner = Node;
        break;
    default:
        return false;
    }
    if (!owner) return false;
    if (!wanted.empty()) {
        for (std::size_t i = 0; i < owner->Count(); ++i) {
            TNode* child = owner->Child(i);
            if (KindOf(child) != ikContent || rtl::Trim(ItemOf(child)->Name) != wanted) continue;
            ParentRow = RowOfNode(child);
            BeforeRow = nullptr;
            ParentNode = child;
            // The norm item goes behind the content's last child. For an empty content AfterNode
            // is null and Seq is 0.
            AfterNode = child->LastChild();
            AtStart = false;
            Seq = NextChildSeq(child);
            if (ParentRow) ParentRow->MakeVisible();
            return true;
        }
    }
    // Only a position directly in the bill item is corrected. When Node is a work content, the
    // caller's position is kept.
    if (KindOf(Node) == ikBQ && owner->HasChildren() && (KeepAddiFeeLast || KeepReduceLast)) {
        if (TNode* first = FirstGeneratedChild(owner)) PlaceBefore(first, BeforeRow, AfterNode, Seq, AtStart);
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Permission tests

namespace {

bool IsDirect(const TItem* Item) {
    return Item && Item->DirectFlag;
}

} // namespace

bool TBQTreeMan::CanAddBranch() {
    if (!CanEditBranches || !ContextRow || PendingRow || !FocusedNode) return false;
    TRow* row = SingleList ? FocusedRow.Get() : ContextRow.Get();
    TNode* node = SingleList ? FocusedNode : ContextNode;
    const TItem* item = SingleList ? FocusedItem : ContextItem;
    if (!item) return false;
    if (item->Kind == ikRoot) return true;
    const TItem* parent = ItemOf(node ? node->Parent() : nullptr);
    if (item->Kind <= ikBranch && parent && !IsDirect(parent)) return true;
    // This covers rows below division level, judged by their parent. A bill item directly in a
    // division passes, while a norm item under a bill item fails, as its parent's kind lies above
    // ikBranch.
    return row && row->Parent() && parent && parent->Kind <= ikBranch && !IsDirect(parent);
}

bool TBQTreeMan::CanAddBranchChild() {
    if (!CanEditBranches || PendingRow) return false;
    if (SingleList)
        return FocusedRow && FocusedItem && FocusedItem->Kind == ikBranch && !IsDirect(FocusedItem);
    return ContextRow && ContextItem && ContextItem->Kind == ikBranch && !IsDirect(FocusedItem);
}

bool TBQTreeMan::CanAddBq() {
    const TItem* item = SingleList ? FocusedItem : ContextItem;
    return CanEditBQs && !PendingRow && item && item->Kind <= ikBQ;
}

bool TBQTreeMan::CanAddBqContent() {
    const TItem* item = SingleList ? FocusedItem : ContextItem;
    // The call must stay on the left: it is what rules out a null item before the kind is read.
    return CanAddSysBqContent() && item->Kind <= ikResource;
}

bool TBQTreeMan::CanAddSysBqContent() {
    const TItem* item = SingleList ? FocusedItem : ContextItem;
    const TRow* row = SingleList ? FocusedRow.Get() : ContextRow.Get();
    return TenderState != tsInviting && PricingMode != pmRation && item && !PendingRow &&
           item->Kind >= ikBQ && !DirectOfRow(row);
}

bool TBQTreeMan::CanAddRation() {
    const TItem* item = SingleList ? FocusedItem : ContextItem;
    if (!CanEditRations || PendingRow || !item || !FocusedItem) return false;
    // Two items are tested: the lower bound and DirectFlag apply to the layout's own item, the
    // upper bound and the generated-row test to the focused one. RationUnderBranch lowers the
    // bound from bill items to the root.
    return item->Kind >= (RationUnderBranch ? ikRoot : ikBQ) && FocusedItem->Kind <= ikResource &&
           !IsDirect(item) && FocusedItem->SubType < iodata::stAddiFee;
}

bool TBQTreeMan::CanDelete(TGrid* Grid) {
    if (!Grid) return false;
    // May the row's node go? Never the root: its row and node anchor the whole bill.
    auto nodeTest = [this](const TRow* Row) {
        TNode* node = NodeOf(Row);
        const TItem* item = ItemOf(node);
        if (!item) return false;
        switch (item->Kind) {
        case ikRoot:
            return false;
        // While bidding, divisions and bill items are fixed and can't be deleted.
        case ikBranch:
        case ikBQ:
            return TenderState != tsBidding;
        default:
            return true;
        }
    };
    if (Grid == TreeList && Grid->SelectionCount() == 1) {
        TRow* pending = PendingRow.Get();
        // A pending row may always go. It is checked before nodeTest, which refuses any row
        // without an item.
        if (pending && (Grid->Selections(0) == pending || Grid->FocusedNode() == pending)) return true;
        return nodeTest(Grid->FocusedNode());
    }
    // One row that must stay refuses the whole selection.
    for (TRow* row : Grid->SelectedNodes())
        if (!nodeTest(row)) return false;
    return true;
}

// Returns 1 or 0 for the direct state of the focused row, and -1 where the state doesn't apply: no
// row, another kind of row, or a generated one.
int TBQTreeMan::GetDirectState(TGrid* Grid) {
    TRow* row = Grid ? Grid->FocusedNode() : nullptr;
    if (!row) return -1;
    int state = -1;
    switch (KindOfRow(row)) {
    case ikBranch:
    case ikBQ:
    case ikRation:
    case ikResource:
        state = DirectOfRow(row) ? 1 : 0;
        break;
    default:
        break;
    }
    // Overrides the state found above, so a generated norm item reports -1 even if its flag is
    // set.
    if (const TItem* item = ItemOf(NodeOf(row)); item && item->SubType >= iodata::stAddiFee) return -1;
    return state;
}

bool TBQTreeMan::CanInsertDirect(TGrid* Grid) {
    if (PendingRow || TenderState == tsBidding) return false;
    TRow* row = Grid ? Grid->FocusedNode() : nullptr;
    // Without a focused row nothing speaks against the insert, but a focused row without an item
    // refuses it.
    if (!row) return true;
    const TItem* item = ItemOf(NodeOf(row));
    return item && item->SubType < iodata::stAddiFee;
}

bool TBQTreeMan::CanAddMainRes(TGrid* Grid) {
    if (PendingRow || !Grid) return false;
    const TItem* item = ItemOf(NodeOf(Grid->FocusedNode()));
    return item && item->Kind == ikRation && !item->DirectFlag && item->SubType < iodata::stAddiFee;
}

// ---------------------------------------------------------------------------------------
// Layout switch

namespace {

// Deletes the row's children and adds one child row per data child, recursively.
void RebuildChildRows(TBQTreeMan& Man, TRow* Row, TNode* Node) {
    // Clearing first keeps a repeated rebuild from showing the same child twice.
    Row->DeleteChildren();
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        TNode* child = Node->Child(i);
        TRow* childRow = Row->AddChild();
        Man.DoSyncGuiNode(childRow, child);
        RebuildChildRows(Man, childRow, child);
    }
}

} // namespace

// Shows or hides the levels below the bill items in the bill grid. Only rows change, the data
// nodes stay as they are. Does nothing before the grid is filled.
bool TBQTreeMan::RebuildLowerLevels(bool Show) {
    if (!Filled || !TreeList) return false;
    {
        auto update = TreeList->LockUpdate();
        TreeList->ClearSelection();
        std::vector<treelist::TNodeRef> rows;
        // If norm items may hang under divisions, the first top-level row is enough, because
        // RebuildChildRows recreates everything beneath it from the data tree.
        if (RationUnderBranch && Show) {
            if (TRow* first = TreeList->TopNode()) rows.emplace_back(first);
        } else {
            for (TRow* row = TreeList->TopNode(); row; row = row->GetNext())
                rows.emplace_back(row);
        }
        // The rows were collected beforehand, so those added or deleted in this loop don't disturb
        // the walk. Going backwards reaches children before their parents, and the references are
        // tested in case a row is already gone.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            TRow* row = it->Get();
            TNode* node = NodeOf(row);
            const int kind = KindOf(node);
            if (!row || kind < 0) continue;
            if (Show) {
                if (kind == ikBQ || (RationUnderBranch && kind < ikSubBranch))
                    RebuildChildRows(*this, row, node);
            } else if (kind >= ikContent) {
                // The link is cleared before the row is deleted, so the node, which lives on,
                // doesn't point to a dead row.
                node->GridRow = nullptr;
                row->Delete();
            }
        }
    }
    // The selection was cleared at the start and the focused row may have been deleted, so both go
    // to the first row.
    if (TRow* first = TreeList->TopNode()) {
        first->SetSelected(true);
        first->SetFocused(true);
        first->Expand(false);
    }
    return true;
}

} // namespace quantor
