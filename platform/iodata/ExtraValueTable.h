#pragma once
// Per-project named values: a text ID, a name and a value held as text or as bytes.
// Saves and deletes go through the undo engine: inside an undo group they are undone with it.
#include "iodata/IoTable.h"

#include <memory>
#include <string>
#include <string_view>

namespace iodata {

class TExtraValueTable;

class TExtraValue final : public TIoObject {
public:
    std::string ID;
    std::string Name;
    std::string TextValue;
    std::string BlobValue; // bytes

    explicit TExtraValue(TExtraValueTable* table);
    // Writes the record (action 0); false when detached or on failure.
    [[nodiscard]] bool Save(int action = saWrite) override;
};

class TExtraValueTable : public TIoTable {
public:
    static constexpr TIoTableClass kTableClass = TIoTableClass::ExtraValue;
    explicit TExtraValueTable(TIoModule& module);
    ~TExtraValueTable() override;

    // The table is open as soon as the project is; Open answers Active.
    bool Active() const { return true; }
    bool Open() { return Active(); }

    // The stored record of the ID; nullptr when there is none (or on a database error).
    std::unique_ptr<TExtraValue> Locate(std::string_view id);
    // A new record with the ID and name, not yet saved.
    std::unique_ptr<TExtraValue> Append(std::string_view id, std::string_view name);
    // The stored record of the ID, or a new unsaved one with that ID.
    std::unique_ptr<TExtraValue> LocateOrNew(std::string_view id);
    [[nodiscard]] bool SaveValue(TExtraValue& v);
    [[nodiscard]] bool Delete(std::string_view id);

private:
    std::unique_ptr<TStatement> select_, upsert_, delete_;
};

} // namespace iodata
