#include "../../frame/module/ModuleFixture.h"

#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/BQMainFrm.h"
#include "ui/ColumnDlg.h"

#include <filesystem>
#include <fstream>

namespace moduletest {
namespace {

class ColumnSettingsFixture : public ModuleFixture {
protected:
    void WriteSettings(const std::string& text) {
        std::filesystem::create_directories(tmp.File("Conf"));
        std::ofstream(tmp.File("Conf/Column.Ini")) << text;
    }
    // Whether column i is shown; both grids must agree where the lower list has the column.
    bool Shown(int Column) {
        quantor::TBQMainForm* form = module->MainForm();
        const bool bill = form->tlBQ->Columns(Column)->Visible();
        if (Column < form->tlRation->ColumnCount()) {
            EXPECT_EQ(form->tlRation->Columns(Column)->Visible(), bill) << Column;
        }
        return bill;
    }
};

TEST_F(ColumnSettingsFixture, WithoutAFileTheDefaultsApplyToBothGrids) {
    CreateAndOpen();
    const std::pair<int, bool> cases[] = {{0, true},   {5, false}, {7, true},   {8, true},  {13, false},
                                          {19, false}, {26, true}, {28, false}, {33, false}};
    for (const auto& [column, shown] : cases)
        EXPECT_EQ(Shown(column), shown) << column;
}

TEST_F(ColumnSettingsFixture, TheModulesOwnSectionIsReadAndTheBillMethodColumnsNeedMode0) {
    WriteSettings("[120]\n降效=1\n名称=0\n项目特征=1\n最高限价=2\n[122]\n名称=1\n降效=0\n");
    CreateAndInit();
    quantor::TBQMainForm* form = module->MainForm();
    quantor::LoadColumnSettings(120, form->tlBQ, form->tlRation, 0);
    EXPECT_TRUE(Shown(5));
    EXPECT_FALSE(Shown(7));
    EXPECT_TRUE(Shown(8));
    EXPECT_TRUE(Shown(13)); // any non-zero integer shows
    quantor::LoadColumnSettings(120, form->tlBQ, form->tlRation, 1);
    EXPECT_FALSE(Shown(8));
    EXPECT_FALSE(Shown(13));
    EXPECT_TRUE(Shown(5));
}

TEST_F(ColumnSettingsFixture, AnUnreadableFileGivesTheDefaults) {
    WriteSettings("[120]\n\xff=0\n"); // neither UTF-8 nor GB18030
    CreateAndOpen();
    EXPECT_TRUE(Shown(7));
    EXPECT_FALSE(Shown(5));
}

} // namespace
} // namespace moduletest
