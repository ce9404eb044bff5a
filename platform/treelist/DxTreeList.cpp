/*
 * Runs a tree of rows hung under a hidden root node, together with the focus, selection, in-place
 * editor, drag state and scroll position that refer to those rows. A parent's child list owns its
 * rows, while the focus and the selection hold plain pointers, so removing rows must first clear
 * these. Structural changes go through a few private methods that bump a generation counter, and
 * row numbers are rebuilt lazily from it. Observers are told of a change once the state is
 * consistent, and where a grid event follows, its handlers may alter the grid again, which is why
 * rows are held through TNodeRef across calls.
 */
#include "treelist/DxTreeList.h"

#include "rtl/Error.h"

#include <algorithm>

namespace treelist {

// ---------------------------------------------------------------- update guard

TUpdateGuard::TUpdateGuard(TdxTreeList& grid) : grid_(&grid) {
    grid.BeginUpdate();
}

TUpdateGuard::~TUpdateGuard() {
    // The move constructor sets the source guard's grid_ to null, so a guard passed along ends its
    // update once, in its last holder.
    if (grid_) grid_->EndUpdate();
}

// ---------------------------------------------------------------- life

TdxTreeList::TdxTreeList(vcl::TComponent* owner)
    : vcl::TWinControl(owner), root_(std::shared_ptr<TdxTreeListNode>(new TdxTreeListNode(this))) {
    // With the root at -1, InsertNode's parent level plus one gives top-level rows level 0.
    root_->level_ = -1;
    root_->expanded_ = true;
}

TdxTreeList::~TdxTreeList() {
    // Observers are told while the rows still exist, then dropped, so nothing reaches them during
    // the teardown below. The selection and focus go next because they point at rows without
    // owning them.
    Notify([this](ITreeListObserver& o) { o.Detached(*this); });
    observers_.clear();
    selection_.clear();
    focused_ = nullptr;
    // Rows go through DestroySubtree one branch at a time, since letting the root's list free them
    // would recurse once per level.
    for (auto& child : root_->children_)
        DestroySubtree(std::move(child));
    root_->children_.clear();
}

void TdxTreeList::AddObserver(ITreeListObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TdxTreeList::RemoveObserver(ITreeListObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// ---------------------------------------------------------------- columns

void TdxTreeList::AdoptColumn(std::unique_ptr<TdxTreeListColumn> column) {
    // CreateColumn passes ColumnCount() to the column's constructor before this append, so that
    // number matches the slot the column lands in. Inserting anywhere else would break the match.
    columns_.push_back(std::move(column));
    Notify([this](ITreeListObserver& o) { o.ColumnsChanged(*this); });
}

TdxTreeListColumn* TdxTreeList::Columns(int index) const {
    if (index < 0 || index >= ColumnCount())
        rtl::Raise("Column index out of range: " + std::to_string(index));
    return columns_[static_cast<std::size_t>(index)].get();
}

TdxTreeListColumn* TdxTreeList::ColumnByName(const std::string& name) const {
    for (const auto& c : columns_) {
        if (c->Name == name) return c.get();
    }
    return nullptr;
}

std::vector<TdxTreeListColumn*> TdxTreeList::ColumnsOfKind(TColumnKind kind) const {
    std::vector<TdxTreeListColumn*> result;
    for (const auto& c : columns_) {
        if (c->Kind() == kind) result.push_back(c.get());
    }
    return result;
}

// Lets a wrapper column borrow another column's editor for one cell. The reference starts as the
// wrapper itself, so a handler that leaves it alone keeps the wrapper. A null answer, a column of
// another grid or another wrapper falls back to the wrapper too, so the lookup is one step deep
// and cannot loop.
TdxTreeListColumn* TdxTreeList::EditorColumnFor(TdxTreeListNode* node, TdxTreeListColumn* column) {
    auto* wrapper = dynamic_cast<TdxTreeListWrapperColumn*>(column);
    if (!wrapper) return column;
    TdxTreeListColumn* reference = column;
    wrapper->OnGetReferenceColumn(wrapper, node, reference);
    if (!reference || reference->TreeList() != this || reference->Kind() == TColumnKind::Wrapper)
        return column;
    return reference;
}

// ---------------------------------------------------------------- structure

void TdxTreeList::StructureChanged(TdxTreeListNode* parent) noexcept {
    // The new generation makes the grid-wide row order stale, while only the given parent's child
    // numbering is marked invalid. Both are rebuilt on demand, which keeps an insert or a removal
    // cheap.
    ++generation_;
    if (parent) parent->childIndexValid_ = false;
}

// Numbers the rows in one pass when the structure has changed since the last pass. generation_
// starts at 1 and indexedGeneration_ at 0, so the first call builds the list. A run of inserts
// followed by many lookups costs one walk, but alternating the two costs a walk per lookup.
void TdxTreeList::EnsureAbsoluteIndexes() const {
    if (indexedGeneration_ == generation_) return;
    absoluteOrder_.clear();
    absoluteOrder_.reserve(static_cast<std::size_t>(totalCount_));
    int i = 0;
    for (TdxTreeListNode* n = root_->GetFirstChild(); n; n = n->GetNext()) {
        n->absoluteIndex_ = i++;
        absoluteOrder_.push_back(n);
    }
    indexedGeneration_ = generation_;
}

TdxTreeListNode* TdxTreeList::AbsoluteItems(int index) const {
    EnsureAbsoluteIndexes();
    if (index < 0 || index >= static_cast<int>(absoluteOrder_.size())) return nullptr;
    return absoluteOrder_[static_cast<std::size_t>(index)];
}

// Follows last children down to a leaf whether or not the rows on the way are expanded, so the
// result may be a hidden row.
TdxTreeListNode* TdxTreeList::LastNode() const noexcept {
    TdxTreeListNode* n = root_->GetLastChild();
    while (n && n->HasChildren())
        n = n->GetLastChild();
    return n;
}

TdxTreeListNode* TdxTreeList::InsertNode(TdxTreeListNode* parent, TChildren::iterator position) {
    auto node = std::shared_ptr<TdxTreeListNode>(new TdxTreeListNode(this));
    node->parent_ = parent;
    node->level_ = parent->level_ + 1;
    // The node keeps its own list iterator. List iterators survive changes elsewhere in the list,
    // so DeleteNode and MoveNode can unlink the row without searching for it.
    node->self_ = parent->children_.insert(position, node);
    ++totalCount_;
    // The count and the generation are updated before observers are told, so an observer asking
    // for row numbers gets ones that include the new row.
    StructureChanged(parent);
    TdxTreeListNode* result = node.get();
    Notify([&](ITreeListObserver& o) { o.NodeInserted(*this, *result); });
    return result;
}

TdxTreeListNode* TdxTreeList::Add() {
    return InsertNode(root_.get(), root_->children_.end());
}
TdxTreeListNode* TdxTreeList::AddFirst() {
    return InsertNode(root_.get(), root_->children_.begin());
}

TdxTreeListNode* TdxTreeList::Insert(TdxTreeListNode* before) {
    if (!before) return Add();
    // Rows deeper in the tree are refused here because their iterator belongs to another parent's
    // list; InsertBefore takes those.
    if (before->owner_ != this || before->parent_ != root_.get())
        rtl::Raise("Insert: the row is not a top-level row of this grid");
    return InsertNode(root_.get(), before->self_);
}

TdxTreeListNode* TdxTreeList::InsertBefore(TdxTreeListNode* before) {
    if (!before) return Add();
    if (before->owner_ != this) rtl::Raise("InsertBefore: the row belongs to another grid");
    return InsertNode(before->parent_, before->self_);
}

void TdxTreeList::DestroySubtree(std::shared_ptr<TdxTreeListNode> node) {
    // Iterative, so that a deep chain of rows cannot exhaust the stack.
    std::vector<std::shared_ptr<TdxTreeListNode>> pending;
    pending.push_back(std::move(node));
    while (!pending.empty()) {
        std::shared_ptr<TdxTreeListNode> current = std::move(pending.back());
        pending.pop_back();
        // Moving the children into the pending list leaves the current row with none, so releasing
        // it at the end of the pass does not destroy a whole branch recursively.
        for (auto& child : current->children_)
            pending.push_back(std::move(child));
        current->children_.clear();
    }
}

// Works in a fixed order: drop the editor, choose the next focus, tell observers while the row is
// still linked, clear the selection, unlink, free, then report. The focus choice needs the old
// neighbours, and the report needs the parent and index read before unlinking. A null row is
// ignored; the root has no parent and is refused.
void TdxTreeList::DeleteNode(TdxTreeListNode* node) {
    if (!node) return;
    if (node->owner_ != this || !node->parent_) rtl::Raise("DeleteNode: the row belongs to another grid");

    if (editing_) {
        TdxTreeListNode* edited = editNode_.Get();
        // The editor is cancelled rather than committed, since its cell is about to vanish. An
        // editor whose row is already gone is cancelled as well.
        if (!edited || edited == node || edited->HasAsParent(node)) CancelEditor();
    }

    TdxTreeListNode* replacement = nullptr;
    const bool focusGoes = focused_ && (focused_ == node || focused_->HasAsParent(node));
    if (focusGoes) {
        // Looks for a next sibling of the row, then of each ancestor, so the candidate lies
        // outside the doomed subtree. With A holding A1 and A2, and B after A, deleting A2 finds
        // nothing beside A2, climbs to A and picks B. Without B the loop stops at the root and
        // GetPrev supplies the row.
        for (TdxTreeListNode* n = node; n && n->parent_ && !replacement; n = n->parent_)
            replacement = n->GetNextSibling();
        if (!replacement) replacement = node->GetPrev();
    }
    if (topVisible_.Get() && (topVisible_.Get() == node || topVisible_->HasAsParent(node)))
        topVisible_.Reset();

    Notify([&](ITreeListObserver& o) { o.NodeAboutToBeRemoved(*this, *node); });

    // Take the subtree out of the selection and count it.
    int removed = 0;
    // The walk counts the row itself and its descendants, using an explicit stack so depth costs
    // no call frames. The selection_ iterator is valid only while selected_ is true, hence the
    // test before the erase.
    std::vector<TdxTreeListNode*> stack{node};
    while (!stack.empty()) {
        TdxTreeListNode* n = stack.back();
        stack.pop_back();
        ++removed;
        if (n->selected_) {
            selection_.erase(n->selection_);
            n->selected_ = false;
            selectionIndexValid_ = false;
        }
        for (auto& c : n->children_)
            stack.push_back(c.get());
    }

    TdxTreeListNode* parent = node->parent_;
    TdxTreeListNode* reportedParent = node->Parent();
    const int index = node->Index();
    // This extra reference keeps the row alive through the erase, which would otherwise free it
    // and its subtree recursively. DestroySubtree then takes it over.
    std::shared_ptr<TdxTreeListNode> owned = *node->self_;
    parent->children_.erase(node->self_);
    totalCount_ -= removed;
    StructureChanged(parent);
    // Cleared before the rows are freed, so an observer of NodeRemoved sees no focus rather than a
    // dead row. FocusLostToDeletion sets the replacement afterwards.
    if (focusGoes) focused_ = nullptr;
    DestroySubtree(std::move(owned));

    Notify([&](ITreeListObserver& o) { o.NodeRemoved(*this, reportedParent, index); });
    if (focusGoes) FocusLostToDeletion(replacement);
}

void TdxTreeList::FocusLostToDeletion(TdxTreeListNode* replacement) {
    focused_ = replacement;
    Notify([this](ITreeListObserver& o) { o.FocusChanged(*this); });
    // Losing the focus to nothing is not announced; moving it to a neighbour is, at once or,
    // inside an update, when the update ends (unless code focuses a row before that).
    if (!replacement) {
        focusEventPending_ = false;
        return;
    }
    // Several deletions inside one update collapse into one event: each moves the focus and sets
    // the flag again, and EndUpdate announces the row that holds it at the end. The old row is
    // passed as null because it no longer exists.
    if (updateDepth_ > 0) {
        focusEventPending_ = true;
        return;
    }
    OnChangeNode(this, nullptr, replacement);
}

void TdxTreeList::DeleteChildrenOf(TdxTreeListNode* node) {
    if (!node || node->owner_ != this) return;
    // Deleting a child notifies observers, who may delete this row too. The guard is tested before
    // the row is read again on each pass.
    TNodeRef guard(node);
    while (guard && node->HasChildren())
        DeleteNode(node->GetLastChild());
}

// Empties the tree in one step instead of calling DeleteNode per row, so observers get
// AboutToClear and Cleared rather than a notice for each row. An open editor is dropped without
// writing its text. The lost focus is told to observers but raises no OnChangeNode, and the
// pending flag is reset so an enclosing EndUpdate stays quiet as well.
void TdxTreeList::Clear() {
    if (editing_) CancelEditor();
    Notify([this](ITreeListObserver& o) { o.AboutToClear(*this); });
    for (TdxTreeListNode* n : selection_)
        n->selected_ = false;
    selection_.clear();
    selectionIndexValid_ = false;
    const bool hadFocus = focused_ != nullptr;
    focused_ = nullptr;
    focusEventPending_ = false;
    topVisible_.Reset();
    TChildren children;
    // The rows are swapped out and the count zeroed before any row is freed, so the grid is
    // already an empty tree while they are destroyed.
    children.swap(root_->children_);
    totalCount_ = 0;
    StructureChanged(root_.get());
    for (auto& child : children)
        DestroySubtree(std::move(child));
    Notify([this](ITreeListObserver& o) { o.Cleared(*this); });
    if (hadFocus) Notify([this](ITreeListObserver& o) { o.FocusChanged(*this); });
}

// Relinks a row with its subtree, keeping the same node objects, so focus and selection stay on
// them. natInsert puts it before the destination, the natAdd modes at an end of the destination's
// sibling list, and the child modes at an end of its child list. A null destination means the top
// level, except for natInsert, which needs a row to stand before.
bool TdxTreeList::MoveNode(TdxTreeListNode* node, TdxTreeListNode* destination, TNodeAttachMode mode) {
    if (!node || node->owner_ != this) return false;
    if (destination && destination->owner_ != this) return false;
    if (destination == node && mode == TNodeAttachMode::natInsert) return true;

    TdxTreeListNode* parent = nullptr;
    bool atEnd = true;
    TChildren::iterator position{};
    bool useIterator = false;
    switch (mode) {
    case TNodeAttachMode::natInsert:
        if (!destination) return false;
        parent = destination->parent_;
        position = destination->self_;
        useIterator = true;
        break;
    case TNodeAttachMode::natAdd:
    case TNodeAttachMode::natAddFirst:
        parent = destination ? destination->parent_ : root_.get();
        atEnd = mode == TNodeAttachMode::natAdd;
        break;
    case TNodeAttachMode::natAddChild:
    case TNodeAttachMode::natAddChildFirst:
        parent = destination ? destination : root_.get();
        atEnd = mode == TNodeAttachMode::natAddChild;
        break;
    }
    // A row cannot go under itself or its own descendant: the branch would become its own ancestor
    // and drop out of the tree. This also catches natInsert before one of the row's own children,
    // where the parent is the row.
    if (parent == node || parent->HasAsParent(node)) return false;
    if (!useIterator) position = atEnd ? parent->children_.end() : parent->children_.begin();

    Notify([&](ITreeListObserver& o) { o.NodeAboutToBeMoved(*this, *node); });
    TdxTreeListNode* oldParent = node->parent_;
    // Splicing moves the list element itself, so the row's stored iterator stays valid in the new
    // list. It also works when both parents are the same, and changes nothing if the row already
    // stands at that place.
    parent->children_.splice(position, oldParent->children_, node->self_);
    StructureChanged(oldParent);
    StructureChanged(parent);
    // The whole subtree shifts by the same amount. A row at level 2 moved to the top level gets -1
    // + 1 - 2 = -2, so it becomes level 0 and its children go from 3 to 1.
    const int shift = parent->level_ + 1 - node->level_;
    if (shift != 0) {
        std::vector<TdxTreeListNode*> stack{node};
        while (!stack.empty()) {
            TdxTreeListNode* n = stack.back();
            stack.pop_back();
            n->level_ += shift;
            for (auto& c : n->children_)
                stack.push_back(c.get());
        }
    }
    node->parent_ = parent;
    Notify([&](ITreeListObserver& o) { o.NodeMoved(*this, *node); });
    return true;
}

void TdxTreeList::ValueWritten(TdxTreeListNode* node, int column) {
    Notify([&](ITreeListObserver& o) { o.ValueChanged(*this, *node, column); });
}

// ---------------------------------------------------------------- expand

void TdxTreeList::SetNodeExpanded(TdxTreeListNode* node, bool value, bool recurse) {
    if (!node || node->owner_ != this) return;
    TNodeRef ref(node);
    if (node->expanded_ != value && node->HasChildren()) {
        bool allow = true;
        if (value)
            OnExpanding(this, node, allow);
        else
            OnCollapsing(this, node, allow);
        if (allow && ref) {
            node->expanded_ = value;
            Notify([&](ITreeListObserver& o) { o.NodeStateChanged(*this, *node); });
            if (value)
                OnExpanded(this, node);
            else
                OnCollapsed(this, node);
        }
    }
    if (!recurse || !ref) return;
    // The children are captured as weak references first, because handlers run during the
    // recursion may add, move or delete rows and so disturb the live list.
    std::vector<TNodeRef> children;
    for (auto& c : node->children_)
        children.emplace_back(c.get());
    for (auto& c : children) {
        if (TdxTreeListNode* n = c.Get()) SetNodeExpanded(n, value, true);
    }
}

void TdxTreeList::FullExpand() {
    // Top-level rows are captured before expanding for the same reason: the events fired by one
    // row may delete the next.
    std::vector<TNodeRef> tops;
    for (auto& c : root_->children_)
        tops.emplace_back(c.get());
    for (auto& t : tops) {
        if (TdxTreeListNode* n = t.Get()) n->Expand(true);
    }
}

void TdxTreeList::FullCollapse() {
    std::vector<TNodeRef> tops;
    for (auto& c : root_->children_)
        tops.emplace_back(c.get());
    for (auto& t : tops) {
        if (TdxTreeListNode* n = t.Get()) n->Collapse(true);
    }
}

// Opens the closed ancestors, then moves the top row only as far as needed. If a handler refuses
// to expand one of them, the row stays hidden and the scroll position is left alone.
void TdxTreeList::MakeNodeVisible(TdxTreeListNode* node) {
    if (!node || node->owner_ != this) return;
    TNodeRef ref(node);
    std::vector<TNodeRef> ancestors;
    for (TdxTreeListNode* p = node->Parent(); p; p = p->Parent())
        ancestors.emplace_back(p);
    // The list was gathered from the nearest ancestor upwards, so the reverse walk opens the
    // outermost first. Each is looked up again because opening the previous one may have deleted
    // it.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        if (TdxTreeListNode* p = it->Get()) SetNodeExpanded(p, true, false);
    }
    if (!ref || !node->IsVisible()) return;
    // Scroll: above the window, it becomes the top row; below it, the last one. Only the rows
    // of the window and the ones above the row are walked, never the whole grid.
    TdxTreeListNode* top = TopVisibleNode();
    if (!top || VisiblyBefore(node, top)) {
        topVisible_ = node;
        return;
    }
    if (ClientHeight <= 0 || DefaultRowHeight <= 0) return;
    const int header = ShowHeader ? HeaderHeight : 0;
    // Only whole rows count: a height of 110 with a 20 header and 20 per row leaves 90, which fits
    // 4. The minimum of one keeps the loops below working when the header takes all the room.
    const int fit = std::max(1, (ClientHeight - header) / DefaultRowHeight);
    TdxTreeListNode* n = top;
    for (int k = 0; k < fit && n; ++k, n = NextVisible(n))
        if (n == node) return; // in the window
    TdxTreeListNode* last = node;
    // Steps back fit - 1 rows so that the wanted row comes last in the window. With four rows
    // fitting, the top becomes the third row above it.
    for (int k = 1; k < fit && last; ++k)
        last = PrevVisible(last);
    if (last) topVisible_ = last;
}

// An open row leads to its first child. Otherwise the walk climbs until some ancestor has a next
// sibling, and running out of ancestors means this was the last visible row.
TdxTreeListNode* TdxTreeList::NextVisible(const TdxTreeListNode* n) const noexcept {
    if (n->expanded_ && n->HasChildren()) return n->GetFirstChild();
    while (n && !n->GetNextSibling())
        n = n->Parent();
    return n ? n->GetNextSibling() : nullptr;
}

// The row shown above is the last open descendant of the previous sibling, or the parent when
// there is no previous sibling.
TdxTreeListNode* TdxTreeList::PrevVisible(const TdxTreeListNode* n) const noexcept {
    TdxTreeListNode* prev = n->GetPrevSibling();
    if (!prev) return n->Parent();
    while (prev->expanded_ && prev->HasChildren())
        prev = prev->GetLastChild();
    return prev;
}

bool TdxTreeList::VisiblyBefore(const TdxTreeListNode* a, const TdxTreeListNode* b) const {
    // Pre-order: an ancestor comes before its descendants; else the children of the nearest
    // common ancestor that lead to a and b decide by their places.
    if (a == b) return false;
    const TdxTreeListNode* x = a;
    const TdxTreeListNode* y = b;
    // Both sides are first raised to the same level. If a climbs onto b, then b is its ancestor
    // and comes first; if b climbs onto a, the reverse holds. After that they climb together until
    // they share a parent, at the latest the root, so both rows must be of this grid.
    while (x->level_ > y->level_)
        x = x->parent_;
    if (x == b) return false;
    while (y->level_ > x->level_)
        y = y->parent_;
    if (y == a) return true;
    while (x->parent_ != y->parent_) {
        x = x->parent_;
        y = y->parent_;
    }
    return x->Index() < y->Index();
}

// ---------------------------------------------------------------- focus and selection

bool TdxTreeList::SetFocusedNode(TdxTreeListNode* node) {
    if (node && node->owner_ != this) return false;
    if (node == focused_) return true;
    if (editing_) CloseEditor();
    TNodeRef oldRef(focused_), newRef(node);
    bool allow = true;
    OnChanging(this, focused_, node, allow);
    // The changing handler may have deleted the row that was to get the focus, so a dead target
    // counts as a refusal. The old row is looked up again for the same reason and is passed on as
    // null if it died.
    if (!allow || (node && !newRef)) return false;
    TdxTreeListNode* old = oldRef.Get();
    focused_ = node;
    // This move announces itself below, so an event still pending from an earlier deletion would
    // report the same focus twice when the update ends.
    focusEventPending_ = false;
    Notify([this](ITreeListObserver& o) { o.FocusChanged(*this); });
    OnChangeNode(this, old, node);
    return true;
}

TdxTreeListColumn* TdxTreeList::FocusedColumn() const {
    return focusedColumn_ >= 0 && focusedColumn_ < ColumnCount()
               ? columns_[static_cast<std::size_t>(focusedColumn_)].get()
               : nullptr;
}

void TdxTreeList::SetFocusedColumn(TdxTreeListColumn* column) {
    if (column && column->TreeList() != this) return;
    SetFocusedColumnIndex(column ? column->Index() : -1);
}

void TdxTreeList::SetFocusedColumnIndex(int index) {
    // An index of -1 passes and clears the focused column; any other index out of range is ignored
    // without an error.
    if (index < -1 || index >= ColumnCount()) return;
    if (index == focusedColumn_) return;
    if (editing_) CloseEditor();
    focusedColumn_ = index;
    Notify([this](ITreeListObserver& o) { o.FocusChanged(*this); });
    OnChangeColumn(this, focused_, FocusedColumn());
}

void TdxTreeList::SetNodeSelected(TdxTreeListNode* node, bool value) {
    // Leaving early when the state is unchanged keeps a row from entering the list twice, and
    // ensures that the erase below uses an iterator that is really in the list.
    if (!node || node->owner_ != this || node->selected_ == value) return;
    // In single-selection mode the others are cleared first. ClearSelection calls back into this
    // method with false, which skips this branch, so the recursion ends there.
    if (value && !MultiSelect) ClearSelection();
    node->selected_ = value;
    if (value)
        node->selection_ = selection_.insert(selection_.end(), node);
    else
        selection_.erase(node->selection_);
    selectionIndexValid_ = false;
    Notify([&](ITreeListObserver& o) { o.NodeStateChanged(*this, *node); });
}

TdxTreeListNode* TdxTreeList::Selections(int index) const {
    // The selection is a list so that rows leave it in constant time, but a list has no indexing.
    // This copy supplies it and is rebuilt after the selection changes.
    if (!selectionIndexValid_) {
        selectionIndex_.assign(selection_.begin(), selection_.end());
        selectionIndexValid_ = true;
    }
    if (index < 0 || index >= SelectionCount())
        rtl::Raise("Selection index out of range: " + std::to_string(index));
    return selectionIndex_[static_cast<std::size_t>(index)];
}

std::vector<TdxTreeListNode*> TdxTreeList::SelectedNodes() const {
    return std::vector<TdxTreeListNode*>(selection_.begin(), selection_.end());
}

void TdxTreeList::ClearSelection() {
    // The list is read afresh on each pass because observers run in between and may change the
    // selection themselves.
    while (!selection_.empty())
        SetNodeSelected(selection_.back(), false);
}

void TdxTreeList::SelectAll() {
    // Walks all rows, also those inside collapsed ones. Without MultiSelect each row replaces the
    // one before, leaving just the last selected.
    for (TdxTreeListNode* n = root_->GetFirstChild(); n; n = n->GetNext())
        SetNodeSelected(n, true);
}

void TdxTreeList::EnterGrid() {
    if (hasFocus_) return;
    hasFocus_ = true;
    OnEnter(this);
}

void TdxTreeList::ExitGrid() {
    if (!hasFocus_) return;
    // The editor is committed before the flag drops, so handlers of the commit still find the grid
    // focused.
    if (editing_) CloseEditor();
    hasFocus_ = false;
    OnExit(this);
}

// ---------------------------------------------------------------- bulk update

void TdxTreeList::BeginUpdate() {
    // Observers hear only of the outermost level: two nested calls give one UpdateBegun, and the
    // second EndUpdate gives the one UpdateEnded.
    if (updateDepth_++ == 0) Notify([this](ITreeListObserver& o) { o.UpdateBegun(*this); });
}

bool TdxTreeList::EndUpdate() {
    if (updateDepth_ <= 0) return false;
    if (--updateDepth_ > 0) return true;
    Notify([this](ITreeListObserver& o) { o.UpdateEnded(*this); });
    if (focusEventPending_) {
        // The flag is cleared before the event, so a handler that opens and closes an update of
        // its own does not fire it again.
        focusEventPending_ = false;
        if (focused_) OnChangeNode(this, nullptr, focused_);
    }
    return true;
}

// ---------------------------------------------------------------- in-place editor

TdxTreeListColumn* TdxTreeList::EditingColumn() const {
    return editing_ && editColumn_ >= 0 && editColumn_ < ColumnCount()
               ? columns_[static_cast<std::size_t>(editColumn_)].get()
               : nullptr;
}

bool TdxTreeList::ShowEditor() {
    if (editing_) return true;
    TdxTreeListNode* node = focused_;
    TdxTreeListColumn* column = FocusedColumn();
    if (!node || !column) return false;
    TNodeRef ref(node);
    bool allow = true;
    OnEditing(this, node, allow);
    // The handler may delete the row or move the focus, so the editor opens only if the row and
    // column are still the ones it was asked about.
    if (!allow || !ref || focused_ != node || FocusedColumn() != column) return false;
    editing_ = true;
    editNode_ = node;
    editColumn_ = column->Index();
    editText_ = node->Values(editColumn_).AsString();
    editModified_ = false;
    editDropped_ = false;
    editReadOnly_ = column->ReadOnly();
    Notify([this](ITreeListObserver& o) { o.EditorChanged(*this); });
    return true;
}

bool TdxTreeList::SetEditingText(std::string text) {
    if (!editing_ || editReadOnly_) return false;
    // Setting the same text again fires nothing and does not mark the editor as modified. Typing a
    // new text and then the original one leaves it marked, so closing still writes the cell.
    if (text == editText_) return true;
    editText_ = std::move(text);
    editModified_ = true;
    Notify([this](ITreeListObserver& o) { o.EditorChanged(*this); });
    OnEditChange(this);
    return true;
}

// Copies the editor's state into locals and closes it before any event runs. A handler that calls
// CloseEditor again, or moves the focus, therefore finds no open editor and cannot commit twice.
// If the row has died, the editor just closes, with no write and no edited event.
bool TdxTreeList::CloseEditor() {
    if (!editing_) return false;
    editing_ = false;
    editDropped_ = false;
    TdxTreeListNode* node = editNode_.Get();
    const int column = editColumn_;
    const bool write = editModified_ && !editReadOnly_;
    const std::string text = editText_;
    editNode_.Reset();
    editModified_ = false;
    Notify([this](ITreeListObserver& o) { o.EditorChanged(*this); });
    if (!node) return true;
    TNodeRef ref(node);
    if (write && column < ColumnCount()) {
        // The validate event has no argument to refuse with. The text was captured beforehand and
        // is written after the handler returns, unless the handler deleted the row.
        OnEditValidate(this, node);
        if (!ref) return true;
        node->SetValues(column, rtl::Variant(text));
    }
    OnEdited(this, node);
    return true;
}

void TdxTreeList::CancelEditor() {
    if (!editing_) return;
    editing_ = false;
    editDropped_ = false;
    editModified_ = false;
    editNode_.Reset();
    Notify([this](ITreeListObserver& o) { o.EditorChanged(*this); });
}

bool TdxTreeList::ToggleEditorCheck() {
    if (!editing_ || editReadOnly_) return false;
    TdxTreeListNode* node = editNode_.Get();
    auto* check = dynamic_cast<TdxTreeListCheckColumn*>(EditorColumnFor(node, EditingColumn()));
    if (!check) return false;
    // Any text other than ValueChecked counts as unchecked, so an unknown value becomes checked on
    // the first toggle and ValueUnchecked on the second.
    const bool checked = editText_ != check->ValueChecked;
    const std::string text = checked ? check->ValueChecked : check->ValueUnchecked;
    SetEditingText(text);
    check->OnToggleClick(check, text, checked);
    return true;
}

bool TdxTreeList::ClickEditorButton(int button) {
    if (!editing_) return false;
    // Asking for the editor column lets a wrapper cell use the buttons of the column it refers to.
    auto* column = dynamic_cast<TdxTreeListButtonColumn*>(EditorColumnFor(editNode_.Get(), EditingColumn()));
    if (!column || button < 0 || button >= static_cast<int>(column->Buttons.size())) return false;
    column->OnButtonClick(column, button);
    return true;
}

bool TdxTreeList::DropDownEditor() {
    if (!editing_ || editReadOnly_) return false;
    TdxTreeListColumn* column = EditorColumnFor(editNode_.Get(), EditingColumn());
    if (auto* popup = dynamic_cast<TdxTreeListPopupColumn*>(column)) {
        vcl::TWinControl* control = popup->PopupControl;
        // The handler may put another control into the local variable, and the line below keeps
        // that choice in the column for later drop-downs.
        popup->OnInitPopup(popup, control);
        popup->PopupControl = control;
    } else if (!dynamic_cast<TdxTreeListPickColumn*>(column)) {
        return false;
    }
    // The popup handler may have closed the editor, in which case the list does not count as
    // dropped and the result is false.
    editDropped_ = editing_;
    return editDropped_;
}

bool TdxTreeList::CloseUpEditor(std::string chosen, bool accept) {
    if (!editing_ || !editDropped_) return false;
    // Cleared before the close-up events, so a handler that calls this method again gets false
    // instead of running them twice.
    editDropped_ = false;
    TdxTreeListColumn* column = EditorColumnFor(editNode_.Get(), EditingColumn());
    if (auto* popup = dynamic_cast<TdxTreeListPopupColumn*>(column)) {
        popup->OnCloseUp(popup, chosen, accept);
    } else if (auto* pick = dynamic_cast<TdxTreeListPickColumn*>(column)) {
        // A column limited to its list turns down a text that is not in it, and does so before the
        // event, so the handler sees the choice as already refused.
        if (pick->DropDownListStyle && pick->Items.IndexOf(chosen) < 0) accept = false;
        pick->OnCloseUp(pick, chosen, accept);
    }
    // The handler may have closed the editor meanwhile. The method returns true even when the
    // choice is turned down, since the drop-down did close.
    if (accept && editing_) SetEditingText(std::move(chosen));
    return true;
}

TTreeListState TdxTreeList::State() const noexcept {
    if (editing_) return TTreeListState::Editing;
    if (dragging_) return TTreeListState::Dragging;
    return TTreeListState::Normal;
}

// ---------------------------------------------------------------- drag and drop

void TdxTreeList::BeginDrag() {
    if (editing_) CloseEditor();
    dragging_ = true;
    void* dragObject = nullptr;
    OnStartDrag(this, dragObject);
}

bool TdxTreeList::DragOver(vcl::TComponent* source, int x, int y, TDragState state) {
    bool accept = OnDragOver.Assigned();
    OnDragOver(this, source, x, y, state, accept);
    return accept;
}

void TdxTreeList::DragDrop(vcl::TComponent* source, int x, int y) {
    OnDragDrop(this, source, x, y);
}

void TdxTreeList::EndDrag(vcl::TComponent* target, int x, int y) {
    // A drag that a handler has already ended is not reported a second time.
    if (!dragging_) return;
    dragging_ = false;
    OnEndDrag(this, target, x, y);
}

bool DragAndDrop(TdxTreeList& source, TdxTreeList& target, int x, int y) {
    source.BeginDrag();
    // Both steps must be accepted, and a refusal on enter skips the move step. The source then
    // hears of the outcome through EndDrag, with a null target when nothing was dropped.
    bool accepted = target.DragOver(&source, x, y, TDragState::dsDragEnter) &&
                    target.DragOver(&source, x, y, TDragState::dsDragMove);
    if (accepted) target.DragDrop(&source, x, y);
    source.EndDrag(accepted ? &target : nullptr, x, y);
    return accepted;
}

// ---------------------------------------------------------------- geometry

std::vector<TdxTreeListNode*> TdxTreeList::VisibleNodes() const {
    std::vector<TdxTreeListNode*> rows;
    TdxTreeListNode* n = root_->GetFirstChild();
    while (n) {
        rows.push_back(n);
        if (n->expanded_ && n->HasChildren()) {
            n = n->GetFirstChild();
            continue;
        }
        while (n && !n->GetNextSibling())
            n = n->Parent();
        if (n) n = n->GetNextSibling();
    }
    return rows;
}

TdxTreeListNode* TdxTreeList::TopVisibleNode() const {
    TdxTreeListNode* top = topVisible_.Get();
    // The stored row is ignored while it is hidden under a closed parent but not forgotten, so
    // reopening that parent brings the old scroll position back.
    if (top && top->IsVisible()) return top;
    return root_->GetFirstChild();
}

void TdxTreeList::SetTopVisibleNode(TdxTreeListNode* node) {
    if (node && node->owner_ != this) return;
    topVisible_ = node;
}

TdxTreeListNode* TdxTreeList::GetNodeAt(int x, int y) const {
    const int header = ShowHeader ? HeaderHeight : 0;
    if (x < 0 || y < header || DefaultRowHeight <= 0) return nullptr;
    const std::vector<TdxTreeListNode*> rows = VisibleNodes();
    const auto top = std::find(rows.begin(), rows.end(), TopVisibleNode());
    if (top == rows.end()) return nullptr;
    // With a header of 20 and rows of 20, y = 65 gives (65 - 20) / 20 = 2, the third row from the
    // top one. ClientHeight is not consulted, so a point below the window can still hit a row.
    const auto offset = static_cast<std::size_t>((y - header) / DefaultRowHeight);
    const auto first = static_cast<std::size_t>(top - rows.begin());
    return first + offset < rows.size() ? rows[first + offset] : nullptr;
}

int TdxTreeList::NodeTop(const TdxTreeListNode* node) const {
    if (!node || node->owner_ != this || !node->IsVisible()) return -1;
    const std::vector<TdxTreeListNode*> rows = VisibleNodes();
    const auto pos = std::find(rows.begin(), rows.end(), node) - rows.begin();
    const auto top = std::find(rows.begin(), rows.end(), TopVisibleNode()) - rows.begin();
    // Rows scrolled out above give -1, but one beyond the bottom still gets its coordinate. For a
    // top row at position 3, the row at 5 gives 20 + 2 * 20 = 60 with the default sizes.
    if (pos < top) return -1;
    return (ShowHeader ? HeaderHeight : 0) + static_cast<int>(pos - top) * DefaultRowHeight;
}

// ---------------------------------------------------------------- drawing and input

TCustomDrawCellArgs TdxTreeList::DrawCell(TdxTreeListNode* node, TdxTreeListColumn* column) {
    TCustomDrawCellArgs args;
    // Bad arguments give default cell values with a null Node, and no draw event fires.
    if (!node || !column || node->owner_ != this || column->TreeList() != this) return args;
    args.Node = node;
    args.Column = column;
    args.Selected = node->selected_;
    args.Focused = node == focused_ && column->Index() == focusedColumn_;
    args.Text = column->DisplayText(node->Values(column->Index()));
    args.Font = column->Font;
    args.Alignment = column->Alignment;
    args.Color = column->Color;
    // Selected rows keep a highlight when the grid loses the input focus, in the paler colour,
    // unless HideSelection is set.
    if (args.Selected && (hasFocus_ || !HideSelection)) {
        args.Color = hasFocus_ ? clHighlight : clBtnFace;
        if (hasFocus_) args.Font.Color = clHighlightText;
        // Without a focus rectangle the current cell stands out of its highlighted row by
        // its colours: it is the cell the keys edit.
        if (args.Focused && hasFocus_ && HideFocusRect) {
            args.Color = column->Color;
            args.Font.Color = column->Font.Color;
        }
    }
    TNodeRef ref(node);
    // The column's handler runs first and the grid's gets the result, so the grid has the last
    // word. Either may delete the row, so the grid's event is skipped for a dead row and the
    // returned Node is nulled.
    column->OnCustomDrawCell(column, args);
    if (ref) OnCustomDrawCell(this, args);
    if (!ref) args.Node = nullptr;
    return args;
}

int TdxTreeList::RowImageIndex(TdxTreeListNode* node) {
    if (!node || node->owner_ != this) return -1;
    // SelectedIndex applies to the focused row, not to rows in the selection, and a negative value
    // falls back to ImageIndex.
    int index = node == focused_ && node->SelectedIndex >= 0 ? node->SelectedIndex : node->ImageIndex;
    OnGetImageIndex(this, node, index);
    return index;
}

int TdxTreeList::KeyDown(int key, TShiftState shift) {
    OnKeyDown(this, key, shift);
    return key;
}

bool TdxTreeList::IsGridKey(int key) noexcept {
    switch (key) {
    case vcl::VK_RETURN:
    case vcl::VK_ESCAPE:
    case vcl::VK_TAB:
    case vcl::VK_LEFT:
    case vcl::VK_RIGHT:
    case vcl::VK_UP:
    case vcl::VK_DOWN:
    case vcl::VK_HOME:
    case vcl::VK_END:
    case vcl::VK_PRIOR:
    case vcl::VK_NEXT:
        return true;
    default:
        return false;
    }
}

// Compares the editor and focus state before and after the key-down event to decide whether the
// grid still has to act. The key used afterwards is the one the handler left, so a handler can
// turn one key into another.
int TdxTreeList::HandleKey(int key, TShiftState shift, int pageRows) {
    const bool editing = editing_;
    const TNodeRef editRow(EditingNode());
    const int editColumn = editing_ ? editColumn_ : -1;
    const TNodeRef row(focused_);
    const int column = focusedColumn_;
    const int left = KeyDown(key, shift);
    if (left == 0) return 0;
    // A handler that already moved or edited has done what the key meant.
    if (editing_ != editing || editRow.Get() != EditingNode() ||
        (editing_ ? editColumn_ : -1) != editColumn || row.Get() != focused_ || focusedColumn_ != column)
        return left;
    DefaultKey(left, shift, pageRows);
    return left;
}

void TdxTreeList::DefaultKey(int key, TShiftState shift, int pageRows) {
    if (editing_) {
        if (key == vcl::VK_RETURN || key == vcl::VK_TAB)
            CloseEditor();
        else if (key == vcl::VK_ESCAPE)
            CancelEditor();
        // While editing, keys other than Tab stop here and do not move the focus. Tab goes on
        // after the commit and moves to the neighbouring column. This stands before the modifier
        // test, so Ctrl+Enter commits too.
        if (key != vcl::VK_TAB) return;
    }
    if (shift & (vcl::ssCtrl | vcl::ssAlt)) return;
    switch (key) {
    case vcl::VK_UP:
    case vcl::VK_DOWN:
    case vcl::VK_HOME:
    case vcl::VK_END:
    case vcl::VK_PRIOR:
    case vcl::VK_NEXT:
        MoveFocusedRow(key, pageRows);
        return;
    case vcl::VK_LEFT:
    case vcl::VK_RIGHT:
    case vcl::VK_TAB: {
        const int step = key == vcl::VK_LEFT || (key == vcl::VK_TAB && (shift & vcl::ssShift)) ? -1 : 1;
        // Hidden columns are passed over. With no focused column (-1), Right starts at column 0,
        // while Left starts at -2 and ends at once.
        for (int i = focusedColumn_ + step; i >= 0 && i < ColumnCount(); i += step)
            if (columns_[static_cast<std::size_t>(i)]->Visible()) {
                SetFocusedColumnIndex(i);
                return;
            }
        return;
    }
    default:
        return;
    }
}

void TdxTreeList::MoveFocusedRow(int key, int pageRows) {
    const std::vector<TdxTreeListNode*> rows = VisibleNodes();
    if (rows.empty()) return;
    if (pageRows <= 0)
        pageRows = ClientHeight > 0
                       ? (ClientHeight - (ShowHeader ? HeaderHeight : 0)) / std::max(1, DefaultRowHeight)
                       : 1;
    const auto page = static_cast<std::ptrdiff_t>(std::max(1, pageRows));
    const auto last = static_cast<std::ptrdiff_t>(rows.size()) - 1;
    // A missing focus, or one hidden in a closed branch, is not found, and the position stays 0:
    // any key but End then goes to the first visible row.
    const auto it = std::find(rows.begin(), rows.end(), focused_);
    const bool found = it != rows.end();
    std::ptrdiff_t at = found ? it - rows.begin() : 0;
    if (found) {
        if (key == vcl::VK_UP) at -= 1;
        if (key == vcl::VK_DOWN) at += 1;
        if (key == vcl::VK_PRIOR) at -= page;
        if (key == vcl::VK_NEXT) at += page;
    }
    if (key == vcl::VK_HOME) at = 0;
    if (key == vcl::VK_END) at = last;
    // Paging past an end stops at it: from row 3 with a page of 9, PgUp gives -6, which becomes 0.
    at = std::clamp<std::ptrdiff_t>(at, 0, last);
    if (rows[static_cast<std::size_t>(at)] != focused_) SetFocusedNode(rows[static_cast<std::size_t>(at)]);
}

char32_t TdxTreeList::KeyPress(char32_t key) {
    OnKeyPress(this, key);
    return key;
}

void TdxTreeList::Click() {
    OnClick(this);
}
void TdxTreeList::DblClick() {
    OnDblClick(this);
}

} // namespace treelist
