#pragma once
// The in-memory bill tree over the bill table.
//
// Loading reads the table in one query ordered by parent ID and sequence number and links
// parents and children in O(n) through a hash of the IDs; a row whose parent is missing, or
// that sits in a parent cycle, becomes a top node. Children keep the order in which they
// were loaded or inserted (sequence order). Structural operations change the tree only:
// the caller sets the items' parent IDs and sequence numbers and saves them.
#include "iodata/BQItemTable.h"
#include "rtl/Event.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace iodata {

class TIoMemTree;

// Where MoveTo puts a node relative to the target.
enum class TIoMemMoveMode {
    Insert,        // before the target, among its siblings
    Add,           // last among the target's siblings
    AddChild,      // last child of the target
    AddChildFirst, // first child of the target
};

class TIoMemNode {
public:
    TIoMemNode(TIoMemTree* tree, std::string id) : tree_(tree), id_(std::move(id)) {}
    TIoMemNode(const TIoMemNode&) = delete;
    TIoMemNode& operator=(const TIoMemNode&) = delete;

    const std::string& ID() const { return id_; }
    TIoMemTree* Tree() const { return tree_; }
    // The node's item: owned by the node (SetItem) or by someone else (SetItemRef).
    TBQItem* Item() const { return item_; }
    void SetItem(std::unique_ptr<TBQItem> item);
    void SetItemRef(TBQItem* item);
    std::unique_ptr<TBQItem> ReleaseItem();

    TIoMemNode* Parent() const { return parent_; }
    std::size_t Count() const { return children_.size(); }
    bool HasChildren() const { return !children_.empty(); }
    TIoMemNode* Child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    TIoMemNode* FirstChild() const { return Child(0); }
    TIoMemNode* LastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
    TIoMemNode* PrevSibling() const;
    TIoMemNode* NextSibling() const;
    // Position among its siblings (top nodes: among the tree's top nodes).
    int Index() const;
    // 0 for a top node.
    int Level() const;
    // Position in the whole tree in depth-first order, from 0.
    int AbsoluteIndex() const;
    bool IsAncestorOf(const TIoMemNode* n) const;

    // A new child with the ID: after `after` (one of its children), else last, or first
    // with atStart. nullptr when the ID is empty or already in the tree.
    TIoMemNode* Add(TIoMemNode* after, const std::string& id, bool atStart = false);
    // Frees every child (and their subtrees).
    void Clear();
    // Moves this node with its subtree; refused (false) when the target is this node or
    // inside its subtree, or belongs to another tree.
    bool MoveTo(TIoMemNode* target, TIoMemMoveMode mode);

    bool CanMoveUp() const { return PrevSibling() != nullptr; }
    bool CanMoveDown() const { return NextSibling() != nullptr; }
    // Promote: the parent is not a top node.
    bool CanLevelUp() const { return parent_ && parent_->parent_; }
    // Demote: there is a previous sibling to become the parent.
    bool CanLevelDown() const { return PrevSibling() != nullptr; }
    bool MoveUp();    // before the previous sibling
    bool MoveDown();  // after the next sibling
    bool LevelUp();   // right after its parent
    bool LevelDown(); // last child of its previous sibling

    // This node (when includeSelf) and its descendants: level by level from the top
    // (Asc), or from the deepest level up (Desc); tree order within a level.
    void AscLevelToList(std::vector<TIoMemNode*>& list, bool includeSelf = true);
    void DescLevelToList(std::vector<TIoMemNode*>& list, bool includeSelf = true);

    // Opaque link to the grid row that shows the node (set by the grid layer).
    void* GridRow = nullptr;
    int MarkNumber = 0;
    // Scratch fields of the recalculation.
    int CalcLevel = 0;
    bool RelationQueued = false;

private:
    friend class TIoMemTree;
    std::vector<std::unique_ptr<TIoMemNode>>& Siblings() const;
    std::unique_ptr<TIoMemNode> Detach();

    TIoMemTree* tree_;
    std::string id_;
    TIoMemNode* parent_ = nullptr;
    std::vector<std::unique_ptr<TIoMemNode>> children_;
    TBQItem* item_ = nullptr;
    std::unique_ptr<TBQItem> ownedItem_;
};

class TIoMemTree {
public:
    // table may be nullptr for a tree of detached items (a block).
    explicit TIoMemTree(TBQItemTable* table = nullptr);
    virtual ~TIoMemTree();
    TIoMemTree(const TIoMemTree&) = delete;
    TIoMemTree& operator=(const TIoMemTree&) = delete;

    TBQItemTable* ItemTable() const { return table_; }
    // Replaces the tree by the table's records; false (tree emptied) on a database error.
    bool LoadFromTable();
    // Builds the tree from items (any order is accepted; siblings are ordered by sequence
    // number, then ID). The nodes own the items.
    void LoadFromItems(std::vector<std::unique_ptr<TBQItem>> items);

    std::size_t TopCount() const { return top_.size(); }
    TIoMemNode* Top(std::size_t i) const { return i < top_.size() ? top_[i].get() : nullptr; }
    TIoMemNode* AddTop(TIoMemNode* after, const std::string& id, bool atStart = false);
    TIoMemNode* FindNode(std::string_view id) const;
    std::size_t Count() const { return index_.size(); }
    void Clear();
    // Removes the node and its subtree from the tree (not from the table).
    bool DeleteNode(TIoMemNode* node);

    void AscLevelToList(std::vector<TIoMemNode*>& list) const;
    void DescLevelToList(std::vector<TIoMemNode*>& list) const;
    // Every node in depth-first order.
    void ToList(std::vector<TIoMemNode*>& list) const;

    // Rows of the table were rewritten by an undo or redo: the tree is stale until reloaded.
    bool Stale() const { return stale_; }
    const std::vector<std::string>& RestoredIDs() const { return restored_; }
    rtl::TEvent<TIoMemTree*> OnRestored;
    void RowsRestored(const std::vector<std::string>& ids);
    // The owner brought the items of the restored rows up to date without a reload.
    void RestoredRowsReloaded() {
        stale_ = false;
        restored_.clear();
    }
    void TableGone() { table_ = nullptr; }

private:
    friend class TIoMemNode;
    void Register(TIoMemNode* n) { index_[n->ID()] = n; }
    void Unregister(TIoMemNode* n);

    TBQItemTable* table_;
    std::vector<std::unique_ptr<TIoMemNode>> top_;
    std::unordered_map<std::string, TIoMemNode*> index_;
    bool stale_ = false;
    std::vector<std::string> restored_;
};

// The bill tree with its file form: a tree file holds every item record (tag "IOTF",
// version, count, then each record as a length-prefixed block).
class TIoMemTreeEx : public TIoMemTree {
public:
    using TIoMemTree::TIoMemTree;
    // Writes the file atomically; false (with the table's module told, when there is one)
    // on failure.
    [[nodiscard]] bool SaveTableFile(const std::string& path) const;
    // Replaces the tree by the file's items. Throws rtl::EPlatformError on a corrupt file;
    // the tree is then unchanged.
    void LoadTreeFromFile(const std::string& path);
    // Sees a record's ID and the place of its bytes in the file's bytes (offset, length).
    using TRecordSink = std::function<void(const std::string& id, std::size_t offset, std::size_t length)>;
    // The file form of the tree; `each`, when set, sees every record. Throws
    // rtl::EPlatformError.
    std::string TableFileBytes(const TRecordSink& each = {}) const;
    // As LoadTreeFromFile, from the file's bytes; `each`, when set, sees every record before
    // the tree is replaced.
    void LoadTreeFromBytes(std::string_view bytes, const TRecordSink& each = {});
};

// A forest of nodes whose items are usually owned elsewhere (a copied block).
class TIoMemTreeExList : public TIoMemTreeEx {
public:
    TIoMemTreeExList() : TIoMemTreeEx(nullptr) {}
};

} // namespace iodata
