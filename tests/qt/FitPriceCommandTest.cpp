// 修改清单单价 as Qt shows it: the popup item is offered on a bill item, its form renders with
// its captions and controls, and a price typed into the Qt edit and confirmed fits the bill
// item as one undo step.
#include "QtBillWindow.h"
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "qt/FormView.h"
#include "qt/HostFrame.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/ExactModifyPriceFrm.h"
#include "ui/VolumeSetFrm.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Drives two modal forms through their Qt widgets and checks the bill items afterwards. Each test
// installs a modal runner, then sets off the command; the runner receives the form, builds a Qt
// view on it, works the controls and clicks OK. The shown flag carries the proof that the expected
// form came up back to the test body.
class FitPriceCommandTest : public qttest::TBillWindowTest {
protected:
    void SetUp() override { OpenWindow(); }
};

TEST_F(FitPriceCommandTest, TheFormRendersAndAPriceTypedInQtFitsTheBillItemAsOneStep) {
    ASSERT_TRUE(b.Click(b.ID("B1")));
    QAction* fit = PopupAction("修改清单单价");
    ASSERT_NE(fit, nullptr);
    ASSERT_TRUE(fit->isEnabled());
    const double before = b.Item(b.ID("B1"))->Price;
    // Half a unit above the current price, rounded to two decimals because the form is given two:
    // 10.126 would give 10.63.
    const double target = std::round((before + 0.5) * 100) / 100;
    bool shown = false;
    // The runner must be in place before the trigger, which opens the form. A failed ASSERT in
    // here leaves only this lambda, not the test.
    vcl::TModalRunnerScope runner([&](vcl::TForm& f) {
        auto* form = dynamic_cast<quantor::TExactModifyPriceForm*>(&f);
        // A form of another type is cancelled, which leaves shown false and fails the test later.
        if (!form) return f.SetModalResult(vcl::mrCancel);
        qtui::TFormView view(f);
        view.show();
        QApplication::processEvents();
        shown = true;
        EXPECT_NE(view.windowTitle().toStdString().find("修改清单单价 ["), std::string::npos);
        auto* edit = qobject_cast<QLineEdit*>(view.WidgetOf(form->Edit2));
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(view.WidgetOf(form->Edit1)->isEnabled());
        auto* mode = qobject_cast<QRadioButton*>(view.WidgetOf(form->RadioButton1));
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->text().toStdString(), "按子目工程量调整");
        EXPECT_TRUE(mode->isChecked());
        edit->setText(QString::number(target, 'f', 2));
        // In Qt, setText does not emit textEdited, so the signal is sent by hand to pass for
        // typing.
        emit edit->textEdited(edit->text());
        auto* ok = qobject_cast<QPushButton*>(view.WidgetOf(form->btnOK));
        ASSERT_NE(ok, nullptr);
        ok->click();
        QApplication::processEvents();
    });
    fit->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(shown);
    iodata::TBQItem* bill = b.Item(b.ID("B1"));
    // Compared at two decimals, since the fitted price may carry more digits. The total is held to
    // the target times the quantity: 10.63 at a quantity of 20 would be 212.60.
    EXPECT_EQ(std::round(bill->Price * 100) / 100, target);
    EXPECT_EQ(std::round(bill->Total * 100) / 100, std::round(target * bill->Quantity * 100) / 100);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 修改清单单价");
    // A single undo must bring back the old price, which shows that the fit was one step. The item
    // is looked up again by its ID and not through the earlier pointer.
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_DOUBLE_EQ(b.Item(b.ID("B1"))->Price, before);
}

// 设置主要清单项 › 批量设置: the form "设置范围" renders in Qt; choosing "全部清单项目" there enables
// only its ratio, and confirming flags every bill item as one step.
TEST_F(FitPriceCommandTest, TheVolumeSetFormRendersAndFlagsEveryBillItem) {
    ASSERT_TRUE(b.Click(b.ID("B1")));
    bool shown = false;
    vcl::TModalRunnerScope runner([&](vcl::TForm& f) {
        auto* form = dynamic_cast<quantor::TVolumeSetForm*>(&f);
        if (!form) return f.SetModalResult(vcl::mrCancel);
        qtui::TFormView view(f);
        view.show();
        QApplication::processEvents();
        shown = true;
        EXPECT_EQ(view.windowTitle().toStdString(), "设置范围");
        auto* all = qobject_cast<QRadioButton*>(view.WidgetOf(form->rb3));
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(all->text().toStdString(), "全部清单项目");
        // click() goes through Qt's signals as a user's click does, so the checks below show that
        // the choice reached the form's own control and switched its edits.
        all->click();
        QApplication::processEvents();
        EXPECT_TRUE(form->rb3->Checked());
        EXPECT_TRUE(view.WidgetOf(form->edtRatio3)->isEnabled());
        EXPECT_FALSE(view.WidgetOf(form->edtTotal)->isEnabled());
        auto* ok = qobject_cast<QPushButton*>(view.WidgetOf(form->btnOK));
        ASSERT_NE(ok, nullptr);
        ok->click();
        QApplication::processEvents();
    });
    // Opens the form from the main window's button, and the call returns once the runner is done.
    b.Module().MainForm()->btnVolumeSet->Click();
    ASSERT_TRUE(shown);
    // Only B1 was clicked, so the flags on the other three show that the command reaches past the
    // current row.
    for (const char* name : {"B1", "B2", "B3", "X1"})
        EXPECT_TRUE(b.Item(b.ID(name))->PrimaryBQ) << name;
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 设置主要清单项");
}

} // namespace
