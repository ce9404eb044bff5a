#pragma once
// A bill table whose bill lives in a table file ("BQITEM.TABLE" beside the project file).
//
// The items still save themselves into the database rows while the bill is edited (every
// command stays atomic and undoable); the file is written by the host's Save and read when
// the project opens. When the file is read while the database still holds rows, those rows
// are the working copy of an earlier session and the loader says so (DbRowsSuperseded) so
// that the caller can empty them.
#include "iodata/BQItemTable.h"

#include <string>

namespace iodata {

class TIoMemTreeEx;

class TIoFileTable : public TBQItemTable {
public:
    static constexpr const char* kFileName = "BQITEM.TABLE";
    TIoFileTable(TIoModule& module, std::string tableFile);

    const std::string& TableFile() const { return file_; }
    bool FileExists() const;

    // Replaces the tree (bound to this table) by the file's items. False when there is no
    // file or it cannot be read (the message goes to the module); the tree is then unchanged.
    bool LoadTree(TIoMemTreeEx& tree);
    // Set by the last LoadTree that succeeded: the database held rows too.
    bool DbRowsSuperseded() const { return superseded_; }
    // Writes the tree to the file atomically; false with a message on failure.
    bool SaveTree(const TIoMemTreeEx& tree);

private:
    std::string file_;
    bool superseded_ = false;
};

} // namespace iodata
