// Price ceilings and primary bill items, the ready-mixed mortar adjustment and the check list
// of the norm items pouring/production items relate to.
#include "frame/AppFuncs.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "rtl/Utf8.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"

#include <algorithm>
#include <unordered_set>

namespace quantor {

namespace {

// The bill items below a row, through divisions (kinds 0 to 2), each once.
void CollectBillRows(treelist::TdxTreeListNode* Row, std::vector<iodata::TIoMemNode*>& Out,
                     std::unordered_set<iodata::TIoMemNode*>& Seen) {
    auto* node = static_cast<iodata::TIoMemNode*>(Row->Data());
    // A row without a data item ends the walk here, and the rows below it are not visited either.
    const iodata::TBQItem* item = node ? node->Item() : nullptr;
    if (!item) return;
    if (item->Kind == ikBQ) {
        // The selection may hold a division together with a bill item below it. The bill item is
        // then reached twice, and Seen lets it into Out once, at its first position.
        if (Seen.insert(node).second) Out.push_back(node);
        return;
    }
    if (item->Kind > ikSubBranch) return;
    for (int i = 0; i < Row->Count(); ++i)
        CollectBillRows(Row->Items(i), Out, Seen);
}

// The bill items of the data tree below Node, through kinds below 3, in tree order.
void CollectBillNodes(iodata::TIoMemNode* Node, std::vector<iodata::TIoMemNode*>& Out) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        iodata::TIoMemNode* child = Node->Child(i);
        const iodata::TBQItem* item = child->Item();
        if (!item) continue;
        // A bill item is taken and not searched further. No set of seen nodes is needed as in
        // CollectBillRows, because one walk from a single start meets a tree node once.
        if (item->Kind == ikBQ)
            Out.push_back(child);
        else if (item->Kind < ikBQ)
            CollectBillNodes(child, Out);
    }
}

} // namespace

// Works on the selected rows, where a division stands for the bill items below it. All changes
// belong to one command, and a failed save returns before Commit.
bool TBQTreeMan::SetHighestPrice(TGrid* Grid, bool Value) {
    if (!Grid) return false;
    std::vector<TNode*> bills;
    std::unordered_set<TNode*> seen;
    for (TRow* row : Grid->SelectedNodes())
        CollectBillRows(row, bills, seen);
    if (bills.empty()) return false;
    TBQCommandScope command(*this, "提取为最高限价");
    for (TNode* node : bills) {
        TItem* item = node->Item();
        // Clearing the mark also sets the ceiling to 0, so the price limit and the PrimaryBQ flag
        // change together.
        item->HighestPrice = Value ? item->Price : 0;
        item->PrimaryBQ = Value;
        if (!SaveOrFail(item)) return false;
        MarkChanged(item);
        if (TRow* row = RowOfNode(node)) FillRow(row, item);
    }
    return command.Commit();
}

// The focused row's cell text, compared without regard to case, decides the value. SetHighestPrice
// then applies it to the whole selection, not just to the focused row.
bool TBQTreeMan::TogglePrimaryBq() {
    TRow* row = TreeList ? TreeList->FocusedNode() : nullptr;
    if (!row || TenderState == tsBidding) return false;
    return SetHighestPrice(TreeList, rtl::AsciiUpper(row->Strings(bqcol::PrimaryBQ)) == "TRUE");
}

// Rule 1 picks the N bill items with the largest total, rule 2 the N with the highest price, rule
// 3 takes all and rule 4 none. Bill items not picked lose an earlier mark and ceiling. N counts
// only for rules 1 and 2 and must be positive there.
bool TBQTreeMan::SetPrimaryBqRange(int Rule, int N, double Ratio) {
    if (Rule < 1 || Rule > 4 || ((Rule == 1 || Rule == 2) && N <= 0) || !RootNode) return false;
    std::vector<TNode*> bills;
    CollectBillNodes(RootNode, bills);
    // The sort is stable, so bill items with equal amounts stay in tree order and the cut after N
    // gives the same choice on each run.
    if (Rule == 1 || Rule == 2)
        std::stable_sort(bills.begin(), bills.end(), [Rule](const TNode* a, const TNode* b) {
            return Rule == 1 ? a->Item()->Total > b->Item()->Total : a->Item()->Price > b->Item()->Price;
        });
    for (std::size_t i = 0; i < bills.size(); ++i) {
        TItem* item = bills[i]->Item();
        const bool primary = Rule == 3 || ((Rule == 1 || Rule == 2) && static_cast<int>(i) < N);
        // Ratio is a percentage added to the price: with Ratio 5 and a price of 200 the ceiling is
        // (0.05 + 1) * 200 = 210, with Ratio -10 it is 180.
        item->HighestPrice = primary ? (Ratio / 100 + 1) * item->Price : 0;
        item->PrimaryBQ = primary;
        if (!SaveOrFail(item)) return false;
        MarkChanged(item);
        if (TRow* row = RowOfNode(bills[i])) FillRow(row, item);
    }
    return true;
}

bool TBQTreeMan::HasMortarResource(const TItem& Item) const {
    for (const iodata::TBQResUsageItem& use : Item.ResUsage().Items) {
        // The code in the summary record goes before the one in the usage entry, which is used
        // when there is no table, no ResID or no such record.
        std::string code = use.Code;
        if (ResSumTable && !use.ResID.empty())
            if (const iodata::TResSum* rec = ResSumTable->FindID(use.ResID)) code = rec->Code;
        if (IsSpecialResCode(code)) return true;
    }
    return false;
}

// Returns how many norm items were adjusted. 0 also stands for a failed save or a commit that did
// not go through.
int TBQTreeMan::AdjustPreMixMortar() {
    if (!OnAdjustMortar || !RootNode) return 0;
    TBQCommandScope command(*this, "预拌砂浆调整", false);
    TNodeList list;
    std::vector<TNode*> stack{RootNode};
    while (!stack.empty()) {
        TNode* node = stack.back();
        stack.pop_back();
        TItem* item = node->Item();
        if (!item) continue;
        if (item->Kind == ikRation && HasMortarResource(*item)) {
            if (OnMortarNodeAdjusted) OnMortarNodeAdjusted(node);
            OnAdjustMortar(item);
            list.push_back(node);
        }
        if (item->Kind > ikContent) continue; // the walk goes through kinds up to work contents
        // Children are pushed last to first, so that they are popped in tree order: for three
        // children i runs 2, 1, 0. With no children the test fails before i is used.
        for (std::size_t i = node->Count(); i-- > 0;)
            stack.push_back(node->Child(i));
    }
    const int count = static_cast<int>(list.size());
    for (TNode* node : list)
        if (!SaveOrFail(node->Item())) return 0;
    // The calculation starts after the last save, so it does not run on a partly saved list.
    if (!list.empty()) CalcNodeList(list, true, {}, false);
    return command.Commit() ? count : 0;
}

} // namespace quantor
