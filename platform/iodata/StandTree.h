#pragma once
// Standard-item templates (".SBQ" files): a forest of bill rows -- divisions, bill items and
// their work contents -- that a new or emptied bill starts from.
//
// File form: the tag "SBQT", a format integer, the number of top nodes, then each node depth
// first as its item record (a length-prefixed block, TBQItem::ToBytes) followed by the number
// of its children. Files are written atomically.
//
// Errors: loading answers false with LastError and leaves the tree unchanged when the input
// is truncated, carries another tag or a newer format, nests deeper than kMaxDepth, holds an
// item record that does not decode, or has bytes after the last node.
#include "iodata/BQItemTable.h"

#include <memory>
#include <string>
#include <vector>

namespace rtl {
class TStream;
}

namespace iodata {

class TIoMemTree;
class TIoMemNode;

class TBQItemStandTree {
public:
    static constexpr int kFormatVersion = 1;
    static constexpr int kMaxDepth = 64;

    struct TNode {
        std::unique_ptr<TBQItem> Item; // detached (no table)
        std::vector<std::unique_ptr<TNode>> Children;
    };

    TBQItemStandTree() = default;
    TBQItemStandTree(const TBQItemStandTree&) = delete;
    TBQItemStandTree& operator=(const TBQItemStandTree&) = delete;

    const std::vector<std::unique_ptr<TNode>>& Top() const { return top_; }
    std::vector<std::unique_ptr<TNode>>& Top() { return top_; }
    // Every node of the forest.
    std::size_t Count() const;
    bool Empty() const { return top_.empty(); }
    void Clear() { top_.clear(); }

    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path);
    // Reads from the stream's position to its end.
    bool LoadFromStream(rtl::TStream& source);
    void SaveToStream(rtl::TStream& target) const;
    std::string ToBytes() const;
    bool FromBytes(std::string_view bytes);

    const std::string& LastError() const { return lastError_; }

private:
    std::vector<std::unique_ptr<TNode>> top_;
    std::string lastError_;
};

// Writes the template into the bill: each template row becomes a new record of the table
// (fresh ID, parent and sequence numbers of its new place, every other field as in the
// template), saved, and a node of the tree. The template's top rows go under the tree's
// root (its first top node), after the root's last child; a tree without nodes gets them
// as top nodes under the parent ID "0". Options: no option is defined yet, pass 0. All rows
// are written in one transaction: on failure nothing is written, the tree is as before,
// and the answer is false (the message goes to the table's module).
bool BqStandToBqMemTree(TBQItemTable* table, TIoMemTree* tree, const TBQItemStandTree* stand, int options);

// Builds the template from the bill: the root's children (or, without a kind-0 root, the top
// nodes) and their subtrees down to rows of kind MaxKind (0 or less: every kind); a row of a
// larger kind is left out with its subtree. Replaces what `stand` held. False (stand
// emptied) when no row qualifies.
bool BqMemTreeToBqStand(const TIoMemTree* tree, TBQItemStandTree* stand, int maxKind);

} // namespace iodata
