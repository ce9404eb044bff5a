#pragma once
// The priced bill as text: the rows of the in-memory bill tree from the root in tree order
// (level, kind, code, name, unit, quantity, unit price, total) and the project total, which
// is the root's total. The code is the one the bill grid shows (quantor::DisplayCode: a bill
// item's serial included, the edition's leading zeros not).
//
// The columns are one table (BillColumns): each has a name, its cell text and whether only
// the full form prints it. Numbers are printed with rtl::FormatFixed at the given decimals:
// quantities at Qty, unit prices at Price, totals at Total, rates at Rate. Four forms:
// - table: aligned columns (wide characters count as two), a header line, then "total: " and the
//   project total on the last line; the kind as its name (分部, 清单, 定额, 主材, ...);
// - full: the table with every column a user can make visible (sequence, rate, calculation
//   base, reference code, quantity expression and the flags, 1 or empty);
// - csv: a header row, then one row per bill row, RFC 4180 (fields with a comma, a quote or a
//   line break are quoted, quotes doubled; lines end in CRLF); the kind as its number;
// - json: {"rows": [{"level", "kind", "kindName", "code", "name", "unit", "quantity", "price",
//   "total", and the full form's columns}], "total": n}; the kind as its number, a flag as
//   true or false; a number that is not finite is written as null.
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
    std::string KindName; // as the kind cell shows it ("分部", "清单", "定额", "主材", ...)
    std::string Code;     // as the code cell shows it
    std::string Seq;      // the custom sequence
    std::string Name;
    std::string Unit;
    double Quantity = 0;
    double Price = 0;
    double Total = 0;
    double Rate = 0;
    std::string CalcBase;
    std::string RefCode;
    std::string Express; // the quantity expressions, joined by " + "
    bool Direct = false;
    bool PriceLock = false;
    bool ReadOnly = false;
    bool NotCollect = false;
    bool Primary = false;
    int ReportType = 0;
    std::string Attr;    // the characteristic text, its lines joined by "；"
    std::string Content; // the work-content text, likewise
    std::string Damaged; // the damaged stream's column name; empty: none
};

struct TBillDigits {
    int Qty = 3;
    int Price = 2;
    int Total = 2;
    int Rate = 2;
};

enum class TBillFormat { Table, Full, Csv, Json };

// One printed column: its name, its cell as text, how json writes it.
enum class TBillValue { Text, Integer, Number, Flag };
struct TBillColumn {
    const char* Name;
    bool FullOnly;     // printed by the full and json forms only
    bool RightAligned; // in the table forms
    TBillValue Value;
    std::string (*Cell)(const TBillRow& Row, const TBillDigits& Digits);
};
// Every column in the order printed.
const std::vector<TBillColumn>& BillColumns();
// The column of that name (case-insensitive), or nullptr.
const TBillColumn* FindBillColumn(std::string_view Name);

// "table", "full", "csv" or "json"; false for anything else.
bool ParseBillFormat(std::string_view Text, TBillFormat& Format);

struct TBill {
    std::vector<TBillRow> Rows;
    double Total = 0; // the root's total; 0 for an empty tree
};

// How the module shows codes; the module library tallyra loads (the building edition) shows
// bill items' serials and drops the edition's leading zeros.
struct TCodeDisplay {
    bool ShowCodeSerial = true;
    bool ZeroPrefixCodes = true;
};

// Every node of the tree in depth-first order. A root row without a name shows RootCaption,
// as the bill window does. Nodes without an item are skipped.
TBill CollectBill(const iodata::TIoMemTree& Tree, const std::string& RootCaption,
                  const TCodeDisplay& Display = {});

std::string FormatBill(const TBill& Bill, const TBillDigits& Digits, TBillFormat Format);

} // namespace host
