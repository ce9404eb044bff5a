#include "app/BillPrinter.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "rtl/Convert.h"

namespace host {

namespace {

constexpr int KindMask = 0x7F; // the high bit of the kind byte is a flag

const char* const ColumnNames[] = {"level", "kind", "code", "name", "unit", "quantity", "price", "total"};
constexpr std::size_t ColumnCount = sizeof ColumnNames / sizeof ColumnNames[0];

std::string Number(double v, int digits) {
    return rtl::FormatFixed(v, digits);
}

std::string DisplayName(const TBillRow& row) {
    return row.Damaged.empty() ? row.Name : row.Name + DamagedMark;
}

std::vector<std::string> Cells(const TBillRow& row, const TBillDigits& d) {
    return {std::to_string(row.Level),
            std::to_string(row.Kind),
            row.Code,
            DisplayName(row),
            row.Unit,
            Number(row.Quantity, d.Qty),
            Number(row.Price, d.Price),
            Number(row.Total, d.Total)};
}

// Columns a terminal gives the text: East Asian wide characters take two.
std::size_t DisplayWidth(std::string_view s) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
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

// Numbers and the two small integer columns are right-aligned.
bool RightAligned(std::size_t column) {
    return column <= 1 || column >= 5;
}

std::string Pad(const std::string& text, std::size_t width, bool right) {
    const std::size_t w = DisplayWidth(text);
    const std::string fill(w < width ? width - w : 0, ' ');
    return right ? fill + text : text + fill;
}

std::string FormatTable(const TBill& bill, const TBillDigits& d) {
    std::vector<std::vector<std::string>> lines;
    lines.emplace_back(std::begin(ColumnNames), std::end(ColumnNames));
    for (const TBillRow& row : bill.Rows)
        lines.push_back(Cells(row, d));
    std::vector<std::size_t> widths(ColumnCount, 0);
    for (const auto& line : lines)
        for (std::size_t c = 0; c < ColumnCount; ++c)
            widths[c] = std::max(widths[c], DisplayWidth(line[c]));
    std::string out;
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t c = 0; c < ColumnCount; ++c) {
            if (c) text += "  ";
            text += Pad(line[c], widths[c], RightAligned(c));
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + "\n";
    }
    out += "total: " + Number(bill.Total, d.Total) + "\n";
    return out;
}

std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string FormatCsv(const TBill& bill, const TBillDigits& d) {
    std::string out;
    auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c) out += ',';
            out += CsvField(cells[c]);
        }
        out += "\r\n";
    };
    line(std::vector<std::string>(std::begin(ColumnNames), std::end(ColumnNames)));
    for (const TBillRow& row : bill.Rows)
        line(Cells(row, d));
    return out;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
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

std::string JsonNumber(double v, int digits) {
    return std::isfinite(v) ? Number(v, digits) : "null";
}

std::string FormatJson(const TBill& bill, const TBillDigits& d) {
    std::string out = "{\"rows\": [";
    for (std::size_t i = 0; i < bill.Rows.size(); ++i) {
        const TBillRow& row = bill.Rows[i];
        out += i ? ",\n  " : "\n  ";
        out += "{\"level\": " + std::to_string(row.Level) + ", \"kind\": " + std::to_string(row.Kind) +
               ", \"code\": " + JsonString(row.Code) + ", \"name\": " + JsonString(DisplayName(row)) +
               ", \"unit\": " + JsonString(row.Unit) + ", \"quantity\": " + JsonNumber(row.Quantity, d.Qty) +
               ", \"price\": " + JsonNumber(row.Price, d.Price) +
               ", \"total\": " + JsonNumber(row.Total, d.Total);
        if (!row.Damaged.empty()) out += ", \"damaged\": " + JsonString(row.Damaged);
        out += "}";
    }
    out += bill.Rows.empty() ? "]" : "\n]";
    out += ", \"total\": " + JsonNumber(bill.Total, d.Total) + "}\n";
    return out;
}

} // namespace

bool ParseBillFormat(std::string_view Text, TBillFormat& Format) {
    if (Text == "table")
        Format = TBillFormat::Table;
    else if (Text == "csv")
        Format = TBillFormat::Csv;
    else if (Text == "json")
        Format = TBillFormat::Json;
    else
        return false;
    return true;
}

TBill CollectBill(const iodata::TIoMemTree& Tree, const std::string& RootCaption) {
    TBill bill;
    std::vector<iodata::TIoMemNode*> nodes;
    Tree.ToList(nodes);
    for (const iodata::TIoMemNode* node : nodes) {
        const iodata::TBQItem* item = node ? node->Item() : nullptr;
        if (!item) continue;
        TBillRow row;
        row.Level = node->Level();
        row.Kind = item->Kind & KindMask;
        row.Code = item->Code;
        row.Name = item->Name.empty() && row.Level == 0 ? RootCaption : item->Name;
        row.Unit = item->Unit;
        row.Quantity = item->Quantity;
        row.Price = item->Price;
        row.Total = item->Total;
        row.Damaged = item->Damage().Stream;
        bill.Rows.push_back(std::move(row));
    }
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
        break;
    }
    return FormatTable(Bill, Digits);
}

} // namespace host
