// TBQTreeMan: renumbering the bill items' code serials over the whole bill, and folding the
// bill grid down to one row kind or opening it down to a chapter level.
#include "iodata/BQItemTable.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

#include <optional>
#include <unordered_map>

namespace quantor {

namespace {

using TRow = TBQTreeMan::TRow;
using TNode = TBQTreeMan::TNode;
using TItem = TBQTreeMan::TItem;

// Saving writes only the serial while the object lives (also when it is left by an
// exception); Whole() writes the next saves whole.
class TCodeSeqSaving {
public:
    explicit TCodeSeqSaving(iodata::TBQItemTable* Table) : table_(Table) {}
    ~TCodeSeqSaving() {
        if (table_) table_->SetOnlySaveCodeSeq(false);
    }
    TCodeSeqSaving(const TCodeSeqSaving&) = delete;
    TCodeSeqSaving& operator=(const TCodeSeqSaving&) = delete;
    void OnlySerial(bool On) {
        if (table_) table_->SetOnlySaveCodeSeq(On);
    }

private:
    iodata::TBQItemTable* table_;
};

int KindOfRowItem(const TRow* Row) {
    const TItem* item = ItemOf(NodeOfRow(Row));
    return item ? item->Kind : -1;
}

int PosKindOf(const TRow* Row) {
    const TItem* item = ItemOf(NodeOfRow(Row));
    return item ? item->PosKind : -2;
}

bool KindMatches(int Wanted, int Kind) {
    if (Kind == Wanted) return true;
    return (Wanted == ikBranch && Kind == ikSubBranch) || (Wanted == ikResource && Kind == ikMainRes);
}

void ShowRowsOfKind(TRow* Row, int Kind) {
    for (int i = 0; i < Row->Count(); ++i) {
        TRow* child = Row->Items(i);
        if (KindMatches(Kind, KindOfRowItem(child))) child->MakeVisible();
        ShowRowsOfKind(child, Kind);
    }
}

// Row expanded one level when its chapter kind is within the limit; then its children in
// order, up to the first one beyond the limit, each expanded and opened the same way.
void OpenToLimit(TRow* Row, int Limit) {
    if (PosKindOf(Row) <= Limit) Row->Expand(false);
    for (int i = 0; i < Row->Count(); ++i) {
        TRow* child = Row->Items(i);
        if (PosKindOf(child) > Limit) break;
        child->Expand(false);
        if (child->HasChildren()) OpenToLimit(child, Limit);
    }
}

} // namespace

bool TBQTreeMan::ReBillCodeSeq() {
    if (TenderState == tsBidding || !Tree) return true;
    std::string prefix;
    OnGetCodePrefix(this, prefix);
    TBQCommandScope cmd(*this, "重排清单流水号");
    std::optional<treelist::TUpdateGuard> update;
    if (TreeList) update.emplace(*TreeList);
    TCodeSeqSaving saving(ItemTable ? ItemTable : Tree->ItemTable());

    std::vector<TNode*> nodes;
    Tree->AscLevelToList(nodes);
    std::unordered_map<std::string, int> last;
    int uncoded = 0;
    for (TNode* node : nodes) {
        TItem* item = node->Item();
        if (!item || item->Kind != ikBQ || item->DirectFlag) continue;
        if (item->CodeSeq == 0 && !RenumberZeroSerial) continue;
        const int before = item->CodeSeq;
        const std::string code = item->Code;
        if (!item->LibCode.empty()) {
            item->CodeSeq = ++last[item->LibCode];
        } else {
            item->CodeSeq = ++uncoded;
            item->Code = prefix;
        }
        if (item->CodeSeq == before && item->Code == code) continue;
        // The code the row shows is the code the file keeps.
        saving.OnlySerial(item->Code == code);
        if (!SaveOrFail(item)) return false;
        if (TRow* row = RowOfNode(node)) RefreshCodeColumns(row, item);
    }
    return cmd.Commit();
}

bool TBQTreeMan::ViewToKind(int Kind) {
    TRow* first = TreeList ? TreeList->TopNode() : nullptr;
    if (!first) return false;
    if (Kind == 0) {
        TreeList->FullCollapse();
        first->Expand(false);
        return true;
    }
    if (Kind == ikSubBranch || Kind == ikSubRation || Kind > ikMainRes) return true;
    TreeList->FullCollapse();
    treelist::TUpdateGuard update(*TreeList);
    ShowRowsOfKind(first, Kind);
    return true;
}

bool TBQTreeMan::ViewToPosLevel(int Level) {
    TRow* first = TreeList ? TreeList->TopNode() : nullptr;
    if (!first) return false;
    if (Level == 0) {
        TreeList->FullCollapse();
        first->Expand(false);
        return true;
    }
    if (Level == 5) {
        TreeList->FullExpand();
        return true;
    }
    if (Level < 1 || Level > 4) return true;
    const int limit = Level - 2;
    TreeList->FullCollapse();
    treelist::TUpdateGuard update(*TreeList);
    first->Expand(false);
    for (int i = 0; i < first->Count(); ++i)
        OpenToLimit(first->Items(i), limit);
    return true;
}

} // namespace quantor
