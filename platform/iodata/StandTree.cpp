/*
 * Encodes a forest of template nodes to bytes and back, and converts it to and from the rows of a
 * bill. Loading decodes into a separate forest and swaps it in only once the whole input has been
 * read, so a failed load keeps the old nodes and only sets the error text. Filling a bill first
 * flattens the template into a list with parents before children, saves every row inside one write
 * scope, and only then adds tree nodes. Building a template walks the bill's tree and gives the
 * copied rows new IDs, parents and sequence numbers.
 */
#include "iodata/StandTree.h"

#include "iodata/IoCodec.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/Streams.h"

namespace iodata {

namespace {

constexpr char kTag[4] = {'S', 'B', 'Q', 'T'};
using TNode = TBQItemStandTree::TNode;

void EncodeNodes(TByteWriter& w, const std::vector<std::unique_ptr<TNode>>& nodes, int depth) {
    if (depth > TBQItemStandTree::kMaxDepth)
        rtl::Raise("the template nests deeper than " + std::to_string(TBQItemStandTree::kMaxDepth) +
                   " levels");
    w.Int32(static_cast<std::int32_t>(nodes.size()));
    for (auto& n : nodes) {
        // A node without an item is written as a default record, because the reader expects one
        // record for each node.
        w.Str(n->Item ? n->Item->ToBytes() : TBQItem().ToBytes());
        EncodeNodes(w, n->Children, depth + 1);
    }
}

// Smallest node: an empty record block (4-byte length) and a child count.
constexpr std::size_t kMinNodeSize = 8;

void DecodeNodes(TByteReader& r, std::vector<std::unique_ptr<TNode>>& nodes, int depth) {
    auto n = r.Count(kMinNodeSize);
    // The count is tested along with the depth because a leaf at level 64 still has a child list,
    // read at depth 65; a count of 0 there is valid.
    if (n > 0 && depth > TBQItemStandTree::kMaxDepth)
        r.Fail("nests deeper than " + std::to_string(TBQItemStandTree::kMaxDepth) + " levels");
    nodes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto node = std::make_unique<TNode>();
        node->Item = std::make_unique<TBQItem>(nullptr);
        std::string bytes = r.Str();
        try {
            node->Item->FromBytes(bytes);
        } catch (const rtl::EPlatformError& e) {
            // Adds the 1-based position among the siblings, so i = 2 reports "item 3". The
            // children are decoded outside this try, so their errors do not collect a prefix from
            // each ancestor.
            r.Fail(std::string("item ") + std::to_string(i + 1) + ": " + e.what());
        }
        DecodeNodes(r, node->Children, depth + 1);
        nodes.push_back(std::move(node));
    }
}

// Counts this list, then adds each subtree: two top nodes, one of them with three leaf children,
// give 2 + 3 = 5.
std::size_t CountNodes(const std::vector<std::unique_ptr<TNode>>& nodes) {
    std::size_t c = nodes.size();
    for (auto& n : nodes)
        c += CountNodes(n->Children);
    return c;
}

} // namespace

std::size_t TBQItemStandTree::Count() const {
    return CountNodes(top_);
}

std::string TBQItemStandTree::ToBytes() const {
    TByteWriter w;
    w.Raw(std::string_view(kTag, 4));
    w.Int32(kFormatVersion);
    EncodeNodes(w, top_, 1);
    return w.Take();
}

bool TBQItemStandTree::FromBytes(std::string_view bytes) {
    try {
        TByteReader r(bytes, "standard-item template");
        // The length is tested first, so input shorter than the tag is reported as a wrong tag
        // too.
        if (r.Remaining() < 4 || r.Raw(4) != std::string_view(kTag, 4))
            r.Fail("not a template file (wrong tag)");
        std::int32_t version = r.Int32();
        if (version > kFormatVersion)
            r.Fail("written by a newer version of the program (format " + std::to_string(version) +
                   ", this program reads up to " + std::to_string(kFormatVersion) + ")");
        if (version < 1) r.Fail("unknown format " + std::to_string(version));
        std::vector<std::unique_ptr<TNode>> fresh;
        DecodeNodes(r, fresh, 1);
        // Must come before the move below: trailing bytes fail the load while top_ still holds the
        // old nodes.
        r.ExpectEnd();
        top_ = std::move(fresh);
        lastError_.clear();
        return true;
    } catch (const rtl::EPlatformError& e) {
        lastError_ = e.what();
        return false;
    }
}

bool TBQItemStandTree::LoadFromFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = rtl::ReadFileBytes(path);
    } catch (const rtl::EPlatformError& e) {
        lastError_ = e.what();
        return false;
    }
    if (FromBytes(bytes)) return true;
    // FromBytes has just set lastError_ to the reason; the path is put in front of it. A file that
    // could not be read at all keeps its own message, set above.
    lastError_ = "cannot read template \"" + path + "\": " + lastError_;
    return false;
}

bool TBQItemStandTree::SaveToFile(const std::string& path) {
    try {
        // ToBytes runs inside the try as well, so an encoding failure also ends in lastError_ and
        // false.
        rtl::WriteFileAtomic(path, ToBytes());
        lastError_.clear();
        return true;
    } catch (const rtl::EPlatformError& e) {
        lastError_ = "cannot write template \"" + path + "\": " + e.what();
        return false;
    }
}

bool TBQItemStandTree::LoadFromStream(rtl::TStream& source) {
    std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(source.Remaining(), 0)), '\0');
    auto start = source.Position();
    if (!bytes.empty()) source.ReadBuffer(bytes.data(), bytes.size());
    if (FromBytes(bytes)) return true;
    // Undoes the read, so that after a rejected template the caller finds the stream where it was.
    source.SetPosition(start);
    return false;
}

void TBQItemStandTree::SaveToStream(rtl::TStream& target) const {
    target.WriteBytes(ToBytes());
}

// ---- template <-> bill ----------------------------------------------------------------

namespace {

struct TPlaced {
    // Points into the source template, which must outlive the list.
    const TNode* From;
    std::unique_ptr<TBQItem> Item;
    std::size_t Parent; // index into the placed list; npos: the target parent
};

// Appends the nodes in depth-first order, each parent before its children. For A with child A1,
// followed by B, the list is A (parent npos), A1 (parent 0), B (parent npos).
void Place(const std::vector<std::unique_ptr<TNode>>& nodes, std::size_t parent, const std::string& parentID,
           int firstSeq, TBQItemTable& table, std::vector<TPlaced>& out) {
    int seq = firstSeq;
    for (auto& n : nodes) {
        // Only the new ID is taken from this record; the other fields come from the template's
        // copy.
        auto fresh = table.NewItem();
        auto item = n->Item ? std::make_unique<TBQItem>(*n->Item) : std::make_unique<TBQItem>();
        item->Attach(&table);
        item->ID = fresh->ID;
        item->ParentID = parentID;
        item->Seq = seq++;
        std::string id = item->ID;
        out.push_back({n.get(), std::move(item), parent});
        // The row just added is the parent, given by index since the list may reallocate as it
        // grows. Child numbering restarts at 0 under every parent.
        Place(n->Children, out.size() - 1, id, 0, table, out);
    }
}

} // namespace

bool BqStandToBqMemTree(TBQItemTable* table, TIoMemTree* tree, const TBQItemStandTree* stand, int options) {
    (void)options;
    if (!table || !tree || !stand) return false;
    TIoMemNode* root = tree->TopCount() ? tree->Top(0) : nullptr;
    std::string parentID = root ? root->ID() : std::string("0");
    int firstSeq = 0;
    // Continues the numbering after the last child: if its Seq is 7, the first template row gets
    // 8.
    if (root && root->LastChild() && root->LastChild()->Item()) firstSeq = root->LastChild()->Item()->Seq + 1;
    if (!root && tree->TopCount()) firstSeq = static_cast<int>(tree->TopCount());

    std::vector<TPlaced> placed;
    try {
        // The scope spans the creation and saving of all rows and ends with the try block, before
        // the tree is touched. A failed save therefore leaves the tree as it was.
        TIoModule::TWriteScope scope(table->Module());
        Place(stand->Top(), static_cast<std::size_t>(-1), parentID, firstSeq, *table, placed);
        for (auto& p : placed)
            if (!table->SaveItem(*p.Item)) {
                scope.Cancel();
                return false;
            }
    } catch (const rtl::EPlatformError& e) {
        table->Module().Fail(std::string("cannot write the template into the bill: ") + e.what());
        return false;
    }

    std::vector<TIoMemNode*> nodes(placed.size(), nullptr);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        auto& p = placed[i];
        std::string id = p.Item->ID;
        TIoMemNode* node = nullptr;
        // The parent's node is already in `nodes`, because a parent precedes its children in
        // `placed`.
        if (p.Parent != static_cast<std::size_t>(-1))
            node = nodes[p.Parent]->Add(nullptr, id);
        else if (root)
            node = root->Add(nullptr, id);
        else
            node = tree->AddTop(nullptr, id);
        if (!node) { // fresh IDs: cannot happen
            table->Module().Fail("template row " + id + " is already in the tree");
            return false;
        }
        // Hands the item over to the node; p.Item must not be used afterwards, which is why the ID
        // was copied above.
        node->SetItem(std::move(p.Item));
        nodes[i] = node;
    }
    return true;
}

namespace {

// Copies one row and its subtree into `out`. nextID is shared by the whole walk, so IDs follow
// depth-first order: a row with two leaf children gives 1, 2, 3.
void Collect(const TIoMemNode* n, int maxKind, std::vector<std::unique_ptr<TNode>>& out, int& nextID,
             const std::string& parentID, int depth) {
    const TBQItem* item = n->Item();
    if (!item) return;
    // Returning here drops the subtree too: with maxKind 3, a row of kind 4 hides even a kind 3
    // row below it. No ID has been used yet, so skipped rows leave no gaps.
    if (maxKind > 0 && item->Kind > maxKind) return;
    if (depth > TBQItemStandTree::kMaxDepth)
        rtl::Raise("the bill nests deeper than " + std::to_string(TBQItemStandTree::kMaxDepth) + " levels");
    auto node = std::make_unique<TNode>();
    node->Item = std::make_unique<TBQItem>(*item);
    node->Item->Detach();
    node->Item->ID = std::to_string(nextID++);
    node->Item->ParentID = parentID;
    // Counts the siblings kept so far, not the position in the bill: if the middle one of three is
    // left out, the others get 0 and 1.
    node->Item->Seq = static_cast<int>(out.size());
    std::string id = node->Item->ID;
    for (std::size_t i = 0; i < n->Count(); ++i)
        Collect(n->Child(i), maxKind, node->Children, nextID, id, depth + 1);
    out.push_back(std::move(node));
}

} // namespace

bool BqMemTreeToBqStand(const TIoMemTree* tree, TBQItemStandTree* stand, int maxKind) {
    if (!stand) return false;
    // Emptied before anything can fail, so every false answer with a non-null stand leaves it
    // empty.
    stand->Clear();
    if (!tree) return false;
    std::vector<std::unique_ptr<TNode>> top;
    int nextID = 1;
    try {
        for (std::size_t t = 0; t < tree->TopCount(); ++t) {
            const TIoMemNode* n = tree->Top(t);
            // The root row itself is not copied; its children become top nodes with parent "0".
            // Other top nodes are copied whole into the same list, so their Seq values continue
            // from one another.
            if (n->Item() && n->Item()->Kind == ikRoot) {
                for (std::size_t i = 0; i < n->Count(); ++i)
                    Collect(n->Child(i), maxKind, top, nextID, "0", 1);
            } else {
                Collect(n, maxKind, top, nextID, "0", 1);
            }
        }
    } catch (const rtl::EPlatformError&) {
        return false;
    }
    if (top.empty()) return false;
    // Assigned only after the full walk, so a bill that nests too deep never leaves half a
    // template.
    stand->Top() = std::move(top);
    return true;
}

} // namespace iodata
