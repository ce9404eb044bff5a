/*
 * Looks up how the materials made on site that a pouring norm item uses are produced, and brings
 * that production into the bill. BuildRelatedRations picks the usages to handle and, by the option
 * read with GetJDZZKind, folds the production into the item itself, adds or refreshes a separate
 * related norm item, or passes the usage to the resource handlers. A related item is tied to its
 * origin by LinkID, the item ID stored in the usage. Later quantity updates and deletions follow
 * that link, so it has to be set when the related item is created and dropped when the item can no
 * longer be updated.
 */
#include "tools/BQ_JDZZMan.h"

#include "contract/AppRules.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "rtl/StringList.h"
#include "suite/LibraryModule.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"

#include <algorithm>
#include <map>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;

// Resource flags of a material made on site (concrete, mortar and the like).
constexpr int kProducedFlags = 0x800 | 0x40000 | 0x80000;
// Resource flag of a material handed to the resource usage as it stands.
constexpr int kHandOverFlag = 1 << 26;

// Accepts a null item. Related norm items get the sub-type stJDZZRelated when they are added, so
// they do not count as pouring items themselves.
bool IsPouring(const TItem* Item) {
    return Item && Item->Kind == ikRation &&
           (Item->SubType == iodata::stJDZZ || Item->SubType == iodata::stJDZZAlt);
}

// The summary record of a usage: the one bound to it, else by ID, else by code.
iodata::TResSum* ResOf(iodata::TResSumTable* Table, const iodata::TBQResUsageItem& Usage) {
    if (Usage.ResObject) return Usage.ResObject;
    if (!Table) return nullptr;
    // An ID the table does not hold falls through to the search by code, just like an empty one.
    if (iodata::TResSum* res = Usage.ResID.empty() ? nullptr : Table->FindID(Usage.ResID)) return res;
    return Usage.Code.empty() ? nullptr : Table->FindCode(Usage.Code);
}

// The bill item above a norm item; nullptr when a division or the root comes first.
const TItem* EnclosingBill(const TNode* Node) {
    for (const TNode* up = Node ? Node->Parent() : nullptr; up && up->Item(); up = up->Parent()) {
        if (up->Item()->Kind == ikBQ) return up->Item();
        if (up->Item()->Kind < ikBQ) return nullptr;
    }
    return nullptr;
}

// Restores the grid's focus to the row it had, when that row is still there.
class TFocusKeeper {
public:
    // The ID is kept because the row itself may be deleted or rebuilt before the destructor runs;
    // the destructor looks the row up again from it.
    explicit TFocusKeeper(TBQTreeMan& Man) : man_(Man) {
        if (Man.TreeList) focused_ = Man.TreeList->FocusedNode();
        if (focused_) focusedID_ = NodeOfRow(focused_) ? NodeOfRow(focused_)->ID() : std::string();
    }
    ~TFocusKeeper() {
        try {
            treelist::TdxTreeList* grid = man_.TreeList;
            if (!grid || focusedID_.empty() || !man_.Tree) return;
            TNode* node = man_.Tree->FindNode(focusedID_);
            treelist::TdxTreeListNode* row = RowOfNode(node);
            // The node may have lost its row or be shown in another grid by now; the focus is then
            // left alone.
            if (!row || row->Owner() != grid) return;
            // When the focus is already right, only the selection is reduced to this row, since
            // the command may have selected others.
            if (grid->FocusedNode() == row) {
                grid->ClearSelection();
                row->SetSelected(true);
            } else {
                grid->SetFocusedNode(row);
            }
        } catch (...) {
            // The focus stays where the command left it.
        }
    }
    TFocusKeeper(const TFocusKeeper&) = delete;
    TFocusKeeper& operator=(const TFocusKeeper&) = delete;

private:
    TBQTreeMan& man_;
    treelist::TdxTreeListNode* focused_ = nullptr;
    std::string focusedID_;
};

// Lists pouring items in tree order. Neither they nor other norm items are entered; the descent
// goes only through kinds up to ikContent.
void CollectPouring(TNode* Node, TNodeList& List) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        TNode* child = Node->Child(i);
        const TItem* item = child->Item();
        if (!item) continue;
        if (IsPouring(item))
            List.push_back(child);
        else if (item->Kind <= ikContent)
            CollectPouring(child, List);
    }
}

} // namespace

// ---- building

iodata::TIoMemNode* TBQ_JDZZMan::BuildRelatedRations(treelist::TdxTreeList* Grid, const T_RatInfoRec& Context,
                                                     std::string& Text, int& Seq,
                                                     const TRationInsertPos& Position) {
    // Every path returns nullptr: the outcome lies in the item, its usages and any related norm
    // items, and Text and Seq are touched only when a related item is added.
    TBQTreeMan* man = TreeMan;
    TItem* item = Context.JDZZItem;
    suite::TLibraryModule* lib = man ? man->LibraryIntf : nullptr;
    if (!lib || !IsPouring(item)) return nullptr;
    TNode* node = Context.JDZZNode ? Context.JDZZNode : (man->Tree ? man->Tree->FindNode(item->ID) : nullptr);
    if (!node) return nullptr;
    TFocusKeeper focus(*man);
    const int kind = GetJDZZKind(man->Options);
    // Taken once. AddOrRefreshRelated may change the item's quantity, and the remaining candidates
    // are still looked up with this one.
    const double q = item->Quantity;

    // The candidates by their resource codes: a usage may be rewritten while others are handled.
    std::vector<std::string> candidates;
    for (const iodata::TBQResUsageItem& usage : item->ResUsage().Items) {
        const iodata::TResSum* res = ResOf(man->ResSumTable, usage);
        if (!res || !(res->Flags & kProducedFlags)) continue;
        // These tests keep a repeated call from handling a usage twice: kind 0 skips what has been
        // folded in already, kind 1 what is already linked. Kind 2 takes only materials flagged
        // for handing over.
        if (kind == 0 && !usage.ProductionCode.empty()) continue;
        if (kind == 1 && !usage.LinkID.empty()) continue;
        if (kind == 2 && !(res->Flags & kHandOverFlag)) continue;
        candidates.push_back(usage.Code);
    }
    bool changed = false;
    std::vector<TReplacement> replacements;
    for (const std::string& code : candidates) {
        // Searched afresh on each turn, as handling an earlier candidate may have moved, recoded
        // or removed usages. A code that is gone is skipped.
        const int at = item->ResUsage().FindCode(code);
        if (at < 0) continue;
        iodata::TBQResUsageItem& usage = item->ResUsage().Items[static_cast<std::size_t>(at)];
        // Tested again because an earlier turn may have linked this usage since the candidates
        // were collected.
        if (kind == 1 && !usage.LinkID.empty()) continue;
        const iodata::TResSum* res = ResOf(man->ResSumTable, usage);
        const std::string description = DescriptionText(*item, code, res ? res->Name : std::string());
        iodata::TJDZZRec rec;
        // The library gets both the item's quantity and the amount of material: at a quantity of
        // 20 and a usage of 1.02 these are 20 and 20.4. A usage it has no record for stays as it
        // is.
        if (!lib->GetJDZZRec(description, code, res ? res->Flags : 0, q, q * usage.Usage, rec)) continue;
        std::string current;
        lib->GetRationLibraryName(current);
        // FoldIn, HandOver and the lookup of the yielded material pass only a code, so the library
        // the record names has to be the current one before they run.
        if (!rec.LibID.empty() && rec.LibID != current) lib->SetCurrentLibrary(std::string(), rec.LibID);
        if (kind == 0) {
            // The call stands before "|| changed" so that it is made even when an earlier
            // candidate has already set the flag.
            changed = FoldIn(node, usage, rec) || changed; // usage may have moved: by code below
            iodata::TResourceRec yielded;
            if (!rec.ResCode.empty()) lib->GetResourceRec(rec.ResCode, 0, yielded);
            // Replacements wait until the loop is over, so that the codes in candidates still
            // match the usages while the others are handled.
            if (!yielded.Code.empty() && yielded.Code != code) replacements.push_back({code, yielded});
        } else if (kind == 1) {
            changed = AddOrRefreshRelated(Grid, node, code, rec, Text, Seq, Position) || changed;
        } else if (kind == 2) {
            // Does not set changed: the handlers called there make the change, and the save below
            // is for the other two kinds.
            HandOver(item, usage, rec);
        }
    }
    if (!replacements.empty() && ApplyReplacements(item, q, replacements)) {
        // Priced again with the resources its usage now holds.
        man->CalcRation(item, true, false);
        changed = true;
    }
    if (changed) {
        man->SaveOrFail(item);
        man->MarkChanged(item);
        if (treelist::TdxTreeListNode* row = RowOfNode(node)) man->DoSyncGuiNode(row, node);
    }
    return nullptr;
}

// Merges the production into the pouring item: its resources through OnFoldProduction, its
// management fees by addition, and its name as a suffix. No separate norm item is created.
bool TBQ_JDZZMan::FoldIn(iodata::TIoMemNode* Node, iodata::TBQResUsageItem& Usage,
                         const iodata::TJDZZRec& Rec) {
    TItem* item = Node->Item();
    iodata::TRationRec production;
    TreeMan->LibraryIntf->GetRationRec(Rec.ProductionCode, production);
    const double u = UnitMultiplier(item->Unit);
    const TItem* bill = EnclosingBill(Node);
    // With u = 10 and a bill quantity of 200, r is 0.05, so a ProductionQty of 30 becomes 1.5. A
    // production unit multiplier n of 10 then gives an amount of 0.15 and a factor of 0.1. Without
    // a bill item, or with one of quantity 0, r is u itself, which avoids a division by zero.
    const double r = bill && bill->Quantity != 0 ? u / bill->Quantity : u;
    double amount = r != 0 ? Rec.ProductionQty * r : Rec.ProductionQty;
    const double n = UnitMultiplier(production.Unit);
    double factor = 1;
    if (n != 0) {
        amount /= n;
        factor = 1 / n;
    }
    // Written before OnFoldProduction is called, as the reference may no longer be good
    // afterwards. A non-empty ProductionCode is also the mark by which BuildRelatedRations skips
    // the usage next time.
    Usage.ProductionCode = Rec.ProductionCode;
    Usage.ProductionQty = Rec.ProductionQty;
    const std::string resCode = Usage.Code; // the usage may move while the production is folded in
    if (!Rec.ProductionCode.empty() && OnFoldProduction)
        OnFoldProduction(Rec.ProductionCode, item, factor, resCode, 1, amount, iodata::TRatResRecArray{});
    iodata::TBQRatBasePriceStream& base = item->BasePrice();
    for (std::size_t i = 0; i < base.ManageFees.size(); ++i)
        base.ManageFees[i] += production.ManageFees[i];
    // The search keeps the suffix from being added twice: "A" becomes "A(B)", and a second
    // production named "B" leaves it so. The texts in ConvList are changed along with Name to stay
    // in step.
    if (!production.Name.empty() && item->Name.find(production.Name) == std::string::npos) {
        const std::string suffix = "(" + production.Name + ")";
        item->Name += suffix;
        item->ConvList().NameText = item->Name;
        item->ConvList().NameText2 += suffix;
    }
    return true;
}

// Refreshes the related norm item of this production if there is one, otherwise inserts a new one,
// and ties the usage of ResCode to it. True means that the pouring item may have changed and needs
// saving.
bool TBQ_JDZZMan::AddOrRefreshRelated(treelist::TdxTreeList* Grid, iodata::TIoMemNode* Node,
                                      const std::string& ResCode, const iodata::TJDZZRec& Rec,
                                      std::string& Text, int& Seq, const TRationInsertPos& Position) {
    TBQTreeMan* man = TreeMan;
    TItem* item = Node->Item();
    // An existing related norm item of the production: one listed by this insertion, or one a
    // usage of the pouring item links to.
    TNode* related = nullptr;
    // Searched from the end, so the item listed last is found first. The loop after it overrides
    // the result: an item linked from a usage takes precedence over one that is merely listed.
    for (auto it = man->JDZZNodes.rbegin(); it != man->JDZZNodes.rend() && !related; ++it)
        if (ItemOf(*it) && (*it)->Item()->Code == Rec.ProductionCode) related = *it;
    for (const iodata::TBQResUsageItem& usage : item->ResUsage().Items) {
        if (usage.LinkID.empty()) continue;
        TNode* linked = man->Tree->FindNode(usage.LinkID);
        if (ItemOf(linked) && linked->Item()->Code == Rec.ProductionCode) related = linked;
    }
    // Checked before anything is written: without the usage there would be nothing to tie a
    // related item to.
    if (item->ResUsage().FindCode(ResCode) < 0) return false;
    // The material the production yields, as the library knows it.
    iodata::TResourceRec yielded;
    if (!Rec.ResCode.empty()) man->LibraryIntf->GetResourceRec(Rec.ResCode, 0, yielded);
    if (related) {
        TItem* relatedItem = related->Item();
        // The production quantity is an amount of the material, in the unit it is typed in.
        man->SetItemQuantity(relatedItem, Rec.ProductionQty, false, std::string());
        man->CalcRation(item, false, false);
        man->MarkChanged(relatedItem);
        if (treelist::TdxTreeListNode* row = RowOfNode(related)) man->DoSyncGuiNode(row, related);
        // When the library yields no material, the usage keeps its code and only gets the link;
        // otherwise its resource is replaced and linked in one step.
        if (yielded.Code.empty())
            LinkUsage(item, ResCode, relatedItem->ID);
        else
            ReplaceResource(item, ResCode, yielded, relatedItem->ID);
        return true;
    }
    T_RatInfoRec rec;
    rec.Code = Rec.ProductionCode;
    rec.Library = Rec.LibID;
    rec.IsRelated = true;
    rec.Quantity = Rec.ProductionQty;
    rec.JDZZItem = item;
    rec.JDZZNode = Node;
    // Text carries the position text into AddRationRec and is cleared afterwards, so that it does
    // not reach the caller.
    Text = Rec.PosText;
    TRationInsertPos pos = Position;
    // Unless the caller gave a place, the new item goes under the pouring item's parent, right
    // after the pouring item.
    if (!pos.ParentNode) pos.ParentNode = Node->Parent();
    if (!pos.AfterNode) pos.AfterNode = Node;
    TNode* added = man->AddRationRec(Grid, rec, pos, Seq, Text);
    Text.clear();
    TItem* addedItem = ItemOf(added);
    const std::string addedID = addedItem ? addedItem->ID : std::string();
    if (yielded.Code.empty()) {
        if (addedItem) LinkUsage(item, ResCode, addedID);
    } else {
        // Also done when the insertion failed; the link is then empty, and the usage still changes
        // to the yielded material.
        ReplaceResource(item, ResCode, yielded, addedID);
        if (treelist::TdxTreeListNode* row = RowOfNode(Node)) man->DoSyncGuiNode(row, Node);
    }
    if (!addedItem) return true; // the usage may have changed all the same
    addedItem->SubType = iodata::stJDZZRelated;
    addedItem->Name += "(" + item->Code + ")";
    addedItem->ConvList().NameText = addedItem->Name;
    if (!man->SaveOrFail(addedItem)) return false;
    // Listed only once it is saved. A later usage with the same production then finds it here and
    // refreshes it instead of inserting another.
    man->JDZZNodes.push_back(added);
    man->MarkChanged(addedItem);
    if (treelist::TdxTreeListNode* row = RowOfNode(added)) man->DoSyncGuiNode(row, added);
    // An AdjustQty of zero or less means no adjustment. SetItemQuantity takes the figure as typed,
    // hence the factor: 2.5 with a unit factor of 100 is entered as 250.
    if (!iodata::IsZero(item->Quantity - Rec.AdjustQty) && Rec.AdjustQty > 0) {
        man->SetItemQuantity(item, Rec.AdjustQty * man->QtyUnitFactor(item), false, std::string());
        man->CalcRation(item, false, false);
    }
    return true;
}

// Here ProductionCode is looked up as a resource, not as a norm item. The item is changed only
// through the two handlers.
void TBQ_JDZZMan::HandOver(iodata::TBQItem* Item, const iodata::TBQResUsageItem& Usage,
                           const iodata::TJDZZRec& Rec) {
    TBQTreeMan* man = TreeMan;
    iodata::TResourceRec res;
    man->LibraryIntf->GetResourceRec(Rec.ProductionCode, 0, res);
    // Copied because the first handler may change the usages before the second one needs the code.
    const std::string code = Usage.Code;
    const double amount = Usage.Usage * Item->Quantity;
    bool ok = false;
    const double factor = UnitMultiplier(res.Unit);
    // The quantity goes first, while the usage can still be found under its old code. An amount of
    // 50 with a unit multiplier of 10 is entered as 5; a multiplier of 1 or less leaves the
    // quantity alone.
    if (man->OnResQuantityEdit && factor > 1) man->OnResQuantityEdit(man, Item, code, amount / factor, ok);
    if (man->OnResCodeEntered) man->OnResCodeEntered(man, Item, code, res, ok);
}

// ---- keeping in step

void TBQ_JDZZMan::UpdateRelatedRations(iodata::TIoMemNode* Node, TNodeList& List) {
    // Sets the quantities of the related norm items from the present usages and appends those
    // items to List, which is not cleared first.
    TBQTreeMan* man = TreeMan;
    TItem* item = ItemOf(Node);
    if (!man || !man->Tree || !IsPouring(item)) return;
    // One entry per related item: the sum over the usages that link to it.
    std::vector<std::pair<std::string, double>> entries;
    std::map<std::string, std::size_t> index;
    for (const iodata::TBQResUsageItem& usage : item->ResUsage().Items) {
        if (usage.LinkID.empty()) continue;
        auto [at, added] = index.emplace(usage.LinkID, entries.size());
        if (added) entries.emplace_back(usage.LinkID, 0.0);
        // Two usages of 0.3 and 0.7 linked to one item give it 15 + 35 = 50 at a quantity of 50.
        // Setting them one by one would leave only the last share.
        entries[at->second].second += usage.Usage * item->Quantity;
    }
    if (entries.empty()) return;
    std::vector<bool> consumed(entries.size(), false);
    const bool keep = man->KeepQtyExpr;
    // Off only while the computed quantities are set; the earlier value is put back after the
    // loop.
    man->KeepQtyExpr = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TNode* related = man->Tree->FindNode(entries[i].first);
        TItem* relatedItem = ItemOf(related);
        // An entry skipped here stays unconsumed, so its link is dropped below. That covers a
        // missing item, one that is no norm item and one with DirectFlag set.
        if (!relatedItem || relatedItem->Kind != ikRation || relatedItem->DirectFlag) continue;
        man->SetItemQuantity(relatedItem, entries[i].second, false, std::string());
        consumed[i] = true;
        List.push_back(related);
    }
    man->KeepQtyExpr = keep;
    // A link whose related item is gone is dropped.
    bool dropped = false;
    for (iodata::TBQResUsageItem& usage : item->ResUsage().Items) {
        // Usages without a link fall out here too, because an empty LinkID never enters index.
        auto found = index.find(usage.LinkID);
        if (found == index.end() || consumed[found->second]) continue;
        // Has to come before the clear, since LinkID is the key by which the original usages are
        // searched.
        item->OrgResUsage().ClearRelationRatID(usage.LinkID);
        usage.LinkID.clear();
        dropped = true;
    }
    if (dropped) {
        man->SaveOrFail(item);
        man->MarkChanged(item);
    }
}

void TBQ_JDZZMan::UpdateAllRelatedRations(TNodeList& List) {
    TNode* root = TreeMan ? TreeMan->GetRootIoNode() : nullptr;
    if (!root) return;
    // The pouring items are collected first, so that no update runs while the tree is being
    // walked.
    TNodeList pouring;
    CollectPouring(root, pouring);
    for (TNode* node : pouring)
        UpdateRelatedRations(node, List);
}

// ---- deleting

void TBQ_JDZZMan::DeleteRelatedRations(iodata::TBQItem* Item) {
    TBQTreeMan* man = TreeMan;
    if (!man || !man->Tree || !Item) return;
    TFocusKeeper focus(*man);
    TNodeList nodes;
    // Several usages may link to one related item, so each node is taken once; links that lead to
    // no node are ignored.
    for (const iodata::TBQResUsageItem& usage : Item->ResUsage().Items)
        if (TNode* node = usage.LinkID.empty() ? nullptr : man->Tree->FindNode(usage.LinkID);
            node && std::find(nodes.begin(), nodes.end(), node) == nodes.end())
            nodes.push_back(node);
    DeleteNodes(nodes);
}

// For callers that hold only the IDs of the related items. Unknown and repeated IDs are skipped.
void TBQ_JDZZMan::DeleteRelatedRationsByIds(const rtl::TStringList* IDs) {
    TBQTreeMan* man = TreeMan;
    if (!man || !man->Tree || !IDs) return;
    TNodeList nodes;
    for (int i = 0; i < IDs->Count(); ++i)
        if (TNode* node = man->Tree->FindNode((*IDs)[i]);
            node && std::find(nodes.begin(), nodes.end(), node) == nodes.end())
            nodes.push_back(node);
    DeleteNodes(nodes);
}

// Deletes the nodes as one command. OnCountsChanged is raised even for an empty list, but not
// after a failed deletion, which returns early.
void TBQ_JDZZMan::DeleteNodes(const TNodeList& Nodes) {
    TBQTreeMan* man = TreeMan;
    if (!Nodes.empty()) {
        TBQCommandScope cmd(*man, "删除关联定额");
        if (!man->DeleteNodes(man->TreeList, Nodes, true)) {
            cmd.Fail({});
            return;
        }
        cmd.Commit();
    }
    if (OnCountsChanged) OnCountsChanged(this);
}

} // namespace quantor
