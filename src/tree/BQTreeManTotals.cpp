// TBQTreeMan: the whole-tree recalculation, the root totals, the counter report, the one way
// a norm item's quantity changes, price-change recalculation and the row accessors of the
// cell commits.
#include "frame/AppFuncs.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "rtl/Utf8.h"
#include "tree/BQCalcRules.h"
#include "tree/BQTreeMan.h"
#include "vcl/Forms.h"

#include <chrono>
#include <optional>
#include <unordered_set>

namespace quantor {

namespace {

using TRow = treelist::TdxTreeListNode;

// Keeps the program responsive in long loops while no visible progress dialog is there to check
// for a cancel.
void ProcessPendingMessages() {
    if (vcl::Application) vcl::Application->ProcessMessages();
}

// Calc-only saving of the bill table while it lives, off again afterwards.
class TCalcSaveScope {
public:
    explicit TCalcSaveScope(iodata::TBQItemTable* table) : table_(table) {
        if (table_) table_->SetOnlyCalcSave(true);
    }
    ~TCalcSaveScope() {
        if (table_) table_->SetOnlyCalcSave(false);
    }
    // Copying is barred because the end of a copy would switch calc-only saving off while the
    // first scope is still running.
    TCalcSaveScope(const TCalcSaveScope&) = delete;
    TCalcSaveScope& operator=(const TCalcSaveScope&) = delete;

private:
    iodata::TBQItemTable* table_;
};

// Membership of item IDs as TStringList.IndexOf answers it, without a scan per lookup.
class TIDSet {
public:
    explicit TIDSet(const rtl::TStringList& ids) : caseSensitive_(ids.CaseSensitive) {
        for (int i = 0; i < ids.Count(); ++i)
            set_.insert(Key(ids[i]));
    }
    bool Has(const std::string& id) const { return set_.count(Key(id)) > 0; }

private:
    // A list that ignores case has both its entries and the looked-up ID raised to upper case, so
    // "a1f" finds "A1F". The constructor already needs caseSensitive_ to fill the set.
    std::string Key(const std::string& s) const { return caseSensitive_ ? s : rtl::AsciiUpper(s); }
    bool caseSensitive_;
    std::unordered_set<std::string> set_;
};

// The progress of a long loop is drawn a few times a second, not once per row: Due answers
// true the first time and then once a fifth of a second has passed since it last did.
class TProgressPace {
public:
    bool Due() {
        // The steady clock does not jump when the system time is changed, so the pace holds.
        const auto now = std::chrono::steady_clock::now();
        if (drawn_ && now - last_ < std::chrono::milliseconds(200)) return false;
        drawn_ = true;
        last_ = now;
        return true;
    }

private:
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace

// The divisor between a quantity as entered and the one stored per unit. It is 1 without an item
// or when the input mode is not 0. Callers test for 0 before they divide.
double TBQTreeMan::QtyUnitFactor(const TItem* Item) const {
    if (GetQtyInputMode(Options) != 0 || !Item) return 1;
    return UnitMultiplier(Item->Unit);
}

// ---------------------------------------------------------------------------------------
// Whole tree

bool TBQTreeMan::CalcAll(bool SyncMainRes, bool ResolveCostSys, bool DialogFrom30, bool RecalcExpressions) {
    // On an entry row (no item yet) the bill grid's focused item stands for it.
    std::string focusedID = FocusedItem ? FocusedItem->ID : std::string();
    if (focusedID.empty()) GetFocusedID(TreeList, focusedID);
    // The rows are refreshed once, after the whole tree (and after the refocus below).
    TBQRefreshScope refresh(*this);
    // Held in an optional so that the clean-up below can release the grid before it moves the
    // focus.
    std::optional<treelist::TUpdateGuard> update;
    if (TreeList) update.emplace(*TreeList);
    std::vector<TNode*> list;
    iodata::TBQItemTable* table = ItemTable;
    // Runs on any way out, exceptions included. It unlocks the grid, ends calc-only saving, closes
    // the dialog and drops Busy before refocusing. Being declared after refresh it is destroyed
    // first, so the row refresh follows the refocus.
    struct TFinally {
        TBQTreeMan& man;
        iodata::TBQItemTable* table;
        std::optional<treelist::TUpdateGuard>& update;
        const std::string& focusedID;
        ~TFinally() {
            update.reset();
            if (table) table->SetOnlyCalcSave(false);
            if (man.ProgressDialog) man.ProgressDialog->Close();
            man.Busy = false;
            man.FocusNodeByID(focusedID);
        }
    } finally{*this, table, update, focusedID};
    if (table) table->SetOnlyCalcSave(true);
    // Stays set for the whole run, because the loop lets pending messages through and other code
    // may run in between.
    Busy = true;

    const int records = table ? table->RecordCount() : (Tree ? static_cast<int>(Tree->Count()) : 0);
    common::TProcessDialog* dialog = ProgressDialog.get();
    // The dialog appears above 100 records, or from 30 on when the caller asks for it: 50 records
    // show it with DialogFrom30 alone.
    if (dialog && (records > 100 || (records >= 30 && DialogFrom30))) {
        dialog->SetTitle("全部重算...");
        dialog->SetInfo("正在计算...");
        dialog->SetPosition(0);
        dialog->Show();
    }

    if (Tree) Tree->DescLevelToList(list);
    TProgressPace progress;
    MarkAllChanged();
    if (dialog) dialog->SetMax(static_cast<int>(list.size()));
    // Emptied before the loop so that entries of an earlier run do not survive; the loop passes
    // each item to RegisterSpecialItem again.
    RefItems.Clear();
    CalcBaseItems.Clear();
    NotCollectItems.Clear();
    // Sums kept for nodes that may have gone since: the wide ones are kept again below.
    childSums_.clear();
    TNode* const rootNode = GetRootIoNode();

    for (std::size_t i = 0; i < list.size(); ++i) {
        TNode* node = list[i];
        TItem* item = node->Item();
        if (item) {
            if (RecalcExpressions && item->Express().GetCount() > 0) {
                item->Express().Calc();
                // A direct item has its expression evaluated but keeps its quantity.
                if (!item->DirectFlag) {
                    double value = item->Express().GetCalcValue();
                    // From ikRation on, the quantity is stored per unit multiple: an expression
                    // worth 250 with factor 100 becomes 2.5. Lower kinds take the value as it is.
                    if (item->Kind >= ikRation) {
                        const double factor = QtyUnitFactor(item);
                        if (factor != 0) value /= factor;
                    }
                    item->SetQuantity(value);
                }
            }
            if (item->DirectFlag) {
                // A direct item with a calculation base is computed from that base, one without it
                // from its own direct figures.
                if (!item->CalcBase.empty())
                    CalcBaseItem(item, nullptr, true);
                else
                    CalcDirectItemAndShow(item, nullptr, true);
            } else {
                if (item->Kind <= ikResource && ResolveCostSys) ApplyCostSys(item, true, true);
                if (IsRationKind(item->Kind)) {
                    // Subtypes from stAddiFee on are not calculated or saved here, but are still
                    // marked as changed.
                    if (item->SubType < iodata::stAddiFee) {
                        CalcRation(item, true, false);
                        SaveOrFail(item);
                    }
                    MarkChanged(item);
                    if (SyncMainRes) SyncMainResRows(node, item);
                } else if (item->Kind <= ikContent && node != rootNode) {
                    // The root is summed once, by CalcTotals below, with the fee module's
                    // lines in: a sum here would write it without them first.
                    SumNode(node, 0, true);
                }
            }
            RegisterSpecialItem(node, item);
        }
        // Every hundredth node, the first included, gives the interface a turn: a visible dialog
        // checks for a cancel, otherwise messages are processed. Drawing has its own slower pace.
        if (i % 100 == 0) {
            if (dialog && progress.Due()) dialog->SetPosition(static_cast<int>(i));
            if (dialog && dialog->Visible())
                dialog->CheckCancel();
            else
                ProcessPendingMessages();
        }
    }
    if (dialog && !list.empty()) dialog->SetPosition(static_cast<int>(list.size() - 1));

    // Follows the loop because the root was left out there and its sum needs the finished parts.
    // The relations come last, after the totals.
    CalcTotals();
    CalcAllRelations();
    return true;
}

// Sums the root alone; without a root it answers false and writes nothing.
bool TBQTreeMan::CalcTotals() {
    TBQRefreshScope refresh(*this);
    TCalcSaveScope calcOnly(ItemTable);
    TNode* root = GetRootIoNode();
    if (!root) return false;
    SumNode(root, 2, true);
    return true;
}

void TBQTreeMan::GetStatText(std::string& Text) {
    // The counters are refreshed first, so the text does not report an older state of the tree.
    RecountTree();
    Text = StatTextOf(BranchCount, BQCount, ContentCount, RationCount);
}

// ---------------------------------------------------------------------------------------
// Quantities

bool TBQTreeMan::SetItemQuantity(TItem* Item, double Quantity, bool KeepExpr, const std::string& ExprText) {
    // Quantity is the full amount, whereas the item stores it per unit multiple. With two digits
    // and factor 100, 250 is compared as 2.5 but handed to the handler as 250.
    if (!Item) return false;
    bool changed = false;
    const double q = RoundTo(QtyDigits, Quantity);
    const double factor = QtyUnitFactor(Item);
    const double perUnit = factor != 0 ? RoundTo(QtyDigits, q / factor) : q;
    if (perUnit != Item->Quantity && OnSetRationQuantity) OnSetRationQuantity(Item, changed, q);
    // The handler decides whether the change took place. With an equal quantity, no handler, or a
    // refusal, the expression stays untouched and nothing is saved.
    if (!changed) return false;
    // Replaces the old expression by one entry, so that a later recalculation of expressions does
    // not bring the former quantity back. Either keep flag prevents this.
    if (!KeepExpr && !KeepQtyExpr) {
        if (!ExprText.empty())
            Item->Express().OnlyOneItem(Quantity, ExprText);
        else
            Item->Express().OnlyOneItem(Quantity);
    }
    // From here the flag has a new meaning: the caller learns whether the calculation changed the
    // item, not whether the quantity did.
    changed = Item->DirectFlag ? CalcDirectItem(Item, false) : CalcRation(Item, false, false);
    SaveOrFail(Item);
    return changed;
}

void TBQTreeMan::ReapplyQuantities(const rtl::TStringList& IDs) {
    TBQRefreshScope refresh(*this);
    std::optional<treelist::TUpdateGuard> update;
    if (TreeList) update.emplace(*TreeList);
    TCalcSaveScope calcOnly(ItemTable);
    const TIDSet ids(IDs);
    std::vector<TNode*> nodes;
    if (Tree) Tree->DescLevelToList(nodes);
    TNodeList list;
    for (TNode* node : nodes) {
        TItem* item = node->Item();
        if (!item || !IsRationKind(item->Kind) || !ids.Has(item->ID)) continue;
        if (SetItemQuantity(item, 0, true, std::string())) {
            SyncMainResRows(node, item);
            MarkChanged(item);
        }
        // Listed even when its quantity did not change, so each matching ration takes part in the
        // single recalculation after the loop.
        list.push_back(node);
    }
    CalcNodeList(list, true, {}, false);
}

// Recalculates the rations with the given IDs plus those CollectRelatedRations adds for them, then
// brings their main resource rows up to date.
void TBQTreeMan::CalcForPriceChange(const rtl::TStringList& IDs) {
    TBQRefreshScope refresh(*this);
    std::optional<treelist::TUpdateGuard> update;
    if (TreeList) update.emplace(*TreeList);
    TCalcSaveScope calcOnly(ItemTable);
    // Closes the dialog on an early exit too. It is declared last of the guards and thus runs
    // first, before the grid is unlocked and refreshed.
    struct TCloseDialog {
        common::TProcessDialog* dialog;
        ~TCloseDialog() {
            if (dialog) dialog->Close();
        }
    } closeDialog{ProgressDialog.get()};
    common::TProcessDialog* dialog = ProgressDialog.get();

    const TIDSet ids(IDs);
    std::vector<TNode*> nodes;
    if (Tree) Tree->DescLevelToList(nodes);
    TNodeList a;
    for (TNode* node : nodes) {
        const TItem* item = node->Item();
        if (!item || !IsRationKind(item->Kind) || !ids.Has(item->ID)) continue;
        a.push_back(node);
        CollectRelatedRations(node, a);
    }
    // Keeps the collected rations as they stand before CalcNodeList receives the list, so the sync
    // below visits exactly these.
    const TNodeList b = a;
    if (dialog && a.size() > 30) {
        dialog->SetTitle("材料价格变化引起的计算...");
        dialog->SetInfo("正在计算...");
        dialog->Show();
        // The range allows four steps per ration: 40 rations give a maximum of 160, and the run
        // finishes at position 159.
        dialog->SetMax(4 * static_cast<int>(a.size()));
        dialog->SetPosition(0);
    }
    TCalcProgress progress;
    progress.Bind(this, &TBQTreeMan::PriceChangeProgress);
    // The negative value makes PriceChangeProgress draw at its first chance instead of waiting out
    // the interval of an earlier run.
    priceProgressDrawn_ = -1;
    CalcNodeList(a, true, progress, false);
    for (TNode* node : b) {
        SyncMainResRows(node, node->Item());
        if (dialog) dialog->StepBy(1);
    }
    if (dialog) dialog->SetPosition(dialog->Max() - 1);
}

void TBQTreeMan::PriceChangeProgress(int, int Count) {
    // Just multiples of ten are handled, both for drawing and for the cancel check. Counts 10 and
    // 20 arriving 50 ms apart draw once but check twice.
    if (Count % 10 != 0) return;
    // Drawn a few times a second, not once per row.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    if (ProgressDialog && (priceProgressDrawn_ < 0 || now - priceProgressDrawn_ >= 200)) {
        ProgressDialog->SetPosition(Count);
        priceProgressDrawn_ = now;
    }
    if (ProgressDialog && ProgressDialog->Visible())
        ProgressDialog->CheckCancel();
    else
        ProcessPendingMessages();
}

// ---------------------------------------------------------------------------------------
// Row accessors

bool TBQTreeMan::GetNodeItem(TRow* Row, TNode*& Node, TItem*& Item) {
    // Both results are cleared first, so a failing call leaves no stale pointer. Node can still be
    // set when the answer is false: the row then has a node without an item.
    Node = nullptr;
    Item = nullptr;
    if (!Row) return false;
    Node = NodeOf(Row);
    if (!Node) return false;
    Item = Node->Item();
    return Item != nullptr;
}

// Gathers what a cell commit needs. A null row leaves all but Item untouched, and without a
// focused column Direct and Kind are not set, so they may be read only after true.
bool TBQTreeMan::GetEditContext(TRow* Row, TGrid*& Grid, bool& Direct, std::uint8_t& Kind, int& Column,
                                TItem*& Item) {
    Item = nullptr;
    if (!Row) return false;
    Grid = Row->Owner();
    Column = Grid ? Grid->FocusedColumnIndex() : -1;
    if (Column < 0) return false;
    const TNode* node = NodeOf(Row);
    Item = node ? node->Item() : nullptr;
    Direct = Item && Item->DirectFlag;
    Kind = static_cast<std::uint8_t>(Item ? Item->Kind : 0);
    return Item != nullptr;
}

bool TBQTreeMan::CommitNodeEdit(TRow* Row) {
    ApplyCellEdit(Row);
    return true;
}

void TBQTreeMan::ResyncCurrentRow() {
    // Does nothing when no row is focused.
    if (TRow* row = FocusedRow.Get()) DoSyncGuiNode(row, NodeOf(row));
}

} // namespace quantor
