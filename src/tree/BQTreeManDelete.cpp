// TBQTreeMan: deleting rows. Every deletion goes through DeleteNodes (whole subtrees, deepest
// first, generated fee rows refused, the resource-usage side told, one recalculation, the
// deleted IDs reported); the delete command and the removal of work contents without norm
// items wrap it in their own undo steps. DeleteChildren empties one node for the tools that
// rebuild it.
#include "common/Dialogs.h"
#include "iodata/BQItemTable.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TRow = treelist::TdxTreeListNode;
using TGrid = treelist::TdxTreeList;
using TItem = iodata::TBQItem;
using TNodeSet = std::unordered_set<const TNode*>;

constexpr const char* kFeeRowMsg = "不能直接删除子目添加费或降效费用";
constexpr const char* kOtioseQuery = "是否对当前界面所有清单下未套价工程内容删除？";

bool IsGenerated(const TItem* Item) {
    return Item && Item->Kind == ikRation && Item->SubType >= iodata::stAddiFee;
}

bool IsRationLike(const TItem* Item) {
    return Item && (Item->Kind == ikRation || Item->Kind == ikResource);
}

// A relation list without the deleted nodes (they are freed; only their addresses are
// compared).
void DropDeleted(TUniqueNodeList& List, const TNodeSet& Deleted) {
    if (Deleted.empty() || List.Count() == 0) return;
    TUniqueNodeList kept;
    for (TNode* node : List)
        if (!Deleted.count(node)) kept.Add(node);
    List = std::move(kept);
}

// Frees the node's row, in whichever grid shows it.
void FreeRowOf(TNode* Node) {
    TRow* row = RowOfNode(Node);
    Node->GridRow = nullptr;
    if (row && row->Data() == Node && row->Owner()) row->Owner()->DeleteNode(row);
}

} // namespace

// ---- the commands

bool TBQTreeMan::DeleteSelected(TGrid* Grid) {
    if (!Grid) return false;
    if (TRow* pending = PendingRow.Get()) {
        TGrid* owner = pending->Owner();
        TRow* target = pending->GetPrev();
        if (!target) target = pending->GetNext();
        if (!target) target = GetRootDxNode();
        if (owner) owner->ClearSelection();
        if (target && target->Owner()) {
            target->SetSelected(true);
            target->SetFocused(true); // the focus change drops the pending row
        }
        return true;
    }
    TNodeList nodes;
    for (TRow* row : Grid->SelectedNodes())
        if (TNode* node = NodeOfRow(row)) nodes.push_back(node);
    if (nodes.empty()) return false;
    TBQCommandScope command(*this, "删除选择");
    if (!DeleteNodes(Grid, nodes, false)) return false;
    return command.Commit();
}

bool TBQTreeMan::DelOtioseContents(TGrid* Grid) {
    if (common::ShowQueryMsg(kOtioseQuery) != common::mrYes) return false;
    TBQCommandScope command(*this, "删除未套价工程内容");
    TNodeList collected;
    auto collect = [&](auto& self, TNode* Node) -> void {
        const TItem* item = Node->Item();
        if (!item) return;
        if (item->Kind == ikContent) {
            if (!Node->HasChildren()) collected.push_back(Node);
            return;
        }
        if (item->Kind > ikContent) return;
        for (std::size_t i = 0; i < Node->Count(); ++i)
            self(self, Node->Child(i));
    };
    TRow* top = TreeList ? TreeList->TopNode() : nullptr;
    if (TNode* start = top ? NodeOfRow(top) : RootNode) collect(collect, start);
    if (!DeleteNodes(Grid, collected, false)) return false;
    return command.Commit();
}

// ---- the one way rows leave the tree

bool TBQTreeMan::DeleteNodes(TGrid* Grid, const TNodeList& Nodes, bool Forced) {
    if (Nodes.empty()) return true;
    TBQRefreshScope refresh(*this);
    std::optional<treelist::TUpdateGuard> billUpdate, detailUpdate;
    if (TreeList) billUpdate.emplace(*TreeList);
    if (DetailList) detailUpdate.emplace(*DetailList);
    const std::size_t rootChildren = RootNode ? RootNode->Count() : 0;

    // Each node once; a node listed with an ancestor goes with that ancestor.
    TNodeSet listed;
    for (TNode* node : Nodes)
        if (node) listed.insert(node);
    struct TListed {
        TNode* Node;
        int Depth;
    };
    std::vector<TListed> tops;
    TNodeSet taken;
    for (TNode* node : Nodes) {
        if (!node || !taken.insert(node).second) continue;
        bool covered = false;
        for (const TNode* up = node->Parent(); up && !covered; up = up->Parent())
            covered = listed.count(up) > 0;
        if (!covered) tops.push_back({node, node->Level()});
    }
    if (!Forced) {
        for (const TListed& t : tops)
            if (IsGenerated(t.Node->Item())) {
                common::ShowInforMsg(kFeeRowMsg);
                return false;
            }
    }
    std::stable_sort(tops.begin(), tops.end(),
                     [](const TListed& a, const TListed& b) { return a.Depth > b.Depth; });

    // May this node go? Never the root (its grid row and node are the bill's anchor); divisions
    // and bill items not while bidding.
    auto mayGo = [this](const TItem* Item) {
        switch (Item->Kind) {
        case ikRoot:
            return false;
        case ikBranch:
        case ikSubBranch:
        case ikBQ:
            return TenderState != tsBidding;
        default:
            return true;
        }
    };

    rtl::TStringList ids;
    std::vector<std::string> related;
    std::unordered_set<std::string> relatedSeen;
    TNodeSet deleted;
    TUniqueNodeList changedParents;
    TNode* targetParent = nullptr;
    std::size_t targetIndex = 0;
    bool failed = false;

    for (std::size_t t = 0; t < tops.size() && !failed; ++t) {
        TNode* top = tops[t].Node;
        if (t + 1 == tops.size()) {
            // The row to focus afterwards: the one before the last deleted node, else its parent.
            targetParent = top->Parent();
            targetIndex = static_cast<std::size_t>(std::max(0, top->Index()));
        }
        std::vector<TNode*> subtree;
        top->DescLevelToList(subtree, true);
        const TNodeSet inSubtree(subtree.begin(), subtree.end());
        bool anyDeleted = false;
        for (TNode* node : subtree) {
            TItem* item = node->Item();
            TNode* parent = node->Parent();
            if (!item || node->HasChildren() || !mayGo(item)) {
                if (anyDeleted && parent) changedParents.Add(parent);
                continue;
            }
            if (IsRationLike(item) && OnBeforeRationChange.Assigned()) {
                if (item->SubType == iodata::stJDZZ || item->SubType == iodata::stJDZZAlt) {
                    // The links as the usages hold them: the related items are requantified
                    // once, after the deletion, and only those that stay.
                    for (const iodata::TBQResUsageItem& usage : item->ResUsage().Items)
                        if (!usage.LinkID.empty() && relatedSeen.insert(usage.LinkID).second)
                            related.push_back(usage.LinkID);
                }
                bool allow = false; // the answer is not read: the handler is told for its side effects
                OnBeforeRationChange(item, allow);
            } else if (item->Kind == ikMainRes && OnBeforeDeleteRes.Assigned() && parent &&
                       !inSubtree.count(parent)) {
                bool allow = false;
                OnBeforeDeleteRes(this, parent->Item(), item->Code, 1, allow);
            }
            ids.Add(item->ID);
            if (!ItemTable || !ItemTable->Delete(*item, iodata::saWriteItem)) {
                FailCommand({});
                failed = true;
                break;
            }
            anyDeleted = true;
            deleted.insert(node);
            if (FocusedNode == node) {
                FocusedNode = nullptr;
                FocusedItem = nullptr;
            }
            if (ContextNode == node) {
                ContextNode = nullptr;
                ContextItem = nullptr;
            }
            if (CalcBaseOwner == item) CalcBaseOwner = nullptr;
            FreeRowOf(node);
            if (Tree) Tree->DeleteNode(node);
            if (parent) changedParents.Add(parent);
        }
    }
    DropDeleted(RefItems, deleted);
    DropDeleted(CalcBaseItems, deleted);
    DropDeleted(NotCollectItems, deleted);
    DropDeleted(changedParents, deleted);
    if (failed) return false; // the command rolls back and rebuilds the grids from the file

    // Pouring/production items that went leave their related items to be requantified.
    rtl::TStringList relatedLeft;
    std::unordered_set<std::string> deletedIDs;
    for (int i = 0; i < ids.Count(); ++i)
        deletedIDs.insert(ids[i]);
    for (const std::string& id : related)
        if (!deletedIDs.count(id)) relatedLeft.Add(id);
    if (relatedLeft.Count() > 0) ReapplyQuantities(relatedLeft);

    TNodeList recalc(changedParents.begin(), changedParents.end());
    for (TNode* node : RefItems)
        recalc.push_back(node);
    for (TNode* node : CalcBaseItems)
        recalc.push_back(node);
    if (!recalc.empty()) CalcNodeList(recalc, true, {}, false);

    // The focus: the row before the last deleted one, else its parent, else the root.
    TNode* targetNode = nullptr;
    if (targetParent) {
        targetNode =
            targetIndex > 0 ? targetParent->Child(std::min(targetIndex, targetParent->Count()) - 1) : nullptr;
        if (!targetNode) targetNode = targetParent;
    }
    billUpdate.reset();
    detailUpdate.reset();
    TRow* target = RowOfNode(targetNode);
    if (Grid && Grid == TreeList) {
        // A node without a row in the bill grid (split mode) shows through its nearest ancestor.
        for (TNode* n = targetNode; n && (!target || target->Owner() != TreeList); n = n->Parent())
            target = RowOfNode(n);
        if (!target || target->Owner() != TreeList) target = GetRootDxNode();
        if (target) {
            TreeList->ClearSelection();
            target->SetSelected(true);
            target->SetFocused(true);
        }
        TreeChangeNode(TreeList, nullptr, target);
    } else if (Grid && Grid == DetailList) {
        if (!target || target->Owner() != DetailList) target = DetailList->TopNode();
        if (target) {
            target->SetSelected(true);
            target->SetFocused(true);
            TreeChangeNode(DetailList, nullptr, target);
        } else if (TreeList && TreeList->FocusedNode()) {
            // The lower list is empty now: its bill item is the current row again.
            TreeChangeNode(TreeList, nullptr, TreeList->FocusedNode());
        }
    }

    if (RootNode && RootNode->Count() < rootChildren) ids.Add("1");
    RecountTree();
    OnNodesChanged(this, ids);
    return true;
}

bool TBQTreeMan::DeleteChildren(TNode* Node, TNodeList& RecalcList) {
    if (!Node) return false;
    std::vector<TNode*> below;
    Node->DescLevelToList(below, false);
    // The resource-usage side may keep a norm item; then nothing goes, so that the file and
    // the tree never part.
    for (TNode* node : below) {
        TItem* item = node->Item();
        if (!IsRationLike(item) || !OnBeforeRationChange.Assigned()) continue;
        bool allow = false;
        OnBeforeRationChange(item, allow);
        if (!allow) return false;
    }
    TBQRefreshScope refresh(*this);
    // The rows go first, in either grid: the focus they hand on may save the item it reaches,
    // which must still be there to be deleted after.
    for (TNode* node : below) {
        if (FocusedNode == node) {
            FocusedNode = nullptr;
            FocusedItem = nullptr;
        }
        if (ContextNode == node) {
            ContextNode = nullptr;
            ContextItem = nullptr;
        }
        if (CalcBaseOwner == node->Item()) CalcBaseOwner = nullptr;
        FreeRowOf(node);
    }
    if (TRow* row = RowOfNode(Node)) row->DeleteChildren();
    TNodeSet gone;
    for (TNode* node : below) {
        TItem* item = node->Item();
        if (!item) continue;
        CollectRelations(item, RecalcList);
        if (!ItemTable || !ItemTable->Delete(*item, iodata::saWriteItem)) {
            FailCommand({});
            return false; // the command rolls back: the file and the tree are reloaded whole
        }
        gone.insert(node);
    }
    DropDeleted(RefItems, gone);
    DropDeleted(CalcBaseItems, gone);
    DropDeleted(NotCollectItems, gone);
    RecalcList.erase(std::remove_if(RecalcList.begin(), RecalcList.end(),
                                    [&](const TNode* n) { return gone.count(n) > 0; }),
                     RecalcList.end());
    Node->Clear();
    if (Node == ContextNode && !SingleList && DetailList) {
        ClearDetailList();
        FillDetailList();
    }
    return true;
}

} // namespace quantor
