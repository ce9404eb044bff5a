// Batch changes that keep the tree's shape: the bill libraries of the 08 edition converted to
// the 10 edition, and the quantities of the selected rows scaled by a percentage.
#include "common/Dialogs.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"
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

// Norm items and resource rows of these sub-types (related items, height reductions) are
// never scaled.
bool Unscaled(int SubType) {
    return SubType == iodata::stJDZZRelated || SubType == iodata::stHeightReduce || SubType == 31;
}

// What the scaling walks: bill items and, apart, norm items and resource rows, each once.
struct TScaleLists {
    std::vector<TNode*> Bills, Norms;
    std::unordered_set<const TNode*> Seen;

    void Collect(TNode* Node) {
        const TItem* item = Node ? Node->Item() : nullptr;
        if (!item || !Seen.insert(Node).second) return;
        switch (item->Kind) {
        case ikRoot:
        case ikBranch:
        case ikSubBranch:
        case ikContent:
            for (std::size_t i = 0; i < Node->Count(); ++i)
                Collect(Node->Child(i));
            break;
        case ikBQ:
            Bills.push_back(Node);
            break;
        case ikRation:
        case ikResource:
            if (!Unscaled(item->SubType)) Norms.push_back(Node);
            break;
        default:
            break;
        }
    }
};

// The data nodes of a grid's selected rows, in selection order.
std::vector<TNode*> SelectedNodes(treelist::TdxTreeList* Grid) {
    std::vector<TNode*> nodes;
    if (!Grid) return nodes;
    for (int i = 0; i < Grid->SelectionCount(); ++i)
        if (TNode* node = NodeOfRow(Grid->Selections(i))) nodes.push_back(node);
    return nodes;
}

const char* Library10Of(const std::string& Library08) {
    static const std::pair<const char*, const char*> kMap[] = {{"01061", "QDTJ201001"},
                                                               {"01062", "QDZS201002"},
                                                               {"01063", "QDAZ201003"},
                                                               {"01064", "QDSZ201004"},
                                                               {"01065", "QDYL201005"}};
    for (const auto& [from, to] : kMap)
        if (Library08 == from) return to;
    return nullptr;
}

void CollectBills(TNode* Node, std::vector<TNode*>& Bills) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        TNode* child = Node->Child(i);
        const TItem* item = child->Item();
        if (!item) continue;
        if (item->Kind < ikBQ)
            CollectBills(child, Bills);
        else if (item->Kind == ikBQ)
            Bills.push_back(child);
    }
}

} // namespace

double PercentToFactor(const std::string& Text) {
    const double x = rtl::StrToFloatDef(rtl::Trim(Text), 0) / 100;
    return x >= -1 ? 1 + x : 1;
}

bool TBQTreeManEx::ConvertBQ08To10(treelist::TdxTreeList* Grid) {
    (void)Grid;
    TBQTreeMan* man = TreeMan;
    TNode* root = man ? man->GetRootIoNode() : nullptr;
    if (!root) return false;
    TBQCommandScope cmd(*man, "08清单替换成10清单");
    // The data tree, not the rows the grid holds: bill items under collapsed or unshown rows
    // are converted too.
    std::vector<TNode*> bills;
    CollectBills(root, bills);
    for (TNode* node : bills) {
        TItem* item = node->Item();
        if (!rtl::Trim(item->SourceLib).empty())
            if (const char* to = Library10Of(item->SourceLib)) item->SourceLib = to;
        if (!man->SaveOrFail(item)) return false;
        if (TRow* row = RowOfNode(node)) man->FillRow(row, item);
    }
    if (!cmd.Commit()) return false;
    common::ShowInforMsg("清单更新完成!");
    return true;
}

bool TBQTreeManEx::AdjustQuantities(treelist::TdxTreeList* Grid, double Factor) {
    TBQTreeMan* man = TreeMan;
    if (!man || !Grid) return false;
    TScaleLists lists;
    for (TNode* node : SelectedNodes(Grid))
        lists.Collect(node);
    if (lists.Bills.empty() && lists.Norms.empty()) return false;
    TBQCommandScope cmd(*man, "调整工程量");
    TNodeList changed;
    for (TNode* node : lists.Bills) {
        TItem* item = node->Item();
        item->SetQuantity(man->RoundQty(item->Quantity * Factor));
        man->ApplyBqQuantity(node, false, std::string(), Factor);
        if (man->CommandFailed()) return false;
        if (TRow* row = RowOfNode(node)) man->RefreshCostColumns(row, item);
        changed.push_back(node);
    }
    for (TNode* node : lists.Norms) {
        TItem* item = node->Item();
        // The quantity as the user would type it, in the project's input mode.
        man->SetRationQuantity(node, std::string(), item->Quantity * Factor * man->QtyUnitFactor(item));
        if (man->CommandFailed()) return false;
        man->SyncMainResRows(node, item);
        if (item->SubType == iodata::stJDZZ || item->SubType == iodata::stJDZZAlt)
            man->CollectRelatedRations(node, changed);
        if (TRow* row = RowOfNode(node)) man->RefreshCostColumns(row, item);
        changed.push_back(node);
    }
    man->OnQuantityChanged(nullptr);
    man->CalcNodeList(changed, true, {}, false);
    return cmd.Commit();
}

bool TBQTreeManEx::SyncQuantityExpressions() {
    TBQTreeMan* man = TreeMan;
    TNode* root = man ? man->GetRootIoNode() : nullptr;
    if (!root) return false;
    TBQCommandScope cmd(*man, "同步工程量计算表");
    std::vector<TNode*> nodes{root};
    while (!nodes.empty()) {
        TNode* node = nodes.back();
        nodes.pop_back();
        for (std::size_t i = node->Count(); i-- > 0;)
            nodes.push_back(node->Child(i));
        TItem* item = node->Item();
        if (!item || (item->Kind != ikBQ && item->Kind != ikRation)) continue;
        // The expression holds the quantity as typed: in the plain unit only when the project
        // types quantities so.
        const double typed = man->RoundQty(man->QtyUnitFactor(item) * item->Quantity);
        if (typed == item->Express().GetCalcValue()) continue;
        item->Express().OnlyOneItem(typed);
        if (!man->SaveOrFail(item)) return false;
    }
    return cmd.Commit();
}

} // namespace quantor
