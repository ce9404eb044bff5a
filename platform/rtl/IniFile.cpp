/*
 * Holds an INI file in memory as an ordered list of sections with ordered entries, matching names
 * without regard to ASCII case. The constructor loads the file through SetText, the typed readers
 * all start from FindValue, and the typed writers all end in WriteString. Changes stay in memory
 * until UpdateFile writes Text back to the path. Readers fall back to the caller's default when a
 * key is absent, and the numeric and boolean ones also when its value does not parse.
 */
#include "rtl/IniFile.h"

#include "rtl/Convert.h"
#include "rtl/FileIO.h"
#include "rtl/StringList.h"
#include "rtl/Utf8.h"

#include <algorithm>

namespace rtl {

TMemIniFile::TMemIniFile(std::string path) : path_(std::move(path)) {
    // A missing file simply gives an empty object. path_ is used here because the parameter has
    // been moved from.
    if (FileExists(path_)) SetText(DecodeText(ReadFileBytes(path_)));
}

const TMemIniFile::Section* TMemIniFile::FindSection(std::string_view name) const {
    for (const auto& s : sections_)
        if (SameTextAscii(s.name, name)) return &s;
    return nullptr;
}

// Finds the section or appends it. The reference points into sections_, so the next call that adds
// a section may invalidate it.
TMemIniFile::Section& TMemIniFile::SectionFor(std::string_view name) {
    for (auto& s : sections_)
        if (SameTextAscii(s.name, name)) return s;
    sections_.push_back({std::string(name), {}});
    return sections_.back();
}

// The pointer leads into the stored entry; use it before anything is changed.
const std::string* TMemIniFile::FindValue(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    for (const auto& e : s->entries)
        if (SameTextAscii(e.key, key)) return &e.value;
    return nullptr;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
    const std::string* v = FindValue(section, key);
    return v ? *v : std::string(def);
}

int TMemIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const std::string* v = FindValue(section, key);
    if (!v) return def;
    // Integers may be written in hex by other tools ("0x1F").
    const std::string t = Trim(*v);
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        try {
            std::size_t used = 0;
            const long r = std::stol(t.substr(2), &used, 16);
            // "0x1F" reads "1F" as 31 with used = 2 = 4 - 2. For "0x1FZ" used is 2 but 3 is
            // needed, so def is returned, as it is for a value above INT32_MAX.
            if (used == t.size() - 2 && r <= INT32_MAX) return static_cast<int>(r);
        } catch (...) {
        }
        return def;
    }
    return StrToIntDef(t, def);
}

bool TMemIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    const std::string* v = FindValue(section, key);
    if (!v) return def;
    const std::string t = Trim(*v);
    if (SameTextAscii(t, "True")) return true;
    if (SameTextAscii(t, "False")) return false;
    // Any other whole number than 0 is true, which also reads back the "1" and "0" of WriteBool.
    if (auto i = TryStrToInt(t)) return *i != 0;
    return def;
}

double TMemIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const std::string* v = FindValue(section, key);
    return v ? StrToFloatDef(*v, def) : def;
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = SectionFor(section);
    for (auto& e : s.entries) {
        if (SameTextAscii(e.key, key)) {
            // Only the value changes; the entry keeps its place and the spelling of its key.
            e.value = std::string(value);
            return;
        }
    }
    s.entries.push_back({std::string(key), std::string(value)});
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, IntToStr(value));
}

void TMemIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TMemIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    // FloatToStr gives text that ReadFloat turns back into exactly the same value.
    WriteString(section, key, FloatToStr(value));
}

bool TMemIniFile::SectionExists(std::string_view section) const {
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
    std::vector<std::string> out;
    for (const auto& s : sections_)
        out.push_back(s.name);
    return out;
}

std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = FindSection(section))
        for (const auto& e : s->entries)
            out.push_back(e.key);
    return out;
}

void TMemIniFile::EraseSection(std::string_view section) {
    // Erasing a name that is not there changes nothing.
    std::erase_if(sections_, [&](const Section& s) { return SameTextAscii(s.name, section); });
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view key) {
    for (auto& s : sections_)
        if (SameTextAscii(s.name, section))
            std::erase_if(s.entries, [&](const Entry& e) { return SameTextAscii(e.key, key); });
}

void TMemIniFile::SetText(std::string_view text) {
    // Loading replaces the old content and does not merge with it.
    sections_.clear();
    TStringList lines;
    lines.SetText(text);
    Section* current = nullptr;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // For "[Main]" close is 5, so 4 characters from position 1 give "Main". Without a
            // closing bracket the rest of the line is the name.
            const std::string name =
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // A header that comes up again continues the earlier section. The pointer is renewed
            // at each header, so growth of sections_ never leaves it stale.
            current = &SectionFor(name);
            continue;
        }
        if (!current) continue; // keys before any section are ignored
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq));
        // Only the first '=' separates: "a=b=c" gives key "a" and value "b=c".
        const std::string value = Trim(line.substr(eq + 1));
        bool found = false;
        for (auto& e : current->entries) {
            if (SameTextAscii(e.key, key)) {
                found = true; // the first occurrence wins, as a reader of such files expects
                break;
            }
        }
        if (!found) current->entries.push_back({key, value});
    }
}

// Rebuilt from sections and entries alone, so comment lines of a loaded file are not carried over.
std::string TMemIniFile::Text() const {
    std::string out;
    for (const auto& s : sections_) {
        out += "[" + s.name + "]\n";
        for (const auto& e : s.entries)
            out += e.key + "=" + e.value + "\n";
        out += "\n";
    }
    return out;
}

void TMemIniFile::UpdateFile() {
    // An object without a path lives in memory only, and saving it does nothing.
    if (path_.empty()) return;
    WriteFileAtomic(path_, Text());
}

} // namespace rtl
