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

#include <algorithm>
#include <cmath>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;
using TRow = treelist::TdxTreeListNode;

// Units are compared with this text exactly, so a division whose unit is spelled otherwise takes
// no part in the road-kilometre update.
constexpr const char* kRoadKmUnit = "公路公里";

// Null for a null node, for a node without a parent and for a parent without an item; callers test
// the result before using it.
TItem* ParentItemOf(const TNode* node) {
    const TNode* parent = node ? node->Parent() : nullptr;
    return parent ? parent->Item() : nullptr;
}

// The captions of the numeric cells, as the refusing messages name them.
constexpr const char* kQuantityCaption = "工程量";
constexpr const char* kCalcBaseCaption = "计算基础";
constexpr const char* kPriceCaption = "单价";
constexpr const char* kCeilingCaption = "最高限价";
constexpr const char* kRateCaption = "费率";

// Whether Value, typed into the cell named Caption, and the total it leads to stay within
// kMaxCellValue; otherwise the message that refuses it is shown.
bool ValueFits(const char* Caption, double Value, double Total) {
    // The value is tested before the total, so a figure that is itself too large gets the number
    // message and only an acceptable one can get the total message. Callers with no total to check
    // pass 0.
    if (!WithinCellBound(Value)) {
        TTypedNumber read;
        read.OutOfRange = true;
        common::ShowErrorMsg(RefusedNumberMsg(Caption, rtl::FloatToStr(Value), read));
        return false;
    }
    if (!WithinCellBound(Total)) {
        common::ShowErrorMsg(RefusedTotalMsg(Caption, rtl::FloatToStr(Value)));
        return false;
    }
    return true;
}

// Branch-quantity saving of the bill table while it lives, off again afterwards.
class TBranchQtySaveScope {
public:
    // A null table is accepted and makes the scope do nothing.
    explicit TBranchQtySaveScope(iodata::TBQItemTable* table) : table_(table) {
        if (table_) table_->SetOnlySaveBranchQty(true);
    }
    // Runs on every way out of the block, an exception included. It switches the mode off outright
    // instead of restoring an earlier state, so an inner scope on the same table would end the
    // mode for the outer one too.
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
    // A null node ends the loop at once. Each child is listed before its own descendants, so the
    // output is in reading order, and the node passed in is not part of it.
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

// Converts a typed quantity to the form the item stores, so that a commit can compare it with the
// current value and check the bound before anything is changed.
double TBQTreeMan::StoredQuantityOf(const TItem& Item, double Value) const {
    // A direct-entry row keeps the value as typed; a norm item or resource row stores it per
    // unit as SetItemQuantity does; the rows of the resource side by their unit's factor.
    if (Item.DirectFlag) return Value;
    if (IsRationKind(Item.Kind)) return PerUnitQuantity(Value, QtyDigits, QtyUnitFactor(&Item));
    // With a unit factor of 100, a typed 250 is stored as 2.5.
    return RoundQty(Value / PositiveUnitFactor(Item.Unit));
}

// The factor that leads from a stored quantity back to the typed one. A factor of 0 is replaced by
// 1, because multiplying by it would turn every quantity into 0.
double TBQTreeMan::DisplayUnitFactor(const TItem& Item) const {
    const double factor = QtyUnitFactor(&Item);
    return factor != 0 ? factor : 1;
}

// Reads and checks the cell's text, then leaves the change itself to CommitQuantity, which works
// from the node and not from the row. Text that cannot be read changes nothing: the message
// appears and the cell shows the item's quantity again.
void TBQTreeMan::CommitQuantityCell(TRow* Row, bool KeepExpr) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    const std::string text = CommitCellText(Row, bqcol::Quantity);
    const TTypedNumber read = ReadQuantityText(text, QtyParser.get());
    if (!read.Ok) {
        common::ShowErrorMsg(RefusedNumberMsg(kQuantityCaption, text, read));
        ShowQuantity(Row, item);
        return;
    }
    CommitQuantity(node, read.Value, read.ExprText, KeepExpr);
    // The command refreshed the node's row; a node shown in both grids may have been edited
    // in the other one.
    if (Row != RowOfNode(node)) {
        RefreshCostColumns(Row, item);
        ShowQuantity(Row, item);
    }
}

// Commits by kind of row after two gates: the value and its total must stay within the bound, and
// for the kinds from ikRation on the stored quantity must really differ. Nothing is written to the
// item before both are passed.
bool TBQTreeMan::CommitQuantity(TNode* Node, double Value, const std::string& ExprText, bool KeepExpr) {
    TItem* item = Node ? Node->Item() : nullptr;
    if (!item) return false;
    TRow* row = RowOfNode(Node);
    // Taken before any SetQuantity, because the scaling ratio and the undoing of a refused main
    // resource quantity both need the earlier value.
    const double old = item->Quantity;
    // The value alone is checked first, with 0 as its total, so that the total below is worked out
    // only from a value within the bound.
    bool fits = ValueFits(kQuantityCaption, Value, 0);
    if (fits) {
        const bool perUnit = IsRationKind(item->Kind) && !item->DirectFlag;
        const double stored = perUnit ? StoredQuantityOf(*item, Value) : Value;
        // For a bill item the larger of two magnitudes counts: with a quantity of 10 and a total
        // of 500, typing 30 gives a scaled total of 1500, which is tested if it exceeds quantity
        // times price.
        double total = ProspectiveTotal(stored, item->Price, item->DirectFlag ? item->Rate : 0);
        // A bill item's norm items scale with it, and its total with them.
        if (item->Kind == ikBQ && old != 0)
            total = std::max(std::fabs(total), std::fabs(item->Total * (Value / old)));
        fits = ValueFits(kQuantityCaption, Value, total);
    }
    if (!fits) {
        ShowQuantity(row, item);
        return false;
    }

    // The comparison uses the stored form: 250 typed into a row with unit factor 100 is compared
    // as 2.5. An equal value only redraws the cell. Bill items and divisions skip this test, so
    // retyping the same quantity there still saves.
    if (item->Kind >= ikRation && StoredQuantityOf(*item, Value) == old) {
        ShowQuantity(row, item);
        return false;
    }

    if (item->DirectFlag) {
        item->SetQuantity(Value);
        ShowQuantity(row, item);
        // The typed value becomes the row's only quantity expression.
        item->Express().OnlyOneItem(Value);
        // Unless CalcBaseToTotal is set, a typed quantity replaces the calculation base, so the
        // base is cleared in both the item and the cell before the item is saved.
        if (!CalcBaseToTotal) {
            item->CalcBase.clear();
            SetCell(row, bqcol::CalcBase, std::string());
        }
        SaveOrFail(item);
        RecalcNode(Node);
        OnQuantityChanged(row);
        return true;
    }

    switch (item->Kind) {
    case ikBranch:
        item->SetQuantity(Value);
        ShowQuantity(row, item);
        SaveOrFail(item);
        // Does nothing for other units; for road kilometres it asks before touching the other
        // divisions. This division is already saved, so refusing the question keeps its new
        // quantity.
        SetRoadKmQuantity(item->Unit, Value);
        return true;
    case ikBQ: {
        const bool hasChildren = Node->HasChildren();
        // Clearing a bill item that has children takes two questions. This one confirms the
        // clearing itself, and a refusal leaves the item as it was. The second, further down,
        // decides whether the norm items are emptied as well; a refusal there sets the ratio to 1,
        // which keeps their quantities.
        if (Value == 0 && hasChildren && common::ShowQueryMsg("确实要清除工程量吗？") != common::mrYes) {
            ShowQuantity(row, item);
            return false;
        }
        double ratio = QuantityRatio(old, Value);
        item->SetQuantity(Value);
        ShowQuantity(row, item);
        if (Value == 0 && hasChildren && common::ShowQueryMsg("是否清空子目工程量？") != common::mrYes)
            ratio = 1;
        // A ratio of 0 with a nonzero value would wipe the norm items although the user cleared
        // nothing, so they are left at their present quantities.
        if (ratio == 0 && Value != 0) ratio = 1;
        // The item must hold its new quantity by now, as ApplyBqQuantity saves it and records its
        // expression from there.
        ApplyBqQuantity(Node, KeepExpr, ExprText, ratio);
        OnQuantityChanged(row);
        return true;
    }
    case ikRation:
    case ikResource: {
        SetRationQuantity(Node, ExprText, Value);
        // A quantity the resource side refused shows as the item has it.
        ShowQuantity(row, item);
        // The row itself is queued only if it has a reference code that other bases may name. Its
        // parent and the items related to it are queued as well.
        TNodeList list;
        if (!item->RefCode.empty()) list.push_back(Node);
        if (Node->Parent()) list.push_back(Node->Parent());
        CollectRelatedRations(Node, list);
        CalcNodeList(list, true, {}, false);
        OnQuantityChanged(row);
        return true;
    }
    case ikMainRes:
        CommitMainResQuantity(Node, item, old, Value);
        return true;
    default:
        ShowQuantity(row, item); // kinds without a quantity of their own
        return false;
    }
}

// The resource side decides through OnResQuantityEdit. Without a handler or a parent item nothing
// changes, and the cell is redrawn from the item.
void TBQTreeMan::CommitMainResQuantity(TNode* Node, TItem* Item, double Old, double Value) {
    TItem* ration = ParentItemOf(Node);
    if (OnResQuantityEdit && ration) {
        // With MainResAsXHL the cell holds an amount per unit of the norm item, so the handler
        // gets the product: 0.5 under a norm item of quantity 20 is passed as 10.
        const double passed = MainResAsXHL ? Value * ration->Quantity : Value;
        // Set before the handler is called, so the item already carries the new value during the
        // call; a refusal puts Old back and nothing is saved.
        Item->SetQuantity(Value);
        bool ok = false;
        OnResQuantityEdit(this, ration, Item->Code, passed, ok);
        if (ok)
            SaveOrFail(Item);
        else
            Item->SetQuantity(Old);
    }
    ShowQuantity(RowOfNode(Node), Item);
}

// Carries a bill item's new quantity to its norm items if quantity synchronising is on, then saves
// the item and recalculates everything touched in one pass.
void TBQTreeMan::ApplyBqQuantity(TNode* Node, bool KeepExpr, const std::string& ExprText, double Ratio) {
    TItem* item = Node ? Node->Item() : nullptr;
    if (!item) return;
    TNode* node = Node;
    KeepQtyExpr = false;
    TNodeList queue;
    if (GetQtySync(Options)) {
        for (std::size_t i = 0; i < node->Count(); ++i) {
            TNode* child = node->Child(i);
            const TItem* childItem = child->Item();
            if (!childItem) continue;
            if (childItem->Kind == ikContent) {
                // Norm items under a work content queue the content, while those directly under
                // the bill item queue themselves. The content is queued afterwards in any case, so
                // its total follows even if no norm item queued it.
                for (std::size_t k = 0; k < child->Count(); ++k)
                    ScaleRationQuantity(child->Child(k), Ratio, false, child, queue);
                queue.push_back(child);
            } else if (IsRationKind(childItem->Kind)) {
                ScaleRationQuantity(child, Ratio, true, child, queue);
            }
        }
    }
    // Without KeepExpr the item's stored expressions are left untouched. With it they are replaced
    // by a single entry, which holds the typed text if there was any.
    if (KeepExpr) {
        if (!ExprText.empty())
            item->Express().OnlyOneItem(item->Quantity, ExprText);
        else
            item->Express().OnlyOneItem(item->Quantity);
    }
    SaveOrFail(item);
    // The bill item goes in last, behind the children whose totals it depends on.
    queue.push_back(node);
    CalcNodeList(queue, true, {}, false);
}

// A norm item is either scaled here, queued to be recomputed, or left alone. Anything that is not
// a norm item is ignored, so callers can pass every child without checking its kind.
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
    // Fee items without a reference code are neither scaled nor queued. Those with a code were
    // already queued by the test above, so the order of the two tests matters.
    if (subType >= iodata::stAddiFee) return;

    // The new quantity in the units the user types; a norm item without quantity
    // expressions is scaled from its quantity (its expression total would be 0).
    double quantity = 0;
    // A stored quantity of 2 with ratio 1.5 and unit factor 100 becomes 300 in typed units, which
    // SetItemQuantity brings back to the stored form. In the other branch the expression total is
    // already in typed units, so no factor is applied.
    if ((UnderBill && item->Quantity != 0) || item->Express().GetCount() == 0)
        quantity = item->Quantity * Ratio * DisplayUnitFactor(*item);
    else
        quantity = item->Express().GetCalcValue() * Ratio;
    SetItemQuantity(item, quantity, false, std::string());
    SyncMainResRows(Node, item);
    RefreshCostColumns(RowOfNode(Node), item);
    // Pouring items have related items whose quantities hang on theirs, so those join the queue
    // once the new quantity is in place.
    if (subType == iodata::stJDZZ || subType == iodata::stJDZZAlt) CollectRelatedRations(Node, Queue);
}

bool TBQTreeMan::SetRationQuantity(TNode* Node, const std::string& ExprText, double Quantity) {
    TItem* item = Node ? Node->Item() : nullptr;
    if (!item) return false;
    // The main resource rows and the cost columns are brought up to date only if SetItemQuantity
    // took the quantity.
    if (SetItemQuantity(item, Quantity, false, ExprText)) {
        SyncMainResRows(Node, item);
        RefreshCostColumns(RowOfNode(Node), item);
    }
    return false;
}

void TBQTreeMan::SetRoadKmQuantity(const std::string& Unit, double Quantity) {
    if (Unit != kRoadKmUnit || !Tree) return;
    if (common::ShowQueryMsg("是否将所有单位等于\"公路公里\"的项目的工程量都设为该值?") != common::mrYes)
        return;
    // Opened after the question, so a refusal never changes the table's saving mode; it covers
    // every save in the loop.
    TBranchQtySaveScope branchQty(ItemTable ? ItemTable : Tree->ItemTable());
    std::vector<TNode*> nodes;
    // The whole tree is searched, not just the visible rows. The division that started the update
    // matches too and is written again with the same value.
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
    // Node and row are linked both ways first, because CommitCalcBase gets only the node and finds
    // the row to redraw through it.
    node->GridRow = Row;
    Row->SetData(node);
    CommitCalcBase(node, CommitCellText(Row, bqcol::CalcBase));
}

// The base is tried out in the parser before it is stored, so a refused text leaves the item
// unchanged and the cell goes back to the stored base.
bool TBQTreeMan::CommitCalcBase(TNode* Node, const std::string& Text) {
    TItem* item = Node ? Node->Item() : nullptr;
    if (!item || !item->DirectFlag) return false;
    TRow* row = RowOfNode(Node);
    // Normalised, trimmed and in ASCII capitals, as reference codes are also stored in capitals;
    // the same text is tested, saved and shown.
    const std::string base = rtl::AsciiUpper(rtl::Trim(rtl::NormalizeNumberText(Text)));
    if (!base.empty() && Parser) {
        // Read as the recalculation will read it; without an owner no relation is recorded.
        double value = 0;
        bool fits = Parser->Calc(base, value);
        if (!fits) {
            // A syntax error, or a value that overflowed.
            TTypedNumber overflow;
            overflow.OutOfRange = true;
            // An empty ErrorText after a failed calculation means that the value overflowed;
            // otherwise the parser's own text explains the refusal.
            common::ShowErrorMsg(Parser->ErrorText.empty()
                                     ? RefusedNumberMsg(kCalcBaseCaption, base, overflow)
                                     : RefusedCellMsg(kCalcBaseCaption, base, Parser->ErrorText));
        } else {
            // The result of the base serves as the quantity: it is rounded like one and combined
            // with the row's price and rate to test the total.
            fits = ValueFits(kCalcBaseCaption, value,
                             ProspectiveTotal(RoundQty(value), item->Price, item->Rate));
        }
        if (!fits) {
            SetCell(row, bqcol::CalcBase, item->CalcBase);
            return false;
        }
    }
    item->CalcBase = base;
    // Without a base nothing would recompute the quantity, so the last result is removed along
    // with it.
    if (item->CalcBase.empty()) item->SetQuantity(0);
    SaveOrFail(item);
    SetCell(row, bqcol::CalcBase, item->CalcBase);
    RecountTree();
    RecalcNode(Node);
    return true;
}

void TBQTreeMan::CommitPriceCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    const std::string text = CommitCellText(Row, bqcol::Price);
    const TTypedNumber read = ReadNumberText(text);
    if (!read.Ok) {
        common::ShowErrorMsg(RefusedNumberMsg(kPriceCaption, text, read));
        SetCell(Row, bqcol::Price, FormatPrice(item->Price));
        return;
    }
    CommitPrice(node, read.Value);
    if (Row != RowOfNode(node)) RefreshCostColumns(Row, item);
}

// Direct-entry rows take the price themselves. For resources and main resources the price goes to
// the OnResPriceEdit handler, and other rows just show their stored price again.
bool TBQTreeMan::CommitPrice(TNode* Node, double Value) {
    TItem* item = Node ? Node->Item() : nullptr;
    if (!item) return false;
    TRow* row = RowOfNode(Node);
    if (item->DirectFlag) {
        const double price = RoundPrice(Value);
        // A rate lasts beside a typed price only while the row has a calculation base; without one
        // it becomes 0, and the bound is tested with that same rate.
        const double rate = item->CalcBase.empty() ? 0 : item->Rate;
        if (!ValueFits(kPriceCaption, Value, ProspectiveTotal(RoundQty(item->Quantity), price, rate))) {
            SetCell(row, bqcol::Price, FormatPrice(item->Price));
            return false;
        }
        item->SetPrice(price);
        item->Rate = rate;
        SaveOrFail(item);
        RecalcNode(Node);
        return true;
    }
    bool committed = false;
    if (OnResPriceEdit && (item->Kind == ikResource || item->Kind == ikMainRes)) {
        // The handler is given the item that owns the resource: a resource row stands for itself,
        // a main resource for its parent. The code passed along is that of the edited row in both
        // cases.
        TItem* target = item->Kind == ikResource ? item : ParentItemOf(Node);
        if (!ValueFits(kPriceCaption, Value, ProspectiveTotal(item->Quantity, Value, 0))) {
            SetCell(row, bqcol::Price, FormatPrice(item->Price));
            return false;
        }
        if (target) {
            bool ok = false;
            OnResPriceEdit(this, target, item->Code, Value, ok);
        }
        SaveOrFail(item);
        committed = true;
    }
    // The typed value is not written to the item here, so the cell shows whatever price the item
    // holds after the handler has run.
    SetCell(row, bqcol::Price, FormatPrice(item->Price));
    return committed;
}

void TBQTreeMan::CommitCeilingCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    const std::string text = CommitCellText(Row, bqcol::HighestPrice);
    const TTypedNumber read = ReadNumberText(text);
    if (!read.Ok) {
        common::ShowErrorMsg(RefusedNumberMsg(kCeilingCaption, text, read));
        SetCell(Row, bqcol::HighestPrice, FormatPrice(item->HighestPrice));
        return;
    }
    CommitCeiling(node, read.Value);
    if (Row != RowOfNode(node)) SetCell(Row, bqcol::HighestPrice, FormatPrice(item->HighestPrice));
}

bool TBQTreeMan::CommitCeiling(TNode* Node, double Value) {
    TItem* item = Node ? Node->Item() : nullptr;
    if (!item) return false;
    TRow* row = RowOfNode(Node);
    // No total is derived from a ceiling, so only the value itself is tested.
    const bool fits = ValueFits(kCeilingCaption, Value, 0);
    if (fits) {
        item->HighestPrice = Value;
        SaveOrFail(item);
    }
    // Runs for both outcomes: it shows the new ceiling in price format, or brings back the old one
    // after a refusal.
    SetCell(row, bqcol::HighestPrice, FormatPrice(item->HighestPrice));
    return fits;
}

void TBQTreeMan::EditRate(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    const std::string text = CommitCellText(Row, bqcol::Rate);
    const TTypedNumber read = ReadNumberText(text);
    if (!read.Ok) {
        common::ShowErrorMsg(RefusedNumberMsg(kRateCaption, text, read));
        // Only direct-entry rows show a rate, so the cell of any other row is emptied instead of
        // showing a stored number.
        SetCell(Row, bqcol::Rate, item->DirectFlag ? FormatRate(item->Rate) : std::string());
        return;
    }
    ApplyRate(node, read.Value);
    if (Row != RowOfNode(node)) RefreshCostColumns(Row, item);
}

bool TBQTreeMan::ApplyRate(TNode* Node, double Value) {
    TItem* item = Node ? Node->Item() : nullptr;
    if (!item) return false;
    const double rate = RoundRate(Value);
    // Tested with price 0 because the price is cleared below; the old price must not cause a
    // refusal.
    if (!ValueFits(kRateCaption, Value, ProspectiveTotal(RoundQty(item->Quantity), 0, rate))) {
        SetCell(RowOfNode(Node), bqcol::Rate, item->DirectFlag ? FormatRate(item->Rate) : std::string());
        return false;
    }
    item->Rate = rate;
    // A newly entered rate takes the place of the price, so the recalculation starts from the
    // quantity and the rate alone.
    item->SetPrice(0);
    SaveOrFail(item);
    RecountTree();
    RecalcNode(Node);
    return true;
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
    // Text that is not a whole number counts as 0.
    const int id = rtl::StrToIntDef(rtl::Trim(CommitCellText(Row, bqcol::CostCalcID)), 0);
    TNodeList changed;
    // The number is kept in the item and in its cost calculation, and both must be set before
    // ApplyCostSys runs. Saving waits until every target has been changed.
    auto apply = [&](TNode* target) {
        TItem* it = target->Item();
        it->CostSysID = id;
        it->CostCalc().SetCostSysID(id);
        ApplyCostSys(it, false, true);
        SetCell(RowOfNode(target), bqcol::CostCalcID, id);
        changed.push_back(target);
    };

    // With InheritCostSys on, a method set on a bill item or anything above it goes to everything
    // below. With it off, such a row falls through to the last branch and its cell is reset.
    if (InheritCostSys && item->Kind <= ikBQ) {
        std::vector<TNode*> below;
        CollectDescendants(node, below);
        for (TNode* n : below) {
            const TItem* it = n->Item();
            if (!it || it->DirectFlag) continue;
            // Work contents are passed over, but the norm items under them are still reached,
            // because the list holds descendants of every depth.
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
    // One pass for all changed rows, after the last of them is saved.
    CalcNodeList(changed, true, {}, false);
    OnCostSysChanged(this);
}

void TBQTreeMan::CommitRefCodeCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    // Put in capitals before the comparison, so retyping the present code in small letters counts
    // as no change and starts no recalculation.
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
        // The dependent rows must be collected before the relations are cleared, since afterwards
        // nothing would lead to them.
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
