// 汇总系统调试人工费 and 批量设置 from the window's popup menu as Qt shows it: the labour item is
// offered in an installation bill and runs after its question; the primary-item form comes up
// as a Qt dialog showing the settings the project keeps.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/ExtraValueTable.h"
#include "qt/HostFrame.h"
#include "qt/QtDialogs.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "ui/BQMainFrm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Runs two commands through the actions of the bill window's menu and checks what they leave
// behind. The first test looks the labour command up before and after the code prefix changes,
// then triggers it with its answer already queued. The second saves three settings, opens the form
// modally and reads its widgets from a timer while the trigger is still running.
class DialogCommandsTest : public qttest::TBillWindowTest {
protected:
    void SetUp() override { OpenWindow(); }
};

TEST_F(DialogCommandsTest, TheLabourSumIsOfferedInInstallationBillsAndRunsAfterItsQuestion) {
    ASSERT_TRUE(b.Click(b.ID("B1")));
    EXPECT_EQ(Action("汇总系统调试人工费"), nullptr) << "not in a building bill";
    // The selected item stays the same and only the prefix changes, so the action has to be looked
    // up again to see the effect.
    b.Man().OnGetCodePrefix = [](quantor::TBQTreeMan*, std::string& Prefix) { Prefix = "CB"; };
    QAction* sum = Action("汇总系统调试人工费");
    ASSERT_NE(sum, nullptr);
    ASSERT_TRUE(sum->isEnabled());
    // Read before the command runs, as B1's quantity is expected to become exactly this figure.
    const double labour = b.Item(b.ID("D1"))->CostCalc().Labour;
    // The question comes up inside trigger(), so its answer must be waiting by then.
    b.Dialogs().QueueAnswer(common::mrYes);
    sum->trigger();
    QApplication::processEvents();
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 汇总系统调试人工费");
    EXPECT_TRUE(b.Item(b.ID("B1"))->DirectFlag);
    EXPECT_DOUBLE_EQ(b.Item(b.ID("B1"))->Quantity, labour);
}

TEST_F(DialogCommandsTest, ThePrimaryItemFormShowsTheKeptSettings) {
    qtui::TQtRunnersScope runners;
    auto* table = b.Io().GetIoTable<iodata::TExtraValueTable>();
    // The records are saved before the form opens. Index 2 should check the option starting with
    // "按单价最高前", while 3 and 7.5 should appear in edits.
    for (const auto& [key, value] : {std::pair{"VOLINDEX", "2"}, {"VOLCOUNT", "3"}, {"VOLRATIO", "7.5"}}) {
        auto record = table->Append(key, key);
        record->TextValue = value;
        ASSERT_TRUE(record->Save());
    }
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* set = Action("批量设置", "设置主要清单项");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->isEnabled());
    QString title, checked;
    QStringList texts;
    // trigger() does not return while the dialog is open, so the timer is set beforehand and fires
    // in the dialog's own event loop. If no dialog is active, the title stays empty and the check
    // on it fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        title = dialog->windowTitle();
        for (QRadioButton* rb : dialog->findChildren<QRadioButton*>())
            if (rb->isChecked()) checked = rb->text();
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (!edit->text().isEmpty()) texts << edit->text();
        // Ends the modal loop so that trigger() can return; the texts were copied out before this.
        dialog->done(QDialog::Rejected);
    });
    set->trigger();
    QApplication::processEvents();
    EXPECT_EQ(title, QString::fromUtf8("设置范围"));
    EXPECT_TRUE(checked.startsWith(QString::fromUtf8("按单价最高前"))) << checked.toStdString();
    EXPECT_TRUE(texts.contains("3")) << texts.join(",").toStdString();
    EXPECT_TRUE(texts.contains("7.5")) << texts.join(",").toStdString();
}

} // namespace
