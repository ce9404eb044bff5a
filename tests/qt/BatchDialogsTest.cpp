// The quantity adjustment and the material replacement from the window's popup menu as Qt
// shows it: each dialog comes up as a Qt dialog, its edit typed into and its OK pressed.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "qt/HostFrame.h"
#include "qt/QtDialogs.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQTreeMan.h"
#include "ui/BQMainFrm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class BatchDialogsTest : public qttest::TBillWindowTest {
protected:
    void SetUp() override { OpenWindow(); }

    // Triggers the action; the dialog that comes up gets Texts typed into its line edits, in
    // order, and its OK pressed. Answers the dialog's title.
    QString RunDialog(QAction* Action, const std::vector<QString>& Texts) {
        QString title;
        // trigger() does not return while a modal dialog is open, so the user's part is scheduled
        // beforehand and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Without a dialog the title stays empty, and the caller's comparison of the title
            // fails.
            if (!dialog) return;
            title = dialog->windowTitle();
            const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
            // Stops at the shorter of the two lists: edits without a text keep what the dialog put
            // there, and surplus texts are dropped.
            for (std::size_t i = 0; i < Texts.size() && static_cast<qsizetype>(i) < edits.size(); ++i) {
                edits[static_cast<qsizetype>(i)]->setText(Texts[i]);
                // setText() sends textChanged() but not textEdited(), which Qt keeps for typing,
                // so it is sent by hand for handlers that listen to the user's input.
                emit edits[static_cast<qsizetype>(i)]->textEdited(Texts[i]);
            }
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QString::fromUtf8("确定")) button->click();
            QApplication::processEvents();
            // A dialog that stays open after OK would keep trigger() from returning. It is
            // rejected, so the test goes on to its checks instead of hanging.
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
        });
        Action->trigger();
        // Also lets the timer run when no dialog came up, before the locals it holds by reference
        // go out of scope.
        QApplication::processEvents();
        return title;
    }
};

TEST_F(BatchDialogsTest, TheAdjustmentDialogScalesTheFocusedBill) {
    qtui::TQtRunnersScope runners;
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* adjust = Action("调整工程量", "调整");
    ASSERT_NE(adjust, nullptr);
    ASSERT_TRUE(adjust->isEnabled());
    EXPECT_EQ(RunDialog(adjust, {"50"}), QString::fromUtf8("工程量调整"));
    EXPECT_EQ(b.Item(b.ID("B1"))->Quantity, 180);
}

TEST_F(BatchDialogsTest, TheReplacementDialogComesUpAndItsOkRunsTheCommand) {
    qtui::TQtRunnersScope runners;
    ASSERT_TRUE(b.Click(b.ID("D1")));
    QAction* replace = Action("批量材料换算");
    ASSERT_NE(replace, nullptr);
    ASSERT_TRUE(replace->isEnabled());
    // Kept to compare with afterwards: an unchanged caption shows that the command added no step
    // of its own.
    const std::string caption = b.Io().UndoCaption();
    EXPECT_EQ(RunDialog(replace, {"99999999", "01010102"}), QString::fromUtf8("批量材料替换"));
    // No norm item uses the code: nothing changed, no step, no message.
    EXPECT_EQ(b.Io().UndoCaption(), caption);
    EXPECT_TRUE(b.Dialogs().Texts(common::TMsgKind::Information).empty());
}

TEST_F(BatchDialogsTest, TheConsumptionDialogHandsItsFactorsOn) {
    qtui::TQtRunnersScope runners;
    ASSERT_TRUE(b.Click(b.ID("B1")));
    std::vector<suite::TConsumptionFactors> got;
    // Takes the place of the code that applies the factors. It notes what the dialog handed over
    // and also changes and saves the norm item, so that the command has a change to record as an
    // undo step.
    b.Man().OnResRecChanged = [&](iodata::TBQItem* item, const suite::TConsumptionFactors& factors, bool&) {
        got.push_back(factors);
        item->ResUsage().Add({}, factors.Values[0], "00010001");
        b.Man().SaveOrFail(item);
    };
    QAction* adjust = Action("调整消耗量", "调整");
    ASSERT_NE(adjust, nullptr);
    ASSERT_TRUE(adjust->isEnabled());
    // The first edit is the labour percentage.
    EXPECT_EQ(RunDialog(adjust, {"10"}), QString::fromUtf8("消耗量调整"));
    ASSERT_EQ(got.size(), 1u); // the norm item of B1
    // The 10 typed is a percentage on top: 1 + 10 / 100 = 1.1. The factor next to it was not
    // touched and stays at 1.
    EXPECT_DOUBLE_EQ(got[0].Values[0], 1.1);
    EXPECT_EQ(got[0].Values[1], 1);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 调整消耗量");
}

TEST_F(BatchDialogsTest, TheReextractionItemAsksAndRuns) {
    ASSERT_TRUE(b.Click(b.ID("B1")));
    quantor::TBQMainForm* form = b.Module().MainForm();
    form->pmBq->SetPopupComponent(&b.Grid());
    // The popup event runs before the menu is filled, so the Qt actions are made from the items as
    // the handler left them.
    form->pmBq->OnPopup(form->pmBq);
    frame->View().Peers().FillMenu(menu, &form->pmBq->Items());
    QAction* reextract = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == QString::fromUtf8("重提定额消耗量")) reextract = a;
    ASSERT_NE(reextract, nullptr);
    ASSERT_TRUE(reextract->isEnabled());
    // The command asks for confirmation while it runs, so the yes has to be waiting before the
    // action is triggered.
    b.Dialogs().QueueAnswer(common::mrYes);
    reextract->trigger();
    QApplication::processEvents();
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 重提定额消耗量");
}

TEST_F(BatchDialogsTest, TheSmallAreaDialogAppliesItsPresetsAndTheCancelFollows) {
    qtui::TQtRunnersScope runners;
    b.Man().OnGetCodePrefix = [](quantor::TBQTreeMan*, std::string& prefix) { prefix = "AB"; }; // 建筑
    std::vector<suite::TAdjustFactors> applied;
    // Only records the calls, so the test sees what reaches each norm item without any real
    // adjustment being made.
    b.Module().TreeManEx->OnApplyRationAdjust = [&](int id, const suite::TAdjustFactors& f) {
        EXPECT_EQ(id, 9999998);
        applied.push_back(f);
    };
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* apply = Action("建筑面积在300m2以下的调整", "调整");
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(apply->isEnabled());
    // No texts are passed, so OK accepts the dialog as it came up and the factors checked below
    // are its presets.
    EXPECT_EQ(RunDialog(apply, {}), QString::fromUtf8("建筑面积在300m2以下的调整"));
    // The handler is called once for each norm item concerned, so the focused bill item alone
    // gives three calls.
    ASSERT_EQ(applied.size(), 3u); // A1-1, A1-2, A5-82
    EXPECT_EQ(applied[0].Values[0], 3);
    EXPECT_DOUBLE_EQ(applied[0].Values[1], 1.1);
    EXPECT_DOUBLE_EQ(applied[0].Values[3], 1.015);
    EXPECT_EQ(applied[0].Values[9], 1);
    EXPECT_TRUE(b.Module().TreeManEx->SmallAreaAdjusted(9999998));
    // The menu offers one of the two commands at a time: once the adjustment is applied, its item
    // is gone and the cancelling one takes its place.
    EXPECT_EQ(Action("建筑面积在300m2以下的调整", "调整"), nullptr);
    QAction* cancel = Action("建筑面积在300m2以下的取消调整", "调整");
    ASSERT_NE(cancel, nullptr);
    cancel->trigger();
    QApplication::processEvents();
    // The cancel clears the mark that the adjustment had set for the same id.
    EXPECT_FALSE(b.Module().TreeManEx->SmallAreaAdjusted(9999998));
}

} // namespace
