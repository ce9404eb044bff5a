#pragma once
// The fee tree of a cost record: nodes with code, name, calculation base, rate and value.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace iodata {

class TByteWriter;
class TByteReader;

class TCalcNode {
public:
    std::string Code;
    std::string Name;
    std::string Expr; // calculation base of the fee line
    double Rate = 0;  // percent
    double Value = 0;

    TCalcNode* Parent() const { return parent_; }
    std::size_t Count() const { return children_.size(); }
    TCalcNode* Child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    TCalcNode* AddChild(std::string code = {}, std::string name = {});
    // Depth-first search of this node's subtree (this node included).
    TCalcNode* FindByCode(std::string_view code);
    void Clear() { children_.clear(); }
    bool operator==(const TCalcNode& o) const;

    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r, int depth);

private:
    TCalcNode* parent_ = nullptr;
    std::vector<std::unique_ptr<TCalcNode>> children_;
};

class TCalcTree {
public:
    TCalcTree() = default;
    TCalcTree(const TCalcTree& o) { *this = o; }
    TCalcTree& operator=(const TCalcTree& o);
    TCalcTree(TCalcTree&&) = default;
    TCalcTree& operator=(TCalcTree&&) = default;

    std::size_t TopCount() const { return top_.size(); }
    TCalcNode* Top(std::size_t i) const { return i < top_.size() ? top_[i].get() : nullptr; }
    TCalcNode* AddTop(std::string code = {}, std::string name = {});
    // First node with the code anywhere in the tree, depth first; nullptr when none.
    TCalcNode* FindByCode(std::string_view code) const;
    // Value of the node with the code; 0 when there is none.
    double GetTotalByCode(std::string_view code) const;
    bool Empty() const { return top_.empty(); }
    // Number of nodes in the whole tree.
    std::size_t NodeCount() const;
    void Clear() { top_.clear(); }
    bool operator==(const TCalcTree& o) const;

    void Encode(TByteWriter& w) const;
    // Replaces the tree with the one read; throws rtl::EPlatformError on bad input and then
    // leaves the tree as it was.
    void Decode(TByteReader& r);

private:
    std::vector<std::unique_ptr<TCalcNode>> top_;
};

} // namespace iodata
