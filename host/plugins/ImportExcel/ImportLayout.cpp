// The import dialog's rules: the header row, the field of each column, and the filling.
#include "ImportLayout.h"

#include "memtable/KbmMemTable.h"
#include "rtl/Utf8.h"

#include <map>

namespace excelimport {

namespace {

// The usual headings of each field besides its own name.
const std::map<std::string, std::vector<std::string>>& Aliases() {
    // Built once, at the first call. One heading may serve several fields, as "编码" does for 清单编号
    // and 定额编号; MapRow then gives the column to the field that comes first in the table.
    static const std::map<std::string, std::vector<std::string>> aliases = {
        {"清单编号", {"项目编码", "清单编码", "编码", "编号"}},
        {"名称", {"项目名称", "清单名称"}},
        {"单位", {"计量单位"}},
        {"工程量", {"工程数量", "数量"}},
        {"最高限价", {"限价", "招标控制价"}},
        {"项目特征", {"项目特征描述", "特征描述"}},
        {"工程内容", {"工作内容"}},
        {"定额编号", {"子目编号", "编号", "编码"}},
        {"定额名称", {"子目名称", "名称", "项目名称"}},
        {"定额单位", {"单位", "计量单位"}},
        {"单价", {"综合单价"}},
    };
    return aliases;
}

// A heading without blanks and line breaks.
std::string Heading(const std::string& Text) {
    // Makes "项目 名称" equal to "项目名称". Going byte by byte does not harm UTF-8, whose multi-byte
    // characters contain none of these four bytes; a full-width space is kept.
    std::string out;
    for (char c : Text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
}

// 2: the field's own name, 1: a usual heading of it, 0: neither.
int Match(const std::string& Cell, const std::string& Field) {
    if (Cell == Field) return 2;
    auto it = Aliases().find(Field);
    if (it == Aliases().end()) return 0;
    for (const std::string& alias : it->second)
        if (Cell == alias) return 1;
    return 0;
}

// Gives each field the leftmost free column that matches, and no column to two fields. With the
// fields 定额名称 and 名称 over the headings "名称" and "项目名称", pass 2 gives column 0 to 名称, then pass 1
// gives column 1 to 定额名称 by its alias, and Named is 2. Fields without a match stay at -1.
std::vector<int> MapRow(const TSheet& Sheet, std::size_t Row, const std::vector<std::string>& Fields,
                        int& Named) {
    std::vector<int> columns(Fields.size(), -1);
    std::vector<bool> taken(Sheet.ColumnCount(), false);
    Named = 0;
    // Own names first, so that "名称" goes to 名称 and not to a field that merely also calls
    // itself so.
    for (int pass = 2; pass >= 1; --pass)
        for (std::size_t f = 0; f < Fields.size(); ++f) {
            if (columns[f] >= 0) continue;
            for (std::size_t c = 0; c < taken.size(); ++c)
                if (!taken[c] && Match(Heading(Sheet.Cell(Row, c)), Fields[f]) == pass) {
                    columns[f] = static_cast<int>(c);
                    taken[c] = true;
                    ++Named;
                    break;
                }
        }
    return columns;
}

std::string RowList(const std::vector<int>& Rows) {
    std::string text;
    // Long lists are cut: 25 rows show the first 20 and then " 等".
    const std::size_t shown = std::min<std::size_t>(Rows.size(), 20);
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? ", " : "") + std::to_string(Rows[i]);
    if (shown < Rows.size()) text += " 等";
    return text;
}

} // namespace

TLayout DetectLayout(const TSheet& Sheet, const std::vector<std::string>& FieldNames) {
    TLayout layout;
    layout.Columns.assign(FieldNames.size(), -1);
    // Starting at 1 means a header row must name at least two fields, so a title line that happens
    // to match one is passed over.
    int best = 1;
    const std::size_t rows = std::min<std::size_t>(Sheet.Rows.size(), 30);
    for (std::size_t r = 0; r < rows; ++r) {
        int named = 0;
        std::vector<int> columns = MapRow(Sheet, r, FieldNames, named);
        // Strictly greater, so of two rows naming equally many fields the upper one wins.
        if (named > best) {
            best = named;
            layout.HeaderRow = static_cast<int>(r);
            layout.FirstDataRow = static_cast<int>(r) + 1;
            layout.Columns = std::move(columns);
        }
    }
    return layout;
}

TFillReport FillDataSet(const TSheet& Sheet, int FirstDataRow, const std::vector<int>& Columns,
                        memtable::TkbmMemTable& DataSet) {
    TFillReport report;
    // Table fields beyond the end of Columns are treated as having no column.
    const int fields = std::min(DataSet.FieldCount(), static_cast<int>(Columns.size()));
    for (int f = 0; f < DataSet.FieldCount(); ++f)
        if (DataSet.Fields(f).Required() && (f >= fields || Columns[static_cast<std::size_t>(f)] < 0))
            report.Missing.push_back(DataSet.Fields(f).FieldName());
    // Returns before the first Append, so a missing required column leaves the table untouched.
    if (!report.Missing.empty()) return report;
    for (std::size_t r = std::max(FirstDataRow, 0); r < Sheet.Rows.size(); ++r) {
        bool blank = true, unnamed = false;
        for (int f = 0; f < fields; ++f) {
            const int c = Columns[static_cast<std::size_t>(f)];
            // A field without a column counts as empty, so a row whose only text stands in
            // unassigned columns is blank.
            const bool empty = c < 0 || rtl::Trim(Sheet.Cell(r, static_cast<std::size_t>(c))).empty();
            if (!empty) blank = false;
            if (empty && DataSet.Fields(f).Required()) unnamed = true;
        }
        // Tested before unnamed, because a blank row lacks its required fields too and would
        // otherwise be reported.
        if (blank) continue;
        const int sheetRow = static_cast<int>(r) + 1;
        if (unnamed) {
            report.Unnamed.push_back(sheetRow);
            continue;
        }
        DataSet.Append();
        for (int f = 0; f < fields; ++f) {
            const int c = Columns[static_cast<std::size_t>(f)];
            // Skipped rather than set to an empty text, so the field keeps what Append gave it.
            if (c < 0) continue;
            memtable::TField& field = DataSet.Fields(f);
            const std::string& text = Sheet.Cell(r, static_cast<std::size_t>(c));
            // The length is compared in characters, not bytes: "混凝土" is 3 characters but 9 bytes,
            // and fits a size of 5. This only notes the cell for the report; SetAsString still
            // gets the whole text.
            if (field.DataType() == memtable::ftString && field.Size() > 0 &&
                rtl::Utf8Length(text) > static_cast<std::size_t>(field.Size()))
                report.Cut.push_back("第" + std::to_string(sheetRow) + "行 " + field.FieldName());
            field.SetAsString(text);
        }
        DataSet.Post();
        ++report.Records;
    }
    return report;
}

std::string FillMessage(const TFillReport& Report) {
    // Stays empty when no row was left out and no cell was too long, which RunImport takes as
    // nothing to tell.
    std::string text;
    if (!Report.Unnamed.empty())
        text += std::to_string(Report.Unnamed.size()) + " 行没有名称, 未导入: 第 " + RowList(Report.Unnamed) +
                " 行";
    if (!Report.Cut.empty()) {
        if (!text.empty()) text += "\n";
        text += std::to_string(Report.Cut.size()) + " 个单元格超过字段长度, 已截断:";
        // The number in front is the full count; only the list after it stops at 20.
        const std::size_t shown = std::min<std::size_t>(Report.Cut.size(), 20);
        for (std::size_t i = 0; i < shown; ++i)
            text += (i ? ", " : " ") + Report.Cut[i];
        if (shown < Report.Cut.size()) text += " 等";
    }
    return text;
}

std::vector<std::string> PreviewLines(const TSheet& Sheet, int FirstDataRow, const std::vector<int>& Columns,
                                      const std::vector<std::string>& FieldNames, int MaxRows) {
    std::vector<std::string> lines;
    std::string head;
    for (std::size_t f = 0; f < FieldNames.size(); ++f)
        head += (f ? " | " : "") + FieldNames[f];
    lines.push_back(head);
    int shown = 0;
    // Only data rows count towards MaxRows, the heading line comes on top. Rows that FillDataSet
    // would skip are shown here as well.
    for (std::size_t r = std::max(FirstDataRow, 0); r < Sheet.Rows.size() && shown < MaxRows; ++r, ++shown) {
        std::string line = std::to_string(r + 1) + ":";
        for (std::size_t f = 0; f < Columns.size(); ++f) {
            // A copy, so that replacing the line breaks below leaves the sheet's own text as it
            // was.
            std::string cell =
                Columns[f] < 0 ? std::string() : Sheet.Cell(r, static_cast<std::size_t>(Columns[f]));
            // A line break inside a cell would split the row over several preview lines. A CRLF
            // becomes two blanks.
            for (char& ch : cell)
                if (ch == '\n' || ch == '\r') ch = ' ';
            line += (f ? " | " : " ") + cell;
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace excelimport
