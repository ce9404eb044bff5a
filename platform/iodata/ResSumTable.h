#pragma once
// The project's resource summary: one record per resource the bill uses, with its prices,
// its type flags, the quantity each module uses, its components and the bill items that
// refer to it.
//
// The table keeps every record in memory once opened (a summary holds thousands of rows,
// not millions); the records are owned by the table and stay at the same address for the
// table's life, so resource-usage entries may point at them. A record removed by an undo or
// redo is detached (Save answers false) but stays alive until the table goes.
//
// Writes go through the undo engine like bill items: a record saved inside an undo group is
// restored with the group, and the in-memory records follow (DataRestored).
//
// Errors: operations answer false or nullptr and report through the module (LastError,
// OnLog); the record stream reader throws rtl::EPlatformError (see TResSum::LoadFromStream).
#include "iodata/BQStreams.h"
#include "iodata/IoTable.h"
#include "iodata/Tabletypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtl {
class TStream;
}

namespace iodata {

class TResSumTable;

// CREATE statements of the resource-summary table (constant text).
std::string ResSumSchemaSQL();

// Flag bits of a resource.
constexpr int rfLabour = 0x01;
constexpr int rfDecompMaterial = 0x02; // a material made of components
constexpr int rfDecompMachine = 0x04;  // a machine made of components
constexpr int rfMainMaterial = 0x08;
constexpr int rfEquipment = 0x20;

// Number of per-module quantity slots (see ModuleResIndex of the module).
constexpr int kResQtySlots = 4;

// One line of a price's detail list.
struct TResPriceDetail {
    std::string Name;
    double Price = 0;
    std::string Note;
    bool operator==(const TResPriceDetail&) const = default;
};

// The price group of a resource: the library (budget) price, the price the project
// calculates with, five texts on where the price comes from, and the detail list.
struct TResPriceInfo {
    double BudgetPrice = 0; // first price value: the library's price
    double MarketPrice = 0; // the project's price
    std::string PriceSource;
    std::string Brand;
    std::string Producer;
    std::string Supplier;
    std::string PriceNote;
    std::vector<TResPriceDetail> Details;
    bool operator==(const TResPriceInfo&) const = default;
};

// The bill items (IDs) whose norm items use a resource.
class TRelaBQsStream {
public:
    std::vector<std::string> Items;
    std::size_t GetCount() const { return Items.size(); }
    int IndexOf(std::string_view id) const;
    // Appends the ID unless it is empty or already listed; true when appended.
    bool Add(std::string_view id);
    bool Remove(std::string_view id);
    bool operator==(const TRelaBQsStream&) const = default;
    std::string ToBytes() const;
    // Throws rtl::EPlatformError on bad input; the list is then unchanged.
    void FromBytes(std::string_view bytes);
};

class TResSum final : public TIoObject {
public:
    std::string ID;
    std::string Code;    // project code (unique in the summary when not empty)
    std::string LibCode; // library code
    std::string Name;
    std::string Spec; // specification
    std::string Unit;
    std::string Label; // label text shown after the name
    int ResType = 0;   // 1 labour, 2 material, 3 machine, 10 main material, 34 equipment, ...
    int Flags = 0;     // rf* bits
    TResPriceInfo PriceInfo;
    std::array<double, kResQtySlots> Quantities{}; // per module slot
    TBQResUsageStream Components;                  // component ID, code and usage per unit
    TRelaBQsStream RelaBQs;

    explicit TResSum(TResSumTable* table = nullptr);
    TResSum(const TResSum&) = default;
    TResSum& operator=(const TResSum&) = default;

    TResSumTable* SumTable() const;
    // Writes the record through its table; false when detached or on failure.
    [[nodiscard]] bool Save(int action = saWrite) override;

    double GetPrice() const { return PriceInfo.MarketPrice; }
    bool IsEquipment() const { return (Flags & rfEquipment) != 0; }
    bool IsMainMaterial() const { return (Flags & rfMainMaterial) != 0; }
    // Quantity of a slot; 0 for a slot outside 0..kResQtySlots-1.
    double Quantity(int slot) const;
    // Adds amount to the slot's quantity; false (nothing changed) for a slot out of range.
    bool IncByResType(int slot, double amount);
    // Mode 0 clears every slot; mode k (1..kResQtySlots) clears slot k-1 only.
    void ClearQuantity(int mode = 0);
    // Clears the price group except its first price value (BudgetPrice).
    void ClearPriceInfo();
    // Takes over another record's price group.
    void AssignPriceInfo(const TResSum& from) { PriceInfo = from.PriceInfo; }
    // A detached copy (no table; same ID).
    std::unique_ptr<TResSum> Clone() const;
    // The record as a library resource record (price: the project's price; quantity: slot 0).
    TResourceRec ToResourceRec() const;

    // Whole record: tag, version, ID and every field.
    std::string ToBytes() const;
    void SaveToStream(rtl::TStream& target) const;
    // Restores exactly what SaveToStream wrote and consumes exactly those bytes. Throws
    // rtl::EPlatformError on a wrong tag or version or on truncated or oversized input; the
    // record and the stream position are then unchanged. The table link is kept.
    void LoadFromStream(rtl::TStream& source);
    void FromBytes(std::string_view bytes);
    // Same fields (the table is not compared).
    bool SameData(const TResSum& o) const;

private:
    friend class TResSumTable;
    std::string indexedCode_; // the code under which the table lists the record
};

class TResSumTable : public TIoTable {
public:
    static constexpr TIoTableClass kTableClass = TIoTableClass::ResSum;
    explicit TResSumTable(TIoModule& module);
    ~TResSumTable() override;

    // Reads every record; false (table inactive) on a database error or a record that does
    // not decode.
    bool Open();
    bool Active() const { return active_; }

    // Count, Record and ForEach see the records of an open table.
    std::size_t Count() const { return records_.size(); }
    // Records in the order they were added (by ID).
    TResSum* Record(std::size_t i) const { return i < records_.size() ? records_[i] : nullptr; }
    void ForEach(const std::function<void(TResSum&)>& fn) const;

    // The records of a code or ID (opening the table when needed); nullptr when none.
    TResSum* FindCode(std::string_view code);
    TResSum* FindID(std::string_view id);
    // Locate makes the found record current; false (current unchanged) when none.
    bool LocateCode(std::string_view code);
    bool LocateID(std::string_view id);
    TResSum* Current() const { return current_; }

    // A new, empty record with a fresh ID (decimal, never reused), listed and written at
    // once; nullptr on failure.
    TResSum* Append();
    // The record of rec's code with rec.Quantity added to the slot, or, when the code is not
    // in the summary, a new record made from rec (code, name, specification, unit, type,
    // flags, both prices from rec.Price, the quantity in the slot, the components by code).
    // Saved; nullptr on failure or for an empty code.
    TResSum* AppendByRec(const TResourceRec& rec, int slot = 0);
    // Writes the record (the listed one of its ID; a copy with a listed ID updates it, one
    // with an unknown ID is listed as new). Refused when the ID is empty or the code belongs
    // to another record.
    [[nodiscard]] bool SaveRecord(TResSum& rec);
    [[nodiscard]] bool Modify(TResSum& rec) { return SaveRecord(rec); }
    // Adds delta to the record's slot quantity and writes it.
    [[nodiscard]] bool Modify(TResSum& rec, int slot, double delta);
    [[nodiscard]] bool Delete(std::string_view id);

    // A code that no record has: prefix followed by the next number after the highest one
    // used with that prefix, at least `digits` digits wide (0: 4), e.g. "ZC0001". `start`
    // is the lowest number answered (0: 1). Nothing is reserved: two calls without an
    // append between them answer the same code.
    std::string GetNewCode(std::string_view prefix, int digits = 0, int start = 0);

    void DataRestored(const std::vector<std::string>& ids) override;
    // Re-reads every record from the database (keeping the addresses of those that stay).
    bool Reload();

private:
    void ReadRow(TStatement& st, TResSum& rec);
    void BindRow(TStatement& st, const TResSum& rec);
    bool Write(TResSum& rec);
    void List(std::unique_ptr<TResSum> rec);
    void Unlist(TResSum* rec);
    void Reindex(TResSum& rec);
    // Re-reads the listed state of one ID from the database.
    void Refresh(const std::string& id);
    std::string AllocateID();

    bool active_ = false;
    TResSum* current_ = nullptr;
    std::vector<TResSum*> records_; // listed, in ID order
    std::unordered_map<std::string, std::unique_ptr<TResSum>> byID_;
    std::unordered_map<std::string, TResSum*> byCode_;
    std::vector<std::unique_ptr<TResSum>> retired_; // removed by undo/redo, kept alive
    std::int64_t nextID_ = 1;
    std::unique_ptr<TStatement> upsert_, selectOne_, selectAll_, delete_;
};

} // namespace iodata
