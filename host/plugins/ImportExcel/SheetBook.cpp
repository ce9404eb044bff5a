// The spreadsheet as text: cells, number texts, and the choice of reader by file kind.
#include "SheetBook.h"

#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace excelimport {

namespace {

// Turns a spreadsheet file into a grid of cell texts. ReadSheetBook picks the reader by the file
// name's extension, hands it the bytes (or the name, for .xls) and refuses a book without cells.
// Numeric cells pass through NumberText, which sends dates on to DateText. SetCell grows the grid
// on demand, so rows are ragged, and Cell hides the gaps by returning a reference to the constant
// declared here. A finished sheet needs Trim, because HasCells judges a sheet by whether it has
// rows.
const std::string kEmpty;

// The dot counts only after the last slash: "/data.v2/list" gives no extension, "/x/A.XLSX" gives
// ".xlsx". The dot stays in the result.
std::string Extension(const std::string& FileName) {
    const std::size_t slash = FileName.find_last_of('/');
    const std::size_t dot = FileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return rtl::AsciiLower(FileName.substr(dot));
}

std::string StemOf(const std::string& FileName) {
    const std::size_t slash = FileName.find_last_of('/');
    std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ReadAll(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw ESheetError("无法打开文件: " + FileName);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) throw ESheetError("无法读取文件: " + FileName);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<std::size_t>(size) > kMaxFileBytes) throw ESheetError("文件太大, 无法导入: " + FileName);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (size > 0 && !in.read(bytes.data(), size)) throw ESheetError("无法读取文件: " + FileName);
    return bytes;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day falls at the year's
    // end, and the month lengths follow one formula.
    z += 719468;
    // Division truncates toward zero; taking off 146096 first makes it round down for negative
    // days, which keeps doe within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March (0) to February (11). Day 0 traces to doe 135080, yoe 369, doy
    // 306, mp 10, hence 1 January, and the last step raises 1969 to 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

std::string DateText(double Serial, bool Date1904) {
    // Written with a negation so that NaN also lands here. Serials past 9999-12-31 in the 1900
    // system, like negative ones, are shown as plain numbers; passing IsDate as false keeps
    // NumberText from calling back.
    if (!(Serial >= 0) || Serial > 2958465.0) return NumberText(Serial, {}, false, false);
    double days = std::floor(Serial);
    long long seconds = std::llround((Serial - days) * 86400.0);
    // Rounding to whole seconds can reach a full day: 1.999999 gives 86400 seconds, which must
    // become midnight of day 2 and not "24:00:00".
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    // Serial 0 is 1899-12-31 (or 1904-01-01); the 1900 system counts a 29 February 1900 that
    // never was, at serial 60.
    long long fromEpoch;
    // The subtracted number is the serial of 1970-01-01. In the 1900 system, serials from 61 on
    // subtract one more for the counted leap day, so 61 is 1900-03-01 and 59 is 1900-02-28.
    if (Date1904)
        fromEpoch = static_cast<long long>(days) - 24107;
    else
        fromEpoch = static_cast<long long>(days) - (days >= 61 ? 25569 : 25568);
    long long y;
    unsigned m, d;
    CivilFromDays(fromEpoch, y, m, d);
    // The arithmetic gives serial 60 the same day as 61, 1 March, so its date is set by hand.
    if (!Date1904 && days == 60) {
        y = 1900;
        m = 2;
        d = 29;
    }
    char buf[128];
    if (seconds == 0)
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", y, m, d);
    else
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", y, m, d, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    return buf;
}

// A format of zeros only ("000000000000"): a whole number is shown padded to its width.
std::size_t ZeroPadWidth(std::string_view Format) {
    // A lone "0" is the ordinary integer format and asks for no padding.
    if (Format.size() < 2) return 0;
    for (char c : Format)
        if (c != '0') return 0;
    return Format.size();
}

} // namespace

std::size_t TSheet::ColumnCount() const {
    std::size_t n = 0;
    for (const auto& row : Rows)
        n = std::max(n, row.size());
    return n;
}

const std::string& TSheet::Cell(std::size_t Row, std::size_t Col) const {
    if (Row >= Rows.size() || Col >= Rows[Row].size()) return kEmpty;
    return Rows[Row][Col];
}

// The limits are checked before resizing, so a wild index cannot force a huge allocation. An empty
// text on an empty cell returns without growing the grid, while an empty text on a filled cell
// does clear it.
void TSheet::SetCell(std::size_t Row, std::size_t Col, std::string Text) {
    if (Row >= kMaxRows || Col >= kMaxColumns) throw ESheetError("表格超出了 Excel 的行列范围, 文件已损坏");
    if (Text.empty() && Cell(Row, Col).empty()) return;
    if (Rows.size() <= Row) Rows.resize(Row + 1);
    if (Rows[Row].size() <= Col) Rows[Row].resize(Col + 1);
    Rows[Row][Col] = std::move(Text);
}

// Cells go first, since that is what leaves whole rows empty for the second loop. Blanks inside
// the data stay, so positions do not shift.
void TSheet::Trim() {
    for (auto& row : Rows)
        while (!row.empty() && row.back().empty())
            row.pop_back();
    while (!Rows.empty() && Rows.back().empty())
        Rows.pop_back();
}

bool TSheetBook::HasCells() const {
    for (const TSheet& sheet : Sheets)
        if (!sheet.Rows.empty()) return true;
    return false;
}

// Letters are digits from 1 to 26 with no zero, hence the minus one at each step. Column 27
// becomes 28: remainder 1 gives "B", the quotient 1 gives "A", so "AB".
std::string ColumnName(std::size_t Col) {
    std::string name;
    ++Col;
    while (Col > 0) {
        const std::size_t rem = (Col - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + rem));
        Col = (Col - 1) / 26;
    }
    return name;
}

std::string NumberText(double Value, std::string_view Format, bool IsDate, bool Date1904) {
    if (!std::isfinite(Value)) return {};
    if (IsDate) return DateText(Value, Date1904);
    char buf[64];
    if (Value == std::floor(Value) && std::fabs(Value) < 1e15) {
        if (Value == 0) Value = 0; // no "-0"
        std::snprintf(buf, sizeof buf, "%.0f", Value);
        std::string text = buf;
        // With the format "000000", 123 becomes "000123". Longer numbers and negative ones are
        // left as they are.
        if (const std::size_t width = ZeroPadWidth(Format); width > text.size() && Value >= 0)
            text.insert(0, width - text.size(), '0');
        return text;
    }
    // Stops at the first precision that reads back as the same double. 0.1 does so at 15 digits;
    // 17 are enough for every double.
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, Value);
        if (std::strtod(buf, nullptr) == Value) break;
    }
    return buf;
}

TSheetBook ReadSheetBook(const std::string& FileName) {
    const std::string ext = Extension(FileName);
    TSheetBook book;
    if (ext == ".xls") {
        // FreeXL reads the file itself; a missing file is said here, in our words.
        if (!std::ifstream(FileName, std::ios::binary)) throw ESheetError("无法打开文件: " + FileName);
        book = ReadXls(FileName);
    } else {
        const std::string bytes = ReadAll(FileName);
        if (ext == ".xlsx" || ext == ".xlsm")
            book = ReadXlsx(bytes);
        else if (ext == ".csv" || ext == ".txt")
            book = ReadCsv(bytes, StemOf(FileName));
        else
            throw ESheetError("不支持的文件类型 (请选择 .xlsx, .xls 或 .csv 文件): " + FileName);
    }
    if (!book.HasCells()) throw ESheetError("文件中没有数据: " + FileName);
    return book;
}

// ---- CSV

TSheetBook ReadCsv(std::string_view Bytes, const std::string& SheetName) {
    if (Bytes.find('\0') != std::string_view::npos) throw ESheetError("不是有效的 CSV 文本文件");
    std::string text;
    try {
        text = rtl::DecodeText(Bytes);
    } catch (const rtl::EPlatformError&) {
        throw ESheetError("CSV 文件既不是 UTF-8 也不是 GB18030 文本");
    }
    TSheet sheet;
    sheet.Name = SheetName;
    // row counts records and line counts line ends, so the two drift apart when a quoted field
    // spans lines. quoteLine remembers where the open quote began, for the error message.
    std::size_t row = 0, col = 0, line = 1, quoteLine = 0;
    std::string field;
    bool quoted = false, wasQuoted = false;
    auto endField = [&] {
        sheet.SetCell(row, col, std::move(field));
        field.clear();
        wasQuoted = false;
        ++col;
    };
    auto endRow = [&] {
        endField();
        ++row;
        col = 0;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++line;
                // A line end inside a quoted field is kept as a plain line feed.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
                field += c == '\r' ? '\n' : c;
            }
            continue;
        }
        // A quote opens a field only as its first character; in ab"c it is plain text. wasQuoted
        // keeps a quote after an empty quoted pair from opening the field again.
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            quoteLine = line;
        } else if (c == ',') {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
            ++line;
        } else {
            field += c;
        }
    }
    if (quoted)
        throw ESheetError("CSV 文件第 " + std::to_string(quoteLine) + " 行的引号没有结束, 文件不完整");
    // Stores a last record that has no line end. Testing col as well catches a record ending in a
    // comma, whose last field is empty.
    if (!field.empty() || col > 0) endRow();
    sheet.Trim();
    TSheetBook book;
    book.Sheets.push_back(std::move(sheet));
    return book;
}

} // namespace excelimport
