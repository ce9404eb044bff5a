/*
 * Reads bill items, norm items, chapters and resources from a SQLite library through statements
 * prepared once per open. Open picks the database file, builds it from its script when needed, or
 * loads the script into memory; each way ends in Prepare, and a failed open leaves no library
 * open. The Find methods share those statements, so each binds, steps, copies the columns out and
 * resets before the next use. They fill a local record and assign it to the caller's at the end,
 * so a miss leaves the caller's untouched. Opening errors go to lastError_ through Fail.
 */
#include "siblings/LibraryDatabase.h"

#include "iodata/BQItemKind.h"
#include "iodata/IoStatement.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/StringList.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace siblings {

namespace {

namespace fs = std::filesystem;

// Runs a whole script on an open database; false with SQLite's message on failure.
bool RunScript(sqlite3* db, const std::string& script, std::string& error) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    // SQLite may leave the message null, for instance when out of memory, so the text of the
    // result code stands in. The message is SQLite's own allocation and has to be released with
    // sqlite3_free after the copy.
    error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return false;
}

// Splits a multi-line column into its entries and drops the empty lines, so a blank line between
// two entries gives two entries, not three. A line of spaces is kept.
std::vector<std::string> Lines(std::string_view text) {
    rtl::TStringList list;
    list.SetText(text);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        if (!list[i].empty()) out.push_back(list[i]);
    return out;
}

// The size test comes first because the subtraction would wrap around for a string shorter than
// the tail. The comparison is case-sensitive: "A.SQL" does not end with ".sql".
bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TLibraryDatabase::TLibraryDatabase() = default;

TLibraryDatabase::~TLibraryDatabase() {
    Close();
}

// Returns false so that a failing path can record its message and leave in one statement. Close
// does not clear lastError_, so the message outlives the cleanup.
bool TLibraryDatabase::Fail(const std::string& Message) {
    lastError_ = Message;
    return false;
}

// Builds under a temporary name and renames at the end, so DbPath never holds a half-built
// library. On failure the temporary file is removed and an existing DbPath stays as it was.
bool TLibraryDatabase::BuildFromScript(const std::string& SqlPath, const std::string& DbPath) {
    std::string script;
    try {
        script = rtl::ReadFileBytes(SqlPath);
    } catch (const rtl::EPlatformError& e) {
        return Fail(std::string("cannot read the library script: ") + e.what());
    }
    // The process id keeps two processes that build the same library at once from writing into one
    // file. A leftover of that name is removed first, or the script would run against its old
    // tables.
    const std::string temp = DbPath + ".tmp" + std::to_string(::getpid());
    std::error_code ec;
    fs::remove(temp, ec);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string error;
    bool ok = rc == SQLITE_OK;
    // SQLite usually hands out a connection even when opening fails; it carries the detailed
    // message and still has to be closed below. It is null only when it could not be allocated.
    if (!ok) error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // One transaction around the whole script avoids a disk sync per statement. The script must
    // not contain its own BEGIN, since SQLite does not nest transactions and would report an
    // error.
    if (ok)
        ok =
            RunScript(db, "BEGIN;", error) && RunScript(db, script, error) && RunScript(db, "COMMIT;", error);
    if (db) {
        // The connection is closed before the rename so that everything is written and the file is
        // no longer in use. A close error counts only after a successful build; otherwise the
        // first error is the one reported.
        if (sqlite3_close(db) != SQLITE_OK && ok) {
            ok = false;
            error = "cannot close the new library";
        }
    }
    if (ok) {
        // Source and target lie in the same folder, so the rename stays within one file system and
        // replaces an older database in one step.
        fs::rename(temp, DbPath, ec);
        if (ec) {
            ok = false;
            error = ec.message();
        }
    }
    if (!ok) {
        fs::remove(temp, ec);
        return Fail("cannot build the library " + DbPath + ": " + error);
    }
    return true;
}

bool TLibraryDatabase::OpenFile(const std::string& DbPath) {
    const int rc = sqlite3_open_v2(DbPath.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied before Close, because its text belongs to the connection that
        // Close destroys.
        const std::string error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        Close();
        return Fail("cannot open the library " + DbPath + ": " + error);
    }
    fileName_ = DbPath;
    return Prepare();
}

// Stands in when the database file cannot be built, for example in a folder without write
// permission. The script then runs again on each open, and nothing is written to disk.
bool TLibraryDatabase::OpenInMemory(const std::string& SqlPath) {
    std::string script;
    try {
        script = rtl::ReadFileBytes(SqlPath);
    } catch (const rtl::EPlatformError& e) {
        return Fail(std::string("cannot read the library script: ") + e.what());
    }
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Close();
        return Fail("cannot open an in-memory library");
    }
    std::string error;
    // query_only is set after the script has run, since it blocks writes on the connection. From
    // then on the memory database is as read-only as one opened by OpenFile.
    if (!RunScript(db_, script, error) || !RunScript(db_, "PRAGMA query_only = 1;", error)) {
        Close();
        return Fail("cannot load the library script " + SqlPath + ": " + error);
    }
    fileName_ = SqlPath;
    return Prepare();
}

// The library open so far is closed first, even if the new one then fails. A path without the
// ".sql" ending is taken as a finished database.
bool TLibraryDatabase::Open(const std::string& Path) {
    Close();
    lastError_.clear();
    if (!EndsWith(Path, ".sql")) return OpenFile(Path);

    // The database lies beside its script: "Library/sample-library.sql" gives
    // "Library/sample-library.db".
    const std::string dbPath = Path.substr(0, Path.size() - 4) + ".db";
    std::error_code ec;
    const bool haveScript = fs::exists(Path, ec);
    bool stale = !fs::exists(dbPath, ec);
    if (!stale && haveScript) {
        const auto scriptTime = fs::last_write_time(Path, ec);
        const auto dbTime = fs::last_write_time(dbPath, ec);
        // Only a database strictly older than its script is rebuilt; equal times keep it.
        stale = !ec && dbTime < scriptTime;
    }
    // A missing script is an error only when there is no database either; a database without its
    // script is opened as it stands.
    if (!haveScript && stale) return Fail("the library script " + Path + " does not exist");
    if (stale && !BuildFromScript(Path, dbPath)) return OpenInMemory(Path);
    return OpenFile(dbPath);
}

// The statements go before the connection, because sqlite3_close refuses to close while prepared
// statements exist. The two checked flags are cleared as well, so the next library is probed for
// its optional tables anew. Calling it with nothing open is harmless.
void TLibraryDatabase::Close() {
    bq_.reset();
    bqChapter_.reset();
    chapter_.reset();
    ration_.reset();
    rationRes_.reset();
    rationChapter_.reset();
    resource_.reset();
    meta_.reset();
    production_.reset();
    rationsByPrefix_.reset();
    productionChecked_ = false;
    subType_.reset();
    subTypeChecked_ = false;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    fileName_.clear();
}

// Prepares either all the required statements or, through Close, none. Lookups can therefore test
// one statement and rely on the others. A missing table or column shows up here, which is how a
// foreign database is turned away.
bool TLibraryDatabase::Prepare() {
    try {
        using iodata::TStatement;
        bq_ = std::make_unique<TStatement>(
            db_, "SELECT code, name, unit, work_contents, attrs, seq FROM bq_item WHERE code = ?1");
        bqChapter_ = std::make_unique<TStatement>(db_, "SELECT chapter_id FROM bq_item WHERE code = ?1");
        chapter_ = std::make_unique<TStatement>(
            db_, "SELECT id, parent_id, code, name, seq FROM chapter WHERE id = ?1");
        ration_ = std::make_unique<TStatement>(
            db_, "SELECT code, name, unit, work_content, manage_fee1, manage_fee2, manage_fee3, manage_fee4 "
                 "FROM ration WHERE code = ?1");
        // The inner join drops a consumption row whose resource is not in the resource table; such
        // a row adds neither to the prices nor to the resource list.
        rationRes_ = std::make_unique<TStatement>(
            db_, "SELECT r.res_code, r.usage, s.res_type, s.price FROM ration_res r "
                 "JOIN resource s ON s.code = r.res_code WHERE r.ration_code = ?1 ORDER BY r.seq");
        rationChapter_ = std::make_unique<TStatement>(
            db_, "SELECT c.code, c.name, c.seq FROM ration r JOIN chapter c ON c.id = r.chapter_id "
                 "WHERE r.code = ?1");
        resource_ = std::make_unique<TStatement>(
            db_, "SELECT code, name, spec, unit, res_type, price, flag FROM resource WHERE code = ?1");
        meta_ = std::make_unique<TStatement>(db_, "SELECT value FROM meta WHERE key = ?1");
        // Comparing the leading characters, unlike LIKE, is case-sensitive and takes "%" and "_"
        // literally. An empty prefix compares '' with '' and so matches every norm item.
        rationsByPrefix_ = std::make_unique<TStatement>(
            db_, "SELECT code, name, unit, work_content FROM ration WHERE substr(code, 1, length(?1)) = ?1 "
                 "ORDER BY chapter_id, seq, code LIMIT ?2");
    } catch (const rtl::EPlatformError& e) {
        // Close clears fileName_, so the name is kept for the message.
        const std::string name = fileName_;
        Close();
        return Fail("not a library database: " + name + ": " + e.what());
    }
    return true;
}

std::string TLibraryDatabase::Meta(const std::string& Key, const std::string& Default) const {
    if (!meta_) return Default;
    meta_->Bind(1, Key);
    // The text is copied into a string before Reset, after which SQLite's column text is no longer
    // valid.
    std::string value = meta_->Step() ? std::string(meta_->Text(0)) : Default;
    meta_->Reset();
    return value;
}

namespace {

// The building edition marks bill codes with two leading zeros ("00010101001"); the library
// keeps the national code ("010101001"), which a marked code that is not found falls back to.
std::string UnmarkedBQCode(const std::string& Code) {
    // "010101001" begins with a single zero and gives an empty string, as does "00" alone;
    // StepBQCode skips an empty candidate.
    return Code.size() > 2 && Code.compare(0, 2, "00") == 0 ? Code.substr(2) : std::string();
}

} // namespace

// Tries the code as given, then without its mark, so an exact entry wins. On true the statement
// still stands on the found row, and the caller must read it and then reset it; on false it is
// already reset.
bool TLibraryDatabase::StepBQCode(iodata::TStatement& Statement, const std::string& Code) {
    for (const std::string& code : {Code, UnmarkedBQCode(Code)}) {
        if (code.empty()) continue;
        Statement.Bind(1, code);
        if (Statement.Step()) return true;
        Statement.Reset();
    }
    return false;
}

bool TLibraryDatabase::FindBQItem(const std::string& Code, iodata::TBQRec& Rec) {
    if (!bq_ || Code.empty()) return false;
    if (!StepBQCode(*bq_, Code)) return false;
    iodata::TBQRec rec;
    // The code as asked for: a marked code stays marked.
    rec.Code = Code;
    rec.Name = bq_->Text(1);
    rec.Unit = bq_->Text(2);
    rec.Kind = iodata::ikBQ;
    rec.WorkContents = Lines(bq_->Text(3));
    rec.Attrs = Lines(bq_->Text(4));
    rec.LibOrder = static_cast<int>(bq_->Int(5));
    bq_->Reset();
    Rec = std::move(rec);
    return true;
}

// Gives the path from the top chapter down to the item's own: an item in C, below B, below A,
// yields A, B, C. If a parent is missing, the part found so far is returned.
iodata::TBQRecArray TLibraryDatabase::BQChapterPath(const std::string& Code) {
    iodata::TBQRecArray path;
    if (!bq_ || Code.empty()) return path;
    // The bill item's chapter, then its parents up to the top.
    if (!StepBQCode(*bqChapter_, Code)) return path;
    std::string id(bqChapter_->Text(0));
    bqChapter_->Reset();
    // Bounded walk: a chapter cycle in a damaged library ends it.
    for (int depth = 0; !id.empty() && depth < 64; ++depth) {
        chapter_->Bind(1, id);
        if (!chapter_->Step()) {
            chapter_->Reset();
            break;
        }
        iodata::TBQRec rec;
        rec.Code = chapter_->Text(2);
        rec.Name = chapter_->Text(3);
        rec.Kind = iodata::ikBranch;
        rec.LibOrder = static_cast<int>(chapter_->Int(4));
        id = chapter_->Text(1);
        chapter_->Reset();
        // The walk goes upwards, so each parent is put in front of its child.
        path.insert(path.begin(), std::move(rec));
    }
    return path;
}

// Joins four sources: the norm item's row, the library name from meta, the optional subtype and
// the prices summed from its resources.
bool TLibraryDatabase::FindRation(const std::string& Code, iodata::TRationRec& Rec) {
    if (!ration_ || Code.empty()) return false;
    ration_->Bind(1, Code);
    if (!ration_->Step()) {
        ration_->Reset();
        return false;
    }
    iodata::TRationRec rec;
    rec.Code = ration_->Text(0);
    rec.Name = ration_->Text(1);
    rec.Unit = ration_->Text(2);
    rec.WorkContent = ration_->Text(3);
    for (int i = 0; i < 4; ++i)
        rec.ManageFees[static_cast<std::size_t>(i)] = ration_->Float(4 + i);
    ration_->Reset();
    rec.Library = Meta("ration_library");
    rec.SubType = FindRationSubType(Code);

    // Base prices per unit: consumptions × library prices by resource type.
    rationRes_->Bind(1, Code);
    while (rationRes_->Step()) {
        // Consumption times price: 0.5 units of labour at 100 add 50 to Labour. Several resources
        // of one type add up.
        const double amount = rationRes_->Float(1) * rationRes_->Float(3);
        switch (rationRes_->Int(2)) {
        case rtLabour:
            rec.Labour += amount;
            break;
        case rtMachine:
            rec.Machine += amount;
            break;
        case rtMaterial:
            rec.Material += amount;
            break;
        default:
            break; // main materials and equipment are not in the base price
        }
    }
    rationRes_->Reset();
    Rec = std::move(rec);
    return true;
}

bool TLibraryDatabase::FindRationResources(const std::string& Code, iodata::TRatResRecArray& Resources) {
    if (!ration_ || Code.empty()) return false;
    // The norm item is looked up first to tell a known one without resources, which gives true and
    // an empty list, from an unknown code, which gives false.
    ration_->Bind(1, Code);
    const bool known = ration_->Step();
    ration_->Reset();
    if (!known) return false;
    iodata::TRatResRecArray list;
    rationRes_->Bind(1, Code);
    while (rationRes_->Step())
        list.push_back({std::string(rationRes_->Text(0)), rationRes_->Float(1), rationRes_->Float(3)});
    rationRes_->Reset();
    Resources = std::move(list);
    return true;
}

// The chapter comes through an inner join, so a norm item whose chapter is missing from the table
// counts as not found.
bool TLibraryDatabase::FindRationChapter(const std::string& Code, iodata::TBQRec& Chapter) {
    if (!rationChapter_ || Code.empty()) return false;
    rationChapter_->Bind(1, Code);
    if (!rationChapter_->Step()) {
        rationChapter_->Reset();
        return false;
    }
    iodata::TBQRec rec;
    rec.Code = rationChapter_->Text(0);
    rec.Name = rationChapter_->Text(1);
    rec.Kind = iodata::ikBranch;
    rec.LibOrder = static_cast<int>(rationChapter_->Int(2));
    rationChapter_->Reset();
    Chapter = std::move(rec);
    return true;
}

bool TLibraryDatabase::FindResource(const std::string& Code, iodata::TResourceRec& Rec) {
    if (!resource_ || Code.empty()) return false;
    resource_->Bind(1, Code);
    if (!resource_->Step()) {
        resource_->Reset();
        return false;
    }
    iodata::TResourceRec rec;
    rec.Code = resource_->Text(0);
    rec.Name = resource_->Text(1);
    rec.Spec = resource_->Text(2);
    rec.Unit = resource_->Text(3);
    rec.ResType = static_cast<int>(resource_->Int(4));
    rec.Price = resource_->Float(5);
    rec.Flag = static_cast<int>(resource_->Int(6));
    resource_->Reset();
    Rec = std::move(rec);
    return true;
}

bool TLibraryDatabase::FindProduction(const std::string& ResCode, TProduction& Production) {
    if (!db_ || ResCode.empty()) return false;
    // The jdzz table is optional, so its statement is not part of Prepare, where a missing table
    // would reject the whole library. The flag is set before the probe, which therefore runs once
    // per opened library.
    if (!productionChecked_) {
        productionChecked_ = true;
        iodata::TStatement probe(db_,
                                 "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'jdzz'");
        if (probe.Step() && probe.Int(0) > 0)
            production_ = std::make_unique<iodata::TStatement>(
                db_, "SELECT prod_code, yield_code, position, prod_factor, "
                     "adj_factor FROM jdzz WHERE res_code = ?1");
    }
    if (!production_) return false;
    production_->Bind(1, ResCode);
    if (!production_->Step()) {
        production_->Reset();
        return false;
    }
    TProduction row;
    row.ProductionCode = production_->Text(0);
    row.YieldCode = production_->Text(1);
    row.PosText = production_->Text(2);
    row.QtyFactor = production_->Float(3);
    row.AdjFactor = production_->Float(4);
    production_->Reset();
    Production = std::move(row);
    return true;
}

// Reads the chapters of library 1 in one query and builds the tree in memory. Siblings keep the
// query's order by seq, then id, because each level scans the rows in that order.
iodata::TBQRecArray TLibraryDatabase::BQBranches() {
    iodata::TBQRecArray list;
    if (!db_) return list;
    struct TRow {
        std::string ID, Parent;
        iodata::TBQRec Rec;
    };
    std::vector<TRow> rows;
    iodata::TStatement all(
        db_, "SELECT id, parent_id, code, name, seq FROM chapter WHERE lib = 1 ORDER BY seq, id");
    while (all.Step()) {
        TRow row{std::string(all.Text(0)), std::string(all.Text(1)), {}};
        row.Rec.Code = all.Text(2);
        row.Rec.Name = all.Text(3);
        row.Rec.Kind = iodata::ikBranch;
        row.Rec.LibOrder = static_cast<int>(all.Int(4));
        rows.push_back(std::move(row));
    }
    // Depth first from the top chapters; a chapter whose parent is missing is not reached.
    auto walk = [&](auto& self, const std::string& parent, int depth) -> void {
        // Bounds the recursion should chapters form a loop.
        if (depth > 64) return;
        // The second test keeps a row with both id and parent empty from matching as its own child
        // at the top.
        for (const auto& row : rows)
            if (row.Parent == parent && row.ID != parent) {
                list.push_back(row.Rec);
                self(self, row.ID, depth + 1);
            }
    };
    walk(walk, std::string(), 0);
    return list;
}

// Fills code, name, unit and work content only; the prices, fees, library and subtype that
// FindRation supplies stay at their defaults.
std::vector<iodata::TRationRec> TLibraryDatabase::RationsByPrefix(const std::string& Prefix, int Limit) {
    std::vector<iodata::TRationRec> list;
    // SQLite reads a negative LIMIT as no limit, so such values are stopped here.
    if (!rationsByPrefix_ || Limit <= 0) return list;
    rationsByPrefix_->Bind(1, Prefix);
    rationsByPrefix_->Bind(2, static_cast<std::int64_t>(Limit));
    while (rationsByPrefix_->Step()) {
        iodata::TRationRec rec;
        rec.Code = rationsByPrefix_->Text(0);
        rec.Name = rationsByPrefix_->Text(1);
        rec.Unit = rationsByPrefix_->Text(2);
        rec.WorkContent = rationsByPrefix_->Text(3);
        list.push_back(std::move(rec));
    }
    rationsByPrefix_->Reset();
    return list;
}

// Gives 0 when the library has no subtype table or no row for the code, so FindRation needs no
// special case. The table is probed once per opened library, as in FindProduction.
int TLibraryDatabase::FindRationSubType(const std::string& Code) {
    if (!db_) return 0;
    if (!subTypeChecked_) {
        subTypeChecked_ = true;
        iodata::TStatement probe(
            db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'ration_subtype'");
        if (probe.Step() && probe.Int(0) > 0)
            subType_ = std::make_unique<iodata::TStatement>(
                db_, "SELECT sub_type FROM ration_subtype WHERE ration_code = ?1");
    }
    if (!subType_) return 0;
    subType_->Bind(1, Code);
    const int subType = subType_->Step() ? static_cast<int>(subType_->Int(0)) : 0;
    subType_->Reset();
    return subType;
}

} // namespace siblings
