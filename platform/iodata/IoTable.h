#pragma once
// Tables of a project database and the records that save themselves into them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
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
// recorded change.
using TCellValue = std::variant<std::monostate, std::int64_t, double, std::string /*text*/,
                                std::vector<unsigned char> /*blob*/>;
using TRowImage = std::vector<TCellValue>;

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
    virtual bool Save(int action) = 0;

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

    // Undo support: the stored row of the ID (empty optional image when absent).
    bool ReadImage(std::string_view id, TRowImage& image);
    void WriteImage(std::string_view id, const TRowImage* image); // nullptr: delete the row
    // Called after an undo or redo rewrote rows of this table.
    virtual void DataRestored(const std::vector<std::string>& ids);

    // In-memory trees over this table; told when rows were restored.
    void AttachTree(TIoMemTree* tree);
    void DetachTree(TIoMemTree* tree);

protected:
    // Prepares the image statements; call once the table's SQL table exists.
    void PrepareImageStatements();

private:
    TIoModule& module_;
    const char* sqlName_;
    TIoTableClass class_;
    std::unique_ptr<TStatement> selectImage_, deleteImage_, replaceImage_;
    int columnCount_ = 0;
    std::vector<TIoMemTree*> trees_;
};

} // namespace iodata
