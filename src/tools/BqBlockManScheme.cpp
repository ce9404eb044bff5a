// Pricing schemes: a bill item's composition per unit of its quantity, copied into the price
// swap file or read from a scheme stream, applied to target bill items in place of their own
// composition and scaled to their quantities.
#include "common/Dialogs.h"
#include "contract/AppRules.h"
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "tools/BqBlockMan.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include <algorithm>

namespace quantor {

namespace {

using TRow = treelist::TdxTreeListNode;
using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;

constexpr const char* kDeleteFailed = "组价方案应用过程中删除原有信息出错";

// The row itself or its nearest ancestor row of a division, the root or a chapter.
TRow* BranchRowOf(TRow* Row) {
    // The search starts at the row itself, so a focused division is its own branch. Rows without
    // an item are passed over, and a null Row gives null, which mode 1 answers with a refusal.
    for (TRow* r = Row; r; r = r->Parent())
        if (const TItem* item = ItemOf(NodeOfRow(r)); item && item->Kind <= ikBranch) return r;
    return nullptr;
}

} // namespace

bool TBlockManForPrice::CopyScheme(TGrid* List) {
    if (!List || !NodeOfRow(List->FocusedNode())) return Fail("没有可复制的清单");
    return WritePriceSwap(List);
}

// The grid argument is not used: CollectTargets takes its rows from the tree manager's own grid.
// ApplyScheme reads the scheme from BlockTree, so a failed read has to end here.
bool TBlockManForPrice::PasteSchemeFromFile(TGrid*, int Mode, bool ApplyRecord) {
    if (!ReadFile(PriceSwapFile())) return false;
    return ApplyScheme(Mode, ApplyRecord);
}

bool TBlockManForPrice::ApplySchemeFrom(rtl::TStream* Stream, int Mode, bool ApplyRecord) {
    if (!Stream) return Fail("没有组价方案");
    // The scheme is read from the start wherever the caller left the stream.
    Stream->SetPosition(0);
    if (!ReadBlock(*Stream)) return false;
    return ApplyScheme(Mode, ApplyRecord);
}

// Depth first in row order, relying on the numeric order of the kinds: lower than ikBQ is
// descended into, ikBQ itself is taken without looking below it, and higher kinds are ignored. A
// row without an item is skipped together with its subtree.
void TBlockManForPrice::WalkTargets(TRow* Row, std::vector<TRow*>& Targets) {
    for (int i = 0; i < Row->Count(); ++i) {
        TRow* child = Row->Items(i);
        const TItem* item = ItemOf(NodeOfRow(child));
        if (!item) continue;
        if (item->Kind == ikBQ)
            Targets.push_back(child);
        else if (item->Kind < ikBQ)
            WalkTargets(child, Targets);
    }
}

// Mode 0 starts at the top row, 1 at the branch around the focused row, 2 takes the context row
// alone and 3 the selected rows. False means there was no valid starting point; true may still
// come with empty Targets, and then nothing is applied. Codes is filled in modes 0 and 1 only.
bool TBlockManForPrice::CollectTargets(int Mode, std::vector<TRow*>& Targets, TCodes& Codes) {
    TBQTreeMan& man = *TreeMan();
    TGrid* grid = man.TreeList;
    if (!grid) return false;
    const auto start = [&](TRow* row) {
        const TItem* item = ItemOf(NodeOfRow(row));
        if (!item) return false;
        if (item->Kind == ikBQ)
            Targets.push_back(row);
        else if (item->Kind < ikBQ)
            WalkTargets(row, Targets);
        return true;
    };
    const auto fillCodes = [&] {
        rtl::TStringList codes;
        man.GetSelectedBqCodes(codes);
        for (int i = 0; i < codes.Count(); ++i)
            Codes.push_back(codes[i]);
    };
    switch (Mode) {
    case 0:
        fillCodes();
        return start(grid->TopNode());
    case 1: {
        TRow* branch = BranchRowOf(man.FocusedRow.Get());
        if (!branch) return false;
        fillCodes();
        return start(branch);
    }
    case 2: {
        TRow* row = man.ContextRow.Get();
        const TItem* item = ItemOf(NodeOfRow(row));
        const TItem* root = ItemOf(BlockTree->Top(0));
        // In effect both the context row and the scheme's root must be bill items.
        if (!item || !root || item->Kind != root->Kind || item->Kind != ikBQ) return false;
        Targets.push_back(row);
        return true;
    }
    case 3:
        // The result of start is dropped on purpose of the loop: a selected row without an item is
        // skipped and does not refuse the whole selection.
        for (TRow* row : grid->SelectedNodes())
            start(row);
        return true;
    default:
        return true;
    }
}

// Every refusal comes before the first target is touched, and the counter is reset ahead of them,
// so a refused call reports zero applied items.
bool TBlockManForPrice::ApplyScheme(int Mode, bool ApplyRecord) {
    appliedCount_ = 0;
    TBQTreeMan* man = TreeMan();
    if (!man || !man->ContextItem || BlockTree->TopCount() == 0) return Fail("没有可应用的组价方案");
    TNode* root = BlockTree->Top(0);
    const TItem* rootItem = ItemOf(root);
    if (!rootItem) return Fail("没有可应用的组价方案");
    if (!LibraryAllows()) return Fail("组价方案所用的库不能在本工程中使用");
    std::vector<TRow*> targets;
    TCodes codes;
    if (!CollectTargets(Mode, targets, codes)) return Fail("没有应用组价方案的位置");
    // A bill item reached twice (selected and below a selected division) takes it once.
    std::vector<TRow*> unique;
    for (TRow* row : targets)
        if (std::find(unique.begin(), unique.end(), row) == unique.end()) unique.push_back(row);
    // References are held because applying the scheme to one target deletes and refills rows while
    // later targets still wait. A row that has no item at its turn is skipped.
    std::vector<treelist::TNodeRef> refs(unique.begin(), unique.end());
    for (treelist::TNodeRef& ref : refs) {
        TRow* row = ref.Get();
        const TItem* item = ItemOf(NodeOfRow(row));
        if (!item) continue;
        // Modes 0 and 1 gather whole subtrees, so they are narrowed to the selected codes; modes 2
        // and 3 take the rows as collected.
        if ((Mode == 0 || Mode == 1) && std::find(codes.begin(), codes.end(), item->Code) == codes.end())
            continue;
        // A target that returns false is just not counted and the loop goes on; only a failed
        // command ends it.
        if (ApplyToTarget(row, root)) ++appliedCount_;
        if (man->CommandFailed()) return Fail({});
    }
    // rootItem points into the block, so the conditions have to be recorded before ClearBlock.
    if (ApplyRecord)
        man->ApplySchemeConditions(rootItem->Code, rootItem->Name, rootItem->AttrText, rootItem->ContentText,
                                   rootItem->Unit, rootItem->Remark, 0, 0, 0,
                                   static_cast<std::uint8_t>(Mode));
    man->FillDetailList();
    ClearBlock();
    return !man->CommandFailed();
}

// Replaces the composition of one target. The import maps and sums belong to a single target, so
// they are cleared on entry as well as at the end; an early return may leave entries behind.
bool TBlockManForPrice::ApplyToTarget(TRow* Target, TNode* Root) {
    TBQTreeMan& man = *TreeMan();
    TNode* node = NodeOfRow(Target);
    TItem* item = ItemOf(node);
    const TItem* rootItem = ItemOf(Root);
    if (!item || !rootItem || !man.Tree) return false;
    const bool expanded = Target->Expanded();
    treelist::TNodeRef target(Target);
    ImportedResSums.clear();
    ImportStrMap.clear();
    ImportObjMap.clear();
    ResImported = false;

    // The target takes the scheme root's direct-entry flag; switching back clears its typed
    // price, switching to direct entry takes the root's price.
    if (item->DirectFlag != rootItem->DirectFlag) {
        if (!man.SetRowDirect(Target, rootItem->DirectFlag)) return false;
        // Switching the flag can cost the target its row, hence the check, and the item is fetched
        // again from the node.
        if (!target) return false;
        item = ItemOf(node);
        if (rootItem->DirectFlag) {
            item->Price = rootItem->Price;
            item->Total = man.RoundTotal(item->Price * item->Quantity);
            if (!man.SaveOrFail(item)) return false;
        }
    }

    std::vector<TNode*> changed;
    TNodeList recalc;
    if (!man.DeleteChildren(node, recalc)) {
        if (!man.CommandFailed()) common::ShowErrorMsg(kDeleteFailed);
        return false;
    }
    // The target joins the nodes affected by the deletion, so it is recalculated even if the
    // scheme has no children.
    changed.assign(recalc.begin(), recalc.end());
    changed.push_back(node);
    // A target of 50 against a scheme root of 20 gives 2.5. If either quantity is 0 the ratio is
    // 1, which avoids the division and leaves the scheme's quantities unscaled.
    const double ratio =
        item->Quantity == 0 || rootItem->Quantity == 0 ? 1 : item->Quantity / rootItem->Quantity;
    rtl::TStringList ids;
    TNodePairs pairs;
    for (std::size_t i = 0; i < Root->Count(); ++i) {
        TNode* child = Root->Child(i);
        if (!child->Item() || !target) continue;
        PasteBlockNode(man.TreeList, target.Get(), &ids, item->DirectFlag, ResolveCostSys, ratio, pairs,
                       changed, child, static_cast<int>(i), nullptr, node, nullptr);
        if (man.CommandFailed()) return false;
    }
    // The pairs are gathered over all pasted children, so the list is complete only after the
    // loop.
    RelinkPouringRations(pairs);

    bool recalcAll = false;
    if (ResSumModule())
        ResSumModule()->SumImportedResources(ImportedResSums, UseResPrice != 0, recalcAll,
                                             ModuleResIndex(ModuleID()));
    if (recalcAll) {
        man.CalcAll(true, false, false, true);
    } else {
        TNodeList list(changed.begin(), changed.end());
        man.CalcNodeList(list, true, {}, false);
    }
    // Rows are refilled after the recalculation so that they show the final figures, and then the
    // earlier expansion is restored.
    if (target) {
        man.FillChildren(target.Get());
        if (expanded) target.Get()->Expand(false);
    }
    if (OnRationsPasted.Assigned()) OnRationsPasted(ids, 0);
    ImportedResSums.clear();
    ImportStrMap.clear();
    ImportObjMap.clear();
    return !man.CommandFailed();
}

} // namespace quantor
