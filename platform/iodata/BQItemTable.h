#pragma once
// The bill table and its rows.
//
// A row keeps its scalar fields in columns and each item stream in a BLOB. Streams are
// decoded when first used, so loading a bill reads each BLOB once and decodes only the
// streams a caller touches.
//
// Damaged streams: a BLOB that does not decode leaves its stream damaged. The accessor does
// not throw: it answers an empty stream, and the item answers Damaged() with the stream and
// the decoder's message. The damaged bytes are kept as they were read and never rewritten:
// the table refuses to save the item's content (SaveItem, SaveRelation answer false with a
// message naming the item), and ToBytes refuses to copy the record. Moving the item (its
// sequence number) and deleting it stay possible.
#include "iodata/BQItemKind.h"
#include "iodata/BQStreams.h"
#include "iodata/IoTable.h"
#include "iodata/RowImageMap.h"

#include <atomic>
#include <cstdint>
#include <exception>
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

class TBQItemTable;

// CREATE statements of the bill table (constant text built from the column list).
std::string BQItemSchemaSQL();

// Sub-types of an item.
enum TBQItemSubType : int {
    stNormal = 0,
    stPriceLocked = 1,
    stResPopup = 2, // a norm item whose materials are chosen in a popup when it is added
    stJDZZ = 9,
    stJDZZAlt = 10,
    stJDZZRelated = 11,
    stAddiFee = 20,
    stHeightReduce = 30,
    stHeightReduceEx = 31,
};

// A stream decoded on first use. Copies are deep.
//
// Stored form: an undecoded stream stores its BLOB byte for byte. A stream that was stored
// empty (NULL), or was never set, decodes as the default state and, while it still encodes
// as the default state, stores empty again: reading a stream does not change the row. A
// stream loaded from a non-empty BLOB always stores its encoding.
template <typename T> class TLazyStream {
public:
    TLazyStream() = default;
    TLazyStream(const TLazyStream& o)
        : raw_(o.raw_), obj_(o.obj_ ? std::make_unique<T>(*o.obj_) : nullptr), damage_(o.damage_),
          storedEmpty_(o.storedEmpty_) {}
    TLazyStream& operator=(const TLazyStream& o) {
        if (this != &o) {
            raw_ = o.raw_;
            obj_ = o.obj_ ? std::make_unique<T>(*o.obj_) : nullptr;
            damage_ = o.damage_;
            storedEmpty_ = o.storedEmpty_;
        }
        return *this;
    }
    // The decoded stream; an empty stream when the BLOB does not decode (see Damaged).
    T& Get() const {
        if (!obj_) Decode();
        return *obj_;
    }
    // Decodes the BLOB when not done yet; true when it does not decode. The message of the
    // decoder is then Damage().
    bool Damaged() const {
        // An empty stream decodes to the default record: nothing to decode, nothing damaged.
        if (!obj_ && raw_.empty()) return false;
        if (!obj_) Decode();
        return !damage_.empty();
    }
    // True when the stream was decoded and its BLOB did not decode; decodes nothing.
    bool DamageFound() const { return !damage_.empty(); }
    const std::string& Damage() const { return damage_; }
    // Stored bytes: the raw BLOB while undecoded or damaged, else the encoding of the object
    // (empty for the default state of a stream stored empty).
    std::string Bytes() const {
        if (!obj_ || !damage_.empty()) return raw_;
        std::string bytes = obj_->ToBytes();
        if (storedEmpty_ && bytes == DefaultBytes()) bytes.clear();
        return bytes;
    }
    // Appends the stored bytes to the buffer.
    void AppendBytes(std::string& out) const {
        if (!obj_ || !damage_.empty()) {
            out.append(raw_);
            return;
        }
        const std::size_t start = out.size();
        obj_->AppendBytes(out);
        if (storedEmpty_ && std::string_view(out).substr(start) == DefaultBytes()) out.resize(start);
    }
    void SetRaw(std::string_view bytes) {
        raw_.assign(bytes);
        obj_.reset();
        damage_.clear();
        storedEmpty_ = bytes.empty();
    }
    // Replaces the object. A damaged stream stays damaged: its stored bytes do not change.
    void Set(T value) {
        if (!obj_) Decode();
        *obj_ = std::move(value);
    }
    bool Decoded() const { return obj_ != nullptr; }
    // Nothing stored and not decoded: the stream is the default record.
    bool StoredEmpty() const { return !obj_ && raw_.empty(); }
    std::size_t RawSize() const { return raw_.size(); }

private:
    static const std::string& DefaultBytes() {
        static const std::string bytes = T().ToBytes();
        return bytes;
    }
    void Decode() const {
        auto o = std::make_unique<T>();
        if (!raw_.empty()) {
            try {
                o->FromBytes(raw_);
            } catch (const std::exception& e) {
                // Kept as read; the object stays the empty stream.
                damage_ = e.what();
                if (damage_.empty()) damage_ = "cannot be decoded";
                obj_ = std::make_unique<T>();
                return;
            }
        }
        obj_ = std::move(o);
        std::string().swap(raw_);
    }
    mutable std::string raw_;
    mutable std::unique_ptr<T> obj_;
    mutable std::string damage_; // the decoder's message; empty: not damaged
    bool storedEmpty_ = true;    // set from an empty BLOB, or never set
};

// The first damaged stream of an item: its column name, what it holds, the decoder's message.
struct TBQItemDamage {
    std::string Stream; // column name ("ResUsage"); empty: no damage
    std::string What;   // "resource usage"
    std::string Message;
    explicit operator bool() const { return !Stream.empty(); }
};

#define IODATA_BQ_TEXT_FIELDS(X)                                                                             \
    X(ParentID)                                                                                              \
    X(Code)                                                                                                  \
    X(LibCode)                                                                                               \
    X(DefSeq)                                                                                                \
    X(Name)                                                                                                  \
    X(Unit)                                                                                                  \
    X(CalcBase)                                                                                              \
    X(RefCode)                                                                                               \
    X(Remark) X(AttrText) X(ContentText) X(SourceLib) X(ExtraText) X(ComponentKey) X(Volume) X(Description)
#define IODATA_BQ_INT_FIELDS(X)                                                                              \
    X(Seq)                                                                                                   \
    X(Kind)                                                                                                  \
    X(SubType)                                                                                               \
    X(CodeSeq)                                                                                               \
    X(CostSysID)                                                                                             \
    X(DefCostSysID)                                                                                          \
    X(OutputType) X(SpecialProvisional) X(PosKind) X(SumType) X(ConvFlags) X(LibOrder) X(ResType) X(Flags)
#define IODATA_BQ_BOOL_FIELDS(X) X(PrimaryBQ) X(DirectFlag) X(ReadOnlyFlag) X(NotCollect) X(IncFeeFlag)
#define IODATA_BQ_REAL_FIELDS(X) X(Quantity) X(Price) X(Total) X(Rate) X(HighestPrice)
#define IODATA_BQ_STREAMS(X)                                                                                 \
    X(CostCalc, TCostCalcStream)                                                                             \
    X(ResUsage, TBQResUsageStream)                                                                           \
    X(OrgResUsage, TBQOrgResUsageStream)                                                                     \
    X(LinkUsage, TBQResUsageStream)                                                                          \
    X(RatAddiFee, TBQRatAddiFeeStream)                                                                       \
    X(Express, TBQExpressStream)                                                                             \
    X(Attrs, TBqAttrStream)                                                                                  \
    X(Contents, TBqContentStream)                                                                            \
    X(Relations, TBqRelationStream) X(ConvList, TBQConvListStream) X(BasePrice, TBQRatBasePriceStream)

// One bill row.
// A number that changes whenever the streams of an item may have changed: at each access that
// could write one (a non-const stream accessor), and at each copy. Values are never reused in
// a process, so a reader that kept the stamp of an item knows its streams are as they were
// while the stamp stays the same.
class TEditStamp {
public:
    TEditStamp() : value_(Next()) {}
    TEditStamp(const TEditStamp&) : value_(Next()) {}
    TEditStamp& operator=(const TEditStamp&) {
        value_ = Next();
        return *this;
    }
    void Touch() { value_ = Next(); }
    std::uint64_t Value() const { return value_; }

private:
    static std::uint64_t Next() { return counter_.fetch_add(1, std::memory_order_relaxed) + 1; }
    static inline std::atomic<std::uint64_t> counter_{0};
    std::uint64_t value_;
};

class TBQItem final : public TIoObject {
public:
    std::string ID;
    std::string ParentID;
    int Seq = 0;         // sequence number among its siblings
    int Kind = ikRoot;   // TBQItemKind
    int SubType = 0;     // TBQItemSubType
    std::string Code;    // shown code
    std::string LibCode; // library code
    int CodeSeq = 0;     // code serial (流水号)
    std::string DefSeq;  // custom sequence text
    std::string Name;
    std::string Unit;
    double Quantity = 0;
    double Price = 0; // unit price
    double Total = 0;
    double Rate = 0; // percent
    std::string CalcBase;
    int CostSysID = 0;    // fee-system (fee-method) ID
    int DefCostSysID = 0; // default fee-system ID
    std::string RefCode;  // reference code
    std::string Remark;
    std::string AttrText;    // characteristics text
    std::string ContentText; // work-content text
    double HighestPrice = 0; // price ceiling
    int OutputType = 0;      // report type
    int SpecialProvisional = 0;
    int PosKind = 0;   // chapter kind (-2..3)
    int SumType = 0;   // quantity type (1..8)
    int ConvFlags = 0; // conversion flags
    int LibOrder = 0;  // library order number
    int ResType = 0;   // resource type of a resource row
    int Flags = 0;     // further flag bits
    bool PrimaryBQ = false;
    bool DirectFlag = false;
    bool ReadOnlyFlag = false;
    bool NotCollect = false;
    bool IncFeeFlag = false; // efficiency reduction
    std::string SourceLib;   // source library
    std::string ExtraText;
    std::string ComponentKey;
    std::string Volume; // "volume;chapter"
    std::string Description;

    explicit TBQItem(TBQItemTable* table = nullptr);
    TBQItem(const TBQItem&) = default;
    TBQItem& operator=(const TBQItem&) = default;

    int GetKind() const { return Kind; }
    bool GetIncFeeFlag() const { return IncFeeFlag; }
    void SetPrice(double v) { Price = v; }
    void SetQuantity(double v) { Quantity = v; }
    TBQItemTable* ItemTable() const;

#define IODATA_DECLARE_STREAM(name, type)                                                                    \
    type& name() {                                                                                           \
        streamStamp_.Touch();                                                                                \
        return name##_.Get();                                                                                \
    }                                                                                                        \
    const type& name() const {                                                                               \
        return name##_.Get();                                                                                \
    }                                                                                                        \
    TLazyStream<type>& name##Lazy() {                                                                        \
        streamStamp_.Touch();                                                                                \
        return name##_;                                                                                      \
    }                                                                                                        \
    const TLazyStream<type>& name##Lazy() const {                                                            \
        return name##_;                                                                                      \
    }
    IODATA_BQ_STREAMS(IODATA_DECLARE_STREAM)
#undef IODATA_DECLARE_STREAM

    // Decodes every stream; true when one of them does not decode (see TLazyStream).
    bool Damaged() const;
    // True when a stream decoded so far did not decode; decodes nothing.
    bool DamageFound() const;
    // The first damaged stream after decoding every stream; empty when none.
    TBQItemDamage Damage() const;

    // Writes the row through its table; false when detached or on a database error, or when
    // a decoded stream of the item is damaged (the stored row stays as it is).
    [[nodiscard]] bool Save(int action = saWriteItem) override;
    // A copy of the whole record (same ID, same table).
    std::unique_ptr<TBQItem> Clone() const {
        return std::make_unique<TBQItem>(*this);
    }
    // Whole record: tag, version, ID, every field and every stream. Both throw
    // rtl::EPlatformError when a stream of the item is damaged.
    void SaveToStream(rtl::TStream& target) const;
    std::string ToBytes() const;
    // Restores exactly what SaveToStream wrote and consumes exactly those bytes. Throws
    // rtl::EPlatformError on a wrong tag or version or on truncated or oversized input; the
    // item and the stream position are then unchanged.
    void LoadFromStream(rtl::TStream& source);
    void FromBytes(std::string_view bytes);
    // Same fields and streams (the table is not compared).
    bool SameData(const TBQItem& o) const;

    // Changes whenever a stream may have changed (TEditStamp).
    std::uint64_t StreamStamp() const {
        return streamStamp_.Value();
    }

private:
    TEditStamp streamStamp_;
#define IODATA_STREAM_MEMBER(name, type) TLazyStream<type> name##_;
    IODATA_BQ_STREAMS(IODATA_STREAM_MEMBER)
#undef IODATA_STREAM_MEMBER
    friend class TBQItemTable;
};

class TBQItemTable : public TIoTable {
public:
    static constexpr TIoTableClass kTableClass = TIoTableClass::BQItem;
    explicit TBQItemTable(TIoModule& module);
    ~TBQItemTable() override;

    // A new record with a fresh ID (decimal, never reused); not saved.
    std::unique_ptr<TBQItem> NewItem();
    // Writes the whole record (or only what a save switch allows); false on failure, and
    // refused (false, the row untouched) for an item with a damaged stream found.
    [[nodiscard]] bool SaveItem(TBQItem& item);
    // Deletes the record; action 2. False when the item is not of this table or on failure.
    [[nodiscard]] bool Delete(TBQItem& item, int action = saWriteItem);
    [[nodiscard]] bool DeleteByID(std::string_view id);
    // Deletes every record below the parent ID (the whole subtree, not the parent).
    [[nodiscard]] bool DeleteChildren(std::string_view parentID);
    int RecordCount();
    // Writes the sequence numbers of the items in one transaction.
    [[nodiscard]] bool SaveSeq(const std::vector<TBQItem*>& items);
    // Writes the item's relation list only.
    // Both write the whole record of an item whose row is absent because the record is kept
    // elsewhere (KeptElsewhere): a bill in its table file after its rows were emptied.
    [[nodiscard]] bool SaveRelation(TBQItem& item);

    // Save switches: while set, SaveItem writes only the calculated values; only quantity
    // and quantity expression; only the code serial. A record not yet stored is always
    // written whole. Precedence: code serial, then quantity, then calculated values.
    void SetOnlyCalcSave(bool on) { onlyCalc_ = on; }
    void SetOnlySaveBranchQty(bool on) { onlyBranchQty_ = on; }
    void SetOnlySaveCodeSeq(bool on) { onlyCodeSeq_ = on; }
    bool OnlyCalcSave() const { return onlyCalc_; }
    bool OnlySaveBranchQty() const { return onlyBranchQty_; }
    bool OnlySaveCodeSeq() const { return onlyCodeSeq_; }

    // The stored record of the ID; nullptr when there is none.
    std::unique_ptr<TBQItem> LoadItem(std::string_view id);
    // Every record, ordered by parent ID, then sequence, then ID (one query).
    void LoadAll(const std::function<void(std::unique_ptr<TBQItem>)>& sink);

    void DataRestored(const std::vector<std::string>& ids) override;

    // Undo support from memory: the table keeps the image of every row as last read or
    // written (an ID it made or deleted is known to have none), so a save compares the item
    // with it and writes nothing when they match, and the undo engine takes before images
    // from it instead of reading the row. Rows not kept are read (and then kept).
    bool ReadImage(std::string_view id, TRowImage& image) override;
    void WriteImage(std::string_view id, const TRowImage* image) override;
    void RestoreImage(std::string_view id, const TRowImage* image, bool rowExists) override;
    void DeleteStored() override;
    void ForgetImages() override { images_.Clear(); }
    bool PacksChanges() const override { return KeepsImages(); }
    // Rows whose images are kept (for tests and benchmarks).
    std::size_t KeptImageCount() const { return images_.Size(); }

protected:
    // The table keeps row images in memory; a table whose records live partly outside the
    // database answers false.
    virtual bool KeepsImages() const { return imageInColumnOrder_; }
    // Removes the stored record of the ID (inside the caller's transaction); throws
    // rtl::EPlatformError.
    virtual void EraseRow(std::string_view id);
    // The whole record of the ID was just written.
    virtual void RowWritten(std::string_view id) { (void)id; }
    // The record exists though the database holds no row of it.
    virtual bool KeptElsewhere(std::string_view id) {
        (void)id;
        return false;
    }
    // The IDs of every record below the parent ID (not the parent); throws.
    virtual void CollectSubtree(std::string_view parentID, std::vector<std::string>& ids);
    // The image a row written from the item has; false when this table's rows have another
    // column order than the record (an image cannot be made then).
    bool ImageOf(const TBQItem& item, TRowImage& image) const;

private:
    void ReadRow(TStatement& st, TBQItem& item);
    void BindRow(TStatement& st, const TBQItem& item);
    // The row the item stores, cell by cell as ReadImage answers it.
    void MakeImage(const TBQItem& item, TRowImage& image) const;
    bool WriteWhole(TBQItem& item);
    // Writes the columns of the switch that is set (image columns in `cols`); false when no
    // row was there to update.
    bool WritePartial(TBQItem& item, TStatement& st, const std::vector<int>& cols);
    // Appends the cell of image column `col` as the item stores it.
    void AppendCell(const TBQItem& item, int col, TRowImage& image) const;
    const TRowImage* KeptImage(std::string_view id) const;
    TRowImage* KeptImageSlot(std::string_view id);
    // The kept image holds the item's cells at `cols` (false when no image is kept, or the
    // open group failed: the save must go on and be refused).
    bool Unchanged(const TBQItem& item, const std::vector<int>& cols);
    bool UpdateInPlace(const TRowImage& stored, const TRowImage& image);
    void KeepImage(std::string_view id, TRowImage image);
    void KeepNoRow(std::string_view id);
    void ForgetImage(std::string_view id);
    // Keeps the image of the statement's row (selectOne_, selectAll_).
    void KeepRowImage(TStatement& st, std::string_view id);
    bool imageInColumnOrder_ = false; // images and rows have the same column order
    TRowImage scratch_;               // the image or cells a save compares, reused from save to save
    // The stored row of an ID as last read or written; an empty image: no row.
    TRowImageMap images_;
    std::string AllocateID();

    bool onlyCalc_ = false, onlyBranchQty_ = false, onlyCodeSeq_ = false;
    std::int64_t nextID_ = 1;
    std::unique_ptr<TStatement> insert_, updateAll_, selectOne_, selectAll_, delete_, count_, updateSeq_,
        updateRelation_, updateCalc_, updateQty_, updateCodeSeq_, subtree_, updateInPlace_;
};

} // namespace iodata
