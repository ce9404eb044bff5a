// Main-material and equipment rows: the kind-8 rows below a norm item follow its resource
// usage, and a resource row follows the resource it stands for.
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include "iodata/BQItemTable.h"
#include "iodata/ResSumTable.h"

namespace quantor {

namespace {

std::string MainResName(const iodata::TResSum& Res) {
    return Res.Spec.empty() ? Res.Name : Res.Name + "|" + Res.Spec;
}

} // namespace

iodata::TResSum* TBQTreeMan::UsageRecord(const iodata::TBQResUsageItem& Entry) const {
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
        const iodata::TResSum* res = UsageRecord(Item->ResUsage().Items.front());
        if (!res) return;
        const std::string name = MainResName(*res);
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
        if (!res->IsEquipment() && !res->IsMainMaterial()) {
            if (child && !DropMainResRow(child)) return;
            continue;
        }
        ++counted;
        const std::string name = MainResName(*res);
        const double quantity = MainResAsXHL ? entry.Usage : entry.Usage * Item->Quantity;
        const double price = res->GetPrice();
        if (child) {
            TItem* row = child->Item();
            if (row->Name == name && row->Unit == res->Unit && row->Quantity == quantity &&
                row->Price == price)
                continue;
            row->Name = name;
            row->Unit = res->Unit;
            row->Quantity = quantity;
            row->Price = price;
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
        item->Seq = NextChildSeq(Node);
        item->Quantity = quantity;
        item->CodeSeq = 0;
        item->ParentID = Node->ID();
        if (!SaveOrFail(item.get())) return;
        TNode* node = Node->Add(Node->LastChild(), item->ID);
        if (!node) return;
        node->SetItem(std::move(item));
        if (TRow* parentRow = RowOfNode(Node)) DoSyncGuiNode(parentRow->AddChild(), node);
    }
    if (counted >= Node->Count()) return;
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

} // namespace quantor
