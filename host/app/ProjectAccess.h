#pragma once
// Who may change a project file, and what a run keeps beside it.
//
// A project has one writer at a time: `tallyra run` for its whole script and `tallyra open`
// while the window is open hold the advisory lock "PROJECT.lock" (flock), which records the
// holder's pid and command. A second writer is refused at once with a message naming the
// holder; the kernel drops the lock of a process that dies, so a killed writer never blocks
// the next one. Readers (`tallyra show`) take no lock: they see the last whole save, as every
// write-back is one SQLite transaction.
//
// A run works in a hidden folder ".PROJECT.run-XXXXXX" beside the project, which records the
// run's pid in its file "pid". A run that was killed leaves it behind; the next writer of the
// project removes every such folder whose process is gone.
#include <functional>
#include <string>

namespace host {

// Answers whether Path (a file or a folder) may be written by this process.
using TWritableCheck = std::function<bool(const std::string& Path)>;
// The process's own answer (access(2) with the effective ids).
bool IsWritable(const std::string& Path);

// What keeps this process from writing the project at ProjectPath (absolute), as a message
// for the user; empty when the project and its folder (working copy, lock and options go
// there) may both be written.
std::string WriteAccessProblem(const std::string& ProjectPath, const TWritableCheck& Writable = IsWritable);

// "PROJECT.lock".
std::string ProjectLockPath(const std::string& ProjectPath);

// The writer's lock of one project, held from Acquire until the object goes (the lock file
// is removed then).
class TProjectLock {
public:
    TProjectLock() = default;
    ~TProjectLock();
    TProjectLock(const TProjectLock&) = delete;
    TProjectLock& operator=(const TProjectLock&) = delete;

    // Takes the lock of ProjectPath for Command (e.g. "tallyra run p.qdb s.tqs"). Never waits:
    // false with Error set when another process holds it (naming its pid and command) or the
    // lock file cannot be made.
    bool Acquire(const std::string& ProjectPath, const std::string& Command, std::string& Error);
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
};

// The name of the file in a run's working folder that holds the run's pid.
constexpr const char* RunFolderPidFile = "pid";
// Removes the working folders of runs on ProjectPath whose process is gone (no pid recorded,
// or no process with that pid). Call only while holding the project's lock. Answers how many
// were removed.
int RemoveStaleRunFolders(const std::string& ProjectPath);

// Writes the database From over the project To in one transaction (SQLite's backup API),
// durably (checkpointed with a full sync). Another connection that keeps To from being
// written is waited for up to WaitMs milliseconds; then false with Error saying that To is in
// use and was left as it was. A reader that only delays the checkpoint does not fail the
// write: the changes are committed and synced in the journal, and Note says so.
bool WriteBackProject(const std::string& From, const std::string& To, int WaitMs, std::string& Error,
                      std::string& Note);

} // namespace host
