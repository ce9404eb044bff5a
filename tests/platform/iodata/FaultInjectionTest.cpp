// Disk errors in the middle of a command, an undo or a checkpoint. The project is opened
// through a VFS that fails the Nth write or sync; for every N over the calls the operation
// makes, it must report the failure, the connection must still see exactly what the file
// holds, and the file, reopened without faults, must pass integrity_check and hold either the
// whole state before the operation or the whole state after it.
#include "IoTestData.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "support/FaultVfs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace iodata;
using testsupport::TFaultVfs;

namespace {

// The project's counters of fresh IDs: they only grow, an undo leaves them.
constexpr const char* kCounters = "IoMeta";

// Every row of every table of the connection (but `skip`), in a fixed order, values tagged by
// type.
std::string Dump(sqlite3* db, const char* skip = nullptr) {
    // The names are gathered first, so st is free again for the rows of each table.
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    std::string out;
    for (auto& t : tables) {
        if (skip && t == skip) continue;
        out += "[" + t + "]\n";
        // Sorting by the first column lets two dumps be compared as plain strings.
        const std::string sql = "SELECT * FROM \"" + t + "\" ORDER BY 1";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            // The marker keeps a table that cannot be read from looking like one that is empty. A
            // failed prepare leaves st null, so there is nothing to finalize.
            out += "unreadable\n";
            continue;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // Taken before the value is fetched, since fetching a number as a blob converts it
                // and the type is then no longer reliable. The integer 10 gives "1:10|", the text
                // 10 gives "3:10|" and NULL gives "5:|".
                const int type = sqlite3_column_type(st, c);
                out += std::to_string(type) + ":";
                const void* p = type == SQLITE_NULL ? nullptr : sqlite3_column_blob(st, c);
                // Asked for after the blob call, so it is the length of the converted value.
                const int n = sqlite3_column_bytes(st, c);
                // An empty blob also comes back as a null pointer.
                if (p) out.append(static_cast<const char*>(p), static_cast<std::size_t>(n));
                out += '|';
            }
            out += '\n';
        }
        // A read that breaks off midway must not pass for a complete table.
        if (rc != SQLITE_DONE) out += "error " + std::to_string(rc) + "\n";
        sqlite3_finalize(st);
    }
    return out;
}

// The file as a fresh connection through the plain unix VFS sees it; integrity into `check`.
std::string DumpFile(const std::string& path, std::string& check, const char* skip = nullptr) {
    sqlite3* db = nullptr;
    // Stays in place if the open fails, so a caller comparing with "ok" notices.
    check = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return {};
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    check.clear();
    // A sound file gives the single row "ok"; problems come as other rows, which are joined here.
    while (sqlite3_step(st) == SQLITE_ROW)
        check += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    std::string d = Dump(db, skip);
    sqlite3_close(db);
    return d;
}

// Builds one closed base project with three items; the fault runs work on copies of it. Two dumps
// describe the start: `before` with all tables, for a command that was rolled back, and
// `beforeRows` without the ID counters, for one that was undone.
class FaultInjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = dir.File("base.qdb");
        TIoModule m;
        ASSERT_TRUE(m.CreateProject(base)) << m.LastError();
        auto* t = m.GetIoTable<TBQItemTable>();
        for (int n = 1; n <= 3; ++n) {
            auto it = t->NewItem();
            it->ParentID = "0";
            it->Seq = n;
            iodatatest::FillItem(*it, n);
            ASSERT_TRUE(t->SaveItem(*it));
            ids.push_back(it->ID);
        }
        // Closed before it is dumped or copied, because Copy takes only the one database file.
        m.Close();
        std::string check;
        before = DumpFile(base, check);
        ASSERT_EQ(check, "ok");
        beforeRows = DumpFile(base, check, kCounters);
    }

    // A fresh copy of the starting project.
    std::string Copy(const std::string& name) {
        std::string p = dir.File(name);
        std::filesystem::copy_file(base, p, std::filesystem::copy_options::overwrite_existing);
        return p;
    }

    // One undoable command: three items get new quantities and a new item is added.
    bool Command(TIoModule& m) {
        auto* t = m.GetIoTable<TBQItemTable>();
        if (!t || !m.BeginUndo(nullptr, 120, "修改工程量")) return false;
        bool ok = true;
        for (auto& id : ids) {
            auto it = t->LoadItem(id);
            if (!it) {
                // The loop goes on after a failure, so the group is still carried through to
                // EndUndo.
                ok = false;
                continue;
            }
            it->Quantity += 10;
            // The expression is set along with the quantity so that the two agree.
            it->Express().OnlyOneItem(it->Quantity);
            // The save stands on the left of &&, so an earlier failure does not skip it.
            ok = t->SaveItem(*it) && ok;
        }
        auto added = t->NewItem();
        added->ParentID = "0";
        added->Seq = 4;
        iodatatest::FillItem(*added, 4);
        ok = t->SaveItem(*added) && ok;
        // EndUndo is called first for the same reason: the group must be closed even if an item
        // failed.
        return m.EndUndo() && ok;
    }

    // The file is whole and holds `expected`.
    void ExpectFile(const std::string& path, const std::string& expected, const char* what,
                    const char* skip = nullptr) {
        std::string check;
        const std::string d = DumpFile(path, check, skip);
        EXPECT_EQ(check, "ok") << what;
        // Compared as a bool, so a mismatch prints the short text and not two whole dumps.
        EXPECT_TRUE(d == expected) << what;
    }

    testsupport::TempDir dir;
    std::string base, before, beforeRows;
    std::vector<std::string> ids;
};

// Calls of one kind the operation makes through the VFS on a clean run, and the file after it.
struct TCleanRun {
    int writes = 0, syncs = 0;
    std::string after;
};

} // namespace

TEST_F(FaultInjectionTest, AFailedWriteInACommandIsReportedAndLeavesTheFileAsBefore) {
    TCleanRun clean;
    {
        const std::string p = Copy("clean.qdb");
        // Created before the project is opened, so that the connection goes through it, and
        // destroyed after the module.
        TFaultVfs vfs;
        TIoModule m;
        ASSERT_TRUE(m.OpenProject(p)) << m.LastError();
        // Drops the calls made while opening; the count then starts with the command's first
        // write.
        vfs.Reset();
        ASSERT_TRUE(Command(m)) << m.LastError();
        // Read before Close, whose own writes are not part of the command.
        clean.writes = vfs.Writes();
        m.Close();
        std::string check;
        clean.after = DumpFile(p, check);
        ASSERT_EQ(check, "ok");
    }
    // With a count of zero the loops below would run no case and the test would pass without
    // checking anything.
    ASSERT_GT(clean.writes, 0) << "the command's writes do not go through the fault VFS";
    ASSERT_NE(clean.after, before);

    // One failure alone, then one that persists, so that the clean-up after the error also meets a
    // disk that stays broken.
    for (bool sticky : {false, true}) {
        for (int n = 1; n <= clean.writes; ++n) {
            SCOPED_TRACE((sticky ? "sticky failure at write " : "failure at write ") + std::to_string(n));
            const std::string p = Copy("fault.qdb");
            {
                TFaultVfs vfs;
                TIoModule m;
                m.OnLog.Set([](const std::string&) {}); // the failures are expected
                ASSERT_TRUE(m.OpenProject(p)) << m.LastError();
                vfs.Reset();
                vfs.FailWrite(n, sticky);
                const bool ok = Command(m);
                // Read before the Reset, which clears the count and lifts the fault for the checks
                // that follow.
                const int failures = vfs.Failures();
                vfs.Reset();
                // Shows that the fault really struck; otherwise the checks below would prove
                // nothing.
                ASSERT_GT(failures, 0);
                EXPECT_FALSE(ok) << "a command whose write failed reported success";
                EXPECT_NE(m.LastError(), "");
                EXPECT_FALSE(m.InUndoGroup());
                EXPECT_FALSE(m.CanUndo()) << "a failed command left an undo step";
                // All tables are compared, counters included, because a rolled-back command takes
                // its new IDs back as well.
                EXPECT_TRUE(Dump(m.Db()) == before) << "the connection sees a half-made command";
                // The project stays usable: the same command now goes through whole.
                EXPECT_TRUE(Command(m)) << m.LastError();
                EXPECT_TRUE(m.CanUndo());
                EXPECT_TRUE(m.Undo()) << m.LastError();
                // The counters are left out here: the retry succeeded and drew new IDs, which its
                // undo does not return.
                EXPECT_TRUE(Dump(m.Db(), kCounters) == beforeRows) << "undo of the retried command";
                m.Close();
            }
            ExpectFile(p, beforeRows, "reopened after the failed command and the undone retry", kCounters);
        }
    }
}

TEST_F(FaultInjectionTest, AFailedWriteInAnUndoIsReportedAndTheStepStaysUndoable) {
    const std::string clean = Copy("clean.qdb");
    int writes = 0;
    std::string after;
    {
        TFaultVfs vfs;
        TIoModule m;
        ASSERT_TRUE(m.OpenProject(clean)) << m.LastError();
        ASSERT_TRUE(Command(m)) << m.LastError();
        // This dump also serves for the later copies: they start from equal counters, so the same
        // command must give the same rows and IDs.
        after = Dump(m.Db());
        vfs.Reset();
        ASSERT_TRUE(m.Undo()) << m.LastError();
        writes = vfs.Writes();
        m.Close();
    }
    ExpectFile(clean, beforeRows, "clean undo", kCounters);
    ASSERT_GT(writes, 0);

    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE("failure at write " + std::to_string(n));
        const std::string p = Copy("fault.qdb");
        {
            TFaultVfs vfs;
            TIoModule m;
            m.OnLog.Set([](const std::string&) {}); // the failures are expected
            ASSERT_TRUE(m.OpenProject(p)) << m.LastError();
            ASSERT_TRUE(Command(m)) << m.LastError();
            // Clears what the command wrote, so n counts the writes of the undo alone.
            vfs.Reset();
            vfs.FailWrite(n);
            const bool ok = m.Undo();
            vfs.Reset();
            EXPECT_FALSE(ok) << "an undo whose write failed reported success";
            EXPECT_NE(m.LastError(), "");
            EXPECT_TRUE(m.CanUndo()) << "a failed undo dropped its step";
            EXPECT_FALSE(m.CanRedo()) << "a failed undo left a redo step";
            // A failed undo must leave the command's full result, not a mix of old and new rows.
            EXPECT_TRUE(Dump(m.Db()) == after) << "the connection sees a half-made undo";
            EXPECT_TRUE(m.Undo()) << m.LastError();
            EXPECT_TRUE(Dump(m.Db(), kCounters) == beforeRows);
            // The redo brings the command back, which is why the reopened file is expected to
            // equal `after`, counters included.
            EXPECT_TRUE(m.Redo()) << m.LastError();
            m.Close();
        }
        ExpectFile(p, after, "reopened after the failed undo, the undo and the redo");
    }
}

TEST_F(FaultInjectionTest, AFailedCheckpointIsReportedAndKeepsTheCommittedCommand) {
    const std::string clean = Copy("clean.qdb");
    int writes = 0, syncs = 0;
    std::string after;
    {
        TFaultVfs vfs;
        TIoModule m;
        ASSERT_TRUE(m.OpenProject(clean)) << m.LastError();
        ASSERT_TRUE(Command(m)) << m.LastError();
        // The command is already committed here, so this is the expected state whether the
        // checkpoint works or fails.
        after = Dump(m.Db());
        vfs.Reset();
        ASSERT_TRUE(m.Checkpoint()) << m.LastError();
        writes = vfs.Writes();
        syncs = vfs.Syncs();
        m.Close();
    }
    ExpectFile(clean, after, "clean checkpoint");
    ASSERT_GT(writes, 0);
    ASSERT_GT(syncs, 0) << "a checkpoint that never syncs does not make the project safe";

    // A fault is chosen by kind and by its number within that kind. With 3 writes and 2 syncs
    // there would be five cases: writes 1 to 3, then syncs 1 and 2.
    struct TCase {
        bool sync;
        int n;
    };
    std::vector<TCase> cases;
    for (int n = 1; n <= writes; ++n)
        cases.push_back({false, n});
    for (int n = 1; n <= syncs; ++n)
        cases.push_back({true, n});
    for (const auto& c : cases) {
        SCOPED_TRACE((c.sync ? "failure at sync " : "failure at write ") + std::to_string(c.n));
        const std::string p = Copy("fault.qdb");
        {
            TFaultVfs vfs;
            TIoModule m;
            m.OnLog.Set([](const std::string&) {}); // the failures are expected
            ASSERT_TRUE(m.OpenProject(p)) << m.LastError();
            ASSERT_TRUE(Command(m)) << m.LastError();
            vfs.Reset();
            if (c.sync)
                vfs.FailSync(c.n);
            else
                vfs.FailWrite(c.n);
            const bool ok = m.Checkpoint();
            vfs.Reset();
            EXPECT_FALSE(ok) << "a checkpoint whose write or sync failed reported success";
            // "not an error" is SQLite's text for success. Finding it would mean the message was
            // read after a later call had replaced the real one.
            EXPECT_EQ(m.LastError().find("not an error"), std::string::npos) << m.LastError();
            int sync = -1;
            sqlite3_exec(
                m.Db(), "PRAGMA synchronous",
                [](void* out, int, char** v, char**) {
                    *static_cast<int*>(out) = std::atoi(v[0]);
                    // Any other value would make sqlite3_exec abort.
                    return 0;
                },
                &sync, nullptr);
            EXPECT_EQ(sync, 1) << "editing must go on with synchronous=NORMAL after a failed checkpoint";
            EXPECT_TRUE(Dump(m.Db()) == after) << "the committed command is no longer seen";
            // A checkpoint only moves committed data, so its failure must not cost the undo step
            // either.
            EXPECT_TRUE(m.CanUndo());
            // A later save goes through.
            EXPECT_TRUE(m.Checkpoint()) << m.LastError();
            m.Close();
        }
        ExpectFile(p, after, "reopened after the failed checkpoint");
    }
}
