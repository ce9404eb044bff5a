/*
 * Flattens a tree of bill items into rows and prints them as an aligned text table, CSV or JSON.
 * CollectBill reads the tree and copies what printing needs into a TBill, after which FormatBill
 * works from those rows alone and returns the finished text. One column table sets the names,
 * order, alignment and value type for all formats, and a flag in it keeps some columns out of the
 * short table and the CSV. Cells are made as text first; JSON then decides from the column's value
 * type whether that text is written bare, quoted, or as true, false or null.
 */
#include "app/BillPrinter.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "contract/AppRules.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

namespace host {

namespace {

constexpr int KindMask = 0x7F; // the high bit of the kind byte is a flag

std::string Number(double v, int digits) {
    return rtl::FormatFixed(v, digits);
}

// The mark becomes part of the name in all formats, JSON included, where the damaged stream is
// also given in a field of its own.
std::string DisplayName(const TBillRow& row) {
    return row.Damaged.empty() ? row.Name : row.Name + DamagedMark;
}

// False is the empty text, not "0"; JsonValue depends on this when it turns an empty cell into
// false and any other into true.
std::string Flag(bool v) {
    return v ? "1" : "";
}

// A characteristic text on one line: its non-empty lines joined by "；".
std::string AttrLine(const std::string& Text) {
    std::string line, part;
    // Empty parts are skipped, so a CR LF pair or a blank line adds no separator: "a\r\n\r\nb"
    // becomes "a；b".
    auto flush = [&] {
        if (part.empty()) return;
        if (!line.empty()) line += "；";
        line += part;
        part.clear();
    };
    for (char c : Text) {
        if (c == '\r' || c == '\n')
            flush();
        else
            part += c;
    }
    // The last line may have no line break after it and would otherwise be lost.
    flush();
    return line;
}

using R = const TBillRow&;
using D = const TBillDigits&;

// The order here is the printed order. The first flag limits a column to the full table and JSON,
// the second aligns it right. A new Number column also needs its own branch in JsonValue, which
// picks the raw value by column name and takes Rate for a name it does not list. "kind" is an
// Integer whose cell gives a caption, which works only because CellText puts the number in its
// place for CSV and JSON.
const std::vector<TBillColumn> Columns = {
    {"level", false, true, TBillValue::Integer, [](R r, D) { return std::to_string(r.Level); }},
    {"kind", false, false, TBillValue::Integer, [](R r, D) { return r.KindName; }},
    {"code", false, false, TBillValue::Text, [](R r, D) { return r.Code; }},
    {"seq", true, false, TBillValue::Text, [](R r, D) { return r.Seq; }},
    {"name", false, false, TBillValue::Text, [](R r, D) { return DisplayName(r); }},
    {"unit", false, false, TBillValue::Text, [](R r, D) { return r.Unit; }},
    {"quantity", false, true, TBillValue::Number, [](R r, D d) { return Number(r.Quantity, d.Qty); }},
    {"price", false, true, TBillValue::Number, [](R r, D d) { return Number(r.Price, d.Price); }},
    {"total", false, true, TBillValue::Number, [](R r, D d) { return Number(r.Total, d.Total); }},
    {"rate", true, true, TBillValue::Number, [](R r, D d) { return Number(r.Rate, d.Rate); }},
    {"calcBase", true, false, TBillValue::Text, [](R r, D) { return r.CalcBase; }},
    {"refCode", true, false, TBillValue::Text, [](R r, D) { return r.RefCode; }},
    {"express", true, false, TBillValue::Text, [](R r, D) { return r.Express; }},
    {"direct", true, false, TBillValue::Flag, [](R r, D) { return Flag(r.Direct); }},
    {"priceLock", true, false, TBillValue::Flag, [](R r, D) { return Flag(r.PriceLock); }},
    {"readOnly", true, false, TBillValue::Flag, [](R r, D) { return Flag(r.ReadOnly); }},
    {"notCollect", true, false, TBillValue::Flag, [](R r, D) { return Flag(r.NotCollect); }},
    {"primary", true, false, TBillValue::Flag, [](R r, D) { return Flag(r.Primary); }},
    {"reportType", true, true, TBillValue::Integer, [](R r, D) { return std::to_string(r.ReportType); }},
    {"attr", true, false, TBillValue::Text, [](R r, D) { return r.Attr; }},
    {"content", true, false, TBillValue::Text, [](R r, D) { return r.Content; }},
};

// JSON gets the full set of columns, while CSV gets the same short set as the plain table.
bool Printed(const TBillColumn& c, TBillFormat f) {
    return !c.FullOnly || f == TBillFormat::Full || f == TBillFormat::Json;
}

// The pointers refer to elements of the constant table above, so that table must not be changed
// while they are in use.
std::vector<const TBillColumn*> PrintedColumns(TBillFormat f) {
    std::vector<const TBillColumn*> columns;
    for (const TBillColumn& c : Columns)
        if (Printed(c, f)) columns.push_back(&c);
    return columns;
}

bool IsKindColumn(const TBillColumn& c) {
    return std::string_view(c.Name) == "kind";
}

// A cell as the format writes it: the machine forms keep the kind's number.
std::string CellText(const TBillColumn& c, const TBillRow& row, const TBillDigits& d, TBillFormat f) {
    if (IsKindColumn(c) && (f == TBillFormat::Csv || f == TBillFormat::Json)) return std::to_string(row.Kind);
    return c.Cell(row, d);
}

// Columns a terminal gives the text: East Asian wide characters take two.
std::size_t DisplayWidth(std::string_view s) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many bytes the character has, and the masks below strip its
        // length bits. For "中" (E4 B8 AD) the length is 3 and the bits join to 0x4E2D, which falls
        // in the range 2E80 to A4CF and so counts as two columns.
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // The second condition keeps a character cut off at the end of the text from being read
        // past its last byte.
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                          (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                          (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                          (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
        width += wide ? 2 : 1;
        i += len;
    }
    return width;
}

// Text that already fills the width comes back unchanged. The comparison has to precede the
// subtraction because the sizes are unsigned and would wrap. "单位" takes 4 columns, so a width of 6
// adds 2 spaces.
std::string Pad(const std::string& text, std::size_t width, bool right) {
    const std::size_t w = DisplayWidth(text);
    const std::string fill(w < width ? width - w : 0, ' ');
    return right ? fill + text : text + fill;
}

std::string FormatTable(const TBill& bill, const TBillDigits& d, TBillFormat f) {
    const std::vector<const TBillColumn*> columns = PrintedColumns(f);
    std::vector<std::vector<std::string>> lines(1);
    for (const TBillColumn* c : columns)
        lines[0].push_back(c->Name);
    for (const TBillRow& row : bill.Rows) {
        lines.emplace_back();
        for (const TBillColumn* c : columns)
            lines.back().push_back(CellText(*c, row, d, f));
    }
    std::vector<std::size_t> widths(columns.size(), 0);
    for (const auto& line : lines)
        for (std::size_t c = 0; c < columns.size(); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(line[c]));
    std::string out;
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c) text += "  ";
            text += Pad(line[c], widths[c], columns[c]->RightAligned);
        }
        // Drops the padding after a left-aligned last column, along with any spaces that end the
        // cell itself.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + "\n";
    }
    out += "total: " + Number(bill.Total, d.Total) + "\n";
    return out;
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b".
std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The header goes through the same quoting as the rows. The bill total is not written, so each
// line after the header is a row of the bill.
std::string FormatCsv(const TBill& bill, const TBillDigits& d) {
    const std::vector<const TBillColumn*> columns = PrintedColumns(TBillFormat::Csv);
    std::string out;
    auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c) out += ',';
            out += CsvField(cells[c]);
        }
        out += "\r\n";
    };
    std::vector<std::string> cells;
    for (const TBillColumn* c : columns)
        cells.push_back(c->Name);
    line(cells);
    for (const TBillRow& row : bill.Rows) {
        cells.clear();
        for (const TBillColumn* c : columns)
            cells.push_back(CellText(*c, row, d, TBillFormat::Csv));
        line(cells);
    }
    return out;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        // Without the unsigned cast the bytes of a UTF-8 character could be negative, pass the
        // test for control characters below and be escaped one by one. As it is they are copied
        // unchanged.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// JSON has no notation for NaN or infinity, so these become null.
std::string JsonNumber(double v, int digits) {
    return std::isfinite(v) ? Number(v, digits) : "null";
}

std::string JsonValue(const TBillColumn& c, const TBillRow& row, const TBillDigits& d) {
    const std::string text = CellText(c, row, d, TBillFormat::Json);
    switch (c.Value) {
    case TBillValue::Integer:
        return text;
    case TBillValue::Number: {
        // The digits of the printed cell, or null for a number that is not finite.
        const double v = c.Name == std::string_view("quantity") ? row.Quantity
                         : c.Name == std::string_view("price")  ? row.Price
                         : c.Name == std::string_view("total")  ? row.Total
                                                                : row.Rate;
        return std::isfinite(v) ? text : "null";
    }
    case TBillValue::Flag:
        return text.empty() ? "false" : "true";
    case TBillValue::Text:
        break;
    }
    return JsonString(text);
}

// The kind is written as a number and followed by its caption in "kindName". "damaged" appears
// only on damaged rows, so a consumer must treat it as optional. A bill without rows gives "rows":
// [] and still has its total.
std::string FormatJson(const TBill& bill, const TBillDigits& d) {
    const std::vector<const TBillColumn*> columns = PrintedColumns(TBillFormat::Json);
    std::string out = "{\"rows\": [";
    for (std::size_t i = 0; i < bill.Rows.size(); ++i) {
        const TBillRow& row = bill.Rows[i];
        out += i ? ",\n  {" : "\n  {";
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const TBillColumn& c = *columns[k];
            if (k) out += ", ";
            out += "\"" + std::string(c.Name) + "\": " + JsonValue(c, row, d);
            if (IsKindColumn(c)) out += ", \"kindName\": " + JsonString(row.KindName);
        }
        if (!row.Damaged.empty()) out += ", \"damaged\": " + JsonString(row.Damaged);
        out += "}";
    }
    out += bill.Rows.empty() ? "]" : "\n]";
    out += ", \"total\": " + JsonNumber(bill.Total, d.Total) + "}\n";
    return out;
}

} // namespace

// The match is exact, including case. For an unknown word the answer is false and Format keeps the
// value it had.
bool ParseBillFormat(std::string_view Text, TBillFormat& Format) {
    if (Text == "table")
        Format = TBillFormat::Table;
    else if (Text == "full")
        Format = TBillFormat::Full;
    else if (Text == "csv")
        Format = TBillFormat::Csv;
    else if (Text == "json")
        Format = TBillFormat::Json;
    else
        return false;
    return true;
}

const std::vector<TBillColumn>& BillColumns() {
    return Columns;
}

// Searches all columns, including those that the short table leaves out. The result points into
// the constant table, or is null when no name matches.
const TBillColumn* FindBillColumn(std::string_view Name) {
    for (const TBillColumn& c : Columns)
        if (rtl::SameTextAscii(Name, c.Name)) return &c;
    return nullptr;
}

namespace {

// Joins the non-empty expressions with " + ", so "1+2" and "3*4" give "1+2 + 3*4". An exception is
// caught here so that one bad record does not stop the whole bill from being collected.
std::string ExpressText(const iodata::TBQItem& item) {
    try {
        std::string text;
        for (const iodata::TBQExpressItem& e : item.Express().Items) {
            if (e.Express.empty()) continue;
            if (!text.empty()) text += " + ";
            text += e.Express;
        }
        return text;
    } catch (const std::exception&) {
        return "?"; // an unreadable expression record
    }
}

} // namespace

// Rows follow the order in which the tree lists its nodes. A node without an item gives no row, so
// there can be fewer rows than nodes.
TBill CollectBill(const iodata::TIoMemTree& Tree, const std::string& RootCaption,
                  const TCodeDisplay& Display) {
    TBill bill;
    std::vector<iodata::TIoMemNode*> nodes;
    Tree.ToList(nodes);
    for (const iodata::TIoMemNode* node : nodes) {
        const iodata::TBQItem* item = node ? node->Item() : nullptr;
        if (!item) continue;
        TBillRow row;
        row.Level = node->Level();
        // A kind of 0x83 gives 3 here; the caption, the code and the printed number all use this
        // masked value.
        row.Kind = item->Kind & KindMask;
        row.KindName = quantor::KindCaption(row.Kind, item->ResType, false);
        if (item->Kind == row.Kind) {
            row.Code = quantor::DisplayCode(*item, Display.ShowCodeSerial, Display.ZeroPrefixCodes);
        } else {
            // The flag bit is set, so the code is made from a copy that holds the masked kind; the
            // item in the tree is const and stays as it is. Items without the flag skip this copy.
            iodata::TBQItem plain = *item;
            plain.Kind = row.Kind;
            row.Code = quantor::DisplayCode(plain, Display.ShowCodeSerial, Display.ZeroPrefixCodes);
        }
        row.Seq = item->DefSeq;
        row.Attr = AttrLine(item->AttrText);
        row.Content = AttrLine(item->ContentText);
        // The caption stands in only for a nameless item at level 0; a nameless item further down
        // keeps its empty name.
        row.Name = item->Name.empty() && row.Level == 0 ? RootCaption : item->Name;
        row.Unit = item->Unit;
        row.Quantity = item->Quantity;
        row.Price = item->Price;
        row.Total = item->Total;
        row.Rate = item->Rate;
        row.CalcBase = item->CalcBase;
        row.RefCode = item->RefCode;
        row.Express = ExpressText(*item);
        row.Direct = item->DirectFlag;
        row.PriceLock = item->SubType == iodata::stPriceLocked;
        row.ReadOnly = item->ReadOnlyFlag;
        row.NotCollect = item->NotCollect;
        row.Primary = item->PrimaryBQ;
        row.ReportType = item->OutputType;
        row.Damaged = item->Damage().Stream;
        bill.Rows.push_back(std::move(row));
    }
    // The total is the one stored in the first top node, not a sum over the rows. Without such a
    // node, or without an item in it, the bill keeps its initial total.
    if (const iodata::TIoMemNode* root = Tree.Top(0))
        if (const iodata::TBQItem* item = root->Item()) bill.Total = item->Total;
    return bill;
}

std::string FormatBill(const TBill& Bill, const TBillDigits& Digits, TBillFormat Format) {
    switch (Format) {
    case TBillFormat::Csv:
        return FormatCsv(Bill, Digits);
    case TBillFormat::Json:
        return FormatJson(Bill, Digits);
    case TBillFormat::Table:
    case TBillFormat::Full:
        break;
    }
    // Both table forms end here; the format passed on decides which columns are printed.
    return FormatTable(Bill, Digits, Format);
}

} // namespace host
