#pragma once
// The streams a bill item carries. Each is kept in one BLOB column in the framework's own
// little-endian, length-prefixed encoding (IoCodec.h): a 4-byte tag and a version integer,
// then the content. The quantity-expression list has no tag: it begins with the version 0
// and the count, the layout of the quantity-expression files.
//
// Errors: FromBytes and LoadFromStream throw rtl::EPlatformError on truncated or oversized
// input, a wrong tag or version, or trailing bytes (FromBytes only); the stream is then
// left exactly as it was.
#include "iodata/CalcTree.h"
#include "iodata/IoCodec.h"
#include "iodata/Tabletypes.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {
class TStream;
}

namespace iodata {

class TResSum;

// Rounding callback of the calculation (e.g. the tree manager's RoundTotalTo); unset: none.
using TRoundFunc = std::function<double(double)>;

// Whole-value helpers shared by every stream type T with Encode(TByteWriter&) and
// Decode(TByteReader&).
template <typename T> class TIoStreamBase {
public:
    std::string ToBytes() const {
        TByteWriter w;
        static_cast<const T*>(this)->Encode(w);
        return w.Take();
    }
    // Appends the encoding to the buffer.
    void AppendBytes(std::string& out) const {
        TByteWriter w(out);
        static_cast<const T*>(this)->Encode(w);
    }
    void FromBytes(std::string_view bytes) {
        TByteReader r(bytes, T::kWhat);
        T fresh;
        fresh.Decode(r);
        r.ExpectEnd();
        static_cast<T&>(*this) = std::move(fresh);
    }
    // Writes the encoded stream at the target's position.
    void SaveToStream(rtl::TStream& target) const;
    // Reads from the source's position and leaves it just after the bytes read.
    void LoadFromStream(rtl::TStream& source);
    bool operator==(const TIoStreamBase&) const { return true; }
};

// ---------------------------------------------------------------------------------------
// Cost record of an item.
class TCostCalcStream : public TIoStreamBase<TCostCalcStream> {
public:
    static constexpr const char* kWhat = "cost record";

    // First price set (bill method) and its parts.
    double Labour = 0, Material = 0, RegularMaterial = 0, OutsourcedMaterial = 0, Machine = 0;
    // Price differences.
    double LabourDiff = 0, MaterialDiff = 0, RegularMaterialDiff = 0, OutsourcedMaterialDiff = 0,
           MachineDiff = 0;
    // Second price set (norm method).
    double NormLabour = 0, NormMaterial = 0, NormRegularMaterial = 0, NormOutsourcedMaterial = 0,
           NormMachine = 0;
    double ManageFee = 0, Profit = 0;
    double MainEquip = 0; // main material and equipment ("ZCSB")
    double MainMaterial = 0, Equipment = 0;
    double OwnerSupplied = 0; // materials supplied by the owner
    double Provisional = 0;   // provisional price ("ZGJ")
    double DirectAmount = 0;  // total of a direct-entry row
    double RationPrice = 0, RationTotal = 0;
    double RegionPrice = 0;
    std::array<double, 4> RegionPrices{}; // regions 1 to 4
    double RegionFactor = 0;
    std::array<double, 4> RegionAddends{};
    double AddiFeeTotal = 0;
    std::array<double, 8> ZJFAmounts{}; // "ZJF-1" .. "ZJF-8"
    double FeeItemTotal = 0;
    TCalcTree CalcTree;

    int GetCostSysID() const { return costSysID_; }
    void SetCostSysID(int id) { costSysID_ = id; }
    double& ZJF1Amount() { return ZJFAmounts[0]; }
    // The amount field of "ZJF-1" .. "ZJF-8"; nullptr for any other code.
    double* ZJFAmountOf(std::string_view code);
    // Every amount := 0 (the fee-system ID and the fee tree stay).
    void Zero();
    // Figure of a cost column: the fee tree's node with the code when there is one, else
    // "RGF"/"CLF"/"JXF" from the first set (or the second with secondSet), "GLF", "LR",
    // "ZCSB", "ZGJ"; 0 for any other code.
    double GetCostValue(std::string_view code, bool secondSet) const;

    bool operator==(const TCostCalcStream& o) const;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);

private:
    int costSysID_ = 0;
};

// The amounts SumCostCalc adds up (the ZJF amounts besides), as member pointers.
using TCostAmount = double TCostCalcStream::*;
std::span<const TCostAmount> SummedCostAmounts();
// parent's cost amounts += round(child's × factor), each rounded with the callback.
void SumCostCalc(TCostCalcStream& parent, const TCostCalcStream& child, double factor,
                 const TRoundFunc& round);
// Copies a norm item's resource costs into its cost record, each rounded with the callback.
void SyncRatCostRecToCostInfo(TCostCalcStream& cost, const TRatCostRec& rec, const TRoundFunc& round);
// The same with any rounding callable R(double) -> double, for callers on a hot path that
// round with a plain value rather than through a TRoundFunc.
template <typename TRound>
void SyncRatCostRecToCostInfoWith(TCostCalcStream& c, const TRatCostRec& r, const TRound& R) {
    c.Labour = R(r.Labour);
    c.Material = R(r.Material);
    c.RegularMaterial = R(r.RegularMaterial);
    c.OutsourcedMaterial = R(r.OutsourcedMaterial);
    c.Machine = R(r.Machine);
    c.LabourDiff = R(r.LabourDiff);
    c.MaterialDiff = R(r.MaterialDiff);
    c.RegularMaterialDiff = R(r.RegularMaterialDiff);
    c.OutsourcedMaterialDiff = R(r.OutsourcedMaterialDiff);
    c.MachineDiff = R(r.MachineDiff);
    c.NormLabour = R(r.NormLabour);
    c.NormMaterial = R(r.NormMaterial);
    c.NormRegularMaterial = R(r.NormRegularMaterial);
    c.NormOutsourcedMaterial = R(r.NormOutsourcedMaterial);
    c.NormMachine = R(r.NormMachine);
    c.MainEquip = R(r.MainEquip);
    c.MainMaterial = R(r.MainMaterial);
    c.Equipment = R(r.Equipment);
    c.OwnerSupplied = R(r.OwnerSupplied);
    c.Provisional = R(r.Provisional);
    c.RegionPrices = r.RegionPrices;
    c.RegionFactor = r.RegionFactor;
    c.ManageFee = R(r.ManageFee);
    c.Profit = R(r.Profit);
}

// ---------------------------------------------------------------------------------------
// Resource usage of a norm item.
struct TBQResUsageItem {
    std::string ResID;  // ID of the resource-summary record
    std::string Code;   // resource code
    double Usage = 0;   // consumption per unit of the item
    std::string LinkID; // related norm item of a pouring/production item; empty: none
    std::string ProductionCode;
    double ProductionQty = 0;
    int Flag = 0;
    // Resource-summary record bound at run time; not stored.
    TResSum* ResObject = nullptr;
    TResSum* GetResObject() const { return ResObject; }
    bool operator==(const TBQResUsageItem& o) const;
};

class TBQResUsageStream : public TIoStreamBase<TBQResUsageStream> {
public:
    static constexpr const char* kWhat = "resource usage";
    std::vector<TBQResUsageItem> Items;
    double LaborReduceRate = 0, MaterialReduceRate = 0, MachineReduceRate = 0, LaborMachineReduceRate = 0;

    std::size_t GetCount() const { return Items.size(); }
    TBQResUsageItem& Add(std::string resID, double usage, std::string code = {});
    int FindCode(std::string_view code) const; // index or -1
    int FindResID(std::string_view id) const;  // index or -1
    bool Delete(std::size_t index);
    // Merges the entries of one resource code into the first of them: consumptions and
    // production quantities add up, the first related ID, production code and summary ID
    // that an entry has are kept, the flags are joined. Answers how many entries went.
    int CombinUsage();
    // The production quantity, production code and related ID of the entries of OldCode go
    // to the first entry of NewCode (quantities add; a code or ID it has stays) and are
    // cleared on the old entries. False when either code has no entry or the codes are equal.
    bool CombinRelationQty(std::string_view oldCode, std::string_view newCode);
    double GetLaborReduceRate() const { return LaborReduceRate; }
    double GetMaterialReduceRate() const { return MaterialReduceRate; }
    double GetMachineReduceRate() const { return MachineReduceRate; }
    double GetLaborMachineReduceRate() const { return LaborMachineReduceRate; }

    bool operator==(const TBQResUsageStream& o) const;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);
};

// Usage as the norm library defines it (unadjusted).
struct TBQOrgResUsageItem {
    std::string ResID;
    std::string Code;
    double Usage = 0;
    std::string LinkID; // related norm item of a pouring item, mirrored from its usage
    bool operator==(const TBQOrgResUsageItem&) const = default;
};

class TBQOrgResUsageStream : public TIoStreamBase<TBQOrgResUsageStream> {
public:
    static constexpr const char* kWhat = "unadjusted resource usage";
    std::vector<TBQOrgResUsageItem> Items;
    std::size_t GetCount() const { return Items.size(); }
    TBQOrgResUsageItem& Add(std::string resID, double usage, std::string code = {});
    int FindCode(std::string_view code) const;
    // Links the entries of the code to a related norm item; false when the code has none.
    bool SetRelationRatID(std::string_view code, std::string_view id);
    // Every entry linked to the related norm item loses the link; answers how many did.
    int ClearRelationRatID(std::string_view id);
    bool operator==(const TBQOrgResUsageStream&) const = default;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);
};

// ---------------------------------------------------------------------------------------
// Additional fee of a norm item.
class TBQRatAddiFeeItem {
public:
    std::string Code;
    std::string Name;
    int Kind = 0;          // 1: charged on the norm labour, otherwise on the labour
    double Rate = 0;       // percent of the base
    double LabourRate = 0; // labour share, percent of the fee
    double MaterialRate = 0;
    double MachineRate = 0;
    int BaseKind = 0;
    double LabourAmount = 0, MaterialAmount = 0, MachineAmount = 0;

    // fee := base × Rate / 100, split into the three amounts by their shares. The base is
    // ExtraBase for the code "ZJF-0" and for BaseKind 1, else NormLabourBase for Kind 1 and
    // LabourBase otherwise. Unrounded.
    void Calc(double labourBase, double normLabourBase, double extraBase);
    void AssignRec(const TAddiFeeRec& rec);
    bool operator==(const TBQRatAddiFeeItem&) const = default;
};

class TBQRatAddiFeeStream : public TIoStreamBase<TBQRatAddiFeeStream> {
public:
    static constexpr const char* kWhat = "additional fees";
    std::vector<TBQRatAddiFeeItem> Items;
    std::size_t GetCount() const { return Items.size(); }
    TBQRatAddiFeeItem& Add() { return Items.emplace_back(); }
    void Clear() { Items.clear(); }
    bool operator==(const TBQRatAddiFeeStream&) const = default;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);
};

// ---------------------------------------------------------------------------------------
// One quantity expression.
class TBQExpressItem {
public:
    std::string No;        // row number text
    std::string PaperNo;   // drawing reference
    std::string PaperName; // drawing name
    std::string PaperPos;  // position
    std::string Express;   // expression text
    double Value = 0;
    std::string Remark;

    // Evaluates Express into Value: numbers, + - * / ^, parentheses, unary signs; text in
    // [..] or 【..】 is a comment; full-width digits and operators are accepted. An empty
    // expression gives 0. False (Value unchanged) when the text does not parse or divides by 0.
    bool Calc();
    bool operator==(const TBQExpressItem&) const = default;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);
    void SaveToStream(rtl::TStream& target) const;
    void LoadFromStream(rtl::TStream& source);
};

// Evaluates an arithmetic expression as TBQExpressItem::Calc does; false when it does not parse.
bool EvalExpression(std::string_view text, double& value);

class TBQExpressStream : public TIoStreamBase<TBQExpressStream> {
public:
    static constexpr const char* kWhat = "quantity expressions";
    std::vector<TBQExpressItem> Items;

    std::size_t GetCount() const { return Items.size(); }
    TBQExpressItem* GetItem(std::size_t i) { return i < Items.size() ? &Items[i] : nullptr; }
    TBQExpressItem& Add(std::string express = {});
    // Removes the item (by address); false when it is not in the list.
    bool Delete(const TBQExpressItem* item);
    // Recomputes every item and the total; false when some item did not evaluate.
    bool Calc();
    // The total as the items stand (sum of their values).
    double GetCalcValue() const;
    double Total() const { return GetCalcValue(); }
    // Replaces the list by one entry with the value (and its text, else the value as text).
    void OnlyOneItem(double value, std::string_view text = {});
    bool operator==(const TBQExpressStream&) const = default;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);
};

// ---------------------------------------------------------------------------------------
// Characteristic of a bill item.
class TBqAttrItem {
public:
    std::string Name;
    std::string Values; // offered values, one per line
    std::string Value;
    std::string Unit;
    int Flag = 0; // 1: added by the user
    // "name:value" (with the unit after the value when there is one).
    std::string ToString() const;
    bool operator==(const TBqAttrItem&) const = default;
};

class TBqAttrStream : public TIoStreamBase<TBqAttrStream> {
public:
    static constexpr const char* kWhat = "characteristics";
    std::vector<std::unique_ptr<TBqAttrItem>> Items;

    TBqAttrStream() = default;
    TBqAttrStream(const TBqAttrStream& o) { *this = o; }
    TBqAttrStream& operator=(const TBqAttrStream& o);
    TBqAttrStream(TBqAttrStream&&) = default;
    TBqAttrStream& operator=(TBqAttrStream&&) = default;

    std::size_t GetCount() const { return Items.size(); }
    TBqAttrItem* GetItem(std::size_t i) const { return i < Items.size() ? Items[i].get() : nullptr; }
    TBqAttrItem* Add(std::string name, std::string value = {}, std::string unit = {});
    bool Delete(const TBqAttrItem* item);
    void Clear() { Items.clear(); }
    // One line per characteristic, joined by CR LF; "n. " numbering when numbered.
    std::string ToString(bool numbered = false) const;
    bool operator==(const TBqAttrStream& o) const;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);
};

// Work contents of a bill item: named entries, each ticked or not. A list without ticks is
// stored in version 1 (names only); one with a tick in version 2 (names, then a flag each).
class TBqContentStream : public TIoStreamBase<TBqContentStream> {
public:
    static constexpr const char* kWhat = "work contents";
    std::vector<std::string> Items;
    std::vector<bool> Ticks; // Ticks[i] for Items[i]; missing ones read as not ticked
    std::size_t GetCount() const { return Items.size(); }
    int Add(std::string name, bool ticked = false); // index of the new entry
    int IndexOf(std::string_view name) const;
    bool Delete(std::size_t index);
    void Clear() {
        Items.clear();
        Ticks.clear();
    }
    bool Checked(std::size_t index) const { return index < Ticks.size() && Ticks[index]; }
    // False for an index outside the list.
    bool SetChecked(std::size_t index, bool ticked);
    void ClearChecks() { Ticks.assign(Items.size(), false); }
    bool AnyChecked() const;
    // The ticked entries joined by CR LF (the work the item's text names); "n. " numbering
    // when numbered.
    std::string ToString(bool numbered = false) const;
    bool operator==(const TBqContentStream& o) const;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);
};

// IDs of the rows whose calculation base refers to the item.
class TBqRelationStream : public TIoStreamBase<TBqRelationStream> {
public:
    static constexpr const char* kWhat = "relation list";
    std::vector<std::string> IDs;
    std::size_t GetCount() const { return IDs.size(); }
    // Appends the ID and answers its index; -1 when it is already there.
    int AddRation(std::string id);
    int IndexOf(std::string_view id) const;
    void Clear() { IDs.clear(); }
    bool operator==(const TBqRelationStream&) const = default;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);
};

// Conversions applied to a norm item.
struct TBQConvItem {
    std::string Code;
    std::string Name;
    double Factor = 1;
    std::string Text;
    int Type = 0;                          // 3: the conversion adds norm items (AddedRations)
    std::vector<std::string> AddedRations; // codes of the norm items the conversion adds
    bool operator==(const TBQConvItem&) const = default;
};

// Conversion type that adds norm items to the converted one.
constexpr int ctAddRations = 3;

class TBQConvListStream : public TIoStreamBase<TBQConvListStream> {
public:
    static constexpr const char* kWhat = "conversion list";
    std::vector<TBQConvItem> Items;
    // The item's name as the conversions left it, and the second name text (the suffixes
    // the conversions add to the library name).
    std::string NameText, NameText2;
    std::size_t GetCount() const { return Items.size(); }
    bool operator==(const TBQConvListStream&) const = default;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);
};

// Base-price record of a norm item: labour, material, machine and the management fees of
// classes one to four.
class TBQRatBasePriceStream : public TIoStreamBase<TBQRatBasePriceStream> {
public:
    static constexpr const char* kWhat = "base-price record";
    double Labour = 0, Material = 0, Machine = 0;
    std::array<double, 4> ManageFees{};
    bool operator==(const TBQRatBasePriceStream&) const = default;
    void Encode(TByteWriter& w) const;
    void Decode(TByteReader& r);
};

} // namespace iodata
