#pragma once
// The project data module: one SQLite database per project file.
//
// Journal: WAL with synchronous=NORMAL while editing, so every committed command survives a
// crash of the program; Checkpoint (the host's Save) copies the journal into the database
// with a full sync, so a saved project survives a power cut too. Commits never checkpoint
// on their own, unless the journal has grown past kWalBound.
//
// Undo groups: BeginUndo..EndUndo is one SQLite transaction and one undo step. A group
// opened inside another joins it (depth count; the outermost caption and data object win).
// Every row a table writes or deletes inside the group has its before image recorded the
// first time (a table that keeps row images in memory answers it from there); EndUndo of
// the outermost group reads the after images a writer did not leave, drops rows that ended
// as they began, and commits. A group that recorded nothing leaves no step. Undo and Redo
// write the before or after images in one transaction, tell the tables (and the in-memory
// trees over them) which IDs were restored, then run the step's AfterPerform. Writes made
// outside a group are committed at once and are not undoable.
//
// A group that fails is rolled back whole: CancelUndo ends it without commit (a nested
// CancelUndo marks the open group failed, so the outermost end rolls it back), and any failure
// reported while a group is open (a write refused or failing, a lost transaction) marks it
// failed too; further writes of that group are refused, and its EndUndo rolls back, leaves
// no step and answers false. After a rollback the tables (and the in-memory trees over them)
// are told which IDs went back to their stored rows (DataRestored), as after an undo.
//
// Errors: operations answer false and keep the message in LastError (also sent to OnLog,
// or to standard error when OnLog is unset). Misuse -- EndUndo without BeginUndo, Undo or
// Redo while a group is open, BeginUndo inside an undo or redo -- is refused that way and
// changes nothing.
#include "iodata/IoTable.h"
#include "iodata/IoUndo.h"
#include "rtl/Event.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace iodata {

class TStatement;

class TIoModule {
public:
    // The schema this program writes; a file with a newer one is refused. Format 2 added the
    // resource summary and the project information (GUID, bill storage); format 3 the
    // deleted IDs of a bill kept in its table file.
    static constexpr int kSchemaVersion = 3;
    // SQLite application_id of a project file ("TLYR").
    static constexpr std::int32_t kApplicationID = 0x544C5952;
    // Undo steps kept; the oldest is dropped beyond this.
    static constexpr std::size_t kMaxUndoSteps = 500;
    // Journal size past which a commit is followed by a checkpoint (no full sync).
    static constexpr std::uintmax_t kWalBound = 512u << 20;

    TIoModule();
    virtual ~TIoModule();
    TIoModule(const TIoModule&) = delete;
    TIoModule& operator=(const TIoModule&) = delete;

    // Creates a new project file; refused when the file already exists.
    bool CreateProject(const std::string& path);
    // Opens an existing project file. A file that is not a project database, or that has a
    // newer schema, is refused with a message and left untouched. A file of an older schema
    // is brought up to this one in one transaction.
    bool OpenProject(const std::string& path);
    void Close();
    bool Connected() const { return db_ != nullptr; }
    const std::string& FileName() const { return fileName_; }
    // True when every write is refused (a private copy opened for reading).
    bool ReadOnly() const { return readOnly_; }
    // Schema format of the open file (kSchemaVersion once upgraded); 0 when not connected.
    int SchemaVersion() const { return schemaVersion_; }

    // The project's GUID: made when the project is created (or upgraded to format 2) and
    // kept in the project file. Empty when not connected or when it cannot be read.
    std::string ProjectGUID();
    // Project information kept in the file: a text per key ("" when missing). Writing is
    // immediate, outside any undo group's step, and refused while read-only.
    std::string ReadInfo(std::string_view key);
    [[nodiscard]] bool WriteInfo(std::string_view key, std::string_view value);
    // Keeps the bill in a table file ("BQITEM.TABLE" beside the project file) from the next
    // open on: the project's bill table is then a TIoFileTable.
    [[nodiscard]] bool SetBillInTableFile(bool on);
    // Deletes every stored row of the table (the database copy of a bill kept in its table
    // file, with its deleted IDs). Recorded in an open undo group like any delete; false with
    // a message on failure.
    [[nodiscard]] bool ClearTableRows(TIoTable& table);
    // Full sync checkpoint (the host's Save); refused while an undo group is open.
    bool Checkpoint();
    // Copies the project into a new file with SQLite's backup API.
    bool BackupTo(const std::string& path);

    // The project's table of that class; nullptr when not connected.
    TIoTable* GetIoTable(TIoTableClass cls) const;
    // Typed form: T names its class as T::kTableClass.
    template <typename T> T* GetIoTable() const { return dynamic_cast<T*>(GetIoTable(T::kTableClass)); }

    bool BeginUndo(const TIoUndoClass& undoClass, int moduleID, const std::string& caption);
    // Closes a group level. The outermost level commits (false: rolled back, see above); an
    // inner level answers whether the group is still sound.
    [[nodiscard]] bool EndUndo(std::unique_ptr<TIoUndoData> data = nullptr);
    // Closes a group level without commit: the outermost level rolls the group back (no step),
    // an inner one marks the group failed. False when no group is open.
    bool CancelUndo();
    // The open group failed (it can only roll back now).
    bool GroupFailed() const { return depth_ > 0 && groupFailed_; }
    // The first failure reported while the last group was open; empty when it had none. Kept
    // until the next group opens.
    const std::string& GroupError() const { return groupError_; }
    // Rows the open group has recorded so far (0 outside a group).
    std::size_t GroupChangeCount() const { return recorded_.size(); }
    int UndoDepth() const { return depth_; }
    bool InUndoGroup() const { return depth_ > 0; }
    bool Undo();
    bool Redo();
    bool CanUndo() const { return depth_ == 0 && !undo_.empty(); }
    // The step an undo would perform (nullptr when none): a window compares it with the one
    // of its last save to tell whether the project changed since.
    const TIoUndo* LastUndoStep() const { return undo_.empty() ? nullptr : undo_.back().get(); }
    bool CanRedo() const { return depth_ == 0 && !redo_.empty(); }
    // Caption of the step Undo/Redo would perform; empty when none.
    std::string UndoCaption() const { return undo_.empty() ? std::string() : undo_.back()->Caption(); }
    std::string RedoCaption() const { return redo_.empty() ? std::string() : redo_.back()->Caption(); }
    void ClearUndo();
    // Removes from the undo and redo lists every step for which match answers true: for an
    // owner that goes away while the steps it handed data to stay. match sees every stored
    // step; a step that is being performed right now (match called from its AfterPerform)
    // is seen but kept, so match must leave it harmless. Answers how many were removed.
    std::size_t RemoveUndoSteps(const std::function<bool(TIoUndo&)>& match);

    const std::string& LastError() const { return lastError_; }
    rtl::TEvent<const std::string&> OnLog;

    // ---- for the tables ----
    sqlite3* Db() const { return db_; }
    // Records the stored row of the ID before its first change in the open group (throws
    // rtl::EPlatformError when the group failed or lost its transaction: nothing more may be
    // written in it). Answers
    // the change (nullptr outside a group), valid until the next call, with StoredAs set and
    // AfterKnown cleared: the write that follows makes EndUndo read the row back unless the
    // writer sets After and AfterKnown.
    // A writer that holds the stored row's image (`storedNow`, empty: no row) passes it: a
    // new change then gets HadBefore from it and no copy (BeforeOmitted); the writer packs
    // the change against it once its write went through (TIoUndoChange::PackBetween).
    TIoUndoChange* RecordBefore(TIoTable& table, std::string_view id, const TRowImage* storedNow = nullptr);
    // Logs the message, keeps it as LastError; inside a group it marks the group failed.
    void Fail(const std::string& message);
    // A persistent counter of the project (fresh IDs); never decreases, not undone.
    std::int64_t ReadCounter(std::string_view key);
    void WriteCounter(std::string_view key, std::int64_t value);

    // Runs a group of statements atomically: a savepoint inside an open transaction, else
    // its own transaction. Commit in the destructor unless Cancel was called or an exception
    // is unwinding; Commit commits at once and throws rtl::EPlatformError (everything
    // rolled back) when that fails, which a destructor cannot report.
    class TWriteScope {
    public:
        explicit TWriteScope(TIoModule& m);
        ~TWriteScope();
        void Cancel() { ok_ = false; }
        void Commit();
        TWriteScope(const TWriteScope&) = delete;
        TWriteScope& operator=(const TWriteScope&) = delete;

    private:
        TIoModule& m_;
        bool ok_ = true;
        bool done_ = false;
        int uncaught_;
    };

protected:
    struct TOpenOptions {
        bool Create = false;    // make a new project file
        bool Upgrade = true;    // bring an older schema up to date in place
        bool ReadOnly = false;  // refuse every write (PRAGMA query_only)
        std::string DataFolder; // folder of the table files; "" beside the database file
    };
    bool Open(const std::string& path, const TOpenOptions& options);
    // Brings the open database from an older format up to kSchemaVersion (one transaction)
    // and re-creates the tables; false with a message on failure.
    bool UpgradeSchema();

private:
    void CreateSchema();
    void CreateTables();
    void ApplyUpgrade();
    bool Perform(int kind);
    // Logs a misuse that was refused (keeps LastError) without failing the open group.
    void Refuse(const std::string& message);
    // Rolls the open group back (depth 0 afterwards) and tells the tables what was restored.
    void RollbackGroup();
    void PushUndo(std::unique_ptr<TIoUndo> step);
    // Makes every recorded change of the undo and redo lists hold whole images again;
    // throws rtl::EPlatformError when a row is not what the history says.
    void UnpackHistory();
    // The row is written outside any group: every step of the undo and redo lists that
    // changed it keeps whole images of it. Throws rtl::EPlatformError.
    void UnpackRow(TIoTable& table, std::string_view id);
    // Checkpoints a journal grown past kWalBound.
    void BoundJournal();
    // After a rollback: the tables read their rows again rather than trust kept images.
    void ForgetTableImages();

    sqlite3* db_ = nullptr;
    std::string fileName_;
    std::string dataFolder_;
    bool readOnly_ = false;
    int schemaVersion_ = 0;
    std::string lastError_;
    std::map<TIoTableClass, std::unique_ptr<TIoTable>> tables_;
    std::unique_ptr<TStatement> readCounter_, writeCounter_, info_, writeInfo_;

    int depth_ = 0;
    bool groupFailed_ = false;
    std::string groupError_;
    bool performing_ = false;
    TIoUndo* performed_ = nullptr; // the step Undo or Redo is performing
    std::unique_ptr<TIoUndo> group_;
    std::unordered_map<std::string, std::size_t> recorded_;
    std::vector<std::unique_ptr<TIoUndo>> undo_, redo_;
};

// Scope guard of an undo group: EndUndo on leaving the scope normally, CancelUndo (rollback,
// no step) when an exception is unwinding it or Cancel was called.
class TIoUndoGroup {
public:
    TIoUndoGroup(TIoModule& m, const TIoUndoClass& cls, int moduleID, const std::string& caption)
        : m_(m), open_(m.BeginUndo(cls, moduleID, caption)), uncaught_(std::uncaught_exceptions()) {}
    ~TIoUndoGroup() {
        if (!open_) return;
        if (cancel_ || std::uncaught_exceptions() != uncaught_)
            m_.CancelUndo();
        else if (!m_.EndUndo(std::move(data_)))
            return; // the data module has reported why
    }
    bool Opened() const { return open_; }
    void SetData(std::unique_ptr<TIoUndoData> data) { data_ = std::move(data); }
    void Cancel() { cancel_ = true; }
    TIoUndoGroup(const TIoUndoGroup&) = delete;
    TIoUndoGroup& operator=(const TIoUndoGroup&) = delete;

private:
    TIoModule& m_;
    bool open_;
    bool cancel_ = false;
    int uncaught_;
    std::unique_ptr<TIoUndoData> data_;
};

} // namespace iodata
