// TBQTreeMan: construction, fields and defaults, binding, modes, number formats, codes and
// lookups.
#include "tree/BQTreeMan.h"
#include "tree/BQRowLinks.h"

#include "frame/AppFuncs.h"
#include "frame/AppOption.h"
#include "iodata/IoModule.h"
#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "tree/BQCodeRules.h"
#include "tree/BQColumns.h"
#include "tree/ResSumCodes.h"

#include <unordered_set>

namespace quantor {

TBQTreeMan::TBQTreeMan(iodata::TIoMemTree* Tree, TGrid* Grid, TIntfBQ* Owner)
    : TDxTreeMan(Tree, Grid), Owner(Owner) {
    // The digit setters return early on an unchanged count. The fields start at 0, so these calls
    // differ from it and build the three format strings.
    SetPriceDigits(2);
    SetTotalDigits(2);
    SetQtyDigits(3);
    ProgressDialog = std::make_unique<common::TProcessDialog>();
    ProgressDialog->SetStayOnTop(true);
    Parser = std::make_unique<TCostParser>();
    // QtyParser gets no handlers here: a typed quantity has no variables, and ReadQuantityText
    // installs its own handlers for each evaluation. Only the calculation-base parser is bound to
    // the manager.
    QtyParser = std::make_unique<TCostParser>();
    Parser->OnVariable.Bind(this, &TBQTreeMan::GetVarValue);
    Parser->OnRange.Bind(this, &TBQTreeMan::GetRangeValue);
    Parser->OnNumber.Bind(this, &TBQTreeMan::AdjustNumberValue);
}

TBQTreeMan::~TBQTreeMan() = default;

// A null pointer is stored too, but the two main-material switches then keep their last values.
void TBQTreeMan::SetOptions(TProjectOptions* ProjectOptions) {
    Options = ProjectOptions;
    if (!ProjectOptions) return;
    MainResAsChild = GetMainResAsChild(ProjectOptions);
    MainResAsXHL = GetMainResAsXHL(&ProjectOptions->Precision());
}

// The tables and the root are looked up only after the base class has built the grid, because
// LocateRoot searches its rows. The recount comes last and starts from zero, so kinds already
// counted while rows were filled are not counted twice.
bool TBQTreeMan::FillTree() {
    const bool filled = TDxTreeMan::FillTree();
    if (filled) {
        ItemTable = Tree ? Tree->ItemTable() : nullptr;
        ResSumTable = ResSumTableOf(IoModule);
        LocateRoot();
        RecountTree();
    }
    return filled;
}

// ---------------------------------------------------------------------------------------
// Modes

void TBQTreeMan::SetPricingMode(TPricingMode Mode) {
    // The mode has to be stored before SetTenderState runs, since that reads it to decide whether
    // bill items are editable. TenderState itself is not touched in the norm method, so switching
    // back restores the permissions that belong to it.
    PricingMode = Mode;
    RationUnderBranch = Mode == pmRation;
    if (Mode == pmRation) {
        CanEditBQs = false;
        CanEditRations = true;
        CanEditBranches = true;
    } else {
        SetTenderState(TenderState);
    }
}

void TBQTreeMan::SetTenderState(TTenderState State) {
    TenderState = State;
    switch (State) {
    case tsNone:
        CanEditRations = true;
        CanEditBranches = true;
        CanEditBQs = PricingMode == pmBQ;
        break;
    case tsInviting:
        if (TreeList) {
            for (int i = 0; i < TreeList->Count(); ++i) {
                TRow* top = TreeList->Items(i);
                // The children of each top row are collapsed, not the top row itself, so the
                // divisions below the root stay in view.
                for (TRow* child = top->GetFirstChild(); child; child = child->GetNextSibling())
                    child->Collapse(true);
            }
        }
        CanEditBQs = true;
        CanEditBranches = true;
        CanEditRations = false;
        break;
    case tsBidding:
        CanEditBranches = false;
        CanEditBQs = false;
        CanEditRations = true;
        break;
    default:
        break;
    }
}

void TBQTreeMan::SetSingleList(bool Value) {
    if (Value == SingleList) return;
    SingleList = Value;
    // The lower list is emptied before the bill grid is rebuilt. A node holds a single row link,
    // and clearing the list afterwards could drop links the rebuild had just made.
    if (Value) ClearDetailList();
    RebuildLowerLevels(Value);
}

void TBQTreeMan::SetCheckHighestPrice(bool Value) {
    CheckHighestPrice = Value;
    if (TreeList) TreeList->Invalidate();
}

void TBQTreeMan::SetJDZZCheckMark(bool Value) {
    MarkJDZZCheck = Value;
    if (TreeList) TreeList->Invalidate();
    // Related norm items show in the lower list when norm items live there.
    if (DetailList) DetailList->Invalidate();
}

std::string TBQTreeMan::MakeFloatFormat(int Digits) {
    return "%." + rtl::IntToStr(Digits) + "f";
}

void TBQTreeMan::SetPriceDigits(int N) {
    if (N == PriceDigits) return;
    PriceDigits = N;
    PriceFormat = MakeFloatFormat(N);
}

void TBQTreeMan::SetTotalDigits(int N) {
    if (N == TotalDigits) return;
    TotalDigits = N;
    TotalFormat = MakeFloatFormat(N);
}

void TBQTreeMan::SetQtyDigits(int N) {
    if (N == QtyDigits) return;
    QtyDigits = N;
    QtyFormat = MakeFloatFormat(N);
}

void TBQTreeMan::SetRateDigits(int N) {
    if (N == RateDigits) return;
    RateDigits = N;
    RateFormat = MakeFloatFormat(N);
}

// ---------------------------------------------------------------------------------------
// Numbers

std::string ApplyFloatFormat(const std::string& Format, double X) {
    if (Format.empty()) return {};
    // Only the fixed-point form "%.Nf" is accepted, so that a stored format can never reach
    // a printf conversion with the wrong argument.
    const bool shaped = Format.size() >= 4 && Format.compare(0, 2, "%.") == 0 && Format.back() == 'f';
    // Cuts the digits out between "%." and "f": for "%.12f", of size 5, this takes 2 characters
    // from position 2, giving "12".
    const std::string digits = shaped ? Format.substr(2, Format.size() - 3) : std::string();
    // The digit check comes before the conversion so that signs and blanks, as in "%.-1f", are
    // refused whatever TryStrToInt accepts.
    const auto n = digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos
                       ? std::nullopt
                       : rtl::TryStrToInt(digits);
    // At most 15 decimals are allowed; "%.16f" raises like a malformed format.
    if (!n || *n > 15) rtl::Raise("unsupported number format \"" + Format + "\"");
    return rtl::FormatFixed(X, static_cast<int>(*n));
}

std::string TBQTreeMan::FormatPrice(double X) const {
    // Only an exact 0 gives an empty cell. With 2 digits, 0.001 is not 0 and shows as "0.00".
    if (X == 0) return {};
    try {
        return ApplyFloatFormat(PriceFormat, X);
    } catch (const std::exception&) {
        return "0";
    }
}

std::string TBQTreeMan::FormatTotal(double X) const {
    return X == 0 ? std::string() : ApplyFloatFormat(TotalFormat, X);
}

std::string TBQTreeMan::FormatQty(double X) const {
    return X == 0 ? std::string() : ApplyFloatFormat(QtyFormat, X);
}

std::string TBQTreeMan::FormatRate(double X) const {
    return X == 0 ? std::string() : ApplyFloatFormat(RateFormat, X);
}

double TBQTreeMan::RoundPrice(double X) const {
    if (X == 0) return 0; // most cost amounts are 0: spare the rounding
    return NoRounding ? X : RoundTo(PriceDigits, X);
}

double TBQTreeMan::RoundTotal(double X) const {
    if (X == 0) return 0; // most cost amounts are 0: spare the rounding
    return NoRounding ? X : RoundTo(TotalDigits, X);
}

double TBQTreeMan::RoundQty(double X) const {
    if (X == 0) return 0; // most cost amounts are 0: spare the rounding
    return NoRounding ? X : RoundTo(QtyDigits, X);
}

double TBQTreeMan::RoundRate(double X) const {
    return NoRounding ? X : RoundTo(RateDigits, X);
}

double TBQTreeMan::DerivePrice(double Quantity, double Value) const {
    switch (UnitPriceMode) {
    case 0:
        return Value;
    case 1:
        // With 2 price digits, a value of 100 over a quantity of 3 gives 33.33. A zero or negative
        // quantity gives 0, which also avoids the division by zero.
        return Quantity > 0 ? RoundPrice(Value / Quantity) : 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Codes and captions

std::string TBQTreeMan::NewDirectCode(int Kind) const {
    // The qualifier is needed: inside the class the plain name would find this member and not the
    // free function.
    return quantor::NewDirectCode(Tree, Kind);
}

int TBQTreeMan::NextBqCodeSeq(const std::string& Code, int Kind) const {
    return quantor::NextBqCodeSeq(Tree, Code, Kind);
}

std::string TBQTreeMan::NewResourceCode(bool IsEquipment) {
    return ResSumNewCode(ResSumTable, IsEquipment ? "SB" : "ZC");
}

void TBQTreeMan::KindCaption(int Kind, int ResType, bool IsDirect, std::string& Text) const {
    quantor::KindCaption(Kind, ResType, IsDirect, Text);
}

// ---------------------------------------------------------------------------------------
// Root and lookups

TBQTreeMan::TNode* TBQTreeMan::NodeOf(const TRow* Row) {
    return NodeOfRow(Row);
}

namespace {
bool IsRootID(const std::string& id) {
    return id == "0" || id == "-1";
}
} // namespace

// The first match wins. When no row matches, the three root links keep what they held. A row can
// match by its node ID alone, in which case RootItem may be null.
void TBQTreeMan::LocateRoot() {
    if (!TreeList) return;
    for (int i = 0; i < TreeList->Count(); ++i) {
        TRow* row = TreeList->Items(i);
        TNode* node = NodeOf(row);
        if (!node) continue;
        // The root record hangs below the parent ID "0" (older projects: "-1"); a root
        // node keyed "0" or "-1" itself is accepted as well.
        const TItem* item = node->Item();
        if (IsRootID(node->ID()) || (item && IsRootID(item->ParentID))) {
            RootRow = row;
            RootNode = node;
            RootItem = node->Item();
            return;
        }
    }
}

// The root getters search on demand, so they also work before FillTree has run its lookup. While
// nothing is found, each call searches again and answers null.
TBQTreeMan::TRow* TBQTreeMan::GetRootDxNode() {
    if (!RootRow) LocateRoot();
    return RootRow.Get();
}

TBQTreeMan::TNode* TBQTreeMan::GetRootIoNode() {
    if (!RootNode) LocateRoot();
    return RootNode;
}

TBQTreeMan::TItem* TBQTreeMan::GetRootItem() {
    if (!RootItem) LocateRoot();
    return RootItem;
}

void TBQTreeMan::CollectSelectedWithChildren(TGrid* Grid, std::vector<TRow*>& List) {
    List.clear();
    if (!Grid) return;
    // A selected row may lie inside the subtree of another selected row. If A and its child B are
    // both selected, B is listed once: below A when A comes first, before A when B was selected
    // first.
    std::unordered_set<TRow*> seen;
    for (TRow* selected : Grid->SelectedNodes()) {
        if (!seen.insert(selected).second) continue;
        List.push_back(selected);
        // Pre-order walk of the subtree: GetNext until the walk leaves it.
        for (TRow* row = selected->GetNext(); row && row->HasAsParent(selected); row = row->GetNext())
            if (seen.insert(row).second) List.push_back(row);
    }
}

// Relies on kind numbers growing with depth. Looking for a work content (4) from a norm item (5)
// directly under a bill item (3) stops at the 3, because no 4 can lie above it. Nodes without an
// item are passed over.
TBQTreeMan::TNode* TBQTreeMan::FindAncestorOfKind(TNode* Node, int Kind) {
    for (TNode* n = Node; n; n = n->Parent()) {
        const TItem* item = n->Item();
        if (!item) continue;
        if (item->Kind == Kind) return n;
        if (item->Kind < Kind) return nullptr;
    }
    return nullptr;
}

int TBQTreeMan::GetFocusedKind() const {
    TRow* focused = FocusedRow.Get();
    // The pending row is tested first because its kind is held in its cell. The null check keeps
    // "no focus" from matching "no pending row", as both are null.
    if (focused && focused == PendingRow.Get()) return rtl::StrToIntDef(focused->Strings(bqcol::Kind), -1);
    return FocusedItem ? FocusedItem->Kind : -1;
}

// ---------------------------------------------------------------------------------------
// Lists and counters

void TBQTreeMan::ClearCounters() {
    RootCount = BranchCount = BQCount = ContentCount = RationCount = 0;
    RefItems.Clear();
    CalcBaseItems.Clear();
    NotCollectItems.Clear();
}

void TBQTreeMan::CountKind(int Kind) {
    switch (Kind) {
    case ikRoot:
        ++RootCount;
        break;
    case ikBranch:
        ++BranchCount;
        break;
    case ikBQ:
        ++BQCount;
        break;
    case ikContent:
        ++ContentCount;
        break;
    // Norm items and resource rows share one counter; kinds without a case here are not counted at
    // all.
    case ikRation:
    case ikResource:
        ++RationCount;
        break;
    default:
        break;
    }
}

// One node can enter several lists. This only adds: a node whose reference code or calculation
// base was emptied stays listed until it is removed elsewhere or RecountTree rebuilds the lists.
void TBQTreeMan::RegisterSpecialItem(TNode* Node, TItem* Item) {
    if (!Node || !Item) return;
    if (!Item->RefCode.empty()) RefItems.Add(Node);
    if (!Item->CalcBase.empty()) CalcBaseItems.Add(Node);
    if (Item->NotCollect) NotCollectItems.Add(Node);
}

// Walks the data tree and not the grid, so norm items that have no row in the two-list layout are
// counted as well. The counters are cleared before the null test, so without a tree they end at 0.
void TBQTreeMan::RecountTree() {
    ClearCounters();
    if (!Tree) return;
    std::vector<TNode*> nodes;
    Tree->ToList(nodes);
    for (TNode* node : nodes) {
        TItem* item = node->Item();
        if (!item) continue;
        RegisterSpecialItem(node, item);
        CountKind(item->Kind);
    }
}

} // namespace quantor
