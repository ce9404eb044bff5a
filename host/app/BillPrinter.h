#pragma once
// The priced bill as text: the rows of the in-memory bill tree from the root in tree order
// (level, kind, code, name, unit, quantity, unit price, total) and the project total, which
// is the root's total.
//
// Numbers are printed with rtl::FormatFixed at the given decimals: quantities at Qty, unit
// prices at Price, totals at Total. Three forms:
// - table: aligned columns (wide characters count as two), a header line, then "total: " and the
//   project total on the last line;
// - csv: a header row, then one row per bill row, RFC 4180 (fields with a comma, a quote or a
//   line break are quoted, quotes doubled; lines end in CRLF);
// - json: {"rows": [{"level", "kind", "code", "name", "unit", "quantity", "price", "total"}],
//   "total": n}; a number that is not finite is written as null.
//
// A row whose item has a damaged stream (one that does not decode, see iodata/BQItemTable.h)
// shows its stored figures, and its name ends in DamagedMark in every form; in json the row
// also has "damaged": the stream's column name ("ResUsage").
#include <string>
#include <string_view>
#include <vector>

namespace iodata {
class TIoMemTree;
}

namespace host {

// Ends the name of a row whose item is damaged.
inline constexpr const char* DamagedMark = " [损坏]";

struct TBillRow {
    int Level = 0;
    int Kind = 0;
    std::string Code;
    std::string Name;
    std::string Unit;
    double Quantity = 0;
    double Price = 0;
    double Total = 0;
    std::string Damaged; // the damaged stream's column name; empty: none
};

struct TBillDigits {
    int Qty = 3;
    int Price = 2;
    int Total = 2;
};

enum class TBillFormat { Table, Csv, Json };

// "table", "csv" or "json"; false for anything else.
bool ParseBillFormat(std::string_view Text, TBillFormat& Format);

struct TBill {
    std::vector<TBillRow> Rows;
    double Total = 0; // the root's total; 0 for an empty tree
};

// Every node of the tree in depth-first order. A root row without a name shows RootCaption,
// as the bill window does. Nodes without an item are skipped.
TBill CollectBill(const iodata::TIoMemTree& Tree, const std::string& RootCaption);

std::string FormatBill(const TBill& Bill, const TBillDigits& Digits, TBillFormat Format);

} // namespace host
