#pragma once
// An INI store held in memory. Section and key names compare without regard to ASCII case;
// sections and keys keep the order in which they were first seen. Files are read as UTF-8,
// or as GB18030 when not valid UTF-8, and written back as UTF-8 (atomically).
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

class TStringList;

class TMemIniFile {
public:
    TMemIniFile() = default;
    // Loads `path` when it exists; a missing file gives an empty store bound to that path.
    // Throws EPlatformError when the file exists but cannot be read or decoded.
    explicit TMemIniFile(std::string path);
    virtual ~TMemIniFile() = default;

    const std::string& FileName() const { return path_; }
    void SetFileName(std::string path) { path_ = std::move(path); }

    virtual std::string ReadString(std::string_view section, std::string_view key,
                                   std::string_view def) const;
    virtual int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // "1"/"0", "True"/"False" (any case); anything else gives def.
    virtual bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // Decimal text in the C locale; text that does not parse gives def.
    virtual double ReadFloat(std::string_view section, std::string_view key, double def) const;

    virtual void WriteString(std::string_view section, std::string_view key, std::string_view value);
    virtual void WriteInteger(std::string_view section, std::string_view key, int value);
    virtual void WriteBool(std::string_view section, std::string_view key, bool value); // "1" / "0"
    virtual void WriteFloat(std::string_view section, std::string_view key, double value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const; // key names
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);
    void Clear() { sections_.clear(); }

    // Parses INI text (replacing the contents) / renders it.
    void SetText(std::string_view text);
    std::string Text() const;

    // Writes the store back to FileName(); throws EPlatformError on failure.
    virtual void UpdateFile();

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* FindSection(std::string_view name) const;
    Section& SectionFor(std::string_view name);
    const std::string* FindValue(std::string_view section, std::string_view key) const;

    std::string path_;
    std::vector<Section> sections_;
};

} // namespace rtl
