/*
 * Decides which columns two grids show and keeps the choice in an ini file with one section per
 * module. LoadColumnSettings applies the stored values or the table's defaults; ShowColumnDialog
 * takes the current state from the bill grid, applies the ticked list to both grids and saves it.
 * Reading prefers the user's file and falls back to the shared one, while saving goes only to the
 * user's file. Both tables must use the same caption for a column, because the caption is the ini
 * key.
 */
#include "ui/ColumnDlg.h"

#include "common/Dialogs.h"
#include "common/PathUtils.h"
#include "forms/ColumnDlgLayout.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/IniFile.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "vcl/CheckLst.h"
#include "vcl/Forms.h"

#include <filesystem>
#include <memory>
#include <utility>

namespace quantor {

namespace {

struct TColumnSetting {
    const char* Key;
    int Column;
    bool Shown;          // when the key is missing
    bool BillMethodOnly; // read only in pricing mode 0, else hidden
};

// In the order they are read.
constexpr TColumnSetting ColumnSettings[] = {
    {"自定义序号", 0, true, false}, {"编码", 1, true, false},      {"类别", 3, true, false},
    {"调整", 4, true, false},       {"降效", 5, false, false},     {"锁定单价", 6, true, false},
    {"名称", 7, true, false},       {"项目特征", 8, true, true},   {"最高限价", 13, false, true},
    {"单位", 9, true, false},       {"工程量", 10, true, false},   {"单价", 12, true, false},
    {"合价", 15, true, false},      {"取费方式", 17, true, false}, {"费率", 14, true, false},
    {"引用名", 18, true, false},    {"计算基础", 11, true, false}, {"人工费", 19, false, false},
    {"材料费", 20, false, false},   {"机械费", 21, false, false},  {"管理费", 23, false, false},
    {"利润", 24, false, false},     {"暂估价", 32, false, false},  {"主材设备", 22, false, false},
    {"备注", 25, true, false},      {"只读", 28, false, false},    {"不汇总", 29, false, false},
    {"主要清单", 16, false, false}, {"流水号", 26, true, false},   {"报表类型", 33, false, false},
};

// The dialog's items, in list order: caption and column.
constexpr std::pair<const char*, int> DialogItems[] = {
    {"自定义序号", 0}, {"编码", 1},      {"类别", 3},      {"调整", 4},    {"降效", 5},    {"锁定单价", 6},
    {"名称", 7},       {"项目特征", 8},  {"单位", 9},      {"工程量", 10}, {"单价", 12},   {"最高限价", 13},
    {"合价", 15},      {"主要清单", 16}, {"取费方式", 17}, {"费率", 14},   {"引用名", 18}, {"计算基础", 11},
    {"人工费", 19},    {"材料费", 20},   {"机械费", 21},   {"管理费", 23}, {"利润", 24},   {"暂估价", 32},
    {"主材设备", 22},  {"备注", 25},     {"只读", 28},     {"不汇总", 29}, {"流水号", 26}, {"报表类型", 33},
};

// Repeats the BillMethodOnly flags of ColumnSettings, so the two have to change together.
bool BillMethodOnly(int Column) {
    return Column == 8 || Column == 13;
}

std::unique_ptr<rtl::TMemIniFile> OpenSettings() {
    const std::string user = UserColumnSettingsFile();
    const std::string path = !user.empty() && rtl::FileExists(user) ? user : ColumnSettingsFile();
    try {
        return std::make_unique<rtl::TMemIniFile>(path);
    } catch (const rtl::EPlatformError&) {
        // An unreadable file is treated as no file: the defaults apply.
        return std::make_unique<rtl::TMemIniFile>();
    }
}

class TColumnDialog : public vcl::TForm {
public:
    TColumnDialog() { BuildColumnDialog(*this, c); }
    TColumnDialogComponents c;
};

// A grid may be null or have fewer columns than the tables name; such a column is passed over.
void ShowColumn(treelist::TdxTreeList* Grid, int Column, bool Shown) {
    if (Grid && Column < Grid->ColumnCount()) Grid->Columns(Column)->SetVisible(Shown);
}

} // namespace

std::string ColumnSettingsFile() {
    return common::ParsePath("$APPDIR/Conf/Column.Ini");
}

std::string UserColumnSettingsFile() {
    const std::string folder = common::UserConfigFolder();
    return folder.empty() ? std::string() : folder + "/Conf/Column.Ini";
}

void LoadColumnSettings(int ModuleID, treelist::TdxTreeList* BQGrid, treelist::TdxTreeList* RationGrid,
                        int PricingMode) {
    std::unique_ptr<rtl::TMemIniFile> store = OpenSettings();
    const std::string section = std::to_string(ModuleID);
    for (const TColumnSetting& setting : ColumnSettings) {
        // Outside pricing mode 0 the stored value is not even read: 最高限价 stored as true still
        // stays hidden in mode 1.
        const bool shown = setting.BillMethodOnly && PricingMode != 0
                               ? false
                               : store->ReadBool(section, setting.Key, setting.Shown);
        ShowColumn(BQGrid, setting.Column, shown);
        ShowColumn(RationGrid, setting.Column, shown);
    }
}

bool ShowColumnDialog(int ModuleID, treelist::TdxTreeList* BQGrid, treelist::TdxTreeList* RationGrid,
                      bool OfferDecFlag, int PricingMode) {
    auto dialog = vcl::MakeForm<TColumnDialog>();
    vcl::TCheckListBox& list = *dialog->c.ckbColumns;
    // Without OfferDecFlag column 5 is left out of the list, so confirming the dialog changes
    // neither its visibility nor its stored value.
    for (const auto& [caption, column] : DialogItems)
        if (OfferDecFlag || column != 5) list.Add(caption, column);
    for (int i = 0; BQGrid && i < list.Count(); ++i) {
        const int column = static_cast<int>(list.Data(i));
        list.SetChecked(i, column < BQGrid->ColumnCount() && BQGrid->Columns(column)->Visible());
    }
    if (dialog->ShowModal() != vcl::mrOk) return false;

    // The settings are loaded again so that keys the dialog does not write, such as those of other
    // modules, go into the saved file too.
    std::unique_ptr<rtl::TMemIniFile> store = OpenSettings();
    const std::string section = std::to_string(ModuleID);
    for (int i = 0; i < list.Count(); ++i) {
        const int column = static_cast<int>(list.Data(i));
        ShowColumn(BQGrid, column, list.Checked(i));
        ShowColumn(RationGrid, column, list.Checked(i));
        // The grids follow the tick in this mode as well, but the key is not written, so the
        // choice made in pricing mode 0 survives.
        if (PricingMode != 0 && BillMethodOnly(column)) continue;
        store->WriteBool(section, list.Item(i), list.Checked(i));
    }
    const std::string path = UserColumnSettingsFile();
    // Without a user folder the choice holds for the open grids only and still counts as success.
    if (path.empty()) return true;
    try {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        // The store may have been read from the shared file, so it is pointed at the user's file
        // before the write.
        store->SetFileName(path);
        store->UpdateFile();
    } catch (const rtl::EPlatformError& e) {
        // The grids already have the new layout, so a failed save is reported but does not make
        // the answer false.
        common::ShowErrorMsg(std::string("列设置无法保存: ") + e.what());
    }
    return true;
}

} // namespace quantor
