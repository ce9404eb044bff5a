// Pasting a block: where each root goes (FindPastePlace), the new items with fresh IDs and
// sequence numbers, their resources registered in the project's resource summary, the links
// of pouring/production norm items re-mapped to the pasted copies, the recalculation of what
// changed and the selection of the pasted rows.
#include "common/Dialogs.h"
#include "contract/AppRules.h"
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/ResSumTable.h"
#include "rtl/StringList.h"
#include "tools/BqBlockMan.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

namespace quantor {

namespace {

using TRow = treelist::TdxTreeListNode;
using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;

// Null nodes are ignored and the first insertion fixes the position. The lists built here hold
// plain pointers to nodes the data tree owns.
void AddOnce(std::vector<TNode*>& List, TNode* Node) {
    if (Node && std::find(List.begin(), List.end(), Node) == List.end()) List.push_back(Node);
}

// One past the Seq of the last child, or 0 when there is no node, no child or no item on it: a
// last child with Seq 4 gives 5. Only the last child is looked at, so this relies on children
// standing in Seq order.
int NextSeq(const TNode* Node) {
    const TItem* last = Node ? ItemOf(Node->LastChild()) : nullptr;
    return last ? last->Seq + 1 : 0;
}

// The kind test comes first, so the additional-fee list is read on norm items only.
bool HasAddiFees(const TItem& Item) {
    return Item.Kind == ikRation && Item.RatAddiFee().GetCount() > 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Placement

bool TBlockMan::FindPastePlace(TGrid* List, int RootKind, int TargetKind, TRow* TargetRow, TNode* TargetNode,
                               TPastePlace& Place) {
    // Place is filled only on the paths that return true, so after a refusal it still holds what
    // the caller put there. A null ParentRow with a set ParentNode means a top row of the lower
    // list.
    if (!treeMan_ || !TargetRow || !TargetNode) return false;
    const bool single = treeMan_->SingleList;
    TRow* const n = TargetRow;
    TNode* const m = TargetNode;
    const auto lastChild = [&](TRow* row, TNode* node) {
        Place = {row, nullptr, node, nullptr, NextSeq(node)};
        return true;
    };
    // After a row: among its parent's children. A top row of the lower list has no parent row
    // but still a parent node; a top row of the bill grid (the root) has neither.
    const auto after = [&](TRow* row) {
        TNode* node = NodeOfRow(row);
        const TItem* item = ItemOf(node);
        if (!item) return false;
        TRow* parent = row->Parent();
        TNode* parentNode = parent ? NodeOfRow(parent) : node->Parent();
        // A row without a parent row is accepted only outside the bill grid, where the data node
        // still supplies the parent. Nothing can be placed beside the root itself.
        if (!parentNode || (!parent && row->Owner() == treeMan_->TreeList)) return false;
        Place = {parent, row->GetNextSibling(), parentNode, node, item->Seq + 1};
        return true;
    };
    // Runs the same decision again from another row. The kind is the caller's choice and not read
    // from the row, so a case can borrow the rules of a different target kind.
    const auto retry = [&](TRow* row, int kind) {
        return row && NodeOfRow(row) && FindPastePlace(List, RootKind, kind, row, NodeOfRow(row), Place);
    };
    TRow* const up = n->Parent();

    switch (RootKind) {
    case ikBranch:
        switch (TargetKind) {
        case ikRoot:
            return lastChild(n, m);
        case ikBranch:
            return after(n);
        case ikBQ:
            if (!up) return false;
            // A branch cannot stand among the bill items of another branch, so it goes after the
            // branch that holds the target. With root > A > item 1 and item 1 as target, the new
            // branch follows A; if item 1 hangs straight under the root, the branch follows item 1
            // itself.
            return up->Parent() ? after(up) : after(n);
        case ikContent:
            // Climbs from the work content over its bill item to the branch above. The last test
            // makes sure that this is a real branch: when the bill item hangs straight under the
            // root, the row reached would be the root, and the paste is refused.
            return up && up->Parent() && up->Parent()->Parent() ? after(up->Parent()) : false;
        case ikRation:
        case ikResource:
            if (!up) return false;
            if (KindOfRow(up) == ikContent) return retry(up, ikContent);
            // In this mode norm items can hang straight under the root, so there is no bill item
            // to climb to; the root becomes the parent and the target the preceding node.
            if (KindOfRow(up) == ikRoot && PricingMode == 1) {
                Place = {up, nullptr, NodeOfRow(up), m, ItemOf(m)->Seq + 1};
                return true;
            }
            return retry(up, ikBQ);
        default:
            return false;
        }
    case ikBQ:
        switch (TargetKind) {
        case ikRoot:
        case ikBranch:
            return lastChild(n, m);
        case ikBQ:
            return after(n);
        case ikContent:
            return retry(up ? up : n, ikBQ);
        case ikRation:
        case ikResource:
            // The row above is taken as what it is: a work content climbs once more, a bill
            // item (a norm item straight under it) takes the block right after it.
            return retry(up, KindOfRow(up) == ikBQ ? ikBQ : ikContent);
        default:
            return false;
        }
    case ikContent:
        if (TargetKind == ikBQ) {
            if (single) return lastChild(n, m);
            // Two grids: a work content is a row of the lower list, never of the bill grid.
            Place = {nullptr, nullptr, m, nullptr, NextSeq(m)};
            return true;
        }
        // The work content becomes a sibling of the norm item or resource, not a child of it.
        if (TargetKind == ikRation || TargetKind == ikResource) return after(n);
        return false;
    case ikRation:
        switch (TargetKind) {
        case ikRoot:
        case ikBranch:
            // Under mode 0 a norm item needs a bill item or work content above it. Other modes
            // fall through and accept the root and branches as parents too.
            if (PricingMode == 0) return false;
            [[fallthrough]];
        case ikBQ:
        case ikContent:
            if (single) return lastChild(n, m);
            // With two grids the target is a row of the bill grid, so the new row has no parent
            // row there. PasteBlockNode reads the null ParentRow as a top row of the lower list,
            // while the node still goes under the target's node.
            Place = {nullptr, nullptr, m, nullptr, NextSeq(m)};
            return true;
        case ikRation:
        case ikResource:
            if (single || KindOf(m->Parent()) == ikContent) return after(n);
            if (!m->Parent()) return false;
            Place = {nullptr, n->GetNextSibling(), m->Parent(), m, NextSeq(m->Parent())};
            return true;
        default:
            return false;
        }
    case ikResource:
    case ikMainRes:
        switch (TargetKind) {
        case ikBQ:
        case ikContent:
            if (single) return lastChild(n, m);
            if (KindOf(m) == ikContent) return after(n);
            Place = {nullptr, nullptr, m, nullptr, NextSeq(m)};
            return true;
        case ikRation:
            // The choice decides what the paste does later: with the norm item as parent,
            // PasteBlockNode turns the resource into a consumption entry of it; placed after it,
            // the resource becomes a row of its own.
            return treeMan_->MainResAsChild ? lastChild(n, m) : after(n);
        default:
            return false;
        }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// The paste

bool TBlockMan::LibraryAllows() const {
    // Without a handler every library is allowed. With one, the handler may set the flag to false,
    // and from then on both loops stop asking.
    if (!OnCheckItems.Assigned()) return true;
    bool allowed = true;
    const auto walk = [&](auto& self, const TNode* node) -> void {
        for (std::size_t i = 0; allowed && i < node->Count(); ++i) {
            const TNode* child = node->Child(i);
            const TItem* item = child->Item();
            if (!item) continue;
            if (item->Kind == ikBQ) OnCheckItems(false, allowed, item->LibCode);
            if (item->Kind == ikRation) OnCheckItems(true, allowed, item->LibCode);
            // The descent relies on the order of the kind constants: kinds below ikRation are
            // containers worth entering. What lies under a norm item is not asked about.
            if (allowed && item->Kind < ikRation) self(self, child);
        }
    };
    for (std::size_t i = 0; allowed && i < BlockTree->TopCount(); ++i) {
        const TNode* root = BlockTree->Top(i);
        const TItem* item = root->Item();
        if (!item) continue;
        // The walk looks at children only, so each root has to be checked here before its subtree.
        if (item->Kind == ikBQ) OnCheckItems(false, allowed, item->LibCode);
        if (item->Kind == ikRation) OnCheckItems(true, allowed, item->LibCode);
        if (allowed && item->Kind < ikRation) walk(walk, root);
    }
    return allowed;
}

bool TBlockMan::PasteBlock(TGrid* List) {
    TRow* target = List ? List->FocusedNode() : nullptr;
    TNode* targetNode = NodeOfRow(target);
    // These two refusals come before the cleanup object exists, so the block is kept and the user
    // can paste again at a better row.
    if (!treeMan_ || !ItemOf(targetNode)) return Fail("没有粘贴的位置");
    iodata::TBQItemTable* table = treeMan_->Tree ? treeMan_->Tree->ItemTable() : nullptr;
    if (!table) return Fail("没有粘贴的位置");
    // Empties the block and the import maps on every return below, failures included. It is
    // declared before the node pairs and the pasted lists, so those, which point into the block,
    // are gone before the block is cleared.
    struct TEmpty {
        TBlockMan& Man;
        ~TEmpty() {
            Man.ClearBlock();
            Man.ImportedResSums.clear();
            Man.ImportStrMap.clear();
            Man.ImportObjMap.clear();
        }
    } empty{*this};

    // The question is put only when a root is a bill item or stands above one, since nothing else
    // carries a serial to renumber. CreateItem reads the answer for each bill item it makes, so it
    // must be settled before the first root is pasted.
    RenumberSerials = false;
    bool hasUpperRoot = false;
    for (std::size_t i = 0; i < BlockTree->TopCount(); ++i)
        if (const TItem* item = BlockTree->Top(i)->Item(); item && item->Kind <= ikBQ) hasUpperRoot = true;
    if (treeMan_->ShowCodeSerial && treeMan_->CanEditBQs && hasUpperRoot && TenderState != 2)
        RenumberSerials = common::ShowQueryMsg("是否重排清单流水编号？") == common::mrYes;
    ImportedResSums.clear();
    ImportStrMap.clear();
    ImportObjMap.clear();
    ResImported = false;

    auto update = List->LockUpdate();
    List->ClearSelection();
    std::vector<TRow*> pasted;
    std::vector<TNode*> pastedRoots;
    std::vector<TNode*> changed;
    TNodePairs pairs;
    rtl::TStringList ids;
    // What has been pasted so far below one parent row: how many roots, and the row and node of
    // the latest, behind which the next root goes.
    struct TUnder {
        int Count = 0;
        TRow* Row = nullptr;
        TNode* Node = nullptr;
    };
    std::map<TRow*, TUnder> under;

    // The whole block is checked before anything is inserted, so one forbidden item keeps all of
    // it out. The refusal is reported at the end; until then the steps below run on empty lists.
    const bool allowed = LibraryAllows();
    if (allowed) {
        std::vector<TNode*> roots;
        // A block copied from the project root holds a single root node. Its children are pasted
        // in its place, because a project keeps one root and FindPastePlace refuses that kind.
        if (BlockTree->TopCount() > 0 && KindOf(BlockTree->Top(0)) == ikRoot) {
            for (std::size_t i = 0; i < BlockTree->Top(0)->Count(); ++i)
                roots.push_back(BlockTree->Top(0)->Child(i));
        } else {
            for (std::size_t i = 0; i < BlockTree->TopCount(); ++i)
                roots.push_back(BlockTree->Top(i));
        }
        if (roots.empty()) return Fail("块中没有可粘贴的行");
        const int targetKind = ItemOf(targetNode)->Kind;
        for (TNode* root : roots) {
            if (!root->Item()) continue;
            TPastePlace place;
            // A root that does not fit here is skipped and the others still go in.
            if (!FindPastePlace(List, root->Item()->Kind, targetKind, target, targetNode, place)) continue;
            // FindPastePlace answers from the unchanged target, so every root would land right
            // behind it and the order would be reversed. With a target of Seq 3, each call gives
            // Seq 4; the second root is moved to 5 behind the first, the third to 6 behind the
            // second. Places at the end have no BeforeRow and need none of this, as NextSeq
            // already sees the earlier roots.
            if (place.BeforeRow) {
                if (auto it = under.find(place.ParentRow); it != under.end() && it->second.Count > 0) {
                    place.Seq += it->second.Count;
                    place.PrevNode = it->second.Node;
                    place.BeforeRow = it->second.Row ? it->second.Row->GetNextSibling() : place.BeforeRow;
                }
            }
            // Ratio 1 and no direct flag: a plain paste keeps the quantities of the block.
            TRow* row = PasteBlockNode(List, place.ParentRow, &ids, false, false, 1, pairs, changed, root,
                                       place.Seq, place.PrevNode, place.ParentNode, place.BeforeRow);
            // Leaves at once, before links, sums and recalculation, as the command can no longer
            // succeed. What was inserted up to here is left to the caller's command scope.
            if (treeMan_->CommandFailed()) return Fail({});
            if (!row) continue;
            // In pricing mode 1 a bill item is dissolved into its parent and the parent's row
            // comes back, so several roots can return the same row.
            if (std::find(pasted.begin(), pasted.end(), row) == pasted.end()) pasted.push_back(row);
            TUnder& u = under[place.ParentRow];
            ++u.Count;
            u.Row = row;
            u.Node = pairs.empty() ? nullptr : pairs.back().second;
            // The last pair is the root's own only when it had no children.
            for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
                if (it->first == root) {
                    u.Node = it->second;
                    break;
                }
            if (u.Node) pastedRoots.push_back(u.Node);
        }
    }

    // The siblings after the pasted rows move up behind them (also those without a row of
    // their own in this grid).
    for (TNode* node : pastedRoots)
        if (TNode* next = node->NextSibling();
            next && std::find(pastedRoots.begin(), pastedRoots.end(), next) == pastedRoots.end())
            treeMan_->RenumberSiblings(next);
    // Must wait until all roots are in, because a link may point at an item of a later root. It
    // also comes before the recalculation, so that this works with the final links.
    RelinkPouringRations(pairs);

    // The pasted resources summed, then what changed recalculated (everything when a price
    // the paste brought changed).
    bool recalcAll = false;
    if (resSumModule_)
        resSumModule_->SumImportedResources(ImportedResSums, UseResPrice != 0, recalcAll,
                                            ModuleResIndex(moduleID_));
    // The flag is set by the summing above. A full calculation covers the changed nodes as well,
    // so the list is used only without it.
    if (recalcAll) {
        treeMan_->CalcAll(true, false, false, true);
    } else if (!changed.empty()) {
        TNodeList list(changed.begin(), changed.end());
        treeMan_->CalcNodeList(list, true, {}, false);
    }

    // PasteBlockNode makes a row for the root alone and PasteChildren adds nodes without rows, so
    // the rows below are left to this step.
    for (TRow* row : pasted)
        treeMan_->FillChildren(row);
    if (TRow* top = List->TopNode()) top->Expand(false);
    for (TRow* row : pasted)
        row->SetSelected(true);
    // The last pasted row gets the focus, so a following paste continues behind this one.
    if (!pasted.empty()) {
        TRow* last = pasted.back();
        last->MakeVisible();
        last->SetFocused(true);
    }
    if (ids.Count() > 0 && OnRationsPasted.Assigned()) OnRationsPasted(ids, 0);
    if (!allowed) return Fail("块中有不允许使用的清单或定额，没有粘贴");
    if (pasted.empty()) return Fail("块中没有能粘贴到这里的行");
    lastError_.clear();
    return true;
}

// ---------------------------------------------------------------------------------------
// One node and its children

TBlockMan::TRow* TBlockMan::PasteBlockNode(TGrid* List, TRow* ParentRow, rtl::TStringList* IDs,
                                           bool DirectFlag, bool ResolveCostSys, double Ratio,
                                           TNodePairs& NodePairs, std::vector<TNode*>& Changed,
                                           TNode* BlockNode, int Seq, TNode* PrevNode, TNode* ParentNode,
                                           TRow* BeforeRow) {
    TItem* parentItem = ItemOf(ParentNode);
    const TItem* block = ItemOf(BlockNode);
    if (!parentItem || !block || !treeMan_) return nullptr;
    // A norm item of this subtype is not pasted, neither as a root nor, outside pricing mode 1, as
    // a child in PasteChildren.
    if (block->Kind == ikRation && block->SubType == 1) return nullptr;
    if (HasAddiFees(*block)) AddOnce(Changed, ParentNode);
    // In this mode bill items and work contents do not exist as levels of their own: the node is
    // left out and its children go straight under the parent. No pair is recorded for it, and the
    // parent's row stands for the result.
    if (PricingMode == 1 && (block->Kind == ikBQ || block->Kind == ikContent)) {
        PasteChildren(BlockNode, ParentNode, IDs, DirectFlag, ResolveCostSys, Ratio, NodePairs, Changed);
        AddOnce(Changed, ParentNode);
        return ParentRow;
    }
    const bool isResRow = block->Kind == ikResource || block->Kind == ikMainRes;
    // Below a norm item a resource is a consumption entry, not a node. There is no new row to
    // return; the norm item is marked for recalculation instead.
    if (isResRow && (parentItem->Kind == ikRation || parentItem->Kind == ikSubRation)) {
        PasteResourceIntoRation(BlockNode, RowOfNode(ParentNode));
        AddOnce(Changed, ParentNode);
        return nullptr;
    }
    std::unique_ptr<TItem> item = CreateItem(*block, Seq, parentItem->ID, DirectFlag, ResolveCostSys, Ratio);
    if (!item) return nullptr;
    const int kind = item->Kind;
    // A preceding node counts only while it is a child of the same parent; otherwise the node is
    // added without one.
    TNode* node =
        ParentNode->Add(PrevNode && PrevNode->Parent() == ParentNode ? PrevNode : nullptr, item->ID);
    if (!node) return nullptr;
    // Taken before the move: the node owns the item from the next line on, and the pointer stays
    // good because the object itself does not move.
    TItem* own = item.get();
    node->SetItem(std::move(item));
    NodePairs.emplace_back(BlockNode, node);
    if (isResRow && (parentItem->Kind == ikBQ || parentItem->Kind == ikContent))
        ImportResourceRow(BlockNode, *own);

    // Without a parent row the new row is a top row of the lower list, or of the given grid when
    // there is no lower list.
    TGrid* grid = ParentRow ? ParentRow->Owner() : (treeMan_->DetailList ? treeMan_->DetailList : List);
    TRow* row = nullptr;
    if (ParentRow) {
        // A BeforeRow below some other parent is dropped here, and the row is inserted without a
        // reference row.
        row = ParentRow->InsertChild(BeforeRow && BeforeRow->Parent() == ParentRow ? BeforeRow : nullptr);
    } else if (grid) {
        row = grid->Insert(BeforeRow && BeforeRow->Owner() == grid && !BeforeRow->Parent() ? BeforeRow
                                                                                           : nullptr);
    }
    if (row) {
        // Row and node are tied in both directions before the sync, which is given both.
        row->SetData(node);
        node->GridRow = row;
        treeMan_->DoSyncGuiNode(row, node);
    }
    if (BlockNode->HasChildren()) {
        PasteChildren(BlockNode, node, IDs, DirectFlag, ResolveCostSys, Ratio, NodePairs, Changed);
        // The ID is the new one, not the block's. Norm items that came without children are not
        // reported to OnRationsPasted.
        if (IDs && kind == ikRation) IDs->Add(own->ID);
    }
    // Uses the kind read before ImportResourceRow, which may turn a main resource into a resource;
    // both are listed, so the result is the same.
    if (kind == ikRation || kind == ikResource || kind == ikMainRes) {
        AddOnce(Changed, node);
        AddOnce(Changed, ParentNode);
    }
    return row;
}

// Adds data nodes only. When a child is refused or cannot be created, its whole subtree is skipped
// with it.
void TBlockMan::PasteChildren(TNode* BlockNode, TNode* Node, rtl::TStringList* IDs, bool DirectFlag,
                              bool ResolveCostSys, double Ratio, TNodePairs& NodePairs,
                              std::vector<TNode*>& Changed) {
    bool addiFees = false;
    for (std::size_t i = 0; i < BlockNode->Count(); ++i) {
        TNode* child = BlockNode->Child(i);
        const TItem* block = child->Item();
        if (!block) continue;
        if (PricingMode == 1) {
            if (block->Kind == ikRoot || block->Kind == ikBQ || block->Kind == ikContent) {
                // The child's level is dropped and its children are added to the same Node,
                // however deep such levels are nested.
                PasteChildren(child, Node, IDs, DirectFlag, ResolveCostSys, Ratio, NodePairs, Changed);
                continue;
            }
        } else if (block->Kind == ikRation && block->SubType == 1) {
            continue;
        }
        std::unique_ptr<TItem> item =
            CreateItem(*block, static_cast<int>(i), Node->Item()->ID, DirectFlag, ResolveCostSys, Ratio);
        if (!item) continue;
        if (HasAddiFees(*item)) addiFees = true;
        const int kind = item->Kind;
        TItem* own = item.get();
        TNode* node = Node->Add(nullptr, item->ID);
        if (!node) continue;
        node->SetItem(std::move(item));
        NodePairs.emplace_back(child, node);
        if (child->HasChildren()) {
            PasteChildren(child, node, IDs, DirectFlag, ResolveCostSys, Ratio, NodePairs, Changed);
            if (IDs && kind == ikRation) IDs->Add(own->ID);
        }
        if (kind == ikRation || kind == ikResource || kind == ikMainRes) AddOnce(Changed, node);
    }
    if (addiFees) AddOnce(Changed, Node);
}

// ---------------------------------------------------------------------------------------
// New items and their resources

std::unique_ptr<TItem> TBlockMan::CreateItem(const TItem& Block, int Seq, const std::string& ParentID,
                                             bool DirectFlag, bool ResolveCostSys, double Ratio) {
    // Bill items are refused while the tree does not allow editing them. The callers treat null as
    // "leave this node out".
    if (Block.Kind == ikBQ && !treeMan_->CanEditBQs) return nullptr;
    iodata::TBQItemTable* table = treeMan_->Tree->ItemTable();
    std::unique_ptr<TItem> item = table->NewItem();
    // The fresh ID is kept aside because the copy on the next line overwrites everything, the ID
    // and the table link included. Without restoring both, the new item would carry the identity
    // of the copied one.
    const std::string id = item->ID;
    *item = Block;
    item->Attach(table);
    item->Seq = Seq;
    item->ParentID = ParentID;
    item->ID = id;
    item->RefCode.clear();
    if (ResolveCostSys) treeMan_->ResolveCostSysID(item.get(), false);
    if (item->Kind >= ikRation && item->Kind <= ikMainRes) {
        // Only the manager with scaled quantities comes in here, and only for subtypes below 20. A
        // per-unit quantity of 0.5 with a Ratio of 20 becomes 10, then RoundQty is applied.
        if (scaleQuantities_ && item->SubType < 20) {
            item->Quantity = treeMan_->RoundQty(item->Quantity * Ratio);
            // The old quantity expression no longer matches, so a single entry replaces it,
            // counted in base units: a unit factor of 100 and a quantity of 0.2 give the
            // expression 20.
            item->Express().Items.clear();
            item->Express().Add(rtl::FloatToStr(TBQTreeMan::UnitFactor(item->Unit) * item->Quantity)).Value =
                TBQTreeMan::UnitFactor(item->Unit) * item->Quantity;
        }
        // The summary module is shared, so its setting is remembered here and put back by TRestore
        // below. A direct import also takes no random reduction, as that is the other branch.
        int savedDirect = 0;
        if (DirectFlag && resSumModule_) {
            savedDirect = resSumModule_->DirectImport;
            resSumModule_->DirectImport = 1;
        } else if (item->Kind == ikRation && RandomPercent > 0) {
            std::mt19937 gen(
                static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
            std::uniform_int_distribution<int> draw(1, std::max(1, RandomPercent * 100 - 1));
            // The draw is in hundredths of a percent. RandomPercent 5 draws 1 to 499, so the
            // factor lies between 0.9999 and 0.9501: consumption always drops, by less than 5
            // percent. One factor serves all entries of the item, which keeps their proportions.
            const double factor = 1 - draw(gen) / 10000.0;
            for (iodata::TBQResUsageItem& use : item->ResUsage().Items)
                use.Usage *= factor;
        }
        // Puts the module's setting back when this block is left, also by an exception, so that
        // the next item starts from the original value.
        struct TRestore {
            suite::TResSumModule* Module;
            bool Active;
            int Saved;
            ~TRestore() {
                if (Active) Module->DirectImport = Saved;
            }
        } restore{resSumModule_, DirectFlag && resSumModule_, savedDirect};
        ImportResources(*item);
    }
    // Asked for after the copy, since the new serial depends on the item's code.
    if (item->Kind == ikBQ && RenumberSerials)
        item->CodeSeq = treeMan_->NextBqCodeSeq(item->Code, item->Kind);
    // Saved last, so that the record holds the scaled quantities, the bound resources and the new
    // serial. Later steps that change the item again, such as ImportResourceRow and
    // RelinkPouringRations, have to save it themselves.
    if (!treeMan_->SaveOrFail(item.get())) return nullptr;
    return item;
}

void TBlockMan::ImportResources(TItem& Item) {
    if (resSumModule_) {
        bool useResPrice = UseResPrice != 0;
        bool flag = true;
        resSumModule_->RegisterPastedResources(moduleID_, &BlockResSums, ImportedResSums, ImportStrMap,
                                               ImportObjMap, &Item, useResPrice, flag, ResImported);
        return;
    }
    // Without the summary module the entries are bound to the project's records by code;
    // a code the project lacks takes the block's record (quantities cleared).
    iodata::TResSumTable* table = treeMan_->ResSumTable;
    if (!table) return;
    // The entry's ID belongs to the source project, so it serves only to find the block's record;
    // the project's record is then looked up by code. The code of the block's record wins over the
    // entry's own.
    const auto bind = [&](std::string& resID, std::string& code) {
        const iodata::TResSum* block = nullptr;
        for (const auto& rec : BlockResSums)
            if (rec->ID == resID || (!code.empty() && rec->Code == code)) {
                block = rec.get();
                break;
            }
        const std::string wanted = block ? block->Code : code;
        iodata::TResSum* own = wanted.empty() ? nullptr : table->FindCode(wanted);
        if (!own && block) {
            own = table->Append();
            if (!own) return;
            // The appended record's ID is saved, because the copy of the block's record would
            // otherwise bring in the source project's ID.
            const std::string newID = own->ID;
            iodata::TResSum copy = *block;
            copy.ID = newID;
            copy.ClearQuantity(0);
            copy.Attach(table);
            if (!table->SaveRecord(copy)) {
                treeMan_->FailCommand({});
                return;
            }
            // Looked up again by ID, so the entry is bound to what the table holds after the save.
            own = table->FindID(newID);
        }
        if (!own) return;
        resID = own->ID;
        code = own->Code;
    };
    for (iodata::TBQResUsageItem& use : Item.ResUsage().Items)
        bind(use.ResID, use.Code);
    // The original consumption list still carries the source IDs. A code added for the list above
    // is found in the project now, so no second record is made.
    for (auto& use : Item.OrgResUsage().Items)
        bind(use.ResID, use.Code);
}

const iodata::TResSum* TBlockMan::BlockRecordOfCode(const std::string& Code) const {
    for (const auto& rec : BlockResSums)
        if (rec->Code == Code) return rec.get();
    return nullptr;
}

void TBlockMan::PasteResourceIntoRation(TNode* BlockNode, TRow* RationRow) {
    TItem* block = BlockNode->Item();
    iodata::TResSumTable* table = treeMan_->ResSumTable;
    const iodata::TResSum* blockRec = BlockRecordOfCode(block->Code);
    // Must be read before AddResToRation, after which the project may have the code. Only a record
    // that is new to the project takes the block's prices; an existing one keeps its own.
    const bool had = table && table->FindCode(block->Code);
    treeMan_->AddResToRation(block, RationRow, blockRec && blockRec->IsEquipment());
    if (had || !blockRec || !table) return;
    if (iodata::TResSum* own = table->FindCode(block->Code)) {
        own->AssignPriceInfo(*blockRec);
        if (!table->SaveRecord(*own)) treeMan_->FailCommand({});
    }
}

void TBlockMan::ImportResourceRow(TNode* BlockNode, TItem& Item) {
    const TItem* block = BlockNode->Item();
    iodata::TResSumTable* table = treeMan_->ResSumTable;
    const iodata::TResSum* blockRec = BlockRecordOfCode(block->Code);
    // A resource row under a bill item or work content needs a consumption entry for itself. When
    // the block's item lacks it, the record is added with quantity 0 and the row uses 1 of it, in
    // both the current and the original list.
    if (table && blockRec && Item.ResUsage().FindCode(block->Code) < 0) {
        iodata::TResourceRec rec = blockRec->ToResourceRec();
        rec.Quantity = 0;
        iodata::TResSum* own = table->AppendByRec(rec, ModuleResIndex(moduleID_));
        if (!own) {
            treeMan_->FailCommand({});
            return;
        }
        Item.ResUsage().Add(own->ID, 1, own->Code);
        Item.OrgResUsage().Add(own->ID, 1, own->Code);
        // Only a row that had no entry of its own changes kind here.
        if (Item.Kind == ikMainRes) Item.Kind = ikResource;
        if (!treeMan_->SaveOrFail(&Item)) return;
    }
    if (Item.CostCalc().CalcTree.Empty() && treeMan_->OnResUsageChanged.Assigned())
        treeMan_->OnResUsageChanged(&Item);
    // CreateItem already did this, but before the entry above existed.
    ImportResources(Item);
}

void TBlockMan::RelinkPouringRations(const TNodePairs& NodePairs) {
    // Old ID to new ID for all pasted nodes. The map is completed before any link is touched,
    // because an item may link to one that was pasted after it.
    std::map<std::string, std::string> newIDs;
    for (const auto& [block, node] : NodePairs)
        if (block->Item() && node->Item()) newIDs[block->Item()->ID] = node->Item()->ID;
    for (const auto& [block, node] : NodePairs) {
        TItem* item = node->Item();
        if (!item || item->Kind != ikRation || (item->SubType != 9 && item->SubType != 10)) continue;
        bool allFound = true;
        bool any = false;
        for (iodata::TBQResUsageItem& use : item->ResUsage().Items) {
            if (use.LinkID.empty()) continue;
            any = true;
            if (auto it = newIDs.find(use.LinkID); it != newIDs.end()) {
                use.LinkID = it->second;
            } else {
                use.LinkID.clear();
                allFound = false;
            }
        }
        // One link out of the block is enough to drop the whole LinkUsage list, while the links
        // that were found stay re-mapped. For example, with links to B (pasted) and C (not
        // pasted), B's link gets the new ID, C's is emptied and the list is cleared.
        if (!allFound) {
            item->LinkUsage().Items.clear();
        } else {
            for (iodata::TBQResUsageItem& use : item->LinkUsage().Items) {
                if (use.LinkID.empty()) continue;
                auto it = newIDs.find(use.LinkID);
                use.LinkID = it != newIDs.end() ? it->second : std::string();
            }
        }
        // CreateItem saved the item with the old links, so it is written again whenever it had
        // links or still has link entries.
        if (any || !item->LinkUsage().Items.empty()) treeMan_->SaveOrFail(item);
    }
}

} // namespace quantor
