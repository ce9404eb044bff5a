#pragma once
// An in-memory dataset: field definitions, a table built from them, and records walked with a
// cursor, as the spreadsheet import fills and reads it.
//
// Errors (EPlatformError): opening without fields, building the table while it is open, reading
// or moving a closed dataset, writing a field outside Append/Edit, Post with a required field
// empty (the record stays in insert or edit state), an unknown field name in FieldByName, a value
// that is no number read with AsInteger or AsFloat.
#include "vcl/Controls.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace memtable {

enum TFieldType { ftUnknown, ftString, ftMemo, ftInteger, ftFloat, ftBoolean };

struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftString;
    int Size = 0; // characters for ftString (0: unlimited); a size hint for ftMemo
    bool Required = false;
};

class TFieldDefs {
public:
    TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
    void Clear() { defs_.clear(); }
    int Count() const { return static_cast<int>(defs_.size()); }
    const TFieldDef& Items(int i) const { return defs_.at(static_cast<std::size_t>(i)); }
    int IndexOf(std::string_view name) const; // case-insensitive on ASCII letters; -1 when absent

private:
    std::vector<TFieldDef> defs_;
};

class TkbmMemTable;

class TField {
public:
    const std::string& FieldName() const { return def_.Name; }
    TFieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    bool Required() const { return def_.Required; }
    int Index() const { return index_; }

    // Values are text inside. A string field keeps at most Size whole characters.
    bool IsNull() const;
    std::string AsString() const;
    void SetAsString(std::string_view v);
    std::int64_t AsInteger() const;
    void SetAsInteger(std::int64_t v);
    double AsFloat() const;
    void SetAsFloat(double v);
    void Clear();

private:
    friend class TkbmMemTable;
    TField(TkbmMemTable& table, TFieldDef def, int index)
        : table_(table), def_(std::move(def)), index_(index) {}
    TkbmMemTable& table_;
    TFieldDef def_;
    int index_;
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TkbmMemTable : public vcl::TComponent {
public:
    explicit TkbmMemTable(vcl::TComponent* owner = nullptr);
    ~TkbmMemTable() override;

    TFieldDefs& FieldDefs() { return fieldDefs_; }
    // Builds the fields from the definitions and empties the table; refused while open.
    void CreateTable();
    // Opening a table whose fields were never built builds them first.
    void Open();
    // Closing drops a pending Append or Edit and keeps the records.
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool v) { v ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    vcl::TComponent* MasterSource() const { return masterSource_; }
    void SetMasterSource(vcl::TComponent* source) { masterSource_ = source; }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int i);
    TField* FindField(std::string_view name);
    TField& FieldByName(std::string_view name);

    // A pending Append or Edit is posted first.
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete(); // the current record; nothing on an empty table

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const { return Active() && !records_.empty() ? cursor_ + 1 : 0; } // 1-based; 0 when none
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    void EmptyTable();

private:
    friend class TField;
    using TRecord = std::vector<std::optional<std::string>>;
    void CheckActive() const;
    void CheckBrowse();
    const std::optional<std::string>& Value(int field) const;
    void SetValue(int field, std::optional<std::string> v);

    TFieldDefs fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TRecord> records_;
    TRecord buffer_;
    TDataSetState state_ = dsInactive;
    int cursor_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    vcl::TComponent* masterSource_ = nullptr;
};

} // namespace memtable
