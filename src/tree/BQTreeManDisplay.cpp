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
    SetCell(Row, c::Adjust, ConvFlagCaption(Item->ConvFlags));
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

namespace {

// The cost columns of a row, in the order of their figures below.
constexpr std::string_view kCostCodes[] = {"RGF", "CLF", "JXF", "GLF", "LR", "ZCSB", "ZGJ"};
constexpr std::size_t kCostCount = std::size(kCostCodes);
constexpr int kCostColumns[kCostCount] = {bqcol::Labour,     bqcol::Material, bqcol::Machine,
                                          bqcol::ManageFee,  bqcol::Profit,   bqcol::MainEquip,
                                          bqcol::Provisional};
// Figures of a row: the shown total, quantity, price, direct flag, rate, then the costs.
constexpr std::size_t kFirstCost = 5;

// The first node of each cost code in the fee tree, depth first, as FindByCode finds them,
// in one walk of the tree.
// The place of a code in kCostCodes, or kCostCount: one look at the first byte before the
// whole code is compared.
std::size_t CostSlotOf(const std::string& Code) {
    if (Code.size() < 2 || Code.size() > 4) return kCostCount;
    std::size_t k = kCostCount;
    switch (Code[0]) {
    case 'R':
        k = 0;
        break;
    case 'C':
        k = 1;
        break;
    case 'J':
        k = 2;
        break;
    case 'G':
        k = 3;
        break;
    case 'L':
        k = 4;
        break;
    case 'Z':
        k = Code.size() == 4 ? 5 : 6;
        break;
    default:
        return kCostCount;
    }
    return Code == kCostCodes[k] ? k : kCostCount;
}

void FindCostNodes(const iodata::TCalcNode& node, const iodata::TCalcNode* (&found)[kCostCount],
                   std::size_t& left) {
    if (const std::size_t k = CostSlotOf(node.Code); k < kCostCount && !found[k]) {
        found[k] = &node;
        --left;
    }
    for (std::size_t i = 0; i < node.Count() && left > 0; ++i)
        FindCostNodes(*node.Child(i), found, left);
}

} // namespace

std::array<double, 12> TBQTreeMan::ShownFiguresOf(const TItem* Item) const {
    std::array<double, 12> f{};
    f[0] = Item->Kind == ikMainRes ? Item->Price * Item->Quantity : Item->Total;
    f[1] = Item->Quantity;
    f[2] = Item->Price;
    f[3] = Item->DirectFlag ? 1 : 0;
    f[4] = Item->Rate;
    try {
        // A record not decoded yet is read into a scratch copy: a row shown keeps no decoded
        // record on its item (the item keeps the stored bytes until something changes them).
        static const iodata::TCostCalcStream none;
        const auto& lazy = Item->CostCalcLazy();
        std::optional<iodata::TCostCalcStream> scratch;
        if (!lazy.Decoded() && lazy.RawSize() > 0) scratch.emplace().FromBytes(lazy.Bytes());
        const iodata::TCostCalcStream& cost = scratch ? *scratch : lazy.Decoded() ? lazy.Get() : none;
        const iodata::TCalcNode* found[kCostCount] = {};
        std::size_t left = kCostCount;
        for (std::size_t i = 0; i < cost.CalcTree.TopCount() && left > 0; ++i)
            FindCostNodes(*cost.CalcTree.Top(i), found, left);
        const bool second = PricingMode == pmRation;
        // Without a fee line: the record's own amounts, as TCostCalcStream::GetCostValue has them.
        const double own[kCostCount] = {second ? cost.NormLabour : cost.Labour,
                                        second ? cost.NormMaterial : cost.Material,
                                        second ? cost.NormMachine : cost.Machine,
                                        cost.ManageFee,
                                        cost.Profit,
                                        cost.MainEquip,
                                        cost.Provisional};
        for (std::size_t k = 0; k < kCostCount; ++k)
            f[kFirstCost + k] = found[k] ? found[k]->Value : own[k];
    } catch (const std::exception&) {
        // An unreadable cost record shows as empty cells, not as a broken row.
        for (std::size_t k = 0; k < kCostCount; ++k)
            f[kFirstCost + k] = 0;
    }
    return f;
}

const TBQTreeMan::TShownFigures* TBQTreeMan::ShownOf(const TRow* Row) const {
    const std::size_t slot = Row->OwnerSlot;
    if (slot == 0 || slot > shown_.size() || shown_[slot - 1].Row != Row) return nullptr;
    return &shown_[slot - 1];
}

bool TBQTreeMan::RowShows(const TRow* Row, const TItem* Item, const std::array<double, 12>& Figures) const {
    const TShownFigures* found = ShownOf(Row);
    if (!found) return false;
    const TShownFigures& shown = *found;
    return shown.Item == Item && shown.Stamp != 0 && shown.Stamp == Row->WriteStamp() && Row->Owner() &&
           shown.Columns == Row->Owner()->ColumnCount() && shown.Figures == Figures;
}

void TBQTreeMan::RefreshCostColumns(TRow* Row, TItem* Item) {
    if (!Row || !Item) return;
    namespace c = bqcol;
    const std::array<double, 12> f = ShownFiguresOf(Item);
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
        SetCell(Row, c::Total, FormatTotal(f[0]));
    else
        SetCell(Row, c::Total, total(f[0]));
    SetCell(Row, c::Quantity, qtyDecimals < 0 ? FormatQty(f[1]) : quick(f[1], qtyDecimals));
    SetCell(Row, c::Price, priceDecimals < 0 ? FormatPrice(f[2]) : quick(f[2], priceDecimals));
    if (Item->DirectFlag) SetCell(Row, c::Rate, FormatRate(Item->Rate));
    for (std::size_t k = 0; k < kCostCount; ++k)
        SetCell(Row, kCostColumns[k], total(f[kFirstCost + k]));
    if (!ShownOf(Row)) {
        shown_.emplace_back();
        shown_.back().Row = Row;
        Row->OwnerSlot = static_cast<std::uint32_t>(shown_.size());
    }
    TShownFigures& shown = shown_[Row->OwnerSlot - 1];
    shown.Item = Item;
    shown.Stamp = Row->WriteStamp();
    shown.Columns = Row->Owner() ? Row->Owner()->ColumnCount() : 0;
    shown.Figures = f;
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
    // Rows written in other formats, or rows long gone, are not worth remembering.
    std::string formats = TotalFormat + '\n' + QtyFormat + '\n' + PriceFormat + '\n' + RateFormat + '\n' +
                          std::to_string(PricingMode);
    const auto rows = static_cast<std::size_t>((TreeList ? TreeList->AbsoluteCount() : 0) +
                                               (DetailList ? DetailList->AbsoluteCount() : 0));
    if (formats != shownFormats_ || shown_.size() > 2 * rows + 1024) {
        shown_.clear();
        shownFormats_ = std::move(formats);
    }
    std::optional<treelist::TUpdateGuard> billUpdate, detailUpdate;
    if (TreeList) billUpdate.emplace(*TreeList);
    if (DetailList) detailUpdate.emplace(*DetailList);
    int count = 0;
    for (TNode* node : nodes) {
        TRow* row = RowOfNode(node);
        TItem* item = node->Item();
        if (!row || !item) continue;
        if (!RowShows(row, item, ShownFiguresOf(item))) RefreshCostColumns(row, item);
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
            Args.Text = kind == ikRoot ? std::string() : ConvFlagCaption(item->ConvFlags);
    } catch (...) {
        // Painting never fails: the cell is drawn as far as it got.
    }
}

} // namespace quantor
