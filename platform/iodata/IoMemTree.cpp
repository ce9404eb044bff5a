/*
 * Keeps a bill as an ordered forest in which each parent owns its children, the tree owns the top
 * nodes, and an ID index points at the nodes without owning them. Loading turns a flat list of
 * items into nodes, links them by ParentID and orders siblings by Seq; the same path serves the
 * database table and the tree file. Moves relink nodes without touching the index, while deletions
 * must unregister a subtree before freeing it. Moving a node does not change its item's ParentID
 * or Seq, which are what a later load goes by.
 */
#include "iodata/IoMemTree.h"

#include "iodata/IoCodec.h"
#include "iodata/IoModule.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"

#include <algorithm>

namespace iodata {

// ---- TIoMemNode -------------------------------------------------------------------------

void TIoMemNode::SetItem(std::unique_ptr<TBQItem> item) {
    // item_ is the pointer in use in both modes; ownedItem_ is set only when the node owns the
    // item.
    ownedItem_ = std::move(item);
    item_ = ownedItem_.get();
}
void TIoMemNode::SetItemRef(TBQItem* item) {
    // Frees an item the node owned. The new one is only borrowed, so it must outlive its use here
    // and must not be the item just freed.
    ownedItem_.reset();
    item_ = item;
}
std::unique_ptr<TBQItem> TIoMemNode::ReleaseItem() {
    // A borrowed item is let go as well, but then the answer is nullptr because there is no
    // ownership to hand over.
    item_ = nullptr;
    return std::move(ownedItem_);
}

std::vector<std::unique_ptr<TIoMemNode>>& TIoMemNode::Siblings() const {
    // Top nodes have no parent, so their list is the tree's own. This lets the index, move and
    // detach code treat both cases alike.
    return parent_ ? parent_->children_ : tree_->top_;
}

int TIoMemNode::Index() const {
    auto& s = Siblings();
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this) return static_cast<int>(i);
    // Reached when the node is not in its list, as after Detach.
    return -1;
}

TIoMemNode* TIoMemNode::PrevSibling() const {
    int i = Index();
    return i > 0 ? Siblings()[static_cast<std::size_t>(i - 1)].get() : nullptr;
}
TIoMemNode* TIoMemNode::NextSibling() const {
    int i = Index();
    auto& s = Siblings();
    return i >= 0 && static_cast<std::size_t>(i + 1) < s.size() ? s[static_cast<std::size_t>(i + 1)].get()
                                                                : nullptr;
}

int TIoMemNode::Level() const {
    int l = 0;
    for (auto* p = parent_; p; p = p->parent_)
        ++l;
    return l;
}

int TIoMemNode::AbsoluteIndex() const {
    // Nodes before this one: for each ancestor level, the earlier siblings' subtrees and
    // the ancestor itself.
    auto subtreeSize = [](const TIoMemNode* n) {
        int c = 0;
        std::vector<const TIoMemNode*> stack{n};
        while (!stack.empty()) {
            auto* x = stack.back();
            stack.pop_back();
            ++c;
            for (auto& ch : x->children_)
                stack.push_back(ch.get());
        }
        return c;
    };
    // The result is the node's place in ToList order. With top nodes A (children B and C) and D, C
    // counts B and then its parent A, giving 2; D counts A's whole subtree, giving 3.
    int idx = 0;
    for (const TIoMemNode* n = this; n; n = n->parent_) {
        auto& sib = n->Siblings();
        for (auto& s : sib) {
            if (s.get() == n) break;
            idx += subtreeSize(s.get());
        }
        if (n->parent_) ++idx; // the parent itself
    }
    return idx;
}

bool TIoMemNode::IsAncestorOf(const TIoMemNode* n) const {
    for (auto* p = n ? n->parent_ : nullptr; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

namespace {
void InsertAt(std::vector<std::unique_ptr<TIoMemNode>>& list, TIoMemNode* after, bool atStart,
              std::unique_ptr<TIoMemNode> node) {
    // A given node takes precedence over atStart. If it is not in this list, the insertion falls
    // back to the start or the end.
    if (after) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == after) {
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(node));
                return;
            }
    }
    if (atStart)
        list.insert(list.begin(), std::move(node));
    else
        list.push_back(std::move(node));
}
} // namespace

TIoMemNode* TIoMemNode::Add(TIoMemNode* after, const std::string& id, bool atStart) {
    // IDs are unique in the whole tree, not just among siblings, because the index maps each ID to
    // one node.
    if (id.empty() || tree_->FindNode(id)) return nullptr;
    auto n = std::make_unique<TIoMemNode>(tree_, id);
    n->parent_ = this;
    // The pointer stays valid after the move into the list, since only the owner changes and not
    // the node's address.
    TIoMemNode* raw = n.get();
    InsertAt(children_, after, atStart, std::move(n));
    tree_->Register(raw);
    return raw;
}

void TIoMemNode::Clear() {
    // The index holds plain pointers, so the whole subtree has to leave it while the nodes still
    // exist.
    for (auto& c : children_)
        tree_->Unregister(c.get());
    children_.clear();
}

std::unique_ptr<TIoMemNode> TIoMemNode::Detach() {
    auto& s = Siblings();
    for (auto i = s.begin(); i != s.end(); ++i)
        if (i->get() == this) {
            // Ownership is taken out before the slot is erased; otherwise the erase would destroy
            // this node. The IDs remain in the index, which MoveTo relies on when it puts the node
            // back.
            auto own = std::move(*i);
            s.erase(i);
            parent_ = nullptr;
            return own;
        }
    return nullptr;
}

bool TIoMemNode::MoveTo(TIoMemNode* target, TIoMemMoveMode mode) {
    // A target inside this node's own subtree would hang the subtree below itself and cut it off
    // from the tree.
    if (!target || target == this || target->tree_ != tree_ || IsAncestorOf(target)) return false;
    auto own = Detach();
    if (!own) return false;
    switch (mode) {
    case TIoMemMoveMode::AddChild:
        parent_ = target;
        target->children_.push_back(std::move(own));
        break;
    case TIoMemMoveMode::AddChildFirst:
        parent_ = target;
        target->children_.insert(target->children_.begin(), std::move(own));
        break;
    // Appends at the end of the target's level, not directly behind the target.
    case TIoMemMoveMode::Add:
        parent_ = target->parent_;
        target->Siblings().push_back(std::move(own));
        break;
    case TIoMemMoveMode::Insert: {
        parent_ = target->parent_;
        auto& s = target->Siblings();
        // The index is taken after Detach, so a gap left in the same list is already accounted
        // for. Moving A before C in A, B, C finds C at 1 in B, C and yields B, A, C.
        s.insert(s.begin() + target->Index(), std::move(own));
        break;
    }
    }
    return true;
}

bool TIoMemNode::MoveUp() {
    TIoMemNode* p = PrevSibling();
    return p && MoveTo(p, TIoMemMoveMode::Insert);
}

bool TIoMemNode::MoveDown() {
    TIoMemNode* n = NextSibling();
    if (!n) return false;
    // There is no mode for placing behind a node, so the move goes before the one after next. In
    // A, B, C, moving A down inserts it before C; when the next sibling is the last, appending
    // gives the same result.
    TIoMemNode* after = n->NextSibling();
    return after ? MoveTo(after, TIoMemMoveMode::Insert) : MoveTo(n, TIoMemMoveMode::Add);
}

bool TIoMemNode::LevelUp() {
    // The parent is used below without a null test, so top nodes have to be turned away here.
    if (!CanLevelUp()) return false;
    TIoMemNode* p = parent_;
    TIoMemNode* after = p->NextSibling();
    // The node lands directly behind its old parent; siblings that followed it stay with that
    // parent.
    return after ? MoveTo(after, TIoMemMoveMode::Insert) : MoveTo(p, TIoMemMoveMode::Add);
}

bool TIoMemNode::LevelDown() {
    TIoMemNode* p = PrevSibling();
    // Becomes the last child of the previous sibling and takes its own subtree along.
    return p && MoveTo(p, TIoMemMoveMode::AddChild);
}

namespace {
void LevelOrder(std::vector<TIoMemNode*> level, std::vector<std::vector<TIoMemNode*>>& levels) {
    while (!level.empty()) {
        // The next level is collected before the current one is moved into the result, because the
        // move empties it.
        std::vector<TIoMemNode*> next;
        for (auto* n : level)
            for (std::size_t i = 0; i < n->Count(); ++i)
                next.push_back(n->Child(i));
        levels.push_back(std::move(level));
        level = std::move(next);
    }
}
// The levels below (or from) node, top level first.
std::vector<std::vector<TIoMemNode*>> LevelsOf(TIoMemNode& node, bool includeSelf) {
    std::vector<std::vector<TIoMemNode*>> levels;
    std::vector<TIoMemNode*> start;
    if (includeSelf)
        start.push_back(&node);
    else
        for (std::size_t i = 0; i < node.Count(); ++i)
            start.push_back(node.Child(i));
    LevelOrder(std::move(start), levels);
    return levels;
}
} // namespace

void TIoMemNode::AscLevelToList(std::vector<TIoMemNode*>& list, bool includeSelf) {
    for (auto& l : LevelsOf(*this, includeSelf))
        list.insert(list.end(), l.begin(), l.end());
}

void TIoMemNode::DescLevelToList(std::vector<TIoMemNode*>& list, bool includeSelf) {
    const auto levels = LevelsOf(*this, includeSelf);
    // Only the order of levels is reversed; within a level it stays left to right. For A with
    // children B and C, and D under C, the list is D, B, C, A, so children come before their
    // parents.
    for (auto l = levels.rbegin(); l != levels.rend(); ++l)
        list.insert(list.end(), l->begin(), l->end());
}

// ---- TIoMemTree -------------------------------------------------------------------------

TIoMemTree::TIoMemTree(TBQItemTable* table) : table_(table) {
    if (table_) table_->AttachTree(this);
}

TIoMemTree::~TIoMemTree() {
    // The destructor calls the table, so the table must outlive the tree.
    if (table_) table_->DetachTree(this);
}

void TIoMemTree::Clear() {
    top_.clear();
    // The entries point at nodes just freed and must go with them.
    index_.clear();
}

void TIoMemTree::Unregister(TIoMemNode* n) {
    // An explicit stack keeps very deep trees from using up the call stack.
    std::vector<TIoMemNode*> stack{n};
    while (!stack.empty()) {
        auto* x = stack.back();
        stack.pop_back();
        index_.erase(x->ID());
        for (auto& c : x->children_)
            stack.push_back(c.get());
    }
}

TIoMemNode* TIoMemTree::AddTop(TIoMemNode* after, const std::string& id, bool atStart) {
    if (id.empty() || FindNode(id)) return nullptr;
    auto n = std::make_unique<TIoMemNode>(this, id);
    TIoMemNode* raw = n.get();
    InsertAt(top_, after, atStart, std::move(n));
    Register(raw);
    return raw;
}

TIoMemNode* TIoMemTree::FindNode(std::string_view id) const {
    auto it = index_.find(std::string(id));
    return it == index_.end() ? nullptr : it->second;
}

bool TIoMemTree::DeleteNode(TIoMemNode* node) {
    if (!node || node->tree_ != this) return false;
    Unregister(node);
    // The detached subtree is freed when own goes out of scope, after its IDs have left the index.
    auto own = node->Detach();
    return own != nullptr;
}

void TIoMemTree::LoadFromItems(std::vector<std::unique_ptr<TBQItem>> items) {
    Clear();
    stale_ = false;
    restored_.clear();
    std::vector<std::unique_ptr<TIoMemNode>> nodes;
    nodes.reserve(items.size());
    index_.reserve(items.size());
    for (auto& it : items) {
        // Items without an ID are dropped too, so the lookup of an empty ParentID below finds
        // nothing and yields a top node.
        if (!it || it->ID.empty() || index_.count(it->ID)) continue; // duplicate IDs: first wins
        auto n = std::make_unique<TIoMemNode>(this, it->ID);
        n->SetItem(std::move(it));
        // All nodes are indexed before any parent is looked up, so a child may come before its
        // parent in the input.
        index_.emplace(n->ID(), n.get());
        nodes.push_back(std::move(n));
    }
    // Parent of each node by position; -1 for a top node.
    std::unordered_map<const TIoMemNode*, std::size_t> pos;
    pos.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        pos.emplace(nodes[i].get(), i);
    std::vector<long> parent(nodes.size(), -1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto* p = FindNode(nodes[i]->Item()->ParentID);
        // An unknown parent, or a node naming itself, leaves -1, so the node is kept at the top
        // rather than lost.
        if (p && p != nodes[i].get()) parent[i] = static_cast<long>(pos[p]);
    }
    // Break parent cycles: a node that reaches itself going up becomes a top node.
    std::vector<char> state(nodes.size(), 0); // 0 new, 1 on the current path, 2 done
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        std::vector<std::size_t> path;
        long j = static_cast<long>(i);
        // The climb stops at a top node or at one already visited. State 2 means that chain was
        // checked before, so each node is climbed through once.
        while (j >= 0 && state[static_cast<std::size_t>(j)] == 0) {
            state[static_cast<std::size_t>(j)] = 1;
            path.push_back(static_cast<std::size_t>(j));
            j = parent[static_cast<std::size_t>(j)];
        }
        // Meeting state 1 means the current path has closed on itself. If X names A, A names B and
        // B names A, starting at X returns to A: A becomes a top node, B stays under A and so does
        // X. Uncut, such nodes would own each other and never be reached from top_.
        if (j >= 0 && state[static_cast<std::size_t>(j)] == 1) parent[static_cast<std::size_t>(j)] = -1;
        for (auto k : path)
            state[k] = 2;
    }
    // Siblings in sequence order: stable on the loaded order, which the table gives sorted.
    std::vector<std::size_t> order(nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The table gives rows ordered by parent, sequence and ID: then each parent's children
    // already arrive in order and no sort is needed.
    auto bySiblingOrder = [&](std::size_t a, std::size_t b) {
        const TBQItem& x = *nodes[a]->Item();
        const TBQItem& y = *nodes[b]->Item();
        // ParentID is compared first, which also decides the order at the top: nodes with an empty
        // ParentID come before those whose parent was not found, whatever their Seq.
        if (x.ParentID != y.ParentID) return x.ParentID < y.ParentID;
        if (x.Seq != y.Seq) return x.Seq < y.Seq;
        // Unique IDs settle every tie, so the unstable sort below still gives one definite order.
        return x.ID < y.ID;
    };
    if (!std::is_sorted(order.begin(), order.end(), bySiblingOrder))
        std::sort(order.begin(), order.end(), bySiblingOrder);
    // Entries of nodes become null as they are moved under their parents, yet those nodes may
    // still receive children; the plain pointers keep them reachable.
    std::vector<TIoMemNode*> raw(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        raw[i] = nodes[i].get();
    for (std::size_t k : order) {
        auto& n = nodes[k];
        if (parent[k] >= 0) {
            TIoMemNode* p = raw[static_cast<std::size_t>(parent[k])];
            n->parent_ = p;
            p->children_.push_back(std::move(n));
        }
    }
    for (std::size_t k : order)
        if (nodes[k]) top_.push_back(std::move(nodes[k]));
}

bool TIoMemTree::LoadFromTable() {
    if (!table_) return false;
    std::vector<std::unique_ptr<TBQItem>> items;
    try {
        table_->LoadAll([&](std::unique_ptr<TBQItem> it) { items.push_back(std::move(it)); });
    } catch (const rtl::EPlatformError& e) {
        // A failed read leaves an empty tree, not the earlier contents, unlike a failure to decode
        // a tree file.
        Clear();
        table_->Module().Fail(std::string("cannot load the bill: ") + e.what());
        return false;
    }
    LoadFromItems(std::move(items));
    return true;
}

void TIoMemTree::AscLevelToList(std::vector<TIoMemNode*>& list) const {
    std::vector<std::vector<TIoMemNode*>> levels;
    std::vector<TIoMemNode*> start;
    for (auto& t : top_)
        start.push_back(t.get());
    LevelOrder(std::move(start), levels);
    for (auto& l : levels)
        list.insert(list.end(), l.begin(), l.end());
}

void TIoMemTree::DescLevelToList(std::vector<TIoMemNode*>& list) const {
    std::vector<std::vector<TIoMemNode*>> levels;
    std::vector<TIoMemNode*> start;
    for (auto& t : top_)
        start.push_back(t.get());
    LevelOrder(std::move(start), levels);
    for (auto l = levels.rbegin(); l != levels.rend(); ++l)
        list.insert(list.end(), l->begin(), l->end());
}

void TIoMemTree::ToList(std::vector<TIoMemNode*>& list) const {
    std::vector<TIoMemNode*> stack;
    // Pushed in reverse so that the first node is popped first; the same is done for children,
    // giving each parent directly before its subtree.
    for (auto t = top_.rbegin(); t != top_.rend(); ++t)
        stack.push_back(t->get());
    while (!stack.empty()) {
        auto* n = stack.back();
        stack.pop_back();
        list.push_back(n);
        for (std::size_t i = n->Count(); i-- > 0;)
            stack.push_back(n->Child(i));
    }
}

void TIoMemTree::RowsRestored(const std::vector<std::string>& ids) {
    // The nodes are left as they are; this only records that they are out of date. IDs add up over
    // several calls until LoadFromItems clears them, and the event comes last so that handlers see
    // both updated.
    stale_ = true;
    restored_.insert(restored_.end(), ids.begin(), ids.end());
    OnRestored(this);
}

// ---- tree files -------------------------------------------------------------------------

std::string TIoMemTreeEx::TableFileBytes(const TRecordSink& each) const {
    std::vector<TIoMemNode*> all;
    ToList(all);
    TByteWriter w;
    w.Raw("IOTF");
    w.Int32(1);
    // The count precedes the records, and nodes without an item write none, so they have to be
    // counted in a separate pass.
    std::int32_t n = 0;
    for (auto* x : all)
        n += x->Item() ? 1 : 0;
    w.Int32(n);
    for (auto* x : all) {
        if (!x->Item()) continue;
        const std::string record = x->Item()->ToBytes();
        w.Str(record);
        // Str has just appended a 4-byte length and the record, so the record starts its own size
        // before the end. The first one follows tag, version, count and length at offset 16: with
        // 50 bytes the buffer is 66 long, and 66 - 50 = 16.
        if (each) each(x->Item()->ID, w.Bytes().size() - record.size(), record.size());
    }
    return w.Take();
}

bool TIoMemTreeEx::SaveTableFile(const std::string& path) const {
    try {
        rtl::WriteFileAtomic(path, TableFileBytes());
        return true;
    } catch (const rtl::EPlatformError& e) {
        // A tree without a table has nowhere to send the message; the caller then gets only the
        // false answer.
        if (ItemTable()) ItemTable()->Module().Fail(std::string("cannot write the tree file: ") + e.what());
        return false;
    }
}

void TIoMemTreeEx::LoadTreeFromFile(const std::string& path) {
    // Read and decode errors pass to the caller as exceptions, whereas SaveTableFile turns them
    // into false.
    LoadTreeFromBytes(rtl::ReadFileBytes(path));
}

void TIoMemTreeEx::LoadTreeFromBytes(std::string_view bytes, const TRecordSink& each) {
    TByteReader r(bytes, "tree file");
    if (r.Raw(4) != "IOTF") r.Fail("wrong tag");
    r.ExpectVersion(1);
    // Each record takes at least its 4-byte length, so a count too large for the remaining input
    // is refused before memory is reserved for it.
    auto n = r.Count(4);
    std::vector<std::unique_ptr<TBQItem>> items;
    items.reserve(n);
    std::vector<std::pair<std::size_t, std::size_t>> places;
    if (each) places.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto item = std::make_unique<TBQItem>(ItemTable());
        std::string record = r.Str();
        item->FromBytes(record);
        // The reader stands just past the record, so stepping back by its size gives the offset
        // that TableFileBytes reported.
        if (each) places.emplace_back(r.Position() - record.size(), record.size());
        items.push_back(std::move(item));
    }
    // Neither the callback nor the tree has been touched so far, so bad input or trailing bytes
    // leave both as they were.
    r.ExpectEnd();
    // The callback needs the items' IDs and so runs before they are moved into the tree.
    if (each)
        for (std::size_t i = 0; i < n; ++i)
            each(items[i]->ID, places[i].first, places[i].second);
    LoadFromItems(std::move(items));
}

} // namespace iodata
