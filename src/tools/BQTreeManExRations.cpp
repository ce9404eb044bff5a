// Batch changes to the resources of many norm items: their consumptions scaled by resource
// type, and every norm item re-extracted from the norm library. The resource-usage side makes
// each change (OnResRecChanged, OnReplaceRation); these walks choose the items, refresh their
// rows and recalculate.
#include "common/Dialogs.h"
#include "common/ProcessDialog.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "suite/LibraryModule.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"

#include <unordered_set>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;
using TRow = treelist::TdxTreeListNode;

// Norm items and resource rows of these subtypes are left out of the consumption scaling even when
// they are selected.
bool Unscaled(int SubType) {
    return SubType == iodata::stJDZZRelated || SubType == iodata::stHeightReduce || SubType == 31;
}

// Norm items and resource rows at or below a node, descending through every row above them.
void CollectConsumers(TNode* Node, std::vector<TNode*>& List, std::unordered_set<const TNode*>& Seen) {
    const TItem* item = Node ? Node->Item() : nullptr;
    if (!item) return;
    // Rows up to ikContent are only containers and are walked through. The walk stops at a norm
    // item and does not list its children, so its resources are not scaled a second time beside
    // it.
    if (item->Kind <= ikContent) {
        for (std::size_t i = 0; i < Node->Count(); ++i)
            CollectConsumers(Node->Child(i), List, Seen);
    } else if ((item->Kind == ikRation || item->Kind == ikResource) && !Unscaled(item->SubType) &&
               Seen.insert(Node).second) {
        // Selections can overlap, for example a division and a norm item inside it. Seen lets the
        // item in once; otherwise a factor of 1.1 would act twice and give 1.21.
        List.push_back(Node);
    }
}

// Norm items below a node (not fee rows), each once.
void CollectNorms(TNode* Node, std::vector<TNode*>& List) {
    const TItem* item = Node ? Node->Item() : nullptr;
    if (!item) return;
    if (item->Kind <= ikContent) {
        for (std::size_t i = 0; i < Node->Count(); ++i)
            CollectNorms(Node->Child(i), List);
    } else if (item->Kind == ikRation && item->SubType < iodata::stAddiFee) {
        List.push_back(Node);
    }
}

// Shows the manager's progress dialog for the re-extraction and closes it however it ends.
class TExtractProgress {
public:
    // Up to 8 norm items run without a dialog, and a null Dialog has the same effect. For 20 items
    // the maximum is 20 / 8 + 3 = 5; the bar starts at 1 and steps after items 8 and 16, so it
    // does not fill up before the work ends.
    TExtractProgress(common::TProcessDialog* Dialog, std::size_t Count)
        : dialog_(Count > 8 ? Dialog : nullptr) {
        if (!dialog_) return;
        dialog_->SetTitle("所有定额进行重提...");
        dialog_->SetInfo("正在重提...");
        dialog_->SetMax(static_cast<int>(Count / 8 + 3));
        dialog_->SetPosition(1);
        dialog_->Show();
    }
    ~TExtractProgress() {
        if (dialog_) dialog_->Close();
    }
    TExtractProgress(const TExtractProgress&) = delete;
    TExtractProgress& operator=(const TExtractProgress&) = delete;
    // After the Done-th norm item: one step after every eighth.
    void Done(std::size_t Done) {
        if (dialog_ && Done % 8 == 0) dialog_->StepBy();
    }

private:
    common::TProcessDialog* dialog_;
};

} // namespace

// Collects the selected consumers first, adjusts them one by one, then recalculates them together.
// An empty selection returns before a command is opened, so no empty undo step arises.
bool TBQTreeManEx::AdjustConsumption(treelist::TdxTreeList* Grid, const suite::TConsumptionFactors& Factors) {
    TBQTreeMan* man = TreeMan;
    if (!man || !Grid) return false;
    std::vector<TNode*> nodes;
    std::unordered_set<const TNode*> seen;
    for (int i = 0; i < Grid->SelectionCount(); ++i)
        CollectConsumers(NodeOfRow(Grid->Selections(i)), nodes, seen);
    if (nodes.empty()) return false;
    TBQCommandScope cmd(*man, "调整消耗量");
    const bool pouring = GetJDZZKind(man->Options) == 1;
    TNodeList changed;
    for (TNode* node : nodes) {
        TItem* item = node->Item();
        const bool related =
            pouring && (item->SubType == iodata::stJDZZ || item->SubType == iodata::stJDZZAlt);
        if (related)
            if (TRow* row = RowOfNode(node)) man->FocusNode(row);
        // The usage view is brought to this item before its resources are changed, so the order of
        // these calls matters inside the loop.
        man->OnRefreshUsageView(item);
        bool flag = false;
        if (man->OnResRecChanged) man->OnResRecChanged(item, Factors, flag);
        if (man->CommandFailed()) return false;
        changed.push_back(node);
        // Its related norm items are recalculated with it, not adjusted.
        if (related) man->CollectRelatedRations(node, changed);
    }
    man->OnQuantityChanged(nullptr);
    man->CalcNodeList(changed, true, {}, false);
    return cmd.Commit();
}

// Asks first, then replaces each norm item's resources from its library entry at the item's
// present quantity. Everything lies in one command, and a failure on any item returns before
// Commit.
bool TBQTreeManEx::ReextractAllRations() {
    TBQTreeMan* man = TreeMan;
    TNode* root = man ? man->GetRootIoNode() : nullptr;
    if (!root) return false;
    if (common::ShowQueryMsg("是否对当前界面的所有定额进行重提?") == common::mrNo) return false;
    TBQCommandScope cmd(*man, "重提定额消耗量");
    std::vector<TNode*> norms;
    CollectNorms(root, norms);
    TExtractProgress progress(man->ProgressDialog.get(), norms.size());
    TNodeList changed;
    for (std::size_t i = 0; i < norms.size(); ++i) {
        TNode* node = norms[i];
        TItem* item = node->Item();
        man->OnRefreshUsageView(item);
        // GetRationRec below takes only a code, so the item's own library has to be located first.
        if (man->LibraryIntf) man->LibraryIntf->LocateRation(item->SourceLib, item->Code);
        if (man->OnReplaceRation && man->LibraryIntf) {
            iodata::TRationRec rec;
            man->LibraryIntf->GetRationRec(item->Code, rec);
            // An item whose library entry is not found keeps its resources, but it is still
            // synchronised and recalculated with the others.
            if (!rec.Code.empty() && !rec.Library.empty()) {
                bool ok = false;
                man->OnReplaceRation(ok, item, item->Code, iodata::TRatResRecArray{}, item->Quantity, false,
                                     0);
                if (man->CommandFailed()) return false;
                if (ok && !man->SaveOrFail(item)) return false;
            }
        }
        man->SyncMainResRows(node, item);
        if (man->CommandFailed()) return false;
        // A norm item need not have a visible row; the data is changed either way.
        if (TRow* row = RowOfNode(node)) man->FillRow(row, item);
        changed.push_back(node);
        progress.Done(i + 1);
    }
    man->CalcNodeList(changed, true, {}, false);
    man->RecountTree();
    OnCountsChanged(nullptr);
    return cmd.Commit();
}

namespace {

// Serves both as the name of the undo step and as the name of the entry in the root's conversion
// list.
const char* const kSmallAreaCaption = "建筑面积在300m2以下的调整";

// The root's conversion list holds an entry per bill-wide norm-item adjustment applied.
bool MarkAdjusted(TItem& Root, int AdjustID, bool Applied) {
    // Returns whether the root needs saving. The old entry is erased first, so applying adjustment
    // 7 twice leaves one entry with code 7. Cancelling returns true only if an entry was there: a
    // list going from 1 to 0 is saved, one that had none is not.
    auto& list = Root.ConvList().Items;
    const std::string id = std::to_string(AdjustID);
    const auto old = list.size();
    std::erase_if(list, [&](const iodata::TBQConvItem& c) { return c.Code == id; });
    if (Applied) {
        iodata::TBQConvItem entry;
        entry.Code = id;
        entry.Name = kSmallAreaCaption;
        list.push_back(entry);
    }
    return Applied || list.size() != old;
}

} // namespace

// Answers from the root's conversion list alone, which RunSmallAreaAdjust keeps up to date; the
// norm items themselves are not examined.
bool TBQTreeManEx::SmallAreaAdjusted(int AdjustID) const {
    TNode* root = TreeMan ? TreeMan->GetRootIoNode() : nullptr;
    const TItem* item = root ? root->Item() : nullptr;
    if (!item) return false;
    const std::string id = std::to_string(AdjustID);
    for (const iodata::TBQConvItem& c : item->ConvList().Items)
        if (c.Code == id) return true;
    return false;
}

bool TBQTreeManEx::ApplySmallAreaAdjust(int AdjustID, const suite::TAdjustFactors& Factors) {
    return RunSmallAreaAdjust(AdjustID, &Factors);
}

bool TBQTreeManEx::CancelSmallAreaAdjust(int AdjustID) {
    return RunSmallAreaAdjust(AdjustID, nullptr);
}

// Factors choose the direction: a pointer applies the adjustment to every collected norm item,
// null cancels it. Both directions share one walk, so they cover the same kinds of items.
bool TBQTreeManEx::RunSmallAreaAdjust(int AdjustID, const suite::TAdjustFactors* Factors) {
    TBQTreeMan* man = TreeMan;
    TNode* root = man ? man->GetRootIoNode() : nullptr;
    if (!root || !root->Item()) return false;
    TBQCommandScope cmd(*man, kSmallAreaCaption);
    std::vector<TNode*> norms;
    CollectNorms(root, norms);
    TNodeList changed;
    for (TNode* node : norms) {
        TItem* item = node->Item();
        man->OnRefreshUsageView(item);
        // The adjustment view works on the item it shows.
        OnRationAdjustRefresh(item);
        if (Factors)
            OnApplyRationAdjust(AdjustID, *Factors);
        else
            OnCancelRationAdjust(AdjustID);
        // Checked after the adjustment and again after the material rows are synchronised, so a
        // failure stops the walk before the next item is touched.
        if (man->CommandFailed()) return false;
        man->SyncMainResRows(node, item);
        if (man->CommandFailed()) return false;
        if (TRow* row = RowOfNode(node)) man->DoSyncGuiNode(row, node);
        changed.push_back(node);
    }
    // The mark is written only after all norm items went through, within the same command, so
    // undoing the step takes back the mark together with the adjustments.
    if (MarkAdjusted(*root->Item(), AdjustID, Factors != nullptr) && !man->SaveOrFail(root->Item()))
        return false;
    man->CalcNodeList(changed, true, {}, false);
    return cmd.Commit();
}

} // namespace quantor
