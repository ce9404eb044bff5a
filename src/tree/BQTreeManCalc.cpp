// TBQTreeMan: the node-list recalculation that follows every edit, the bottom-up roll-up,
// direct-entry and calculation-base rows, the variables of calculation bases and the
// relation lists that queue dependent rows.
#include "contract/IntfBQ.h"
#include "iodata/BQItemTable.h"
#include "rtl/Utf8.h"
#include "suite/FeeCalcModule.h"
#include "tree/BQCalcRules.h"
#include "tree/BQDamage.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;

// The divisions whose fee lines the fee module computes.
bool IsFeeDivisionCode(const std::string& code) {
    return code == "QTCSF" || code == "AQFHWMSG";
}

// The pending nodes of one CalcNodeList run, processed deepest first and, at equal depth, in
// tree order. The tree-order key of a node (its path of sibling indexes) is computed once per
// run, so a re-sort costs no walk of the whole tree.
class TCalcQueue {
public:
    bool Contains(TNode* node) const { return pending_.count(node) > 0; }
    bool Empty() const { return items_.empty(); }
    // False when the node is already pending. The node's place is taken from its depth
    // (CalcLevel) and its position in the tree as they are now: deepest first, ties top to
    // bottom.
    bool Push(TNode* node) {
        if (!node || pending_.count(node)) return false;
        pending_.emplace(node, items_.insert(TKey{node->CalcLevel, PathOf(node), node}).first);
        return true;
    }
    TNode* Front() const { return items_.begin()->Node; }
    void PopFront() {
        pending_.erase(items_.begin()->Node);
        items_.erase(items_.begin());
    }
    // The queue keeps its order as nodes come in; nothing to do (kept for the callers' rhythm).
    void Sort() {}
    // The node's depth becomes Level; a pending node takes its new place.
    void SetLevel(TNode* node, int Level) {
        node->CalcLevel = Level;
        auto found = pending_.find(node);
        if (found == pending_.end() || found->second->Level == Level) return;
        TKey key = *found->second;
        items_.erase(found->second);
        key.Level = Level;
        found->second = items_.insert(std::move(key)).first;
    }

private:
    struct TKey {
        int Level;
        std::vector<int> Path;
        TNode* Node;
        bool operator<(const TKey& o) const {
            if (Level != o.Level) return Level > o.Level;
            if (Path != o.Path) return Path < o.Path;
            return std::less<TNode*>()(Node, o.Node);
        }
    };
    static std::vector<int> PathOf(TNode* node) {
        std::vector<int> path;
        for (TNode* n = node; n; n = n->Parent())
            path.push_back(n->Index());
        std::reverse(path.begin(), path.end());
        return path;
    }

    std::set<TKey> items_;
    std::unordered_map<TNode*, std::set<TKey>::iterator> pending_;
};

// Restores the calculation-base owner when an evaluation ends, also by an exception.
class TCalcBaseOwnerScope {
public:
    TCalcBaseOwnerScope(TBQTreeMan& man, iodata::TBQItem* item) : man_(man) {
        man_.CalcBaseOwnerID = item->ID;
        man_.CalcBaseOwner = item;
    }
    ~TCalcBaseOwnerScope() { man_.CalcBaseOwner = nullptr; }
    TCalcBaseOwnerScope(const TCalcBaseOwnerScope&) = delete;
    TCalcBaseOwnerScope& operator=(const TCalcBaseOwnerScope&) = delete;

private:
    TBQTreeMan& man_;
};

// Walks the children of a node that has children and is not a norm item: collected norm
// items and resource rows are added; rows of kind 4 and above that have children (other than
// norm items) are walked the same way.
template <typename AddRow> void SumNested(const TNode* node, const AddRow& add) {
    for (std::size_t i = 0; i < node->Count(); ++i) {
        const TNode* child = node->Child(i);
        const iodata::TBQItem* item = child->Item();
        if (!item || item->NotCollect) continue;
        if (child->HasChildren() && item->Kind != ikRation) {
            if (item->Kind >= ikContent) SumNested(child, add);
        } else if (IsRationKind(item->Kind)) {
            add(item);
        }
    }
}

} // namespace

int TBQTreeMan::FeeOwnerModuleID() const {
    return Owner ? Owner->GetModuleID() : 0;
}

// ---------------------------------------------------------------------------------------
// Node-list recalculation

bool TBQTreeMan::CalcNodeList(TNodeList& List, bool SecondPass, const TCalcProgress& OnProgress,
                              bool ResolveCostSys) {
    if (List.empty()) return false;
    TBQRefreshScope refresh(*this);
    std::optional<treelist::TUpdateGuard> billUpdate, detailUpdate;
    if (TreeList) billUpdate.emplace(*TreeList);
    if (DetailList) detailUpdate.emplace(*DetailList);

    for (TNode* node : CalcBaseItems)
        node->RelationQueued = false;

    TCalcQueue queue;
    for (TNode* node : List) {
        if (!node) continue;
        node->CalcLevel = node->Level();
        queue.Push(node);
    }
    List.clear();
    queue.Sort();

    int n = 0;
    TNodeList related;
    while (!queue.Empty()) {
        TNode* node = queue.Front();
        TNode* parent = node->Parent();
        if (parent) queue.SetLevel(parent, parent->Level());
        TItem* item = node->Item();
        if (item && item->Kind == ikRoot) break;
        if (item) {
            if (item->DirectFlag) {
                if (item->CalcBase.empty()) {
                    CalcDirectItemAndShow(item, nullptr, true);
                } else {
                    CalcBaseItem(item, nullptr, true);
                    node->RelationQueued = true;
                }
            } else if (item->Kind >= ikBranch && item->Kind <= ikContent) {
                SumNode(node, 0, true);
            } else if (IsRationKind(item->Kind)) {
                CalcRationAndShow(nullptr, item, ResolveCostSys);
                SaveOrFail(item);
            }
        }
        queue.PopFront();

        bool appended = false;
        if (parent && parent->CalcLevel > 0 && !queue.Contains(parent)) appended = queue.Push(parent);
        if (item) {
            related.clear();
            CollectRelations(item, related);
            for (TNode* dependent : related) {
                // A row that never took part in a run has no recorded depth yet: without one
                // it would sort after its own ancestors and miss this run's sums.
                if (dependent->CalcLevel <= 0) dependent->CalcLevel = dependent->Level();
                appended = queue.Push(dependent) || appended;
            }
        }
        if (appended) queue.Sort();
        ++n;
        OnProgress(0, n);
    }

    SumNode(GetRootIoNode(), 2, true);
    if (SecondPass) CalcAllRelations();
    return true;
}

int TBQTreeMan::CollectRelations(TItem* Item, TNodeList& List) {
    if (!Item) return 0;
    const iodata::TBqRelationStream& relations = Item->Relations();
    if (relations.IDs.empty()) return 0;
    int count = 0;
    for (TNode* node : CalcBaseItems) {
        if (node->RelationQueued || relations.IndexOf(node->ID()) < 0) continue;
        List.push_back(node);
        node->RelationQueued = true;
        ++count;
    }
    return count;
}

void TBQTreeMan::CalcAllRelations() {
    TNodeList list(CalcBaseItems.begin(), CalcBaseItems.end());
    CalcNodeList(list, false, {}, false);
}

void TBQTreeMan::CollectRelatedRations(TNode* Node, TNodeList& List) {
    OnCollectRelatedRations(Node, List);
}

bool TBQTreeMan::CalcCurrent() {
    TNodeList list;
    if (FocusedNode) list.push_back(FocusedNode);
    CalcNodeList(list, true, {}, false);
    return true;
}

// ---------------------------------------------------------------------------------------
// Roll-up

void TBQTreeMan::SumNode(TNode* Node, int Mode, bool Save) {
    if (!Node) return;
    TItem* item = Node->Item();
    if (!item) return;
    TNode* parent = Node->Parent();
    const int kind = item->Kind;
    if (kind > ikContent) {
        if (parent) SumNode(parent, Mode, true);
        return;
    }
    if (KeepsStoredFiguresOf(Node)) {
        // A damaged item, and a row that sums one, keep their stored figures.
        if (Mode != 0 && parent && (Mode == 2 || (Mode == 1 && parent->Level() > 0)))
            SumNode(parent, Mode, true);
        return;
    }
    iodata::TCostCalcStream& cost = item->CostCalc();
    if (kind == ikContent && !Node->HasChildren()) {
        cost.CalcTree.Clear();
        cost.Zero();
    } else if (kind == ikSubBranch) {
        if (!cost.CalcTree.Empty())
            cost.Zero();
        else
            ResolveCostSysID(item, false);
    } else {
        // The sums below add into the record: it starts from zero every time, fee tree
        // included, or each roll-up would add the children once more.
        const bool hadFeeTree = !cost.CalcTree.Empty();
        cost.Zero();
        ZeroCalcTreeValues(cost.CalcTree);
        if (!hadFeeTree) ResolveCostSysID(item, false);
    }

    double t = 0, p = 0;
    double q = RoundQty(item->Quantity);
    // The children's fee lines merge into this one tree: its codes are looked up by hash.
    TCalcTreeIndex index(cost.CalcTree);
    switch (kind) {
    case ikContent:
        q = 1;
        for (std::size_t i = 0; i < Node->Count(); ++i)
            SumChildren(Node->Child(i), item, q, t, p, index);
        item->Total = RoundTotal(t);
        break;
    case ikBQ: {
        if (KeepReduceLast) CalcHeightReduce(Node, false);
        if (KeepAddiFeeLast) UpdateRatAddiFeeNode(Node, false);
        for (std::size_t i = 0; i < Node->Count(); ++i)
            SumChildren(Node->Child(i), item, q, t, p, index);
        const TBillSums sums = BillItemSums(
            item->SubType == iodata::stPriceLocked, UnitPriceMode, TotalMode, t, p, q, item->Price,
            [this](double v) { return RoundPrice(v); }, [this](double v) { return RoundTotal(v); });
        item->SetPrice(sums.Price);
        item->Total = sums.Total;
        break;
    }
    case ikRoot:
    case ikBranch:
        if (kind == ikRoot) {
            if (KeepReduceLast) CalcHeightReduce(Node, true);
            if (KeepAddiFeeLast) UpdateRatAddiFeeNode(Node, true);
        }
        SumDirectChildren(Node, item, t, index);
        item->Total = RoundTotal(t);
        break;
    default: // sub-division: only its record was prepared
        return;
    }

    // The fee module writes the fee lines of a fee division and of the root into the cost
    // record: such an item is saved once they are in, or a reload (an undo, the next session)
    // would lose them.
    const bool divisionFees = kind == ikBranch && FeeIntf && IsFeeDivisionCode(item->Code);
    const bool rootFees = kind == ikRoot && Mode == 2 && FeeIntf;
    if (Save && !divisionFees && !rootFees) SaveOrFail(item);
    MarkChanged(item);

    if (Mode != 0 && parent && (Mode == 2 || (Mode == 1 && parent->Level() > 0))) SumNode(parent, Mode, true);

    if (divisionFees)
        FeeIntf->CalcBranchFees(FeeOwnerModuleID(), &item->CostCalc(), &RefFeeTree, true, item->Total,
                                item->Code);
    if (rootFees) {
        CalcNotCollectItems();
        FeeIntf->CalcBranchFees(FeeOwnerModuleID(), &item->CostCalc(), &RefFeeTree, true, item->Total, "");
    }
    if (Save && (divisionFees || rootFees)) SaveOrFail(item);
}

void TBQTreeMan::SumChildren(TNode* Child, TItem* B, double Q, double& T, double& P, TCalcTreeIndex& Index) {
    const TItem* item = Child ? Child->Item() : nullptr;
    if (!item || !B) return;
    const TTotalRounding round = TotalRounding();
    iodata::TCostCalcStream& cost = B->CostCalc();
    auto add = [&](const TItem* r) {
        T += r->Total;
        P += DerivePrice(Q, r->Total);
        const iodata::TCostCalcStream& child = r->CostCalc();
        SumCostAmounts(cost, child, r->Kind >= ikRation ? r->Quantity : 1.0, round);
        MergeCalcTree(cost.CalcTree, Index, child.CalcTree, r->Quantity, round);
    };
    if (!Child->HasChildren() || item->Kind == ikRation) {
        if (item->NotCollect || !IsRationKind(item->Kind)) return;
        add(item);
    } else {
        SumNested(Child, add);
    }
}

void TBQTreeMan::SumDirectChildren(TNode* Node, TItem* D, double& T, TCalcTreeIndex& Index) {
    if (!Node || !D) return;
    const TTotalRounding round = TotalRounding();
    iodata::TCostCalcStream& cost = D->CostCalc();
    std::vector<const TItem*> children;
    if (TBQChildSums* sums = WideSumsOf(Node, children); sums && sums->Sum(children, cost, Index, T, round))
        return;
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        const TItem* child = Node->Child(i)->Item();
        if (!child || child->NotCollect || child->Kind < ikBranch || child->Kind > ikResource) continue;
        T += child->Total;
        const iodata::TCostCalcStream& sums = child->CostCalc();
        const double factor = child->Kind < ikRation ? 1.0 : child->Quantity;
        SumCostAmounts(cost, sums, factor, round);
        MergeCalcTree(cost.CalcTree, Index, sums.CalcTree, factor, round);
    }
}

TBQChildSums* TBQTreeMan::WideSumsOf(const TNode* Node, std::vector<const TItem*>& Children) {
    if (WideSumsFrom == 0 || Node->Count() < WideSumsFrom) {
        if (!childSums_.empty()) childSums_.erase(Node);
        return nullptr;
    }
    Children.resize(Node->Count());
    for (std::size_t i = 0; i < Children.size(); ++i)
        Children[i] = Node->Child(i)->Item();
    std::unique_ptr<TBQChildSums>& sums = childSums_[Node];
    if (!sums) sums = std::make_unique<TBQChildSums>();
    return sums.get();
}

bool TBQTreeMan::KeepsStoredFiguresOf(const TNode* Node) {
    std::vector<const TItem*> children;
    TBQChildSums* sums = Node ? WideSumsOf(Node, children) : nullptr;
    if (!sums) return KeepsStoredFigures(Node);
    const TItem* item = Node->Item();
    return (item && item->Damaged()) || sums->AnyDamaged(children);
}

void TBQTreeMan::AddCostOf(TItem* Parent, const TItem* Child) {
    if (!Parent || !Child) return;
    const double factor = Child->Kind >= ikRation ? Child->Quantity : 1.0;
    SumCostAmounts(Parent->CostCalc(), Child->CostCalc(), factor, TotalRounding());
}

void TBQTreeMan::AddCalcTree(iodata::TCalcTree& Dest, const iodata::TCalcTree& Source, double Factor) {
    MergeCalcTree(Dest, Source, Factor, [this](double v) { return RoundTotal(v); });
}

void TBQTreeMan::AddCalcTreeNodes(iodata::TCalcTree& DestTree, iodata::TCalcNode& Dest,
                                  const iodata::TCalcNode& Source, double Factor) {
    MergeCalcTreeNodes(DestTree, Dest, Source, Factor, [this](double v) { return RoundTotal(v); });
}

// ---------------------------------------------------------------------------------------
// Direct-entry and calculation-base rows

bool TBQTreeMan::CalcDirectItem(TItem* Item, bool Save) {
    if (!Item || Item->Damaged()) return false; // a damaged item keeps its stored figures
    Item->Total = DirectItemTotal(RoundQty(Item->Quantity), Item->Price, Item->Rate,
                                  [this](double v) { return RoundTotal(v); });
    if (Item->CostSysID != 0) {
        Item->CostSysID = 0;
        ResolveCostSysID(Item, false);
    } else {
        Item->CostCalc().Zero();
    }
    if (Item->DirectFlag) Item->CostCalc().DirectAmount = Item->Total;
    return Save ? SaveOrFail(Item) : true;
}

bool TBQTreeMan::CalcDirectItemAndShow(TItem* Item, TRow*, bool Save) {
    const bool result = CalcDirectItem(Item, Save);
    MarkChanged(Item);
    return result;
}

void TBQTreeMan::CalcBaseItem(TItem* Item, TRow*, bool Save) {
    if (!Item || Item->Damaged()) return; // a damaged item keeps its stored figures
    double value = 0;
    {
        TCalcBaseOwnerScope owner(*this, Item);
        // A base that cannot be read whole keeps the quantity it has.
        if (!EvalCalcBase(Item, value)) value = Item->Quantity;
    }
    Item->SetQuantity(RoundQty(value));
    CalcDirectItemAndShow(Item, nullptr, Save);
}

bool TBQTreeMan::EvalCalcBase(TItem* Item, double& Value) {
    if (!Item || !Parser) return false;
    // The parser reads MAX(a,b) as a term, so the whole base is evaluated.
    return Parser->Calc(rtl::AsciiUpper(rtl::Trim(Item->CalcBase)), Value);
}

void TBQTreeMan::GetVarValue(double& Value, bool&, const std::string& Name) {
    Value = 0;
    if (Name == "RATE" && CalcBaseOwner) {
        Value = CalcBaseOwner->Rate / 100;
        return;
    }
    for (TNode* node : RefItems) {
        TItem* item = node->Item();
        if (!item || item->RefCode != Name) continue;
        Value = item->Total;
        if (CalcBaseOwner && item->Relations().AddRation(CalcBaseOwnerID) >= 0) {
            iodata::TBQItemTable* table = ItemTable ? ItemTable : item->ItemTable();
            if (table && !table->SaveRelation(*item)) FailCommand({});
        }
        return;
    }
}

double TBQTreeMan::GetVarValueByName(const std::string& Name) {
    double value = 0;
    bool go = true;
    GetVarValue(value, go, Name);
    return value;
}

void TBQTreeMan::GetRangeValue(double&, int, int) {}

void TBQTreeMan::AdjustNumberValue(double&, const std::string&) {}

bool TBQTreeMan::CalcNotCollectItems() {
    const std::vector<TNode*> nodes = NotCollectItems.Items();
    for (TNode* node : nodes) {
        TItem* item = node->Item();
        if (!item) continue;
        if (!item->DirectFlag)
            SumNode(node, 0, true);
        else if (!item->CalcBase.empty())
            CalcBaseItem(item, nullptr, true);
    }
    return true;
}

} // namespace quantor
