/*
 * Stores user-added bill items and norm items in a SQLite file that is opened on demand. Each
 * lookup and each addition goes through Ready first: a lookup is content with a read-only
 * connection, while an addition replaces that with a writable one, which later lookups then share.
 * Exceptions from the statements are caught in the public methods and turned into false with the
 * reason kept.
 */
#include "siblings/LibrarySupplement.h"

#include "common/PathUtils.h"
#include "iodata/BQItemKind.h"
#include "iodata/IoStatement.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/StringList.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace siblings {

namespace {

// The primary key on code is what makes INSERT OR IGNORE turn down a second entry. The additions
// insert by position, so the column order here must match their VALUES lists.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS bq_item (code TEXT PRIMARY KEY, name TEXT NOT NULL, unit TEXT NOT NULL,"
    " work_contents TEXT NOT NULL, attrs TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS ration (code TEXT PRIMARY KEY, name TEXT NOT NULL, unit TEXT NOT NULL,"
    " library TEXT NOT NULL, work_content TEXT NOT NULL);";

// Puts a line break between lines but none at the end: "a" and "b" become "a\nb", which SplitLines
// takes apart again.
std::string JoinLines(const std::vector<std::string>& Lines) {
    std::string text;
    for (const std::string& line : Lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Empty lines are dropped, so an empty stored text gives an empty list rather than one blank line.
std::vector<std::string> SplitLines(std::string_view Text) {
    rtl::TStringList list;
    list.SetText(Text);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        if (!list[i].empty()) out.push_back(list[i]);
    return out;
}

} // namespace

TLibrarySupplement::TLibrarySupplement(std::string Path) : path_(std::move(Path)) {}

TLibrarySupplement::~TLibrarySupplement() {
    Close();
}

std::string TLibrarySupplement::DefaultPath() {
    return rtl::JoinPath(rtl::JoinPath(common::UserDataFolder(), "Library"), "supplement.db");
}

// The connection has to go with the old path: Ready does not compare paths and would keep using
// the open file.
void TLibrarySupplement::SetPath(std::string Path) {
    Close();
    path_ = std::move(Path);
}

void TLibrarySupplement::Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    writable_ = false;
}

bool TLibrarySupplement::Fail(const std::string& Message) {
    lastError_ = Message;
    return false;
}

bool TLibrarySupplement::Ready(bool Create) {
    // A writable connection serves both uses, a read-only one just the lookups.
    if (db_ && (writable_ || !Create)) return true;
    std::error_code ec;
    // A missing file is the normal state before the first addition, so it answers false without
    // setting an error.
    if (!Create && !std::filesystem::exists(path_, ec)) return false;
    // Reached with a connection still open when an addition follows a lookup; that read-only
    // handle must be closed before db_ is overwritten.
    Close();
    if (Create) {
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
        if (ec) return Fail("不能建立文件夹: " + ec.message());
    }
    const int flags = Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // SQLite hands out a handle even when opening fails, and the reason has to be read from it
        // before Close. It is null just when SQLite could not allocate it.
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        Close();
        return Fail(reason);
    }
    writable_ = Create;
    if (!Create) return true;
    try {
        iodata::ExecSQL(db_, kSchema);
    } catch (const rtl::EPlatformError& e) {
        // Closed again so that the next addition retries the tables instead of finding a
        // connection that looks ready.
        Close();
        return Fail(e.what());
    }
    return true;
}

bool TLibrarySupplement::FindBQItem(const std::string& Code, iodata::TBQRec& Rec) {
    if (Code.empty() || !Ready(false)) return false;
    try {
        iodata::TStatement q(db_, "SELECT name, unit, work_contents, attrs FROM bq_item WHERE code = ?1");
        // A code marked with two leading zeros is found without them, as in the library.
        const std::string unmarked =
            Code.size() > 2 && Code.starts_with("00") ? Code.substr(2) : std::string();
        bool found = q.Bind(1, Code).Step();
        if (!found && !unmarked.empty()) found = q.Bind(1, unmarked).Step();
        if (!found) return false;
        // Filled apart and moved at the end, so Rec keeps its value if reading a column throws.
        iodata::TBQRec rec;
        rec.Code = Code;
        rec.Name = q.Text(0);
        rec.Unit = q.Text(1);
        rec.Kind = iodata::ikBQ;
        rec.WorkContents = SplitLines(q.Text(2));
        rec.Attrs = SplitLines(q.Text(3));
        Rec = std::move(rec);
        return true;
    } catch (const rtl::EPlatformError& e) {
        return Fail(e.what());
    }
}

// Looks up the exact code; there is no second try without leading zeros as for bill items.
bool TLibrarySupplement::FindRation(const std::string& Code, iodata::TRationRec& Rec) {
    if (Code.empty() || !Ready(false)) return false;
    try {
        iodata::TStatement q(db_, "SELECT name, unit, library, work_content FROM ration WHERE code = ?1");
        q.Bind(1, Code);
        if (!q.Step()) return false;
        iodata::TRationRec rec;
        rec.Code = Code;
        rec.Name = q.Text(0);
        rec.Unit = q.Text(1);
        rec.Library = q.Text(2);
        rec.WorkContent = q.Text(3);
        Rec = std::move(rec);
        return true;
    } catch (const rtl::EPlatformError& e) {
        return Fail(e.what());
    }
}

bool TLibrarySupplement::AddBQItem(const iodata::TBQRec& Rec) {
    if (Rec.Code.empty()) return Fail("编码为空");
    if (!Ready(true)) return false;
    try {
        iodata::TStatement q(db_, "INSERT OR IGNORE INTO bq_item VALUES (?1, ?2, ?3, ?4, ?5)");
        q.Bind(1, Rec.Code).Bind(2, Rec.Name).Bind(3, Rec.Unit);
        q.Bind(4, JoinLines(Rec.WorkContents)).Bind(5, JoinLines(Rec.Attrs));
        // An existing code changes no row, so the stored item stays as it was and the addition is
        // reported as failed.
        return q.Exec() == 1 || Fail("编码已在补充库中");
    } catch (const rtl::EPlatformError& e) {
        return Fail(e.what());
    }
}

// Keeps the five text fields alone; prices in Rec are not stored.
bool TLibrarySupplement::AddRation(const iodata::TRationRec& Rec) {
    if (Rec.Code.empty()) return Fail("编码为空");
    if (!Ready(true)) return false;
    try {
        iodata::TStatement q(db_, "INSERT OR IGNORE INTO ration VALUES (?1, ?2, ?3, ?4, ?5)");
        q.Bind(1, Rec.Code).Bind(2, Rec.Name).Bind(3, Rec.Unit).Bind(4, Rec.Library).Bind(5, Rec.WorkContent);
        return q.Exec() == 1 || Fail("编码已在补充库中");
    } catch (const rtl::EPlatformError& e) {
        return Fail(e.what());
    }
}

} // namespace siblings
