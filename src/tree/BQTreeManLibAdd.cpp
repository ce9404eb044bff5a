// TBQTreeMan: rows from the libraries. Bill items, divisions, norm items, resource rows and
// work contents picked in the library sibling are added at the current position, each with
// its data node, its record and its grid row.
#include "frame/AppOption.h"
#include "iodata/ResSumTable.h"
#include "rtl/Convert.h"
#include "suite/LibraryModule.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include <optional>
#include <unordered_set>

namespace quantor {

namespace {

using TRow = TBQTreeMan::TRow;
using TGrid = TBQTreeMan::TGrid;
using TNode = TBQTreeMan::TNode;
using TItem = TBQTreeMan::TItem;

// A new row before BeforeRow under ParentRow, or at Grid's top level without a parent row;
// with no row to stand before it goes last (first with AtStart). nullptr with neither a
// parent row nor a grid. A BeforeRow that is not a child of the parent is not used.
TRow* InsertRow(TGrid* Grid, TRow* ParentRow, TRow* BeforeRow, bool AtStart) {
    if (BeforeRow && BeforeRow->Parent() != ParentRow) BeforeRow = nullptr;
    if (ParentRow) {
        if (BeforeRow) return ParentRow->InsertChild(BeforeRow);
        return AtStart ? ParentRow->AddChildFirst() : ParentRow->AddChild();
    }
    // A top-level BeforeRow passes the parent test whichever grid it stands in, so its owner is
    // compared too; with a row of another grid the new row simply goes last.
    if (!Grid || (BeforeRow && BeforeRow->Owner() != Grid)) return Grid ? Grid->Add() : nullptr;
    if (BeforeRow) return Grid->Insert(BeforeRow);
    return AtStart ? Grid->AddFirst() : Grid->Add();
}

// The old selection is cleared before the row is selected, which leaves a single selected row. A
// null row changes nothing, so callers may pass the result of a loop that added no row.
void FocusOnly(TRow* Row) {
    if (!Row) return;
    Row->Owner()->ClearSelection();
    Row->MakeVisible();
    Row->SetSelected(true);
    Row->SetFocused(true);
}

// "增加清单" with "0101" gives "增加清单 : 0101"; an empty detail gives the bare caption without the
// separator.
std::string CaptionWith(const std::string& Caption, const std::string& Detail) {
    return Detail.empty() ? Caption : Caption + " : " + Detail;
}

bool IsPouring(const TItem* Item) {
    return Item && (Item->SubType == iodata::stJDZZ || Item->SubType == iodata::stJDZZAlt);
}

// While a pouring/production item's row is filled its saved usage copy stays empty; on
// leaving (also by an exception) the copy takes the item's usage, and a related norm item
// hands its ID to the produced material's usage entry.
class TAddedRationScope {
public:
    TAddedRationScope(TItem& Item, const T_RatInfoRec& Rec)
        : item_(Item), rec_(Rec), pouring_(IsPouring(&Item)) {
        if (pouring_) item_.OrgResUsage().Items.clear();
    }
    ~TAddedRationScope() {
        if (pouring_) {
            iodata::TBQOrgResUsageStream& copy = item_.OrgResUsage();
            copy.Items.clear();
            for (const iodata::TBQResUsageItem& usage : item_.ResUsage().Items)
                copy.Add(usage.ResID, usage.Usage, usage.Code);
        }
        // This runs for items that are not pouring ones too. The ID is written through a pointer
        // kept in the record, so the target must still exist when the scope closes.
        if (rec_.IsRelated && rec_.RelatedTarget) *rec_.RelatedTarget = item_.ID;
    }
    TAddedRationScope(const TAddedRationScope&) = delete;
    TAddedRationScope& operator=(const TAddedRationScope&) = delete;

private:
    // Item and record are held by reference and used again in the destructor, so both must outlive
    // the scope.
    TItem& item_;
    const T_RatInfoRec& rec_;
    bool pouring_;
};

// Hands the focused ID of a grid to an undo group when the scope is left, so that the group
// closes with the row focused at the end, also after an exception.
class TAfterFocusScope {
public:
    TAfterFocusScope(TBQCommandScope& Undo, const TGrid* Grid) : undo_(Undo), grid_(Grid) {}
    // The focus is read when the scope ends, not when it starts. It therefore has to end before
    // the undo group commits, and callers force that with an explicit reset.
    ~TAfterFocusScope() {
        std::string id;
        TBQTreeMan::GetFocusedID(grid_, id);
        undo_.SetAfterID(std::move(id));
    }
    TAfterFocusScope(const TAfterFocusScope&) = delete;
    TAfterFocusScope& operator=(const TAfterFocusScope&) = delete;

private:
    // A reference: declare this scope after the undo scope, so that it is destroyed first when an
    // exception unwinds both.
    TBQCommandScope& undo_;
    const TGrid* grid_;
};

} // namespace

// ---------------------------------------------------------------------------------------
// Lookups

TBQTreeMan::TNode* TBQTreeMan::GetTopBranch(TNode* Node) {
    // The climb starts at the parent, so the node itself is never the answer. From a node of level
    // 4 it passes levels 3 and 2 and returns the ancestor of level 1; a null node or one without a
    // parent gives nullptr.
    TNode* node = Node ? Node->Parent() : nullptr;
    while (node && node->Level() > 1)
        node = node->Parent();
    return node;
}

// Looks at direct children and compares the library code, not the item's own Code. A row without a
// node answers false.
bool TBQTreeMan::ChildCodeExists(const std::string& Code, const TRow* Row) {
    const TNode* node = NodeOfRow(Row);
    if (!node) return false;
    for (std::size_t i = 0; i < node->Count(); ++i) {
        const TItem* item = node->Child(i)->Item();
        if (item && item->LibCode == Code) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Bill items and divisions

bool TBQTreeMan::AddBqRecs(const iodata::TBQRecArray& Recs, const std::string& Library) {
    if (Recs.empty() || TenderState == tsBidding) return false;
    const iodata::TBQRec& first = Recs.front();
    // The first record decides for the whole batch: if it is a division or has no code, one
    // division with its name is added and the other records are not used.
    if (first.Kind == ikBranch || first.Code.empty()) return AddBranchNamed(first.Name);
    if (!TreeList) return false;

    TRow* pending = PendingRow.Get();
    // A pending row may be filled from the library if it is a bill item row and the focus is on a
    // bill item row as well; any other mix is refused before an undo group is opened.
    if (pending && (KindOfRow(TreeList->FocusedNode()) != ikBQ || KindOfRow(pending) != ikBQ)) return false;

    bool result = false;
    {
        // The undo scope is opened before the update guard, so the grid's update ends first when
        // the block is left.
        TBQCommandScope undo(*this, CaptionWith("增加清单", first.Code));
        treelist::TUpdateGuard update(*TreeList);
        if (pending) {
            // A pending row takes one record, the first; the loop over the batch belongs to the
            // other path.
            result = FillPendingBq(first, Library);
            if (result) CountKind(ikBQ);
        } else {
            TRow *parentRow = nullptr, *beforeRow = nullptr;
            TNode* afterNode = nullptr;
            int seq = 0;
            TNode* parentNode = nullptr;
            if (GetBqInsertPos(parentRow, beforeRow, afterNode, seq, false))
                parentNode = NodeOfRow(parentRow);
            if (parentNode && parentNode->Item()) {
                TRow* lastRow = nullptr;
                for (const iodata::TBQRec& rec : Recs) {
                    bool allow = true;
                    // The question is put for every record, and a refusal skips that record while
                    // the rest of the batch goes on.
                    OnQueryAllowAdd(0, allow, std::string());
                    if (!allow) continue;
                    TNode* node = AddBqRecAt(rec, Library, parentRow, beforeRow, parentNode, afterNode, seq);
                    // A null node has two meanings: after a failed command the batch ends here,
                    // otherwise this one record was not created and the next is tried.
                    if (CommandFailed()) break;
                    if (!node) continue;
                    // The next record follows the one just added, while beforeRow stays put, so
                    // tree and grid keep the order of the batch. Three records starting at
                    // sequence 5 get 5, 6 and 7; a skipped record uses no number.
                    afterNode = node;
                    ++seq;
                    lastRow = RowOfNode(node);
                    CountKind(ikBQ);
                    if (OnBqAdded) OnBqAdded(TBqAddedRec{node->ID()});
                }
                if (TNode* beforeNode = NodeOfRow(beforeRow)) RenumberSiblings(beforeNode);
                FocusOnly(lastRow);
                result = true;
            }
        }
        // The commit has the last word: if it fails, the method answers false and no change is
        // reported.
        if (result) result = undo.Commit();
    }
    // Fired after the block, when the update guard and the undo scope are already gone, so that
    // handlers see the finished tree.
    if (result) OnTreeChanged(this);
    return result;
}

// Hangs one bill item into the tree, saves it and then gives it a row. ParentNode must have an
// item, which AddBqRecs checks before its loop. The node is returned even when no row could be
// made.
TBQTreeMan::TNode* TBQTreeMan::AddBqRecAt(const iodata::TBQRec& Rec, const std::string& Library,
                                          TRow* ParentRow, TRow* BeforeRow, TNode* ParentNode,
                                          TNode* AfterNode, int Seq) {
    std::unique_ptr<TItem> created = NewBqItem(ItemTable, ParentNode->Item(), Rec, Library, true);
    if (!created) return nullptr;
    TItem* item = created.get();
    item->Seq = Seq;
    item->SourceLib = Library;
    item->ParentID = ParentNode->ID();
    item->OutputType = 2;
    TNode* node = ParentNode->Add(AfterNode, item->ID);
    if (!node) return nullptr;
    // Ownership passes to the node here; the raw item pointer taken earlier stays in use for the
    // save.
    node->SetItem(std::move(created));
    if (!SaveOrFail(item)) return nullptr;
    TRow* row = InsertRow(TreeList, ParentRow, BeforeRow, false);
    if (row) DoSyncGuiNode(row, node);
    // Work contents are made for a bill item that has a row, and with both options on. The false
    // keeps them out of the lower list while a batch is being added.
    if (row && AddLibContents && GetOutputContent(Options))
        AddWorkContents(ItemTable, row, Rec.WorkContents, false);
    return node;
}

// Gives the pending row, which already stands in the grid, its item and node. Until the node is
// hung in the tree a failure leaves the row pending, so it can be filled again.
bool TBQTreeMan::FillPendingBq(const iodata::TBQRec& Rec, const std::string& Library) {
    TRow* row = PendingRow.Get();
    TRow* parentRow = row ? row->Parent() : nullptr;
    TNode* parentNode = NodeOfRow(parentRow);
    if (!parentNode || !parentNode->Item()) return false;
    std::unique_ptr<TItem> created = NewBqItem(ItemTable, parentNode->Item(), Rec, Library, true);
    if (!created) return false;
    TItem* item = created.get();
    item->SourceLib = Library;
    item->ParentID = parentNode->ID();

    // Where the row stands: after the previous row's node, first when only rows follow.
    TNode* prev = NodeOfRow(row->GetPrevSibling());
    // A neighbour whose node hangs under another parent says nothing about the place among these
    // children, so it is dropped.
    if (prev && prev->Parent() != parentNode) prev = nullptr;
    TNode* next = NodeOfRow(row->GetNextSibling());
    // The last argument asks for the first place, and is true when no usable node precedes the row
    // but one of the same parent follows it.
    TNode* node = parentNode->Add(prev, item->ID, !prev && next && next->Parent() == parentNode);
    if (!node) return false;
    node->SetItem(std::move(created));
    if (!SaveOrFail(item)) return false;
    RenumberSiblings(node);
    if (TNode* following = node->NextSibling()) RenumberSiblings(following);
    DoSyncGuiNode(row, node);
    // From here the row is an ordinary one. While PendingRow is set, AddBranchNamed and
    // AddSysBqContents refuse to work and AddRations goes to CommitNewRation.
    PendingRow.Reset();

    // A row that already has the focus is not focused again. The cached focus and context fields
    // still lack the new node and item, so they are set by hand before OnFocusedItemChange is
    // called with no old row and item.
    if (row->Focused()) {
        FocusedRow = ContextRow = row;
        FocusedNode = ContextNode = node;
        FocusedItem = ContextItem = item;
        OnFocusedItemChange(row->Owner(), nullptr, row, nullptr, item);
    } else {
        FocusOnly(row);
    }
    // One row was filled, so its contents may go to the lower list, unlike those of a batch in
    // AddBqRecAt.
    if (AddLibContents && GetOutputContent(Options)) AddWorkContents(ItemTable, row, Rec.WorkContents, true);
    return true;
}

bool TBQTreeMan::AddBranchNamed(const std::string& Name) {
    if (Name.empty() || PendingRow || !TreeList || !ItemTable || TenderState == tsBidding) return false;
    TRow* focused = TreeList->FocusedNode();
    if (!focused) return false;

    // The division the new one follows, or the root it is appended to.
    TRow* parentRow = nullptr;
    TRow* afterRow = nullptr;
    switch (KindOfRow(focused)) {
    case ikRoot:
        parentRow = focused;
        break;
    case ikBranch:
        afterRow = focused;
        break;
    case ikBQ:
        // The new division follows the one that holds the bill item. A bill item directly under
        // the root has no such division, so the new one follows the bill item itself.
        afterRow = focused->Parent() && KindOfRow(focused->Parent()) != ikRoot && focused->Parent()->Parent()
                       ? focused->Parent()
                       : focused;
        break;
    default: {
        TRow* row = focused->Parent();
        TRow* inside = focused;
        // Climbs past bill items and what lies below them, with inside one step behind. From a
        // norm item in a bill item of a division, row stops at the division. If the bill item
        // hangs under the root, row stops at the root, which has no parent, and inside, the bill
        // item, is followed instead.
        while (row && KindOfRow(row) >= ikBQ) {
            inside = row;
            row = row->Parent();
        }
        if (!row) return false;
        afterRow = row->Parent() ? row : inside;
        break;
    }
    }
    if (afterRow) parentRow = afterRow->Parent();
    TNode* parentNode = NodeOfRow(parentRow);
    TNode* afterNode = NodeOfRow(afterRow);
    // The node to follow must be a child of the same parent as in the grid; otherwise the division
    // would stand in different places in tree and grid.
    if (!parentNode || !parentNode->Item() || (afterRow && (!afterNode || afterNode->Parent() != parentNode)))
        return false;

    TBQCommandScope undo(*this, CaptionWith("增加分部", Name));
    treelist::TUpdateGuard update(*TreeList);
    std::unique_ptr<TItem> created = ItemTable->NewItem();
    TItem* item = created.get();
    item->ParentID = parentNode->Item()->ID;
    item->OutputType = 2;
    item->Kind = ikBranch;
    item->Name = Name;
    item->CostSysID = 0;
    // After a division with sequence 3 the new one gets 4; with nothing to follow, the number
    // comes from NextChildSeq.
    item->Seq = afterNode && afterNode->Item() ? afterNode->Item()->Seq + 1 : NextChildSeq(parentNode);
    ResolveCostSysID(item, false);
    // Saved before a node or row exists, so a refused save leaves tree and grid as they were and
    // the item is freed with its pointer.
    if (!SaveOrFail(item)) return false;
    TNode* node = parentNode->Add(afterNode, item->ID);
    if (!node) return false;
    node->SetItem(std::move(created));
    // Standing before the next sibling of afterRow means standing right after afterRow; without a
    // next sibling the row goes last.
    TRow* row = InsertRow(TreeList, parentRow, afterRow ? afterRow->GetNextSibling() : nullptr, false);
    // Row and node are linked in both directions by hand before the row is filled.
    row->SetData(node);
    node->GridRow = row;
    if (!SaveOrFail(item)) return false;
    DoSyncGuiNode(row, node);
    RenumberSiblings(node);
    FocusOnly(row);
    CountKind(ikBranch);
    if (!undo.Commit()) return false;
    // A parent row without a parent of its own is a top-level row, so the new division is a top
    // one and is reported as such. Both events wait for a successful commit.
    if (parentRow && !parentRow->Parent()) OnTopBranchAdded(this);
    OnTreeChanged(this);
    return true;
}

bool TBQTreeMan::ReplaceBranchName(const std::string& Name) {
    // Works on the cached focused item, not on a row passed in, and refuses anything that is not a
    // division.
    if (!FocusedItem || FocusedItem->Kind != ikBranch) return false;
    TBQCommandScope undo(*this, "替换分部");
    FocusedItem->Name = Name;
    if (!SaveOrFail(FocusedItem)) return false;
    // The cell is written after the save, so a refused save leaves the old name on screen.
    SetCell(FocusedRow.Get(), bqcol::Name, Name);
    return undo.Commit();
}

// ---------------------------------------------------------------------------------------
// Work contents

bool TBQTreeMan::AddWorkContents(iodata::TBQItemTable* Table, TRow* BqRow,
                                 const std::vector<std::string>& Names, bool ShowInLowerList) {
    TNode* bqNode = NodeOfRow(BqRow);
    TItem* bq = bqNode ? bqNode->Item() : nullptr;
    if (!Table || !bq || bq->Kind != ikBQ || Names.empty()) return false;

    // The lower list is used in the two-list layout, when the caller asks for it and the list
    // exists. In the single list the rows go below the bill item, and otherwise the contents get
    // nodes without rows.
    const bool toLowerList = !SingleList && ShowInLowerList && DetailList;
    int seq = NextChildSeq(bqNode);
    int added = 0;
    TRow* lastRow = nullptr;
    for (const std::string& name : Names) {
        std::unique_ptr<TItem> created = Table->NewItem();
        TItem* item = created.get();
        item->Kind = ikContent;
        item->ParentID = bq->ID;
        item->Name = name;
        item->Seq = seq++;
        // A failed save ends the loop, but the contents added before it stay, and the method still
        // answers true if there were some.
        if (!SaveOrFail(item)) break;
        TNode* node = bqNode->Add(nullptr, item->ID);
        if (!node) continue;
        node->SetItem(std::move(created));
        ++added;
        CountKind(ikContent);
        TRow* row = SingleList ? BqRow->AddChild() : toLowerList ? DetailList->Add() : nullptr;
        if (row) {
            DoSyncGuiNode(row, node);
            lastRow = row;
        }
    }
    // The focus moves when the bill item's children are exactly those just added. Three names on
    // an empty bill item give 3 == 3; with one older child it is 4 against 3 and the focus stays.
    if (toLowerList && lastRow && static_cast<int>(bqNode->Count()) == added) FocusNode(lastRow);
    if (SingleList) {
        // Applies the state the row already has once more, now that it has new child rows.
        if (BqRow->Expanded())
            BqRow->Expand(false);
        else
            BqRow->Collapse(false);
    }
    return added > 0;
}

bool TBQTreeMan::AddSysBqContents() {
    if (PendingRow || !TreeList || TreeList->SelectionCount() == 0) return false;
    TBQCommandScope undo(*this, "插入系统工程内容");
    // Held in an optional so that it can be ended before the commit. On an exception it is still
    // destroyed before the undo scope, being declared later.
    std::optional<TAfterFocusScope> after(std::in_place, undo, SingleList ? TreeList : DetailList);

    // A copy of the selection, because adding and focusing rows in the loop may change the grid's
    // own.
    const std::vector<TRow*> selected = TreeList->SelectedNodes();
    std::unordered_set<const TNode*> handled;
    bool result = false;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        TRow* row = selected[i];
        TNode* node = NodeOfRow(row);
        // A selected work content stands for its bill item. With a bill item and two of its
        // contents selected, all three lead to the same node, and the handled set lets it through
        // once.
        if (node && node->Item() && node->Item()->Kind == ikContent) {
            row = row->Parent();
            node = NodeOfRow(row);
        }
        if (!node || !node->Item() || !handled.insert(node).second) continue;
        iodata::TBQRec rec;
        if (LibraryIntf) LibraryIntf->GetBQRecord(node->Item()->LibCode, rec);
        // A record that still has no code was not found in the library, or there is no library,
        // and the bill item is passed over.
        if (rec.Code.empty()) continue;
        // Contents may be shown in the lower list for the last selected row alone. The result is
        // overwritten on each pass, so the final answer is that of the last bill item handled.
        result = AddWorkContents(ItemTable, row, rec.WorkContents, i + 1 == selected.size());
        if (CommandFailed()) break;
        if (result) OnTreeChanged(this);
    }
    // The focused ID has to reach the undo group before it is closed.
    after.reset();
    // The commit stands first in the expression so that it runs even when the result is false.
    return undo.Commit() && result;
}

// ---------------------------------------------------------------------------------------
// Norm items and resource rows

bool TBQTreeMan::AddRationRecs(const iodata::TRatInfoRecArray& Recs, const std::string& Library) {
    // Norm items are refused in the inviting state, whereas AddBqRecs refuses bill items in the
    // bidding state.
    if (TenderState == tsInviting) return false;
    TBQCommandScope undo(*this, CaptionWith("增加定额", Recs.empty() ? std::string() : Recs.front().Code));
    std::optional<TAfterFocusScope> after(std::in_place, undo, SingleList ? TreeList : DetailList);
    bool result = AddRations(Recs, Library);
    after.reset();
    // The group is committed whether or not something was added; the result decides about the
    // notification and the answer.
    if (!undo.Commit()) return false;
    if (result) OnTreeChanged(this);
    return result;
}

bool TBQTreeMan::AddRations(const iodata::TRatInfoRecArray& Recs, const std::string& Library) {
    if (Recs.empty()) return false;
    TGrid* grid = SingleList ? TreeList : DetailList;
    // A pending row takes the code of the first record; the others are not used.
    if (PendingRow) return CommitNewRation(Recs.front().Code, false);

    TRow *parentRow = nullptr, *beforeRow = nullptr;
    TNode *parentNode = nullptr, *afterNode = nullptr;
    int seq = 0;
    if (!GetRationInsertPos(parentRow, beforeRow, parentNode, afterNode, seq, 0, {})) return false;
    TItem* parentItem = parentNode ? parentNode->Item() : nullptr;
    if (!parentItem || parentItem->SubType == iodata::stAddiFee) return false;
    const TItem* reference = parentItem;
    // A work content is measured by the bill item above it, so the quantity is read there.
    if (parentItem->Kind == ikContent && parentNode->Parent() && parentNode->Parent()->Item())
        reference = parentNode->Parent()->Item();
    if (grid && grid->FocusedNode()) grid->FocusedNode()->Expand(true);
    // A zero quantity counts as 1. In a work content of a bill item with quantity 12 the new norm
    // items start with 12, and with quantity 0 they start with 1.
    const double quantity = reference->Quantity != 0 ? reference->Quantity : 1;

    // Records that stay under the parent follow each other; a record that goes into a work
    // content of its name takes the numbers of that content's children.
    TNode* lastAdded = nullptr;
    TNode* lastInParent = nullptr;
    std::vector<TNode*> added;
    int parentSeq = seq;
    for (const iodata::TRatInfoRec& source : Recs) {
        T_RatInfoRec rec;
        rec.Code = source.Code;
        rec.Text = source.Text;
        rec.Library = Library;
        rec.Quantity = quantity;
        TRationInsertPos pos;
        pos.ParentNode = parentNode;
        pos.ParentRow = parentRow;
        pos.BeforeRow = beforeRow;
        pos.AfterNode = lastInParent ? lastInParent : afterNode;
        int recSeq = parentSeq;
        // May redirect the position and the sequence to a work content, which is why both are set
        // afresh for each record.
        FindContentForRation(parentNode, source.WorkContent, pos.ParentRow, pos.BeforeRow, pos.ParentNode,
                             pos.AfterNode, recSeq, pos.AtStart);
        TNode* node = AddRationRec(grid, rec, pos, recSeq, std::string());
        if (!node) continue;
        added.push_back(node);
        lastAdded = node;
        // AddRationRec has already advanced recSeq, and the value is kept if the node stayed under
        // the parent. With start 4 and the middle one of three records going to a work content,
        // the first gets 4 and the third gets 5.
        if (node->Parent() == parentNode) {
            lastInParent = node;
            parentSeq = recSeq;
        }
    }

    // Runs before the test for an empty result, so the original parent is recalculated even when
    // no record was added.
    TNodeList list{lastAdded ? lastAdded->Parent() : parentNode};
    CalcNodeList(list, false, {}, false);
    if (!lastAdded) return false;
    if (TNode* beforeNode = NodeOfRow(beforeRow)) RenumberSiblings(beforeNode);
    FocusOnly(RowOfNode(lastAdded));
    // Every added norm item shows its main materials and equipment, not only the last one.
    for (TNode* node : added)
        SyncMainResRows(node, node->Item());
    RenumberFromFeeRows(parentNode);
    return true;
}

// Creates and prices the item, hangs it in the tree, fills its row, lets the pouring rules and
// code handlers work on it and saves it last. Seq belongs to the caller and moves on by one once
// the node is hung; earlier exits leave it alone.
TBQTreeMan::TNode* TBQTreeMan::AddRationRec(TGrid* Grid, const T_RatInfoRec& Rec, const TRationInsertPos& Pos,
                                            int& Seq, const std::string& CodeText) {
    TItem* parentItem = Pos.ParentNode ? Pos.ParentNode->Item() : nullptr;
    if (!parentItem) return nullptr;
    if (LibraryIntf) {
        std::string current;
        LibraryIntf->GetRationLibraryName(current);
        // The library is switched when the record comes from another one, and the current bill
        // library is passed back along with it so that it stays selected.
        if (current != Rec.Library) {
            std::string bqLibrary;
            LibraryIntf->GetCurrentLibrary(bqLibrary);
            LibraryIntf->SetCurrentLibrary(bqLibrary, Rec.Library);
        }
    }
    bool allow = true;
    OnQueryAllowAdd(1, allow, std::string());
    if (!allow) return nullptr;

    std::unique_ptr<TItem> created;
    const iodata::TRatResRecArray resources(1);
    OnCreateRation(ItemTable, Rec.Code, Pos.ParentNode->ID(), Seq, Rec.Quantity, Rec.Library, created,
                   resources, 0, Rec.IsRelated ? iodata::stJDZZRelated : iodata::stNormal);
    if (!created) return nullptr;
    TItem* item = created.get();
    item->SourceLib = Rec.Library;
    item->Express().OnlyOneItem(Rec.Quantity);
    // The record's text fills a gap and does not replace text set when the item was created.
    if (item->ExtraText.empty()) item->ExtraText = Rec.Text;
    if (InheritCostSys) {
        item->CostSysID = parentItem->CostSysID;
        item->CostCalc().SetCostSysID(item->CostSysID);
        ResolveCostSysID(item, false);
    }
    if ((item->Kind == ikResource || item->Kind == ikMainRes) && ResSumTable &&
        ResSumTable->LocateCode(item->Code)) {
        const iodata::TResSum* sum = ResSumTable->Current();
        // A name "Steel" with the label "A" becomes "Steel|A"; without a label the name stays as
        // it is.
        if (sum && !sum->Label.empty()) item->Name += "|" + sum->Label;
    }
    if (KeepAddiFeeLast && OnRationAdded) {
        // Directly under the root the parent itself is taken. The handler gets an ID when the top
        // node is a division, and an empty string otherwise.
        TNode* top = parentItem->Kind == ikRoot ? Pos.ParentNode : GetTopBranch(Pos.ParentNode);
        if (top) {
            const TItem* topItem = top->Item();
            OnRationAdded(this, topItem && topItem->Kind == ikBranch ? topItem->ID : std::string(), item);
        }
    }

    CalcRation(item, false, false);
    TNode* node = Pos.ParentNode->Add(Pos.AfterNode, item->ID, Pos.AtStart);
    if (!node) return nullptr;
    node->SetItem(std::move(created));
    // A given target row is reused; otherwise a new row is inserted at the position.
    TRow* row = Pos.TargetRow ? Pos.TargetRow : InsertRow(Grid, Pos.ParentRow, Pos.BeforeRow, Pos.AtStart);

    {
        // The inner block ends this scope before the pouring steps below, so the saved usage copy
        // and the related ID are in place when they run.
        TAddedRationScope scope(*item, Rec);
        if (row) {
            row->SetData(node);
            DoSyncGuiNode(row, node);
            row->MakeVisible();
            TreeChangeNode(row->Owner(), nullptr, row);
            FireRationType2Event(node, item);
            FireRationEvent(node, item);
            // Filled a second time, because the handlers called in between may have changed the
            // item.
            DoSyncGuiNode(row, node);
        }
    }
    CountKind(ikRation);
    ++Seq;
    if (AutoJDZZ) RebuildJDZZRation(node, true);
    const int jdzzKind = GetJDZZKind(Options);
    TColumn* codeColumn =
        TreeList && bqcol::Code < TreeList->ColumnCount() ? TreeList->Columns(bqcol::Code) : nullptr;
    if (jdzzKind == 2) OnJDZZRationApplied(item, row, codeColumn);
    if (OnRationCodeApplied && !IsPouring(item)) {
        // An unrelated item gets the call with 1, and the call with 0 as well unless the pouring
        // kind is 1. A related item gets the call with 0 alone.
        if (!Rec.IsRelated) OnRationCodeApplied(item, row, 1, CodeText, codeColumn);
        if (jdzzKind != 1 || Rec.IsRelated) OnRationCodeApplied(item, row, 0, CodeText, codeColumn);
    }
    // The save comes last so that what the handlers and the pouring rules changed in the item is
    // stored too.
    if (!SaveOrFail(item)) return nullptr;
    return node;
}

TBQTreeMan::TNode* TBQTreeMan::RebuildRelatedRations(TGrid* Grid, const T_RatInfoRec& Rec,
                                                     const TRationInsertPos& Pos, int& Seq,
                                                     std::string& Text) {
    // Stays null unless the handler sets it, so without a new node the caller gets nullptr.
    TNode* node = nullptr;
    OnRebuildRelatedRations(Grid, Rec, Pos, Seq, Text, node);
    return node;
}

// Adds a resource row in the manner of AddRationRec, but saves the item before it enters the tree,
// so a refused save leaves the tree alone. The returned item is owned by its node, and Seq is
// advanced after a success.
TBQTreeMan::TItem* TBQTreeMan::AddResByRec(TGrid* Grid, TRow* ParentRow, TRow* BeforeRow, TNode* ParentNode,
                                           TNode* AfterNode, TItem*, int& Seq, iodata::TResourceRec& Rec,
                                           const std::string& Library) {
    if (!ParentNode) return nullptr;
    std::unique_ptr<TItem> created;
    OnCreateResItem(ItemTable, Rec.Code, Rec, ParentNode->ID(), Seq, Rec.Quantity, created);
    if (!created) return nullptr;
    TItem* item = created.get();
    item->SourceLib = Library;
    if (InheritCostSys && ParentNode->Item()) {
        item->CostSysID = ParentNode->Item()->CostSysID;
        item->CostCalc().SetCostSysID(item->CostSysID);
        ResolveCostSysID(item, false);
    }
    CalcRation(item, false, false);
    if (!SaveOrFail(item)) return nullptr;
    TNode* node = ParentNode->Add(AfterNode, item->ID);
    if (!node) return nullptr;
    node->SetItem(std::move(created));
    if (TRow* row = ParentRow || Grid ? InsertRow(Grid, ParentRow, BeforeRow, false) : nullptr) {
        row->SetData(node);
        DoSyncGuiNode(row, node);
    }
    CountKind(ikRation);
    ++Seq;
    return item;
}

void TBQTreeMan::RebuildJDZZRation(TNode* Node, bool ClearLists) {
    TItem* item = ItemOf(Node);
    // Other items pass through untouched, so AddRationRec may call this for whatever it added.
    if (!IsPouring(item)) return;
    TRow* row = RowOfNode(Node);
    TRationInsertPos pos;
    pos.ParentNode = Node->Parent();
    pos.ParentRow = row ? row->Parent() : nullptr;
    pos.BeforeRow = row ? row->GetNextSibling() : nullptr;
    // Related items go directly behind the pouring item: after its node, before its next row, and
    // with sequence 7 if the item has 6.
    pos.AfterNode = Node;
    int seq = item->Seq + 1;
    // Without the flag, nodes and codes collected by earlier calls are kept.
    if (ClearLists) {
        JDZZNodes.clear();
        JDZZCodes.Clear();
    }
    T_RatInfoRec rec;
    rec.JDZZItem = item;
    rec.JDZZRow = row;
    rec.JDZZNode = Node;
    std::string text;
    TGrid* grid = row ? row->Owner() : (SingleList ? TreeList : DetailList);
    RebuildRelatedRations(grid, rec, pos, seq, text);
    // The pouring item stands first in the list and its related items are added behind it. The
    // calculation follows the rebuild so that it covers the new ones, and the item is saved after
    // that.
    TNodeList list{Node};
    CollectRelatedRations(Node, list);
    CalcNodeList(list, true, {}, false);
    SaveOrFail(item);
}

} // namespace quantor
