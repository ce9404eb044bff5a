#pragma once
// A list of data nodes (not owned) that holds each node at most once, in the order added.
#include "iodata/IoDataFwd.h"

#include <unordered_set>
#include <vector>

namespace quantor {

class TUniqueNodeList {
public:
    // False when the node (or nullptr) was refused.
    bool Add(iodata::TIoMemNode* node) {
        if (!node || !members_.insert(node).second) return false;
        items_.push_back(node);
        return true;
    }
    bool Contains(const iodata::TIoMemNode* node) const {
        return members_.count(const_cast<iodata::TIoMemNode*>(node)) > 0;
    }
    void Clear() {
        items_.clear();
        members_.clear();
    }
    int Count() const { return static_cast<int>(items_.size()); }
    iodata::TIoMemNode* operator[](int i) const { return items_.at(static_cast<std::size_t>(i)); }
    const std::vector<iodata::TIoMemNode*>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<iodata::TIoMemNode*> items_;
    std::unordered_set<iodata::TIoMemNode*> members_;
};

} // namespace quantor
