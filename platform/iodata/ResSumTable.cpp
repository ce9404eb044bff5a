/*
 * Holds the resource summary both as rows of the SQLite table ResSum and as objects in memory.
 * Open loads the rows; List then enters each record in the sorted records_, the owning byID_ and,
 * when it has a code, byCode_. A save goes to the database first through Write, and only then are
 * the lists brought in line, so a failed write leaves them as they were. After an undo,
 * DataRestored reads the named rows again through Refresh. Apart from the database, a record can
 * also be turned into one tagged byte string and back.
 */
#include "iodata/ResSumTable.h"

#include "iodata/IoCodec.h"
#include "iodata/IoModule.h"
#include "iodata/IoStatement.h"
#include "rtl/Error.h"
#include "rtl/Streams.h"

#include <algorithm>
#include <set>

namespace iodata {

namespace {

constexpr char kRecordTag[4] = {'R', 'S', 'U', 'M'};
constexpr std::int32_t kRecordVersion = 1;
const char* const kCounterKey = "NextID.ResSum";

// The order is shared by three places: ReadRow reads by position from 0, BindRow binds by position
// from 1, and the constructor numbers its parameters to match. Moving or adding a column means
// changing all of them and kColumnCount.
const char* const kColumns = "ID, Code, LibCode, Name, Spec, Unit, Label, ResType, Flags, BudgetPrice, "
                             "MarketPrice, PriceSource, Brand, Producer, Supplier, PriceNote, Qty0, Qty1, "
                             "Qty2, Qty3, Details, Components, RelaBQs";
constexpr int kColumnCount = 23;

// An empty text is not a number, so callers may convert or compare what passes without checking
// for emptiness.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal IDs in numeric order, anything else after them in byte order.
bool IDLess(const std::string& a, const std::string& b) {
    bool da = AllDigits(a), db = AllDigits(b);
    if (da != db) return da;
    // Comparing lengths first puts "9" before "10" without any conversion, so long IDs cannot
    // overflow. It relies on IDs without leading zeros, which is how AllocateID writes them.
    if (da && a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// The list carries its own tag and version because it is stored alone in the Details column as
// well as nested inside a whole record.
std::string DetailsToBytes(const std::vector<TResPriceDetail>& list) {
    TByteWriter w;
    w.Raw("RPDL");
    w.Int32(1);
    w.Int32(static_cast<std::int32_t>(list.size()));
    for (auto& d : list) {
        w.Str(d.Name);
        w.Double(d.Price);
        w.Str(d.Note);
    }
    return w.Take();
}

std::vector<TResPriceDetail> DetailsFromBytes(std::string_view bytes) {
    std::vector<TResPriceDetail> list;
    // BindRow stores an empty list as an empty blob, so no bytes means no details and is not an
    // error.
    if (bytes.empty()) return list;
    TByteReader r(bytes, "price details");
    if (r.Raw(4) != "RPDL") r.Fail("wrong tag");
    r.ExpectVersion(1);
    auto n = r.Count(16);
    list.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        TResPriceDetail d;
        d.Name = r.Str();
        d.Price = r.Double();
        d.Note = r.Str();
        list.push_back(std::move(d));
    }
    r.ExpectEnd();
    return list;
}

TBQResUsageStream ComponentsFromBytes(std::string_view bytes) {
    TBQResUsageStream s;
    if (!bytes.empty()) s.FromBytes(bytes);
    return s;
}

TRelaBQsStream RelaFromBytes(std::string_view bytes) {
    TRelaBQsStream s;
    if (!bytes.empty()) s.FromBytes(bytes);
    return s;
}

// Decodes a record into `rec`; returns the number of bytes used.
std::size_t DecodeRecord(std::string_view bytes, TResSum& rec) {
    // Reads the fields in exactly the order TResSum::ToBytes writes them. Bytes after the record
    // are not checked here; callers use the returned length for that. A failure can leave `rec`
    // half filled, so callers pass a fresh record.
    TByteReader r(bytes, "resource-summary record");
    if (r.Raw(4) != std::string_view(kRecordTag, 4)) r.Fail("wrong tag");
    std::int32_t version = r.Int32();
    // A higher version gets its own message, so the user learns that the data comes from a newer
    // program and is not simply damaged.
    if (version > kRecordVersion)
        r.Fail("written by a newer version (format " + std::to_string(version) +
               ", this program reads up to " + std::to_string(kRecordVersion) + ")");
    if (version != kRecordVersion) r.Fail("unknown format " + std::to_string(version));
    rec.ID = r.Str();
    rec.Code = r.Str();
    rec.LibCode = r.Str();
    rec.Name = r.Str();
    rec.Spec = r.Str();
    rec.Unit = r.Str();
    rec.Label = r.Str();
    rec.ResType = r.Int32();
    rec.Flags = r.Int32();
    auto& p = rec.PriceInfo;
    p.BudgetPrice = r.Double();
    p.MarketPrice = r.Double();
    p.PriceSource = r.Str();
    p.Brand = r.Str();
    p.Producer = r.Str();
    p.Supplier = r.Str();
    p.PriceNote = r.Str();
    // The slot count is stored with the record, so data written with another number of slots is
    // refused instead of shifting every field that follows.
    if (r.Int32() != kResQtySlots) r.Fail("unexpected number of quantity slots");
    for (auto& q : rec.Quantities)
        q = r.Double();
    p.Details = DetailsFromBytes(r.Str());
    rec.Components = ComponentsFromBytes(r.Str());
    rec.RelaBQs = RelaFromBytes(r.Str());
    return r.Position();
}

} // namespace

// IF NOT EXISTS lets the text run again on an existing database, but it does not add new columns
// to an existing table. The index on Code is not unique, since several records may have an empty
// code; SaveRecord keeps the non-empty ones apart.
std::string ResSumSchemaSQL() {
    return "CREATE TABLE IF NOT EXISTS ResSum(ID TEXT PRIMARY KEY NOT NULL, Code TEXT NOT NULL DEFAULT '', "
           "LibCode TEXT NOT NULL DEFAULT '', Name TEXT NOT NULL DEFAULT '', Spec TEXT NOT NULL DEFAULT '', "
           "Unit TEXT NOT NULL DEFAULT '', Label TEXT NOT NULL DEFAULT '', ResType INTEGER NOT NULL DEFAULT "
           "0, "
           "Flags INTEGER NOT NULL DEFAULT 0, BudgetPrice REAL NOT NULL DEFAULT 0, "
           "MarketPrice REAL NOT NULL DEFAULT 0, PriceSource TEXT NOT NULL DEFAULT '', "
           "Brand TEXT NOT NULL DEFAULT '', Producer TEXT NOT NULL DEFAULT '', "
           "Supplier TEXT NOT NULL DEFAULT '', PriceNote TEXT NOT NULL DEFAULT '', "
           "Qty0 REAL NOT NULL DEFAULT 0, Qty1 REAL NOT NULL DEFAULT 0, Qty2 REAL NOT NULL DEFAULT 0, "
           "Qty3 REAL NOT NULL DEFAULT 0, Details BLOB, Components BLOB, RelaBQs BLOB);"
           "CREATE INDEX IF NOT EXISTS ResSumByCode ON ResSum(Code);";
}

// ---- TRelaBQsStream -------------------------------------------------------------------

int TRelaBQsStream::IndexOf(std::string_view id) const {
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i] == id) return static_cast<int>(i);
    return -1;
}

bool TRelaBQsStream::Add(std::string_view id) {
    // The check is a linear search through Items, so adding n IDs one by one costs about n squared
    // comparisons.
    if (id.empty() || IndexOf(id) >= 0) return false;
    Items.emplace_back(id);
    return true;
}

bool TRelaBQsStream::Remove(std::string_view id) {
    int i = IndexOf(id);
    if (i < 0) return false;
    Items.erase(Items.begin() + i);
    return true;
}

std::string TRelaBQsStream::ToBytes() const {
    TByteWriter w;
    w.Raw("RLBQ");
    w.Int32(1);
    w.Int32(static_cast<std::int32_t>(Items.size()));
    for (auto& id : Items)
        w.Str(id);
    return w.Take();
}

void TRelaBQsStream::FromBytes(std::string_view bytes) {
    TByteReader r(bytes, "related bill items");
    if (r.Raw(4) != "RLBQ") r.Fail("wrong tag");
    r.ExpectVersion(1);
    auto n = r.Count(4);
    // The list is built aside and moved in only after ExpectEnd has passed; an error halfway
    // therefore never leaves a partial list.
    TRelaBQsStream fresh;
    fresh.Items.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        fresh.Items.push_back(r.Str());
    r.ExpectEnd();
    *this = std::move(fresh);
}

// ---- TResSum --------------------------------------------------------------------------

TResSum::TResSum(TResSumTable* table) : TIoObject(table) {}

TResSumTable* TResSum::SumTable() const {
    // Gives nullptr both for a detached record and for one attached to a table of another kind;
    // Save turns either into false.
    return dynamic_cast<TResSumTable*>(Table());
}

bool TResSum::Save(int) {
    TResSumTable* t = SumTable();
    return t && t->SaveRecord(*this);
}

double TResSum::Quantity(int slot) const {
    return slot >= 0 && slot < kResQtySlots ? Quantities[static_cast<std::size_t>(slot)] : 0;
}

bool TResSum::IncByResType(int slot, double amount) {
    // The first argument is a slot index, not a ResType value. Negative amounts are accepted, and
    // the table uses them to take back an increase whose save failed.
    if (slot < 0 || slot >= kResQtySlots) return false;
    Quantities[static_cast<std::size_t>(slot)] += amount;
    return true;
}

void TResSum::ClearQuantity(int mode) {
    // Modes count from 1 while slots count from 0: mode 3 clears Quantities[2]. A mode below 0 or
    // above kResQtySlots changes nothing.
    if (mode == 0)
        Quantities.fill(0);
    else if (mode >= 1 && mode <= kResQtySlots)
        Quantities[static_cast<std::size_t>(mode - 1)] = 0;
}

void TResSum::ClearPriceInfo() {
    TResPriceInfo cleared;
    cleared.BudgetPrice = PriceInfo.BudgetPrice;
    PriceInfo = std::move(cleared);
}

std::unique_ptr<TResSum> TResSum::Clone() const {
    auto c = std::make_unique<TResSum>(*this);
    // The copy is in no table's lists, so both the table link and the remembered index code have
    // to go.
    c->Detach();
    c->indexedCode_.clear();
    return c;
}

// Only part of the record survives: the budget price, slots 1 to 3 and the component IDs are
// dropped. Feeding the result to AppendByRec for a new code would set both prices to the market
// price.
TResourceRec TResSum::ToResourceRec() const {
    TResourceRec r;
    r.Code = Code;
    r.Name = Name;
    r.Spec = Spec;
    r.Unit = Unit;
    r.ResType = ResType;
    r.Price = PriceInfo.MarketPrice;
    r.Quantity = Quantities[0];
    r.Flag = Flags;
    for (auto& c : Components.Items)
        r.RatResRecs.push_back({c.Code, c.Usage, 0});
    return r;
}

// DecodeRecord mirrors this order field by field, so any change here needs the same change there
// and a new kRecordVersion.
std::string TResSum::ToBytes() const {
    TByteWriter w;
    w.Raw(std::string_view(kRecordTag, 4));
    w.Int32(kRecordVersion);
    w.Str(ID);
    w.Str(Code);
    w.Str(LibCode);
    w.Str(Name);
    w.Str(Spec);
    w.Str(Unit);
    w.Str(Label);
    w.Int32(ResType);
    w.Int32(Flags);
    w.Double(PriceInfo.BudgetPrice);
    w.Double(PriceInfo.MarketPrice);
    w.Str(PriceInfo.PriceSource);
    w.Str(PriceInfo.Brand);
    w.Str(PriceInfo.Producer);
    w.Str(PriceInfo.Supplier);
    w.Str(PriceInfo.PriceNote);
    w.Int32(kResQtySlots);
    for (double q : Quantities)
        w.Double(q);
    // The three nested lists are written as strings holding their own encoded form, so each is
    // decoded and checked separately.
    w.Str(DetailsToBytes(PriceInfo.Details));
    w.Str(Components.ToBytes());
    w.Str(RelaBQs.ToBytes());
    return w.Take();
}

void TResSum::FromBytes(std::string_view bytes) {
    TResSum fresh(SumTable());
    if (DecodeRecord(bytes, fresh) != bytes.size())
        rtl::Raise("corrupt resource-summary record: trailing bytes");
    // The table still lists this record under its old code. Keeping that key lets the next save
    // remove the old byCode_ entry.
    fresh.indexedCode_ = indexedCode_;
    *this = std::move(fresh);
}

void TResSum::SaveToStream(rtl::TStream& target) const {
    target.WriteBytes(ToBytes());
}

void TResSum::LoadFromStream(rtl::TStream& source) {
    TResSum fresh(SumTable());
    // The decoder reports how many bytes the record took, which is how the reader knows where it
    // ends when other data follows in the stream.
    DecodeFromTStream(source, "resource-summary record",
                      [&](std::string_view bytes) { return DecodeRecord(bytes, fresh); });
    fresh.indexedCode_ = indexedCode_;
    *this = std::move(fresh);
}

// Prices and quantities are compared exactly, with no rounding tolerance. The remembered index
// code is left out because it belongs to the table's bookkeeping.
bool TResSum::SameData(const TResSum& o) const {
    return ID == o.ID && Code == o.Code && LibCode == o.LibCode && Name == o.Name && Spec == o.Spec &&
           Unit == o.Unit && Label == o.Label && ResType == o.ResType && Flags == o.Flags &&
           PriceInfo == o.PriceInfo && Quantities == o.Quantities && Components == o.Components &&
           RelaBQs == o.RelaBQs;
}

// ---- TResSumTable ---------------------------------------------------------------------

TResSumTable::TResSumTable(TIoModule& module) : TIoTable(module, "ResSum", kTableClass) {
    sqlite3* db = module.Db();
    std::string cols = kColumns;
    std::string params;
    // Builds "?1,?2,...,?23", so parameter i belongs to the i-th name in kColumns.
    for (int i = 1; i <= kColumnCount; ++i)
        params += (i > 1 ? ",?" : "?") + std::to_string(i);
    // REPLACE swaps the whole row with the same ID, so one statement serves new and changed
    // records, and every column has to be bound each time.
    upsert_ = std::make_unique<TStatement>(db, "INSERT OR REPLACE INTO ResSum(" + cols + ") VALUES(" +
                                                   params + ")");
    selectOne_ = std::make_unique<TStatement>(db, "SELECT " + cols + " FROM ResSum WHERE ID=?1");
    selectAll_ = std::make_unique<TStatement>(db, "SELECT " + cols + " FROM ResSum");
    delete_ = std::make_unique<TStatement>(db, "DELETE FROM ResSum WHERE ID=?1");
    PrepareImageStatements();
    // The two GLOB patterns together keep IDs made of digits only: the first wants a leading
    // digit, the second rejects any other character. "12a" is thus left out of the maximum.
    TStatement maxID(db, "SELECT MAX(CAST(ID AS INTEGER)) FROM ResSum WHERE ID GLOB '[0-9]*' AND "
                         "ID NOT GLOB '*[^0-9]*'");
    std::int64_t highest = maxID.Step() ? maxID.Int(0) : 0;
    // The stored counter matters when the highest records were deleted. With 7 as the highest ID
    // left and a counter of 12, the next ID is 12, so 8 to 11 are not given out again.
    nextID_ = std::max<std::int64_t>({1, highest + 1, module.ReadCounter(kCounterKey)});
}

TResSumTable::~TResSumTable() = default;

void TResSumTable::ReadRow(TStatement& st, TResSum& rec) {
    // The ID is read first because the damage message below names the record by it.
    rec.ID = std::string(st.Text(0));
    rec.Code = std::string(st.Text(1));
    rec.LibCode = std::string(st.Text(2));
    rec.Name = std::string(st.Text(3));
    rec.Spec = std::string(st.Text(4));
    rec.Unit = std::string(st.Text(5));
    rec.Label = std::string(st.Text(6));
    rec.ResType = static_cast<int>(st.Int(7));
    rec.Flags = static_cast<int>(st.Int(8));
    auto& p = rec.PriceInfo;
    p.BudgetPrice = st.Float(9);
    p.MarketPrice = st.Float(10);
    p.PriceSource = std::string(st.Text(11));
    p.Brand = std::string(st.Text(12));
    p.Producer = std::string(st.Text(13));
    p.Supplier = std::string(st.Text(14));
    p.PriceNote = std::string(st.Text(15));
    for (int i = 0; i < kResQtySlots; ++i)
        rec.Quantities[static_cast<std::size_t>(i)] = st.Float(16 + i);
    try {
        p.Details = DetailsFromBytes(st.Blob(20));
        rec.Components = ComponentsFromBytes(st.Blob(21));
        rec.RelaBQs = RelaFromBytes(st.Blob(22));
    } catch (const rtl::EPlatformError& e) {
        rtl::Raise("resource-summary record " + rec.ID + " is damaged: " + e.what());
    }
}

// Parameter numbers are one higher than the column numbers in ReadRow: the quantities are 17 to 20
// here and 16 to 19 there.
void TResSumTable::BindRow(TStatement& st, const TResSum& rec) {
    st.Bind(1, std::string_view(rec.ID))
        .Bind(2, std::string_view(rec.Code))
        .Bind(3, std::string_view(rec.LibCode))
        .Bind(4, std::string_view(rec.Name))
        .Bind(5, std::string_view(rec.Spec))
        .Bind(6, std::string_view(rec.Unit))
        .Bind(7, std::string_view(rec.Label))
        .Bind(8, rec.ResType)
        .Bind(9, rec.Flags);
    auto& p = rec.PriceInfo;
    st.Bind(10, p.BudgetPrice)
        .Bind(11, p.MarketPrice)
        .Bind(12, std::string_view(p.PriceSource))
        .Bind(13, std::string_view(p.Brand))
        .Bind(14, std::string_view(p.Producer))
        .Bind(15, std::string_view(p.Supplier))
        .Bind(16, std::string_view(p.PriceNote));
    for (int i = 0; i < kResQtySlots; ++i)
        st.Bind(17 + i, rec.Quantities[static_cast<std::size_t>(i)]);
    st.BindBlob(21, p.Details.empty() ? std::string() : DetailsToBytes(p.Details));
    st.BindBlob(22, rec.Components.ToBytes());
    st.BindBlob(23, rec.RelaBQs.Items.empty() ? std::string() : rec.RelaBQs.ToBytes());
}

void TResSumTable::List(std::unique_ptr<TResSum> rec) {
    // The ID must not be listed yet: assigning to an occupied byID_ entry would destroy the old
    // record while records_ still pointed to it. The plain pointer is taken first because `rec` is
    // empty after the move.
    TResSum* raw = rec.get();
    raw->Attach(this);
    auto pos = std::upper_bound(records_.begin(), records_.end(), raw,
                                [](const TResSum* a, const TResSum* b) { return IDLess(a->ID, b->ID); });
    records_.insert(pos, raw);
    byID_[raw->ID] = std::move(rec);
    // A copied record may bring its source's index code along; clearing it makes Reindex treat
    // this one as not yet listed.
    raw->indexedCode_.clear();
    Reindex(*raw);
}

void TResSumTable::Unlist(TResSum* rec) {
    auto it = byID_.find(rec->ID);
    // A mere copy that shares the ID is ignored; only the listed object itself can be removed.
    if (it == byID_.end() || it->second.get() != rec) return;
    if (!rec->indexedCode_.empty()) {
        auto c = byCode_.find(rec->indexedCode_);
        // The entry is erased only if it still points to this record, as another one may have
        // taken over the code meanwhile.
        if (c != byCode_.end() && c->second == rec) byCode_.erase(c);
    }
    records_.erase(std::remove(records_.begin(), records_.end(), rec), records_.end());
    if (current_ == rec) current_ = nullptr;
    rec->Detach();
    // Ownership moves to retired_ before the map entry is erased; the other way round, the erase
    // would destroy the record.
    retired_.push_back(std::move(it->second));
    byID_.erase(it);
}

// Code is a public field, so it may have changed since the record was listed; indexedCode_ holds
// the key byCode_ still uses. After a change from "ZC0001" to "ZC0002", the first key is removed
// and the second added.
void TResSumTable::Reindex(TResSum& rec) {
    if (rec.indexedCode_ == rec.Code) {
        if (!rec.Code.empty()) byCode_[rec.Code] = &rec;
        return;
    }
    if (!rec.indexedCode_.empty()) {
        auto c = byCode_.find(rec.indexedCode_);
        if (c != byCode_.end() && c->second == &rec) byCode_.erase(c);
    }
    rec.indexedCode_ = rec.Code;
    if (!rec.Code.empty()) byCode_[rec.Code] = &rec;
}

bool TResSumTable::Open() {
    if (active_) return true;
    // Rows are collected aside first, so a row that fails to decode does not leave the lists half
    // filled.
    std::vector<std::unique_ptr<TResSum>> loaded;
    try {
        // Resets the shared statement on every way out, exceptions included, so that it is ready
        // for the next Open.
        struct Reset {
            TStatement& s;
            ~Reset() { s.Reset(); }
        } reset{*selectAll_};
        while (selectAll_->Step()) {
            auto rec = std::make_unique<TResSum>(this);
            ReadRow(*selectAll_, *rec);
            loaded.push_back(std::move(rec));
        }
    } catch (const rtl::EPlatformError& e) {
        Module().Fail(std::string("cannot open the resource summary: ") + e.what());
        return false;
    }
    records_.clear();
    byID_.clear();
    byCode_.clear();
    current_ = nullptr;
    for (auto& r : loaded)
        List(std::move(r));
    active_ = true;
    return true;
}

void TResSumTable::ForEach(const std::function<void(TResSum&)>& fn) const {
    // A record that `fn` adds is not visited in this pass. One that it deletes is still passed on
    // if its turn comes later, which works because Unlist keeps it alive.
    std::vector<TResSum*> copy = records_; // fn may save records
    for (TResSum* r : copy)
        fn(*r);
}

TResSum* TResSumTable::FindCode(std::string_view code) {
    // An empty code matches nothing, though many records may have one. The search uses the code as
    // last listed, so a change to Code that is not yet saved is not found.
    if (code.empty() || !Open()) return nullptr;
    auto it = byCode_.find(std::string(code));
    return it == byCode_.end() ? nullptr : it->second;
}

TResSum* TResSumTable::FindID(std::string_view id) {
    if (!Open()) return nullptr;
    auto it = byID_.find(std::string(id));
    return it == byID_.end() ? nullptr : it->second.get();
}

bool TResSumTable::LocateCode(std::string_view code) {
    if (!Open()) return false;
    TResSum* r = FindCode(code);
    if (r) current_ = r;
    return r != nullptr;
}

bool TResSumTable::LocateID(std::string_view id) {
    if (!Open()) return false;
    TResSum* r = FindID(id);
    if (r) current_ = r;
    return r != nullptr;
}

std::string TResSumTable::AllocateID() {
    // The counter stores the next free number: with nextID_ at 12 this returns "12" and stores 13.
    // If storing fails, the number is simply skipped.
    std::int64_t id = nextID_++;
    Module().WriteCounter(kCounterKey, nextID_);
    return std::to_string(id);
}

bool TResSumTable::Write(TResSum& rec) {
    // The undo engine must be told before the row is overwritten, while its earlier state can
    // still be read. Database errors leave as exceptions, which the callers turn into a message
    // and false or nullptr.
    Module().RecordBefore(*this, rec.ID);
    BindRow(*upsert_, rec);
    upsert_->Exec();
    return true;
}

TResSum* TResSumTable::Append() {
    if (!Open()) return nullptr;
    auto rec = std::make_unique<TResSum>(this);
    try {
        TIoModule::TWriteScope scope(Module());
        rec->ID = AllocateID();
        Write(*rec);
    } catch (const rtl::EPlatformError& e) {
        Module().Fail(std::string("cannot add a resource-summary record: ") + e.what());
        return nullptr;
    }
    TResSum* raw = rec.get();
    // Listing waits until the row is written, so a failure just drops the new object. The current
    // record is not changed here, unlike in AppendByRec.
    List(std::move(rec));
    return raw;
}

TResSum* TResSumTable::AppendByRec(const TResourceRec& rec, int slot) {
    if (rec.Code.empty()) {
        Module().Fail("cannot add a resource without code to the resource summary");
        return nullptr;
    }
    if (!Open()) return nullptr;
    // For a known code only the quantity changes; name, prices and components of `rec` are
    // ignored. A slot holding 5 and a quantity of 3 give 8, and the 3 is subtracted again if the
    // save fails.
    if (TResSum* existing = FindCode(rec.Code)) {
        if (!existing->IncByResType(slot, rec.Quantity)) {
            Module().Fail("resource quantity slot " + std::to_string(slot) + " does not exist");
            return nullptr;
        }
        if (!SaveRecord(*existing)) {
            existing->IncByResType(slot, -rec.Quantity);
            return nullptr;
        }
        current_ = existing;
        return existing;
    }
    // Checked before AllocateID so that a bad slot does not use up an ID.
    if (slot < 0 || slot >= kResQtySlots) {
        Module().Fail("resource quantity slot " + std::to_string(slot) + " does not exist");
        return nullptr;
    }
    auto fresh = std::make_unique<TResSum>(this);
    fresh->Code = rec.Code;
    fresh->Name = rec.Name;
    fresh->Spec = rec.Spec;
    fresh->Unit = rec.Unit;
    fresh->ResType = rec.ResType;
    fresh->Flags = rec.Flag;
    fresh->PriceInfo.BudgetPrice = rec.Price;
    fresh->PriceInfo.MarketPrice = rec.Price;
    fresh->Quantities[static_cast<std::size_t>(slot)] = rec.Quantity;
    for (auto& c : rec.RatResRecs) {
        // A component that is not in the summary keeps its code and usage but gets an empty ID.
        TResSum* comp = FindCode(c.Code);
        fresh->Components.Add(comp ? comp->ID : std::string(), c.Usage, c.Code);
    }
    try {
        TIoModule::TWriteScope scope(Module());
        fresh->ID = AllocateID();
        Write(*fresh);
    } catch (const rtl::EPlatformError& e) {
        Module().Fail("cannot add resource " + rec.Code + " to the resource summary: " + e.what());
        return nullptr;
    }
    TResSum* raw = fresh.get();
    List(std::move(fresh));
    current_ = raw;
    return raw;
}

bool TResSumTable::SaveRecord(TResSum& rec) {
    if (rec.ID.empty()) {
        Module().Fail("cannot save a resource-summary record without ID");
        return false;
    }
    if (rec.Table() != this) {
        Module().Fail("cannot save resource-summary record " + rec.ID +
                      ": it belongs to no table or to another one");
        return false;
    }
    if (!Open()) return false;
    TResSum* listed = FindID(rec.ID);
    // The holder is looked up by listed codes, so two records cannot swap codes directly: the
    // first save is refused while the other still holds the code. Give one of them an empty or
    // unused code first. Records without a code never clash.
    if (TResSum* holder = FindCode(rec.Code); holder && holder != listed) {
        Module().Fail("cannot save resource-summary record " + rec.ID + ": code " + rec.Code +
                      " belongs to record " + holder->ID);
        return false;
    }
    try {
        Write(rec);
    } catch (const rtl::EPlatformError& e) {
        Module().Fail("cannot save resource-summary record " + rec.ID + ": " + e.what());
        return false;
    }
    if (!listed) {
        // The table lists its own copy; `rec` stays the caller's object, and later changes to it
        // need another save to reach the listed record.
        auto copy = std::make_unique<TResSum>(rec);
        List(std::move(copy));
    } else {
        if (listed != &rec) {
            // The assignment also overwrites indexedCode_ with the value from `rec`, which may be
            // empty or outdated. Putting the old key back lets Reindex find and remove the entry
            // for the previous code.
            std::string indexed = listed->indexedCode_;
            *listed = rec;
            listed->indexedCode_ = indexed;
            listed->Attach(this);
        }
        Reindex(*listed);
    }
    return true;
}

bool TResSumTable::Modify(TResSum& rec, int slot, double delta) {
    if (!rec.IncByResType(slot, delta)) {
        Module().Fail("resource quantity slot " + std::to_string(slot) + " does not exist");
        return false;
    }
    if (SaveRecord(rec)) return true;
    // Only the added amount is taken back; other unsaved changes in `rec` remain.
    rec.IncByResType(slot, -delta);
    return false;
}

// An ID with no row also answers true. The record leaves the lists only after the database has
// accepted the deletion.
bool TResSumTable::Delete(std::string_view id) {
    if (!Open()) return false;
    try {
        Module().RecordBefore(*this, id);
        delete_->Bind(1, id).Exec();
    } catch (const rtl::EPlatformError& e) {
        Module().Fail("cannot delete resource-summary record " + std::string(id) + ": " + e.what());
        return false;
    }
    if (TResSum* r = FindID(id)) Unlist(r);
    return true;
}

std::string TResSumTable::GetNewCode(std::string_view prefix, int digits, int start) {
    Open();
    if (digits <= 0) digits = 4;
    std::int64_t next = start > 0 ? start : 1;
    for (TResSum* r : records_) {
        std::string_view c = r->Code;
        if (c.size() <= prefix.size() || c.substr(0, prefix.size()) != prefix) continue;
        std::string_view num = c.substr(prefix.size());
        // Codes with other characters after the prefix do not count, and 18 digits is the longest
        // number certain to fit into 64 bits.
        if (!AllDigits(num) || num.size() > 18) continue;
        std::int64_t v = std::stoll(std::string(num));
        // With prefix "ZC" and the codes ZC0007, ZC12 and ZC3a, `next` becomes 13 and the answer
        // is ZC0013. Gaps below the highest number are not filled.
        if (v >= next) next = v + 1;
    }
    std::string n = std::to_string(next);
    // The width is a minimum: 12345 with four digits stays as it is.
    if (n.size() < static_cast<std::size_t>(digits))
        n.insert(0, static_cast<std::size_t>(digits) - n.size(), '0');
    return std::string(prefix) + n;
}

void TResSumTable::Refresh(const std::string& id) {
    auto rec = std::make_unique<TResSum>(this);
    selectOne_->Bind(1, std::string_view(id));
    bool found = selectOne_->Step();
    if (found) {
        try {
            ReadRow(*selectOne_, *rec);
        } catch (...) {
            // The statement is shared, so it is reset before the error goes on to DataRestored,
            // which reports it.
            selectOne_->Reset();
            throw;
        }
    }
    selectOne_->Reset();
    TResSum* listed = FindID(id);
    if (!found) {
        // The row is gone, for example because an undo took back its creation, so the record
        // leaves the lists.
        if (listed) Unlist(listed);
        return;
    }
    if (!listed) {
        List(std::move(rec));
        return;
    }
    std::string indexed = listed->indexedCode_;
    *listed = *rec;
    // Overwriting the listed object in place keeps its address; its old index key is kept for
    // Reindex, as in SaveRecord.
    listed->indexedCode_ = indexed;
    Reindex(*listed);
}

void TResSumTable::DataRestored(const std::vector<std::string>& ids) {
    TIoTable::DataRestored(ids);
    // A table that is not open has nothing to update; the next Open reads the restored rows
    // anyway.
    if (!active_) return;
    try {
        // Unlist first, then re-read: a code may move from one restored record to another.
        for (auto& id : ids)
            if (TResSum* r = FindID(id); r && !r->indexedCode_.empty()) {
                byCode_.erase(r->indexedCode_);
                // The key is cleared along with its entry, so Refresh enters each record under its
                // restored code as if it were new.
                r->indexedCode_.clear();
            }
        for (auto& id : ids)
            Refresh(id);
    } catch (const rtl::EPlatformError& e) {
        Module().Fail(std::string("cannot re-read the resource summary after undo: ") + e.what());
        // Some records may be re-read and others not, so the table is marked inactive; the next
        // lookup then loads everything again through Open.
        active_ = false;
    }
}

bool TResSumTable::Reload() {
    if (!active_) return Open();
    // IDs from memory and from the database are joined. With 1 and 2 in memory and 2 and 3 in the
    // database, 1 is removed, 2 is re-read and 3 is added.
    std::set<std::string> ids;
    for (auto& [id, r] : byID_)
        ids.insert(id);
    try {
        TStatement all(Module().Db(), "SELECT ID FROM ResSum");
        while (all.Step())
            ids.insert(std::string(all.Text(0)));
    } catch (const rtl::EPlatformError& e) {
        Module().Fail(std::string("cannot re-read the resource summary: ") + e.what());
        return false;
    }
    DataRestored(std::vector<std::string>(ids.begin(), ids.end()));
    // DataRestored reports its own errors and returns nothing, so active_ tells whether the
    // re-read succeeded.
    return active_;
}

} // namespace iodata
