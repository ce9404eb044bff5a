/*
 * Keeps rows of optional strings in memory and gives access to them through a cursor and typed
 * fields. The dataset state decides where a field reads: from the edit buffer while editing or
 * inserting, otherwise from the record at the cursor. Field definitions come first, then Open;
 * Append or Edit fills the buffer, values are set, and Post stores them or Cancel drops them.
 * Moving the cursor, deleting or starting another edit posts a pending one first.
 */
#include "memtable/KbmMemTable.h"

#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "rtl/Utf8.h"

namespace memtable {
namespace {
// Value returns a reference, so an empty table needs a null that outlives the call.
const std::optional<std::string> kNull;
}

// ---------------------------------------------------------------------------------------------
// TFieldDefs

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
    // Names that differ only in ASCII case count as duplicates, as IndexOf and FindField ignore
    // it.
    if (IndexOf(name) >= 0) rtl::Raise("duplicate field name '" + name + "'");
    defs_.push_back({std::move(name), type, size, required});
    return defs_.back();
}

int TFieldDefs::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (rtl::SameTextAscii(defs_[static_cast<std::size_t>(i)].Name, name)) return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// TField

bool TField::IsNull() const {
    return !table_.Value(index_).has_value();
}
// Null reads as empty text; use IsNull to tell the two apart.
std::string TField::AsString() const {
    return table_.Value(index_).value_or(std::string());
}

void TField::SetAsString(std::string_view v) {
    std::string text(v);
    // Size limits characters, not bytes, and longer text is cut without an error: with Size 3,
    // "abcde" is stored as "abc". A Size of 0 means no limit.
    if (def_.DataType == ftString && def_.Size > 0 &&
        rtl::Utf8Length(text) > static_cast<std::size_t>(def_.Size))
        text = rtl::Utf8Copy(text, 0, static_cast<std::size_t>(def_.Size));
    table_.SetValue(index_, std::move(text));
}

std::int64_t TField::AsInteger() const {
    const std::string s = AsString();
    // Null, empty and blank values read as 0; other text that does not parse raises.
    if (rtl::Trim(s).empty()) return 0;
    const auto v = rtl::TryStrToInt(s);
    if (!v) rtl::Raise("'" + s + "' is not a valid integer value for field '" + def_.Name + "'");
    return *v;
}

void TField::SetAsInteger(std::int64_t v) {
    SetAsString(rtl::IntToStr(v));
}

double TField::AsFloat() const {
    const std::string s = AsString();
    if (rtl::Trim(s).empty()) return 0;
    const auto v = rtl::TryStrToFloat(s);
    if (!v) rtl::Raise("'" + s + "' is not a valid floating point value for field '" + def_.Name + "'");
    return *v;
}

void TField::SetAsFloat(double v) {
    SetAsString(rtl::FloatToStr(v));
}

void TField::Clear() {
    table_.SetValue(index_, std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// TkbmMemTable

TkbmMemTable::TkbmMemTable(vcl::TComponent* owner) : vcl::TComponent(owner) {}
TkbmMemTable::~TkbmMemTable() = default;

// Discards all records and rebuilds the fields, so TField pointers obtained earlier become
// invalid. A field's index is also its position in each record and in the buffer.
void TkbmMemTable::CreateTable() {
    if (Active()) rtl::Raise("cannot build the table of an open dataset");
    fields_.clear();
    records_.clear();
    for (int i = 0; i < fieldDefs_.Count(); ++i)
        fields_.push_back(std::unique_ptr<TField>(new TField(*this, fieldDefs_.Items(i), i)));
}

void TkbmMemTable::Open() {
    if (Active()) return;
    // Existing fields are kept, and with them the records, so closing and reopening loses no data.
    if (fields_.empty()) CreateTable();
    if (fields_.empty()) rtl::Raise("dataset has no fields");
    // Set before First, which raises on a closed dataset.
    state_ = dsBrowse;
    First();
}

// A pending edit is dropped, not posted; stored records stay.
void TkbmMemTable::Close() {
    buffer_.clear();
    state_ = dsInactive;
    eof_ = bof_ = true;
}

void TkbmMemTable::CheckActive() const {
    if (!Active()) rtl::Raise("cannot perform this operation on a closed dataset");
}

// Post may raise on an empty required field; the calling operation then stops before changing
// anything.
void TkbmMemTable::CheckBrowse() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) Post();
}

TField& TkbmMemTable::Fields(int i) {
    if (i < 0 || i >= FieldCount()) rtl::Raise("field index out of range: " + std::to_string(i));
    return *fields_[static_cast<std::size_t>(i)];
}

TField* TkbmMemTable::FindField(std::string_view name) {
    for (auto& f : fields_)
        if (rtl::SameTextAscii(f->FieldName(), name)) return f.get();
    return nullptr;
}

TField& TkbmMemTable::FieldByName(std::string_view name) {
    if (TField* f = FindField(name)) return *f;
    rtl::Raise("field '" + std::string(name) + "' not found");
}

// The reference points into the buffer or the record, so use it before the dataset changes.
const std::optional<std::string>& TkbmMemTable::Value(int field) const {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) return buffer_[static_cast<std::size_t>(field)];
    if (records_.empty()) return kNull;
    return records_[static_cast<std::size_t>(cursor_)][static_cast<std::size_t>(field)];
}

void TkbmMemTable::SetValue(int field, std::optional<std::string> v) {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) rtl::Raise("dataset not in edit or insert mode");
    buffer_[static_cast<std::size_t>(field)] = std::move(v);
}

// The new row lives only in the buffer until Post, and the cursor stays put, so Cancel returns to
// the previous record.
void TkbmMemTable::Append() {
    CheckBrowse();
    buffer_.assign(fields_.size(), std::nullopt);
    state_ = dsInsert;
    eof_ = bof_ = false;
}

void TkbmMemTable::Edit() {
    CheckBrowse();
    if (records_.empty()) rtl::Raise("cannot edit an empty dataset");
    // Works on a copy, so the stored record stays intact until Post.
    buffer_ = records_[static_cast<std::size_t>(cursor_)];
    state_ = dsEdit;
}

void TkbmMemTable::Post() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    for (const auto& f : fields_) {
        const auto& v = buffer_[static_cast<std::size_t>(f->Index())];
        // Null and empty text both fail. The raise comes before any change, so the buffer and
        // state survive and the caller can correct the value or cancel.
        if (f->Required() && (!v || v->empty()))
            rtl::Raise("field '" + f->FieldName() + "' must have a value");
    }
    if (state_ == dsInsert) {
        // New rows go to the end wherever the cursor was, and the cursor follows: after three
        // records, the new one is at index 3.
        records_.push_back(std::move(buffer_));
        cursor_ = static_cast<int>(records_.size()) - 1;
    } else {
        records_[static_cast<std::size_t>(cursor_)] = std::move(buffer_);
    }
    buffer_.clear();
    state_ = dsBrowse;
    eof_ = bof_ = false;
}

void TkbmMemTable::Cancel() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    buffer_.clear();
    state_ = dsBrowse;
    eof_ = bof_ = records_.empty();
}

void TkbmMemTable::Delete() {
    CheckBrowse();
    if (records_.empty()) return;
    records_.erase(records_.begin() + cursor_);
    // The cursor keeps its index and so lands on the following record. Deleting the last of three
    // (index 2) moves it to 1; deleting the only one leaves 0.
    if (cursor_ >= static_cast<int>(records_.size()))
        cursor_ = std::max(0, static_cast<int>(records_.size()) - 1);
    eof_ = bof_ = records_.empty();
}

void TkbmMemTable::First() {
    CheckBrowse();
    cursor_ = 0;
    bof_ = true;
    eof_ = records_.empty();
}

void TkbmMemTable::Last() {
    CheckBrowse();
    cursor_ = std::max(0, static_cast<int>(records_.size()) - 1);
    eof_ = true;
    bof_ = records_.empty();
}

// End of data is set only by a step beyond the last record, and the cursor stays on that record.
// With two records, the first Next moves to index 1 and the second sets eof_, so a loop until eof_
// visits both.
void TkbmMemTable::Next() {
    CheckBrowse();
    bof_ = false;
    if (cursor_ + 1 < static_cast<int>(records_.size()))
        ++cursor_;
    else
        eof_ = true;
}

void TkbmMemTable::Prior() {
    CheckBrowse();
    eof_ = false;
    if (cursor_ > 0)
        --cursor_;
    else
        bof_ = true;
}

// A closed dataset reports 0 even though it keeps its records; a row not yet posted is not
// counted.
int TkbmMemTable::RecordCount() const {
    return Active() ? static_cast<int>(records_.size()) : 0;
}

// Works on a closed dataset too and leaves it closed. A pending edit is dropped, and the fields
// stay.
void TkbmMemTable::EmptyTable() {
    buffer_.clear();
    records_.clear();
    cursor_ = 0;
    eof_ = bof_ = true;
    if (state_ == dsEdit || state_ == dsInsert) state_ = dsBrowse;
}

} // namespace memtable
