// The standard-project commands, the code-serial renumbering and the view menu, as Qt shows
// them: 保存标准项目 and 套用标准项目 in the popup's submenu "标准项目", 重排清单流水号 in the
// popup, and the toolbar's drop-down 显示至.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "qt/HostFrame.h"
#include "rtl/FileIO.h"
#include "support/BillBuilder.h"
#include "support/TempDir.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class StandCommandsTest : public qttest::TBillWindowTest {
protected:
    QAction* Popup(const std::string& Caption, const std::string& Submenu = {}) {
        return Action(Caption, Submenu);
    }
    // The action of Caption in the toolbar's drop-down 显示至.
    QAction* ViewTo(const std::string& Caption) {
        quantor::TBQMainForm* form = b.Module().MainForm();
        frame->View().Peers().FillMenu(viewMenu, form->btnViewTo);
        return qttest::FindAction(viewMenu, Caption);
    }

    testsupport::TempDir dir;
    QMenu viewMenu;
};

TEST_F(StandCommandsTest, SaveApplyRenumberAndViewRunFromTheMenus) {
    OpenWindow();
    const std::string file = dir.File("bill.sbq");
    QAction* save = Popup("保存标准项目", "标准项目");
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    b.Dialogs().QueueFile(file);
    save->trigger();
    ASSERT_TRUE(rtl::FileExists(file));

    b.Item(b.ID("B2"))->CodeSeq = 9;
    ASSERT_TRUE(b.Click(b.ID("B1"))); // enabled where a row may be deleted
    QAction* renumber = Popup("重排清单流水号");
    ASSERT_NE(renumber, nullptr);
    ASSERT_TRUE(renumber->isEnabled());
    renumber->trigger();
    EXPECT_EQ(b.Items().LoadItem(b.ID("B2"))->CodeSeq, 1);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 重排清单流水号");

    QAction* load = Popup("套用标准项目", "标准项目");
    ASSERT_NE(load, nullptr);
    ASSERT_TRUE(load->isEnabled());
    b.Dialogs().QueueAnswer(6); // yes
    b.Dialogs().QueueFile(file);
    load->trigger();
    QApplication::processEvents();
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 套用标准项目");
    EXPECT_EQ(b.Item(b.ID("N1")), nullptr) << "the template holds no norm items";
    EXPECT_NE(b.Man().FindNodeByName("平整场地", quantor::ikBQ), nullptr);

    QAction* branches = ViewTo("分部");
    ASSERT_NE(branches, nullptr);
    branches->trigger();
    const iodata::TIoMemNode* bill = b.Man().FindNodeByName("平整场地", quantor::ikBQ);
    ASSERT_NE(quantor::RowOfNode(bill), nullptr);
    EXPECT_FALSE(quantor::RowOfNode(bill)->Parent()->Expanded()) << "the divisions show folded";
    ASSERT_NE(ViewTo("定额"), nullptr);
}

// 整理为标准项目 in the submenu: a renamed bill item takes its name back from the standard
// project, with its quantity and norm items, as one undo step.
TEST_F(StandCommandsTest, TidyFromTheMenuRestoresTheStandardName) {
    OpenWindow();
    const std::string file = dir.File("bill.sbq");
    ASSERT_TRUE(b.Man().SaveStandTree(file));
    const double quantity = b.Item(b.ID("B1"))->Quantity;
    const std::string name = b.Item(b.ID("B1"))->Name;
    ASSERT_TRUE(b.Type(b.RowOf(b.ID("B1")), quantor::bqcol::Name, "改过的名称"));

    QAction* tidy = Popup("整理为标准项目", "标准项目");
    ASSERT_NE(tidy, nullptr);
    ASSERT_TRUE(tidy->isEnabled());
    b.Dialogs().QueueFile(file);
    tidy->trigger();
    QApplication::processEvents();
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 应用标准项目");
    EXPECT_EQ(b.Items().LoadItem(b.ID("B1"))->Name, name);
    EXPECT_EQ(b.Item(b.ID("B1"))->Quantity, quantity);
    EXPECT_NE(b.Item(b.ID("N1")), nullptr) << "the norm items stay";
}

} // namespace
