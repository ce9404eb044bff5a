// Who may write a project: the writer's lock, the write-access check, the run folders a killed
// run leaves behind, and writing the saved state back while others hold the file.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/ProjectAccess.h"
#include "rtl/FileIO.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(ProjectLock, OneWriterAtATimeAndTheSecondIsToldWho) {
    testsupport::TempDir dir;
    const std::string project = dir.File("p.qdb");
    std::string error;
    {
        host::TProjectLock first;
        ASSERT_TRUE(first.Acquire(project, "tallyra run p.qdb s.tqs", error)) << error;
        EXPECT_EQ(rtl::ReadFileBytes(host::ProjectLockPath(project)),
                  "pid=" + std::to_string(::getpid()) + "\ncommand=tallyra run p.qdb s.tqs\n");

        host::TProjectLock second;
        EXPECT_FALSE(second.Acquire(project, "tallyra open p.qdb", error));
        EXPECT_FALSE(second.Held());
        EXPECT_EQ(error, "\"" + project + "\" is being changed by pid " + std::to_string(::getpid()) +
                             " (tallyra run p.qdb s.tqs); try again when that has ended");
        // The holder's record is left as it was.
        EXPECT_NE(rtl::ReadFileBytes(host::ProjectLockPath(project)).find("tallyra run"), std::string::npos);
    }
    // Released with its file.
    EXPECT_FALSE(fs::exists(host::ProjectLockPath(project)));
    host::TProjectLock again;
    EXPECT_TRUE(again.Acquire(project, "tallyra open p.qdb", error)) << error;
}

TEST(ProjectLock, ALockLeftByAKilledWriterDoesNotBlock) {
    testsupport::TempDir dir;
    const std::string project = dir.File("p.qdb");
    // A child takes the lock and is killed holding it: its record stays, its lock goes.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        host::TProjectLock lock;
        std::string error;
        if (!lock.Acquire(project, "tallyra run p.qdb long.tqs", error)) ::_exit(3);
        ::pause();
        ::_exit(0);
    }
    for (int i = 0; i < 500 && !fs::exists(host::ProjectLockPath(project)); ++i)
        ::usleep(10000);
    std::string error;
    {
        host::TProjectLock meanwhile;
        // The file can exist a moment before its record is written; wait for the record.
        for (int i = 0; i < 500; ++i) {
            if (!meanwhile.Acquire(project, "tallyra open p.qdb", error) &&
                error.find("tallyra run p.qdb long.tqs") != std::string::npos)
                break;
            ::usleep(10000);
        }
        EXPECT_NE(error.find("pid " + std::to_string(child) + " (tallyra run p.qdb long.tqs)"),
                  std::string::npos)
            << error;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(fs::exists(host::ProjectLockPath(project)));
    host::TProjectLock next;
    EXPECT_TRUE(next.Acquire(project, "tallyra run p.qdb s.tqs", error)) << error;
}

TEST(WriteAccess, SaysWhichOfFileAndFolderCannotBeWritten) {
    const std::string project = "/data/jobs/p.qdb";
    struct Case {
        bool file, folder;
        const char* says; // empty: no problem
    } cases[] = {
        {true, true, ""},
        {false, true, "no write access to \"/data/jobs/p.qdb\": the project can be shown"},
        {true, false, "no write access to the folder \"/data/jobs\", where the project keeps its journal"},
        {false, false, "no write access to \"/data/jobs/p.qdb\""},
    };
    for (const Case& c : cases) {
        const std::string problem = host::WriteAccessProblem(project, [&](const std::string& path) {
            return path == project ? c.file : path == "/data/jobs" ? c.folder : true;
        });
        if (*c.says == 0)
            EXPECT_EQ(problem, "") << c.file << c.folder;
        else
            EXPECT_EQ(problem.rfind(c.says, 0), 0u) << problem;
    }
}

TEST(RunFolders, OnlyThoseWhoseProcessIsGoneAreRemoved) {
    testsupport::TempDir dir;
    const std::string project = dir.File("p.qdb");
    // A pid that names no process: past the kernel's pid limit.
    const std::string dead = "4194305\n";
    const std::string alive = std::to_string(::getpid()) + "\n";
    struct Folder {
        const char* name;
        const char* pid; // nullptr: no pid file
        bool kept;
    } folders[] = {
        {".p.qdb.run-dead01", dead.c_str(), false},
        {".p.qdb.run-nopid1", nullptr, false},
        {".p.qdb.run-alive1", alive.c_str(), true},
        {".q.qdb.run-dead02", dead.c_str(), true}, // another project's
        {"p.qdb.run-dead03", dead.c_str(), true},  // not a run folder's name
    };
    for (const Folder& f : folders) {
        fs::create_directories(dir.File(f.name));
        rtl::WriteFileAtomic(dir.File(f.name) + "/work.qdb", std::string(1 << 16, 'x'));
        if (f.pid) rtl::WriteFileAtomic(dir.File(f.name) + "/pid", f.pid);
    }
    rtl::WriteFileAtomic(dir.File(".p.qdb.run-file01"), "a file, not a folder");

    EXPECT_EQ(host::RemoveStaleRunFolders(project), 2);
    for (const Folder& f : folders)
        EXPECT_EQ(fs::exists(dir.File(f.name)), f.kept) << f.name;
    EXPECT_TRUE(fs::exists(dir.File(".p.qdb.run-file01")));
}

// A small WAL database with one table holding Value.
void MakeDatabase(const std::string& path, int value) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS t(v); DELETE FROM t; "
                            "INSERT INTO t VALUES(" +
                            std::to_string(value) + ");";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

int ValueOf(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT v FROM t", -1, &st, nullptr);
    const int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return value;
}

int ValueOf(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const int value = ValueOf(db);
    sqlite3_close(db);
    return value;
}

TEST(WriteBack, AReaderSeesTheLastWholeSaveAndAWriterMakesItFailClearly) {
    testsupport::TempDir dir;
    const std::string saved = dir.File("saved.qdb");
    const std::string project = dir.File("p.qdb");
    MakeDatabase(saved, 2);
    MakeDatabase(project, 1);
    std::string error, note;

    // A reader in the middle of a read: the write goes through; the reader keeps its snapshot
    // until its read ends, then sees the new state whole.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(project.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(ValueOf(reader), 1);
    EXPECT_TRUE(host::WriteBackProject(saved, project, 100, error, note)) << error;
    EXPECT_NE(note.find("p.qdb-wal"), std::string::npos) << note;
    EXPECT_EQ(ValueOf(reader), 1);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    EXPECT_EQ(ValueOf(reader), 2);
    sqlite3_close(reader);

    // Another writer in the middle of a write: waited for, then refused; nothing written.
    MakeDatabase(saved, 3);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(project.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    note.clear();
    EXPECT_FALSE(host::WriteBackProject(saved, project, 200, error, note));
    EXPECT_EQ(error, "\"" + project +
                         "\" stayed in use by another program for 200 ms; the run's changes were not written "
                         "and the project is as it was");
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(ValueOf(project), 2);

    // Alone, the write is whole and folded into the file.
    note.clear();
    EXPECT_TRUE(host::WriteBackProject(saved, project, 200, error, note)) << error;
    EXPECT_EQ(note, "");
    EXPECT_EQ(ValueOf(project), 3);
}

} // namespace
