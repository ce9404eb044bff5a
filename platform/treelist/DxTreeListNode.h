#pragma once
// One row of a tree-list grid, and the weak handle that outlives it.
//
// Rows are created and destroyed only by their grid. A row is identified by its address
// while it lives; anything that keeps a row across operations that may delete it holds a
// TNodeRef, which reads as empty once the row is gone.
#include "rtl/Variant.h"
#include "treelist/TreeListTypes.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace treelist {

class TdxTreeList;

class TdxTreeListNode : public std::enable_shared_from_this<TdxTreeListNode> {
public:
    ~TdxTreeListNode();
    TdxTreeListNode(const TdxTreeListNode&) = delete;
    TdxTreeListNode& operator=(const TdxTreeListNode&) = delete;

    TdxTreeList* Owner() const noexcept { return owner_; }

    // Tree links. Parent is nullptr for a top-level row. Items raises on an index outside
    // 0..Count-1.
    TdxTreeListNode* Parent() const noexcept;
    int Count() const noexcept { return static_cast<int>(children_.size()); }
    bool HasChildren() const noexcept { return !children_.empty(); }
    TdxTreeListNode* Items(int index) const;
    TdxTreeListNode* GetFirstChild() const noexcept;
    TdxTreeListNode* GetLastChild() const noexcept;
    TdxTreeListNode* GetNextSibling() const noexcept;
    TdxTreeListNode* GetPrevSibling() const noexcept;
    // Pre-order neighbours over all rows, collapsed or not.
    TdxTreeListNode* GetNext() const noexcept;
    TdxTreeListNode* GetPrev() const noexcept;
    // Position among the siblings.
    int Index() const;
    // Position in the pre-order of all rows of the grid (collapsed rows count too).
    int AbsoluteIndex() const;
    // 0 for a top-level row.
    int Level() const noexcept { return level_; }
    bool HasAsParent(const TdxTreeListNode* ancestor) const noexcept;
    // True when every ancestor is expanded.
    bool IsVisible() const noexcept;

    // Cells by absolute column index. Both raise for an index outside the grid's columns;
    // a cell never written reads as empty.
    const rtl::Variant& Values(int column) const;
    void SetValues(int column, rtl::Variant value);
    std::string Strings(int column) const { return Values(column).AsString(); }
    // Changes whenever a cell of the row takes a new value: a stamp from the grid's counter,
    // unique in the grid; 0 while no cell was ever written. A writer that remembers it can
    // tell later whether the row still shows what it wrote.
    std::uint64_t WriteStamp() const noexcept { return writeStamp_; }

    // Opaque pointer for the owner of the grid; the grid never dereferences it.
    void* Data() const noexcept { return data_; }
    void SetData(void* data) noexcept { data_ = data; }

    // A number the grid's owner may keep with the row (an index into its own records); the
    // grid never reads it.
    std::uint32_t OwnerSlot = 0;

    int ImageIndex = -1;
    int SelectedIndex = -1;

    // Expanding fires the grid's expanding event, which may refuse, then expanded; a row
    // without children does not expand. With recurse the descendants follow, each asked
    // in its turn; a refusal stops only the row that was refused.
    bool Expanded() const noexcept { return expanded_; }
    void Expand(bool recurse);
    void Collapse(bool recurse);
    // Expands every ancestor (with events) and scrolls the row into view.
    void MakeVisible();

    bool Selected() const noexcept { return selected_; }
    void SetSelected(bool value);
    bool Focused() const noexcept;
    // Focusing runs the grid's focus events like a click would.
    void SetFocused(bool value);

    TdxTreeListNode* AddChild();
    TdxTreeListNode* AddChildFirst();
    // New child before `before`, which must be a child of this row; nullptr appends.
    TdxTreeListNode* InsertChild(TdxTreeListNode* before);
    // Deletes this row with its subtree; the object is gone afterwards.
    void Delete();
    void DeleteChildren();
    // Moves this row with its subtree; false (nothing changed) when the destination lies in
    // the row's own subtree or in another grid.
    bool MoveTo(TdxTreeListNode* destination, TNodeAttachMode mode);

private:
    friend class TdxTreeList;
    using TChildren = std::list<std::shared_ptr<TdxTreeListNode>>;

    explicit TdxTreeListNode(TdxTreeList* owner) : owner_(owner) {}
    TdxTreeListNode* InternalParent() const noexcept { return parent_; }
    void EnsureIndexCache() const;

    TdxTreeList* owner_ = nullptr;
    TdxTreeListNode* parent_ = nullptr; // the grid's hidden root for a top-level row
    TChildren children_;
    TChildren::iterator self_{}; // position in the parent's children
    int level_ = 0;
    std::vector<rtl::Variant> values_;
    void* data_ = nullptr;
    std::uint64_t writeStamp_ = 0;
    bool expanded_ = false;
    bool selected_ = false;
    std::list<TdxTreeListNode*>::iterator selection_{}; // valid while selected_
    mutable std::vector<TdxTreeListNode*> childIndex_;
    mutable bool childIndexValid_ = false;
    mutable int siblingIndex_ = 0;
    mutable int absoluteIndex_ = -1;
    mutable unsigned absoluteGeneration_ = 0;
};

// A weak handle to a row: Get() is nullptr once the row was deleted or its grid cleared.
class TNodeRef {
public:
    TNodeRef() = default;
    TNodeRef(TdxTreeListNode* node) // NOLINT: implicit, a handle stands for its row
        : raw_(node), weak_(node ? node->weak_from_this() : std::weak_ptr<TdxTreeListNode>{}) {}

    TdxTreeListNode* Get() const noexcept { return weak_.expired() ? nullptr : raw_; }
    TdxTreeListNode* operator->() const noexcept { return Get(); }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    bool Empty() const noexcept { return Get() == nullptr; }
    void Reset() noexcept {
        raw_ = nullptr;
        weak_.reset();
    }
    friend bool operator==(const TNodeRef& a, const TNodeRef& b) noexcept { return a.Get() == b.Get(); }
    friend bool operator==(const TNodeRef& a, const TdxTreeListNode* b) noexcept { return a.Get() == b; }

private:
    TdxTreeListNode* raw_ = nullptr;
    std::weak_ptr<TdxTreeListNode> weak_;
};

} // namespace treelist
