#pragma once
// A bill table whose bill lives in a table file ("BQITEM.TABLE" beside the project file).
//
// The items still save themselves into the database rows while the bill is edited (every
// command stays atomic and undoable); the file is written by the host's Save and read when
// the project opens. When the file is read while the database still holds rows, those rows
// are the working copy of an earlier session and the loader says so (DbRowsSuperseded) so
// that the caller can merge them and empty them.
//
// Once the rows are emptied, the database holds only what changed since the file was read
// or written (the file's copy, kept in memory, is the baseline): a record stands as its row
// when there is one, as deleted when the side table "BQItemDeleted" names its ID (a deletion
// of a record the file holds), else as the file holds it. Every write keeps that true:
// writing only some columns of a record the file holds writes the whole record, deleting it
// leaves its ID in the side table, writing it again removes the ID. The undo engine sees
// records as they stand (ReadImage) and restores them that way, so an undo made after a Save
// restores the record it recorded, not the file's. SaveTree empties the side table once the
// file holds the bill.
//
// The baseline costs memory of the file's size. Until LoadTree or SaveTree sets it the table
// acts as a plain bill table; a file written by other means (TIoMemTreeEx::SaveTableFile)
// leaves it stale until the next LoadTree.
#include "iodata/BQItemTable.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace iodata {

class TIoMemTreeEx;

// CREATE statement of the side table of deleted IDs (constant text).
const char* BQItemDeletedSchemaSQL();

class TIoFileTable : public TBQItemTable {
public:
    static constexpr const char* kFileName = "BQITEM.TABLE";
    TIoFileTable(TIoModule& module, std::string tableFile);
    ~TIoFileTable() override;

    const std::string& TableFile() const { return file_; }
    bool FileExists() const;

    // Replaces the tree (bound to this table) by the file's items and makes the file the
    // baseline. False when there is no file or it cannot be read (the message goes to the
    // module); the tree and the baseline are then unchanged.
    bool LoadTree(TIoMemTreeEx& tree);
    // Set by the last LoadTree that succeeded: the database held rows or deletions too.
    bool DbRowsSuperseded() const { return superseded_; }
    // Writes the tree to the file atomically, makes it the baseline and empties the side
    // table of deleted IDs; false with a message on failure (the file, the baseline and the
    // side table are then unchanged). Refused inside an undo group.
    [[nodiscard]] bool SaveTree(const TIoMemTreeEx& tree);

    // The baseline holds a record of the ID.
    bool FileHolds(std::string_view id) const { return index_.count(std::string(id)) > 0; }
    // The IDs deleted since the baseline was set. Throws rtl::EPlatformError.
    std::vector<std::string> DeletedIDs();

    bool ReadImage(std::string_view id, TRowImage& image) override;
    // Also keeps the side table; RestoreImage writes through it whenever no row exists.
    void WriteImage(std::string_view id, const TRowImage* image) override;
    std::vector<std::string> StoredIDs() override;
    void DeleteStored() override;

protected:
    // A record may stand in the file rather than in a row: images are read each time.
    bool KeepsImages() const override { return false; }
    void EraseRow(std::string_view id) override;
    void RowWritten(std::string_view id) override;
    bool KeptElsewhere(std::string_view id) override;
    void CollectSubtree(std::string_view parentID, std::vector<std::string>& ids) override;

private:
    void SetBaseline(std::string bytes,
                     std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> index);
    bool IsDeleted(std::string_view id);
    void MarkDeleted(std::string_view id);
    void UnmarkDeleted(std::string_view id);
    // The baseline's record of the ID; nullptr when it holds none or it does not decode.
    std::unique_ptr<TBQItem> FileRecord(std::string_view id);

    std::string file_;
    bool superseded_ = false;
    std::string baseline_; // the file's bytes as last read or written
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> index_; // ID -> record
    // Statements of the side table; unset in a file of an older format opened without upgrade.
    std::unique_ptr<TStatement> isDeleted_, markDeleted_, unmarkDeleted_, allDeleted_;
};

} // namespace iodata
