#pragma once
// Which sheet column holds which field of the import table, where the data begins, and the
// filling of the table from the sheet: the rules of the import dialog, without the dialog.
#include "SheetBook.h"

#include <string>
#include <vector>

namespace memtable {
class TkbmMemTable;
}

namespace excelimport {

struct TLayout {
    int HeaderRow = -1;       // 0-based; -1 when no row names the fields
    int FirstDataRow = 0;     // 0-based
    std::vector<int> Columns; // per field: its 0-based sheet column, -1 for none
};

// Finds the header row among the sheet's first 30 rows (the row naming the most fields, two at
// least, by the field's own name or a usual heading such as "项目编码" for "清单编号") and maps
// each field to its column; the data begins on the row after it.
TLayout DetectLayout(const TSheet& Sheet, const std::vector<std::string>& FieldNames);

struct TFillReport {
    int Records = 0;                  // records appended
    std::vector<int> Unnamed;         // 1-based sheet rows left out for want of the required field
    std::vector<std::string> Cut;     // "第5行 清单编号" for texts longer than their field
    std::vector<std::string> Missing; // required fields that no column is chosen for
};

// Appends one record per sheet row from FirstDataRow on; a row whose chosen cells are all
// empty is a blank line and left out. A row without the required field is left out and named
// in the report; a text longer than its field is cut to the field's size and named. Nothing is
// appended when a required field has no column.
TFillReport FillDataSet(const TSheet& Sheet, int FirstDataRow, const std::vector<int>& Columns,
                        memtable::TkbmMemTable& DataSet);
// The message the user gets about the rows and cells the report names; empty when none.
std::string FillMessage(const TFillReport& Report);

// Preview lines: the field names, then up to MaxRows data rows, cells separated by " | ".
std::vector<std::string> PreviewLines(const TSheet& Sheet, int FirstDataRow, const std::vector<int>& Columns,
                                      const std::vector<std::string>& FieldNames, int MaxRows);

} // namespace excelimport
