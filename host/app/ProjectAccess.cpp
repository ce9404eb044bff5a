/*
 * Guards a project file against two writers and puts a finished working copy back into it. A
 * writer checks its access, takes the lock, and may then clear away folders left by runs whose
 * process has ended. The lock is an flock on a file beside the project; the text in that file only
 * serves to name the holder in messages. Writing back uses SQLite's backup interface, so the
 * target changes as one transaction.
 */
#include "app/ProjectAccess.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/CommandSupport.h"
#include "rtl/Convert.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"

namespace fs = std::filesystem;

namespace host {

namespace {

// The holder's record in the lock file: "pid=N" and "command=TEXT" lines.
std::string HolderText(const std::string& record) {
    // For example "pid=42\ncommand=tallyra open a\n" gives "pid 42 (tallyra open a)". A record
    // without a pid, as when the holder has locked the file but not yet written to it, gives
    // "another program".
    std::string pid, command;
    std::size_t start = 0;
    while (start < record.size()) {
        std::size_t end = record.find('\n', start);
        if (end == std::string::npos) end = record.size();
        const std::string line = record.substr(start, end - start);
        if (line.rfind("pid=", 0) == 0) pid = line.substr(4);
        if (line.rfind("command=", 0) == 0) command = line.substr(8);
        start = end + 1;
    }
    if (pid.empty()) return "another program";
    return "pid " + pid + (command.empty() ? std::string() : " (" + command + ")");
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
        // The limit is tested after each append, so at most 4096 + 512 = 4608 bytes are gathered.
        if (text.size() > 4096) break; // a record is one short line each
    }
    return text;
}

// Compares device and inode, which tells whether the name still leads to the file that is open. A
// removed or replaced file answers false.
bool SameFile(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Signal 0 delivers nothing and only tests for the process. EPERM means that it exists but belongs
// to another user. Zero and negative numbers are refused first, since kill would take them as
// process groups.
bool ProcessAlive(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// 5000 gives "5 s", while 1500 is not a whole number of seconds and gives "1500 ms".
std::string WaitText(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

} // namespace

// AT_EACCESS tests with the effective user and group, the ones that a later open will use.
bool IsWritable(const std::string& Path) {
    return ::faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string WriteAccessProblem(const std::string& ProjectPath, const TWritableCheck& Writable) {
    const std::string folder = fs::path(ProjectPath).parent_path().string();
    if (!Writable(ProjectPath))
        return "no write access to " + Quoted(ProjectPath) +
               ": the project can be shown ('tallyra show') "
               "but not changed";
    if (!Writable(folder))
        return "no write access to the folder " + Quoted(folder) +
               ", where the project keeps its journal, lock and working copy";
    return {};
}

std::string ProjectLockPath(const std::string& ProjectPath) {
    return ProjectPath + ".lock";
}

TProjectLock::~TProjectLock() {
    // A lock that was never acquired must not remove the file, which may belong to the current
    // holder.
    if (fd_ < 0) return;
    // Unlinked while still held: a writer waiting on this file finds it gone and makes a new one.
    ::unlink(path_.c_str());
    ::close(fd_);
}

bool TProjectLock::Acquire(const std::string& ProjectPath, const std::string& Command, std::string& Error) {
    const std::string path = ProjectLockPath(ProjectPath);
    // Each round starts from a fresh open, because a lock on a removed file excludes nobody. The
    // count keeps a file that is constantly replaced from holding the caller here forever.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // O_CLOEXEC keeps a program started from this process from inheriting the descriptor, and
        // with it the lock.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            Error = "cannot make the lock file " + Quoted(path) + ": " + std::strerror(errno);
            return false;
        }
        // The kernel drops an flock when its holder ends, so a lock file left by a crash does not
        // block the next writer.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Kept aside because reading the record and closing the descriptor can change errno.
            const int err = errno;
            std::string holder = err == EWOULDBLOCK ? HolderText(ReadAll(fd)) : std::string();
            ::close(fd);
            if (err != EWOULDBLOCK) {
                Error = "cannot lock " + Quoted(path) + ": " + std::strerror(err);
                return false;
            }
            Error =
                Quoted(ProjectPath) + " is being changed by " + holder + "; try again when that has ended";
            return false;
        }
        // The holder before us may have removed the file between our open and our lock.
        if (!SameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        const std::string record = "pid=" + std::to_string(::getpid()) + "\ncommand=" + Command + "\n";
        // Emptied first, so that a shorter record does not leave the tail of an earlier one behind
        // it.
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
            Error = "cannot write the lock file " + Quoted(path) + ": " + std::strerror(errno);
            ::unlink(path.c_str());
            ::close(fd);
            return false;
        }
        fd_ = fd;
        path_ = path;
        return true;
    }
    Error = "cannot lock " + Quoted(ProjectPath) + ": its lock file keeps changing";
    return false;
}

int RemoveStaleRunFolders(const std::string& ProjectPath) {
    const fs::path project(ProjectPath);
    // For a project named "a.db" the folders sought begin with ".a.db.run-".
    const std::string prefix = "." + project.filename().string() + ".run-";
    std::error_code ec;
    int removed = 0;
    // Collected first and removed after the loop, so the folder is not changed while it is being
    // listed.
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(project.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // is_directory follows links, so a symbolic link to a folder has to be ruled out
        // separately.
        if (name.rfind(prefix, 0) != 0 || !it->is_directory(ec) || it->is_symlink(ec)) continue;
        std::string pid;
        try {
            pid = rtl::ReadFileBytes((it->path() / RunFolderPidFile).string());
        } catch (const std::exception&) {
            pid.clear();
        }
        // A missing or unreadable pid file ends up as 0, which ProcessAlive answers with false, so
        // such a folder counts as stale.
        if (!ProcessAlive(rtl::StrToIntDef(rtl::Trim(pid), 0))) stale.push_back(it->path());
    }
    for (const fs::path& folder : stale) {
        std::error_code removeError;
        if (fs::remove_all(folder, removeError) != static_cast<std::uintmax_t>(-1) && !removeError) ++removed;
    }
    return removed;
}

bool WriteBackProject(const std::string& From, const std::string& To, int WaitMs, std::string& Error,
                      std::string& Note) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    // Every way out passes through here. SQLite can hand back a handle even when opening fails,
    // and closing a null one does nothing.
    auto done = [&](bool ok) {
        sqlite3_close(src);
        sqlite3_close(dst);
        return ok;
    };
    if (sqlite3_open_v2(From.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Error = "cannot open the saved state: " + std::string(src ? sqlite3_errmsg(src) : "out of memory");
        return done(false);
    }
    // Without the create flag a missing target is an error and no new database appears in its
    // place.
    if (sqlite3_open_v2(To.c_str(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Error = "cannot open " + Quoted(To) + ": " + (dst ? sqlite3_errmsg(dst) : "out of memory");
        return done(false);
    }
    sqlite3_busy_timeout(dst, WaitMs);
    sqlite3_exec(dst, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src, "main");
    if (!backup) {
        Error = "cannot write " + Quoted(To) + ": " + sqlite3_errmsg(dst);
        return done(false);
    }
    // -1 copies all pages in a single step. If that step does not reach SQLITE_DONE, finishing the
    // backup rolls the target back, which is why the messages below can say that the project is as
    // it was.
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        Error = Quoted(To) + " stayed in use by another program for " + WaitText(WaitMs) +
                "; the run's changes were not written and the project is as it was";
        return done(false);
    }
    if (rc != SQLITE_DONE) {
        Error = "cannot write " + Quoted(To) + ": " + sqlite3_errstr(rc) + "; the project is as it was";
        return done(false);
    }
    // The copy is already committed here. The checkpoint moves what lies in the journal into the
    // main file, so a busy reader yields only a Note and still counts as success.
    const int checkpoint =
        sqlite3_wal_checkpoint_v2(dst, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (checkpoint == SQLITE_BUSY) {
        Note = "a reader of " + Quoted(To) + " kept its journal open; the changes are saved in " +
               Quoted(To + "-wal") + " and folded in when the project is next opened";
    } else if (checkpoint != SQLITE_OK) {
        Error = "the changes were written to " + Quoted(To) + " but not synced: " + sqlite3_errmsg(dst);
        return done(false);
    }
    return done(true);
}

} // namespace host
