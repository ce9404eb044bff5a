#pragma once
// The import dialog "导入EXCEL": the file, its sheet, the first data row, the sheet column of
// each field, a preview of the rows as they will be read, and the import mode.
//
// Controls (component names, for scripts): edtFile (read-only) and btnBrowse "浏览...",
// cbSheet, seFirstRow (1-based sheet row), one drop-down list per field named cbField1,
// cbField2, … in the table's field order, captioned with the field's name (items "(不导入)",
// then "A 序号", "B 名称", …: the column letter and the header cell), memPreview, rbAdd
// "新增" and rbUpdate "更新工程量", btnOk "确定" and btnCancel "取消".
#include "ImportLayout.h"
#include "SheetBook.h"

#include "vcl/Forms.h"

#include <string>
#include <vector>

namespace vcl {
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TMemo;
class TRadioButton;
class TSpinEdit;
} // namespace vcl

namespace excelimport {

class TExcelImportForm : public vcl::TForm {
public:
    explicit TExcelImportForm(std::vector<std::string> FieldNames);

    // Reads the file and shows its first sheet as detected; throws ESheetError (the form keeps
    // what it showed).
    void LoadFile(const std::string& FileName);
    const TSheetBook& Book() const { return book_; }
    const TSheet* CurrentSheet() const;
    // The choices as they stand.
    int FirstDataRow() const; // 0-based
    std::vector<int> Columns() const;
    int Mode() const; // 0 add, 1 update quantities

    vcl::TEdit* edtFile = nullptr;
    vcl::TButton* btnBrowse = nullptr;
    vcl::TComboBox* cbSheet = nullptr;
    vcl::TSpinEdit* seFirstRow = nullptr;
    std::vector<vcl::TComboBox*> cbFields;
    vcl::TMemo* memPreview = nullptr;
    vcl::TRadioButton* rbAdd = nullptr;
    vcl::TRadioButton* rbUpdate = nullptr;
    vcl::TButton* btnOk = nullptr;
    vcl::TButton* btnCancel = nullptr;

private:
    void ShowSheet(std::size_t Index);
    void RefreshPreview();
    void SheetChange(vcl::TComponent*);
    void ChoiceChange(vcl::TComponent*);
    void BrowseClick(vcl::TComponent*);

    std::vector<std::string> fieldNames_;
    TSheetBook book_;
    bool loading_ = false;
};

// The file dialog's filter.
extern const char* const kSpreadsheetFilter;

} // namespace excelimport
