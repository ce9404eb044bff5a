/*
 * Copies, searches, compares and serializes a forest of fee nodes. Each node is owned through a
 * unique_ptr, so its address stays valid while lists grow or the tree is moved, and children can
 * keep plain pointers to their parent. Encoding walks the nodes in pre-order: a count, then each
 * node's fields, child count and children. Decoding reads the same order, so the two must change
 * together.
 */
#include "iodata/CalcTree.h"

#include "iodata/IoCodec.h"

#include <functional>

namespace iodata {

namespace {
// Deepest level accepted when decoding, with top nodes at level 1; it bounds the recursion on
// malformed input.
constexpr int kMaxDepth = 64;
// code, name, expr (4 bytes each), rate, value (8 each), child count
constexpr std::size_t kMinNodeSize = 4 * 3 + 8 * 2 + 4;

// Recreates the subtree through AddChild so that the copies' parent links point into the new tree.
// A field added to the node must be copied here and in the assignment of TCalcTree.
void CopyChildren(const TCalcNode& from, TCalcNode& to) {
    for (std::size_t i = 0; i < from.Count(); ++i) {
        const TCalcNode* s = from.Child(i);
        TCalcNode* d = to.AddChild(s->Code, s->Name);
        d->Expr = s->Expr;
        d->Rate = s->Rate;
        d->Value = s->Value;
        CopyChildren(*s, *d);
    }
}
} // namespace

TCalcNode* TCalcNode::AddChild(std::string code, std::string name) {
    auto n = std::make_unique<TCalcNode>();
    n->Code = std::move(code);
    n->Name = std::move(name);
    n->parent_ = this;
    children_.push_back(std::move(n));
    return children_.back().get();
}

TCalcNode* TCalcNode::FindByCode(std::string_view code) {
    if (Code == code) return this;
    for (auto& c : children_)
        if (auto* f = c->FindByCode(code)) return f;
    return nullptr;
}

// Child order matters, and doubles are compared exactly, without a tolerance.
bool TCalcNode::operator==(const TCalcNode& o) const {
    if (Code != o.Code || Name != o.Name || Expr != o.Expr || Rate != o.Rate || Value != o.Value ||
        children_.size() != o.children_.size())
        return false;
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (!(*children_[i] == *o.children_[i])) return false;
    return true;
}

void TCalcNode::Encode(TByteWriter& w) const {
    w.Str(Code);
    w.Str(Name);
    w.Str(Expr);
    w.Double(Rate);
    w.Double(Value);
    w.Int32(static_cast<std::int32_t>(children_.size()));
    for (auto& c : children_)
        c->Encode(w);
}

// Expects a fresh node, because decoded children are appended to those already present.
void TCalcNode::Decode(TByteReader& r, int depth) {
    if (depth > kMaxDepth) r.Fail("fee tree nested too deeply");
    Code = r.Str();
    Name = r.Str();
    Expr = r.Str();
    Rate = r.Double();
    Value = r.Double();
    // A node takes at least 4 × 3 + 8 × 2 + 4 = 32 bytes, so with 100 bytes left a count above 3
    // is refused before a child is created.
    auto n = r.Count(kMinNodeSize);
    for (std::size_t i = 0; i < n; ++i)
        AddChild()->Decode(r, depth + 1);
}

TCalcTree& TCalcTree::operator=(const TCalcTree& o) {
    if (this == &o) return *this;
    // Built aside, so an exception while copying leaves the current nodes untouched.
    std::vector<std::unique_ptr<TCalcNode>> copy;
    for (auto& t : o.top_) {
        auto n = std::make_unique<TCalcNode>();
        n->Code = t->Code;
        n->Name = t->Name;
        n->Expr = t->Expr;
        n->Rate = t->Rate;
        n->Value = t->Value;
        CopyChildren(*t, *n);
        copy.push_back(std::move(n));
    }
    top_ = std::move(copy);
    return *this;
}

// Top nodes get no parent link, so Parent() gives nullptr for them.
TCalcNode* TCalcTree::AddTop(std::string code, std::string name) {
    auto n = std::make_unique<TCalcNode>();
    n->Code = std::move(code);
    n->Name = std::move(name);
    top_.push_back(std::move(n));
    return top_.back().get();
}

TCalcNode* TCalcTree::FindByCode(std::string_view code) const {
    for (auto& t : top_)
        if (auto* f = t->FindByCode(code)) return f;
    return nullptr;
}

double TCalcTree::GetTotalByCode(std::string_view code) const {
    const TCalcNode* n = FindByCode(code);
    return n ? n->Value : 0.0;
}

std::size_t TCalcTree::NodeCount() const {
    // A std::function, since the lambda has to call itself by name.
    std::function<std::size_t(const TCalcNode&)> count = [&](const TCalcNode& n) {
        std::size_t c = 1;
        for (std::size_t i = 0; i < n.Count(); ++i)
            c += count(*n.Child(i));
        return c;
    };
    std::size_t total = 0;
    for (auto& t : top_)
        total += count(*t);
    return total;
}

bool TCalcTree::operator==(const TCalcTree& o) const {
    if (top_.size() != o.top_.size()) return false;
    for (std::size_t i = 0; i < top_.size(); ++i)
        if (!(*top_[i] == *o.top_[i])) return false;
    return true;
}

void TCalcTree::Encode(TByteWriter& w) const {
    w.Int32(static_cast<std::int32_t>(top_.size()));
    for (auto& t : top_)
        t->Encode(w);
}

void TCalcTree::Decode(TByteReader& r) {
    TCalcTree fresh;
    auto n = r.Count(kMinNodeSize);
    for (std::size_t i = 0; i < n; ++i)
        fresh.AddTop()->Decode(r, 1);
    *this = std::move(fresh);
}

} // namespace iodata
