// The .xls reader, through FreeXL (BIFF5 and BIFF8 workbooks; text comes back as UTF-8).
#include "SheetBook.h"

#include <freexl.h>

namespace excelimport {

namespace {

const char* kDamaged = "不是有效的 .xls 文件, 或文件已损坏";

class TXlsHandle {
public:
    explicit TXlsHandle(const std::string& FileName) {
        const int rc = freexl_open(FileName.c_str(), &handle_);
        if (rc != FREEXL_OK && handle_) {
            // A failed open still holds what it read; the destructor of a throwing
            // constructor does not run.
            freexl_close(handle_);
            handle_ = nullptr;
        }
        if (rc == FREEXL_FILE_NOT_FOUND) throw ESheetError("无法打开文件: " + FileName);
        if (rc != FREEXL_OK) {
            // An encrypted workbook fails the full open; the header still says so.
            const void* info = nullptr;
            unsigned int password = 0;
            const bool crypted = freexl_open_info(FileName.c_str(), &info) == FREEXL_OK &&
                                 freexl_get_info(info, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
                                 password == FREEXL_BIFF_OBFUSCATED;
            if (info) freexl_close(info);
            if (crypted) throw ESheetError("文件已加密, 请在 Excel 中取消密码后再导入");
            throw ESheetError(kDamaged);
        }
    }
    ~TXlsHandle() {
        if (handle_) freexl_close(handle_);
    }
    TXlsHandle(const TXlsHandle&) = delete;
    TXlsHandle& operator=(const TXlsHandle&) = delete;
    const void* Get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

std::string CellText(const FreeXL_CellValue& Cell) {
    switch (Cell.type) {
    case FREEXL_CELL_INT:
        return std::to_string(Cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return NumberText(Cell.value.double_value, {}, false, false);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return Cell.value.text_value ? Cell.value.text_value : "";
    default:
        return {};
    }
}

} // namespace

TSheetBook ReadXls(const std::string& FileName) {
    TXlsHandle xls(FileName);
    unsigned int password = 0, count = 0;
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        throw ESheetError("文件已加密, 请在 Excel 中取消密码后再导入");
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) throw ESheetError(kDamaged);
    TSheetBook book;
    for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
        const auto index = static_cast<unsigned short>(i);
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_get_worksheet_name(xls.Get(), index, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(xls.Get(), index) != FREEXL_OK ||
            freexl_worksheet_dimensions(xls.Get(), &rows, &cols) != FREEXL_OK)
            throw ESheetError(kDamaged);
        if (rows > kMaxRows || cols > kMaxColumns) throw ESheetError(kDamaged);
        TSheet sheet;
        sheet.Name = name ? name : "";
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell{};
                if (freexl_get_cell_value(xls.Get(), r, c, &cell) != FREEXL_OK) continue;
                sheet.SetCell(r, c, CellText(cell));
            }
        sheet.Trim();
        book.Sheets.push_back(std::move(sheet));
    }
    if (book.Sheets.empty()) throw ESheetError(kDamaged);
    return book;
}

} // namespace excelimport
