/*
 * Opens a project file by way of a private copy, so that work happens on the copy and the original
 * is just read. OpenPrivate checks the source's application ID and format version, copies it with
 * SQLite's backup interface into a temporary folder, and opens that copy read-only. The folder is
 * held in copy_ for as long as the project is open, and ClosePrivate closes the database before
 * letting go of it. The login kept beside it can come from an ini file or the environment, and its
 * password is overwritten on destruction.
 */
#include "iodata/ProjectModule.h"

#include "common/FileUtils.h"
#include "iodata/IoStatement.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/IniFile.h"

#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>

namespace iodata {

// ---- TDbLogin -------------------------------------------------------------------------

namespace {

void Wipe(std::string& s) {
    // Writing through a volatile pointer keeps the compiler from dropping these stores as dead,
    // since the string is not read again afterwards.
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

} // namespace

TDbLogin::~TDbLogin() {
    Wipe(password_);
}

TDbLogin TDbLogin::FromIni(const rtl::TMemIniFile& ini, std::string_view section, std::string_view userKey,
                           std::string_view passwordKey) {
    return TDbLogin(ini.ReadString(section, userKey, ""), ini.ReadString(section, passwordKey, ""));
}

// User and password fall back separately, so one may come from the environment and the other from
// fallback. A variable that is set but empty counts as set and overrides the fallback.
TDbLogin TDbLogin::FromEnvironment(const char* userVar, const char* passwordVar, const TDbLogin& fallback) {
    const char* u = userVar ? std::getenv(userVar) : nullptr;
    const char* p = passwordVar ? std::getenv(passwordVar) : nullptr;
    return TDbLogin(u ? std::string(u) : fallback.User(), p ? std::string(p) : fallback.Password());
}

// ---- TProjectModule -------------------------------------------------------------------

namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// "file:" URI of an absolute path, with every byte outside the unreserved set escaped.
std::string FileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    // The byte must be unsigned: a signed one from 0x80 up would make c >> 4 a negative index into
    // hex. A space becomes %20, and a '?' becomes %3F, which otherwise would start the URI's
    // parameters.
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 15]);
        }
    }
    return uri;
}

struct TConnection {
    sqlite3* db = nullptr;
    // SQLite usually hands back a handle even when opening fails, and it has to be closed too;
    // closing a null handle does nothing.
    ~TConnection() { sqlite3_close_v2(db); }
    std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

} // namespace

TProjectModule::TProjectModule() = default;

TProjectModule::~TProjectModule() {
    ClosePrivate();
}

void TProjectModule::ClosePrivate() {
    // Close comes first because the open database lies in the folder that copy_ holds.
    Close();
    copy_.reset();
    source_.clear();
    login_ = TDbLogin();
}

bool TProjectModule::OpenPrivate(const std::string& path, const TDbLogin& login) {
    // Whatever was open is closed before any check, so a failed call leaves no earlier project
    // open.
    ClosePrivate();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Fail("cannot open project " + Quoted(path) + ": no such file");
        return false;
    }
    std::string absolute = std::filesystem::absolute(path, ec).string();
    // Without a write-ahead log beside it the file holds the whole database: it is read as
    // immutable, so that SQLite creates no side files next to it. With one (the project is
    // open elsewhere, or its program stopped), the log is read too, still without writing.
    bool hasWal = std::filesystem::exists(absolute + "-wal", ec);
    std::string uri = FileUri(absolute) + (hasWal ? "?mode=ro" : "?mode=ro&immutable=1");

    std::unique_ptr<common::TTempFolder> folder;
    std::string copyPath;
    try {
        folder = std::make_unique<common::TTempFolder>("tallyra-project-");
        copyPath = folder->File("project.db");
        TConnection src;
        if (sqlite3_open_v2(uri.c_str(), &src.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
            SQLITE_OK)
            rtl::Raise("cannot open project " + Quoted(path) + ": " + src.Error());
        sqlite3_busy_timeout(src.db, 2000);
        std::int64_t appID = 0, version = 0;
        // SQLite does not read the file's header on opening, so a file that is no database first
        // fails here, at the first query.
        try {
            TStatement a(src.db, "PRAGMA application_id");
            appID = a.Step() ? a.Int(0) : 0;
            TStatement v(src.db, "PRAGMA user_version");
            version = v.Step() ? v.Int(0) : 0;
        } catch (const rtl::EPlatformError&) {
            rtl::Raise(Quoted(path) + " is not a project file");
        }
        // SQLite reports 0 for both values in a database where they were never set, hence the
        // demand for a version of at least 1.
        if (appID != kApplicationID || version < 1) rtl::Raise(Quoted(path) + " is not a project file");
        if (version > kSchemaVersion)
            rtl::Raise(Quoted(path) + " was written by a newer version of the program (format " +
                       std::to_string(version) + ", this program reads up to " +
                       std::to_string(kSchemaVersion) + ")");
        TConnection dst;
        if (sqlite3_open_v2(copyPath.c_str(), &dst.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            rtl::Raise("cannot make a private copy of " + Quoted(path) + ": " + dst.Error());
        sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
        if (!b) rtl::Raise("cannot copy " + Quoted(path) + ": " + dst.Error());
        // -1 copies all remaining pages in one call, and success is SQLITE_DONE, not SQLITE_OK.
        // The result is checked after finish, so the backup object is released on failure as well.
        int rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) rtl::Raise("cannot copy " + Quoted(path) + ": " + dst.Error());
    } catch (const rtl::EPlatformError& e) {
        Fail(e.what());
        return false;
    }

    TOpenOptions o;
    o.Upgrade = false;
    o.ReadOnly = true;
    // The copy sits in a temporary folder, so the folder of the original is passed on explicitly.
    o.DataFolder = std::filesystem::path(absolute).parent_path().string();
    if (!Open(copyPath, o)) return false;
    // Handed over once Open has succeeded; on failure the local folder object is destroyed on
    // return and the members stay cleared.
    copy_ = std::move(folder);
    source_ = path;
    login_ = login;
    return true;
}

bool TProjectModule::UpgradeDatabase() {
    return UpgradeSchema();
}

} // namespace iodata
