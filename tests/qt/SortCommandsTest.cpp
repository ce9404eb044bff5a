// The commands that reorganise the bill, from the window's popup menu as Qt shows it: the
// chapter sort after its question, the renumbering in the submenu "调整", and the norm-item
// merge in the submenu "定额合并" of the norm method.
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

using testsupport::TBillBuilder;

class SortCommandsTest : public ::testing::Test {
protected:
    void OpenWindow() {
        b.Open();
        frame =
            std::make_unique<qtui::THostFrame>(*b.Module().Form, &b.Io(), qtui::THostFrame::TSaveHandler{});
        frame->show();
        QApplication::processEvents();
    }
    void TearDown() override { frame.reset(); }

    // The popup menu as the window fills it for the bill grid; the action of Caption, found in
    // the menu or in the submenu Submenu (opened as the user opens it).
    QAction* Action(const std::string& Caption, const std::string& Submenu = {}) {
        quantor::TBQMainForm* form = b.Module().MainForm();
        form->pmBq->SetPopupComponent(&b.Grid());
        form->pmBq->OnPopup(form->pmBq);
        frame->View().Peers().FillMenu(menu, &form->pmBq->Items());
        QMenu* in = &menu;
        if (!Submenu.empty()) {
            in = nullptr;
            for (QAction* a : menu.actions())
                if (a->menu() && a->text() == QString::fromStdString(Submenu)) in = a->menu();
            if (!in) return nullptr;
            emit in->aboutToShow();
        }
        for (QAction* a : in->actions())
            if (a->text() == QString::fromStdString(Caption)) return a;
        return nullptr;
    }
    std::string DivisionOf(const std::string& name) {
        const iodata::TIoMemNode* node = b.Module().GetMemTree()->FindNode(b.ID(name));
        return node && node->Parent() && node->Parent()->Item() ? node->Parent()->Item()->Name
                                                                : std::string();
    }

    TBillBuilder b;
    std::unique_ptr<qtui::THostFrame> frame;
    QMenu menu;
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
