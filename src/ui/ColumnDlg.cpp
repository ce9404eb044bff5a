#include "ui/ColumnDlg.h"

#include "common/PathUtils.h"
#include "rtl/Error.h"
#include "rtl/IniFile.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"

#include <memory>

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

void ShowColumn(treelist::TdxTreeList* Grid, int Column, bool Shown) {
    if (Grid && Column < Grid->ColumnCount()) Grid->Columns(Column)->SetVisible(Shown);
}

} // namespace

std::string ColumnSettingsFile() {
    return common::ParsePath("$APPDIR/Conf/Column.Ini");
}

void LoadColumnSettings(int ModuleID, treelist::TdxTreeList* BQGrid, treelist::TdxTreeList* RationGrid,
                        int PricingMode) {
    std::unique_ptr<rtl::TMemIniFile> store;
    try {
        store = std::make_unique<rtl::TMemIniFile>(ColumnSettingsFile());
    } catch (const rtl::EPlatformError&) {
        // An unreadable file is treated as no file: the defaults apply.
        store = std::make_unique<rtl::TMemIniFile>();
    }
    const std::string section = std::to_string(ModuleID);
    for (const TColumnSetting& setting : ColumnSettings) {
        const bool shown = setting.BillMethodOnly && PricingMode != 0
                               ? false
                               : store->ReadBool(section, setting.Key, setting.Shown);
        ShowColumn(BQGrid, setting.Column, shown);
        ShowColumn(RationGrid, setting.Column, shown);
    }
}

} // namespace quantor
