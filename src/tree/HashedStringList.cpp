/*
 * Keeps the strings in a vector and, beside it, a map from each distinct text to its lowest
 * position; every change has to leave the two in step, by adding to both or by rebuilding the map.
 */
#include "tree/HashedStringList.h"

namespace quantor {

int THashedStringList::Add(std::string s) {
    const int index = Count();
    // emplace leaves an existing key alone: after adding "a", "b", "a" the map still answers 0 for
    // "a". It copies s, so it has to run before the move below empties it.
    first_.emplace(s, index);
    items_.push_back(std::move(s));
    return index;
}

int THashedStringList::IndexOf(std::string_view s) const {
    const auto it = first_.find(std::string(s));
    return it == first_.end() ? -1 : it->second;
}

void THashedStringList::Delete(int i) {
    if (i < 0 || i >= Count()) return;
    items_.erase(items_.begin() + i);
    // Later positions move down by one and a duplicate may become the first, so the whole map is
    // rebuilt.
    Reindex();
}

void THashedStringList::Clear() {
    items_.clear();
    first_.clear();
}

void THashedStringList::SetText(std::string_view text) {
    Clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Add(std::string(line));
        // Past the line feed: "a\n\nb\n" gives "a", "" and "b", then start equals the size and the
        // loop ends.
        start = end + 1;
    }
}

std::string THashedStringList::Text() const {
    std::string text;
    for (const std::string& s : items_) {
        text += s;
        text += "\r\n";
    }
    return text;
}

void THashedStringList::Reindex() {
    first_.clear();
    for (int i = 0; i < Count(); ++i)
        first_.emplace(items_[static_cast<std::size_t>(i)], i);
}

} // namespace quantor
