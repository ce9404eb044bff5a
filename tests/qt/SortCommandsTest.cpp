// The commands that reorganise the bill, from the window's popup menu as Qt shows it: the
// chapter sort after its question, the renumbering in the submenu "调整", and the norm-item
// merge in the submenu "定额合并" of the norm method.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "qt/HostFrame.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class SortCommandsTest : public qttest::TBillWindowTest {
protected:
    std::string DivisionOf(const std::string& name) {
        const iodata::TIoMemNode* node = b.Module().GetMemTree()->FindNode(b.ID(name));
        return node && node->Parent() && node->Parent()->Item() ? node->Parent()->Item()->Name
                                                                : std::string();
    }
};

TEST_F(SortCommandsTest, TheSortRenumberingAndMergeRunFromThePopupMenu) {
    b.AddRecord("NA", "B1", [this] {
        iodata::TBQItem n(&b.Items());
        n.Kind = quantor::ikRation;
        n.Code = n.LibCode = "A1-2";
        n.Name = "人工挖一般土方 三类土";
        n.Unit = "100m3";
        n.Quantity = 0.5;
        return n;
    }());
    OpenWindow();

    QAction* sort = Action("按规则章节排序清单");
    ASSERT_NE(sort, nullptr);
    ASSERT_TRUE(sort->isEnabled());
    b.Dialogs().QueueAnswer(6); // yes
    sort->trigger();
    QApplication::processEvents();
    EXPECT_EQ(DivisionOf("B1"), "土方工程");
    EXPECT_EQ(DivisionOf("B3"), "钢筋工程");
    EXPECT_EQ(DivisionOf("X1"), "其他项目");

    QAction* renumber = Action("调整序号", "调整");
    ASSERT_NE(renumber, nullptr);
    renumber->trigger();
    EXPECT_EQ(b.Item(b.ID("B2"))->DefSeq, "2");

    EXPECT_EQ(Action("按编号合并", "定额合并"), nullptr) << "the merge is offered in the bill method";
    b.Module().SetPricingMode(quantor::pmRation);
    QAction* merge = Action("按编号合并", "定额合并");
    ASSERT_NE(merge, nullptr);
    merge->trigger();
    EXPECT_EQ(b.Item(b.ID("N2")), nullptr);
    EXPECT_EQ(b.Item(b.ID("NA"))->Quantity, 0.855);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 定额合并");
}

} // namespace
