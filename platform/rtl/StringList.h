#pragma once
// An ordered list of strings, each with an optional object tag, and Name=Value access.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

class TStringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::string& operator[](int i) const { return items_.at(static_cast<std::size_t>(i)).text; }
    const std::string& Strings(int i) const { return (*this)[i]; }
    void SetString(int i, std::string s) { items_.at(static_cast<std::size_t>(i)).text = std::move(s); }
    void* Objects(int i) const { return items_.at(static_cast<std::size_t>(i)).object; }
    void SetObject(int i, void* o) { items_.at(static_cast<std::size_t>(i)).object = o; }

    // With Sorted set, Add inserts in order and, with Duplicates false, skips an equal string
    // (answering the existing index).
    int Add(std::string s, void* object = nullptr);
    void Insert(int index, std::string s, void* object = nullptr);
    void Delete(int index);
    void Clear() { items_.clear(); }
    int IndexOf(std::string_view s) const;
    int IndexOfName(std::string_view name) const;
    int IndexOfObject(const void* object) const;
    void Sort();

    // "Name=Value" lines.
    std::string Names(int i) const;
    std::string ValueFromIndex(int i) const;
    std::string Values(std::string_view name) const;
    void SetValue(std::string_view name, const std::string& value);

    // Lines joined by '\n'; setting splits on "\n" or "\r\n".
    std::string Text() const;
    void SetText(std::string_view text);
    std::string CommaText() const;
    void SetCommaText(std::string_view text);
    std::string DelimitedText(char delimiter) const;
    void SetDelimitedText(std::string_view text, char delimiter);

    // UTF-8 (a BOM is dropped) or, where not valid UTF-8, GB18030. Saving writes UTF-8 atomically.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

    bool Sorted = false;
    bool Duplicates = true;     // with Sorted: keep equal strings
    bool CaseSensitive = false; // ASCII letters only

private:
    struct Item {
        std::string text;
        void* object = nullptr;
    };
    int Compare(std::string_view a, std::string_view b) const;
    std::vector<Item> items_;
};

} // namespace rtl
