// Find and locate: the find box's text search, focusing an item by ID, and the focused and
// selected nodes reduced to divisions or bill items.
#include "common/Dialogs.h"
#include "iodata/BQItemTable.h"
#include "rtl/Error.h"
#include "rtl/Utf8.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"

#include <string_view>
#include <unordered_map>

namespace quantor {

namespace {

constexpr const char* kFindEndMsg = "已经找到结尾，没有找到要查找的节点";
constexpr int kDivision = 1;
constexpr int kBillItem = 3;

// Text holds Sub as a run of whole characters; a part of a character never matches.
class TCharMatcher {
public:
    explicit TCharMatcher(std::string_view sub) : sub_(rtl::Utf8ToUtf32(sub)) {}
    bool In(std::string_view text) const {
        if (sub_.empty() || text.size() < sub_.size()) return false;
        return rtl::Utf8ToUtf32(text).find(sub_) != std::u32string::npos;
    }

private:
    std::u32string sub_;
};

// The cell's text; empty when the row's grid has no such column.
std::string CellText(const TBQTreeMan::TRow* row, int column) {
    const TBQTreeMan::TGrid* grid = row->Owner();
    return grid && column < grid->ColumnCount() ? row->Strings(column) : std::string();
}

bool RowMatches(const TBQTreeMan::TRow* row, const iodata::TBQItem* item, const TCharMatcher& match) {
    if (match.In(CellText(row, bqcol::Name)) || match.In(CellText(row, bqcol::Code))) return true;
    if (!item) return false;
    if (match.In(item->ContentText) || match.In(item->AttrText)) return true;
    try {
        for (const auto& attr : item->Attrs().Items)
            if (attr && match.In(attr->ToString())) return true;
    } catch (const rtl::EPlatformError&) {
        // An unreadable characteristics stream has no entries to search.
    }
    return false;
}

// Makes the row visible and the only selected one, and focuses it.
void FocusOnly(TBQTreeMan::TGrid& grid, TBQTreeMan::TRow* row) {
    row->MakeVisible();
    grid.ClearSelection();
    row->SetSelected(true);
    row->SetFocused(true);
}

} // namespace

bool TBQTreeMan::FindText(const std::string& Text) {
    if (!TreeList) return false;
    const TCharMatcher match(Text);
    TRow* start = TreeList->TopNode();
    if (LastFindRow) {
        TRow* last = LastFindRow.Get();
        start = last->Owner() == TreeList ? last->GetNext() : nullptr;
    }
    for (TRow* row = start; row; row = row->GetNext()) {
        const TNode* node = NodeOf(row);
        if (!RowMatches(row, node ? node->Item() : nullptr, match)) continue;
        FocusOnly(*TreeList, row);
        LastFindRow = row;
        return true;
    }
    LastFindRow.Reset();
    common::ShowInforMsg(kFindEndMsg);
    return false;
}

void TBQTreeMan::LocateNode(const std::string& ID) {
    if (!TreeList) return;
    FocusedID = ID;
    TNode* node = !ID.empty() && Tree ? Tree->FindNode(ID) : nullptr;
    if (node) {
        // The node's own row, else the row of its nearest ancestor: the deepest node of the
        // chain that has a row in the bill grid.
        std::unordered_map<const TNode*, std::size_t> depth;
        std::size_t d = 0;
        for (const TNode* n = node; n; n = n->Parent())
            depth.emplace(n, d++);
        TRow* best = nullptr;
        std::size_t bestDepth = d;
        for (TRow* row = TreeList->TopNode(); row && bestDepth > 0; row = row->GetNext()) {
            auto it = depth.find(NodeOf(row));
            if (it != depth.end() && it->second < bestDepth) {
                best = row;
                bestDepth = it->second;
            }
        }
        if (best) {
            FocusOnly(*TreeList, best);
            return;
        }
    }
    if (TRow* first = TreeList->TopNode()) {
        first->MakeVisible();
        first->SetSelected(true);
        first->SetFocused(true);
    }
}

TBQTreeMan::TNode* TBQTreeMan::GetFocusedOfKind(int Kind) {
    TNode* node = NodeOf(TreeList ? TreeList->FocusedNode() : nullptr);
    if (!node) return nullptr;
    if (Kind == 1) return FindAncestorOfKind(node, kDivision);
    if (Kind == 2) return FindAncestorOfKind(node, kBillItem);
    const TItem* item = node->Item();
    if (node == GetRootIoNode() || (item && item->Kind == ikRoot)) return nullptr;
    return node;
}

bool TBQTreeMan::GetSelectedOfKind(TUniqueNodeList& List, int Kind) {
    List.Clear();
    if (!TreeList) return false;
    for (TRow* row : TreeList->SelectedNodes()) {
        TNode* node = NodeOf(row);
        if (!node) continue;
        if (Kind == 1)
            node = FindAncestorOfKind(node, kDivision);
        else if (Kind == 0 || Kind == 2)
            node = FindAncestorOfKind(node, kBillItem);
        List.Add(node); // refuses nullptr and repeats
    }
    return List.Count() > 0;
}

} // namespace quantor
