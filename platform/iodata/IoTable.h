#pragma once
// Tables of a project database and the records that save themselves into them.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace iodata {

class TIoModule;
class TIoTable;
class TIoMemTree;
class TStatement;

// The classes of table a project holds; GetIoTable takes one of these.
enum class TIoTableClass : int {
    BQItem = 1,     // the bill (TBQItemTable)
    ExtraValue = 2, // per-project named values (TExtraValueTable)
    ResSum = 3,     // the resource summary (TResSumTable)
};

// Save actions understood by TIoObject::Save.
constexpr int saWrite = 0;     // write the record (extra-value records)
constexpr int saWriteItem = 2; // write the record (bill items)

// One stored row as SQLite holds it, column by column: the before or after image of a
// recorded change. The cells are kept in one buffer (a type byte, then 8 bytes of an
// integer or real, or a 4-byte length and the bytes of a text or blob), so an image costs
// one allocation and two images compare with one memcmp.
class TRowImage {
public:
    enum TCellType : unsigned char { ctNull = 0, ctInt = 1, ctFloat = 2, ctText = 3, ctBlob = 4 };
    struct TCell {
        TCellType Type = ctNull;
        std::int64_t Int = 0;
        double Float = 0;
        std::string_view Bytes; // text or blob
    };

    void Clear() {
        data_.clear();
        count_ = 0;
    }
    void Reserve(std::size_t bytes) { data_.reserve(bytes); }
    void AddNull();
    void AddInt(std::int64_t v);
    void AddFloat(double v);
    // The cell a REAL column stores for the bound value (-0 reads back as 0).
    void AddBoundFloat(double v) { AddFloat(v == 0 ? 0.0 : v); }
    void AddText(std::string_view v);
    void AddBlob(std::string_view v);
    // The cell TStatement::BindBlob stores: NULL for empty bytes, else a blob.
    void AddBoundBlob(std::string_view v);
    // Appends a blob cell whose bytes the caller then appends to Buffer(); answers its start.
    // EndBlob(start) closes the cell, making it NULL when no bytes were added (as
    // AddBoundBlob does).
    std::size_t BeginBlob();
    std::string& Buffer() { return data_; }
    void EndBlob(std::size_t start);

    int ColumnCount() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // Calls fn(const TCell&) for every cell in column order.
    template <typename F> void ForEach(F&& fn) const;
    std::vector<TCell> Cells() const;
    bool operator==(const TRowImage& o) const { return count_ == o.count_ && data_ == o.data_; }

    // The cells at the columns `cols` (ascending) are the cells of `cells`, in order.
    bool SameCells(const std::vector<int>& cols, const TRowImage& cells) const;
    // The `count` cells from column `first` on are those of the other image.
    bool SameColumns(const TRowImage& o, int first, int count) const;
    // This image with the cells at `cols` (ascending) replaced by the cells of `cells`.
    TRowImage Replaced(const std::vector<int>& cols, const TRowImage& cells) const;
    // Bytes of the buffer, for a delta between two images of one row.
    std::size_t ByteSize() const { return data_.size(); }
    std::string_view Bytes() const { return data_; }
    void Assign(std::string_view bytes, int columnCount) {
        data_.assign(bytes);
        count_ = columnCount;
    }

private:
    // Offsets of the first `cells` cells (all when negative) in the buffer, and the end of
    // the last of them.
    std::vector<std::size_t> CellStarts(int cells = -1) const;

    std::string data_;
    int count_ = 0;
};

class TIoObject {
public:
    explicit TIoObject(TIoTable* table) : table_(table) {}
    virtual ~TIoObject() = default;
    TIoTable* Table() const { return table_; }
    // The object no longer belongs to a table: Save answers false.
    void Detach() { table_ = nullptr; }
    void Attach(TIoTable* table) { table_ = table; }
    // Writes the record at once; true on success. Failures are reported by the table's module
    // (LastError, OnLog) and leave the stored record as it was.
    [[nodiscard]] virtual bool Save(int action) = 0;

protected:
    TIoObject(const TIoObject&) = default;
    TIoObject& operator=(const TIoObject&) = default;

private:
    TIoTable* table_ = nullptr;
};

// Base of the tables. A table knows its SQL name (a constant of the code, never data) and
// gives the undo engine whole-row images keyed by the text ID column "ID".
class TIoTable {
public:
    TIoTable(TIoModule& module, const char* sqlName, TIoTableClass cls);
    virtual ~TIoTable();
    TIoTable(const TIoTable&) = delete;
    TIoTable& operator=(const TIoTable&) = delete;

    TIoModule& Module() const { return module_; }
    const char* SqlName() const { return sqlName_; }
    TIoTableClass TableClass() const { return class_; }

    // Undo support: the stored row of the ID; false (and an empty image) when absent. A table
    // whose records live partly outside the database (a bill in its table file) answers the
    // record as it stands, wherever it is kept.
    virtual bool ReadImage(std::string_view id, TRowImage& image);
    // Stores the image as the row of the ID (replacing any row), nullptr deletes the row.
    virtual void WriteImage(std::string_view id, const TRowImage* image);
    // As WriteImage, for a caller that knows whether the record exists now: an existing row
    // is rewritten in place, keeping its position in the table; a missing one is inserted.
    virtual void RestoreImage(std::string_view id, const TRowImage* image, bool rowExists);
    // The IDs of everything the table stores in the database, and deleting all of it (the
    // database copy of a bill kept in its table file). Throw rtl::EPlatformError.
    virtual std::vector<std::string> StoredIDs();
    virtual void DeleteStored();
    // Column names of the stored row in image order (empty before PrepareImageStatements).
    const std::vector<std::string>& ImageColumns() const { return imageColumns_; }
    // Called after an undo or redo rewrote rows of this table.
    virtual void DataRestored(const std::vector<std::string>& ids);
    // Rows may differ from the images the table keeps in memory (a rollback): it forgets them
    // and reads the rows again when it needs them.
    virtual void ForgetImages() {}
    // Recorded changes of rows that stay may keep only what changed (TIoUndoChange::Packed):
    // ReadImage answers every row exactly as it is stored.
    virtual bool PacksChanges() const { return false; }

    // In-memory trees over this table; told when rows were restored.
    void AttachTree(TIoMemTree* tree);
    void DetachTree(TIoMemTree* tree);

protected:
    // Prepares the image statements; call once the table's SQL table exists.
    void PrepareImageStatements();
    // Binds the cells to ?1..?n in column order; with skipID, ID to ?1 and the others from ?2.
    void BindImage(TStatement& st, const TRowImage& image, bool skipID);
    // Binds one cell of an image to ?i by its type (an empty blob as a zero-length blob).
    static void BindCell(TStatement& st, int i, const TRowImage::TCell& v);
    // The image of the statement's current row, every column in the statement's order.
    static void ImageOfRow(TStatement& st, int columnCount, TRowImage& image);
    int ImageColumnCount() const { return columnCount_; }

private:
    TIoModule& module_;
    const char* sqlName_;
    TIoTableClass class_;
    std::unique_ptr<TStatement> selectImage_, deleteImage_, replaceImage_, updateImage_;
    int columnCount_ = 0;
    int idColumn_ = -1;              // image column of "ID"
    std::size_t imageBytesHint_ = 0; // largest image read so far
    std::vector<std::string> imageColumns_;
    std::vector<TIoMemTree*> trees_;
};

template <typename F> void TRowImage::ForEach(F&& fn) const {
    const char* p = data_.data();
    TCell c;
    for (int i = 0; i < count_; ++i) {
        c.Type = static_cast<TCellType>(static_cast<unsigned char>(*p++));
        switch (c.Type) {
        case ctInt:
            std::memcpy(&c.Int, p, 8);
            p += 8;
            break;
        case ctFloat:
            std::memcpy(&c.Float, p, 8);
            p += 8;
            break;
        case ctText:
        case ctBlob: {
            std::uint32_t n;
            std::memcpy(&n, p, 4);
            p += 4;
            c.Bytes = std::string_view(p, n);
            p += n;
            break;
        }
        default:
            break;
        }
        fn(static_cast<const TCell&>(c));
    }
}

} // namespace iodata
