// The spreadsheet import from the window's popup menu as Qt shows it: the plug-in's dialog
// comes up as a Qt dialog with the sheet, the first row, the field columns and the preview,
// and its OK imports the sample bill.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "qt/HostFrame.h"
#include "qt/QtDialogs.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "tree/BQTypes.h"
#include "ui/BQMainFrm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::TBillBuilder;

TEST(ImportDialogTest, TheImportDialogShowsTheSheetAndItsOkImportsTheBill) {
    TBillBuilder b(testsupport::TBillKind::Empty);
    auto frame = qttest::OpenBillWindow(b);
    qtui::TQtRunnersScope runners;

    QMenu menu;
    qttest::FillBillPopup(b, *frame, menu);
    QAction* import = qttest::FindAction(menu, "导入EXCEL文件");
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(import->isEnabled());

    b.Dialogs().QueueFile(std::string(QUANTOR_SOURCE_DIR) + "/data/Samples/Excel/bill-import.xlsx");
    QString title, sheet, preview;
    int fieldLists = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        title = dialog->windowTitle();
        for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
            if (box->count() > 0 && box->itemText(0) == QString::fromUtf8("(不导入)")) ++fieldLists;
            if (box->currentText() == QString::fromUtf8("分部分项")) sheet = box->currentText();
        }
        for (QPlainTextEdit* edit : dialog->findChildren<QPlainTextEdit*>())
            preview += edit->toPlainText();
        for (QTextEdit* edit : dialog->findChildren<QTextEdit*>())
            preview += edit->toPlainText();
        // The user presses OK.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8("确定")) button->click();
        QApplication::processEvents();
    });
    import->trigger();
    QApplication::processEvents();

    EXPECT_EQ(title, QString::fromUtf8("导入EXCEL"));
    EXPECT_EQ(fieldLists, 10);
    EXPECT_EQ(sheet, QString::fromUtf8("分部分项"));
    EXPECT_TRUE(preview.contains(QString::fromUtf8("平整场地"))) << preview.toStdString();
    std::vector<iodata::TIoMemNode*> nodes;
    b.Module().GetMemTree()->ToList(nodes);
    EXPECT_EQ(nodes.size(), 8u); // the root, two divisions and five bill items
    frame.reset();
}

} // namespace
