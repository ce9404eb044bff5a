#pragma once
// An SQLite VFS that passes everything to the default one and can fail the Nth write or sync.
//
// While a TFaultVfs lives it is registered (by default as the default VFS, so that every
// database opened meanwhile goes through it; the previous default is restored when it goes).
// It counts the xWrite and xSync calls of every file opened through it and, when armed, answers
// the chosen call with SQLITE_IOERR_WRITE or SQLITE_IOERR_FSYNC without passing it on. A failure
// fires once unless made sticky, which models a disk that is gone for good.
//
// Only one TFaultVfs may exist at a time (the VFS name is fixed); connections opened through it
// must be closed before it is destroyed.
#include <atomic>
#include <memory>

struct sqlite3_vfs;

namespace testsupport {

class TFaultVfs {
public:
    static constexpr const char* kName = "quantor-fault";

    explicit TFaultVfs(bool makeDefault = true);
    ~TFaultVfs();
    TFaultVfs(const TFaultVfs&) = delete;
    TFaultVfs& operator=(const TFaultVfs&) = delete;

    // The nth call from now (1-based) fails; 0 disarms. Arming resets that call's counter.
    void FailWrite(int n, bool sticky = false);
    void FailSync(int n, bool sticky = false);
    // Counters to 0, nothing armed.
    void Reset();

    int Writes() const { return writes_; }
    int Syncs() const { return syncs_; }
    // Calls answered with an error so far.
    int Failures() const { return failures_; }

private:
    struct Impl;
    friend struct Impl;
    // True when this call is to fail.
    bool NextWriteFails();
    bool NextSyncFails();

    std::unique_ptr<Impl> impl_;
    std::atomic<int> writes_{0}, syncs_{0}, failures_{0};
    std::atomic<int> failWriteAt_{0}, failSyncAt_{0};
    std::atomic<bool> stickyWrite_{false}, stickySync_{false};
};

} // namespace testsupport
