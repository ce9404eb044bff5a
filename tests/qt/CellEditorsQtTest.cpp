// The main window's cell editors in Qt: each kind opened on its cell and a value committed
// through it, the change reaching the item as one step: a check box clicked (主要清单), a report
// type chosen from its list, the bill-code button clicked (the library's guide), the norm-code
// picker dropped down and a norm item picked from it.
#include "QtTestApp.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "iodata/Tabletypes.h"
#include "qt/HostFrame.h"
#include "qt/TreeListModel.h"
#include "qt/TreeListView.h"
#include "suite/LibraryModule.h"
#include "support/BillBuilder.h"
#include "tree/BQColumns.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/BQMainFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QToolButton>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <memory>

#ifdef TALLYRA_HAVE_QTTEST

namespace {

using testsupport::TBillBuilder;
namespace col = quantor::bqcol;

class CellEditorsQt : public ::testing::Test {
protected:
    void SetUp() override {
        b.Library().RationPopup = &rations;
        b.Library().BranchPopup = &branches;
        b.Library().RationLibraryName = b.Sample().RationLibrary;
        b.Open();
        form = b.Module().MainForm();
        form->tlcBQOutPut->SetVisible(true); // hidden in the layout
        form->tlcBQPrimaryBQ->SetVisible(true);
        frame =
            std::make_unique<qtui::THostFrame>(*b.Module().Form, &b.Io(), qtui::THostFrame::TSaveHandler{});
        frame->resize(1400, 700);
        frame->show();
        QApplication::processEvents();
        view = dynamic_cast<qtui::TTreeListView*>(frame->View().Peers().WidgetOf(form->tlBQ));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override { frame.reset(); }
    // The view of the grid that shows the row (the lower list holds the norm items in the
    // two-grid layout).
    qtui::TTreeListView* ViewOf(const std::string& name) {
        treelist::TdxTreeList* grid = b.RowOf(b.ID(name))->Owner();
        return dynamic_cast<qtui::TTreeListView*>(frame->View().Peers().WidgetOf(grid));
    }
    QModelIndex Cell(const std::string& name, int column) {
        return ViewOf(name)->ListModel()->IndexOf(b.RowOf(b.ID(name)), column);
    }
    QWidget* OpenEditor(const std::string& name, int column) {
        if (!b.Click(b.ID(name))) return nullptr;
        QApplication::processEvents();
        qtui::TTreeListView* view = ViewOf(name);
        const QModelIndex index = Cell(name, column);
        view->scrollTo(index);
        view->setCurrentIndex(index);
        view->edit(index);
        QApplication::processEvents();
        return view->CellEditor();
    }

    suite::TRationPopup rations;
    suite::TBranchPopup branches;
    TBillBuilder b;
    quantor::TBQMainForm* form = nullptr;
    std::unique_ptr<qtui::THostFrame> frame;
    qtui::TTreeListView* view = nullptr;
};

TEST_F(CellEditorsQt, AClickOnTheBoxMakesTheBillItemPrimary) {
    const QModelIndex index = Cell("B1", col::PrimaryBQ);
    view->scrollTo(index);
    view->setCurrentIndex(index);
    QApplication::processEvents();
    const QRect cell = view->visualRect(index);
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QApplication::processEvents();
    const iodata::TBQItem& item = *b.Item(b.ID("B1"));
    EXPECT_TRUE(item.PrimaryBQ);
    EXPECT_EQ(item.HighestPrice, item.Price);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 提取为最高限价");
    EXPECT_EQ(view->model()->data(Cell("B1", col::PrimaryBQ), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(form->tlBQ->Editing());
}

TEST_F(CellEditorsQt, TheReportTypeIsChosenFromItsList) {
    auto* combo = qobject_cast<QComboBox*>(OpenEditor("B2", col::OutPut));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable()) << "only the listed types";
    ASSERT_EQ(combo->count(), 3);
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(b.Item(b.ID("B2"))->OutputType, 1);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 设置报表类型");
}

TEST_F(CellEditorsQt, TheBillCodeButtonOpensTheLibraryGuide) {
    QWidget* editor = OpenEditor("B1", col::Code);
    ASSERT_NE(editor, nullptr);
    auto* button = editor->findChild<QToolButton*>(QStringLiteral("button0"));
    ASSERT_NE(button, nullptr);
    b.Library().ClearCalls();
    button->click();
    QApplication::processEvents();
    EXPECT_EQ(b.Library().CountOf("ShowGuide"), 1);
}

TEST_F(CellEditorsQt, ANormItemIsPickedFromTheDroppedDownPicker) {
    QWidget* editor = OpenEditor("N2", col::Code);
    ASSERT_NE(editor, nullptr);
    auto* drop = editor->findChild<QToolButton*>();
    ASSERT_NE(drop, nullptr);
    drop->click();
    QApplication::processEvents();
    // The picker is shown under the cell in a popup frame.
    QFrame* popup = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<QFrame*>(w); f && f->isVisible() && (f->windowFlags() & Qt::Popup))
            popup = f;
    ASSERT_NE(popup, nullptr);
    EXPECT_GE(popup->width(), form->tlcBQCodeRation->PopupWidth);
    // The user picks A1-3 in it: the norm item is replaced.
    rations.OnPicked(&rations, iodata::TRatInfoRecArray{{"A1-3", "", ""}}, b.Sample().RationLibrary, true);
    popup->close();
    QApplication::processEvents();
    EXPECT_EQ(b.Item(b.ID("N2"))->Code, "A1-3");
    EXPECT_EQ(b.Io().UndoCaption().find("分部分项 - 替换定额"), 0u) << b.Io().UndoCaption();
    EXPECT_FALSE(form->tlBQ->Editing());
    EXPECT_FALSE(form->tlRation->Editing());
}

} // namespace

#endif
