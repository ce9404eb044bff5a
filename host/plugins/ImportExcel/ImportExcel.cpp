// The spreadsheet-import plug-in: its entry point "GetExcelForm" answers the entry table, whose
// GetExcelForm asks for the file, runs the import dialog and fills the caller's table.
#include "ImportExcelForm.h"

#include "common/Dialogs.h"
#include "common/ExcelImportPlugin.h"
#include "memtable/KbmMemTable.h"

#include <exception>

namespace {

using namespace excelimport;

// Runs one spreadsheet import for the caller's table: the file dialog, the import form, then
// FillDataSet. The form gets the field names in table order and answers the columns in that same
// order, so one index means the same field throughout. Messages to the user are shown here, while
// the caller learns only 1 or 0. Mode is written only on success, and after a failed or cancelled
// run the table is emptied.
std::vector<std::string> FieldNames(memtable::TkbmMemTable& DataSet) {
    std::vector<std::string> names;
    for (int i = 0; i < DataSet.FieldCount(); ++i)
        names.push_back(DataSet.Fields(i).FieldName());
    return names;
}

std::string Quoted(const std::vector<std::string>& Names) {
    std::string text;
    for (const std::string& name : Names)
        text += (text.empty() ? "\"" : "、\"") + name + "\"";
    return text;
}

// False when the user cancelled or nothing could be read (the user was told why).
bool RunImport(int& Mode, memtable::TkbmMemTable& DataSet) {
    std::string file;
    if (!common::ExecOpenDlg(kSpreadsheetFilter, "xlsx", {}, file, "导入EXCEL文件")) return false;
    auto form = vcl::MakeForm<TExcelImportForm>(FieldNames(DataSet));
    try {
        form->LoadFile(file);
    } catch (const ESheetError& e) {
        common::ShowErrorMsg(e.what());
        return false;
    }
    if (form->ShowModal() != vcl::mrOk) return false;
    // The sheet belongs to the form's book, so the form has to stay alive until FillDataSet is
    // done.
    const TSheet* sheet = form->CurrentSheet();
    if (!sheet) return false;
    const TFillReport report = FillDataSet(*sheet, form->FirstDataRow(), form->Columns(), DataSet);
    // Missing is tested before Records: FillDataSet stops early when a required field has no
    // column, so Records is 0 then too and the message below would hide the real cause.
    if (!report.Missing.empty()) {
        common::ShowErrorMsg("没有指定" + Quoted(report.Missing) + "所在的列, 无法导入");
        return false;
    }
    if (report.Records == 0) {
        const std::string why = FillMessage(report);
        common::ShowErrorMsg("所选的行中没有可以导入的数据" + (why.empty() ? std::string() : "\n" + why));
        return false;
    }
    if (const std::string message = FillMessage(report); !message.empty()) common::ShowInforMsg(message);
    Mode = form->Mode();
    return true;
}

int GetExcelForm(int* Mode, memtable::TkbmMemTable* DataSet, int, const int*, int, int) {
    if (!Mode || !DataSet) return 0;
    try {
        if (RunImport(*Mode, *DataSet)) return 1;
    } catch (const std::exception& e) {
        common::ShowErrorMsg(std::string("导入失败: ") + e.what());
    } catch (...) {
        common::ShowErrorMsg("导入失败");
    }
    // An exception halfway through the filling can leave records already posted. A cancelled run
    // comes here as well, so rows the table held before the call are dropped too.
    try {
        DataSet->EmptyTable();
    } catch (...) {
        // A closed table holds nothing to drop.
    }
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const TPluginHeader* GetExcelForm(void) {
    // Static, because the caller keeps using the returned header after this function has ended.
    static const TExcelImportTable table = {
        {static_cast<std::uint32_t>(sizeof(TExcelImportTable)), common::kExcelImportVersion}, &GetExcelForm};
    return &table.Header;
}
