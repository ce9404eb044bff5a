#pragma once
// A list of strings with a hashed index: IndexOf in constant time. Strings keep the order
// in which they were added; duplicates are kept and IndexOf finds the first.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quantor {

class THashedStringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    int Add(std::string s);
    // The first position of s, -1 when absent.
    int IndexOf(std::string_view s) const;
    void Delete(int i);
    void Clear();
    // One string per line (CR LF or LF); an empty last line is not added.
    void SetText(std::string_view text);
    std::string Text() const;

private:
    void Reindex();
    std::vector<std::string> items_;
    std::unordered_map<std::string, int> first_;
};

} // namespace quantor
