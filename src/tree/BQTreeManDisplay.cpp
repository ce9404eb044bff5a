// TBQTreeMan: row display. Every cell of both grids is written here from the row's item,
// and painted here from the row's item; the rows of items a recalculation changed are
// refreshed here once it ends.
#include "common/Dialogs.h"
#include "frame/AppFuncs.h"
#include "rtl/Convert.h"
#include "tree/BQCodeRules.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include <optional>

namespace quantor {

using treelist::RGBColor;

void TBQTreeMan::SetCell(TRow* Row, int Column, rtl::Variant Value) {
    if (Row && Row->Owner() && Column < Row->Owner()->ColumnCount()) Row->SetValues(Column, std::move(Value));
}

bool TBQTreeMan::AcceptNode(TNode* MemNode) {
    if (SingleList) return true;
    const TItem* item = MemNode ? MemNode->Item() : nullptr;
    return item && item->Kind < ikContent;
}

void TBQTreeMan::DoSyncGuiNode(TRow* GridNode, TNode* MemNode) {
    TDxTreeMan::DoSyncGuiNode(GridNode, MemNode);
    TItem* item = MemNode ? MemNode->Item() : nullptr;
    if (!item) {
        common::ShowInforMsg("LBqItem = nil @ DoSyncGuiNode");
        return;
    }
    const int mark = BookMarkIDs.IndexOf(item->ID);
    if (mark >= 0) {
        MemNode->MarkNumber = mark + 1;
        OnMarkedNodeSync(this, mark, GridNode);
    }
    FillRow(GridNode, item);
    if (GridNode) GridNode->SetData(MemNode);
    MemNode->GridRow = GridNode;
    if (!item->RefCode.empty()) RefItems.Add(MemNode);
    if (item->DirectFlag && !item->CalcBase.empty()) CalcBaseItems.Add(MemNode);
    if (item->NotCollect) NotCollectItems.Add(MemNode);
}

void TBQTreeMan::FillRow(TRow* Row, TItem* Item) {
    if (!Row || !Item) return;
    namespace c = bqcol;
    const int kind = Item->Kind;
    const bool direct = Item->DirectFlag;
    if (!Filled) CountKind(kind);

    RefreshCodeColumns(Row, Item);
    SetCell(Row, c::Kind, kind);
    std::string kindText =
        Row->Owner()->ColumnCount() > c::KindStr ? Row->Strings(c::KindStr) : std::string();
    KindCaption(kind, Item->ResType, direct, kindText);
    SetCell(Row, c::KindStr, kindText);
    SetCell(Row, c::Adjust, AdjustMarkText(Item->ConvFlags));
    SetCell(Row, c::DecFlag, Item->GetIncFeeFlag());
    SetCell(Row, c::LockPriceDisplay,
            kind == ikBQ ? rtl::Variant(Item->SubType == iodata::stPriceLocked) : rtl::Variant());
    SetCell(Row, c::Name, Item->Name);
    SetCell(Row, c::AttrStr, Item->AttrText);
    SetCell(Row, c::Unit, Item->Unit);
    SetCell(Row, c::CalcBase, direct ? Item->CalcBase : std::string());
    SetCell(Row, c::HighestPrice, FormatPrice(Item->HighestPrice));
    SetCell(Row, c::Rate, direct ? FormatRate(Item->Rate) : std::string());
    SetCell(Row, c::PrimaryBQ, Item->PrimaryBQ);
    SetCell(Row, c::CostCalcID, Item->CostSysID);
    SetCell(Row, c::RefCode, Item->RefCode);
    SetCell(Row, c::Remark, Item->Remark);
    SetCell(Row, c::DirectFlag, direct);
    SetCell(Row, c::ReadOnly, Item->ReadOnlyFlag);
    SetCell(Row, c::NotCollect, Item->NotCollect);
    SetCell(Row, c::PosKind, Item->PosKind);
    SetCell(Row, c::SumType, Item->SumType);
    std::string output;
    OutputCaption(Item->OutputType, output);
    SetCell(Row, c::OutPut, output);
    SetCell(Row, c::OutPutRoad, Item->SpecialProvisional == 1);
    RefreshCostColumns(Row, Item);
}

void TBQTreeMan::RefreshCodeColumns(TRow* Row, TItem* Item) {
    if (!Row || !Item) return;
    const TCodeCells cells = CodeCellsOf(*Item, ShowCodeSerial, ZeroPrefixCodes, RootCaption);
    SetCell(Row, bqcol::Code, cells.Code);
    if (cells.SetDefSeq) SetCell(Row, bqcol::DefSeq, cells.DefSeq);
    if (cells.SetCodeSeq) SetCell(Row, bqcol::CodeSeq, cells.CodeSeq);
}

namespace {

// The decimals of a plain "%.Nf" format with a one-digit N, else -1 (the empty format and
// any other one are left to the manager's own formatting).
int PlainDecimals(const std::string& Format) {
    if (Format.size() != 4 || Format[0] != '%' || Format[1] != '.' || Format[3] != 'f') return -1;
    return Format[2] >= '0' && Format[2] <= '9' ? Format[2] - '0' : -1;
}

} // namespace

void TBQTreeMan::RefreshCostColumns(TRow* Row, TItem* Item) {
    if (!Row || !Item) return;
    namespace c = bqcol;
    // A row shows up to eleven numbers: each format is read once for the row, and the text is
    // the one FormatTotal and its kin give.
    const int totalDecimals = PlainDecimals(TotalFormat);
    auto total = [&](double x) {
        if (totalDecimals < 0) return FormatTotal(x);
        return x == 0 ? std::string() : FormatAmount(x, totalDecimals);
    };
    auto quick = [](double x, int decimals) { return x == 0 ? std::string() : FormatAmount(x, decimals); };
    const int qtyDecimals = PlainDecimals(QtyFormat), priceDecimals = PlainDecimals(PriceFormat);
    // A main-material row shows its own price times quantity rather than its stored total.
    if (Item->Kind == ikMainRes)
        SetCell(Row, c::Total, FormatTotal(Item->Price * Item->Quantity));
    else
        SetCell(Row, c::Total, total(Item->Total));
    SetCell(Row, c::Quantity,
            qtyDecimals < 0 ? FormatQty(Item->Quantity) : quick(Item->Quantity, qtyDecimals));
    SetCell(Row, c::Price, priceDecimals < 0 ? FormatPrice(Item->Price) : quick(Item->Price, priceDecimals));
    if (Item->DirectFlag) SetCell(Row, c::Rate, FormatRate(Item->Rate));
    SetCell(Row, c::Labour, total(GetCostValue("RGF", Item)));
    SetCell(Row, c::Material, total(GetCostValue("CLF", Item)));
    SetCell(Row, c::Machine, total(GetCostValue("JXF", Item)));
    SetCell(Row, c::ManageFee, total(GetCostValue("GLF", Item)));
    SetCell(Row, c::Profit, total(GetCostValue("LR", Item)));
    SetCell(Row, c::MainEquip, total(GetCostValue("ZCSB", Item)));
    SetCell(Row, c::Provisional, total(GetCostValue("ZGJ", Item)));
}

void TBQTreeMan::MarkChanged(const TItem* Item) {
    if (Item && !allChanged_) changedIDs_.insert(Item->ID);
}

void TBQTreeMan::MarkAllChanged() {
    allChanged_ = true;
    changedIDs_.clear();
}

int TBQTreeMan::RefreshChangedRows() {
    if (changedIDs_.empty() && !allChanged_) return 0;
    std::vector<TNode*> nodes;
    if (allChanged_) {
        if (Tree) Tree->ToList(nodes);
    } else {
        nodes.reserve(changedIDs_.size());
        for (const std::string& id : changedIDs_)
            if (TNode* node = Tree ? Tree->FindNode(id) : nullptr) nodes.push_back(node);
    }
    changedIDs_.clear();
    allChanged_ = false;
    std::optional<treelist::TUpdateGuard> billUpdate, detailUpdate;
    if (TreeList) billUpdate.emplace(*TreeList);
    if (DetailList) detailUpdate.emplace(*DetailList);
    int count = 0;
    for (TNode* node : nodes) {
        TRow* row = RowOfNode(node);
        if (!row || !node->Item()) continue;
        RefreshCostColumns(row, node->Item());
        ++count;
    }
    return count;
}

TBQRefreshScope::TBQRefreshScope(TBQTreeMan& Man) : man_(Man) {
    ++man_.refreshHolds_;
}

TBQRefreshScope::~TBQRefreshScope() {
    if (--man_.refreshHolds_ > 0) return;
    try {
        man_.RefreshChangedRows();
    } catch (...) {
        // A row that cannot be shown keeps its old cells; the items hold the values.
    }
}

void TBQTreeMan::RefreshCurrentRow() {
    FillRow(FocusedRow.Get(), FocusedItem);
}

double TBQTreeMan::GetCostValue(const std::string& Code, const TItem* Item) const {
    if (!Item) return 0;
    try {
        return Item->CostCalc().GetCostValue(Code, PricingMode == pmRation);
    } catch (const std::exception&) {
        return 0; // an unreadable cost record shows as empty cells, not as a broken row
    }
}

void TBQTreeMan::OutputCaption(int Index, std::string& Text) const {
    Text = "不输出";
    if (!TreeList) return;
    const auto* column = TreeList->ColumnAs<treelist::TdxTreeListPickColumn>(bqcol::OutPut);
    if (column && Index >= 0 && Index < column->Items.Count()) Text = column->Items[Index];
}

namespace {

bool FeeMethodShown(int kind, bool inheritCostSys, bool direct) {
    if (direct) return false;
    if (kind == ikRation || kind == ikResource) return true;
    return inheritCostSys && (kind == ikBranch || kind == ikSubBranch || kind == ikBQ);
}

} // namespace

void TBQTreeMan::TreeCustomDrawCell(TGrid* Sender, treelist::TCustomDrawCellArgs& Args) {
    TRow* row = Args.Node;
    if (!row || !Filled) return;
    try {
        namespace c = bqcol;
        const int kind = KindOfRow(row);
        if (kind < 0) return;
        TNode* node = NodeOf(row);
        const TItem* item = node ? node->Item() : nullptr;
        const bool direct = item && item->DirectFlag;
        const double price = item ? item->Price : 0;
        const double ceiling = item ? item->HighestPrice : 0;

        if (BoldDirect && direct) Args.Font.Bold = true;

        if (kind == ikBQ && ceiling != 0 && ceiling < price && CheckHighestPrice) {
            Args.Color = RGBColor(255, 0, 255);
        } else if (!Args.Selected) {
            switch (kind) {
            case ikRoot:
                Args.Color = RGBColor(242, 242, 242);
                break;
            case ikBranch:
                Args.Color = RGBColor(241, 235, 227);
                break;
            case ikBQ:
                Args.Color = RGBColor(211, 226, 243);
                break;
            case ikContent:
                Args.Color = RGBColor(238, 244, 248);
                break;
            case ikRation:
                Args.Color = treelist::clWhite;
                break;
            default:
                break;
            }
        } else if (Sender && Sender->GridHasFocus()) {
            Args.Color = RGBColor(52, 80, 137);
            Args.Font.Color = treelist::clWhite;
        }

        if (MarkJDZZCheck && item && item->SubType == iodata::stJDZZRelated &&
            JDZZRefIDs.IndexOf(item->ID) < 0)
            Args.Color = RGBColor(0, 255, 255);

        const int column = Args.Column ? Args.Column->Index() : -1;
        if (column == c::CostCalcID && !FeeMethodShown(kind, InheritCostSys, direct)) Args.Text.clear();
        // A fee-method ID that names no method of the list (0: none chosen) shows no bare number.
        if (auto* methods = column == c::CostCalcID
                                ? dynamic_cast<treelist::TdxTreeListImageColumn*>(Args.Column)
                                : nullptr;
            methods && methods->ShowDescription && row->Strings(column) == Args.Text &&
            methods->IndexOfValue(Args.Text) < 0)
            Args.Text.clear();
        if (column == c::Adjust && item)
            Args.Text = kind == ikRoot ? std::string() : AdjustMarkText(item->ConvFlags);
    } catch (...) {
        // Painting never fails: the cell is drawn as far as it got.
    }
}

} // namespace quantor
