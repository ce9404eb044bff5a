#pragma once
// A small .xlsx writer for test fixtures: sheets of cells, each a shared string, an inline
// string or a number with a number format, written with minizip.
#include <string>
#include <vector>

namespace testsupport {

struct TXlsxCell {
    enum TKind { Shared, Inline, Number } Kind = Shared;
    std::string Text;   // Shared, Inline: the text; Number: the stored value as written
    std::string Format; // Number: a custom format code ("000000000000", "yyyy-mm-dd"); empty: general
};

struct TXlsxSheet {
    std::string Name;
    std::vector<std::vector<TXlsxCell>> Rows; // an empty Text of a Shared cell leaves the cell out
    std::vector<std::string> Merged;          // "A1:J1"
};

// Text cells of a grid: every cell a shared string.
TXlsxSheet TextSheet(const std::string& Name, const std::vector<std::vector<std::string>>& Rows);

// Writes the workbook; throws std::runtime_error when the file cannot be written.
void WriteXlsx(const std::string& Path, const std::vector<TXlsxSheet>& Sheets);
// The workbook's bytes.
std::string XlsxBytes(const std::vector<TXlsxSheet>& Sheets);

} // namespace testsupport
