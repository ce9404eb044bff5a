#pragma once
// The entry table of the spreadsheet-import plug-in "plugins/ImportExcel.so" (the suite's
// "ImportExcel.dll"), whose entry point is "GetExcelForm".
//
// GetExcelForm shows the plug-in's import dialog (a form of the widget model, run modally):
// the user picks the file, the sheet, the first data row and the column of each field of
// DataSet, sees a preview and chooses to add new rows or update the quantities of existing
// ones. It fills DataSet (open, its fields defined by the caller; every value a text) with one
// record per sheet row and answers 1 with Mode set (0: add new rows, 1: update quantities);
// it answers 0 and leaves DataSet empty when the user cancels or the file cannot be read (it
// has said why). Kind and Flags are the suite's constants 1 and 0; Columns lists ColumnCount
// column numbers of the caller's own, which the dialog does not use.
#include "common/PluginLoader.h"

#include <cstdint>

namespace memtable {
class TkbmMemTable;
}

extern "C" {
struct TExcelImportTable {
    TPluginHeader Header;
    int (*GetExcelForm)(int* Mode, memtable::TkbmMemTable* DataSet, int Kind, const int* Columns,
                        int ColumnCount, int Flags);
};
}

namespace common {
constexpr const char* kExcelImportPlugin = "ImportExcel";
constexpr const char* kExcelImportEntry = "GetExcelForm";
constexpr std::uint32_t kExcelImportVersion = 1;
} // namespace common
