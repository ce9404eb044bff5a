/*
 * Checks which columns the two grids of the main window show, first as read from the settings text
 * and then as changed through the column dialog. The first fixture writes Conf/Column.Ini into the
 * test's folder before the module is opened, because opening applies it, and compares both grids
 * when it reads a column back. The second redirects the user's config folder, drives the modal
 * dialog from a callback and inspects the user's copy that OK leaves behind.
 */
#include "../../frame/module/ModuleFixture.h"

#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/BQMainFrm.h"
#include "ui/ColumnDlg.h"

#include "rtl/FileIO.h"
#include "rtl/IniFile.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "vcl/CheckLst.h"
#include "vcl/Forms.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace moduletest {
namespace {

class ColumnSettingsFixture : public ModuleFixture {
protected:
    void WriteSettings(const std::string& text) {
        // An output stream creates no folders, so the folder comes first. The stream is a
        // temporary, closed at the end of its statement, so the text is written out before the
        // module reads it.
        std::filesystem::create_directories(tmp.File("Conf"));
        std::ofstream(tmp.File("Conf/Column.Ini")) << text;
    }
    // Whether column i is shown; both grids must agree where the lower list has the column.
    bool Shown(int Column) {
        quantor::TBQMainForm* form = module->MainForm();
        const bool bill = form->tlBQ->Columns(Column)->Visible();
        // The lower list may have fewer columns; beyond its count the bill grid alone decides.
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
    // Section 122 holds the opposite values for 名称 and 降效, so reading the wrong section would fail
    // the checks on columns 7 and 5.
    WriteSettings("[120]\n降效=1\n名称=0\n项目特征=1\n最高限价=2\n[122]\n名称=1\n降效=0\n");
    CreateAndInit();
    quantor::TBQMainForm* form = module->MainForm();
    quantor::LoadColumnSettings(120, form->tlBQ, form->tlRation, 0);
    EXPECT_TRUE(Shown(5));
    EXPECT_FALSE(Shown(7));
    EXPECT_TRUE(Shown(8));
    EXPECT_TRUE(Shown(13)); // any non-zero integer shows
    // Same file, mode 1: 项目特征=1 and 最高限价=2 no longer count, while 降效=1 still shows column 5.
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

// The dialog "显示列控制" with the user's config folder in the test's folder.
class ColumnDialogFixture : public ColumnSettingsFixture {
protected:
    void SetUp() override {
        // The value is copied into a string because setenv may invalidate the pointer getenv
        // returned. hadSaved tells an unset variable from one set to empty text.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old, hadSaved = true;
        setenv("XDG_CONFIG_HOME", tmp.File("config").c_str(), 1);
    }
    void TearDown() override {
        if (hadSaved)
            setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Runs the menu item; the dialog unticks (or ticks) the captions and answers OK or Cancel.
    std::vector<std::string> RunDialog(const std::vector<std::pair<std::string, bool>>& ticks, bool ok) {
        std::vector<std::string> items;
        // The callback runs while the Click below is inside the modal dialog, so the runner has to
        // be in place first. It lists the captions before touching the ticks.
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            EXPECT_EQ(form.Caption(), "列控制显示");
            auto* list = dynamic_cast<vcl::TCheckListBox*>(form.FindComponent("ckbColumns"));
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->Count(); ++i)
                items.push_back(list->Item(i));
            for (const auto& [caption, tick] : ticks)
                if (list->IndexOf(caption) >= 0) list->SetChecked(list->IndexOf(caption), tick);
            form.SetModalResult(ok ? vcl::mrOk : vcl::mrCancel);
        });
        module->MainForm()->btnShowColumn->Click();
        return items;
    }
    std::string UserFile() { return tmp.File("config") + "/tallyra/Conf/Column.Ini"; }
    std::string saved;
    bool hadSaved = false;
};

TEST_F(ColumnDialogFixture, OkHidesAColumnInBothGridsAndWritesTheUsersCopy) {
    WriteSettings("[120]\n备注=1\n");
    CreateAndOpen();
    ASSERT_TRUE(module->MainForm()->btnShowColumn->Enabled());
    module->MainForm()->GetTreeMan()->InheritCostSys = false; // not the building-works variant
    const auto items = RunDialog({{"备注", false}}, true);
    EXPECT_EQ(items.size(), 29u) << "no 降效 without the offer";
    EXPECT_EQ(items.front(), "自定义序号");
    EXPECT_EQ(items.back(), "报表类型");
    EXPECT_FALSE(Shown(25));
    ASSERT_TRUE(rtl::FileExists(UserFile()));
    rtl::TMemIniFile user(UserFile());
    // The defaults passed are the opposite of what is expected, so a missing key would fail too.
    EXPECT_FALSE(user.ReadBool("120", "备注", true));
    EXPECT_TRUE(user.ReadBool("120", "名称", false));
    EXPECT_FALSE(user.ValueExists("120", "降效"));
    // The application's file is left as it was; the user's copy is read first next time.
    EXPECT_EQ(rtl::ReadFileBytes(tmp.File("Conf/Column.Ini")), "[120]\n备注=1\n");
    // A fresh module meets 备注=1 in the application's file and the hidden state in the user's copy;
    // column 25 staying hidden shows which one wins.
    FreeModule();
    CreateAndOpen();
    EXPECT_FALSE(Shown(25));

    // Cancel changes nothing.
    RunDialog({{"备注", true}}, false);
    EXPECT_FALSE(Shown(25));
}

TEST_F(ColumnDialogFixture, TheNormModeKeepsTheBillModesChoiceOfTheColumnsItHides) {
    CreateAndOpen();
    module->MainForm()->SetPricingMode(1);
    quantor::LoadColumnSettings(120, module->MainForm()->tlBQ, module->MainForm()->tlRation, 1);
    ASSERT_FALSE(Shown(8));
    RunDialog({}, true); // OK with the ticks as they stand: 项目特征 unticked
    rtl::TMemIniFile user(UserFile());
    // Storing the forced untick would hide 项目特征 in the bill mode as well; leaving the key out
    // keeps that mode's own choice.
    EXPECT_FALSE(user.ValueExists("120", "项目特征"));
    EXPECT_FALSE(user.ValueExists("120", "最高限价"));
    EXPECT_TRUE(user.ValueExists("120", "名称"));
    // Ticked in the norm mode: shown until the next load, still not stored.
    RunDialog({{"项目特征", true}}, true);
    EXPECT_TRUE(Shown(8));
    // With no key stored, a load in mode 0 falls back to the default, which shows column 8.
    quantor::LoadColumnSettings(120, module->MainForm()->tlBQ, module->MainForm()->tlRation, 0);
    EXPECT_TRUE(Shown(8)) << "the bill mode's default stands";
}

} // namespace
} // namespace moduletest
