/*
 * Holds one SQLite project file open and makes the changes to its tables undoable. Opening checks
 * the file's identity and format, creates or upgrades the schema, then builds the table objects
 * and prepared statements over the connection. A command runs between BeginUndo and EndUndo inside
 * one transaction: tables call RecordBefore ahead of a write, and EndUndo compares before and
 * after images, commits, and pushes the step on the undo list. Undo and Redo move a step between
 * the two lists after performing it in a transaction of its own. A change may be packed as a
 * delta, which can be read back only from the neighbouring row state, so the order of the lists
 * and the stored rows belong together.
 */
#include "iodata/IoModule.h"

#include "common/StrUtils.h"
#include "iodata/BQItemTable.h"
#include "iodata/ExtraValueTable.h"
#include "iodata/IoFileTable.h"
#include "iodata/IoStatement.h"
#include "iodata/ResSumTable.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <set>
#include <sqlite3.h>

namespace iodata {

namespace {

// IF NOT EXISTS lets ApplyUpgrade run the same script on a file that already has some of these
// tables; their rows stay as they are.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS IoMeta(Key TEXT PRIMARY KEY, Value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS ProjectInfo(Key TEXT PRIMARY KEY NOT NULL, Value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ExtraValue(
  ID TEXT PRIMARY KEY NOT NULL, Name TEXT NOT NULL DEFAULT '', TextValue TEXT, BlobValue BLOB);
)sql";

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Key in ProjectInfo that selects the class of the bill table: the value "file" gives
// TIoFileTable, while "table" or a missing key gives TBQItemTable.
const char* const kBillStorageKey = "BillStorage";

// Replaces a GUID that is already there, so ApplyUpgrade checks for one before calling this.
void StoreNewGUID(sqlite3* db) {
    TStatement put(db, "INSERT OR REPLACE INTO ProjectInfo(Key, Value) VALUES('GUID', ?1)");
    // The GUID is a temporary string that lives until the end of this full expression, which
    // includes Exec.
    put.Bind(1, std::string_view(common::GenLiteGUID())).Exec();
}

// The step of a group opened without an undo class: its hooks do nothing.
class TPlainUndo final : public TIoUndo {
public:
    // With false, EndUndo skips rebuilding the whole images of packed changes, which would cost a
    // read of the row for a hook that does nothing.
    bool SeesPackedChanges() const override { return false; }
};

std::int64_t PragmaInt(sqlite3* db, const char* sql) {
    TStatement st(db, sql);
    if (!st.Step()) return 0;
    return st.Int(0);
}

} // namespace

TIoModule::TIoModule() = default;
TIoModule::~TIoModule() {
    Close();
}

// Reports an error and, inside an open group, condemns the group: RecordBefore then raises, and
// the outermost EndUndo rolls back instead of committing. The first message is kept in groupError_
// because later ones are often consequences of it. Use Refuse for a call that was turned down
// without harm to the running command.
void TIoModule::Fail(const std::string& message) {
    if (depth_ > 0 && !performing_) {
        if (!groupFailed_) groupError_ = message;
        groupFailed_ = true;
    }
    Refuse(message);
}

void TIoModule::Refuse(const std::string& message) {
    lastError_ = message;
    if (OnLog)
        OnLog(message);
    else
        std::cerr << "iodata: " << message << '\n';
}

bool TIoModule::CreateProject(const std::string& path) {
    TOpenOptions o;
    o.Create = true;
    return Open(path, o);
}
bool TIoModule::OpenProject(const std::string& path) {
    return Open(path, TOpenOptions{});
}

bool TIoModule::Open(const std::string& path, const TOpenOptions& options) {
    // The current project is closed before the new path is looked at, so a failed Open leaves the
    // module with no project.
    Close();
    const bool create = options.Create;
    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    if (create && exists) {
        Fail("cannot create project " + Quoted(path) + ": the file already exists");
        return false;
    }
    if (!create && !exists) {
        Fail("cannot open project " + Quoted(path) + ": no such file");
        return false;
    }
    // From here to the assignment of db_ the connection belongs to this local, and each way out
    // has to close it.
    sqlite3* db = nullptr;
    // One connection per module, used from one thread.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        // SQLite can hand back a handle even when opening fails, and it must still be closed;
        // closing nullptr does nothing.
        sqlite3_close(db);
        Fail("cannot open project " + Quoted(path) + ": " + msg);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    // A lock held by another connection is waited for up to two seconds before a statement fails
    // as busy.
    sqlite3_busy_timeout(db, 2000);
    try {
        std::int64_t version = kSchemaVersion;
        if (!create) {
            // Identify the file before anything writes to it.
            std::int64_t appID;
            // SQLite reads the file header at the first statement, not at open, so a file that is
            // no database shows itself here. The error is turned into a message the user can
            // understand.
            try {
                appID = PragmaInt(db, "PRAGMA application_id");
                version = PragmaInt(db, "PRAGMA user_version");
            } catch (const rtl::EPlatformError&) {
                rtl::Raise(Quoted(path) + " is not a project file");
            }
            if (appID != kApplicationID) rtl::Raise(Quoted(path) + " is not a project file");
            // Tables of a later format could hold data this code would not keep consistent, so
            // such a file is refused outright, even for reading.
            if (version > kSchemaVersion)
                rtl::Raise(Quoted(path) + " was written by a newer version of the program (format " +
                           std::to_string(version) + ", this program reads up to " +
                           std::to_string(kSchemaVersion) + ")");
            // The user_version of a database nobody has set is 0, while numbering of the formats
            // starts at 1.
            if (version < 1) rtl::Raise(Quoted(path) + " is not a project file");
        }
        TStatement mode(db, "PRAGMA journal_mode=WAL");
        if (!mode.Step() || mode.Text(0) != "wal")
            rtl::Raise("cannot switch " + Quoted(path) + " to WAL journal");
        mode.Reset();
        // In WAL mode this leaves out the sync at each commit: a power cut may lose the latest
        // commits but does not corrupt the database. Checkpoint raises the level for a Save.
        iodata::ExecSQL(db, "PRAGMA synchronous=NORMAL");
        // The journal is copied into the database by the host's Save (Checkpoint), not inside
        // a command's commit; a journal grown past kWalBound is copied after a commit.
        iodata::ExecSQL(db, "PRAGMA wal_autocheckpoint=0");
        // A bill of 100,000 rows is some 150 MB: keep the hot pages in memory.
        iodata::ExecSQL(db, "PRAGMA cache_size=-131072");
        // The two sizes use different units: a negative cache_size counts KiB, so 131072 is 128
        // MiB, while mmap_size counts bytes, here 1 GiB.
        iodata::ExecSQL(db, "PRAGMA mmap_size=1073741824");
        iodata::ExecSQL(db, "PRAGMA temp_store=MEMORY");
        // The members are set before the schema steps because CreateSchema, ApplyUpgrade and
        // CreateTables work on db_ and dataFolder_. The catch block below takes the connection
        // back if one of them raises.
        db_ = db;
        fileName_ = path;
        dataFolder_ = options.DataFolder.empty()
                          ? std::filesystem::absolute(std::filesystem::path(path)).parent_path().string()
                          : options.DataFolder;
        schemaVersion_ = static_cast<int>(version);
        if (create) CreateSchema();
        // Without the Upgrade option an older file keeps its version and lacks the newer tables;
        // GetIoTable then returns nullptr for those.
        if (schemaVersion_ < kSchemaVersion && options.Upgrade) ApplyUpgrade();
        CreateTables();
        // Comes last, since the schema steps above may write and query_only would make them fail.
        if (options.ReadOnly) {
            iodata::ExecSQL(db, "PRAGMA query_only=1");
            readOnly_ = true;
        }
    } catch (const rtl::EPlatformError& e) {
        // Statements have to go before the connection: sqlite3_close_v2 keeps a connection alive
        // as long as one of its statements exists, and the file would stay open while it is being
        // removed.
        tables_.clear();
        readCounter_.reset();
        writeCounter_.reset();
        info_.reset();
        writeInfo_.reset();
        db_ = nullptr;
        fileName_.clear();
        schemaVersion_ = 0;
        readOnly_ = false;
        sqlite3_close_v2(db);
        // With create set, the path did not exist when Open began, so what is removed here is the
        // half-made project and not an earlier file.
        if (create) std::filesystem::remove(path, ec);
        Fail(std::string("cannot open project: ") + e.what());
        return false;
    }
    return true;
}

// Everything goes into one transaction, including application_id and user_version, which live in
// the database header and roll back with the tables. A file therefore does not carry the project's
// mark without its full schema.
void TIoModule::CreateSchema() {
    iodata::ExecSQL(db_, "BEGIN IMMEDIATE");
    try {
        iodata::ExecSQL(db_, kSchema);
        iodata::ExecSQL(db_, BQItemSchemaSQL().c_str());
        iodata::ExecSQL(db_, BQItemDeletedSchemaSQL());
        iodata::ExecSQL(db_, ResSumSchemaSQL().c_str());
        StoreNewGUID(db_);
        iodata::ExecSQL(db_, ("PRAGMA application_id=" + std::to_string(kApplicationID)).c_str());
        iodata::ExecSQL(db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        iodata::ExecSQL(db_, "COMMIT");
    } catch (...) {
        // Called through sqlite3_exec because ExecSQL could raise here and replace the exception
        // that is being passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Format 1 -> 2: the resource summary and the project information with a new GUID.
// Format 2 -> 3: the deleted IDs of a bill kept in its table file. Every step only adds
// tables, so a file of any older format takes them all.
void TIoModule::ApplyUpgrade() {
    iodata::ExecSQL(db_, "BEGIN IMMEDIATE");
    try {
        iodata::ExecSQL(db_, kSchema);
        iodata::ExecSQL(db_, ResSumSchemaSQL().c_str());
        iodata::ExecSQL(db_, BQItemDeletedSchemaSQL());
        // A GUID already in the file is its identity and must survive the upgrade; one is made
        // only when the row is missing.
        TStatement has(db_, "SELECT 1 FROM ProjectInfo WHERE Key='GUID'");
        bool hasGUID = has.Step();
        has.Reset();
        if (!hasGUID) StoreNewGUID(db_);
        iodata::ExecSQL(db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        iodata::ExecSQL(db_, "COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Set after the commit, so that a rolled back upgrade leaves the old number and can be tried
    // again.
    schemaVersion_ = kSchemaVersion;
}

// Upgrades a project that was opened without the Upgrade option. On success the table objects are
// built anew, so pointers obtained earlier from GetIoTable are dangling and the undo history is
// gone. A file already at the current format returns true with nothing touched.
bool TIoModule::UpgradeSchema() {
    if (!db_) {
        Refuse("upgrade refused: not connected");
        return false;
    }
    if (depth_ > 0) {
        Refuse("upgrade refused: an undo group is open");
        return false;
    }
    if (schemaVersion_ >= kSchemaVersion) return true;
    try {
        // A read-only project is made writable just for the upgrade; the failure path below
        // switches query_only on again as well.
        if (readOnly_) iodata::ExecSQL(db_, "PRAGMA query_only=0");
        ApplyUpgrade();
        CreateTables();
        if (readOnly_) iodata::ExecSQL(db_, "PRAGMA query_only=1");
    } catch (const rtl::EPlatformError& e) {
        if (readOnly_) sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
        Fail(std::string("cannot upgrade the project database: ") + e.what());
        return false;
    }
    return true;
}

// Rebuilds everything that depends on which tables the file holds. Needs an open db_ and a
// dataFolder_ already set; errors are raised to the caller.
void TIoModule::CreateTables() {
    // Recorded changes hold plain pointers to the table objects, so the history is dropped before
    // the tables are.
    undo_.clear();
    redo_.clear();
    tables_.clear();
    readCounter_ = std::make_unique<TStatement>(db_, "SELECT Value FROM IoMeta WHERE Key=?1");
    writeCounter_ = std::make_unique<TStatement>(
        db_,
        "INSERT INTO IoMeta(Key, Value) VALUES(?1, ?2) ON CONFLICT(Key) DO UPDATE SET Value=excluded.Value");
    // Both stay null when the file has no ProjectInfo table, and ReadInfo and WriteInfo test for
    // that.
    info_.reset();
    writeInfo_.reset();
    // A table object exists only for the tables the file holds (an older file read without
    // upgrade lacks the newer ones).
    std::set<std::string> present;
    {
        TStatement names(db_, "SELECT name FROM sqlite_master WHERE type='table'");
        while (names.Step())
            present.emplace(names.Text(0));
    }
    if (present.count("ProjectInfo")) {
        info_ = std::make_unique<TStatement>(db_, "SELECT Value FROM ProjectInfo WHERE Key=?1");
        writeInfo_ = std::make_unique<TStatement>(
            db_, "INSERT INTO ProjectInfo(Key, Value) VALUES(?1, ?2) ON CONFLICT(Key) DO UPDATE SET "
                 "Value=excluded.Value");
    }
    // Has to follow the creation of info_, because ReadInfo answers with an empty string until
    // that statement exists.
    if (present.count("BQItem")) {
        if (ReadInfo(kBillStorageKey) == "file")
            tables_[TIoTableClass::BQItem] =
                std::make_unique<TIoFileTable>(*this, rtl::JoinPath(dataFolder_, TIoFileTable::kFileName));
        else
            tables_[TIoTableClass::BQItem] = std::make_unique<TBQItemTable>(*this);
    }
    if (present.count("ExtraValue"))
        tables_[TIoTableClass::ExtraValue] = std::make_unique<TExtraValueTable>(*this);
    if (present.count("ResSum")) tables_[TIoTableClass::ResSum] = std::make_unique<TResSumTable>(*this);
}

// Returns an empty string for a missing key as well as for a stored empty value or an error; the
// error is also reported through Fail.
std::string TIoModule::ReadInfo(std::string_view key) {
    if (!db_ || !info_) return {};
    try {
        info_->Bind(1, key);
        // The text is copied before Reset, which ends the life of the column's bytes. The reset
        // also ends the read that the statement holds open.
        std::string v = info_->Step() ? std::string(info_->Text(0)) : std::string();
        info_->Reset();
        return v;
    } catch (const rtl::EPlatformError& e) {
        info_->Reset();
        Fail(std::string("cannot read project information: ") + e.what());
        return {};
    }
}

// The change is not recorded in an undo step. Inside an open group it is part of the group's
// transaction and goes back with it, and a failure here condemns the group.
bool TIoModule::WriteInfo(std::string_view key, std::string_view value) {
    if (!db_ || !writeInfo_) {
        Fail("cannot write project information: not connected or no information table");
        return false;
    }
    if (readOnly_) {
        Fail("cannot write project information: the project is open read-only");
        return false;
    }
    try {
        writeInfo_->Bind(1, key).Bind(2, value).Exec();
        return true;
    } catch (const rtl::EPlatformError& e) {
        Fail(std::string("cannot write project information: ") + e.what());
        return false;
    }
}

std::string TIoModule::ProjectGUID() {
    std::string g = ReadInfo("GUID");
    // With a read-only project, or one without an information table, the empty result is returned
    // as it is, since a new GUID could not be stored.
    if (!g.empty() || !db_ || readOnly_ || !writeInfo_) return g;
    // A file whose GUID went missing gets one, once.
    try {
        g = common::GenLiteGUID();
    } catch (const rtl::EPlatformError& e) {
        Fail(e.what());
        return {};
    }
    // A GUID that could not be saved is not handed out: the next call would make a different one,
    // and the caller would hold an identity the file does not have.
    return WriteInfo("GUID", g) ? g : std::string();
}

// Stores the choice and moves no rows. The class of the bill table is picked in CreateTables, so
// the setting counts from the next time the tables are built.
bool TIoModule::SetBillInTableFile(bool on) {
    return WriteInfo(kBillStorageKey, on ? "file" : "table");
}

// Deletes all rows of one table, or none if a step fails. Inside a group a failure also makes the
// group roll back at its end.
bool TIoModule::ClearTableRows(TIoTable& table) {
    if (!db_ || &table.Module() != this) {
        Fail("ClearTableRows refused: not connected or a table of another project");
        return false;
    }
    std::string name = table.SqlName(); // a constant of the code
    try {
        // Declared inside the try block, so an exception undoes the partial work through the
        // scope's destructor before the handler reports it.
        TWriteScope scope(*this);
        // The before images have to be taken while the rows can still be read. Outside a group the
        // rows are deleted without an undo step.
        if (depth_ > 0)
            for (auto& id : table.StoredIDs())
                RecordBefore(table, id);
        table.DeleteStored();
    } catch (const rtl::EPlatformError& e) {
        Fail("cannot empty table " + name + ": " + e.what());
        return false;
    }
    return true;
}

// Safe to call twice: the second call finds db_ null and returns.
void TIoModule::Close() {
    if (!db_) return;
    if (depth_ > 0) {
        Fail("project closed with an open undo group; its changes are discarded");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        depth_ = 0;
        // Fail above has just marked the group as failed, so the mark is cleared after it and not
        // before.
        groupFailed_ = false;
        group_.reset();
        recorded_.clear();
    }
    // Same order as in CreateTables: changes point to tables, and statements must be gone before
    // the connection closes.
    undo_.clear();
    redo_.clear();
    tables_.clear();
    readCounter_.reset();
    writeCounter_.reset();
    info_.reset();
    writeInfo_.reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    fileName_.clear();
    readOnly_ = false;
    schemaVersion_ = 0;
}

// Makes the committed work durable in the database file itself. On failure the commits are still
// in the journal, so the call can be repeated.
bool TIoModule::Checkpoint() {
    if (!db_) {
        Fail("Checkpoint: not connected");
        return false;
    }
    // SQLite cannot checkpoint while this connection holds a write transaction, and an open group
    // is one.
    if (depth_ > 0) {
        Refuse("Checkpoint refused: an undo group is open");
        return false;
    }
    try {
        // The sync level is raised first, so that both the journal and the database file are
        // flushed as the pages are copied.
        ExecSQL(db_, "PRAGMA synchronous=FULL");
        // Editing goes on with the lighter sync whatever the checkpoint answers.
        struct TRestoreNormalSync {
            sqlite3* db;
            ~TRestoreNormalSync() {
                sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            }
        } restore{db_};
        // TRUNCATE waits for other readers and writers within the busy timeout and, once
        // everything is copied, cuts the journal to zero bytes. A reader that stays longer makes
        // it answer busy, which is reported as a failure.
        const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        // The message is put together before the guard above runs its own statement, which would
        // overwrite the connection's error text.
        if (rc != SQLITE_OK)
            rtl::Raise(std::string("checkpoint failed: ") + sqlite3_errmsg(db_) + " (" + sqlite3_errstr(rc) +
                       ")");
    } catch (const rtl::EPlatformError& e) {
        Fail(e.what());
        return false;
    }
    return true;
}

// Copies the last committed state, including commits still in the journal. Content that the target
// file already has is overwritten.
bool TIoModule::BackupTo(const std::string& path) {
    if (!db_ || depth_ > 0) {
        Refuse("BackupTo refused: not connected or an undo group is open");
        return false;
    }
    sqlite3* dst = nullptr;
    if (sqlite3_open_v2(path.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        Fail("cannot create " + Quoted(path) + ": " + (dst ? sqlite3_errmsg(dst) : "out of memory"));
        sqlite3_close(dst);
        return false;
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", db_, "main");
    // -1 copies all pages in one call, so success is SQLITE_DONE; a busy or locked answer is not
    // retried.
    int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
    if (b) sqlite3_backup_finish(b);
    bool ok = rc == SQLITE_DONE;
    // The backup functions leave their errors on the target connection, hence the text from dst
    // and not from db_. It has to be read before dst is closed.
    if (!ok) Fail("backup to " + Quoted(path) + " failed: " + sqlite3_errmsg(dst));
    sqlite3_close(dst);
    return ok;
}

TIoTable* TIoModule::GetIoTable(TIoTableClass cls) const {
    auto it = tables_.find(cls);
    return it == tables_.end() ? nullptr : it->second.get();
}

// A counter that was not written yet reads as 0. Needs an open project; database errors are
// raised, not reported through Fail.
std::int64_t TIoModule::ReadCounter(std::string_view key) {
    readCounter_->Bind(1, key);
    std::int64_t v = readCounter_->Step() ? readCounter_->Int(0) : 0;
    readCounter_->Reset();
    return v;
}

void TIoModule::WriteCounter(std::string_view key, std::int64_t value) {
    writeCounter_->Bind(1, key).Bind(2, value).Exec();
}

// ---- undo groups ----------------------------------------------------------------------

bool TIoModule::BeginUndo(const TIoUndoClass& undoClass, int moduleID, const std::string& caption) {
    if (!db_) {
        Refuse("BeginUndo refused: not connected");
        return false;
    }
    if (performing_) {
        Refuse("BeginUndo refused: an undo or redo is running");
        return false;
    }
    if (readOnly_) {
        Refuse("BeginUndo refused: the project is open read-only");
        return false;
    }
    // Groups nest by counting: with two Begin calls the depth is 2, the first EndUndo lowers it to
    // 1 and the second commits. The class, module ID and caption of a joining call are ignored.
    if (depth_ > 0) {
        ++depth_;
        return true;
    }
    std::unique_ptr<TIoUndo> step = undoClass ? undoClass() : nullptr;
    // Covers an empty undoClass as well as one that returns nothing, so group_ is set whenever a
    // group is open.
    if (!step) step = std::make_unique<TPlainUndo>();
    step->module_ = this;
    step->caption_ = caption;
    step->moduleID_ = moduleID;
    try {
        // IMMEDIATE takes the write lock now, so a competing writer is noticed here and not
        // halfway through the command. If it fails, depth_ is still 0 and no state needs undoing.
        ExecSQL(db_, "BEGIN IMMEDIATE");
    } catch (const rtl::EPlatformError& e) {
        Fail(std::string("BeginUndo: ") + e.what());
        return false;
    }
    group_ = std::move(step);
    recorded_.clear();
    groupFailed_ = false;
    groupError_.clear();
    depth_ = 1;
    // Runs with the depth already at 1 and the transaction open, so the hook works inside the
    // group.
    group_->Create();
    return true;
}

// Turns every packed change of one row into whole images, on both lists. Say the row is stored as
// 3 after the steps 1 to 2 and 2 to 3: the newer delta applied to 3 gives 2, which is the after
// image that the older delta needs to give 1. A step without a change to the row is passed over.
void TIoModule::UnpackRow(TIoTable& table, std::string_view id) {
    // Undo list, newest first: the stored row is the after image of the newest change.
    TRowImage row;
    bool known = false;
    for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) {
        TIoUndoChange* c = (*step)->FindChange(table, id);
        if (!c) continue;
        if (c->Packed) {
            // The database is read for the first packed change only if no newer change has
            // supplied the image.
            if (!known && !table.ReadImage(id, row)) rtl::Raise("the row " + std::string(id) + " is gone");
            c->Unpack(row);
        }
        row = c->Before;
        known = true;
    }
    // Redo list, next redo first: the stored row is its before image.
    known = false;
    for (auto step = redo_.rbegin(); step != redo_.rend(); ++step) {
        TIoUndoChange* c = (*step)->FindChange(table, id);
        if (!c) continue;
        if (c->Packed) {
            if (!known && !table.ReadImage(id, row)) rtl::Raise("the row " + std::string(id) + " is gone");
            // Unpack expects the after image. On the redo list the known image is the one before
            // the change, so the delta is first applied forward.
            TRowImage after = c->Delta.AfterOf(row);
            c->Unpack(after);
        }
        row = c->After;
        known = true;
    }
}

// Must be called before the row is written, or the new state would be taken for the old. Returns
// nullptr when no group is open. The result points into the group's list of changes, which grows
// with the next new row. Raises when the group can no longer be committed.
TIoUndoChange* TIoModule::RecordBefore(TIoTable& table, std::string_view id, const TRowImage* storedNow) {
    if (depth_ == 0 && (!undo_.empty() || !redo_.empty()) && table.PacksChanges()) {
        // A write outside the history: the steps that changed the row keep whole images, so
        // that they do not depend on what the row is when they are performed.
        try {
            UnpackRow(table, id);
        } catch (const rtl::EPlatformError& e) {
            Refuse(std::string("the undo history is dropped: ") + e.what());
            undo_.clear();
            redo_.clear();
        }
    }
    if (depth_ == 0 || !group_) return nullptr;
    // Later writes of a failed command are stopped here, since they would be rolled back anyway.
    if (groupFailed_) rtl::Raise("refused: the command failed earlier (" + groupError_ + ")");
    // Autocommit is on when no transaction is open. SQLite ends a transaction by itself after some
    // errors, such as a full disk.
    if (sqlite3_get_autocommit(db_)) {
        // A database error ended the transaction under the group: nothing written from here
        // on could be rolled back with it.
        Fail("the command's transaction was ended by a database error");
        rtl::Raise("refused: the command's transaction was lost");
    }
    std::string key = table.SqlName();
    // The zero byte keeps table and ID apart: without it, table "AB" with ID "C" and table "A"
    // with ID "BC" would share a key.
    key.push_back('\0');
    key.append(id);
    // A second write to the same row keeps the first before image, so the step spans from the
    // row's state at the start of the group to its state at the end.
    if (auto it = recorded_.find(key); it != recorded_.end()) {
        TIoUndoChange& c = group_->changes_[it->second];
        // A delta describes the row as it is stored now. The coming write would leave it without
        // its base, so it is made whole first.
        if (c.Packed) {
            TRowImage current;
            if (!table.ReadImage(id, current)) rtl::Raise("the row " + c.ID + " of the command is gone");
            c.Unpack(std::move(current));
        }
        // Notes which image the stored row equals just before the new write. The after image is
        // then marked unknown, and EndUndo reads it again unless it has been supplied by then.
        c.StoredAs = c.AfterKnown ? srAfter : srUnknown;
        c.AfterKnown = false;
        return &c;
    }
    TIoUndoChange c;
    c.Table = &table;
    c.ID = std::string(id);
    // The caller has the stored image at hand, so the row is not read again. An empty image means
    // there is no row; otherwise BeforeOmitted marks that the image was not copied into the
    // change.
    if (storedNow) {
        c.HadBefore = !storedNow->Empty();
        c.BeforeOmitted = c.HadBefore;
    } else {
        c.HadBefore = table.ReadImage(id, c.Before);
    }
    c.StoredAs = srBefore;
    // The size before push_back is the index of the new change. An index is kept because it stays
    // right when the list moves its elements.
    recorded_.emplace(std::move(key), group_->changes_.size());
    group_->changes_.push_back(std::move(c));
    return &group_->changes_.back();
}

// Commits when the outermost group ends. A false result there means that everything was rolled
// back; from a joined group it means that the group has failed and will be rolled back by its
// outermost end.
bool TIoModule::EndUndo(std::unique_ptr<TIoUndoData> data) {
    if (depth_ == 0) {
        Refuse("EndUndo refused: no undo group is open");
        return false;
    }
    if (depth_ > 1) {
        --depth_; // joined group: the outermost data object wins
        return !groupFailed_;
    }
    if (groupFailed_) {
        RollbackGroup();
        return false;
    }
    // With group_ empty, RecordBefore returns nullptr while the hooks run, so the list walked
    // below does not grow.
    std::unique_ptr<TIoUndo> step = std::move(group_);
    step->data_ = std::move(data);
    try {
        // Rows that ended as they began are dropped once the commit went through; until
        // then every recorded change stays, for a rollback to name.
        std::vector<char> keep(step->changes_.size(), 0);
        for (std::size_t i = 0; i < step->changes_.size(); ++i) {
            TIoUndoChange& c = step->changes_[i];
            if (c.Packed) {
                // An empty delta means the row ended as it began; keep stays 0 and the change is
                // dropped later.
                if (c.Delta.Empty()) continue;
                c.Kind = ckModify;
                keep[i] = 1;
                if (!step->SeesPackedChanges()) continue;
                // The hook sees whole images; the step keeps what changed.
                TRowImage current;
                if (!c.Table->ReadImage(c.ID, current))
                    rtl::Raise("the row " + c.ID + " of the command is gone");
                c.Before = c.Delta.BeforeOf(current);
                c.After = std::move(current);
                step->BeforeModifyData(c);
                // The images were rebuilt for the hook alone. Clearing them brings the change back
                // to its delta and saves the memory of two whole rows.
                c.Before = TRowImage();
                c.After = TRowImage();
                continue;
            }
            if (!c.AfterKnown) c.HasAfter = c.Table->ReadImage(c.ID, c.After);
            // Added and deleted within the same group: there is nothing to undo.
            if (!c.HadBefore && !c.HasAfter) continue;
            if (c.HadBefore && c.HasAfter && c.Before == c.After) continue;
            // No row before means an add, no row after a delete, and both present a modification.
            c.Kind = !c.HadBefore ? ckAdd : (!c.HasAfter ? ckDelete : ckModify);
            if (c.Kind == ckAdd)
                step->BeforeAddData(c);
            else if (c.Kind == ckDelete)
                step->BeforeDeleteData(c);
            else
                step->BeforeModifyData(c);
            // Packing comes after the hook, which needs whole images. Adds and deletes have one
            // side only and stay whole.
            if (c.Kind == ckModify && c.Table->PacksChanges()) c.Pack();
            keep[i] = 1;
        }
        ExecSQL(db_, "COMMIT");
        std::size_t n = 0;
        // Closes the gaps while keeping the order: with keep at 1, 0, 1 the third change moves to
        // index 1, n ends at 2 and the list is cut to two. The test n != i avoids moving an
        // element onto itself.
        for (std::size_t i = 0; i < step->changes_.size(); ++i)
            if (keep[i]) {
                if (n != i) step->changes_[n] = std::move(step->changes_[i]);
                ++n;
            }
        step->changes_.resize(n);
    } catch (const rtl::EPlatformError& e) {
        Fail(std::string("EndUndo: the command could not be committed: ") + e.what());
        group_ = std::move(step); // its recorded changes say what goes back
        RollbackGroup();
        return false;
    }
    depth_ = 0;
    recorded_.clear();
    // A command that changed no row leaves no step, and the redo list survives it.
    if (!step->changes_.empty()) PushUndo(std::move(step));
    BoundJournal();
    return true;
}

// Called after a commit to stop the journal from growing without limit, since automatic
// checkpoints are switched off in Open. The journal lies beside the database under its name with
// "-wal" added; if its size cannot be read, nothing is done.
void TIoModule::BoundJournal() {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(fileName_ + "-wal", ec);
    if (ec || bytes < kWalBound) return;
    // Copies what no reader holds, without the full sync of a Save; a failure only leaves
    // the journal long.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// Returns true when the cancel is accepted. In a joined group that does not mean the rows are back
// already: one transaction serves all levels, so the group is marked failed and the outermost
// EndUndo or CancelUndo rolls back.
bool TIoModule::CancelUndo() {
    if (depth_ == 0) {
        Refuse("CancelUndo refused: no undo group is open");
        return false;
    }
    if (depth_ > 1) {
        --depth_;
        groupFailed_ = true;
        // An earlier message names the real cause and is kept.
        if (groupError_.empty()) groupError_ = "a part of the command failed";
        return true;
    }
    RollbackGroup();
    return true;
}

// Goes with the rollback of a group, an undo step or a write scope: an image remembered from
// before it may no longer match the stored row.
void TIoModule::ForgetTableImages() {
    for (auto& [cls, table] : tables_)
        table->ForgetImages();
}

void TIoModule::RollbackGroup() {
    // The group state is cleared before the tables are told, so whatever they call from
    // DataRestored finds no open group, and a Fail in the loop below marks none.
    std::unique_ptr<TIoUndo> step = std::move(group_);
    depth_ = 0;
    groupFailed_ = false;
    recorded_.clear();
    // If SQLite has already ended the transaction itself, there is nothing left to roll back.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    ForgetTableImages();
    if (!step) return;
    // The rows are as they were before the group: the tables (and the trees over them) hear
    // which, as after an undo.
    std::map<TIoTable*, std::vector<std::string>> touched;
    for (auto& c : step->changes_)
        touched[c.Table].push_back(c.ID);
    for (auto& [table, ids] : touched) {
        // Caught per table, so that one table that cannot re-read its rows does not keep the
        // others from hearing about theirs.
        try {
            table->DataRestored(ids);
        } catch (const rtl::EPlatformError& e) {
            Fail(std::string("cannot re-read the rows of a rolled back command: ") + e.what());
        }
    }
}

// A new command makes the undone steps meaningless, as their images start from rows that have
// changed since. Beyond kMaxUndoSteps the oldest step goes; that needs no unpacking, because
// packed images are worked out from the stored row back through newer steps and not from older
// ones.
void TIoModule::PushUndo(std::unique_ptr<TIoUndo> step) {
    redo_.clear();
    undo_.push_back(std::move(step));
    if (undo_.size() > kMaxUndoSteps) undo_.erase(undo_.begin());
}

void TIoModule::ClearUndo() {
    undo_.clear();
    redo_.clear();
}

// Does for all rows in one walk what UnpackRow does for one. Raises if a row needed as a starting
// point is missing; changes met before that are already whole then.
void TIoModule::UnpackHistory() {
    // The stored rows follow the undo list to its end; an undone step's before image is the
    // stored row until the steps undone after it are redone. Walking away from the stored
    // rows makes every image whole.
    std::map<std::pair<TIoTable*, std::string>, TRowImage> current;
    // Gives the image of the change's row at the current point of the walk, reading the stored row
    // the first time the row is met.
    auto stored = [&](TIoUndoChange& c) -> TRowImage& {
        auto key = std::make_pair(c.Table, c.ID);
        auto it = current.find(key);
        if (it == current.end()) {
            TRowImage image;
            if (!c.Table->ReadImage(c.ID, image)) rtl::Raise("the row " + c.ID + " of an undo step is gone");
            it = current.emplace(std::move(key), std::move(image)).first;
        }
        return it->second;
    };
    for (auto step = undo_.rbegin(); step != undo_.rend(); ++step)
        for (auto c = (*step)->changes_.rbegin(); c != (*step)->changes_.rend(); ++c) {
            // A whole change supplies the next image itself. For an add the row did not exist
            // before, so its entry is erased; an older change of that row can only be a delete,
            // which carries its own image.
            if (!c->Packed) {
                if (c->HadBefore)
                    current[std::make_pair(c->Table, c->ID)] = c->Before;
                else
                    current.erase(std::make_pair(c->Table, c->ID));
                continue;
            }
            TRowImage& row = stored(*c);
            c->Unpack(row);
            row = c->Before;
        }
    // The redo walk starts from the stored rows again, not from the oldest images that the undo
    // walk ended with.
    current.clear();
    for (auto step = redo_.rbegin(); step != redo_.rend(); ++step)
        for (auto& c : (*step)->changes_) {
            if (!c.Packed) {
                if (c.HasAfter)
                    current[std::make_pair(c.Table, c.ID)] = c.After;
                else
                    current.erase(std::make_pair(c.Table, c.ID));
                continue;
            }
            // Moves forward: the image before the change is known, the delta gives the one after
            // it, and that is the starting point of the next redo.
            TRowImage& row = stored(c);
            TRowImage after = c.Delta.AfterOf(row);
            c.Unpack(after);
            row = std::move(after);
        }
}

// Removes the steps that match from both lists and returns their number. The step being performed
// is asked as well but stays, since Perform still holds a reference to it.
std::size_t TIoModule::RemoveUndoSteps(const std::function<bool(TIoUndo&)>& match) {
    std::size_t removed = 0;
    // match is asked once a step (it may change the step's data).
    std::set<const TIoUndo*> doomed;
    for (auto* list : {&undo_, &redo_})
        for (auto& step : *list)
            if (match(*step) && step.get() != performed_) doomed.insert(step.get());
    if (doomed.empty()) return 0;
    // The steps that stay may no longer follow each other: they keep whole images.
    try {
        // Say a row went 5, 6, 7, 8 in three packed steps and the middle one is removed. From the
        // stored 8 the last step gives 7, and the first would take that as its after image in
        // place of 6. Hence all images are made whole while the chain is still complete.
        UnpackHistory();
    } catch (const rtl::EPlatformError& e) {
        Fail(std::string("the undo history cannot be kept: ") + e.what());
        undo_.clear();
        redo_.clear();
        return doomed.size();
    }
    for (auto* list : {&undo_, &redo_}) {
        std::erase_if(*list, [&](const std::unique_ptr<TIoUndo>& step) {
            if (!doomed.count(step.get())) return false;
            ++removed;
            return true;
        });
    }
    return removed;
}

bool TIoModule::Undo() {
    return Perform(pkUndo);
}
bool TIoModule::Redo() {
    return Perform(pkRedo);
}

// Performs the newest step of one list and moves it to the other. The step stays where it is until
// the commit succeeds, so after a failure the same call can be made again.
bool TIoModule::Perform(int kind) {
    const char* what = kind == pkUndo ? "Undo" : "Redo";
    if (!db_) {
        Refuse(std::string(what) + " refused: not connected");
        return false;
    }
    if (depth_ > 0 || performing_) {
        Refuse(std::string(what) + " refused: an undo group is open");
        return false;
    }
    auto& from = kind == pkUndo ? undo_ : redo_;
    auto& to = kind == pkUndo ? redo_ : undo_;
    if (from.empty()) {
        Refuse(std::string(what) + " refused: nothing to " + (kind == pkUndo ? "undo" : "redo"));
        return false;
    }
    TIoUndo& step = *from.back();
    performing_ = true;
    performed_ = &step;
    // Clears both marks on each way out, exceptions included. They stay set through DataRestored
    // and AfterPerform, so BeginUndo is refused from there too.
    struct Reset {
        bool& f;
        TIoUndo*& p;
        ~Reset() {
            f = false;
            p = nullptr;
        }
    } reset{performing_, performed_};
    step.BeforePerform(kind);
    try {
        ExecSQL(db_, "BEGIN IMMEDIATE");
        // The inner block rolls back on any exception and passes it on. The outer one turns a
        // platform error into a false result; other exceptions reach the caller.
        try {
            if (kind == pkUndo)
                step.PerformUndo();
            else
                step.PerformRedo();
            ExecSQL(db_, "COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            ForgetTableImages();
            throw;
        }
    } catch (const rtl::EPlatformError& e) {
        Fail(std::string(what) + " failed, nothing was changed: " + e.what());
        return false;
    }
    std::unique_ptr<TIoUndo> moved = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(moved));
    TIoUndo& done = *to.back();
    // Tell each table which of its rows were rewritten.
    std::map<TIoTable*, std::vector<std::string>> touched;
    for (auto& c : done.Changes())
        touched[c.Table].push_back(c.ID);
    // Comes after the commit and the move between the lists, so listeners see the final rows and
    // the step in its new place.
    for (auto& [table, ids] : touched)
        table->DataRestored(ids);
    done.AfterPerform(kind);
    return true;
}

// ---- write scope ----------------------------------------------------------------------

TIoModule::TWriteScope::TWriteScope(TIoModule& m) : m_(m), uncaught_(std::uncaught_exceptions()) {
    // A savepoint works both inside a group's transaction, where it can be undone alone, and
    // outside one, where it opens a transaction itself. Scopes may nest under the same name, as
    // SQLite takes the innermost match.
    ExecSQL(m_.db_, "SAVEPOINT iodata_write");
}

void TIoModule::TWriteScope::Commit() {
    if (done_) return;
    // Set before any work, so that the destructor does nothing when this function raises.
    done_ = true;
    if (!ok_) {
        m_.ForgetTableImages();
        // ROLLBACK TO undoes the writes but leaves the savepoint in place; RELEASE takes it off.
        sqlite3_exec(m_.db_, "ROLLBACK TO iodata_write", nullptr, nullptr, nullptr);
        sqlite3_exec(m_.db_, "RELEASE iodata_write", nullptr, nullptr, nullptr);
        return;
    }
    // Outside a transaction, releasing the outermost savepoint is the real commit and can fail,
    // for example on a lock.
    if (sqlite3_exec(m_.db_, "RELEASE iodata_write", nullptr, nullptr, nullptr) == SQLITE_OK) return;
    // Copied now because the statements below overwrite the connection's error text.
    const std::string message = sqlite3_errmsg(m_.db_);
    m_.ForgetTableImages();
    sqlite3_exec(m_.db_, "ROLLBACK TO iodata_write", nullptr, nullptr, nullptr);
    sqlite3_exec(m_.db_, "RELEASE iodata_write", nullptr, nullptr, nullptr);
    rtl::Raise("cannot commit the change: " + message);
}

TIoModule::TWriteScope::~TWriteScope() {
    if (done_) return;
    // The count of exceptions in flight is compared with the one at construction. A scope used
    // while another exception is already unwinding is thus still kept, and only an exception
    // raised since then undoes it.
    if (ok_ && std::uncaught_exceptions() == uncaught_) {
        if (sqlite3_exec(m_.db_, "RELEASE iodata_write", nullptr, nullptr, nullptr) == SQLITE_OK) return;
    }
    // Reached after a failure, a new exception or a RELEASE that did not go through. A destructor
    // cannot raise, so a caller that must learn of a failed commit calls Commit.
    m_.ForgetTableImages();
    sqlite3_exec(m_.db_, "ROLLBACK TO iodata_write", nullptr, nullptr, nullptr);
    sqlite3_exec(m_.db_, "RELEASE iodata_write", nullptr, nullptr, nullptr);
}

} // namespace iodata
