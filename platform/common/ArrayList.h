#pragma once
// Lists of objects with sorting by a comparison.
//
// TArrayList<T> holds plain, non-owning pointers (whoever adds an object keeps it alive);
// TObjectArrayList<T> owns its objects. Both index from 0; an index out of range throws
// rtl::EPlatformError. Sort is stable: objects that compare equal keep their order.
#include "rtl/Error.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace common {

// Answers < 0 when a goes before b, 0 when they rank equal, > 0 when a goes after b.
template <class T> using TListCompare = std::function<int(const T& a, const T& b)>;

template <class T> class TArrayList {
public:
    TArrayList() = default;
    explicit TArrayList(int capacity) { items_.reserve(static_cast<std::size_t>(std::max(capacity, 0))); }

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    T* operator[](int index) const { return items_[Checked(index)]; }
    T* Items(int index) const { return (*this)[index]; }
    T* First() const { return (*this)[0]; }
    T* Last() const { return (*this)[Count() - 1]; }

    int Add(T* item) {
        items_.push_back(item);
        return Count() - 1;
    }
    // index == Count() appends.
    void Insert(int index, T* item) {
        if (index != Count()) Checked(index);
        // push_back and rotate rather than insert: g++ 12 gives a false stringop-overflow warning there.
        items_.push_back(item);
        std::rotate(items_.begin() + index, items_.end() - 1, items_.end());
    }
    void Delete(int index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(Checked(index))); }
    // Removes the first entry of `item`; answers its former index or -1.
    int Remove(const T* item) {
        const int i = IndexOf(item);
        if (i >= 0) Delete(i);
        return i;
    }
    int IndexOf(const T* item) const {
        const auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    }
    void Exchange(int a, int b) { std::swap(items_[Checked(a)], items_[Checked(b)]); }
    void Clear() { items_.clear(); }
    // Null entries sort last.
    void Sort(const TListCompare<T>& compare) {
        std::stable_sort(items_.begin(), items_.end(), [&](const T* a, const T* b) {
            if (!a || !b) return a && !b;
            return compare(*a, *b) < 0;
        });
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::size_t Checked(int index) const {
        if (index < 0 || index >= Count())
            rtl::Raise("list index out of bounds (" + std::to_string(index) + ", count " +
                       std::to_string(Count()) + ")");
        return static_cast<std::size_t>(index);
    }
    std::vector<T*> items_;
};

template <class T> class TObjectArrayList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    T* operator[](int index) const { return items_[Checked(index)].get(); }
    T* Items(int index) const { return (*this)[index]; }

    // Takes ownership; answers the object (null adds nothing and answers null).
    T* Add(std::unique_ptr<T> item) {
        if (!item) return nullptr;
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    T* Insert(int index, std::unique_ptr<T> item) {
        if (!item) return nullptr;
        if (index != Count()) Checked(index);
        return items_.insert(items_.begin() + index, std::move(item))->get();
    }
    // Destroys the object.
    void Delete(int index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(Checked(index))); }
    // Hands the object back to the caller and removes its entry.
    std::unique_ptr<T> Extract(int index) {
        std::unique_ptr<T> item = std::move(items_[Checked(index)]);
        items_.erase(items_.begin() + index);
        return item;
    }
    int IndexOf(const T* item) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == item) return static_cast<int>(i);
        return -1;
    }
    void Clear() { items_.clear(); }
    void Sort(const TListCompare<T>& compare) {
        std::stable_sort(
            items_.begin(), items_.end(),
            [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return compare(*a, *b) < 0; });
    }

private:
    std::size_t Checked(int index) const {
        if (index < 0 || index >= Count())
            rtl::Raise("list index out of bounds (" + std::to_string(index) + ", count " +
                       std::to_string(Count()) + ")");
        return static_cast<std::size_t>(index);
    }
    std::vector<std::unique_ptr<T>> items_;
};

} // namespace common
