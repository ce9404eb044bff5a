// Block copy and paste from the window's popup menu as Qt shows it: the submenu "块操作" offers
// the paste only once a block was copied; the pasted bill item lands after the current one,
// as one undo step.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "qt/HostFrame.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class BlockCommandsTest : public qttest::TBillWindowTest {
protected:
    void SetUp() override { OpenWindow(); }

    // The action of Caption in the popup menu's submenu "块操作", opened as the user opens it.
    QAction* BlockAction(const std::string& Caption) { return Action(Caption, "块操作"); }
};

TEST_F(BlockCommandsTest, ACopiedBillItemIsPastedAfterTheCurrentOneAsOneStep) {
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* paste = BlockAction("块粘贴(ALT+V)");
    ASSERT_NE(paste, nullptr);
    EXPECT_FALSE(paste->isEnabled()) << "nothing was copied yet";
    QAction* copy = BlockAction("块复制(ALT+C)");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    QApplication::processEvents();

    ASSERT_TRUE(b.Click(b.ID("B2")));
    paste = BlockAction("块粘贴(ALT+V)");
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    QApplication::processEvents();

    const iodata::TIoMemNode* pasted = b.Module().GetMemTree()->FindNode(b.ID("B2"))->NextSibling();
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted->ID(), b.ID("B1"));
    EXPECT_EQ(pasted->Item()->Code, b.Item(b.ID("B1"))->Code);
    EXPECT_EQ(pasted->Count(), b.Module().GetMemTree()->FindNode(b.ID("B1"))->Count());
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 块粘贴");
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(b.Module().GetMemTree()->FindNode(b.ID("B2"))->NextSibling()->ID(), b.ID("X1"));
}

} // namespace
