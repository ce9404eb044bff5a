// Editing a grid cell the way a user does: the editor opens through the delegate, the text is
// typed into it, Enter commits and Esc drops. The grid sees its own editing protocol: the
// editing event first, an edit change per keystroke, the cell written, then the edited event.
#include "QtTestApp.h"
#include "qt/FormView.h"
#include "qt/TreeListView.h"
#include "treelist/DxTreeList.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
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

// A window with one grid: code, name (memo) and quantity columns, two rows.
class CellEditTest : public ::testing::Test {
protected:
    CellEditTest() : form(vcl::MakeForm<vcl::TForm>()) {
        form->SetBounds(0, 0, 480, 240);
        grid = vcl::Make<TdxTreeList>(form.get());
        grid->SetParent(form.get());
        grid->SetAlign(vcl::alClient);
        grid->CreateColumn("code")->SetCaption("编码");
        grid->CreateColumn<treelist::TdxTreeListMemoColumn>("name")->SetCaption("名称");
        grid->CreateColumn("qty")->SetCaption("工程量");
        first = grid->Add();
        first->SetValues(0, rtl::Variant(std::string("010101001001")));
        second = grid->Add();
        second->SetValues(0, rtl::Variant(std::string("010101002001")));
        grid->OnEditing = [this](TdxTreeList*, TdxTreeListNode* node, bool& allow) {
            events.push_back("editing");
            allow = node != refused;
        };
        grid->OnEditChange = [this](TdxTreeList* g) { events.push_back("change " + g->EditingText()); };
        grid->OnEdited = [this](TdxTreeList* g, TdxTreeListNode* node) {
            // The cell is written before the event.
            events.push_back("edited " + node->Strings(g->FocusedColumnIndex()));
        };
        view = std::make_unique<qtui::TFormView>(*form);
        view->show();
        tree = dynamic_cast<qtui::TTreeListView*>(view->WidgetOf(grid));
    }
    ~CellEditTest() override {
        view.reset();
        form.reset();
    }

    // Opens the cell's editor as a double click or F2 does; the editor widget (nullptr when
    // none opened).
    QWidget* OpenEditor(TdxTreeListNode* node, int column) {
        const QModelIndex index = tree->ListModel()->IndexOf(node, column);
        tree->setCurrentIndex(index);
        tree->edit(index);
        QApplication::processEvents();
        return tree->CellEditor();
    }

    vcl::TFormPtr<vcl::TForm> form;
    TdxTreeList* grid;
    TdxTreeListNode* first;
    TdxTreeListNode* second;
    TdxTreeListNode* refused = nullptr;
    std::unique_ptr<qtui::TFormView> view;
    qtui::TTreeListView* tree = nullptr;
    std::vector<std::string> events;
};

TEST_F(CellEditTest, TypedTextIsWrittenOnEnterThenTheEditedEventFires) {
    ASSERT_NE(tree, nullptr);
    QWidget* editor = OpenEditor(first, 2);
    ASSERT_NE(editor, nullptr);
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(grid->Editing());

    QTest::keyClicks(line, "12.5");
    EXPECT_EQ(first->Strings(2), ""); // nothing written while typing
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();

    const std::vector<std::string> want = {"editing",    "change 1",    "change 12",
                                           "change 12.", "change 12.5", "edited 12.5"};
    EXPECT_EQ(events, want);
    EXPECT_EQ(first->Strings(2), "12.5");
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(tree->CellEditor(), nullptr);
    EXPECT_EQ(grid->FocusedNode(), first);
    EXPECT_EQ(grid->FocusedColumnIndex(), 2);
    // The view shows the written cell.
    EXPECT_EQ(tree->ListModel()->data(tree->ListModel()->IndexOf(first, 2)).toString(),
              QStringLiteral("12.5"));
}

TEST_F(CellEditTest, ChineseTextInAMemoCellIsWrittenWhenTheEditorLosesFocus) {
    ASSERT_NE(tree, nullptr);
    QWidget* editor = OpenEditor(second, 1);
    auto* memo = qobject_cast<QPlainTextEdit*>(editor);
    ASSERT_NE(memo, nullptr);
    // Chinese text arrives from the input method as one committed string.
    QInputMethodEvent input;
    input.setCommitString(QStringLiteral("挖土方"));
    QApplication::sendEvent(memo, &input);
    // Leaving the cell (the view's current row moves) commits the editor.
    tree->setCurrentIndex(tree->ListModel()->IndexOf(first, 0));
    QApplication::processEvents();
    EXPECT_EQ(second->Strings(1), "挖土方");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "editing");
    EXPECT_EQ(events.back(), "edited 挖土方");
    EXPECT_FALSE(grid->Editing());
}

TEST_F(CellEditTest, EscapeAndARefusalLeaveTheCellAndFireNoEditedEvent) {
    ASSERT_NE(tree, nullptr);
    QWidget* editor = OpenEditor(first, 0);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "X");
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(first->Strings(0), "010101001001");
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(tree->CellEditor(), nullptr);

    // The editing event refuses the row: no editor, nothing written.
    refused = second;
    events.clear();
    EXPECT_EQ(OpenEditor(second, 0), nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"editing"});
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(second->Strings(0), "010101002001");
}

} // namespace

#endif
