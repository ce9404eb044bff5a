// The 材设处理 popup in Qt: a frameless window that stays on top, right below the grid cell the
// module placed it under (as the Qt grid shows that cell, whose size differs from the grid's
// nominal one), closed by Esc, Enter and its close button, moved by its caption strip.
#include "QtTestApp.h"
#include "qt/FormView.h"
#include "qt/QtDialogs.h"
#include "qt/ScreenPoints.h"
#include "qt/TreeListView.h"
#include "suite/ResUsageModule.h"
#include "treelist/DxTreeList.h"
#include "ui/PopupCSCLFrm.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// An editor like the resource-usage module's: a memo of the norm item's main materials.
class TMemoEditor : public suite::TResUsageView {
public:
    TMemoEditor() {
        memo = vcl::Make<vcl::TMemo>(this);
        memo->Name = "memUsage";
        memo->SetAlign(vcl::alClient);
        memo->SetText("80210001  预应力管桩  m  101.000");
        memo->SetParent(this);
    }
    bool MayClose() override { return mayClose; }
    vcl::TMemo* memo = nullptr;
    bool mayClose = true;
};

// A window with a bill-like grid, shown on the screen away from its designed place.
class PopupPlacementTest : public ::testing::Test {
public:
    void SetUp() override {
        window = vcl::MakeForm<vcl::TForm>();
        window->SetBounds(0, 0, 700, 400);
        grid = vcl::Make<treelist::TdxTreeList>(window.get());
        grid->Name = "tlBQ";
        grid->SetBounds(10, 30, 680, 360);
        grid->SetParent(window.get());
        const char* captions[] = {"序号", "编码", "名称", "工程量"};
        for (const char* caption : captions)
            grid->CreateColumn()->SetCaption(caption);
        grid->Columns(0)->SetVisible(false);
        for (int i = 0; i < 6; ++i) {
            treelist::TdxTreeListNode* node = grid->Add();
            node->SetValues(1, rtl::Variant(std::string("A2-1") + std::to_string(i)));
            node->SetValues(2, rtl::Variant(std::string("静压预应力管桩 第") + std::to_string(i) + "项"));
        }
        view = std::make_unique<qtui::TFormView>(*window);
        view->move(220, 140);
        view->show();
        QApplication::processEvents();
        gridView = dynamic_cast<qtui::TTreeListView*>(view->WidgetOf(grid));
        ASSERT_NE(gridView, nullptr);
        auto editor = std::make_unique<TMemoEditor>();
        memoEditor = editor.get();
        popup.HostEditor(std::move(editor));
    }
    void TearDown() override { view.reset(); }

    // The cell's rectangle on the module's screen, as the module works it out: the grid's
    // origin, its indicator, the shown columns' widths, its rows at the nominal height.
    vcl::TRect ModelCell(const treelist::TdxTreeListNode* row, int column) const {
        const vcl::TPoint origin = qtui::ModelScreenOrigin(*grid);
        int left = grid->ShowIndicator ? grid->IndicatorWidth : 0;
        for (int i = 0; i < column; ++i)
            if (grid->Columns(i)->Visible()) left += grid->Columns(i)->Width();
        const int top = grid->NodeTop(row);
        return vcl::Rect(origin.X + left, origin.Y + top, origin.X + left + grid->Columns(column)->Width(),
                         origin.Y + top + grid->DefaultRowHeight);
    }
    // The cell's bottom-left corner on the real screen, just below the cell the Qt grid draws.
    QPoint QtCellBelow(int row, int column) const {
        const QRect cell = gridView->visualRect(gridView->ListModel()->IndexOf(grid->Items(row), column));
        return gridView->viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1));
    }

    // Shows the popup below the cell in the Qt runner; `inside` acts on the shown dialog and
    // must end it.
    void ShowBelow(int row, int column, std::function<void(QDialog&)> inside) {
        ShowBelow(grid->Items(row), column, std::move(inside));
    }
    void ShowBelow(const treelist::TdxTreeListNode* row, int column, std::function<void(QDialog&)> inside) {
        const vcl::TRect cell = ModelCell(row, column);
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                QApplication::processEvents();
                inside(*dialog);
                if (dialog->isVisible()) {
                    ADD_FAILURE() << "the popup is still shown";
                    dialog->reject();
                }
            });
            qtui::RunFormModal(form);
            ended = true;
        });
        popup.ShowAt("材设处理", vcl::Rect(cell.Left, cell.Bottom, cell.Right, cell.Bottom + cell.Height()));
    }

    static void Press(QWidget* widget, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
        QApplication::processEvents();
    }
    QWidget* PopupWidget(QDialog& dialog, const vcl::TControl* control) const {
        for (auto* formView : dialog.findChildren<qtui::TFormView*>())
            if (QWidget* w = formView->WidgetOf(control)) return w;
        return nullptr;
    }

    vcl::TFormPtr<vcl::TForm> window;
    treelist::TdxTreeList* grid = nullptr;
    std::unique_ptr<qtui::TFormView> view;
    qtui::TTreeListView* gridView = nullptr;
    quantor::TPopupCSCLForm popup;
    TMemoEditor* memoEditor = nullptr;
    bool ended = false;
};

TEST_F(PopupPlacementTest, ShowsFramelessOnTopRightBelowTheCodeCell) {
    QPoint shownAt, expected;
    QSize size;
    Qt::WindowFlags flags;
    ShowBelow(2, 1, [&](QDialog& dialog) {
        shownAt = dialog.geometry().topLeft();
        expected = QtCellBelow(2, 1);
        size = dialog.size();
        flags = dialog.windowFlags();
        Press(&dialog, Qt::Key_Escape);
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint)) << "no caption bar";
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(shownAt, expected);
    EXPECT_EQ(size, QSize(quantor::TPopupCSCLForm::PopupWidth, quantor::TPopupCSCLForm::PopupHeight));
}

TEST_F(PopupPlacementTest, LandsBelowWhicheverRowItOpensFor) {
    // Each row its own place: one further down lands lower, in the same column.
    QPoint second, fifth;
    ShowBelow(1, 2, [&](QDialog& dialog) {
        second = dialog.geometry().topLeft();
        EXPECT_EQ(second, QtCellBelow(1, 2));
        Press(&dialog, Qt::Key_Escape);
    });
    ShowBelow(4, 2, [&](QDialog& dialog) {
        fifth = dialog.geometry().topLeft();
        EXPECT_EQ(fifth, QtCellBelow(4, 2));
        Press(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(second.x(), fifth.x());
    EXPECT_GT(fifth.y(), second.y());
}

// A norm item under a bill item, with the first column shown: the cell the popup is for begins
// where the first column ends, and the first column's cells are indented in the tree.
TEST_F(PopupPlacementTest, LandsBelowTheCodeCellOfANestedRowBesideTheFirstColumn) {
    grid->Columns(0)->SetVisible(true);
    treelist::TdxTreeListNode* child = grid->Items(1)->AddChild();
    child->SetValues(1, rtl::Variant(std::string("A2-12")));
    grid->Items(1)->Expand(false);
    QApplication::processEvents();
    const QModelIndex index = gridView->ListModel()->IndexOf(child, 1);
    ASSERT_TRUE(gridView->visualRect(index).isValid());
    QPoint shownAt, expected;
    ShowBelow(child, 1, [&](QDialog& dialog) {
        shownAt = dialog.geometry().topLeft();
        const QRect cell = gridView->visualRect(index);
        expected = gridView->viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1));
        Press(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(shownAt, expected) << "below the nested row's code cell";
}

// Each way the user closes the popup, with the keyboard in the hosted editor.
TEST_F(PopupPlacementTest, EscEnterAndTheCloseButtonCloseIt) {
    const struct {
        const char* how;
        std::function<void(PopupPlacementTest&, QDialog&)> close;
    } ways[] = {
        {"Esc in the editor",
         [](PopupPlacementTest& t, QDialog& d) {
             QWidget* memo = t.PopupWidget(d, t.memoEditor->memo);
             ASSERT_NE(memo, nullptr);
             memo->setFocus();
             Press(memo, Qt::Key_Escape);
         }},
        {"Enter in the editor (the form sees it first)",
         [](PopupPlacementTest& t, QDialog& d) {
             QWidget* memo = t.PopupWidget(d, t.memoEditor->memo);
             ASSERT_NE(memo, nullptr);
             memo->setFocus();
             Press(memo, Qt::Key_Return);
         }},
        {"the close button",
         [](PopupPlacementTest& t, QDialog& d) {
             auto* button = qobject_cast<QToolButton*>(t.PopupWidget(d, t.popup.sbClose));
             ASSERT_NE(button, nullptr);
             EXPECT_EQ(button->toolTip(), QString::fromUtf8("退出"));
             button->click();
             QApplication::processEvents();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        ended = false;
        const std::string memoBefore = memoEditor->memo->Text();
        ShowBelow(0, 1, [&](QDialog& dialog) { way.close(*this, dialog); });
        EXPECT_TRUE(ended);
        EXPECT_FALSE(popup.Visible());
        EXPECT_EQ(memoEditor->memo->Text(), memoBefore) << "the key closed the popup, it typed nothing";
    }
}

// The resource-usage module's editor is a list: Enter closes the popup after a click on the
// list's header or one of its rows, wherever the keyboard then is.
class TListEditor : public suite::TResUsageView {
public:
    TListEditor() {
        list = vcl::Make<treelist::TdxTreeList>(this);
        list->Name = "tlResUsage";
        list->SetAlign(vcl::alClient);
        list->CreateColumn()->SetCaption("编码");
        list->CreateColumn()->SetCaption("名称");
        list->Add()->SetValues(0, rtl::Variant(std::string("01030109")));
        list->SetParent(this);
    }
    bool MayClose() override { return true; }
    treelist::TdxTreeList* list = nullptr;
};

TEST_F(PopupPlacementTest, EnterClosesItAfterAClickOnTheEditorsList) {
    for (const bool onHeader : {true, false}) {
        SCOPED_TRACE(onHeader ? "header" : "row");
        auto editor = std::make_unique<TListEditor>();
        TListEditor* e = editor.get();
        popup.HostEditor(std::move(editor));
        ended = false;
        ShowBelow(0, 1, [&](QDialog& dialog) {
            auto* list = dynamic_cast<qtui::TTreeListView*>(PopupWidget(dialog, e->list));
            ASSERT_NE(list, nullptr);
            QWidget* target = onHeader ? list->header()->viewport() : list->viewport();
            const QPoint at =
                onHeader ? QPoint(20, 5) : list->visualRect(list->model()->index(0, 0)).center();
            QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
            QApplication::processEvents();
            QWidget* focus = QApplication::focusWidget();
            Press(focus ? focus : &dialog, Qt::Key_Return);
        });
        EXPECT_TRUE(ended);
    }
}

TEST_F(PopupPlacementTest, AnEditorThatRefusesKeepsItOpenOnEnter) {
    memoEditor->mayClose = false;
    bool stillShown = false;
    ShowBelow(0, 1, [&](QDialog& dialog) {
        Press(&dialog, Qt::Key_Return);
        stillShown = dialog.isVisible();
        memoEditor->mayClose = true;
        Press(&dialog, Qt::Key_Escape);
    });
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(ended);
}

TEST_F(PopupPlacementTest, DraggingTheCaptionStripMovesTheWindow) {
    QPoint before, after;
    ShowBelow(0, 1, [&](QDialog& dialog) {
        before = dialog.geometry().topLeft();
        QWidget* caption = PopupWidget(dialog, popup.stCaption);
        ASSERT_NE(caption, nullptr);
        const QPoint start(40, 8), end(70, 28);
        QMouseEvent press(QEvent::MouseButtonPress, start, caption->mapToGlobal(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(caption, &press);
        QMouseEvent move(QEvent::MouseMove, end, caption->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(caption, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, end, caption->mapToGlobal(end), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(caption, &release);
        QApplication::processEvents();
        after = dialog.geometry().topLeft();
        Press(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(after - before, QPoint(30, 20));
}

// A framed dialog keeps its caption bar and is placed by the window system as before.
TEST(FormDialogFlags, AFramedDialogKeepsItsFrame) {
    auto form = vcl::MakeForm<vcl::TForm>();
    form->SetBounds(3, 4, 300, 200);
    form->SetBorderStyle(vcl::bsDialog);
    Qt::WindowFlags flags;
    vcl::TModalRunnerScope runner([&](vcl::TForm& f) {
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            flags = dialog->windowFlags();
            f.Close();
            QApplication::processEvents();
        });
        qtui::RunFormModal(f);
    });
    form->ShowModal();
    EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace
