// TBQTreeMan: the cell commits that change values and so recalculate: quantities (with the
// scaling of a bill item's norm items and the road-kilometre divisions), calculation bases,
// prices, ceilings, rates, fee methods and reference codes.
#include "common/Dialogs.h"
#include "frame/AppFuncs.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"
#include "tree/BQColumns.h"
#include "tree/BQCommitRules.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;
using TRow = treelist::TdxTreeListNode;

constexpr const char* kRoadKmUnit = "公路公里";

TItem* ParentItemOf(const TNode* node) {
    const TNode* parent = node ? node->Parent() : nullptr;
    return parent ? parent->Item() : nullptr;
}

double NumberOf(const std::string& text) {
    return rtl::StrToFloatDef(rtl::Trim(text), 0);
}

// Branch-quantity saving of the bill table while it lives, off again afterwards.
class TBranchQtySaveScope {
public:
    explicit TBranchQtySaveScope(iodata::TBQItemTable* table) : table_(table) {
        if (table_) table_->SetOnlySaveBranchQty(true);
    }
    ~TBranchQtySaveScope() {
        if (table_) table_->SetOnlySaveBranchQty(false);
    }
    TBranchQtySaveScope(const TBranchQtySaveScope&) = delete;
    TBranchQtySaveScope& operator=(const TBranchQtySaveScope&) = delete;

private:
    iodata::TBQItemTable* table_;
};

// Every node below the node, depth first in child order.
void CollectDescendants(TNode* node, std::vector<TNode*>& out) {
    for (std::size_t i = 0; node && i < node->Count(); ++i) {
        TNode* child = node->Child(i);
        out.push_back(child);
        CollectDescendants(child, out);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Quantities

void TBQTreeMan::ShowQuantity(TRow* Row, const TItem* Item) {
    if (Item) SetCell(Row, bqcol::Quantity, FormatQty(Item->Quantity));
}

double TBQTreeMan::StoredQuantityOf(const TItem& Item, double Value) const {
    // A direct-entry row keeps the value as typed; a norm item or resource row stores it per
    // unit as SetItemQuantity does; the rows of the resource side by their unit's factor.
    if (Item.DirectFlag) return Value;
    if (IsRationKind(Item.Kind)) return PerUnitQuantity(Value, QtyDigits, QtyUnitFactor(&Item));
    return RoundQty(Value / PositiveUnitFactor(Item.Unit));
}

double TBQTreeMan::DisplayUnitFactor(const TItem& Item) const {
    const double factor = QtyUnitFactor(&Item);
    return factor != 0 ? factor : 1;
}

void TBQTreeMan::CommitQuantityCell(TRow* Row, bool KeepExpr) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    const double old = item->Quantity;
    std::string exprText;
    const double value = ReadQuantityText(CommitCellText(Row, bqcol::Quantity), QtyParser.get(), exprText);

    if (item->Kind >= ikRation && StoredQuantityOf(*item, value) == old) {
        ShowQuantity(Row, item);
        return;
    }

    if (item->DirectFlag) {
        item->SetQuantity(value);
        ShowQuantity(Row, item);
        item->Express().OnlyOneItem(value);
        if (!CalcBaseToTotal) {
            item->CalcBase.clear();
            SetCell(Row, bqcol::CalcBase, std::string());
        }
        SaveOrFail(item);
        RecalcNode(node);
        OnQuantityChanged(Row);
        return;
    }

    switch (item->Kind) {
    case ikBranch:
        item->SetQuantity(value);
        ShowQuantity(Row, item);
        SaveOrFail(item);
        SetRoadKmQuantity(item->Unit, value);
        break;
    case ikBQ: {
        const bool hasChildren = node->HasChildren();
        if (value == 0 && hasChildren && common::ShowQueryMsg("确实要清除工程量吗？") != common::mrYes) {
            ShowQuantity(Row, item);
            return;
        }
        double ratio = QuantityRatio(old, value);
        item->SetQuantity(value);
        ShowQuantity(Row, item);
        if (value == 0 && hasChildren && common::ShowQueryMsg("是否清空子目工程量？") != common::mrYes)
            ratio = 1;
        if (ratio == 0 && value != 0) ratio = 1;
        ApplyBqQuantity(Row, KeepExpr, exprText, ratio);
        OnQuantityChanged(Row);
        break;
    }
    case ikRation:
    case ikResource: {
        SetRationQuantity(Row, exprText, value);
        // A quantity the resource side refused shows as the item has it.
        ShowQuantity(Row, item);
        TNodeList list;
        if (!item->RefCode.empty()) list.push_back(node);
        if (node->Parent()) list.push_back(node->Parent());
        CollectRelatedRations(node, list);
        CalcNodeList(list, true, {}, false);
        OnQuantityChanged(Row);
        break;
    }
    case ikMainRes:
        CommitMainResQuantity(Row, node, item, old, value);
        break;
    default:
        ShowQuantity(Row, item); // kinds without a quantity of their own
        break;
    }
}

void TBQTreeMan::CommitMainResQuantity(TRow* Row, TNode* Node, TItem* Item, double Old, double Value) {
    TItem* ration = ParentItemOf(Node);
    if (OnResQuantityEdit && ration) {
        const double passed = MainResAsXHL ? Value * ration->Quantity : Value;
        Item->SetQuantity(Value);
        bool ok = false;
        OnResQuantityEdit(this, ration, Item->Code, passed, ok);
        if (ok)
            SaveOrFail(Item);
        else
            Item->SetQuantity(Old);
    }
    ShowQuantity(Row, Item);
}

void TBQTreeMan::ApplyBqQuantity(TRow* Row, bool KeepExpr, const std::string& ExprText, double Ratio) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!GetNodeItem(Row, node, item)) return;
    KeepQtyExpr = false;
    TNodeList queue;
    if (GetQtySync(Options)) {
        for (std::size_t i = 0; i < node->Count(); ++i) {
            TNode* child = node->Child(i);
            const TItem* childItem = child->Item();
            if (!childItem) continue;
            if (childItem->Kind == ikContent) {
                for (std::size_t k = 0; k < child->Count(); ++k)
                    ScaleRationQuantity(child->Child(k), Ratio, false, child, queue);
                queue.push_back(child);
            } else if (IsRationKind(childItem->Kind)) {
                ScaleRationQuantity(child, Ratio, true, child, queue);
            }
        }
    }
    if (KeepExpr) {
        if (!ExprText.empty())
            item->Express().OnlyOneItem(item->Quantity, ExprText);
        else
            item->Express().OnlyOneItem(item->Quantity);
    }
    SaveOrFail(item);
    queue.push_back(node);
    CalcNodeList(queue, true, {}, false);
}

void TBQTreeMan::ScaleRationQuantity(TNode* Node, double Ratio, bool UnderBill, TNode* QueueNode,
                                     TNodeList& Queue) {
    TItem* item = Node ? Node->Item() : nullptr;
    if (!item || !IsRationKind(item->Kind)) return;
    const int subType = item->SubType;
    // Pouring-related and reduction items follow their own rules and fee items their base:
    // they are recomputed, not scaled.
    if (subType == iodata::stJDZZRelated || subType == iodata::stHeightReduce ||
        subType == iodata::stHeightReduceEx || !item->RefCode.empty()) {
        Queue.push_back(QueueNode);
        return;
    }
    if (subType >= iodata::stAddiFee) return;

    // The new quantity in the units the user types; a norm item without quantity
    // expressions is scaled from its quantity (its expression total would be 0).
    double quantity = 0;
    if ((UnderBill && item->Quantity != 0) || item->Express().GetCount() == 0)
        quantity = item->Quantity * Ratio * DisplayUnitFactor(*item);
    else
        quantity = item->Express().GetCalcValue() * Ratio;
    SetItemQuantity(item, quantity, false, std::string());
    SyncMainResRows(Node, item);
    RefreshCostColumns(RowOfNode(Node), item);
    if (subType == iodata::stJDZZ || subType == iodata::stJDZZAlt) CollectRelatedRations(Node, Queue);
}

bool TBQTreeMan::SetRationQuantity(TRow* Row, const std::string& ExprText, double Quantity) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!GetNodeItem(Row, node, item)) return false;
    if (SetItemQuantity(item, Quantity, false, ExprText)) {
        SyncMainResRows(node, item);
        RefreshCostColumns(Row, item);
    }
    return false;
}

void TBQTreeMan::SetRoadKmQuantity(const std::string& Unit, double Quantity) {
    if (Unit != kRoadKmUnit || !Tree) return;
    if (common::ShowQueryMsg("是否将所有单位等于\"公路公里\"的项目的工程量都设为该值?") != common::mrYes)
        return;
    TBranchQtySaveScope branchQty(ItemTable ? ItemTable : Tree->ItemTable());
    std::vector<TNode*> nodes;
    Tree->ToList(nodes);
    for (TNode* node : nodes) {
        TItem* item = node->Item();
        if (!item || item->Kind != ikBranch || item->Unit != kRoadKmUnit) continue;
        item->SetQuantity(Quantity);
        SaveOrFail(item);
        ShowQuantity(RowOfNode(node), item);
    }
}

// ---------------------------------------------------------------------------------------
// Calculation base, prices and rates

void TBQTreeMan::CommitCalcBaseCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    // Only direct-entry rows have a calculation base; the cell of any other row stays empty.
    if (!item->DirectFlag) {
        SetCell(Row, bqcol::CalcBase, std::string());
        return;
    }
    node->GridRow = Row;
    Row->SetData(node);
    item->CalcBase = rtl::AsciiUpper(rtl::Trim(CommitCellText(Row, bqcol::CalcBase)));
    if (item->CalcBase.empty()) item->SetQuantity(0);
    SaveOrFail(item);
    SetCell(Row, bqcol::CalcBase, item->CalcBase);
    RecountTree();
    RecalcNode(node);
}

void TBQTreeMan::CommitPriceCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    const double value = NumberOf(CommitCellText(Row, bqcol::Price));
    if (item->DirectFlag) {
        item->SetPrice(RoundPrice(value));
        if (item->CalcBase.empty()) item->Rate = 0;
        SaveOrFail(item);
        RecalcNode(node);
        return;
    }
    if (OnResPriceEdit && (item->Kind == ikResource || item->Kind == ikMainRes)) {
        TItem* target = item->Kind == ikResource ? item : ParentItemOf(node);
        if (target) {
            bool ok = false;
            OnResPriceEdit(this, target, item->Code, value, ok);
        }
        SaveOrFail(item);
    }
    SetCell(Row, bqcol::Price, FormatPrice(item->Price));
}

void TBQTreeMan::CommitCeilingCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    item->HighestPrice = NumberOf(CommitCellText(Row, bqcol::HighestPrice));
    SaveOrFail(item);
    SetCell(Row, bqcol::HighestPrice, FormatPrice(item->HighestPrice));
}

void TBQTreeMan::EditRate(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    item->Rate = RoundRate(NumberOf(CommitCellText(Row, bqcol::Rate)));
    item->SetPrice(0);
    SaveOrFail(item);
    RecountTree();
    RecalcNode(node);
}

// ---------------------------------------------------------------------------------------
// Fee method and reference code

void TBQTreeMan::EditCostSysID(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    if (!FeeIntf) {
        SetCell(Row, bqcol::CostCalcID, item->CostSysID);
        return;
    }
    const int id = rtl::StrToIntDef(rtl::Trim(CommitCellText(Row, bqcol::CostCalcID)), 0);
    TNodeList changed;
    auto apply = [&](TNode* target) {
        TItem* it = target->Item();
        it->CostSysID = id;
        it->CostCalc().SetCostSysID(id);
        ApplyCostSys(it, false, true);
        SetCell(RowOfNode(target), bqcol::CostCalcID, id);
        changed.push_back(target);
    };

    if (InheritCostSys && item->Kind <= ikBQ) {
        std::vector<TNode*> below;
        CollectDescendants(node, below);
        for (TNode* n : below) {
            const TItem* it = n->Item();
            if (!it || it->DirectFlag) continue;
            if (it->Kind == ikBranch || it->Kind == ikBQ || IsRationKind(it->Kind)) apply(n);
        }
        apply(node);
    } else if (IsRationKind(item->Kind) && !item->DirectFlag) {
        apply(node);
    } else {
        SetCell(Row, bqcol::CostCalcID, item->CostSysID);
        return;
    }

    // Divisions and bill items hold the method too: every item that took it is saved and
    // recalculated, whether or not norm items changed with it.
    for (TNode* n : changed)
        SaveOrFail(n->Item());
    CalcNodeList(changed, true, {}, false);
    OnCostSysChanged(this);
}

void TBQTreeMan::CommitRefCodeCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    const std::string code = rtl::AsciiUpper(CommitCellText(Row, bqcol::RefCode));
    if (code == item->RefCode) {
        SetCell(Row, bqcol::RefCode, item->RefCode);
        return;
    }
    item->RefCode = code;
    SetCell(Row, bqcol::RefCode, item->RefCode);
    RecountTree();

    TNodeList list;
    if (code.empty() && item->Relations().GetCount() > 0) {
        // Flags of an earlier run would hide rows from the collection.
        for (TNode* n : CalcBaseItems)
            n->RelationQueued = false;
        CollectRelations(item, list);
        item->Relations().Clear();
    }
    SaveOrFail(item);
    // The rows whose base names the old code lose its value and those naming the new one
    // gain it: the second pass recomputes every calculation-base row.
    if (!list.empty())
        CalcNodeList(list, true, {}, false);
    else if (CalcBaseItems.Count() > 0)
        CalcAllRelations();
}

} // namespace quantor
