#pragma once
// The user's own additions to the libraries (补充库): bill items and norm items the user added
// from a project, kept in "Library/supplement.db" of the user's data folder, as the bundled
// library is read-only. Lookups read the file only when it exists; the first addition creates
// it with its tables. A norm item added here has no resources: its base prices are zero.
//
// Errors: a file that cannot be opened, read or written answers false (a lookup as if the code
// were absent) and keeps SQLite's reason in LastError.
#include "iodata/Tabletypes.h"

#include <memory>
#include <string>

struct sqlite3;
namespace iodata {
class TStatement;
}

namespace siblings {

class TLibrarySupplement {
public:
    explicit TLibrarySupplement(std::string Path = DefaultPath());
    ~TLibrarySupplement();
    TLibrarySupplement(const TLibrarySupplement&) = delete;
    TLibrarySupplement& operator=(const TLibrarySupplement&) = delete;

    // "Library/supplement.db" of the user's data folder.
    static std::string DefaultPath();
    const std::string& Path() const { return path_; }
    // Another file from now on (the open one is closed).
    void SetPath(std::string Path);

    bool FindBQItem(const std::string& Code, iodata::TBQRec& Rec);
    bool FindRation(const std::string& Code, iodata::TRationRec& Rec);
    // False when the code is empty, already supplied, or the file cannot be written.
    bool AddBQItem(const iodata::TBQRec& Rec);
    bool AddRation(const iodata::TRationRec& Rec);
    const std::string& LastError() const { return lastError_; }

private:
    // Opens the file; with Create the folder, the file and its tables are made when missing.
    bool Ready(bool Create);
    void Close();
    bool Fail(const std::string& Message);

    std::string path_, lastError_;
    sqlite3* db_ = nullptr;
    bool writable_ = false;
};

} // namespace siblings
