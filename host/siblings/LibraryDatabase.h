#pragma once
// The bundled library database: bill items with their chapters, norm items with their
// resources, and resource prices. One SQLite file, opened read-only.
//
// The library ships as SQL text ("sample-library.sql"); BuildFromScript turns it into the
// database next to it. The script is the application's own file, run as it stands into a
// fresh database written to a temporary file and renamed over the target, so a failed or
// interrupted build leaves no half-built library behind. Every lookup is a statement
// prepared once with the code bound as a parameter.
//
// Errors: Open and BuildFromScript answer false and keep the reason in LastError; the
// lookups answer false when the code is not in the library (or no library is open) and
// then leave their out-parameter as it was.
#include "iodata/Tabletypes.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace iodata {
class TStatement;
}

namespace siblings {

// Resource types of the library.
enum TResType : int {
    rtLabour = 1,
    rtMaterial = 2,
    rtMachine = 3,
    rtMainMaterial = 4,
    rtEquipment = 5,
};

class TLibraryDatabase {
public:
    TLibraryDatabase();
    ~TLibraryDatabase();
    TLibraryDatabase(const TLibraryDatabase&) = delete;
    TLibraryDatabase& operator=(const TLibraryDatabase&) = delete;

    // Runs the script into a new database at DbPath (replacing an existing file).
    bool BuildFromScript(const std::string& SqlPath, const std::string& DbPath);
    // Opens Path read-only. A path ending in ".sql" opens the database of the same name
    // ending in ".db", built first when it is missing or older than the script; when that
    // folder cannot be written the script is loaded into a private in-memory copy instead.
    bool Open(const std::string& Path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& LastError() const { return lastError_; }
    const std::string& FileName() const { return fileName_; }

    // A value of the library's meta table; Default when absent.
    std::string Meta(const std::string& Key, const std::string& Default = {}) const;

    // Bill item (Kind 3) with its work contents and characteristics. A code marked with two
    // leading zeros that the library lacks is looked up without them; Rec.Code is the code as
    // asked for. BQChapterPath looks codes up alike.
    bool FindBQItem(const std::string& Code, iodata::TBQRec& Rec);
    // The chapters (Kind 1) above a bill item, outermost first; empty when the code is unknown.
    iodata::TBQRecArray BQChapterPath(const std::string& Code);
    // Norm item; its base prices are its consumptions × library prices of the labour,
    // material and machine resources (unrounded).
    bool FindRation(const std::string& Code, iodata::TRationRec& Rec);
    // The norm item's resources in library order, each with its consumption and library price.
    bool FindRationResources(const std::string& Code, iodata::TRatResRecArray& Resources);
    // The chapter (Kind 1) of a norm item.
    bool FindRationChapter(const std::string& Code, iodata::TBQRec& Chapter);
    bool FindResource(const std::string& Code, iodata::TResourceRec& Rec);

    // The production of a produced material (table "jdzz": res_code, prod_code, position,
    // prod_factor, adj_factor, yield_code). A library without that table has no production
    // data: false, as for a material without a row.
    struct TProduction {
        std::string ProductionCode; // the production norm item
        std::string YieldCode;      // the material the production yields; empty: the material itself
        std::string PosText;
        double QtyFactor = 1; // production quantity per consumed amount
        double AdjFactor = 1; // the pouring item's adjusted quantity per its quantity
    };
    bool FindProduction(const std::string& ResCode, TProduction& Production);
    // The sub-type the library gives a norm item (ration_subtype): 9 or 10 for a pouring norm
    // item, 0 for any other or a library without the table.
    int FindRationSubType(const std::string& Code);
    // The divisions (Kind 1) of the bill library, depth first in library order.
    iodata::TBQRecArray BQBranches();
    // Norm items whose code begins with Prefix (every one for an empty prefix), in library
    // order, at most Limit: code, name, unit and work content.
    std::vector<iodata::TRationRec> RationsByPrefix(const std::string& Prefix, int Limit);
    // One line of the library guide: a chapter or an entry under it, Level 0 at the top.
    struct TGuideEntry {
        int Level = 0;
        bool Chapter = false;
        std::string Code, Name, Unit;
    };
    // The guide's lines (LibraryGuide.cpp): Lib 1 the bill library's chapters with their bill
    // items, Lib 2 the norm library's chapters with their norm items, each depth first in
    // library order; Lib 3 the resources by code, without chapters.
    std::vector<TGuideEntry> GuideEntries(int Lib);

private:
    bool Prepare();
    bool OpenFile(const std::string& DbPath);
    bool OpenInMemory(const std::string& SqlPath);
    bool Fail(const std::string& Message);
    // Binds Code (then its unmarked form) to Statement's first parameter until a row comes;
    // false, with Statement reset, when neither gives one.
    static bool StepBQCode(iodata::TStatement& Statement, const std::string& Code);

    sqlite3* db_ = nullptr;
    std::string fileName_;
    std::string lastError_;
    std::unique_ptr<iodata::TStatement> bq_, bqChapter_, chapter_, ration_, rationRes_, rationChapter_,
        resource_, meta_, production_, rationsByPrefix_, subType_;
    bool productionChecked_ = false;
    bool subTypeChecked_ = false;
};

} // namespace siblings
