/*
 * Keeps strings with object tags in one vector and converts the list to and from line text,
 * delimited text and files. Text and name searches, as well as sorting, go through Compare, so the
 * CaseSensitive flag governs them all. Sorted affects Add alone: setting the flag does not reorder
 * existing items, and the other ways of filling the list append or insert without looking at it.
 * Call Sort before relying on sorted Adds after such changes.
 */
#include "rtl/StringList.h"

#include "rtl/FileIO.h"
#include "rtl/Utf8.h"

#include <algorithm>

namespace rtl {

int TStringList::Compare(std::string_view a, std::string_view b) const {
    if (CaseSensitive) return a.compare(b);
    // Folding both sides to upper case leaves non-ASCII bytes alone, so accented letters that
    // differ in case stay different.
    return AsciiUpper(a).compare(AsciiUpper(b));
}

int TStringList::Add(std::string s, void* object) {
    if (!Sorted) {
        items_.push_back({std::move(s), object});
        return Count() - 1;
    }
    // The binary search needs the items to be in Compare order already, under the current
    // CaseSensitive setting. It finds the first item not less than s, so a kept duplicate goes in
    // front of its equals.
    auto it = std::lower_bound(items_.begin(), items_.end(), s, [this](const Item& a, const std::string& b) {
        return Compare(a.text, b) < 0;
    });
    // When an equal string is found, the existing item keeps its own text and object, and the ones
    // passed in are dropped.
    if (!Duplicates && it != items_.end() && Compare(it->text, s) == 0)
        return static_cast<int>(it - items_.begin());
    it = items_.insert(it, {std::move(s), object});
    return static_cast<int>(it - items_.begin());
}

void TStringList::Insert(int index, std::string s, void* object) {
    // An index out of range is pulled to the nearest end: -5 inserts at the front and 99 in a list
    // of 3 appends.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, {std::move(s), object});
}

void TStringList::Delete(int index) {
    if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(std::string_view s) const {
    for (int i = 0; i < Count(); ++i)
        if (Compare(items_[static_cast<std::size_t>(i)].text, s) == 0) return i;
    return -1;
}

int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (Compare(Names(i), name) == 0) return i;
    return -1;
}

int TStringList::IndexOfObject(const void* object) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].object == object) return i;
    return -1;
}

void TStringList::Sort() {
    // The stable sort keeps strings that compare equal, such as "a" and "A" without case, in their
    // earlier order.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Item& a, const Item& b) { return Compare(a.text, b.text) < 0; });
}

std::string TStringList::Names(int i) const {
    const std::string& s = (*this)[i];
    // The first '=' splits the line, so "a=b=c" has the name "a" and the value "b=c". A line
    // without one has an empty name and value.
    const auto eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int i) const {
    const std::string& s = (*this)[i];
    const auto eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

std::string TStringList::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

// Setting an empty value removes the line, or does nothing if the name is absent. Otherwise the
// first line with that name is replaced in place, keeping its object, or a new line goes through
// Add. Later lines with the same name are untouched.
void TStringList::SetValue(std::string_view name, const std::string& value) {
    const int i = IndexOfName(name);
    std::string line = std::string(name) + "=" + value;
    if (i >= 0) {
        if (value.empty()) {
            Delete(i);
        } else {
            SetString(i, std::move(line));
        }
    } else if (!value.empty()) {
        Add(std::move(line));
    }
}

std::string TStringList::Text() const {
    std::string out;
    for (const auto& it : items_) {
        out += it.text;
        out += '\n';
    }
    return out;
}

void TStringList::SetText(std::string_view text) {
    // The old items go first, so text must not be a view into this list's own strings.
    Clear();
    std::size_t start = 0;
    // A final line break adds no empty item: "a\r\nb\n" gives "a" and "b". Blank lines in between
    // are kept.
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        std::string_view line =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        items_.push_back({std::string(line), nullptr});
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

std::string TStringList::DelimitedText(char delimiter) const {
    std::string out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i) out += delimiter;
        const std::string& s = items_[i].text;
        // Quotes are needed where the item is empty or holds a space, a quote or the delimiter.
        // Inner quotes are doubled, so x"y becomes "x""y".
        const bool quote = s.empty() || s.find_first_of(std::string(" \"") + delimiter) != std::string::npos;
        if (!quote) {
            out += s;
            continue;
        }
        out += '"';
        for (char c : s) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

void TStringList::SetDelimitedText(std::string_view text, char delimiter) {
    Clear();
    std::size_t i = 0;
    // The test is <= so that a delimiter at the very end still yields a last, empty item: "a,"
    // gives "a" and "".
    while (i <= text.size()) {
        std::string item;
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    // A doubled quote stands for one quote character; a single one closes the
                    // item. An unclosed item runs to the end of the text.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Anything between the closing quote and the next delimiter is skipped.
            while (i < text.size() && text[i] != delimiter)
                ++i;
        } else {
            while (i < text.size() && text[i] != delimiter)
                item += text[i++];
        }
        items_.push_back({std::move(item), nullptr});
        if (i >= text.size()) break;
        ++i; // delimiter
    }
}

std::string TStringList::CommaText() const {
    return DelimitedText(',');
}
void TStringList::SetCommaText(std::string_view text) {
    SetDelimitedText(text, ',');
}

void TStringList::LoadFromFile(const std::string& path) {
    SetText(DecodeText(ReadFileBytes(path)));
}

void TStringList::SaveToFile(const std::string& path) const {
    WriteFileAtomic(path, Text());
}

} // namespace rtl
