/*
 * Wraps each file of the default SQLite VFS in a small header and routes SQLite's calls through
 * static functions to the real file behind it. VFS calls find their TFaultVfs through pAppData,
 * file calls through the header that Open fills in. Only Write and Sync consult the fault counters
 * before forwarding; everything else goes straight to the parent. The constructor must look up the
 * parent and fill both method tables before it registers the VFS, because SQLite may call it from
 * then on.
 */
#include "support/FaultVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// A file opened through the fault VFS: our header, then the real file of the default VFS.
struct TFaultFile {
    // Must stay the first member: SQLite holds a sqlite3_file*, and the casts to TFaultFile rely
    // on both having the same address.
    sqlite3_file base;
    TFaultVfs* owner;
    // Points into the same memory block, just behind this header, so it is never freed on its own.
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<TFaultFile*>(f)->real;
}

} // namespace

// SQLite keeps a pointer to the registered vfs struct and each open file points to methods, so an
// Impl must not move or go away while either is in use.
struct TFaultVfs::Impl {
    sqlite3_vfs vfs{};
    sqlite3_vfs* parent = nullptr;
    sqlite3_vfs* previousDefault = nullptr;
    bool madeDefault = false;
    sqlite3_io_methods methods{};

    static TFaultVfs* Owner(sqlite3_vfs* v) { return static_cast<TFaultVfs*>(v->pAppData); }
    static Impl& Of(sqlite3_vfs* v) { return *Owner(v)->impl_; }

    // ---- file methods ----
    static int Close(sqlite3_file* f) {
        // A real file without methods was never opened and gets no xClose. Clearing our own
        // pMethods afterwards marks the wrapper as closed.
        int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
        f->pMethods = nullptr;
        return rc;
    }
    static int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
        return Real(f)->pMethods->xRead(Real(f), buf, n, off);
    }
    static int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
        // The decision comes before the parent is called, so a failed write leaves no partial data
        // in the real file. The call is counted whether or not it fails.
        if (reinterpret_cast<TFaultFile*>(f)->owner->NextWriteFails()) return SQLITE_IOERR_WRITE;
        return Real(f)->pMethods->xWrite(Real(f), buf, n, off);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
        return Real(f)->pMethods->xTruncate(Real(f), size);
    }
    static int Sync(sqlite3_file* f, int flags) {
        // Data written earlier stays in the real file; only the flush is left out.
        if (reinterpret_cast<TFaultFile*>(f)->owner->NextSyncFails()) return SQLITE_IOERR_FSYNC;
        return Real(f)->pMethods->xSync(Real(f), flags);
    }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) {
        return Real(f)->pMethods->xFileSize(Real(f), size);
    }
    static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
    static int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    }
    // The shared-memory calls used by WAL mode are passed on uncounted, so changes made through
    // the mapped memory neither advance the write counter nor trigger a fault.
    static int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int deleteFlag) {
        return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
    }
    static int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
        return Real(f)->pMethods->xFetch(Real(f), off, n, out);
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
        return Real(f)->pMethods->xUnfetch(Real(f), off, p);
    }

    // ---- VFS methods ----
    static int Open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        Impl& impl = Of(v);
        auto* ff = reinterpret_cast<TFaultFile*>(f);
        // SQLite calls xClose after a failed open when pMethods is set, so it has to be null until
        // the parent has opened the file.
        ff->base.pMethods = nullptr;
        ff->owner = Owner(v);
        // ff + 1 is the first byte after the header; szOsFile in the constructor reserves that
        // room. With three 8-byte pointers the real file starts at byte 24.
        ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
        // The parent may fail before it sets this field; starting from null makes the test below
        // reliable.
        ff->real->pMethods = nullptr;
        int rc = impl.parent->xOpen(impl.parent, name, ff->real, flags, outFlags);
        // Without methods of its own the real file needs no close; then neither does ours.
        if (ff->real->pMethods) ff->base.pMethods = &impl.methods;
        return rc;
    }
    // Deletions, such as that of a rollback journal, are neither counted nor made to fail.
    static int Delete(sqlite3_vfs* v, const char* name, int syncDir) {
        return Of(v).parent->xDelete(Of(v).parent, name, syncDir);
    }
    static int Access(sqlite3_vfs* v, const char* name, int flags, int* out) {
        return Of(v).parent->xAccess(Of(v).parent, name, flags, out);
    }
    static int FullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
        return Of(v).parent->xFullPathname(Of(v).parent, name, n, out);
    }
    static void* DlOpen(sqlite3_vfs* v, const char* name) {
        return Of(v).parent->xDlOpen(Of(v).parent, name);
    }
    static void DlError(sqlite3_vfs* v, int n, char* out) { Of(v).parent->xDlError(Of(v).parent, n, out); }
    // Returns a function pointer: the declaration reads as DlSym(v, h, sym) yielding a pointer to
    // void(void).
    static void (*DlSym(sqlite3_vfs* v, void* h, const char* sym))(void) {
        return Of(v).parent->xDlSym(Of(v).parent, h, sym);
    }
    static void DlClose(sqlite3_vfs* v, void* h) { Of(v).parent->xDlClose(Of(v).parent, h); }
    static int Randomness(sqlite3_vfs* v, int n, char* out) {
        return Of(v).parent->xRandomness(Of(v).parent, n, out);
    }
    static int Sleep(sqlite3_vfs* v, int us) { return Of(v).parent->xSleep(Of(v).parent, us); }
    static int CurrentTime(sqlite3_vfs* v, double* out) {
        return Of(v).parent->xCurrentTime(Of(v).parent, out);
    }
    static int GetLastError(sqlite3_vfs* v, int n, char* out) {
        // The parent may leave this method null; 0 is answered then.
        return Of(v).parent->xGetLastError ? Of(v).parent->xGetLastError(Of(v).parent, n, out) : 0;
    }
    static int CurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
        return Of(v).parent->xCurrentTimeInt64(Of(v).parent, out);
    }
};

// Throws when there is no VFS to wrap, when the name is taken or when registration fails. The
// destructor does not run in these cases, and nothing is left registered.
TFaultVfs::TFaultVfs(bool makeDefault) : impl_(std::make_unique<Impl>()) {
    Impl& i = *impl_;
    // Has to be read before registering: once this VFS is the default, the lookup would return it
    // and every forwarded call would recurse into itself.
    i.previousDefault = sqlite3_vfs_find(nullptr);
    i.parent = i.previousDefault;
    if (!i.parent) throw std::runtime_error("no default SQLite VFS");
    if (sqlite3_vfs_find(kName)) throw std::runtime_error("a fault VFS is already registered");

    // Version 3 tells SQLite that the shared-memory methods (from version 2) and xFetch and
    // xUnfetch (from version 3) are present.
    i.methods.iVersion = 3;
    i.methods.xClose = &Impl::Close;
    i.methods.xRead = &Impl::Read;
    i.methods.xWrite = &Impl::Write;
    i.methods.xTruncate = &Impl::Truncate;
    i.methods.xSync = &Impl::Sync;
    i.methods.xFileSize = &Impl::FileSize;
    i.methods.xLock = &Impl::Lock;
    i.methods.xUnlock = &Impl::Unlock;
    i.methods.xCheckReservedLock = &Impl::CheckReservedLock;
    i.methods.xFileControl = &Impl::FileControl;
    i.methods.xSectorSize = &Impl::SectorSize;
    i.methods.xDeviceCharacteristics = &Impl::DeviceCharacteristics;
    i.methods.xShmMap = &Impl::ShmMap;
    i.methods.xShmLock = &Impl::ShmLock;
    i.methods.xShmBarrier = &Impl::ShmBarrier;
    i.methods.xShmUnmap = &Impl::ShmUnmap;
    i.methods.xFetch = &Impl::Fetch;
    i.methods.xUnfetch = &Impl::Unfetch;

    sqlite3_vfs& v = i.vfs;
    v.iVersion = 2;
    // SQLite allocates this many bytes per file, header and real file together: a 24-byte header
    // and a parent size of 120 give 144.
    v.szOsFile = static_cast<int>(sizeof(TFaultFile)) + i.parent->szOsFile;
    // FullPathname is forwarded, so the buffer SQLite provides must be as large as the parent
    // expects.
    v.mxPathname = i.parent->mxPathname;
    v.zName = kName;
    v.pAppData = this;
    v.xOpen = &Impl::Open;
    v.xDelete = &Impl::Delete;
    v.xAccess = &Impl::Access;
    v.xFullPathname = &Impl::FullPathname;
    v.xDlOpen = &Impl::DlOpen;
    v.xDlError = &Impl::DlError;
    v.xDlSym = &Impl::DlSym;
    v.xDlClose = &Impl::DlClose;
    v.xRandomness = &Impl::Randomness;
    v.xSleep = &Impl::Sleep;
    v.xCurrentTime = &Impl::CurrentTime;
    v.xGetLastError = &Impl::GetLastError;
    v.xCurrentTimeInt64 = &Impl::CurrentTimeInt64;
    if (sqlite3_vfs_register(&v, makeDefault ? 1 : 0) != SQLITE_OK)
        throw std::runtime_error("cannot register the fault VFS");
    // Set only after registration succeeded; the destructor restores the old default on the
    // strength of it.
    i.madeDefault = makeDefault;
}

// Registering a VFS that SQLite already knows with the flag 1 only makes it the default again.
// When this one was not made the default, the old one was never displaced and is left alone.
TFaultVfs::~TFaultVfs() {
    sqlite3_vfs_unregister(&impl_->vfs);
    if (impl_->madeDefault && impl_->previousDefault) sqlite3_vfs_register(impl_->previousDefault, 1);
}

// Numbering restarts: after ten writes, FailWrite(3) lets the next two pass and fails the third.
// The threshold is stored last, when counter and sticky flag already belong to the new arming.
// Failures() keeps its total.
void TFaultVfs::FailWrite(int n, bool sticky) {
    writes_ = 0;
    stickyWrite_ = sticky;
    failWriteAt_ = n;
}

void TFaultVfs::FailSync(int n, bool sticky) {
    syncs_ = 0;
    stickySync_ = sticky;
    failSyncAt_ = n;
}

// The sticky flags may stay as they are, since they have no effect while the threshold is 0 and
// the next arming sets them anew.
void TFaultVfs::Reset() {
    failWriteAt_ = 0;
    failSyncAt_ = 0;
    writes_ = 0;
    syncs_ = 0;
    failures_ = 0;
}

// Called once per xWrite, and counts even while disarmed, so Writes() also serves to measure how
// many writes an operation takes.
bool TFaultVfs::NextWriteFails() {
    const int n = ++writes_;
    const int at = failWriteAt_;
    // With at = 2, a plain fault hits call 2 only; a sticky one hits calls 2, 3, 4 and so on.
    if (at > 0 && (n == at || (stickyWrite_ && n > at))) {
        ++failures_;
        return true;
    }
    return false;
}

// Works like NextWriteFails on counters of its own, so a write fault and a sync fault can be armed
// side by side.
bool TFaultVfs::NextSyncFails() {
    const int n = ++syncs_;
    const int at = failSyncAt_;
    if (at > 0 && (n == at || (stickySync_ && n > at))) {
        ++failures_;
        return true;
    }
    return false;
}

} // namespace testsupport
