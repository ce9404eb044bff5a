/*
 * Compiles one SQL text and runs it many times over a SQLite connection the object borrows and
 * does not close. A use goes from binding through stepping and column reads to a reset, and
 * stepped_ lets the next bind do a forgotten reset by itself. SQLite result codes other than
 * success turn into exceptions carrying the connection's latest message, so that message is
 * fetched before another call can replace it.
 */
#include "iodata/IoStatement.h"

#include "rtl/Error.h"

#include <sqlite3.h>

namespace iodata {

TStatement::TStatement(sqlite3* db, std::string_view sql) : db_(db) {
    // The persistent flag tells SQLite the statement will be kept and reused for long. Only the
    // first statement of the text is compiled, as the tail pointer is null.
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // Copied before the finalize, since the message buffer belongs to the connection and later
        // calls may overwrite it.
        std::string msg = sqlite3_errmsg(db);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        rtl::Raise("cannot prepare statement: " + msg);
    }
}

TStatement::~TStatement() {
    sqlite3_finalize(stmt_);
}

void TStatement::Check(int rc, const char* what) const {
    if (rc != SQLITE_OK) rtl::Raise(std::string(what) + ": " + sqlite3_errmsg(db_));
}

TStatement& TStatement::Bind(int index, std::int64_t v) {
    // SQLite refuses to bind a statement that is mid-run. The reset also clears all bindings, so
    // after a step each parameter has to be bound again, not just the changed one.
    if (stepped_) Reset();
    Check(sqlite3_bind_int64(stmt_, index, v), "bind");
    return *this;
}
TStatement& TStatement::Bind(int index, double v) {
    if (stepped_) Reset();
    Check(sqlite3_bind_double(stmt_, index, v), "bind");
    return *this;
}
TStatement& TStatement::Bind(int index, std::string_view text) {
    if (stepped_) Reset();
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may go away at once.
    Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT),
          "bind");
    return *this;
}
TStatement& TStatement::BindBlob(int index, std::string_view bytes) {
    if (stepped_) Reset();
    if (bytes.empty()) return BindNull(index);
    Check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT),
          "bind");
    return *this;
}
TStatement& TStatement::BindTextRef(int index, std::string_view text) {
    if (stepped_) Reset();
    Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC), "bind");
    return *this;
}
TStatement& TStatement::BindBlobRef(int index, std::string_view bytes) {
    if (stepped_) Reset();
    if (bytes.empty()) return BindNull(index);
    Check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC),
          "bind");
    return *this;
}
TStatement& TStatement::BindNull(int index) {
    if (stepped_) Reset();
    Check(sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}

bool TStatement::Step() {
    stepped_ = true;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    stepped_ = false;
    rtl::Raise("database error: " + msg);
}

int TStatement::Exec() {
    while (Step()) {
    }
    // Read before anything else runs on the connection. SQLite leaves this count untouched for
    // statements that do not write, so it means something only after an INSERT, UPDATE or DELETE.
    int n = sqlite3_changes(db_);
    Reset();
    return n;
}

void TStatement::Reset() {
    // The result is ignored because it merely repeats the error of the last step. Clearing the
    // bindings then drops pointers to bytes bound by reference; a parameter left unbound
    // afterwards reads as NULL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    stepped_ = false;
}

int TStatement::ColumnCount() const {
    return sqlite3_column_count(stmt_);
}
int TStatement::ColumnType(int col) const {
    return sqlite3_column_type(stmt_, col);
}
std::int64_t TStatement::Int(int col) const {
    return sqlite3_column_int64(stmt_, col);
}
double TStatement::Float(int col) const {
    return sqlite3_column_double(stmt_, col);
}
std::string_view TStatement::Text(int col) const {
    // The text is fetched before its length, because fetching may convert the value and change the
    // byte count. The view points into SQLite's memory and dies with the next step or reset.
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (!p) return {};
    return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}
std::string_view TStatement::Blob(int col) const {
    // SQLite gives a null pointer for an empty blob as well as for NULL, so both come back as an
    // empty view; ColumnType tells them apart.
    auto p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    if (!p) return {};
    return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

void ExecSQL(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied and freed before the exception leaves.
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        rtl::Raise("database error: " + msg);
    }
}

} // namespace iodata
