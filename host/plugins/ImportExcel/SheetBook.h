#pragma once
// A spreadsheet read into text: its sheets, each a grid of cell texts, as the import dialog
// shows and maps them.
//
// Every cell is text. A number is written as the shortest decimal that gives the same value
// back (integers in full, never in exponent form below 10^15); a number shown with leading
// zeros by its format ("000000000000") keeps them, a date becomes "yyyy-mm-dd" (with
// " hh:mm:ss" when it has a time). Cells a merged range covers, other than its top-left one,
// are empty, as the spreadsheet shows them.
//
// Errors: ReadSheetBook and the readers throw ESheetError with a message for the user when
// the file cannot be read, is no spreadsheet of its kind, is encrypted, is damaged or holds no
// cell at all; nothing is half-read.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace excelimport {

class ESheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TSheet {
    std::string Name;
    std::vector<std::vector<std::string>> Rows; // Rows[r][c]; a row may be shorter than others

    std::size_t ColumnCount() const;
    // The cell's text; empty outside the grid.
    const std::string& Cell(std::size_t Row, std::size_t Col) const;
    void SetCell(std::size_t Row, std::size_t Col, std::string Text);
    // Drops empty trailing cells and rows.
    void Trim();
};

struct TSheetBook {
    std::vector<TSheet> Sheets;
    bool HasCells() const;
};

// Sizes beyond which a file or one of its parts is refused as damaged.
constexpr std::size_t kMaxFileBytes = 256u << 20;
constexpr std::size_t kMaxPartBytes = 512u << 20;
constexpr std::size_t kMaxRows = 1048576;
constexpr std::size_t kMaxColumns = 16384;

// Reads by the file name's extension (".xlsx", ".xlsm", ".xls", ".csv", ".txt"; case ignored).
TSheetBook ReadSheetBook(const std::string& FileName);

// The readers of each kind, on the file's bytes (the .xls reader needs a file: FreeXL reads
// only from one). SheetName names the sheet of a CSV file.
TSheetBook ReadXlsx(std::string_view Bytes);
// ReadXls reads in the helper process "ImportExcelXls" when it is found beside the plug-in or
// in the application folder's "plugins" (FreeXL crashes on some damaged files; a crash there
// is reported as a damaged file), else in this process (ReadXlsDirect).
TSheetBook ReadXls(const std::string& FileName);
TSheetBook ReadXlsDirect(const std::string& FileName);
// The helper's answer: the workbook as length-prefixed texts; Decode refuses damaged input.
std::string EncodeSheetBook(const TSheetBook& Book);
TSheetBook DecodeSheetBook(std::string_view Bytes);
TSheetBook ReadCsv(std::string_view Bytes, const std::string& SheetName);

// "A", "B", …, "Z", "AA", … for the 0-based column.
std::string ColumnName(std::size_t Col);
// The text of a number cell: Format is the cell's number format code (empty: general);
// Date1904 selects the 1904 date system.
std::string NumberText(double Value, std::string_view Format, bool IsDate, bool Date1904);

} // namespace excelimport
