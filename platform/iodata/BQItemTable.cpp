/*
 * Stores bill rows in the SQLite table BQItem and copies them as binary records. Two column tables
 * drive the schema, the SQL, the parameter binding, the row reading and the comparisons, in one
 * shared order: ID, scalars, streams. A save turns the item into a row image, compares it with the
 * image kept of the stored row and skips the write when they match. Otherwise the undo change is
 * recorded first, then the row is written, then the kept image follows. Partial saves take the
 * same path with a short column list, and SaveItem falls back to the whole write when no row was
 * updated.
 */
#include "iodata/BQItemTable.h"

#include "iodata/IoCodec.h"
#include "iodata/IoModule.h"
#include "iodata/IoStatement.h"
#include "rtl/Error.h"
#include "rtl/Streams.h"

#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <variant>

namespace iodata {

namespace {

using Member = std::variant<std::string TBQItem::*, int TBQItem::*, double TBQItem::*, bool TBQItem::*>;
// Ties a column name to the member that holds its value. The alternative held by Field picks the
// SQL type, the binding, the image cell and the record encoding, so one table entry serves them
// all.
struct TColumn {
    const char* Name;
    Member Field;
};

// Scalar columns after ID, in stored order.
const TColumn kScalars[] = {
    {"ParentID", &TBQItem::ParentID},
    {"Seq", &TBQItem::Seq},
    {"Kind", &TBQItem::Kind},
    {"SubType", &TBQItem::SubType},
    {"Code", &TBQItem::Code},
    {"LibCode", &TBQItem::LibCode},
    {"CodeSeq", &TBQItem::CodeSeq},
    {"DefSeq", &TBQItem::DefSeq},
    {"Name", &TBQItem::Name},
    {"Unit", &TBQItem::Unit},
    {"Quantity", &TBQItem::Quantity},
    {"Price", &TBQItem::Price},
    {"Total", &TBQItem::Total},
    {"Rate", &TBQItem::Rate},
    {"CalcBase", &TBQItem::CalcBase},
    {"CostSysID", &TBQItem::CostSysID},
    {"DefCostSysID", &TBQItem::DefCostSysID},
    {"RefCode", &TBQItem::RefCode},
    {"Remark", &TBQItem::Remark},
    {"AttrText", &TBQItem::AttrText},
    {"ContentText", &TBQItem::ContentText},
    {"HighestPrice", &TBQItem::HighestPrice},
    {"OutputType", &TBQItem::OutputType},
    {"SpecialProvisional", &TBQItem::SpecialProvisional},
    {"PosKind", &TBQItem::PosKind},
    {"SumType", &TBQItem::SumType},
    {"ConvFlags", &TBQItem::ConvFlags},
    {"LibOrder", &TBQItem::LibOrder},
    {"ResType", &TBQItem::ResType},
    {"Flags", &TBQItem::Flags},
    {"PrimaryBQ", &TBQItem::PrimaryBQ},
    {"DirectFlag", &TBQItem::DirectFlag},
    {"ReadOnlyFlag", &TBQItem::ReadOnlyFlag},
    {"NotCollect", &TBQItem::NotCollect},
    {"IncFeeFlag", &TBQItem::IncFeeFlag},
    {"SourceLib", &TBQItem::SourceLib},
    {"ExtraText", &TBQItem::ExtraText},
    {"ComponentKey", &TBQItem::ComponentKey},
    {"Volume", &TBQItem::Volume},
    {"Description", &TBQItem::Description},
};
// Goes into binary records as well: DecodeRecord refuses a record whose field count differs, so
// adding or dropping a scalar makes records written before that unreadable.
constexpr int kScalarCount = static_cast<int>(std::size(kScalars));

// Lets the loops below treat streams of different types alike through plain function pointers.
// Validate, Damaged and Damage may have to decode; DamageFound reports only what an earlier decode
// has found.
struct TStreamColumn {
    const char* Name;
    const char* What;
    std::string (*Bytes)(const TBQItem&);
    void (*SetRaw)(TBQItem&, std::string_view);
    bool (*Same)(const TBQItem&, const TBQItem&);
    void (*Validate)(const TBQItem&); // decodes; throws on bad bytes
    void (*Append)(const TBQItem&, std::string&);
    bool (*Damaged)(const TBQItem&);     // decodes
    bool (*DamageFound)(const TBQItem&); // decodes nothing
    const std::string& (*Damage)(const TBQItem&);
};

// Builds one TStreamColumn entry. Same compares decoded values, so two encodings of equal content
// count as equal; when either side is damaged there is no value to compare and the raw bytes
// decide.
#define IODATA_STREAM_COLUMN(name, type)                                                                     \
    {#name,                                                                                                  \
     type::kWhat,                                                                                            \
     [](const TBQItem& i) { return i.name##Lazy().Bytes(); },                                                \
     [](TBQItem& i, std::string_view b) { i.name##Lazy().SetRaw(b); },                                       \
     [](const TBQItem& a, const TBQItem& b) {                                                                \
         if (a.name##Lazy().Damaged() || b.name##Lazy().Damaged())                                           \
             return a.name##Lazy().Bytes() == b.name##Lazy().Bytes();                                        \
         return a.name() == b.name();                                                                        \
     },                                                                                                      \
     [](const TBQItem& i) {                                                                                  \
         if (i.name##Lazy().Damaged()) rtl::Raise(i.name##Lazy().Damage());                                  \
     },                                                                                                      \
     [](const TBQItem& i, std::string& out) { i.name##Lazy().AppendBytes(out); },                            \
     [](const TBQItem& i) { return i.name##Lazy().Damaged(); },                                              \
     [](const TBQItem& i) { return i.name##Lazy().DamageFound(); },                                          \
     [](const TBQItem& i) -> const std::string& { return i.name##Lazy().Damage(); }},
const TStreamColumn kStreams[] = {IODATA_BQ_STREAMS(IODATA_STREAM_COLUMN)};
#undef IODATA_STREAM_COLUMN
constexpr int kStreamCount = static_cast<int>(std::size(kStreams));

// The ID is column 0 and the 40 scalars are 1 to 40, so the streams begin at 41.
constexpr int kFirstStream = 1 + kScalarCount; // column index of the first stream
// Image columns of the place of a row (the parent index's columns besides ID).
constexpr int kParentIDColumn = 1;
// Both positions are fixed numbers, while kScalars decides the real order. The table's constructor
// compares the two before it prepares the statement that depends on them.
constexpr int kSeqColumn = 2;

std::string ColumnList() {
    std::string s = "ID";
    for (auto& c : kScalars)
        s += std::string(",") + c.Name;
    for (auto& c : kStreams)
        s += std::string(",") + c.Name;
    return s;
}

// For n = 3 this gives "?1,?2,?3". The numbers are explicit, so a value is bound by its column's
// place and not by the order of the Bind calls.
std::string Placeholders(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += (i > 1 ? ",?" : "?") + std::to_string(i);
    return s;
}

// Position of a column in a row image: "ParentID" gives 1, "Quantity" 11, a name found in neither
// table -1. The map is built on the first call; its keys point into the static tables and stay
// valid.
int ColumnIndexOf(std::string_view name) {
    static const std::unordered_map<std::string_view, int> index = [] {
        std::unordered_map<std::string_view, int> m;
        for (int i = 0; i < kScalarCount; ++i)
            m.emplace(kScalars[i].Name, 1 + i);
        for (int i = 0; i < kStreamCount; ++i)
            m.emplace(kStreams[i].Name, kFirstStream + i);
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

// "UPDATE BQItem SET a=?2, b=?3 WHERE ID=?1" for a fixed list of column names.
std::string UpdateSQL(std::initializer_list<const char*> cols) {
    std::string s = "UPDATE BQItem SET ";
    // ?1 is reserved for the ID in the WHERE clause, so the set columns are numbered from 2.
    int i = 2;
    for (const char* c : cols) {
        if (i > 2) s += ",";
        s += std::string(c) + "=?" + std::to_string(i++);
    }
    return s + " WHERE ID=?1";
}

// The order of these names fixes both the SQL parameters and the image columns. WritePartial binds
// the k-th name to parameter k+1, so CostCalc, the sixth, is ?7. Statement and column list must
// come from the same name list.
const std::initializer_list<const char*> kCalcColumns = {"Quantity",  "Price",    "Total",      "Rate",
                                                         "CostSysID", "CostCalc", "RatAddiFee", "Express"};
const std::initializer_list<const char*> kQtyColumns = {"Quantity", "Express"};
const std::initializer_list<const char*> kCodeSeqColumns = {"CodeSeq"};
const std::initializer_list<const char*> kSeqColumns = {"Seq"};
const std::initializer_list<const char*> kRelationColumns = {"Relations"};

// Keeps the order of the names, which WritePartial relies on. A name must exist in a column table,
// because the -1 for an unknown one is not filtered out here.
std::vector<int> ImageColumnsOf(std::initializer_list<const char*> names) {
    std::vector<int> cols;
    for (const char* name : names)
        cols.push_back(ColumnIndexOf(name));
    return cols;
}
// The image columns of each partial save, found once.
const std::vector<int>& CalcImageColumns() {
    static const std::vector<int> cols = ImageColumnsOf(kCalcColumns);
    return cols;
}
const std::vector<int>& QtyImageColumns() {
    static const std::vector<int> cols = ImageColumnsOf(kQtyColumns);
    return cols;
}
const std::vector<int>& CodeSeqImageColumns() {
    static const std::vector<int> cols = ImageColumnsOf(kCodeSeqColumns);
    return cols;
}
const std::vector<int>& SeqImageColumns() {
    static const std::vector<int> cols = ImageColumnsOf(kSeqColumns);
    return cols;
}
const std::vector<int>& RelationImageColumns() {
    static const std::vector<int> cols = ImageColumnsOf(kRelationColumns);
    return cols;
}

constexpr char kRecordTag[4] = {'B', 'Q', 'I', 'T'};
constexpr std::int32_t kRecordVersion = 1;
// The next free ID is stored under this key: AllocateID writes it, and the constructor reads it
// back.
const char* const kCounterKey = "NextID.BQItem";

} // namespace

// ---- schema -----------------------------------------------------------------------------

// Column types follow the members: text, integer, real; streams are BLOBs.
std::string BQItemSchemaSQL() {
    // IF NOT EXISTS leaves a table that is already there as it is, so its columns may stand in
    // another order than here. The constructor checks for that before it relies on row images.
    std::string s = "CREATE TABLE IF NOT EXISTS BQItem(ID TEXT PRIMARY KEY NOT NULL";
    for (auto& c : kScalars) {
        s += std::string(",") + c.Name;
        std::visit(
            [&](auto m) {
                using M = decltype(m);
                if constexpr (std::is_same_v<M, std::string TBQItem::*>)
                    s += " TEXT NOT NULL DEFAULT ''";
                else if constexpr (std::is_same_v<M, double TBQItem::*>)
                    s += " REAL NOT NULL DEFAULT 0";
                else
                    s += " INTEGER NOT NULL DEFAULT 0";
            },
            c.Field);
    }
    for (auto& c : kStreams)
        s += std::string(",") + c.Name + " BLOB";
    // The index has the same columns as the ORDER BY of LoadAll. It also makes a change of
    // ParentID or Seq dearer than other changes, which is why UpdateInPlace exists.
    s += ");CREATE INDEX IF NOT EXISTS BQItemByParent ON BQItem(ParentID, Seq, ID);";
    return s;
}

// ---- TBQItem ----------------------------------------------------------------------------

TBQItem::TBQItem(TBQItemTable* table) : TIoObject(table) {}

// Null when the item has no table or one of another type; Save then answers false without a
// message.
TBQItemTable* TBQItem::ItemTable() const {
    return dynamic_cast<TBQItemTable*>(Table());
}

bool TBQItem::Damaged() const {
    // Each stream asked in turn, without a call through the column table: the recalculation
    // asks this of every row it sums.
#define IODATA_STREAM_DAMAGED(name, type)                                                                    \
    if (name##_.Damaged()) return true;
    IODATA_BQ_STREAMS(IODATA_STREAM_DAMAGED)
#undef IODATA_STREAM_DAMAGED
    return false;
}

// The cheap question, asked before saves: a stream not decoded yet is not examined, so a save need
// not decode what nobody has looked at.
bool TBQItem::DamageFound() const {
    for (auto& c : kStreams)
        if (c.DamageFound(*this)) return true;
    return false;
}

// Reports the first damaged stream in column order, decoding as it goes. An empty result, which
// tests as false, means that no stream is damaged.
TBQItemDamage TBQItem::Damage() const {
    for (auto& c : kStreams)
        if (c.Damaged(*this)) return {c.Name, c.What, c.Damage(*this)};
    return {};
}

namespace {
// "bill item 7 (010101001001 平整场地): the stream resource usage (ResUsage) is damaged: <why>"
std::string DamagedItemText(const TBQItem& item, const TBQItemDamage& d) {
    // A row without a code shows its name alone, without a leading space. With neither code nor
    // name the brackets are left out too: "bill item 7: the stream ...".
    std::string label = item.Code;
    if (!item.Name.empty()) label += (label.empty() ? "" : " ") + item.Name;
    return "bill item " + item.ID + (label.empty() ? "" : " (" + label + ")") + ": the stream " + d.What +
           " (" + d.Stream + ") is damaged: " + d.Message;
}
} // namespace

bool TBQItem::Save(int) {
    TBQItemTable* t = ItemTable();
    return t && t->SaveItem(*this);
}

std::string TBQItem::ToBytes() const {
    // Refused here because DecodeRecord validates each stream and would reject the copy later,
    // when the source may be gone.
    if (TBQItemDamage d = Damage()) rtl::Raise("cannot copy " + DamagedItemText(*this, d));
    TByteWriter w;
    // Writes tag, version, ID, scalar count, scalars, stream count, streams. DecodeRecord reads in
    // exactly this order, so the two must change together, along with kRecordVersion when the
    // layout changes.
    w.Raw(std::string_view(kRecordTag, 4));
    w.Int32(kRecordVersion);
    w.Str(ID);
    w.Int32(kScalarCount);
    for (auto& c : kScalars) {
        std::visit(
            [&](auto m) {
                using M = decltype(m);
                if constexpr (std::is_same_v<M, std::string TBQItem::*>)
                    w.Str(this->*m);
                else if constexpr (std::is_same_v<M, double TBQItem::*>)
                    w.Double(this->*m);
                else if constexpr (std::is_same_v<M, int TBQItem::*>)
                    w.Int32(this->*m);
                else
                    w.Bool(this->*m);
            },
            c.Field);
    }
    w.Int32(kStreamCount);
    for (auto& c : kStreams)
        w.Str(c.Bytes(*this));
    return w.Take();
}

namespace {
// Decodes a record into `item`; returns the number of bytes used.
std::size_t DecodeRecord(std::string_view bytes, TBQItem& item) {
    // Fills the item as it reads, so a failure halfway leaves it partly filled. The callers
    // therefore pass a fresh item and move it over their own only on success.
    TByteReader r(bytes, "bill item record");
    if (r.Raw(4) != std::string_view(kRecordTag, 4)) r.Fail("wrong tag");
    r.ExpectVersion(kRecordVersion);
    item.ID = r.Str();
    // The fields carry no names, only their order. A differing count would shift the values after
    // it into wrong members, so it is refused.
    if (r.Int32() != kScalarCount) r.Fail("unexpected number of fields");
    for (auto& c : kScalars) {
        std::visit(
            [&](auto m) {
                using M = decltype(m);
                if constexpr (std::is_same_v<M, std::string TBQItem::*>)
                    item.*m = r.Str();
                else if constexpr (std::is_same_v<M, double TBQItem::*>)
                    item.*m = r.Double();
                else if constexpr (std::is_same_v<M, int TBQItem::*>)
                    item.*m = r.Int32();
                else
                    item.*m = r.Bool();
            },
            c.Field);
    }
    if (r.Int32() != kStreamCount) r.Fail("unexpected number of streams");
    for (auto& c : kStreams) {
        c.SetRaw(item, r.Str());
        // Decodes at once, so bad bytes fail the whole record. ReadRow does the opposite and
        // accepts them, so that a stored row with a damaged stream can still be loaded.
        c.Validate(item);
    }
    return r.Position();
}
} // namespace

void TBQItem::FromBytes(std::string_view bytes) {
    TBQItem fresh(ItemTable());
    std::size_t used = DecodeRecord(bytes, fresh);
    // The bytes must be exactly one record. This check stands before the move, so the item keeps
    // its old content here as well.
    if (used != bytes.size()) rtl::Raise("corrupt bill item record: trailing bytes");
    *this = std::move(fresh);
}

void TBQItem::SaveToStream(rtl::TStream& target) const {
    target.WriteBytes(ToBytes());
}

void TBQItem::LoadFromStream(rtl::TStream& source) {
    // The source may hold more after the record, so DecodeRecord hands back how many bytes it used
    // and no check for trailing bytes is made here.
    TBQItem fresh(ItemTable());
    DecodeFromTStream(source, "bill item record",
                      [&](std::string_view bytes) { return DecodeRecord(bytes, fresh); });
    *this = std::move(fresh);
}

// The ID counts as data, so a copy under a new ID is different. Doubles are compared exactly,
// without tolerance. Streams come last, as comparing them may mean decoding them.
bool TBQItem::SameData(const TBQItem& o) const {
    if (ID != o.ID) return false;
    for (auto& c : kScalars) {
        bool same = std::visit([&](auto m) { return this->*m == o.*m; }, c.Field);
        if (!same) return false;
    }
    for (auto& c : kStreams)
        if (!c.Same(*this, o)) return false;
    return true;
}

// ---- TBQItemTable -----------------------------------------------------------------------

TBQItemTable::TBQItemTable(TIoModule& module) : TIoTable(module, "BQItem", kTableClass) {
    sqlite3* db = module.Db();
    std::string cols = ColumnList();
    int n = 1 + kScalarCount + kStreamCount;
    // Used after an update that touched no row. OR REPLACE keeps it from failing should a row with
    // the same ID exist after all.
    insert_ = std::make_unique<TStatement>(db, "INSERT OR REPLACE INTO BQItem(" + cols + ") VALUES(" +
                                                   Placeholders(n) + ")");
    {
        std::string set;
        // The ID is ?1 and ParentID ?2, the numbering of the insert above. That is why BindRow and
        // BindImage can fill either statement in the same way.
        int p = 2;
        for (auto& c : kScalars)
            set += (set.empty() ? "" : ",") + std::string(c.Name) + "=?" + std::to_string(p++);
        for (auto& c : kStreams)
            set += "," + std::string(c.Name) + "=?" + std::to_string(p++);
        updateAll_ = std::make_unique<TStatement>(db, "UPDATE BQItem SET " + set + " WHERE ID=?1");
        // The same update without ParentID and Seq, its parameters numbered without a gap: Kind
        // becomes ?2 and SubType ?3. UpdateInPlace counts in step with this.
        set.clear();
        p = 2;
        for (auto& c : kScalars)
            if (ColumnIndexOf(c.Name) != kParentIDColumn && ColumnIndexOf(c.Name) != kSeqColumn)
                set += (set.empty() ? "" : ",") + std::string(c.Name) + "=?" + std::to_string(p++);
        for (auto& c : kStreams)
            set += "," + std::string(c.Name) + "=?" + std::to_string(p++);
        // Prepared only when the fixed positions match kScalars. Otherwise the pointer stays null,
        // UpdateInPlace answers false and the full update does the work.
        if (ColumnIndexOf("ParentID") == kParentIDColumn && ColumnIndexOf("Seq") == kSeqColumn)
            updateInPlace_ = std::make_unique<TStatement>(db, "UPDATE BQItem SET " + set + " WHERE ID=?1");
    }
    selectOne_ = std::make_unique<TStatement>(db, "SELECT " + cols + " FROM BQItem WHERE ID=?1");
    selectAll_ =
        std::make_unique<TStatement>(db, "SELECT " + cols + " FROM BQItem ORDER BY ParentID, Seq, ID");
    delete_ = std::make_unique<TStatement>(db, "DELETE FROM BQItem WHERE ID=?1");
    count_ = std::make_unique<TStatement>(db, "SELECT COUNT(*) FROM BQItem");
    updateSeq_ = std::make_unique<TStatement>(db, UpdateSQL(kSeqColumns));
    updateRelation_ = std::make_unique<TStatement>(db, UpdateSQL(kRelationColumns));
    updateCalc_ = std::make_unique<TStatement>(db, UpdateSQL(kCalcColumns));
    updateQty_ = std::make_unique<TStatement>(db, UpdateSQL(kQtyColumns));
    updateCodeSeq_ = std::make_unique<TStatement>(db, UpdateSQL(kCodeSeqColumns));
    // Finds the rows at any depth below ?1. UNION drops IDs already found, so the search ends even
    // when parents form a ring, and the ID<>?1 tests keep the starting row out of the result.
    subtree_ = std::make_unique<TStatement>(
        db,
        "WITH RECURSIVE Sub(ID) AS (SELECT ID FROM BQItem WHERE ParentID=?1 AND ID<>?1 "
        "UNION SELECT b.ID FROM BQItem b JOIN Sub ON b.ParentID=Sub.ID WHERE b.ID<>?1) SELECT ID FROM Sub");
    PrepareImageStatements();
    {
        // Images made from an item follow the column tables, while images read from the database
        // follow the stored table. They can be compared only when both orders agree; otherwise
        // WriteWhole takes the plain path and no loaded row is kept as an image.
        std::vector<std::string> cols{"ID"};
        for (auto& c : kScalars)
            cols.emplace_back(c.Name);
        for (auto& c : kStreams)
            cols.emplace_back(c.Name);
        imageInColumnOrder_ = cols == ImageColumns();
    }

    // Looks only at IDs made of digits alone: the first pattern wants a leading digit, the second
    // rules out any other character. "12" counts, "12a" and an empty ID do not.
    TStatement maxID(db, "SELECT MAX(CAST(ID AS INTEGER)) FROM BQItem WHERE ID GLOB '[0-9]*' AND "
                         "ID NOT GLOB '*[^0-9]*'");
    std::int64_t highest = maxID.Step() ? maxID.Int(0) : 0;
    // The counter guards IDs of deleted rows against reuse, the highest stored ID guards against a
    // counter that lags. Highest 41 with counter 45 gives 45; highest 41 with counter 30 gives 42;
    // an empty table without a counter starts at 1.
    nextID_ = std::max<std::int64_t>({1, highest + 1, module.ReadCounter(kCounterKey)});
}

TBQItemTable::~TBQItemTable() = default;

std::string TBQItemTable::AllocateID() {
    // Counts up in memory before the counter is stored, so a number is spent even when
    // WriteCounter throws. With nextID_ at 42 the ID is 42 and 43 is stored.
    std::int64_t id = nextID_++;
    Module().WriteCounter(kCounterKey, nextID_);
    return std::to_string(id);
}

// Gives the item an ID but writes no row; that happens at the first save. A counter that cannot be
// stored is reported through Fail, and the item is still returned: the spent number is nextID_ -
// 1.
std::unique_ptr<TBQItem> TBQItemTable::NewItem() {
    auto item = std::make_unique<TBQItem>(this);
    try {
        item->ID = AllocateID();
        KeepNoRow(item->ID); // fresh: never stored
    } catch (const rtl::EPlatformError& e) {
        // The ID stays unique for this session even when the counter could not be stored.
        Module().Fail(std::string("cannot store the ID counter: ") + e.what());
        item->ID = std::to_string(nextID_ - 1);
    }
    return item;
}

// Parameter numbers are the image column plus one: the ID at 1, scalars at 2 to 41, streams from
// 42. It fits updateAll_ and insert_, but not updateInPlace_, which lacks two columns.
void TBQItemTable::BindRow(TStatement& st, const TBQItem& item) {
    st.Bind(1, std::string_view(item.ID));
    int i = 2;
    for (auto& c : kScalars) {
        std::visit(
            [&](auto m) {
                using M = decltype(m);
                if constexpr (std::is_same_v<M, std::string TBQItem::*>)
                    st.Bind(i, std::string_view(item.*m));
                else if constexpr (std::is_same_v<M, double TBQItem::*>)
                    st.Bind(i, item.*m);
                else if constexpr (std::is_same_v<M, int TBQItem::*>)
                    st.Bind(i, item.*m);
                else
                    st.Bind(i, item.*m ? 1 : 0);
            },
            c.Field);
        ++i;
    }
    for (auto& c : kStreams)
        st.BindBlob(i++, c.Bytes(item));
}

// Expects a statement that stands on a row selected with ColumnList. Result columns count from 0,
// parameters from 1, so the scalars start at 1 here and at 2 in BindRow. Streams are taken over as
// raw bytes and not validated.
void TBQItemTable::ReadRow(TStatement& st, TBQItem& item) {
    item.ID = std::string(st.Text(0));
    int i = 1;
    for (auto& c : kScalars) {
        std::visit(
            [&](auto m) {
                using M = decltype(m);
                if constexpr (std::is_same_v<M, std::string TBQItem::*>)
                    item.*m = std::string(st.Text(i));
                else if constexpr (std::is_same_v<M, double TBQItem::*>)
                    item.*m = st.Float(i);
                else if constexpr (std::is_same_v<M, int TBQItem::*>)
                    item.*m = static_cast<int>(st.Int(i));
                else
                    item.*m = st.Int(i) != 0;
            },
            c.Field);
        ++i;
    }
    for (auto& c : kStreams)
        c.SetRaw(item, st.Blob(i++));
}

// Makes one cell of the row image. Its form must match the cell that ImageOfRow makes from the
// stored value, or an unchanged row would look changed and be written again.
void TBQItemTable::AppendCell(const TBQItem& item, int col, TRowImage& image) const {
    if (col == 0) {
        image.AddText(item.ID);
        return;
    }
    if (col >= kFirstStream) {
        // The stream writes straight into the image's buffer between BeginBlob and EndBlob, which
        // saves a temporary string for each stream.
        std::size_t start = image.BeginBlob();
        kStreams[col - kFirstStream].Append(item, image.Buffer());
        image.EndBlob(start);
        return;
    }
    // The ID takes column 0, so the scalar index is one lower: column 11 is kScalars[10],
    // Quantity.
    std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, std::string TBQItem::*>)
                image.AddText(item.*m);
            else if constexpr (std::is_same_v<M, double TBQItem::*>)
                image.AddBoundFloat(item.*m);
            else if constexpr (std::is_same_v<M, int TBQItem::*>)
                image.AddInt(item.*m);
            else
                image.AddInt(item.*m ? 1 : 0);
        },
        kScalars[col - 1].Field);
}

void TBQItemTable::MakeImage(const TBQItem& item, TRowImage& image) const {
    image.Clear();
    image.Reserve(2048);
    for (int col = 0; col < kFirstStream + kStreamCount; ++col)
        AppendCell(item, col, image);
}

// ---- images kept in memory ----------------------------------------------------------------

const TRowImage* TBQItemTable::KeptImage(std::string_view id) const {
    // There are three answers. Null means nothing is known of the row, or images are not kept; an
    // empty image means the row is known not to exist; a filled one is the row as stored. Callers
    // must tell the first two apart.
    return KeepsImages() ? images_.Find(id) : nullptr;
}

TRowImage* TBQItemTable::KeptImageSlot(std::string_view id) {
    return KeepsImages() ? images_.Find(id) : nullptr;
}

void TBQItemTable::KeepImage(std::string_view id, TRowImage image) {
    if (!KeepsImages()) return;
    images_.Put(id, std::move(image));
}

void TBQItemTable::KeepNoRow(std::string_view id) {
    KeepImage(id, TRowImage());
}

// Returns the row to "not known", so the next ReadImage asks the database. KeepNoRow instead
// records that there is no row.
void TBQItemTable::ForgetImage(std::string_view id) {
    images_.Erase(id);
}

void TBQItemTable::KeepRowImage(TStatement& st, std::string_view id) {
    if (!KeepsImages()) return;
    // Kept for every row of the bill: exactly as large as the row.
    const int n = ImageColumnCount();
    // Adds up the image's size before building it: one byte a cell, plus 8 for a number, or plus 4
    // and the content for text and blobs. An integer takes 9 bytes, a text of 12 bytes 17, a NULL
    // 1.
    std::size_t bytes = 0;
    for (int c = 0; c < n; ++c) {
        const int type = st.ColumnType(c);
        bytes += 1;
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            bytes += 8;
        else if (type == SQLITE_TEXT || type == SQLITE_BLOB)
            bytes += 4 + static_cast<std::size_t>(sqlite3_column_bytes(st.Handle(), c));
    }
    TRowImage image;
    image.Reserve(bytes);
    ImageOfRow(st, n, image);
    KeepImage(id, std::move(image));
}

// A kept image answers without a query, also when it says that there is no row. After a query the
// result is kept either way, so a missing row is not looked up twice.
bool TBQItemTable::ReadImage(std::string_view id, TRowImage& image) {
    if (const TRowImage* kept = KeptImage(id)) {
        image = *kept;
        return !kept->Empty();
    }
    const bool stored = TIoTable::ReadImage(id, image);
    if (KeepsImages()) KeepImage(id, stored ? image : TRowImage());
    return stored;
}

void TBQItemTable::WriteImage(std::string_view id, const TRowImage* image) {
    // The database comes first: when this throws, the kept image still describes the row as it
    // was.
    TIoTable::WriteImage(id, image);
    KeepImage(id, image ? *image : TRowImage());
}

void TBQItemTable::RestoreImage(std::string_view id, const TRowImage* image, bool rowExists) {
    // A row that keeps its place is rewritten without touching the parent index, and its
    // kept image takes the bytes in its own buffer.
    TRowImage* kept = image && rowExists ? KeptImageSlot(id) : nullptr;
    // The column count is checked because UpdateInPlace binds the image's cells one by one to a
    // statement made for a full row. If the place changed or no row was updated, the general
    // restore below takes over.
    if (kept && !kept->Empty() && image->ColumnCount() == ImageColumnCount() &&
        UpdateInPlace(*kept, *image)) {
        kept->Assign(image->Bytes(), image->ColumnCount());
        return;
    }
    TIoTable::RestoreImage(id, image, rowExists);
    KeepImage(id, image ? *image : TRowImage());
}

void TBQItemTable::DeleteStored() {
    images_.Clear();
    TIoTable::DeleteStored();
}

bool TBQItemTable::ImageOf(const TBQItem& item, TRowImage& image) const {
    // False tells the caller that no image can be made from the item, because the stored columns
    // stand in another order.
    if (!imageInColumnOrder_) return false;
    MakeImage(item, image);
    return true;
}

// Writes every column. A row that would be written as it is stored is not written at all;
// inside a group the image the write produced becomes the change's after image.
bool TBQItemTable::WriteWhole(TBQItem& item) {
    if (!imageInColumnOrder_) {
        // The plain path, without images. RecordBefore has to come before the write, while the old
        // row can still be read. An update that changes no row means that there is none, and the
        // insert follows.
        Module().RecordBefore(*this, item.ID);
        BindRow(*updateAll_, item);
        if (updateAll_->Exec() == 0) {
            BindRow(*insert_, item);
            insert_->Exec();
        }
        RowWritten(item.ID);
        return true;
    }
    // scratch_ is shared with WritePartial and Unchanged and reused to save allocations. Its
    // content lasts only until the next of them runs.
    TRowImage& image = scratch_;
    MakeImage(item, image);
    TRowImage* kept = KeptImageSlot(item.ID);
    if (kept && !kept->Empty() && *kept == image) {
        // Nothing to write; a failed group still refuses the save.
        if (Module().GroupFailed()) Module().RecordBefore(*this, item.ID);
        return true;
    }
    TIoUndoChange* change = Module().RecordBefore(*this, item.ID, kept);
    // No image is kept, but the open change may know the stored row: StoredAs says whether it
    // equals its Before or its After. If that already matches the item, the write is skipped and
    // the change is only completed.
    if (!kept && change && change->StoredAs != srUnknown) {
        bool before = change->StoredAs == srBefore;
        bool stored = before ? change->HadBefore : change->HasAfter;
        const TRowImage& current = before ? change->Before : change->After;
        if (stored && current == image) {
            // The group has not altered this row so far, so its state afterwards is the state
            // before.
            if (before) change->After = change->Before;
            change->HasAfter = true;
            change->AfterKnown = true;
            return true;
        }
    }
    // A write that fails leaves the row, and the image kept of it, as they were (a group
    // that fails is rolled back whole, and its images forgotten).
    if (!kept || kept->Empty() || !UpdateInPlace(*kept, image)) {
        // Reached for a row that is new, has moved to another place or has no kept image. It sets
        // ParentID and Seq too, and inserts when nothing was there to update.
        BindImage(*updateAll_, image, false);
        if (updateAll_->Exec() == 0) {
            BindImage(*insert_, image, false);
            insert_->Exec();
        }
    }
    RowWritten(item.ID);
    if (change) {
        // With the before image left out of the change, the difference is taken from the kept
        // image. That must happen before the kept image is overwritten below. With a before image
        // the new one is packed against it; otherwise, as for a new row, it is stored whole.
        if (change->BeforeOmitted) {
            change->PackBetween(*kept, image);
        } else if (change->HadBefore && KeepsImages()) {
            change->PackAgainst(image);
        } else {
            change->After = image;
            change->HasAfter = true;
            change->AfterKnown = true;
        }
    }
    // References into the kept images stay valid while rows are added to them. Copied into
    // the kept image's buffer (or one of the row's size), so that the scratch buffer stays.
    if (kept) {
        kept->Assign(image.Bytes(), image.ColumnCount());
    } else {
        TRowImage copy;
        copy.Assign(image.Bytes(), image.ColumnCount());
        KeepImage(item.ID, std::move(copy));
    }
    return true;
}

// A stored row whose place (parent and sequence) stays is rewritten without them, so that
// SQLite leaves the parent index alone. False when the place changes or no row was updated.
bool TBQItemTable::UpdateInPlace(const TRowImage& stored, const TRowImage& image) {
    // Compares two columns from kParentIDColumn on, which are ParentID and Seq. If either differs,
    // the parent index has to change and the full update is needed.
    if (!updateInPlace_ || !stored.SameColumns(image, kParentIDColumn, 2)) return false;
    int col = 0, p = 2;
    TStatement& st = *updateInPlace_;
    image.ForEach([&](const TRowImage::TCell& v) {
        // Two counters run side by side: col walks the image's cells, p the statement's
        // parameters. Column 0 is bound to ?1, columns 1 and 2 are passed over, column 3 goes to
        // ?2 and column 4 to ?3.
        const int c = col++;
        if (c == kParentIDColumn || c == kSeqColumn) return;
        const int i = c == 0 ? 1 : p++;
        BindCell(st, i, v);
    });
    return st.Exec() > 0;
}

// Writes the given columns of a row that exists. False means that no row was there to update, and
// the caller decides whether to write it whole; true also covers a row that already holds these
// values. Database errors come out as exceptions.
bool TBQItemTable::WritePartial(TBQItem& item, TStatement& st, const std::vector<int>& cols) {
    const TRowImage* kept = KeptImage(item.ID);
    if (kept && kept->Empty()) return false; // no row yet: written whole
    TRowImage& cells = scratch_;
    cells.Clear();
    if (kept) {
        for (int col : cols)
            AppendCell(item, col, cells);
        if (kept->SameCells(cols, cells)) {
            if (Module().GroupFailed()) Module().RecordBefore(*this, item.ID);
            return true;
        }
    }
    TIoUndoChange* change = Module().RecordBefore(*this, item.ID, kept);
    // RecordBefore may have read the row and kept it.
    kept = KeptImage(item.ID);
    // The cells are built here only if that was not done above; appending them twice would break
    // their match with cols.
    if (kept && !kept->Empty() && cells.Empty())
        for (int col : cols)
            AppendCell(item, col, cells);
    std::optional<TRowImage> after;
    // The row as it will be: the kept image with the given cells exchanged. Undo needs the full
    // row although only some columns are written.
    if (kept && !kept->Empty()) after = kept->Replaced(cols, cells);

    st.Bind(1, std::string_view(item.ID));
    int p = 2;
    for (int col : cols) {
        if (col >= kFirstStream) {
            st.BindBlob(p, kStreams[col - kFirstStream].Bytes(item));
        } else {
            std::visit(
                [&](auto m) {
                    using M = decltype(m);
                    if constexpr (std::is_same_v<M, std::string TBQItem::*>)
                        st.Bind(p, std::string_view(item.*m));
                    else if constexpr (std::is_same_v<M, bool TBQItem::*>)
                        st.Bind(p, item.*m ? 1 : 0);
                    else
                        st.Bind(p, item.*m);
                },
                kScalars[col - 1].Field);
        }
        ++p;
    }
    if (st.Exec() == 0) return false;
    if (after) {
        // Packing comes before the Assign below, because kept and slot are the same image and its
        // old content is needed here.
        if (change && change->BeforeOmitted)
            change->PackBetween(*kept, *after);
        else if (change && change->HadBefore)
            change->PackAgainst(*after);
        // In place: the kept image's buffer is reused.
        if (TRowImage* slot = KeptImageSlot(item.ID))
            slot->Assign(after->Bytes(), after->ColumnCount());
        else
            KeepImage(item.ID, std::move(*after));
    }
    return true;
}

// The single entry for saving one item. Refusals and database errors go to the module's Fail and
// answer false. The damage test decodes nothing; only the message for a damaged item does.
bool TBQItemTable::SaveItem(TBQItem& item) {
    if (item.Table() != this) {
        Module().Fail("cannot save bill item " + item.ID + ": it belongs to no table or to another one");
        return false;
    }
    if (item.ID.empty()) {
        Module().Fail("cannot save a bill item without ID");
        return false;
    }
    if (item.DamageFound()) {
        Module().Fail("cannot save " + DamagedItemText(item, item.Damage()) + "; the stored row is kept");
        return false;
    }
    try {
        bool partialSave = onlyCodeSeq_ || onlyBranchQty_ || onlyCalc_;
        if (!partialSave) return WriteWhole(item);
        bool done = false;
        // When several flags are set the first one wins: code sequence, then branch quantity, then
        // calculation. The others have no effect on this save.
        if (onlyCodeSeq_)
            done = WritePartial(item, *updateCodeSeq_, CodeSeqImageColumns());
        else if (onlyBranchQty_)
            done = WritePartial(item, *updateQty_, QtyImageColumns());
        else if (onlyCalc_)
            done = WritePartial(item, *updateCalc_, CalcImageColumns());
        // A record not yet stored is written whole.
        return done || WriteWhole(item);
    } catch (const rtl::EPlatformError& e) {
        Module().Fail("cannot save bill item " + item.ID + ": " + e.what());
        return false;
    }
}

bool TBQItemTable::Delete(TBQItem& item, int) {
    if (item.Table() != this) {
        Module().Fail("cannot delete bill item " + item.ID + ": it belongs to another table");
        return false;
    }
    // Removes just this one row; the rows below it stay unless DeleteChildren is called.
    return DeleteByID(item.ID);
}

bool TBQItemTable::DeleteByID(std::string_view id) {
    try {
        // Recording and erasing belong together, and Commit is reached only when both went
        // through. The order matters too: RecordBefore needs the row that EraseRow removes.
        TIoModule::TWriteScope scope(Module());
        Module().RecordBefore(*this, id);
        EraseRow(id);
        scope.Commit();
        return true;
    } catch (const rtl::EPlatformError& e) {
        Module().Fail("cannot delete bill item " + std::string(id) + ": " + e.what());
        return false;
    }
}

bool TBQItemTable::DeleteChildren(std::string_view parentID) {
    try {
        std::vector<std::string> ids;
        // The IDs are gathered in full before the first deletion, so the recursive query is not
        // still walking the table while its rows vanish. The parent itself is not among them.
        CollectSubtree(parentID, ids);
        TIoModule::TWriteScope scope(Module());
        for (auto& id : ids) {
            Module().RecordBefore(*this, id);
            EraseRow(id);
        }
        scope.Commit();
        return true;
    } catch (const rtl::EPlatformError& e) {
        Module().Fail("cannot delete the records below " + std::string(parentID) + ": " + e.what());
        return false;
    }
}

void TBQItemTable::EraseRow(std::string_view id) {
    // Forgotten before the deletion, so that a failing statement leaves "not known" and not a
    // wrong image. Once the deletion went through, the row is kept as known to be absent.
    ForgetImage(id);
    delete_->Bind(1, id).Exec();
    KeepNoRow(id);
}

void TBQItemTable::CollectSubtree(std::string_view parentID, std::vector<std::string>& ids) {
    // Resets the shared statement on each way out, exceptions included, so it does not stay open
    // and can be bound again.
    struct Reset {
        TStatement& s;
        ~Reset() { s.Reset(); }
    } reset{*subtree_};
    subtree_->Bind(1, parentID);
    while (subtree_->Step())
        ids.emplace_back(subtree_->Text(0));
}

// Answers 0 for an empty table and also after an error; the error is told apart only by the call
// to Fail.
int TBQItemTable::RecordCount() {
    try {
        int n = count_->Step() ? static_cast<int>(count_->Int(0)) : 0;
        count_->Reset();
        return n;
    } catch (const rtl::EPlatformError& e) {
        Module().Fail(e.what());
        return 0;
    }
}

bool TBQItemTable::Unchanged(const TBQItem& item, const std::vector<int>& cols) {
    const TRowImage* kept = KeptImage(item.ID);
    // False means "not known to be unchanged". It is also the answer in a failed group, so that
    // the save goes on to RecordBefore and is refused there and not silently passed.
    if (!kept || kept->Empty() || Module().GroupFailed()) return false;
    scratch_.Clear();
    for (int col : cols)
        AppendCell(item, col, scratch_);
    return kept->SameCells(cols, scratch_);
}

bool TBQItemTable::SaveSeq(const std::vector<TBQItem*>& items) {
    // Nothing to write: no statement at all, not even the batch's savepoint.
    if (std::all_of(items.begin(), items.end(),
                    [&](const TBQItem* it) { return !it || Unchanged(*it, SeqImageColumns()); }))
        return true;
    try {
        TIoModule::TWriteScope scope(Module());
        for (TBQItem* it : items) {
            if (!it) continue;
            // An item without a row is normally left alone, as its sequence number goes in with
            // its first whole save. It is written whole here only when KeptElsewhere answers true
            // for its ID.
            if (!WritePartial(*it, *updateSeq_, SeqImageColumns()) && KeptElsewhere(it->ID)) WriteWhole(*it);
        }
        scope.Commit();
        return true;
    } catch (const rtl::EPlatformError& e) {
        Module().Fail(std::string("cannot save sequence numbers: ") + e.what());
        return false;
    }
}

bool TBQItemTable::SaveRelation(TBQItem& item) {
    // Tests the whole item, not just Relations, because the save may end in WriteWhole, which
    // writes each stream.
    if (item.DamageFound()) {
        Module().Fail("cannot save the relations of " + DamagedItemText(item, item.Damage()) +
                      "; the stored row is kept");
        return false;
    }
    if (Unchanged(item, RelationImageColumns())) return true;
    try {
        TIoModule::TWriteScope scope(Module());
        if (!WritePartial(item, *updateRelation_, RelationImageColumns()) && KeptElsewhere(item.ID))
            WriteWhole(item);
        scope.Commit();
        return true;
    } catch (const rtl::EPlatformError& e) {
        Module().Fail("cannot save the relations of " + item.ID + ": " + e.what());
        return false;
    }
}

// Null stands for a missing row as well as for an error, which is also reported through Fail.
std::unique_ptr<TBQItem> TBQItemTable::LoadItem(std::string_view id) {
    try {
        selectOne_->Bind(1, id);
        if (!selectOne_->Step()) {
            selectOne_->Reset();
            return nullptr;
        }
        auto item = std::make_unique<TBQItem>(this);
        ReadRow(*selectOne_, *item);
        // Must run before the Reset, as it reads the row the statement stands on.
        if (imageInColumnOrder_) KeepRowImage(*selectOne_, item->ID);
        selectOne_->Reset();
        return item;
    } catch (const rtl::EPlatformError& e) {
        selectOne_->Reset();
        Module().Fail(e.what());
        return nullptr;
    }
}

// Hands each row to the sink, which becomes its owner, while the query is still open. IDs are
// text, so parent "10" comes before parent "9" and a row can arrive before its own parent. Unlike
// LoadItem, errors are passed on to the caller.
void TBQItemTable::LoadAll(const std::function<void(std::unique_ptr<TBQItem>)>& sink) {
    struct Reset {
        TStatement& s;
        ~Reset() { s.Reset(); }
    } reset{*selectAll_};
    while (selectAll_->Step()) {
        auto item = std::make_unique<TBQItem>(this);
        ReadRow(*selectAll_, *item);
        if (imageInColumnOrder_) KeepRowImage(*selectAll_, item->ID);
        sink(std::move(item));
    }
}

void TBQItemTable::DataRestored(const std::vector<std::string>& ids) {
    TIoTable::DataRestored(ids);
}

} // namespace iodata
