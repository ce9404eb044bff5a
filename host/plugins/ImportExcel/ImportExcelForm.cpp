// The import dialog: built on the widget model, so that the window shows it and a script
// answers it.
#include "ImportExcelForm.h"

#include "common/Dialogs.h"
#include "vcl/Spin.h"
#include "vcl/StdCtrls.h"

namespace excelimport {

// Builds the import dialog and keeps its controls in step with the loaded book. LoadFile reads the
// book, fills the sheet list and passes on to ShowSheet, which detects the layout, sets the column
// lists and the first row, and has RefreshPreview rebuild the preview. Changes by the user arrive
// through the handlers, and loading_ makes these ignore the changes the code makes itself. The
// choices live in the controls alone, where the getters read them.
const char* const kSpreadsheetFilter = "Excel文件(*.xlsx;*.xls;*.csv)|*.xlsx;*.xls;*.csv;*.XLSX;*.XLS;*.CSV";

namespace {

constexpr int kPreviewRows = 20;
constexpr int kRowHeight = 26;

template <typename T>
T* Place(vcl::TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    T* c = vcl::Make<T>(Parent);
    c->Name = Name;
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

vcl::TLabel* AddLabel(vcl::TWinControl* Parent, const std::string& Name, const std::string& Text, int Left,
                      int Top) {
    // Moved down by 4, the 18 high label ends level with a 22 high control placed at Top.
    auto* label = Place<vcl::TLabel>(Parent, Name.c_str(), Left, Top + 4, 90, 18);
    label->SetCaption(Text);
    return label;
}

} // namespace

TExcelImportForm::TExcelImportForm(std::vector<std::string> FieldNames) : fieldNames_(std::move(FieldNames)) {
    Name = "ExcelImportForm";
    SetCaption("导入EXCEL");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    const int fieldsTop = 80;
    // Two fields share a row, so an odd count is rounded up: 5 fields take 3 rows, and the preview
    // starts at 80 + 3 * 26 + 8 = 166.
    const int fieldRows = static_cast<int>(fieldNames_.size() + 1) / 2;
    const int previewTop = fieldsTop + fieldRows * kRowHeight + 8;
    SetBounds(0, 0, 760, previewTop + 250);

    AddLabel(this, "lblFile", "文件:", 12, 12);
    edtFile = Place<vcl::TEdit>(this, "edtFile", 100, 12, 540, 22);
    edtFile->SetReadOnly(true);
    btnBrowse = Place<vcl::TButton>(this, "btnBrowse", 650, 11, 90, 24);
    btnBrowse->SetCaption("浏览...");
    btnBrowse->OnClick.Bind(this, &TExcelImportForm::BrowseClick);

    AddLabel(this, "lblSheet", "工作表:", 12, 44);
    cbSheet = Place<vcl::TComboBox>(this, "cbSheet", 100, 44, 240, 22);
    cbSheet->SetStyle(vcl::csDropDownList);
    cbSheet->OnChange.Bind(this, &TExcelImportForm::SheetChange);
    AddLabel(this, "lblFirstRow", "数据起始行:", 360, 44);
    seFirstRow = Place<vcl::TSpinEdit>(this, "seFirstRow", 460, 44, 80, 22);
    seFirstRow->SetMinValue(1);
    seFirstRow->SetMaxValue(1048576);
    // Range and value are set before OnChange is bound. ChoiceChange ends in RefreshPreview, which
    // needs memPreview, and that is created further down.
    seFirstRow->SetValue(1);
    seFirstRow->OnChange.Bind(this, &TExcelImportForm::ChoiceChange);

    for (std::size_t f = 0; f < fieldNames_.size(); ++f) {
        // Even indexes go left and odd ones right: the third field (f = 2) lands at left 12, top
        // 106, and its list is named cbField3.
        const int left = f % 2 == 0 ? 12 : 380;
        const int top = fieldsTop + static_cast<int>(f / 2) * kRowHeight;
        const std::string n = std::to_string(f + 1);
        AddLabel(this, "lblField" + n, fieldNames_[f] + ":", left, top);
        auto* box = Place<vcl::TComboBox>(this, ("cbField" + n).c_str(), left + 88, top, 260, 22);
        box->SetCaption(fieldNames_[f]);
        box->SetStyle(vcl::csDropDownList);
        box->OnChange.Bind(this, &TExcelImportForm::ChoiceChange);
        // The position in cbFields must equal the position in fieldNames_, since ShowSheet and
        // Columns match them by index.
        cbFields.push_back(box);
    }

    memPreview = Place<vcl::TMemo>(this, "memPreview", 12, previewTop, 728, 180);
    memPreview->SetReadOnly(true);
    memPreview->SetWordWrap(false);
    memPreview->SetScrollBars(vcl::ssBoth);

    const int bottom = previewTop + 192;
    rbAdd = Place<vcl::TRadioButton>(this, "rbAdd", 12, bottom, 120, 22);
    rbAdd->SetCaption("新增");
    rbAdd->SetChecked(true);
    rbUpdate = Place<vcl::TRadioButton>(this, "rbUpdate", 140, bottom, 160, 22);
    rbUpdate->SetCaption("更新工程量");
    btnOk = Place<vcl::TButton>(this, "btnOk", 550, bottom, 90, 26);
    btnOk->SetCaption("确定");
    btnOk->SetModalResult(vcl::mrOk);
    btnOk->SetDefault(true);
    btnCancel = Place<vcl::TButton>(this, "btnCancel", 650, bottom, 90, 26);
    btnCancel->SetCaption("取消");
    btnCancel->SetModalResult(vcl::mrCancel);
    btnCancel->SetCancel(true);
}

void TExcelImportForm::LoadFile(const std::string& FileName) {
    // Read into a local first: if this throws, book_ and the controls still show the former file.
    TSheetBook book = ReadSheetBook(FileName);
    book_ = std::move(book);
    edtFile->SetText(FileName);
    loading_ = true;
    std::vector<std::string> names;
    std::size_t first = 0;
    for (std::size_t i = 0; i < book_.Sheets.size(); ++i) {
        names.push_back(book_.Sheets[i].Name);
        // Picks the first sheet that has rows: with two empty sheets before two filled ones, first
        // goes to 2 and stays there. If all are empty it stays 0.
        if (book_.Sheets[first].Rows.empty() && !book_.Sheets[i].Rows.empty()) first = i;
    }
    cbSheet->SetItems(names);
    cbSheet->SetItemIndex(static_cast<int>(first));
    loading_ = false;
    // SheetChange was muted while the list was filled, so the sheet has to be shown explicitly.
    ShowSheet(first);
}

const TSheet* TExcelImportForm::CurrentSheet() const {
    const int i = cbSheet->ItemIndex();
    // Null when no sheet is selected or the index lies outside the book. The pointer goes into
    // book_, so it must not be kept across another LoadFile.
    return i >= 0 && static_cast<std::size_t>(i) < book_.Sheets.size()
               ? &book_.Sheets[static_cast<std::size_t>(i)]
               : nullptr;
}

int TExcelImportForm::FirstDataRow() const {
    return seFirstRow->Value() - 1;
}

std::vector<int> TExcelImportForm::Columns() const {
    std::vector<int> columns;
    for (const vcl::TComboBox* box : cbFields)
        columns.push_back(box->ItemIndex() - 1); // item 0 is "(不导入)"
    return columns;
}

int TExcelImportForm::Mode() const {
    return rbUpdate->Checked() ? 1 : 0;
}

void TExcelImportForm::ShowSheet(std::size_t Index) {
    if (Index >= book_.Sheets.size()) return;
    const TSheet& sheet = book_.Sheets[Index];
    // The layout is detected anew each time a sheet is shown, so column choices made for the
    // previous sheet are replaced.
    const TLayout layout = DetectLayout(sheet, fieldNames_);
    // Without the flag, setting the lists one by one could rebuild the preview from half-set
    // choices; it is refreshed once at the end instead.
    loading_ = true;
    std::vector<std::string> items{"(不导入)"};
    for (std::size_t c = 0; c < sheet.ColumnCount(); ++c) {
        std::string item = ColumnName(c);
        if (layout.HeaderRow >= 0) {
            const std::string& head = sheet.Cell(static_cast<std::size_t>(layout.HeaderRow), c);
            if (!head.empty()) item += " " + head;
        }
        items.push_back(item);
    }
    for (std::size_t f = 0; f < cbFields.size(); ++f) {
        cbFields[f]->SetItems(items);
        // The reverse of the shift in Columns: -1 selects "(不导入)", column 2 selects item 3.
        cbFields[f]->SetItemIndex(layout.Columns[f] + 1);
    }
    seFirstRow->SetValue(layout.FirstDataRow + 1);
    loading_ = false;
    RefreshPreview();
}

void TExcelImportForm::RefreshPreview() {
    const TSheet* sheet = CurrentSheet();
    if (!sheet) {
        memPreview->SetLines({});
        return;
    }
    std::vector<std::string> lines =
        PreviewLines(*sheet, FirstDataRow(), Columns(), fieldNames_, kPreviewRows);
    // Counts all rows from the first data row on, blank ones included and beyond the previewed 20:
    // 120 rows starting at row 5 give 120 - 4 = 116. A start past the end goes negative and is
    // shown as 0.
    const int rows = static_cast<int>(sheet->Rows.size()) - FirstDataRow();
    lines.push_back("共 " + std::to_string(std::max(rows, 0)) + " 行");
    memPreview->SetLines(lines);
}

void TExcelImportForm::SheetChange(vcl::TComponent*) {
    // The index is tested before the cast, as -1 would turn into a huge unsigned number.
    if (!loading_ && cbSheet->ItemIndex() >= 0) ShowSheet(static_cast<std::size_t>(cbSheet->ItemIndex()));
}

void TExcelImportForm::ChoiceChange(vcl::TComponent*) {
    if (!loading_) RefreshPreview();
}

void TExcelImportForm::BrowseClick(vcl::TComponent*) {
    std::string file = edtFile->Text();
    if (!common::ExecOpenDlg(kSpreadsheetFilter, "xlsx", {}, file, "导入EXCEL文件")) return;
    try {
        LoadFile(file);
    } catch (const ESheetError& e) {
        common::ShowErrorMsg(e.what());
    }
}

} // namespace excelimport
