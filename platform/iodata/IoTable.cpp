/*
 * Moves whole table rows between SQLite and a compact byte image, so that a row can be compared,
 * patched and put back exactly as it was stored. An image holds the cells in the table's column
 * order, each a type byte followed by its value, and is walked from the front because cells vary
 * in size. PrepareImageStatements has to run before rows are read or written by image: it builds
 * the statements and learns the column count and the place of ID that the binding relies on.
 * Attached in-memory trees are not owned; they are told when rows are restored and when the table
 * goes away.
 */
#include "iodata/IoTable.h"

#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "iodata/IoStatement.h"

#include "rtl/Error.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace iodata {

TIoTable::TIoTable(TIoModule& module, const char* sqlName, TIoTableClass cls)
    : module_(module), sqlName_(sqlName), class_(cls) {}

TIoTable::~TIoTable() {
    // Trees still attached hold a link to this table, so they are told before it disappears.
    for (TIoMemTree* t : trees_)
        t->TableGone();
}

// ---- TRowImage ----------------------------------------------------------------------

namespace {
void PutCellHeader(std::string& d, TRowImage::TCellType t) {
    d.push_back(static_cast<char>(t));
}
template <typename T> void PutNative(std::string& d, T v) {
    // Copied in the machine's own byte order and without alignment, so readers must use memcpy too
    // and an image suits only the same kind of machine.
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    d.append(b, sizeof(T));
}
} // namespace

void TRowImage::AddNull() {
    PutCellHeader(data_, ctNull);
    ++count_;
}
void TRowImage::AddInt(std::int64_t v) {
    PutCellHeader(data_, ctInt);
    PutNative(data_, v);
    ++count_;
}
void TRowImage::AddFloat(double v) {
    PutCellHeader(data_, ctFloat);
    PutNative(data_, v);
    ++count_;
}
// A text cell is the type byte, a 4-byte length and the bytes without a terminator: "abc" takes 1
// + 4 + 3 = 8 bytes. The size is checked first, so a refused value leaves the image unchanged.
void TRowImage::AddText(std::string_view v) {
    if (v.size() > 0xFFFFFFFFu) rtl::Raise("value too large for a row image");
    PutCellHeader(data_, ctText);
    PutNative(data_, static_cast<std::uint32_t>(v.size()));
    data_.append(v);
    ++count_;
}
void TRowImage::AddBoundBlob(std::string_view v) {
    // Mirrors TStatement::BindBlob, which binds empty bytes as NULL, so the image equals the row
    // that such a write stores.
    if (v.empty())
        AddNull();
    else
        AddBlob(v);
}
void TRowImage::AddBlob(std::string_view v) {
    if (v.size() > 0xFFFFFFFFu) rtl::Raise("value too large for a row image");
    PutCellHeader(data_, ctBlob);
    PutNative(data_, static_cast<std::uint32_t>(v.size()));
    data_.append(v);
    ++count_;
}
// Opens a blob whose size is not known yet: a zero length is written as a placeholder, and
// whatever is appended to data_ until EndBlob becomes its content. No other cell may be added in
// between. The answer is the offset of the type byte, which EndBlob needs.
std::size_t TRowImage::BeginBlob() {
    std::size_t start = data_.size();
    PutCellHeader(data_, ctBlob);
    PutNative(data_, std::uint32_t{0});
    ++count_;
    return start;
}
void TRowImage::EndBlob(std::size_t start) {
    // The 5 bytes are the type byte and the length field. With start 10 and a buffer of 35 bytes,
    // the blob has 20.
    std::size_t n = data_.size() - start - 5;
    if (n == 0) {
        data_.resize(start); // no bytes: NULL, as an empty blob is bound
        PutCellHeader(data_, ctNull);
        return;
    }
    if (n > 0xFFFFFFFFu) rtl::Raise("value too large for a row image");
    auto len = static_cast<std::uint32_t>(n);
    std::memcpy(data_.data() + start + 1, &len, 4);
}

// Answers one offset more than the cells walked, the last being the end of the final cell, so cell
// i spans starts[i] to starts[i + 1]. An integer, a NULL and the text "ab" give 0, 9, 10, 17. A
// negative or too large count means all cells.
std::vector<std::size_t> TRowImage::CellStarts(int cells) const {
    const int n = cells < 0 || cells > count_ ? count_ : cells;
    std::vector<std::size_t> starts;
    starts.reserve(static_cast<std::size_t>(n) + 1);
    std::size_t p = 0;
    for (int i = 0; i < n; ++i) {
        starts.push_back(p);
        switch (static_cast<TCellType>(static_cast<unsigned char>(data_[p++]))) {
        case ctInt:
        case ctFloat:
            p += 8;
            break;
        case ctText:
        case ctBlob: {
            std::uint32_t n;
            std::memcpy(&n, data_.data() + p, 4);
            p += 4 + n;
            break;
        }
        // A NULL has no bytes after its type.
        default:
            break;
        }
    }
    starts.push_back(p);
    return starts;
}

namespace {
// Bytes of the cell starting at p (its type byte included).
std::size_t CellSize(const char* p) {
    switch (static_cast<TRowImage::TCellType>(static_cast<unsigned char>(*p))) {
    case TRowImage::ctInt:
    case TRowImage::ctFloat:
        return 9;
    case TRowImage::ctText:
    case TRowImage::ctBlob: {
        std::uint32_t n;
        std::memcpy(&n, p + 1, 4);
        return 5 + n;
    }
    default:
        return 1;
    }
}
} // namespace

// Compares the columns named in cols, in strictly rising order, with cells, which holds one cell
// for each of them. The comparison is by bytes, type included: integer 1 and float 1.0 differ, and
// so do 0.0 and -0.0.
bool TRowImage::SameCells(const std::vector<int>& cols, const TRowImage& cells) const {
    if (cells.count_ != static_cast<int>(cols.size())) return false;
    if (cols.empty()) return true;
    if (cols.back() >= count_) return false;
    // One walk over both buffers, no offsets table: this runs for every calc-only save.
    const char* a = data_.data();
    const char* b = cells.data_.data();
    int col = 0;
    for (std::size_t k = 0; k < cols.size(); ++k) {
        if (cols[k] < 0 || (k > 0 && cols[k] <= cols[k - 1])) return false;
        for (; col < cols[k]; ++col)
            a += CellSize(a);
        const std::size_t n = CellSize(a);
        // Sizes are compared first, so memcmp stays inside both cells.
        if (n != CellSize(b) || std::memcmp(a, b, n) != 0) return false;
        a += n;
        b += n;
        ++col;
    }
    return true;
}

bool TRowImage::SameColumns(const TRowImage& o, int first, int count) const {
    if (first < 0 || count < 0 || first + count > count_ || first + count > o.count_) return false;
    const char* a = data_.data();
    const char* b = o.data_.data();
    // The leading cells are skipped in each buffer separately, since their sizes, and so the
    // offsets, may differ.
    for (int col = 0; col < first; ++col) {
        a += CellSize(a);
        b += CellSize(b);
    }
    for (int k = 0; k < count; ++k) {
        const std::size_t n = CellSize(a);
        if (n != CellSize(b) || std::memcmp(a, b, n) != 0) return false;
        a += n;
        b += n;
    }
    return true;
}

// Builds a new image by splicing, leaving this one as it was. With five cells and cols {1, 3} it
// takes old cell 0, new 1, old 2, new 3, old 4.
TRowImage TRowImage::Replaced(const std::vector<int>& cols, const TRowImage& cells) const {
    if (cells.count_ != static_cast<int>(cols.size())) rtl::Raise("row image cells do not match the columns");
    const std::vector<std::size_t> mine = CellStarts(), theirs = cells.CellStarts();
    TRowImage out;
    out.data_.reserve(data_.size() + cells.data_.size());
    std::size_t from = 0;
    for (std::size_t k = 0; k < cols.size(); ++k) {
        const auto c = static_cast<std::size_t>(cols[k]);
        if (cols[k] < 0 || cols[k] >= count_ || (k > 0 && cols[k] <= cols[k - 1]))
            rtl::Raise("row image columns out of range or order");
        // The untouched run between the previous replaced column and this one; it is empty when
        // the two are neighbours.
        out.data_.append(data_, from, mine[c] - from);
        out.data_.append(cells.data_, theirs[k], theirs[k + 1] - theirs[k]);
        from = mine[c + 1];
    }
    // The rest after the last replaced column, nothing when that was the final one.
    out.data_.append(data_, from, std::string::npos);
    out.count_ = count_;
    return out;
}

std::vector<TRowImage::TCell> TRowImage::Cells() const {
    std::vector<TCell> cells;
    cells.reserve(static_cast<std::size_t>(count_));
    ForEach([&](const TCell& c) { cells.push_back(c); });
    return cells;
}

// ---- TIoTable -------------------------------------------------------------------------

namespace {
// A column name as an SQL identifier.
std::string QuotedName(std::string_view name) {
    std::string q = "\"";
    for (char ch : name) {
        // A quote inside the name is doubled, as SQL asks: a"b becomes "a""b".
        if (ch == '"') q.push_back('"');
        q.push_back(ch);
    }
    q.push_back('"');
    return q;
}
} // namespace

void TIoTable::PrepareImageStatements() {
    // The table name is a constant of the code; only IDs and values are bound.
    std::string name = sqlName_;
    selectImage_ = std::make_unique<TStatement>(module_.Db(), "SELECT * FROM " + name + " WHERE ID=?1");
    deleteImage_ = std::make_unique<TStatement>(module_.Db(), "DELETE FROM " + name + " WHERE ID=?1");
    // The column order of SELECT * defines the cell order of an image, and the INSERT below names
    // no columns, so both follow the same order.
    columnCount_ = selectImage_->ColumnCount();
    imageColumns_.clear();
    idColumn_ = -1;
    for (int i = 0; i < columnCount_; ++i) {
        const char* col = sqlite3_column_name(selectImage_->Handle(), i);
        imageColumns_.emplace_back(col ? col : "");
        if (idColumn_ < 0 && imageColumns_.back() == "ID") idColumn_ = i;
    }
    std::string sql = "INSERT OR REPLACE INTO " + name + " VALUES(";
    for (int i = 0; i < columnCount_; ++i)
        sql += (i ? ",?" : "?") + std::to_string(i + 1);
    sql += ")";
    replaceImage_ = std::make_unique<TStatement>(module_.Db(), sql);
    // Rewriting a row in place: every column but ID, which is the key (?1).
    updateImage_.reset();
    // Without an ID column, or with nothing besides it, there is no UPDATE, and RestoreImage falls
    // back to WriteImage.
    if (idColumn_ >= 0 && columnCount_ > 1) {
        std::string set;
        // Numbering starts at 2 because ?1 is the key. Columns A, ID, B give SET "A"=?2,"B"=?3
        // WHERE ID=?1; BindImage with skipID must number the cells the same way.
        for (int i = 0, p = 2; i < columnCount_; ++i) {
            if (i == idColumn_) continue;
            set += (set.empty() ? "" : ",") + QuotedName(imageColumns_[static_cast<std::size_t>(i)]) + "=?" +
                   std::to_string(p++);
        }
        updateImage_ =
            std::make_unique<TStatement>(module_.Db(), "UPDATE " + name + " SET " + set + " WHERE ID=?1");
    }
}

void TIoTable::ImageOfRow(TStatement& st, int columnCount, TRowImage& image) {
    for (int c = 0; c < columnCount; ++c) {
        // The type is that of the stored value, not the declared column type, and is asked before
        // the value is read, as reading may convert it.
        switch (st.ColumnType(c)) {
        case SQLITE_INTEGER:
            image.AddInt(st.Int(c));
            break;
        case SQLITE_FLOAT:
            image.AddFloat(st.Float(c));
            break;
        case SQLITE_TEXT:
            image.AddText(st.Text(c));
            break;
        case SQLITE_BLOB:
            // AddBlob rather than AddBoundBlob: an empty blob really stored in the row stays
            // distinct from NULL.
            image.AddBlob(st.Blob(c));
            break;
        default:
            image.AddNull();
            break;
        }
    }
}

bool TIoTable::ReadImage(std::string_view id, TRowImage& image) {
    image.Clear();
    auto& st = *selectImage_;
    st.Bind(1, id);
    if (!st.Step()) {
        // Reset on both ways out, so that no read stays open on the table and the ID's binding is
        // released.
        st.Reset();
        return false;
    }
    // Reserves the largest image size read so far, which spares regrowing the buffer for later
    // rows.
    image.Reserve(imageBytesHint_);
    ImageOfRow(st, columnCount_, image);
    st.Reset();
    imageBytesHint_ = std::max(imageBytesHint_, image.Buffer().size());
    return true;
}

// Text and blobs are bound by reference, so the image must outlive the Exec that follows.
void TIoTable::BindCell(TStatement& st, int i, const TRowImage::TCell& v) {
    switch (v.Type) {
    case TRowImage::ctInt:
        st.Bind(i, v.Int);
        break;
    case TRowImage::ctFloat:
        st.Bind(i, v.Float);
        break;
    case TRowImage::ctText:
        st.BindTextRef(i, v.Bytes);
        break;
    case TRowImage::ctBlob:
        // BindBlobRef would bind NULL here; a zero-length zeroblob keeps the empty blob an empty
        // blob.
        if (v.Bytes.empty())
            sqlite3_bind_zeroblob(st.Handle(), i, 0);
        else
            st.BindBlobRef(i, v.Bytes);
        break;
    default:
        st.BindNull(i);
        break;
    }
}

void TIoTable::BindImage(TStatement& st, const TRowImage& image, bool skipID) {
    // An image with another number of cells would put values into the wrong columns, so it is
    // refused before anything is bound.
    if (image.ColumnCount() != columnCount_)
        rtl::Raise(std::string("row image of ") + sqlName_ + " does not match the table's columns");
    // With skipID the ID cell goes to ?1 and the others count up from ?2. For three columns with
    // ID last, the cells go to ?2, ?3, ?1. Otherwise cell c goes to parameter c + 1.
    int c = 0, p = skipID ? 2 : 1;
    image.ForEach([&](const TRowImage::TCell& v) {
        int i = p;
        if (skipID) {
            if (c == idColumn_) {
                i = 1;
            } else {
                ++p;
            }
        } else {
            ++p;
        }
        ++c;
        BindCell(st, i, v);
    });
}

// A null image stands for "no such row" and deletes the ID. Otherwise the row is inserted under
// the ID held in the image itself, replacing a stored one; the id argument is not used then.
void TIoTable::WriteImage(std::string_view id, const TRowImage* image) {
    if (!image) {
        deleteImage_->Bind(1, id).Exec();
        return;
    }
    BindImage(*replaceImage_, *image, false);
    replaceImage_->Exec();
}

void TIoTable::RestoreImage(std::string_view id, const TRowImage* image, bool rowExists) {
    // Updating in place avoids the delete and insert that REPLACE does. rowExists is only a hint:
    // when the UPDATE hits no row, the image is written by WriteImage instead.
    if (image && rowExists && updateImage_) {
        BindImage(*updateImage_, *image, true);
        // Binds the key over the ID cell BindImage put there, so the row is found by the caller's
        // id.
        updateImage_->BindTextRef(1, id);
        if (updateImage_->Exec() > 0) return;
    }
    WriteImage(id, image);
}

std::vector<std::string> TIoTable::StoredIDs() {
    std::vector<std::string> ids;
    // A statement of its own, so the walk leaves the shared ones alone. Each ID is copied because
    // its view ends with the next step.
    TStatement all(module_.Db(), std::string("SELECT ID FROM ") + sqlName_);
    while (all.Step())
        ids.emplace_back(all.Text(0));
    return ids;
}

// Empties the table directly: no before images are recorded and no tree is told here.
void TIoTable::DeleteStored() {
    ExecSQL(module_.Db(), (std::string("DELETE FROM ") + sqlName_).c_str());
}

void TIoTable::DataRestored(const std::vector<std::string>& ids) {
    // RowsRestored must not attach or detach trees on this table, as that would change the list
    // being walked.
    for (TIoMemTree* t : trees_)
        t->RowsRestored(ids);
}

void TIoTable::AttachTree(TIoMemTree* tree) {
    // Null and repeated trees are ignored, so an attached tree is told once per restore.
    if (tree && std::find(trees_.begin(), trees_.end(), tree) == trees_.end()) trees_.push_back(tree);
}
void TIoTable::DetachTree(TIoMemTree* tree) {
    trees_.erase(std::remove(trees_.begin(), trees_.end(), tree), trees_.end());
}

} // namespace iodata
