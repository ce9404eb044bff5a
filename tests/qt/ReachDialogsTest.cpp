// How a user reaches three of the window's forms in Qt: the preset rates "费率设置" from the
// button of a direct-entry row's rate cell (other rows' rate cells stay closed), the scope
// picker "应用范围" from 粘贴清单组价, and the page "清单工料" from the frame's page menu.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "pages/NxPageControl.h"
#include "qt/HostFrame.h"
#include "qt/QtDialogs.h"
#include "qt/TreeListModel.h"
#include "qt/TreeListView.h"
#include "support/BillBuilder.h"
#include "tree/BQColumns.h"
#include "treelist/DxTreeList.h"
#include "ui/BQLabMatFrm.h"
#include "ui/BQMainFrm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace col = quantor::bqcol;

// The fixture opens the bill window for each test and supplies the two moves the tests share:
// opening a cell editor in the bill grid, and running a command that blocks in a modal dialog
// while a timer answers it. The dialog tests note the item's value first, close the dialog without
// choosing, and expect the value unchanged. The page test needs neither helper and switches pages
// through the frame's menu.
class ReachDialogsTest : public qttest::TBillWindowTest {
protected:
    void SetUp() override { OpenWindow(); }

    qtui::TTreeListView* BillView() const {
        return dynamic_cast<qtui::TTreeListView*>(
            frame->View().Peers().WidgetOf(b.Module().MainForm()->tlBQ));
    }
    // The editor the bill grid opens on the row's cell, as a click on the focused cell opens it.
    QWidget* OpenEditor(const std::string& name, int column) {
        // The row is clicked through the builder first, which makes it the current one; a null
        // result can therefore also mean that the click was refused or the grid has no Qt view.
        if (!b.Click(b.ID(name))) return nullptr;
        QApplication::processEvents();
        qtui::TTreeListView* view = BillView();
        if (!view) return nullptr;
        const QModelIndex index = view->ListModel()->IndexOf(b.RowOf(b.ID(name)), column);
        view->scrollTo(index);
        view->setCurrentIndex(index);
        view->edit(index);
        QApplication::processEvents();
        // Null when the grid refused to edit the cell, which is what the test of the ordinary rows
        // expects.
        return view->CellEditor();
    }
    // Runs Action and answers the modal Qt dialog it shows by its button Answer; the dialog's
    // title, empty when none came up.
    QString TitleOfDialogShownBy(const std::function<void()>& Action, const QString& Answer) {
        QString title;
        // Queued before Action runs, because Action does not return while the dialog is open; the
        // timer then fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            title = dialog->windowTitle();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == Answer) return button->click();
            // Without a button of that text the dialog is still closed, or Action would never
            // return and the test would hang.
            dialog->done(QDialog::Rejected);
        });
        Action();
        // If no dialog came up, the timer fires here at the latest, while the title it captured by
        // reference still exists.
        QApplication::processEvents();
        return title;
    }
};

TEST_F(ReachDialogsTest, TheRateButtonOfADirectEntryRowOpensThePresetRates) {
    qtui::TQtRunnersScope runners;
    QWidget* editor = OpenEditor("X1", col::Rate);
    ASSERT_NE(editor, nullptr) << "the rate cell of a direct-entry row is edited";
    auto* button = editor->findChild<QToolButton*>(QStringLiteral("button0"));
    ASSERT_NE(button, nullptr);
    const std::string before = b.Io().UndoCaption();
    const double rate = b.Item(b.ID("X1"))->Rate;
    EXPECT_EQ(TitleOfDialogShownBy([&] { button->click(); }, QString::fromUtf8("关闭")),
              QString::fromUtf8("费率设置"));
    // Exact equality is meant: nothing may be written, so the value must be the very same double.
    EXPECT_EQ(b.Item(b.ID("X1"))->Rate, rate) << "closing chooses nothing";
    EXPECT_EQ(b.Io().UndoCaption(), before);
}

TEST_F(ReachDialogsTest, TheRateCellOfOrdinaryRowsOpensNoEditor) {
    for (const char* name : {"D1", "B1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenEditor(name, col::Rate), nullptr) << "only direct-entry rows carry a rate";
    }
}

TEST_F(ReachDialogsTest, PastingABillItemsCompositionAsksItsScope) {
    qtui::TQtRunnersScope runners;
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* copy = Action("复制清单组价", "块操作");
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    // The target is another bill item than the one copied, and its price is read just before the
    // paste is triggered.
    ASSERT_TRUE(b.Click(b.ID("B2")));
    QAction* paste = Action("粘贴清单组价", "块操作");
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    const double price = b.Item(b.ID("B2"))->Price;
    EXPECT_EQ(TitleOfDialogShownBy([&] { paste->trigger(); }, QString::fromUtf8("取消")),
              QString::fromUtf8("应用范围"));
    EXPECT_EQ(b.Item(b.ID("B2"))->Price, price) << "cancelled: nothing pasted";
}

TEST_F(ReachDialogsTest, ThePageMenuShowsTheLabourAndMaterialPage) {
    quantor::TBQMainForm* form = b.Module().MainForm();
    ASSERT_NE(form->GetLabMatForm(), nullptr);
    QWidget* grid = frame->View().Peers().WidgetOf(form->GetLabMatForm()->tlLabMat);
    ASSERT_NE(grid, nullptr) << "the page's form is docked in the Qt window";
    EXPECT_FALSE(grid->isVisible()) << "the bottom pane opens on 单价计算";
    ASSERT_NE(frame->PageMenu(), nullptr);
    // The actions are used by position: 0 shows the detail page, 1 the labour and material page.
    const QList<QAction*> pages = frame->PageMenu()->actions();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[1]->text(), QString::fromUtf8("清单工料"));
    pages[1]->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(form->pgcBottom->ActivePage(), form->tsLabMat);
    // Going back shows that the grid is hidden again when its page is left, not just shown once.
    pages[0]->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(form->pgcBottom->ActivePage(), form->tsDetail);
}

} // namespace
