// The characteristics pane as the window shows it: the characteristic list with its pages, a
// value chosen from the value cell's list, a name typed, a work content ticked with a click on
// its box, and the pane drawn beside the bill grid.
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "pages/NxPageControl.h"
#include "qt/HostFrame.h"
#include "qt/TreeListModel.h"
#include "qt/TreeListView.h"
#include "support/BillBuilder.h"
#include "support/TempDir.h"
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/BQAttrFrm.h"
#include "ui/BQMainFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <memory>

#ifdef TALLYRA_HAVE_QTTEST

namespace {

using testsupport::TBillBuilder;

// Opens the window on a bill whose item B1 has two characteristics and two work contents, with the
// pane shown and B1 focused. The tests reach the pane's grids through the two views, which stay
// valid until the window is dropped.
class AttrPaneQt : public ::testing::Test {
protected:
    void SetUp() override {
        b.Open();
        iodata::TBQItem* b1 = b.Item(b.ID("B1"));
        // The possible values are separated by line breaks and become the entries of the value
        // cell's list. The current value is the second of them, so choosing the first is a real
        // change.
        b1->Attrs().Add("土壤类别", "三类土")->Values = "二类土\r\n三类土";
        b1->Attrs().Add("弃土运距", "5", "km");
        // AttrText is the same list as plain text. It is brought in line before saving, so that
        // both forms agree when the test starts.
        b1->AttrText = b1->Attrs().ToString();
        for (const char* content : {"土方挖填", "场地找平"})
            b1->Contents().Add(content);
        ASSERT_TRUE(b1->Save());
        frame =
            std::make_unique<qtui::THostFrame>(*b.Module().Form, &b.Io(), qtui::THostFrame::TSaveHandler{});
        frame->resize(1200, 700);
        frame->show();
        QApplication::processEvents();
        // The pane is opened and the events are processed before its grids are looked up below, so
        // that their widgets exist by then.
        b.Module().MainForm()->btnBQAttr->Click(); // 特征描述 (F2)
        ASSERT_TRUE(b.Click(b.ID("B1")));
        QApplication::processEvents();
        pane = b.Module().MainForm()->GetAttrForm();
        attrs = View(pane->tlAttr);
        contents = View(pane->tlContent);
        ASSERT_NE(attrs, nullptr);
        ASSERT_NE(contents, nullptr);
    }
    // The window is built on b's form and I/O object, so it goes while b still exists.
    void TearDown() override { frame.reset(); }
    // Gives nullptr when the grid has no widget or one of another type; callers assert on the
    // result.
    qtui::TTreeListView* View(treelist::TdxTreeList* grid) const {
        return dynamic_cast<qtui::TTreeListView*>(frame->View().Peers().WidgetOf(grid));
    }
    // Opens the editor of a cell by way of the view, as a user would. Row and column count as in
    // the grid, from 0. Callers cast the result to the editor they expect, and the cast gives
    // nullptr when none came up.
    QWidget* OpenEditor(qtui::TTreeListView* view, int row, int column) {
        const QModelIndex index = view->ListModel()->IndexOf(view->Grid()->Items(row), column);
        view->setCurrentIndex(index);
        view->edit(index);
        QApplication::processEvents();
        return view->CellEditor();
    }

    TBillBuilder b;
    std::unique_ptr<qtui::THostFrame> frame;
    quantor::TBQAttrForm* pane = nullptr;
    qtui::TTreeListView* attrs = nullptr;
    qtui::TTreeListView* contents = nullptr;
};

TEST_F(AttrPaneQt, TheListIsDrawnBesideTheGridWithItsPages) {
    EXPECT_TRUE(attrs->isVisibleTo(frame.get()));
    EXPECT_TRUE(contents->isVisibleTo(frame.get()));
    EXPECT_EQ(attrs->model()->rowCount(), 2);
    EXPECT_EQ(attrs->model()->data(attrs->model()->index(1, 0)).toString(), QStringLiteral("弃土运距"));
    EXPECT_EQ(attrs->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("特征值"));
    QWidget* bill = frame->View().Peers().WidgetByName("tlBQ");
    ASSERT_NE(bill, nullptr);
    // Both corners are mapped into the window first, because the x() of widgets with different
    // parents cannot be compared.
    EXPECT_GT(attrs->mapTo(frame.get(), QPoint(0, 0)).x(), bill->mapTo(frame.get(), QPoint(0, 0)).x());
    testsupport::TempDir dir;
    ASSERT_TRUE(frame->SaveScreenshot(dir.File("pane.png")));
    const QImage shot = attrs->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The text is on the page beside the list.
    QWidget* memo = frame->View().Peers().WidgetByName("memAtrrCon");
    ASSERT_NE(memo, nullptr);
    // The memo lies on the page that is not selected yet. Selecting tab 1 swaps the two: the memo
    // appears and the list is hidden.
    EXPECT_FALSE(memo->isVisibleTo(frame.get()));
    pane->pcAttrs->SelectTab(1);
    QApplication::processEvents();
    EXPECT_TRUE(memo->isVisibleTo(frame.get()));
    EXPECT_FALSE(attrs->isVisibleTo(frame.get()));
}

TEST_F(AttrPaneQt, AValueIsChosenFromItsListAndANameTyped) {
    auto* combo = qobject_cast<QComboBox*>(OpenEditor(attrs, 0, quantor::attrcol::Value));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("二类土"));
    combo->setCurrentIndex(0);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the test sends it itself.
    emit combo->activated(0);
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
    iodata::TBQItem* b1 = b.Item(b.ID("B1"));
    EXPECT_EQ(b1->Attrs().Items[0]->Value, "二类土");
    // The text is rebuilt from the list, one line each as name:value with the unit appended: value
    // 5 with unit km reads 弃土运距:5km.
    EXPECT_EQ(b1->AttrText, "土壤类别:二类土\r\n弃土运距:5km");
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 项目特征修改");

    auto* line = qobject_cast<QLineEdit*>(OpenEditor(attrs, 1, quantor::attrcol::Name));
    ASSERT_NE(line, nullptr);
    // With the whole name selected, the committed text replaces it instead of being inserted into
    // it.
    line->selectAll();
    QInputMethodEvent input; // Chinese text comes from the input method as one string
    input.setCommitString(QStringLiteral("运距"));
    QApplication::sendEvent(line, &input);
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(b1->Attrs().Items[1]->Name, "运距");
    EXPECT_EQ(attrs->model()->data(attrs->model()->index(1, 0)).toString(), QStringLiteral("运距"));
}

TEST_F(AttrPaneQt, AClickOnAContentsBoxTicksIt) {
    // visualRect() answers in viewport coordinates, which is why the click below goes to the
    // viewport and not to the view.
    const QRect cell = contents->visualRect(
        contents->ListModel()->IndexOf(pane->tlContent->Items(1), quantor::contentcol::Check));
    ASSERT_TRUE(cell.isValid());
    contents->setFocus();
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QApplication::processEvents();
    iodata::TBQItem* b1 = b.Item(b.ID("B1"));
    EXPECT_TRUE(b1->Contents().Checked(1));
    // Only ticked contents enter the text, so the first one, 土方挖填, is missing from it.
    EXPECT_EQ(b1->ContentText, "场地找平");
    EXPECT_EQ(contents->model()->data(contents->model()->index(1, 0), Qt::CheckStateRole).toInt(),
              Qt::Checked);
}

TEST_F(AttrPaneQt, ADoubleClickOnACaseTakesItAsTheText) {
    const std::vector<std::string> cases = {"1.土壤类别:二类土\r\n2.运距:1km"};
    pane->SetAttrCases(&cases);
    pane->NxPageControl1->SelectTab(2); // 特征案例
    QApplication::processEvents();
    qtui::TTreeListView* list = View(pane->tlAttrCase);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisibleTo(frame.get()));
    const QRect row = list->visualRect(list->ListModel()->IndexOf(pane->tlAttrCase->Items(0), 0));
    ASSERT_TRUE(row.isValid());
    // A click goes ahead of the double click, as it does with a real mouse.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QApplication::processEvents();
    EXPECT_EQ(b.Item(b.ID("B1"))->AttrText, "1.土壤类别:二类土\r\n2.运距:1km");
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 引用特征案例");
    // Taking a case also turns the other page control to the memo sheet, where the new text is
    // seen.
    EXPECT_EQ(pane->pcAttrs->ActivePage(), pane->sheetAttrMemo);
}

} // namespace

#endif
