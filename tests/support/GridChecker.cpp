/*
 * Watches a tree grid as an observer and, after a change, compares the grid's different accounts
 * of its own state: child lists, parent and sibling links, GetNext order, indexes, focus and
 * selection. The handlers also keep a row count derived from the notifications alone, which
 * exposes rows that came or went unannounced. They pass through Changed, which runs Check only
 * when no update is open and no removal is half done. Problems gathers the findings as text and
 * Check reports them as test failures.
 */
#include "support/GridChecker.h"

#include <gtest/gtest.h>

#include <unordered_set>

using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

namespace testsupport {

namespace {

// Counts the node itself as well: a row with two children, one of which has a child, gives 4. The
// explicit stack keeps deep trees from using up the call stack.
int SubtreeSize(const TdxTreeListNode& node) {
    int n = 0;
    std::vector<const TdxTreeListNode*> stack{&node};
    while (!stack.empty()) {
        const TdxTreeListNode* cur = stack.back();
        stack.pop_back();
        ++n;
        for (int i = 0; i < cur->Count(); ++i)
            stack.push_back(cur->Items(i));
    }
    return n;
}

// Builds a label from the last five decimal digits of the address without dereferencing the node,
// so it also works for a row that may be gone. Two rows can share a label.
std::string Name(const TdxTreeListNode* node) {
    return node ? "row@" + std::to_string(reinterpret_cast<std::uintptr_t>(node) % 100000) : "none";
}

} // namespace

// Starts from the rows already there, so a checker can be attached to a filled grid.
GridChecker::GridChecker(TdxTreeList& grid) : grid_(&grid), expectedRows_(grid.AbsoluteCount()) {
    grid.AddObserver(this);
}

GridChecker::~GridChecker() {
    if (grid_) grid_->RemoveObserver(this);
}

// Only reads the grid and gathers all findings instead of stopping at the first; an empty result
// means that everything agreed.
std::vector<std::string> GridChecker::Problems() const {
    std::vector<std::string> out;
    if (!grid_) {
        out.emplace_back("grid destroyed");
        return out;
    }
    const TdxTreeList& g = *grid_;
    auto fail = [&out](std::string s) { out.push_back(std::move(s)); };

    // Serves twice: it detects rows reached again during the walk, and later tells whether the
    // focused, selected and edited rows still exist.
    std::unordered_set<const TdxTreeListNode*> alive;
    int absolute = 0;
    // Follows GetNext alone, independently of the walk through Items(), so that the two orders can
    // be compared.
    const TdxTreeListNode* expectedNext = g.TopNode();
    // Walk each level through Items(), checking links against the navigation functions.
    std::vector<const TdxTreeListNode*> order;
    std::vector<std::pair<const TdxTreeListNode*, int>> stack;
    // Pushed in reverse so that the first row is popped first. For A with children B and C,
    // followed by D, the walk visits A, B, C, D, which must have the absolute indexes 0 to 3.
    for (int i = g.Count() - 1; i >= 0; --i)
        stack.emplace_back(g.Items(i), 0);
    while (!stack.empty()) {
        auto [n, level] = stack.back();
        stack.pop_back();
        // Skipping a row seen before also ends the walk if the child lists form a cycle.
        if (!alive.insert(n).second) {
            fail("row reached twice: " + Name(n));
            continue;
        }
        order.push_back(n);
        if (n->Owner() != &g) fail("row owned by another grid: " + Name(n));
        if (n->Level() != level)
            fail("level " + std::to_string(n->Level()) + " != depth " + std::to_string(level) + " at " +
                 Name(n));
        if (n->AbsoluteIndex() != absolute)
            fail("absolute index " + std::to_string(n->AbsoluteIndex()) + " != " + std::to_string(absolute));
        if (g.AbsoluteItems(absolute) != n) fail("AbsoluteItems(" + std::to_string(absolute) + ") mismatch");
        if (n != expectedNext) fail("GetNext order broken before " + Name(n));
        // Taken from the current row even after a mismatch, so one break in the order is not
        // reported again for all rows that follow.
        expectedNext = n->GetNext();
        if (n->GetNext() && n->GetNext()->GetPrev() != n)
            fail("GetPrev does not invert GetNext at " + Name(n));
        ++absolute;
        if (n->HasChildren() != (n->Count() > 0)) fail("HasChildren disagrees with Count at " + Name(n));
        const TdxTreeListNode* prev = nullptr;
        for (int i = 0; i < n->Count(); ++i) {
            const TdxTreeListNode* c = n->Items(i);
            if (c->Parent() != n) fail("child's parent link broken under " + Name(n));
            if (c->Index() != i)
                fail("child index " + std::to_string(c->Index()) + " != " + std::to_string(i));
            // For the first child prev is null, so it must not have a previous sibling.
            if (c->GetPrevSibling() != prev) fail("previous-sibling link broken at " + Name(c));
            if (prev && prev->GetNextSibling() != c) fail("next-sibling link broken at " + Name(prev));
            prev = c;
        }
        if (n->Count() > 0) {
            if (n->GetFirstChild() != n->Items(0)) fail("first child wrong at " + Name(n));
            if (n->GetLastChild() != n->Items(n->Count() - 1)) fail("last child wrong at " + Name(n));
            if (n->GetLastChild()->GetNextSibling()) fail("last child has a next sibling at " + Name(n));
        }
        for (int i = n->Count() - 1; i >= 0; --i)
            stack.emplace_back(n->Items(i), level + 1);
    }
    // The walk compares parent and index only for children, so the top-level rows are checked
    // here.
    for (int i = 0; i < g.Count(); ++i) {
        if (g.Items(i)->Parent()) fail("top-level row with a parent");
        if (g.Items(i)->Index() != i) fail("top-level index wrong");
    }
    if (expectedNext) fail("GetNext runs past the last row");
    // In an empty grid LastNode must be null.
    if (g.LastNode() != (order.empty() ? nullptr : order.back())) fail("LastNode is not the last row");
    if (g.AbsoluteCount() != absolute)
        fail("AbsoluteCount " + std::to_string(g.AbsoluteCount()) + " != rows " + std::to_string(absolute));
    // During a removal expectedRows_ still includes the rows that are going. With 10 rows and a
    // subtree of 3 it stays 10 until NodeRemoved makes it 7.
    if (pendingRemoval_ == 0 && expectedRows_ != absolute)
        fail("notifications imply " + std::to_string(expectedRows_) + " rows, grid has " +
             std::to_string(absolute));

    // Having no focused row is allowed. Membership is tested first, so a pointer to a deleted row
    // is reported and not dereferenced.
    if (const TdxTreeListNode* f = g.FocusedNode()) {
        if (!alive.count(f))
            fail("focused row is not in the grid");
        else if (!f->Focused())
            fail("focused row does not say so");
    }
    int focusedFlags = 0;
    int selectedFlags = 0;
    for (const TdxTreeListNode* n : order) {
        focusedFlags += n->Focused() ? 1 : 0;
        selectedFlags += n->Selected() ? 1 : 0;
    }
    if (focusedFlags > 1) fail("more than one focused row");
    std::unordered_set<const TdxTreeListNode*> selected;
    for (int i = 0; i < g.SelectionCount(); ++i) {
        const TdxTreeListNode* s = g.Selections(i);
        if (!alive.count(s))
            fail("selected row is not in the grid");
        else if (!s->Selected())
            fail("selection lists a row that is not selected");
        if (!selected.insert(s).second) fail("row selected twice");
    }
    // Listed rows were found to be flagged and distinct above, so equal counts mean that list and
    // flags name the same rows. Two listed but three flagged rows are caught only here.
    if (selectedFlags != g.SelectionCount())
        fail("rows flagged selected " + std::to_string(selectedFlags) + " != selection count " +
             std::to_string(g.SelectionCount()));
    if (g.Editing() && g.EditingNode() && !alive.count(g.EditingNode()))
        fail("editor row is not in the grid");
    // -1 is accepted as no focused column, and is the only value that passes in a grid without
    // columns.
    if (g.FocusedColumnIndex() < -1 || g.FocusedColumnIndex() >= g.ColumnCount())
        fail("focused column out of range");
    for (int i = 0; i < g.ColumnCount(); ++i) {
        if (g.Columns(i)->Index() != i) fail("column index wrong at " + std::to_string(i));
        if (g.Columns(i)->TreeList() != &g) fail("column owned by another grid");
    }
    if (g.UpdateDepth() < 0) fail("negative update depth");
    return out;
}

// ADD_FAILURE does not end the test, so every problem is reported, and the caller can decide by
// the result whether to go on.
bool GridChecker::Check(const std::string& where) {
    ++checks_;
    const auto problems = Problems();
    for (const auto& p : problems)
        ADD_FAILURE() << "grid check" << (where.empty() ? "" : " [" + where + "]") << ": " << p;
    return problems.empty();
}

// For points where an operation should be complete: Check alone accepts an open update or a
// running drag. A destroyed grid has already been reported by Check, hence the null tests.
bool GridChecker::ExpectIdle(const std::string& where) {
    bool ok = Check(where);
    if (grid_ && grid_->UpdateDepth() != 0) {
        ADD_FAILURE() << "grid check [" << where << "]: update depth " << grid_->UpdateDepth()
                      << " left open";
        ok = false;
    }
    if (grid_ && grid_->Dragging()) {
        ADD_FAILURE() << "grid check [" << where << "]: drag still running";
        ok = false;
    }
    return ok;
}

// States inside an update may be inconsistent and are not checked. Three inserts within one update
// make five notifications, counting begin and end, but a single check at the end.
void GridChecker::Changed(const char* what) {
    ++notifications_;
    if (grid_ && grid_->UpdateDepth() == 0 && pendingRemoval_ == 0) Check(what);
}

void GridChecker::UpdateBegun(TdxTreeList& g) {
    ++notifications_;
    ++updatesSeen_;
    // Expects the notice once the depth has been raised, and for the outermost update only; a
    // nested one would arrive at depth 2.
    if (g.UpdateDepth() != 1) ADD_FAILURE() << "UpdateBegun at depth " << g.UpdateDepth();
}

void GridChecker::UpdateEnded(TdxTreeList& g) {
    // The depth must be back at 0 by now, otherwise Changed would skip the check that the whole
    // update was waiting for.
    if (g.UpdateDepth() != 0) ADD_FAILURE() << "UpdateEnded at depth " << g.UpdateDepth();
    Changed("end of update");
}

void GridChecker::NodeInserted(TdxTreeList& g, TdxTreeListNode& node) {
    ++expectedRows_;
    // One notification counts as one row, so a row arriving with children would make expectedRows_
    // too small.
    if (node.HasChildren()) ADD_FAILURE() << "inserted row already has children";
    if (node.Owner() != &g) ADD_FAILURE() << "inserted row belongs to another grid";
    Changed("insert");
}

void GridChecker::NodeAboutToBeRemoved(TdxTreeList&, TdxTreeListNode& node) {
    ++notifications_;
    if (pendingRemoval_ != 0) ADD_FAILURE() << "nested removal notification";
    // The subtree has to be measured now, while its rows still exist. The nonzero value also holds
    // back checks until NodeRemoved.
    pendingRemoval_ = SubtreeSize(node);
}

void GridChecker::NodeRemoved(TdxTreeList& g, TdxTreeListNode* parent, int index) {
    expectedRows_ -= pendingRemoval_;
    // Must be cleared before Changed is called, or the check after the removal would be skipped.
    pendingRemoval_ = 0;
    const int siblings = parent ? parent->Count() : g.Count();
    // The index may equal the remaining count: removing the last of three siblings reports index 2
    // with two left.
    if (index < 0 || index > siblings)
        ADD_FAILURE() << "removed index " << index << " outside 0.." << siblings;
    Changed("remove");
}

// A move keeps the number of rows, so expectedRows_ is untouched here and in NodeMoved.
void GridChecker::NodeAboutToBeMoved(TdxTreeList&, TdxTreeListNode&) {
    ++notifications_;
}
void GridChecker::NodeMoved(TdxTreeList&, TdxTreeListNode&) {
    Changed("move");
}
void GridChecker::AboutToClear(TdxTreeList&) {
    ++notifications_;
}

void GridChecker::Cleared(TdxTreeList& g) {
    // Set outright instead of subtracting, as this one notice stands for all rows.
    expectedRows_ = 0;
    if (g.AbsoluteCount() != 0 || g.Count() != 0) ADD_FAILURE() << "rows left after Clear";
    Changed("clear");
}

void GridChecker::ValueChanged(TdxTreeList& g, TdxTreeListNode&, int column) {
    if (column < 0 || column >= g.ColumnCount()) ADD_FAILURE() << "value changed in column " << column;
    Changed("value");
}

// Even a change of state, focus, editor or columns leads to a full walk, so the cost of each
// notice grows with the size of the grid.
void GridChecker::NodeStateChanged(TdxTreeList&, TdxTreeListNode&) {
    Changed("row state");
}
void GridChecker::FocusChanged(TdxTreeList&) {
    Changed("focus");
}
void GridChecker::EditorChanged(TdxTreeList&) {
    Changed("editor");
}
void GridChecker::ColumnsChanged(TdxTreeList&) {
    Changed("columns");
}
void GridChecker::Detached(TdxTreeList&) {
    // From here on the destructor no longer calls RemoveObserver, Changed only counts, and
    // Problems answers "grid destroyed".
    grid_ = nullptr;
}

} // namespace testsupport
