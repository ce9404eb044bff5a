// TBQTreeMan: adding divisions, bill items, work contents and norm-item rows one at a time,
// building division and bill-item records from library records, direct-entry rows, and
// putting the focus on a row after an insert.
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include "iodata/BQItemTable.h"
#include "rtl/Utf8.h"
#include "tree/BQColumns.h"

#include <optional>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TRow = treelist::TdxTreeListNode;
using TGrid = treelist::TdxTreeList;
using TItem = iodata::TBQItem;

// Chapter kind of a row that is no chapter.
constexpr int kNoChapter = -2;

// The fee method lives in the item and in its cost record.
void SetFeeMethod(TItem& Item, int ID) {
    Item.CostSysID = ID;
    Item.CostCalc().SetCostSysID(ID);
}

// A new row under ParentRow (the grid's top level when nil): first with AtStart, else before
// BeforeRow, else last. A BeforeRow that is not a child there is ignored.
TRow* InsertRow(TGrid* Grid, TRow* ParentRow, TRow* BeforeRow, bool AtStart) {
    // The parent row's own grid wins over the one passed in, so a caller that knows the parent
    // need not work out which list it belongs to.
    if (ParentRow) Grid = ParentRow->Owner();
    if (!Grid) return nullptr;
    if (BeforeRow && (BeforeRow->Owner() != Grid || BeforeRow->Parent() != ParentRow)) BeforeRow = nullptr;
    if (ParentRow) return AtStart ? ParentRow->AddChildFirst() : ParentRow->InsertChild(BeforeRow);
    return AtStart ? Grid->AddFirst() : Grid->Insert(BeforeRow);
}

// A new child node of Parent (a top node without one).
TNode* AddDataNode(iodata::TIoMemTree* Tree, TNode* Parent, TNode* After, const std::string& ID,
                   bool AtStart) {
    // After must be a sibling-to-be: a node with another parent is dropped, and AtStart alone then
    // decides between the first and the last place.
    if (After && After->Parent() != Parent) After = nullptr;
    if (Parent) return Parent->Add(After, ID, AtStart);
    return Tree ? Tree->AddTop(After, ID, AtStart) : nullptr;
}

// Ties row and node to each other. Both directions are set together because the code goes from the
// row to its data as well as from the node to its row, as FocusNodeByID does.
void Link(TRow* Row, TNode* Node) {
    Row->SetData(Node);
    Node->GridRow = Row;
}

// The row becomes the one selected and focused row of its grid.
void SelectOnly(TRow* Row) {
    // The row is made visible first, and the old selection is cleared before the new row is
    // selected, so that no earlier row stays selected beside it.
    Row->MakeVisible();
    Row->Owner()->ClearSelection();
    Row->SetSelected(true);
    Row->SetFocused(true);
}

// A nil row is not top level, so callers can pass the parent row of a row without testing it
// first.
bool IsTopLevel(const TRow* Row) {
    return Row && !Row->Parent();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Records from library records

std::unique_ptr<TBQTreeMan::TItem> TBQTreeMan::NewBranchItem(iodata::TBQItemTable* Table, TItem* ParentItem,
                                                             const iodata::TBQRec& Rec,
                                                             const std::string& Library) {
    // A division needs a name: a record whose name is empty or blank gives nil, and NewBqNode then
    // adds nothing. NewBqItem makes no such demand.
    if (!Table || rtl::Trim(Rec.Name).empty()) return nullptr;
    std::unique_ptr<TItem> item = Table->NewItem();
    item->Kind = ikBranch;
    item->LibCode = Rec.Code;
    // LibCode keeps the library's code, while Code takes the display code when the record has one
    // and falls back to the library's code otherwise.
    item->Code = Rec.ShowCode.empty() ? Rec.Code : Rec.ShowCode;
    item->Name = Rec.Name;
    item->Unit = Rec.Unit;
    item->PosKind = Rec.PosKind;
    item->LibOrder = Rec.LibOrder;
    item->CalcBase = Rec.CalcBase;
    item->RefCode = Rec.RefCode;
    item->Remark = Rec.Remark;
    item->Rate = Rec.Rate;
    item->DirectFlag = Rec.DirectFlag;
    item->SourceLib = Library;
    // The fee method comes from the parent when inheritance is on and a parent is given, else it
    // starts at 0. It has to be set before ResolveCostSysID, which works on the item as it stands.
    SetFeeMethod(*item, InheritCostSys && ParentItem ? ParentItem->CostSysID : 0);
    ResolveCostSysID(item.get(), false);
    return item;
}

// Builds an unsaved bill item from a library record. The caller owns it and still has to set
// ParentID, save it and hang it on a node, as NewBqNode does. Nil means there is no table.
std::unique_ptr<TBQTreeMan::TItem> TBQTreeMan::NewBqItem(iodata::TBQItemTable* Table, TItem* ParentItem,
                                                         const iodata::TBQRec& Rec,
                                                         const std::string& Library, bool WithSerial) {
    if (!Table) return nullptr;
    std::unique_ptr<TItem> item = Table->NewItem();
    item->Kind = ikBQ;
    item->LibCode = Rec.Code;
    item->Code = Rec.ShowCode.empty() ? Rec.Code : Rec.ShowCode;
    item->Name = Rec.Name;
    item->Unit = Rec.Unit;
    item->Quantity = Rec.Quantity;
    // The quantity expression is reduced to one entry with the record's quantity, so that
    // expression and Quantity agree from the start.
    item->Express().OnlyOneItem(Rec.Quantity);
    item->PosKind = Rec.PosKind;
    item->SourceLib = Library;
    item->LibOrder = Rec.LibOrder;
    item->DefSeq = Rec.DefSeq;
    item->HighestPrice = Rec.HighestPrice;
    item->Rate = Rec.Rate;
    item->CalcBase = Rec.CalcBase;
    item->RefCode = Rec.RefCode;
    item->Remark = Rec.Remark;
    item->DirectFlag = Rec.DirectFlag;
    SetFeeMethod(*item, InheritCostSys && ParentItem ? ParentItem->CostSysID : 0);
    ResolveCostSysID(item.get(), false);
    // The serial is drawn for LibCode, so this must come after LibCode is set. It is skipped when
    // serials are not shown or the caller asks for none.
    if (ShowCodeSerial && WithSerial) item->CodeSeq = NextBqCodeSeq(item->LibCode, ikBQ);
    for (const std::string& attr : Rec.Attrs)
        item->Attrs().Add(attr);
    for (const std::string& content : Rec.WorkContents)
        item->Contents().Add(content);
    return item;
}

// Turns a library record into a saved item, a data node and a grid row, in that order, and returns
// the row or nil. It neither selects the row, renumbers the siblings nor raises OnTreeChanged; a
// caller that needs these does them itself.
TBQTreeMan::TRow* TBQTreeMan::NewBqNode(TRow* ParentRow, TRow* BeforeRow, TNode* ParentNode, TNode* AfterNode,
                                        iodata::TBQItemTable* Table, const iodata::TBQRec& Rec,
                                        const std::string& Library, bool WithSerial) {
    if (!ParentNode) return nullptr;
    TItem* parentItem = ItemOf(ParentNode);
    // In norm-item pricing the record's own kind is ignored and the result is a division. In the
    // other modes a kind that is neither division nor bill item leaves item nil, and nothing is
    // added.
    const int kind = PricingMode == pmRation ? ikBranch : Rec.Kind;
    std::unique_ptr<TItem> item;
    if (kind == ikBranch) {
        item = NewBranchItem(Table, parentItem, Rec, Library);
        // A division directly under the root gets position kind 0, the value AddBranchRow gives a
        // chapter, whatever the library record says.
        if (item && parentItem && parentItem->Kind == ikRoot) item->PosKind = 0;
    } else if (kind == ikBQ) {
        item = NewBqItem(Table, parentItem, Rec, Library, WithSerial);
    }
    if (!item) return nullptr;
    item->ParentID = ParentNode->ID();
    // The record is saved before node and row are made, so a failed save leaves tree and grid as
    // they were.
    if (!SaveOrFail(item.get())) return nullptr;

    TGrid* grid = ParentRow ? ParentRow->Owner() : TreeList;
    if (!grid) return nullptr;
    auto update = grid->LockUpdate();
    // Nothing to go after but a row to go before means the first place. With AfterNode nil and
    // BeforeRow the present first row, the node becomes the first child; in an empty parent both
    // are nil and the node is simply appended.
    const bool first = !AfterNode && BeforeRow;
    TNode* node = AddDataNode(Tree, ParentNode, AfterNode, item->ID, first);
    if (!node) return nullptr;
    node->SetItem(std::move(item));
    TRow* row = InsertRow(grid, ParentRow, BeforeRow, false);
    Link(row, node);
    DoSyncGuiNode(row, node);
    // The local kind is used here because the item has been moved into the node by now and the
    // item pointer is empty.
    CountKind(kind);
    if (kind == ikBranch && IsTopLevel(ParentRow)) OnTopBranchAdded(this);
    return row;
}

// ---------------------------------------------------------------------------------------
// Adding rows one at a time

bool TBQTreeMan::AddNode(int Kind, const std::string& Name, bool IsChapter) {
    // A row still waiting in PendingRow blocks a further add; the pending row has to be settled
    // first.
    if (PendingRow) return false;
    // The focused item before and after, for the undo step: from the lower list for work
    // contents and norm items in split mode.
    TGrid* idGrid = !SingleList && Kind >= ikContent && DetailList ? DetailList : TreeList;
    // A named add and a work content are commands of their own; a bare row joins the command
    // that asked for it.
    std::optional<TBQCommandScope> command;
    if (!Name.empty() || Kind == ikContent) {
        std::string before;
        GetFocusedID(idGrid, before);
        command.emplace(*this, "增加节点", false);
        command->SetBeforeID(std::move(before));
    }
    // The add runs between the two focus readings, so the undo step holds the focused ID from
    // before the insert and the one after it.
    const bool added = AddNodeOfKind(Kind, Name, IsChapter);
    if (!command) return added;
    std::string after;
    GetFocusedID(idGrid, after);
    command->SetAfterID(std::move(after));
    // Commit stands on the left so that it runs even when nothing was added. The result is true
    // only if the command was committed and the row was added.
    return command->Commit() && added;
}

// Picks the row to work from and sends the request to the method for its kind. A single list works
// from the focused row, the split layout from the context row. Unknown kinds return false.
bool TBQTreeMan::AddNodeOfKind(int Kind, const std::string& Name, bool IsChapter) {
    TRow* row = SingleList ? FocusedRow.Get() : ContextRow.Get();
    TNode* node = SingleList ? FocusedNode : ContextNode;
    TItem* item = SingleList ? FocusedItem : ContextItem;
    TNode* parentNode = nullptr;
    TItem* parentItem = nullptr;
    // A top-level row has no parent to add beside, so both parent values stay nil; AddBranchRow
    // then accepts such a row only if it is the root.
    if (row && row->Parent() && node) {
        parentNode = node->Parent();
        parentItem = ItemOf(parentNode);
    }

    switch (Kind) {
    case ikBranch:
        return AddBranchRow(row, node, item, parentNode, parentItem, Name, IsChapter);
    case ikSubBranch:
        return AddSubBranchRow(row, node, item, Name);
    case ikBQ:
        return AddBqRow(Name);
    case ikContent:
        return AddContentRow();
    case ikRation:
        return AddPendingRationRow();
    default:
        return false;
    }
}

// Adds a division as the last child when the current row is the root, else as the next sibling of
// the current row. The current row may itself be a bill item: the kind test is on its parent,
// which must be no deeper than a division.
bool TBQTreeMan::AddBranchRow(TRow* Row, TNode* Node, TItem* Item, TNode* ParentNode, TItem* ParentItem,
                              const std::string& Name, bool IsChapter) {
    if (TenderState == tsBidding || !Row || !Node || !Item || !ItemTable) return false;
    const bool underRoot = Item->Kind == ikRoot;
    if (underRoot) {
        ParentNode = Node;
        ParentItem = Item;
    } else if (!ParentItem || ParentItem->Kind > ikBranch) {
        return false;
    }
    std::unique_ptr<TItem> item = ItemTable->NewItem();
    item->ParentID = ParentItem->ID;
    item->Kind = ikBranch;
    item->Name = Name;
    item->PosKind = IsChapter ? 0 : kNoChapter;
    SetFeeMethod(*item, InheritCostSys ? ParentItem->CostSysID : 0);
    ResolveCostSysID(item.get(), false);
    if (!SaveOrFail(item.get())) return false;

    TNode* node = underRoot ? AddDataNode(Tree, ParentNode, nullptr, item->ID, false)
                            : AddDataNode(Tree, ParentNode, Node, item->ID, false);
    if (!node) return false;
    // The pointer is taken before the item moves into the node. It stays valid afterwards because
    // the node then owns the same object.
    TItem* added = item.get();
    node->SetItem(std::move(item));
    // The row takes the same place as the node: last under the root, else just before the row that
    // followed the current one. With no following row it goes last, which again matches the node
    // placed after the current one.
    TRow* row =
        underRoot ? Row->AddChild() : InsertRow(TreeList, Row->Parent(), Row->GetNextSibling(), false);
    SetCell(row, bqcol::Kind, ikBranch);
    Link(row, node);
    const bool saved = SaveOrFail(added);
    DoSyncGuiNode(row, node);
    RenumberSiblings(node);

    SelectOnly(row);
    // A division whose parent row is at the top level is a top division and is reported
    // separately, before the general change event.
    if (IsTopLevel(row->Parent())) OnTopBranchAdded(this);
    OnTreeChanged(this);
    // Row, then column, then editor: the editor opens on the focused cell, so the user can type
    // the name of the new division at once.
    TreeList->SetFocusedColumnIndex(bqcol::Name);
    TreeList->ShowEditor();
    return saved;
}

// Adds a division as the last child of the current division. Other kinds of row are refused, and
// the new one is marked as no chapter, since there is no choice of chapter at this level.
bool TBQTreeMan::AddSubBranchRow(TRow* Row, TNode* Node, TItem* Item, const std::string& Name) {
    if (!FocusedItem || TenderState == tsBidding || !Row || !Node || !Item || Item->Kind != ikBranch ||
        !ItemTable)
        return false;
    std::unique_ptr<TItem> item = ItemTable->NewItem();
    item->ParentID = Item->ID;
    item->Kind = ikBranch; // sub-divisions are stored as divisions
    item->Name = Name;
    item->PosKind = kNoChapter;
    SetFeeMethod(*item, InheritCostSys ? Item->CostSysID : 0);
    ResolveCostSysID(item.get(), false);
    if (!SaveOrFail(item.get())) return false;
    TNode* node = AddDataNode(Tree, Node, nullptr, item->ID, false);
    if (!node) return false;
    node->SetItem(std::move(item));
    TRow* row = Row->AddChild();
    Link(row, node);
    DoSyncGuiNode(row, node);
    RenumberSiblings(node);

    SelectOnly(row);
    OnTreeChanged(this);
    TreeList->SetFocusedColumnIndex(bqcol::Name);
    TreeList->ShowEditor();
    return true;
}

// Adds a bill item in one of two ways. With TypeBqCode it puts in an empty row that waits for a
// typed code; otherwise it creates and saves an item at once and opens the editor.
bool TBQTreeMan::AddBqRow(const std::string& Name) {
    TRow* parentRow = nullptr;
    TRow* beforeRow = nullptr;
    TNode* afterNode = nullptr;
    int seq = 0;
    if (PendingRow || TenderState == tsBidding || !TreeList) return false;
    if (!GetBqInsertPos(parentRow, beforeRow, afterNode, seq, false)) return false;

    // The waiting row has no record and no data node, just its kind and caption cells. PendingRow
    // remembers it and makes further adds return false while it is set.
    if (TypeBqCode) {
        TRow* row = InsertRow(TreeList, parentRow, beforeRow, false);
        PendingRow = row;
        SetCell(row, bqcol::Kind, ikBQ);
        std::string caption;
        KindCaption(ikBQ, 0, DirectOfRow(row), caption);
        SetCell(row, bqcol::KindStr, caption);
        SelectOnly(row);
        return true;
    }

    // The node to go after knows the parent best. Without one the new item comes first or the
    // parent is empty, and the parent row's node is used.
    TNode* parentNode = afterNode ? afterNode->Parent() : NodeOf(parentRow);
    if (!parentNode || !ItemTable) return false;
    std::unique_ptr<TItem> item = ItemTable->NewItem();
    item->ParentID = parentNode->ID();
    item->Kind = ikBQ;
    // Starts from fee method 0 instead of the parent's and leaves the rest to ResolveCostSysID,
    // unlike the division adds above.
    SetFeeMethod(*item, 0);
    item->Seq = seq;
    item->Quantity = 1;
    item->Name = Name;
    ResolveCostSysID(item.get(), false);
    if (!SaveOrFail(item.get())) return false;
    TNode* node = AddDataNode(Tree, parentNode, afterNode, item->ID, false);
    if (!node) return false;
    node->SetItem(std::move(item));
    TRow* row = InsertRow(TreeList, parentRow, beforeRow, false);
    DoSyncGuiNode(row, node);
    RenumberSiblings(node);
    SelectOnly(row);
    OnTreeChanged(this);
    TreeList->ShowEditor();
    return true;
}

bool TBQTreeMan::AddContentRow() {
    TGrid* grid = SingleList ? TreeList : DetailList;
    if (PendingRow || !grid || !ItemTable) return false;
    // In the split layout the new row is edited in the lower list, so that list takes the input
    // focus before the row is added.
    if (!SingleList) grid->SetFocus();
    TRow *parentRow = nullptr, *beforeRow = nullptr;
    TNode *parentNode = nullptr, *afterNode = nullptr;
    int seq = 0;
    bool atStart = false;
    if (!GetContentInsertPos(parentRow, beforeRow, parentNode, afterNode, seq, atStart)) return false;

    std::unique_ptr<TItem> item = ItemTable->NewItem();
    item->Kind = ikContent;
    item->ParentID = parentNode->ID();
    item->Seq = seq;
    if (!SaveOrFail(item.get())) return false;
    // atStart goes to the node here and to the row below, so that tree and grid agree on the place
    // of the new work content.
    TNode* node = AddDataNode(Tree, parentNode, afterNode, item->ID, atStart);
    if (!node) return false;
    node->SetItem(std::move(item));

    TRow* row = InsertRow(grid, parentRow, beforeRow, atStart);
    // Every cell from the item (kind 4, "工程内容", the flags), as a reload shows the row.
    FillRow(row, node->Item());
    Link(row, node);
    SelectOnly(row);
    // A lone row gets no focus change of its own.
    if (grid->AbsoluteCount() == 1) TreeChangeNode(grid, nullptr, row);

    OnTreeChanged(this);
    // The new item already has its number from the insert position, so renumbering is needed only
    // when something follows it.
    if (TNode* next = node->NextSibling()) RenumberSiblings(next);
    grid->SetFocusedColumnIndex(bqcol::Name);
    grid->ShowEditor();
    return true;
}

// Puts in a norm-item row that waits for its code: a grid row with kind and caption but no record
// and no node. The insert position is still asked for in full, because it decides whether a norm
// item may go here at all.
bool TBQTreeMan::AddPendingRationRow() {
    TGrid* grid = SingleList ? TreeList : DetailList;
    if (PendingRow || !grid) return false;
    TRow *parentRow = nullptr, *beforeRow = nullptr;
    TNode *parentNode = nullptr, *afterNode = nullptr;
    int seq = 0;
    if (!GetRationInsertPos(parentRow, beforeRow, parentNode, afterNode, seq)) return false;

    TRow* row = InsertRow(grid, parentRow, beforeRow, false);
    PendingRow = row;
    SetCell(row, bqcol::Kind, ikRation);
    std::string caption;
    KindCaption(ikRation, 0, DirectOfRow(row), caption);
    SetCell(row, bqcol::KindStr, caption);
    SelectOnly(row);
    if (grid->AbsoluteCount() == 1) TreeChangeNode(grid, nullptr, row);
    grid->ShowEditor();
    return true;
}

// ---------------------------------------------------------------------------------------
// Direct-entry rows

bool TBQTreeMan::InsertDirect(TGrid* Grid) {
    if (PendingRow || !TreeList || !ItemTable) return false;
    TGrid* target = SingleList ? TreeList : DetailList;
    if (!target) return false;
    TBQCommandScope undo(*this, "增加清单");

    // With no focus the kind is -1, which counts as below a norm item. So with norm items directly
    // under divisions, a call from the bill grid then adds a division. In the other layout no
    // focus, a bill item and a work content lead to a bill item, while a focused norm item or
    // division leads to its own kind.
    const int focusedKind = FocusedItem ? FocusedItem->Kind : -1;
    int kind = ikBQ;
    if (RationUnderBranch)
        kind = Grid == TreeList && focusedKind < ikRation ? ikBranch : ikRation;
    else if (focusedKind >= ikRation)
        kind = ikRation;
    else if (focusedKind == ikBranch)
        kind = ikBranch;

    TRow *parentRow = nullptr, *beforeRow = nullptr;
    TNode *parentNode = nullptr, *afterNode = nullptr;
    int seq = 0;
    bool found = false;
    if (kind == ikBranch)
        found = GetBranchInsertPos(parentRow, beforeRow, afterNode, seq, false);
    else if (kind == ikBQ)
        found = GetBqInsertPos(parentRow, beforeRow, afterNode, seq, true);
    else
        found = GetRationInsertPos(parentRow, beforeRow, parentNode, afterNode, seq);
    if (!found) return false;
    // The position search for norm items returns the parent itself; for divisions and bill items
    // it has to be derived from the neighbour or the parent row.
    if (kind != ikRation) parentNode = afterNode ? afterNode->Parent() : NodeOf(parentRow);
    if (!parentNode) return false;

    std::unique_ptr<TItem> item = ItemTable->NewItem();
    item->Kind = kind;
    // A direct-entry row has no library record, so one generated code serves as both library code
    // and shown code, the library name stays empty and the library order is -1.
    item->LibCode = item->Code = NewDirectCode(kind);
    item->Seq = seq;
    item->Quantity = 1;
    SetFeeMethod(*item, 0);
    item->PosKind = kNoChapter;
    item->SourceLib.clear();
    item->LibOrder = -1;
    ResolveCostSysID(item.get(), false);
    item->DirectFlag = true;
    item->ParentID = parentNode->ID();
    if (!SaveOrFail(item.get())) return false;
    TNode* node = AddDataNode(Tree, parentNode, afterNode, item->ID, false);
    if (!node) return false;
    node->SetItem(std::move(item));

    // Divisions and bill items live in the bill grid in either layout; norm items go to the
    // lower list in split mode.
    TRow* row = InsertRow(kind == ikRation ? target : TreeList, parentRow, beforeRow, false);
    DoSyncGuiNode(row, node);
    // The row that now follows the new one leads to the siblings to renumber. If the new row went
    // last there is none.
    if (TNode* next = NodeOf(beforeRow)) RenumberSiblings(next);
    row->Owner()->ClearSelection();
    row->SetSelected(true);
    row->SetFocused(true);
    return undo.Commit();
}

// ---------------------------------------------------------------------------------------
// Focus after an insert

void TBQTreeMan::FocusNodeByID(const std::string& ID) {
    // Puts the focus on the row of a node in either list. An empty or unknown ID, or a node
    // without a usable row, ends at the first row of the bill grid. An empty grid returns here, so
    // that fallback has a row to take.
    if (!TreeList || TreeList->Count() == 0) return;
    TreeList->ClearSelection();
    TNode* node = !ID.empty() && Tree ? Tree->FindNode(ID) : nullptr;
    TRow* row = node ? static_cast<TRow*>(node->GridRow) : nullptr;
    if (row && row->Owner() == TreeList) {
        row->MakeVisible();
        row->SetSelected(true);
        row->SetFocused(true);
        // The change handler is called directly with no old row, so the work tied to a focus
        // change is done even if this row had the focus already.
        TreeChangeNode(TreeList, nullptr, row);
        return;
    }
    if (row && DetailList && row->Owner() == DetailList) {
        // A row of the lower list: its bill item (or division) first, which fills the lower
        // list again, then the row there, so the focus stays where the user had it.
        TNode* owner = node->Parent();
        // Climbs to the nearest ancestor shown in the bill grid. For a norm item under a work
        // content, the work content's row is in the lower list too, so the climb goes on to the
        // bill item.
        while (owner && !(owner->GridRow && static_cast<TRow*>(owner->GridRow)->Owner() == TreeList))
            owner = owner->Parent();
        if (owner) {
            // This goes one level deep: the owner's row is in the bill grid, so the call ends in
            // the first branch.
            FocusNodeByID(owner->ID());
            // The row is read from the node again because refilling the lower list can replace its
            // rows; the pointer taken at the start must not be used here.
            if (TRow* again = static_cast<TRow*>(node->GridRow); again && again->Owner() == DetailList) {
                DetailList->ClearSelection();
                again->MakeVisible();
                again->SetSelected(true);
                again->SetFocused(true);
            }
            return;
        }
    }
    TRow* first = TreeList->TopNode();
    first->SetSelected(true);
    first->SetFocused(true);
}

void TBQTreeMan::FocusNode(TRow* Row) {
    if (!Row || !Row->Owner()) return;
    TGrid* grid = Row->Owner();
    // With a single row in the lower list there is no other row for the focus to come from, so the
    // change handler is called by hand, as the adds do for a lone row.
    if (grid == DetailList && grid->AbsoluteCount() == 1) {
        Row->SetSelected(true);
        Row->SetFocused(true);
        TreeChangeNode(grid, nullptr, Row);
        return;
    }
    grid->ClearSelection();
    Row->MakeVisible();
    Row->SetSelected(true);
    Row->SetFocused(true);
}

} // namespace quantor
