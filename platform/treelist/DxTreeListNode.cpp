/*
 * Rows form a tree below a hidden root, recognised by its null parent link. Navigation is answered
 * from the row's own links, while changes to structure, expansion, selection and focus are handed
 * to the grid. Numeric positions come from caches refreshed on demand, sibling positions by the
 * parent row and absolute ones by the grid.
 */
#include "treelist/DxTreeListNode.h"

#include "rtl/Error.h"
#include "treelist/DxTreeList.h"

namespace treelist {

TdxTreeListNode::~TdxTreeListNode() = default;

TdxTreeListNode* TdxTreeListNode::Parent() const noexcept {
    // A parent without a parent of its own is the hidden root, which callers must not receive.
    return parent_ && parent_->parent_ ? parent_ : nullptr;
}

// One pass fills both the lookup vector and each child's siblingIndex_, so a single flag covers
// Items and Index. Code that changes children_ has to clear that flag, or both return stale
// positions.
void TdxTreeListNode::EnsureIndexCache() const {
    if (childIndexValid_) return;
    childIndex_.clear();
    childIndex_.reserve(children_.size());
    int i = 0;
    for (const auto& child : children_) {
        child->siblingIndex_ = i++;
        childIndex_.push_back(child.get());
    }
    childIndexValid_ = true;
}

TdxTreeListNode* TdxTreeListNode::Items(int index) const {
    if (index < 0 || index >= Count()) rtl::Raise("Row index out of range: " + std::to_string(index));
    EnsureIndexCache();
    return childIndex_[static_cast<std::size_t>(index)];
}

TdxTreeListNode* TdxTreeListNode::GetFirstChild() const noexcept {
    return children_.empty() ? nullptr : children_.front().get();
}

TdxTreeListNode* TdxTreeListNode::GetLastChild() const noexcept {
    return children_.empty() ? nullptr : children_.back().get();
}

TdxTreeListNode* TdxTreeListNode::GetNextSibling() const noexcept {
    if (!parent_) return nullptr;
    // self_ is the row's own place in the parent's list, so neighbours are found without a search.
    auto next = std::next(self_);
    return next == parent_->children_.end() ? nullptr : next->get();
}

TdxTreeListNode* TdxTreeListNode::GetPrevSibling() const noexcept {
    if (!parent_ || self_ == parent_->children_.begin()) return nullptr;
    return std::prev(self_)->get();
}

TdxTreeListNode* TdxTreeListNode::GetNext() const noexcept {
    if (HasChildren()) return GetFirstChild();
    // Climbs until some ancestor has a next sibling. With A holding only A1, followed by B, the
    // walk from A1 finds no sibling, moves up to A and returns B. It ends at the hidden root.
    for (const TdxTreeListNode* n = this; n && n->parent_; n = n->parent_) {
        if (TdxTreeListNode* s = n->GetNextSibling()) return s;
    }
    return nullptr;
}

TdxTreeListNode* TdxTreeListNode::GetPrev() const noexcept {
    TdxTreeListNode* prev = GetPrevSibling();
    if (!prev) return Parent();
    // The pre-order predecessor is the deepest last descendant of the previous sibling, not that
    // sibling itself.
    while (prev->HasChildren())
        prev = prev->GetLastChild();
    return prev;
}

int TdxTreeListNode::Index() const {
    if (!parent_) return 0;
    parent_->EnsureIndexCache();
    return siblingIndex_;
}

int TdxTreeListNode::AbsoluteIndex() const {
    owner_->EnsureAbsoluteIndexes();
    return absoluteIndex_;
}

bool TdxTreeListNode::HasAsParent(const TdxTreeListNode* ancestor) const noexcept {
    if (!ancestor) return false;
    for (const TdxTreeListNode* p = Parent(); p; p = p->Parent()) {
        if (p == ancestor) return true;
    }
    return false;
}

bool TdxTreeListNode::IsVisible() const noexcept {
    // Only ancestors count; the row's own expanded state has no influence.
    for (const TdxTreeListNode* p = Parent(); p; p = p->Parent()) {
        if (!p->expanded_) return false;
    }
    return true;
}

const rtl::Variant& TdxTreeListNode::Values(int column) const {
    // values_ can be shorter than the column count, as before the first write. A reference is
    // returned, so such cells share this one static empty value.
    static const rtl::Variant empty;
    if (column < 0 || column >= owner_->ColumnCount())
        rtl::Raise("Column index out of range: " + std::to_string(column));
    const auto c = static_cast<std::size_t>(column);
    return c < values_.size() ? values_[c] : empty;
}

void TdxTreeListNode::SetValues(int column, rtl::Variant value) {
    if (column < 0 || column >= owner_->ColumnCount())
        rtl::Raise("Column index out of range: " + std::to_string(column));
    const auto c = static_cast<std::size_t>(column);
    // The row takes a cell for every column at its first write: growing one cell at a time
    // would reallocate the cells again and again and leave them with spare room.
    if (c >= values_.size()) values_.resize(static_cast<std::size_t>(owner_->ColumnCount()));
    // An equal value leaves the stamp alone and tells the grid nothing.
    if (values_[c] == value) return;
    values_[c] = std::move(value);
    // Stamped before the grid is told, so code run from ValueWritten already sees the new value
    // and stamp. If the counter stands at 7, this write gets 8.
    writeStamp_ = ++owner_->writeStamps_;
    owner_->ValueWritten(this, column);
}

void TdxTreeListNode::Expand(bool recurse) {
    owner_->SetNodeExpanded(this, true, recurse);
}
void TdxTreeListNode::Collapse(bool recurse) {
    owner_->SetNodeExpanded(this, false, recurse);
}
void TdxTreeListNode::MakeVisible() {
    owner_->MakeNodeVisible(this);
}
void TdxTreeListNode::SetSelected(bool value) {
    owner_->SetNodeSelected(this, value);
}
bool TdxTreeListNode::Focused() const noexcept {
    return owner_->FocusedNode() == this;
}

// Passing false to a row without focus does nothing, so another row's focus is kept.
void TdxTreeListNode::SetFocused(bool value) {
    if (value)
        owner_->SetFocusedNode(this);
    else if (Focused())
        owner_->SetFocusedNode(nullptr);
}

TdxTreeListNode* TdxTreeListNode::AddChild() {
    return owner_->InsertNode(this, children_.end());
}
TdxTreeListNode* TdxTreeListNode::AddChildFirst() {
    return owner_->InsertNode(this, children_.begin());
}

TdxTreeListNode* TdxTreeListNode::InsertChild(TdxTreeListNode* before) {
    if (!before) return AddChild();
    // self_ is a position in its own parent's list and must not be used with a different one.
    if (before->parent_ != this) rtl::Raise("InsertChild: the row is not a child of this row");
    return owner_->InsertNode(this, before->self_);
}

void TdxTreeListNode::Delete() {
    owner_->DeleteNode(this);
}
void TdxTreeListNode::DeleteChildren() {
    owner_->DeleteChildrenOf(this);
}

bool TdxTreeListNode::MoveTo(TdxTreeListNode* destination, TNodeAttachMode mode) {
    return owner_->MoveNode(this, destination, mode);
}

} // namespace treelist
