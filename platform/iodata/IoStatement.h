#pragma once
// A prepared SQLite statement: prepared once, then bound, stepped and reset for every use.
// Errors: Prepare, Step and Exec throw rtl::EPlatformError with SQLite's message.
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace iodata {

class TStatement {
public:
    TStatement(sqlite3* db, std::string_view sql);
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    // Binding (1-based) resets the statement first when it was stepped.
    TStatement& Bind(int index, std::int64_t v);
    TStatement& Bind(int index, int v) { return Bind(index, static_cast<std::int64_t>(v)); }
    TStatement& Bind(int index, double v);
    TStatement& Bind(int index, std::string_view text);
    TStatement& BindBlob(int index, std::string_view bytes); // empty bytes bind NULL
    TStatement& BindNull(int index);
    // As Bind and BindBlob without copying: the bytes must stay unchanged until the
    // statement is next reset (Exec resets it).
    TStatement& BindTextRef(int index, std::string_view text);
    TStatement& BindBlobRef(int index, std::string_view bytes); // empty bytes bind NULL
    // True while a row is available; false when done.
    bool Step();
    // Runs to completion; answers the number of rows changed.
    int Exec();
    void Reset();

    int ColumnCount() const;
    int ColumnType(int col) const;
    std::int64_t Int(int col) const;
    double Float(int col) const;
    std::string_view Text(int col) const;
    std::string_view Blob(int col) const;
    sqlite3_stmt* Handle() const { return stmt_; }

private:
    void Check(int rc, const char* what) const;
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool stepped_ = false;
};

// Runs SQL text that is a constant of the code (never data); throws on failure.
void ExecSQL(sqlite3* db, const char* sql);

} // namespace iodata
