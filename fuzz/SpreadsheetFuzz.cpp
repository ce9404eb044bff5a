// Readers of the spreadsheet import: the first input byte picks the reader (.xlsx from memory,
// .csv from memory, the .xls helper's answer, .xls through a temporary file), the rest is the
// file. (FreeXL itself crashes on some damaged .xls files, which is why the plug-in runs it in
// a helper process; its findings here are FreeXL's.) A refusal is an
// ESheetError with a message; a read workbook has named sheets whose rows stay inside the
// sheet's bounds, and the import dialog's rules run over each sheet without failing.
#include "FuzzSupport.h"
#include "ImportLayout.h"
#include "SheetBook.h"
#include "memtable/KbmMemTable.h"
#include "rtl/FileIO.h"

using fuzzsupport::Check;

namespace {

void CheckBook(const excelimport::TSheetBook& Book) {
    const std::vector<std::string> fields = {"清单编号", "名称", "单位", "工程量"};
    for (const excelimport::TSheet& sheet : Book.Sheets) {
        Check(sheet.Rows.size() <= excelimport::kMaxRows, "too many rows");
        Check(sheet.ColumnCount() <= excelimport::kMaxColumns, "too many columns");
        const excelimport::TLayout layout = excelimport::DetectLayout(sheet, fields);
        Check(layout.Columns.size() == fields.size(), "a layout without every field");
        memtable::TkbmMemTable table;
        table.FieldDefs().Add("清单编号", memtable::ftString, 30);
        table.FieldDefs().Add("名称", memtable::ftMemo, 200, true);
        table.FieldDefs().Add("单位", memtable::ftString, 30);
        table.FieldDefs().Add("工程量", memtable::ftString, 30);
        table.CreateTable();
        table.Open();
        const excelimport::TFillReport report =
            excelimport::FillDataSet(sheet, layout.FirstDataRow, layout.Columns, table);
        Check(report.Records == table.RecordCount(), "records counted wrong");
        excelimport::PreviewLines(sheet, layout.FirstDataRow, layout.Columns, fields, 20);
    }
}

} // namespace

// FreeXL itself keeps about 1 KB of a malformed workbook after freexl_close (its open fails
// midway); that is the library's, not the reader's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfreexl.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes = fuzzsupport::Input(data + 1, size - 1);
    try {
        excelimport::TSheetBook book;
        switch (data[0] % 4) {
        case 0:
            book = excelimport::ReadXlsx(bytes);
            break;
        case 1:
            book = excelimport::ReadCsv(bytes, "s");
            break;
        case 2:
            book = excelimport::DecodeSheetBook(bytes);
            Check(excelimport::EncodeSheetBook(book) == bytes, "the helper's answer does not round-trip");
            break;
        default: {
            const std::string path = fuzzsupport::ScratchDir() + "/input.xls";
            rtl::WriteFileAtomic(path, bytes);
            book = excelimport::ReadXls(path);
        }
        }
        CheckBook(book);
    } catch (const excelimport::ESheetError& e) {
        Check(e.what()[0] != '\0', "a refusal without a message");
    }
    return 0;
}
