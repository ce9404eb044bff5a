// Typing into a grid as an estimator does: a click and keys at once, keys on the current cell
// without opening its editor first, arrows and Tab between cells, Enter and Esc. Keys go
// through Qt's own event functions; the grid's model says what each key does.
#include "QtTestApp.h"
#include "qt/FormView.h"
#include "qt/TreeListView.h"
#include "treelist/DxTreeList.h"

#include <QApplication>
#include <QLineEdit>
#ifdef TALLYRA_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#ifdef TALLYRA_HAVE_QTTEST

namespace {

using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

// A window with one grid of code, name, a hidden and a quantity column: a branch with three
// rows under it, then a last top-level row.
class GridKeysTest : public ::testing::Test {
protected:
    GridKeysTest() : form(vcl::MakeForm<vcl::TForm>()) {
        form->SetBounds(0, 0, 520, 300);
        grid = vcl::Make<TdxTreeList>(form.get());
        grid->SetParent(form.get());
        grid->SetAlign(vcl::alClient);
        grid->CreateColumn("code")->SetCaption("编码");
        grid->CreateColumn("name")->SetCaption("名称");
        grid->CreateColumn("hidden")->SetVisible(false);
        grid->CreateColumn("qty")->SetCaption("工程量");
        branch = grid->Add();
        branch->SetValues(0, rtl::Variant(std::string("0101")));
        for (int i = 0; i < 3; ++i) {
            TdxTreeListNode* row = branch->AddChild();
            row->SetValues(0, rtl::Variant("01010" + std::to_string(i + 1)));
            rows.push_back(row);
        }
        last = grid->Add();
        last->SetValues(0, rtl::Variant(std::string("0102")));
        branch->Expand(false);
        grid->OnEditing = [this](TdxTreeList*, TdxTreeListNode* node, bool& allow) {
            allow = node != refused;
        };
        view = std::make_unique<qtui::TFormView>(*form);
        view->show();
        QApplication::setActiveWindow(view.get());
        tree = dynamic_cast<qtui::TTreeListView*>(view->WidgetOf(grid));
        if (tree) tree->setFocus();
        QApplication::processEvents();
    }
    ~GridKeysTest() override {
        view.reset();
        form.reset();
    }

    void Focus(TdxTreeListNode* node, int column) {
        grid->SetFocusedNode(node);
        grid->SetFocusedColumnIndex(column);
        QApplication::processEvents();
    }
    QRect CellRect(TdxTreeListNode* node, int column) const {
        return tree->visualRect(tree->ListModel()->IndexOf(node, column));
    }
    // The key goes where Qt sends it: the widget with the keyboard.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents(); // the editor's delegate closes it a moment later
    }
    static void Type(const char* text) {
        for (const char* c = text; *c; ++c) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, *c);
        }
    }

    vcl::TFormPtr<vcl::TForm> form;
    TdxTreeList* grid;
    TdxTreeListNode* branch;
    std::vector<TdxTreeListNode*> rows;
    TdxTreeListNode* last;
    TdxTreeListNode* refused = nullptr;
    std::unique_ptr<qtui::TFormView> view;
    qtui::TTreeListView* tree = nullptr;
};

TEST_F(GridKeysTest, DigitsTypedRightAfterAClickOnTheCurrentCellAllReachTheCell) {
    ASSERT_NE(tree, nullptr);
    for (const char* typed : {"35", "3579"}) {
        Focus(rows[0], 3);
        // A click on the cell that already is current, then the digits at once: the delayed
        // editor of the click has not opened yet.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(rows[0], 3).center());
        Type(typed);
        Key(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(rows[0]->Strings(3), typed);
        // The click's editor, opening late, neither reopens the cell nor takes the next keys.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        EXPECT_FALSE(grid->Editing());
        EXPECT_EQ(rows[0]->Strings(3), typed);
    }
    // A click on the current cell with no key after it still opens the editor, once no
    // double click can follow.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(rows[0], 3).center());
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_TRUE(grid->Editing());
    EXPECT_NE(tree->CellEditor(), nullptr);
}

TEST_F(GridKeysTest, TypingOnTheFocusedCellOpensItsEditorWithTheTypedText) {
    ASSERT_NE(tree, nullptr);
    rows[1]->SetValues(3, rtl::Variant(std::string("8")));
    Focus(rows[1], 3);
    EXPECT_TRUE(tree->hasFocus());
    Type("12.5");
    EXPECT_TRUE(grid->Editing());
    auto* line = qobject_cast<QLineEdit*>(tree->CellEditor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("12.5")); // the old value is replaced, not appended to
    Key(Qt::Key_Return);
    EXPECT_EQ(rows[1]->Strings(3), "12.5");
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(grid->FocusedNode(), rows[1]);

    // A row whose editing event refuses takes nothing: no editor, no value, the focus stays.
    refused = rows[2];
    Focus(rows[2], 3);
    Type("7");
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(rows[2]->Strings(3), "");
    EXPECT_EQ(grid->FocusedNode(), rows[2]);
}

TEST_F(GridKeysTest, ArrowsTabHomeEndAndPagesMoveTheCurrentCellAsTheGridDoes) {
    ASSERT_NE(tree, nullptr);
    struct Case {
        const char* what;
        int fromRow; // 0 the branch, 1..3 its rows, 4 the last row
        int fromColumn;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int toRow;
        int toColumn;
    };
    const Case cases[] = {
        {"Right skips the hidden column", 1, 1, Qt::Key_Right, Qt::NoModifier, 1, 3},
        {"Right stops at the last column", 1, 3, Qt::Key_Right, Qt::NoModifier, 1, 3},
        {"Left moves a column, not to the parent row", 2, 1, Qt::Key_Left, Qt::NoModifier, 2, 0},
        {"Left stops at the first column", 2, 0, Qt::Key_Left, Qt::NoModifier, 2, 0},
        {"Tab moves to the next cell", 1, 0, Qt::Key_Tab, Qt::NoModifier, 1, 1},
        {"Shift+Tab moves back", 1, 3, Qt::Key_Backtab, Qt::ShiftModifier, 1, 1},
        {"Down", 1, 3, Qt::Key_Down, Qt::NoModifier, 2, 3},
        {"Up into the branch", 1, 3, Qt::Key_Up, Qt::NoModifier, 0, 3},
        {"Home", 3, 1, Qt::Key_Home, Qt::NoModifier, 0, 1},
        {"End", 1, 1, Qt::Key_End, Qt::NoModifier, 4, 1},
        {"PgDn stops at the last row", 1, 0, Qt::Key_PageDown, Qt::NoModifier, 4, 0},
        {"PgUp stops at the first row", 3, 0, Qt::Key_PageUp, Qt::NoModifier, 0, 0},
    };
    const std::vector<TdxTreeListNode*> order = {branch, rows[0], rows[1], rows[2], last};
    for (const Case& c : cases) {
        Focus(order[static_cast<std::size_t>(c.fromRow)], c.fromColumn);
        Key(c.key, c.modifiers);
        EXPECT_EQ(grid->FocusedNode(), order[static_cast<std::size_t>(c.toRow)]) << c.what;
        EXPECT_EQ(grid->FocusedColumnIndex(), c.toColumn) << c.what;
        // The view shows the grid's current cell, and the keyboard stays in the grid.
        EXPECT_EQ(tree->currentIndex(), tree->ListModel()->IndexOf(grid->FocusedNode(), c.toColumn))
            << c.what;
        EXPECT_TRUE(tree->hasFocus()) << c.what;
        EXPECT_TRUE(branch->Expanded()) << c.what;
        // The row the keys moved to is the one selected.
        if (c.toRow != c.fromRow) {
            EXPECT_EQ(grid->SelectedNodes(), std::vector<TdxTreeListNode*>{grid->FocusedNode()}) << c.what;
        }
    }
}

TEST_F(GridKeysTest, TabAndDownInAnOpenEditorWriteTheCellThenMove) {
    ASSERT_NE(tree, nullptr);
    Focus(rows[0], 1);
    Type("ab");
    ASSERT_TRUE(grid->Editing());
    Key(Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(rows[0]->Strings(1), "ab");
    EXPECT_EQ(grid->FocusedNode(), rows[0]);
    EXPECT_EQ(grid->FocusedColumnIndex(), 3);
    EXPECT_FALSE(grid->Editing());

    Type("4");
    ASSERT_TRUE(grid->Editing());
    Key(Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(rows[0]->Strings(3), "4");
    EXPECT_EQ(grid->FocusedNode(), rows[1]);
    EXPECT_EQ(grid->FocusedColumnIndex(), 3);

    // Esc drops what was typed.
    Type("9");
    ASSERT_TRUE(grid->Editing());
    Key(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(rows[1]->Strings(3), "");
    EXPECT_EQ(tree->CellEditor(), nullptr);
}

TEST_F(GridKeysTest, EnterInAnEditorGoesOnToTheGridsKeyHandlerWhichMayOpenTheNextCell) {
    ASSERT_NE(tree, nullptr);
    // As the bill does: Enter on a cell goes on to the quantity cell and edits it.
    std::vector<std::string> seen;
    grid->OnKeyDown = [&](TdxTreeList* g, int& key, treelist::TShiftState) {
        if (key != vcl::VK_RETURN) return;
        seen.push_back(g->Editing() ? "editing" : "written " + g->FocusedNode()->Strings(1));
        if (g->FocusedColumnIndex() == 3) return;
        g->SetFocusedColumnIndex(3);
        g->ShowEditor();
    };
    Focus(rows[0], 1);
    Type("ab");
    Key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(seen, std::vector<std::string>{"written ab"});
    EXPECT_EQ(rows[0]->Strings(1), "ab");
    EXPECT_TRUE(grid->Editing());
    EXPECT_EQ(grid->EditingColumn(), grid->Columns(3));
    ASSERT_NE(tree->CellEditor(), nullptr);
    EXPECT_EQ(tree->currentIndex(), tree->ListModel()->IndexOf(rows[0], 3));
    Type("6");
    Key(Qt::Key_Return);
    EXPECT_EQ(rows[0]->Strings(3), "6");
    EXPECT_FALSE(grid->Editing());
}

TEST_F(GridKeysTest, TheCurrentCellIsDrawnApartFromTheRestOfItsSelectedRow) {
    ASSERT_NE(tree, nullptr);
    grid->HideFocusRect = true;
    Focus(rows[1], 1);
    rows[1]->SetSelected(true);
    ASSERT_TRUE(grid->GridHasFocus());
    const QImage image = tree->viewport()->grab().toImage();
    // Right of the (left-aligned) texts, inside the cells.
    const auto inside = [this](int column) {
        const QRect r = CellRect(rows[1], column);
        return QPoint(r.right() - 4, r.center().y());
    };
    const QColor current = image.pixelColor(inside(1));
    const QColor other = image.pixelColor(inside(0));
    EXPECT_NE(current, other);

    // A custom draw that paints the whole selected row one colour still leaves the current
    // cell framed.
    grid->OnCustomDrawCell = [](TdxTreeList*, treelist::TCustomDrawCellArgs& args) {
        if (args.Selected) args.Color = treelist::RGBColor(52, 80, 137);
    };
    tree->viewport()->update();
    const QImage painted = tree->viewport()->grab().toImage();
    const auto edge = [this](int column) {
        const QRect r = CellRect(rows[1], column);
        return QPoint(r.left() + 1, r.center().y());
    };
    EXPECT_NE(painted.pixelColor(edge(1)), painted.pixelColor(edge(3)));
    EXPECT_EQ(painted.pixelColor(inside(0)), painted.pixelColor(edge(3)));
}

} // namespace

#endif
