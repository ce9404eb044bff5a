// Main-material and equipment rows: the kind-8 rows below a norm item follow its resource
// usage, and a resource row follows the resource it stands for.
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include "iodata/BQItemTable.h"
#include "iodata/ResSumTable.h"

namespace quantor {

namespace {

// Keeps resource rows in step with the resource summary. SyncMainResRows is the centre:
// UsageRecord finds the summary record of a usage entry, FindMainResRow the row that shows it, and
// missing rows are made, stale ones refreshed and surplus ones dropped through DropMainResRow.
// SyncMainResByIDs runs this for a set of items. AddMainRes and AddResToRation go the other way:
// they add a resource to a norm item through handlers and then find or build its row.
std::string MainResName(const iodata::TResSum& Res) {
    return Res.Spec.empty() ? Res.Name : Res.Name + "|" + Res.Spec;
}

} // namespace

iodata::TResSum* TBQTreeMan::UsageRecord(const iodata::TBQResUsageItem& Entry) const {
    // A bound record wins over any lookup; after that the code is tried before the ID, and nullptr
    // means that the entry has no record.
    if (iodata::TResSum* bound = Entry.GetResObject()) return bound;
    if (!ResSumTable) return nullptr;
    // A loaded bill binds no records: the summary knows them by code (or ID).
    if (!Entry.Code.empty())
        if (iodata::TResSum* byCode = ResSumTable->FindCode(Entry.Code)) return byCode;
    return Entry.ResID.empty() ? nullptr : ResSumTable->FindID(Entry.ResID);
}

TBQTreeMan::TNode* TBQTreeMan::FindMainResRow(TNode* Node, const std::string& Code) {
    if (!Node) return nullptr;
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        TNode* child = Node->Child(i);
        const TItem* item = child->Item();
        // Codes are compared on main-material rows alone, so a child of another kind with the same
        // code is not taken.
        if (item && item->Kind == ikMainRes && item->Code == Code) return child;
    }
    return nullptr;
}

bool TBQTreeMan::RationHasRes(TItem* Item, const std::string& Code) {
    if (!Item) return false;
    for (const iodata::TBQResUsageItem& entry : Item->ResUsage().Items) {
        const iodata::TResSum* res = UsageRecord(entry);
        // An entry without a record keeps the rows of its own code.
        if (res ? res->Code == Code : entry.Code == Code) return true;
    }
    return false;
}

// The stored record goes first: if that is refused, the command fails and row and node stay. The
// node's row link is cleared before the row is deleted, and the node goes last. Child must not be
// null.
bool TBQTreeMan::DropMainResRow(TNode* Child) {
    TItem* item = Child->Item();
    if (item && (!ItemTable || !ItemTable->Delete(*item))) {
        FailCommand({});
        return false;
    }
    if (TRow* row = RowOfNode(Child)) {
        Child->GridRow = nullptr;
        row->Owner()->DeleteNode(row);
    }
    Tree->DeleteNode(Child);
    return true;
}

void TBQTreeMan::SyncMainResRows(TNode* Node, TItem* Item) {
    if (!Node || !Item || !ItemTable) return;
    if (Item->Kind == ikResource) {
        if (Item->ResUsage().Items.empty()) return;
        // A resource row follows the first entry of its usage; further entries are not looked at.
        const iodata::TResSum* res = UsageRecord(Item->ResUsage().Items.front());
        if (!res) return;
        const std::string name = MainResName(*res);
        // Nothing is saved or redrawn when the four fields already agree.
        if (Item->Code == res->Code && Item->LibCode == res->Code && Item->Unit == res->Unit &&
            Item->Name == name)
            return;
        Item->Code = Item->LibCode = res->Code;
        Item->Unit = res->Unit;
        Item->Name = name;
        if (!SaveOrFail(Item)) return;
        if (TRow* row = RowOfNode(Node)) DoSyncGuiNode(row, Node);
        return;
    }
    if (Item->Kind != ikRation) return;

    std::size_t counted = 0;
    // A copy: deleting rows may not disturb the walk over the usage.
    const std::vector<iodata::TBQResUsageItem> usage = Item->ResUsage().Items;
    for (const iodata::TBQResUsageItem& entry : usage) {
        const iodata::TResSum* res = UsageRecord(entry);
        if (!res) continue;
        TNode* child = FindMainResRow(Node, res->Code);
        // A resource that is no longer equipment or main material loses the row it had.
        if (!res->IsEquipment() && !res->IsMainMaterial()) {
            if (child && !DropMainResRow(child)) return;
            continue;
        }
        ++counted;
        const std::string name = MainResName(*res);
        // A usage of 0.5 in a norm item of quantity 20 shows 10, or 0.5 with MainResAsXHL. At
        // price 8 the totals before rounding are 80 and 4.
        const double quantity = MainResAsXHL ? entry.Usage : entry.Usage * Item->Quantity;
        const double price = res->GetPrice();
        // Shown, never summed: the norm item's cost record holds the material already.
        const double total = RoundTotal(price * quantity);
        if (child) {
            TItem* row = child->Item();
            if (row->Name == name && row->Unit == res->Unit && row->Quantity == quantity &&
                row->Price == price && row->Total == total)
                continue;
            row->Name = name;
            row->Unit = res->Unit;
            row->Quantity = quantity;
            row->Price = price;
            row->Total = total;
            if (!SaveOrFail(row)) return;
            MarkChanged(row);
            if (TRow* gridRow = RowOfNode(child)) FillRow(gridRow, row);
            continue;
        }
        std::unique_ptr<TItem> item = ItemTable->NewItem();
        item->Kind = ikMainRes;
        item->ResType = res->IsEquipment() ? rtEquipment : rtMainMaterial;
        item->Name = name;
        item->Code = item->LibCode = res->Code;
        item->Unit = res->Unit;
        item->Price = price;
        item->Total = total;
        item->Seq = NextChildSeq(Node);
        item->Quantity = quantity;
        item->CodeSeq = 0;
        item->ParentID = Node->ID();
        // Saved before it is hung in the tree, so a refused save leaves no node behind.
        if (!SaveOrFail(item.get())) return;
        TNode* node = Node->Add(Node->LastChild(), item->ID);
        if (!node) return;
        node->SetItem(std::move(item));
        if (TRow* parentRow = RowOfNode(Node)) DoSyncGuiNode(parentRow->AddChild(), node);
    }
    // With two counted resources and three children one may be surplus, so the children are
    // checked; with two children the walk is skipped.
    if (counted >= Node->Count()) return;
    // Backwards, because a deletion shifts the positions of children already visited and not of
    // those still to come.
    for (std::size_t i = Node->Count(); i-- > 0;) {
        TNode* child = Node->Child(i);
        const TItem* item = child->Item();
        if (item && item->Kind == ikMainRes && !RationHasRes(Item, item->Code) && !DropMainResRow(child))
            return;
    }
}

void TBQTreeMan::SyncMainResByIDs(const rtl::TStringList& IDs) {
    if (!Tree) return;
    std::vector<TNode*> nodes;
    // The nodes are listed before the loop, since syncing adds and deletes children in the tree.
    Tree->DescLevelToList(nodes);
    // The grid's update ends on every path, an exception's too.
    struct TUpdate {
        TGrid* Grid;
        explicit TUpdate(TGrid* G) : Grid(G) {
            if (Grid) Grid->BeginUpdate();
        }
        ~TUpdate() {
            if (Grid) Grid->EndUpdate();
        }
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;
    } update(TreeList);
    for (TNode* node : nodes) {
        TItem* item = node->Item();
        if (item && (item->Kind == ikRation || item->Kind == ikResource) && IDs.IndexOf(item->ID) >= 0)
            SyncMainResRows(node, item);
    }
}

namespace {

// Row must not be null; callers test it first.
void SelectOnlyRow(treelist::TdxTreeListNode* Row) {
    Row->MakeVisible();
    Row->Owner()->ClearSelection();
    Row->SetSelected(true);
    Row->SetFocused(true);
}

} // namespace

bool TBQTreeMan::AddMainRes(bool IsEquipment) {
    TGrid* grid = SingleList ? TreeList : DetailList;
    TRow* rationRow = grid ? grid->FocusedNode() : nullptr;
    // A focused row of a kind above ikResource stands for its parent row, one step up.
    if (rationRow && KindOfRow(rationRow) > ikResource) rationRow = rationRow->Parent();
    TNode* node = AddMainResTo(NodeOf(rationRow), IsEquipment);
    // A main material the resource-usage side made answers false, as it always did.
    return node && !MainResAsChild;
}

TBQTreeMan::TNode* TBQTreeMan::AddMainResTo(TNode* RationNode, bool IsEquipment) {
    // Both handlers must be assigned, whichever of the two ways below is taken.
    if (!OnCreateResItem.Assigned() || !OnAddMainResChild.Assigned() || !ItemTable) return nullptr;
    TItem* ration = RationNode ? RationNode->Item() : nullptr;
    if (!ration || ration->Kind != ikRation) return nullptr;
    TNode* parentNode = RationNode->Parent();
    TItem* parentItem = parentNode ? parentNode->Item() : nullptr;
    if (!parentItem) return nullptr;
    TRow* rationRow = RowOfNode(RationNode);
    TGrid* grid = rationRow ? rationRow->Owner() : nullptr;
    TRow* parentRow = rationRow ? rationRow->Parent() : nullptr;
    // The next row is noted before anything is inserted, because the new row has to stand in front
    // of it.
    TRow* nextRow = rationRow ? rationRow->GetNextSibling() : nullptr;

    iodata::TResourceRec rec;
    rec.Code = NewResourceCode(IsEquipment);
    if (rec.Code.empty()) return nullptr;
    rec.Name = ration->Name + (IsEquipment ? " 设备" : " 主材");
    rec.ResType = IsEquipment ? rtEquipment : rtMainMaterial;
    SplitUnit(ration->Unit, rec.Unit, rec.Factor);
    rec.Flag = 1;

    if (MainResAsChild) {
        // Taken before the handler and the sync add a child, so that the new row does not count
        // towards its own number.
        const int seq = NextChildSeq(RationNode);
        bool ok = false;
        OnAddMainResChild(this, ration, rec.Code, rec.Factor, !IsEquipment, ok);
        if (!ok) return nullptr;
        // The resource side reports the changed usage; the rows follow it here in any case.
        SyncMainResRows(RationNode, ration);
        // Searched from the end, so if several children have the code the last one is chosen.
        for (std::size_t i = RationNode->Count(); i-- > 0;) {
            TNode* child = RationNode->Child(i);
            if (!child->Item() || child->Item()->Code != rec.Code) continue;
            if (TRow* row = RowOfNode(child)) SelectOnlyRow(row);
            child->Item()->Seq = seq;
            SaveOrFail(child->Item());
            return child;
        }
        return nullptr;
    }

    std::unique_ptr<TItem> item;
    OnCreateResItem(ItemTable, rec.Code, rec, parentItem->ID, 0, 1, item);
    if (!item) return nullptr;
    item->ParentID = parentItem->ID;
    item->ResType = rec.ResType;
    // With a factor of 10 and a norm item of quantity 3 the new row gets 30, or 10 with
    // MainResAsXHL.
    item->Quantity = MainResAsXHL ? rec.Factor : ration->Quantity * rec.Factor;
    item->Seq = ration->Seq + 1;
    if (!SaveOrFail(item.get())) return nullptr;
    TNode* node = parentNode->Add(RationNode, item->ID);
    if (!node) return nullptr;
    node->SetItem(std::move(item));
    TRow* row = nullptr;
    if (parentRow)
        row = parentRow->InsertChild(nextRow);
    else if (grid)
        row = grid->Insert(nextRow);
    RenumberSiblings(node);
    // The new row is priced now, as any other row the user adds.
    RecalcNode(node);
    if (!row) return node;
    // The row is filled after the pricing so that it shows the calculated values.
    DoSyncGuiNode(row, node);
    SelectOnlyRow(row);
    return node;
}

bool TBQTreeMan::AddResToRation(TItem* ResItem, TRow* RationRow, bool IsEquipment) {
    TNode* rationNode = NodeOf(RationRow);
    TItem* ration = rationNode ? rationNode->Item() : nullptr;
    // A resource the norm item already uses is refused, which keeps its code from entering the
    // usage twice.
    if (!OnAddResToRation.Assigned() || !ResItem || !ration || RationHasRes(ration, ResItem->Code))
        return false;
    const int seq = NextChildSeq(rationNode);
    std::string rest;
    double factor = 1;
    SplitUnit(ration->Unit, rest, factor);
    // Changes the caller's item in place: a quantity of 2 with a factor of 10 becomes 20 before
    // the handler sees it.
    ResItem->Quantity *= factor;
    bool ok = false;
    OnAddResToRation(this, ration, ResItem, !IsEquipment, ok);
    if (ok)
        for (std::size_t i = rationNode->Count(); i-- > 0;) {
            TNode* child = rationNode->Child(i);
            if (!child->Item() || child->Item()->Code != ResItem->Code) continue;
            child->Item()->Seq = seq;
            // The child is priced again once its new sequence is saved, and the search stops at
            // this first match from the end.
            if (SaveOrFail(child->Item())) RecalcNode(child);
            break;
        }
    return true;
}

} // namespace quantor
