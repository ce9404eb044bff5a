#pragma once
// Per-project named values: a text ID, a name and a value held as text or as bytes.
#include "iodata/IoTable.h"

#include <memory>
#include <string>
#include <string_view>

namespace iodata {

class TExtraValueTable;

class TExtraValue : public TIoObject {
public:
    std::string ID;
    std::string Name;
    std::string TextValue;
    std::string BlobValue; // bytes

    explicit TExtraValue(TExtraValueTable* table);
    // Writes the record (action 0); false when detached or on failure.
    bool Save(int action = saWrite) override;
};

class TExtraValueTable : public TIoTable {
public:
    static constexpr TIoTableClass kTableClass = TIoTableClass::ExtraValue;
    explicit TExtraValueTable(TIoModule& module);
    ~TExtraValueTable() override;

    // The stored record of the ID; nullptr when there is none.
    std::unique_ptr<TExtraValue> Locate(std::string_view id);
    // The stored record of the ID, or a new unsaved one with that ID.
    std::unique_ptr<TExtraValue> LocateOrNew(std::string_view id);
    bool SaveValue(TExtraValue& v);
    bool Delete(std::string_view id);

private:
    std::unique_ptr<TStatement> select_, upsert_, delete_;
};

} // namespace iodata
