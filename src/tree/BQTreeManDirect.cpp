// Direct entry and price lock: switching rows to direct entry and back, locking a bill item's
// unit price, and the small unit and quantity helpers the other commands call.
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include "common/Dialogs.h"
#include "frame/AppFuncs.h"
#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "suite/LibraryModule.h"
#include "tree/BQColumns.h"

#include <algorithm>
#include <cstdlib>

namespace quantor {

namespace {

constexpr const char* DirectQuestion = "设为直接输入条目将删除此节点所有子节点、工料机以及取费程序, 继续吗?";
constexpr const char* DirectCaption = "设置成直接输入条目";
constexpr const char* LockCaption = "锁定单价";

// The selection reduced to the rows of the smallest kind, in selection order.
std::vector<treelist::TdxTreeListNode*> SmallestKindRows(treelist::TdxTreeList* Grid) {
    std::vector<treelist::TdxTreeListNode*> kept;
    int smallest = -1;
    for (treelist::TdxTreeListNode* row : Grid->SelectedNodes()) {
        const int kind = KindOfRow(row);
        if (smallest >= 0 && kind > smallest) continue;
        if (kind < smallest) kept.clear();
        smallest = kind;
        kept.push_back(row);
    }
    return kept;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Unit helpers

bool TBQTreeMan::SplitUnit(const std::string& Unit, std::string& Rest, double& Factor) {
    Rest = Unit;
    Factor = 1;
    const char* start = Unit.c_str();
    // The C locale's reading: the pure number prefix, never a hexadecimal or "inf" text.
    std::size_t end = 0;
    if (end < Unit.size() && (Unit[end] == '+' || Unit[end] == '-')) ++end;
    const std::size_t digitsFrom = end;
    while (end < Unit.size() && std::isdigit(static_cast<unsigned char>(Unit[end])))
        ++end;
    std::size_t intDigits = end - digitsFrom;
    std::size_t fracDigits = 0;
    if (end < Unit.size() && Unit[end] == '.') {
        std::size_t f = end + 1;
        while (f < Unit.size() && std::isdigit(static_cast<unsigned char>(Unit[f])))
            ++f;
        fracDigits = f - end - 1;
        if (intDigits + fracDigits > 0) end = f;
    }
    if (intDigits + fracDigits == 0) return true; // no number
    if (end < Unit.size() && (Unit[end] == 'e' || Unit[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < Unit.size() && (Unit[e] == '+' || Unit[e] == '-')) ++e;
        const std::size_t expFrom = e;
        while (e < Unit.size() && std::isdigit(static_cast<unsigned char>(Unit[e])))
            ++e;
        if (e > expFrom) end = e;
    }
    if (end >= Unit.size()) return true; // a bare number is the unit itself
    Factor = rtl::StrToFloatDef(std::string(start, end), 1);
    Rest = Unit.substr(end);
    return true;
}

double TBQTreeMan::UnitFactor(const std::string& Unit) {
    std::string rest;
    double factor = 1;
    SplitUnit(Unit, rest, factor);
    return factor > 0 ? factor : 1;
}

std::string TBQTreeMan::ConvFlagCaption(int Flags) {
    return AdjustMarkText(Flags);
}

// ---------------------------------------------------------------------------------------
// Quantity of the focused row

bool TBQTreeMan::SetFocusedQuantity(double Quantity) {
    // The row tested is the row written: the focused one.
    TRow* row = FocusedRow.Get();
    if (!row) return false;
    TBQCommandScope command(*this, "修改工程量");
    SetCell(row, bqcol::Quantity, rtl::FloatToStr(Quantity));
    CommitQuantityCell(row, false);
    command.Commit();
    return true;
}

// ---------------------------------------------------------------------------------------
// Direct entry

bool TBQTreeMan::SetDirectFlag(bool InLowerList, bool Direct, bool Ask) {
    TGrid* grid = InLowerList ? DetailList : TreeList;
    if (!grid) return true;
    const std::vector<TRow*> rows = SmallestKindRows(grid);
    grid->ClearSelection();
    for (TRow* row : rows)
        row->SetSelected(true);
    if (Direct && Ask && !rows.empty() && common::ShowQueryMsg(DirectQuestion) != common::mrYes) return true;

    // Rows are held weakly: switching one may delete another (a descendant of it).
    std::vector<treelist::TNodeRef> refs(rows.begin(), rows.end());
    for (treelist::TNodeRef& ref : refs) {
        TRow* row = ref.Get();
        if (!row) continue;
        if (row == PendingRow.Get()) {
            SetCell(row, bqcol::DirectFlag, Direct);
            continue;
        }
        const TNode* node = NodeOf(row);
        if (!node || !node->Item() || node->Item()->DirectFlag == Direct) continue;
        SwitchDirect(grid, row, Direct);
    }
    return true;
}

bool TBQTreeMan::SwitchDirect(TGrid* Grid, TRow* Row, bool Direct) {
    TNode* node = NodeOf(Row);
    TItem* item = node->Item();
    TBQCommandScope command(*this, DirectCaption);
    TNodeList list;
    if (Direct) {
        // A row whose children may not go keeps what it was.
        if (!DeleteChildren(node, list)) return false;
        RecountTree();
        if (item->Kind > ikContent) {
            // The row's own usage goes with the switch whatever the answer.
            bool allow = true;
            OnBeforeRationChange(item, allow);
            for (iodata::TBQRatAddiFeeItem& fee : item->RatAddiFee().Items)
                fee.LabourAmount = fee.MaterialAmount = fee.MachineAmount = 0;
        }
        list.push_back(node);
        if (item->Kind == ikBQ) item->SubType = iodata::stNormal;
        item->CostSysID = 0;
        item->CostCalc().SetCostSysID(0);
        item->DirectFlag = true;
        item->CostCalc().CalcTree.Clear();
        item->CostCalc().Zero();
    } else {
        item->Price = 0;
        item->Total = 0;
        item->DirectFlag = false;
        // Every row is recalculated, not only a refilled norm item: the typed figures of a
        // division or bill item must leave its ancestors' sums too.
        list.push_back(node);
        // The switched row is refilled, whichever row has the focus.
        if (item->Kind == ikRation || item->Kind == ikResource) {
            ReplaceRowItem(Row, item->LibCode, item->SourceLib, false);
            ResolveCostSysID(item, false); // the fee method it lost with the switch
        }
        if (!item->CalcBase.empty()) {
            item->CalcBase.clear();
            RecountTree(); // it leaves CalcBaseItems
        }
    }
    if (!SaveOrFail(item)) return false;
    FillRow(Row, item);
    if (!list.empty()) CalcNodeList(list, true, {}, false);
    if (!command.Commit()) return false;
    if (TRow* row = RowOfNode(node)) {
        TreeChangeNode(Grid, nullptr, row);
        OnQuantityChanged(row);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Price lock

bool TBQTreeMan::LockBqPrice(TRow* Row, bool Lock) {
    TNode* node = NodeOf(Row);
    TItem* item = node ? node->Item() : nullptr;
    if (!item || item->Kind != ikBQ || item->DirectFlag) return true;
    TBQCommandScope command(*this, LockCaption);
    item->SubType = Lock ? iodata::stPriceLocked : iodata::stNormal;
    if (!SaveOrFail(item)) return false;
    TNodeList list{node};
    CalcNodeList(list, true, {}, false);
    if (!command.Commit()) return false;
    if (TRow* row = RowOfNode(node)) SetCell(row, bqcol::LockPriceDisplay, Lock);
    return true;
}

} // namespace quantor
