#pragma once
// String-keyed hash maps. Keys compare byte for byte (case matters) unless a map is made
// case-insensitive, which folds ASCII letters only. Looking up a missing key is not an error:
// TStrHashMap gives 0, TStrObjHashMap gives null and TStrStrHashMap gives an empty text.
#include "rtl/Utf8.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace common {

template <class V> class TStrKeyedMap {
public:
    explicit TStrKeyedMap(int capacity = 16, bool caseSensitive = true) : caseSensitive_(caseSensitive) {
        map_.reserve(static_cast<std::size_t>(capacity > 0 ? capacity : 16));
    }
    // Sets the value of `key`, adding the key when it is new.
    void Add(std::string_view key, V value) { map_[Key(key)] = std::move(value); }
    // Changes the value of an existing key only; answers false when the key is missing.
    bool Modify(std::string_view key, V value) {
        const auto it = map_.find(Key(key));
        if (it == map_.end()) return false;
        it->second = std::move(value);
        return true;
    }
    bool Remove(std::string_view key) { return map_.erase(Key(key)) > 0; }
    bool Contains(std::string_view key) const { return map_.count(Key(key)) > 0; }
    // The value of `key`, or V{} when the key is missing.
    V ValueOf(std::string_view key) const {
        const auto it = map_.find(Key(key));
        return it == map_.end() ? V{} : it->second;
    }
    // Answers false and leaves `value` alone when the key is missing.
    bool TryGetValue(std::string_view key, V& value) const {
        const auto it = map_.find(Key(key));
        if (it == map_.end()) return false;
        value = it->second;
        return true;
    }
    int Count() const { return static_cast<int>(map_.size()); }
    void Clear() { map_.clear(); }
    bool CaseSensitive() const { return caseSensitive_; }

private:
    std::string Key(std::string_view key) const {
        return caseSensitive_ ? std::string(key) : rtl::AsciiUpper(key);
    }
    bool caseSensitive_;
    std::unordered_map<std::string, V> map_;
};

// String → integer (also used for numbers standing for objects, such as counters and serials).
using TStrHashMap = TStrKeyedMap<std::int64_t>;
// String → string.
using TStrStrHashMap = TStrKeyedMap<std::string>;
// String → non-owning object pointer.
template <class T> using TStrObjHashMap = TStrKeyedMap<T*>;

} // namespace common
