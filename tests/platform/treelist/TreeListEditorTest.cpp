/*
 * Follows an in-place edit from ShowEditor through typing, drop-downs, check boxes or buttons to
 * CloseEditor or CancelEditor. The fixture focuses the name cell of a1, whose text is old, and its
 * handlers write one shared log, so a test can check both the cell and the order of events. Typed
 * text stays in the editor until a commit copies it to the cell; leaving the cell commits, while
 * cancelling or deleting the row throws the text away.
 */
#include "TreeListFixture.h"

#include <string>
#include <vector>

namespace treelisttest {
namespace {

class EditorTest : public TreeListTest {
protected:
    // The handlers read refuseEditing and readOnlyOnEditing only when the event fires, which lets
    // a test set them after construction.
    EditorTest() {
        BuildSample();
        grid.SetFocusedNode(a1);
        grid.SetFocusedColumnIndex(cName);
        a1->SetValues(cName, "old");
        grid.OnEditing.Set([this](TdxTreeList*, TdxTreeListNode* n, bool& allow) {
            log.push_back("editing " + n->Strings(cCode));
            if (refuseEditing) allow = false;
            if (readOnlyOnEditing >= 0) grid.Columns(readOnlyOnEditing)->SetReadOnly(true);
        });
        grid.OnEditChange.Set([this](TdxTreeList* g) { log.push_back("change " + g->EditingText()); });
        grid.OnEditValidate.Set([this](TdxTreeList*, TdxTreeListNode* n) {
            // Logs what the cell holds, not the editor's text, to show whether the commit has
            // written it yet.
            log.push_back("validate cell=" +
                          n->Strings(grid.EditingColumn() ? grid.EditingColumn()->Index() : cName));
        });
        grid.OnEdited.Set(
            [this](TdxTreeList*, TdxTreeListNode* n) { log.push_back("edited cell=" + n->Strings(cName)); });
    }
    std::vector<std::string> log;
    bool refuseEditing = false;
    int readOnlyOnEditing = -1;
};

TEST_F(EditorTest, CommitWritesTheCellBeforeTheEditedEvent) {
    ASSERT_TRUE(grid.ShowEditor());
    EXPECT_EQ(grid.State(), TTreeListState::Editing);
    EXPECT_EQ(grid.EditingText(), "old");
    EXPECT_TRUE(grid.SetEditingText("new"));
    EXPECT_EQ(a1->Strings(cName), "old"); // nothing written while typing
    EXPECT_TRUE(grid.CloseEditor());
    // validate still sees old and edited sees new, so the cell is written between these two
    // events.
    EXPECT_EQ(log,
              (std::vector<std::string>{"editing a1", "change new", "validate cell=old", "edited cell=new"}));
    EXPECT_EQ(grid.State(), TTreeListState::Normal);
    EXPECT_FALSE(grid.CloseEditor()); // nothing open any more
}

TEST_F(EditorTest, ARefusedEditingEventOpensNoEditor) {
    refuseEditing = true;
    EXPECT_FALSE(grid.ShowEditor());
    EXPECT_FALSE(grid.Editing());
    EXPECT_FALSE(grid.SetEditingText("x"));
}

TEST_F(EditorTest, NoEditorWithoutFocusedRowOrColumn) {
    grid.SetFocusedColumn(nullptr);
    EXPECT_FALSE(grid.ShowEditor());
    grid.SetFocusedColumnIndex(cName);
    grid.SetFocusedNode(nullptr);
    EXPECT_FALSE(grid.ShowEditor());
    // The editing event is not even asked when the row or the column is missing.
    EXPECT_TRUE(log.empty());
}

// The editing handler may make the column read-only: the editor still opens, for reading.
TEST_F(EditorTest, ColumnMadeReadOnlyInTheEditingEventGivesAReadOnlyEditor) {
    readOnlyOnEditing = cName;
    ASSERT_TRUE(grid.ShowEditor());
    EXPECT_TRUE(grid.EditorReadOnly());
    EXPECT_FALSE(grid.SetEditingText("typed"));
    grid.CloseEditor();
    EXPECT_EQ(a1->Strings(cName), "old");
    // Closing a read-only editor skips validate and still fires edited, with the cell unchanged;
    // the refused typing logged no change.
    EXPECT_EQ(log, (std::vector<std::string>{"editing a1", "edited cell=old"}));
}

TEST_F(EditorTest, CancelWritesNothingAndFiresNoEditedEvent) {
    grid.ShowEditor();
    grid.SetEditingText("new");
    grid.CancelEditor();
    EXPECT_EQ(a1->Strings(cName), "old");
    // With this entry last, neither validate nor edited can have followed the cancel.
    EXPECT_EQ(log.back(), "change new");
}

// One way to leave the edited cell. leave is a plain function pointer, so its lambdas can't
// capture; what they need comes in as arguments, and other is the row to go to.
struct LeaveCase {
    const char* name;
    void (*leave)(TdxTreeList&, TdxTreeListNode* other);
};

class EditorLeaveTest : public EditorTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(EditorLeaveTest, LeavingTheCellCommitsTheEdit) {
    grid.ShowEditor();
    grid.SetEditingText("new");
    GetParam().leave(grid, a2);
    EXPECT_FALSE(grid.Editing());
    EXPECT_EQ(a1->Strings(cName), "new");
    EXPECT_EQ(log.back(), "edited cell=new");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EditorLeaveTest,
    ::testing::Values(LeaveCase{"OtherRow", [](TdxTreeList& g, TdxTreeListNode* o) { g.SetFocusedNode(o); }},
                      LeaveCase{"OtherColumn",
                                [](TdxTreeList& g, TdxTreeListNode*) { g.SetFocusedColumnIndex(cQty); }},
                      LeaveCase{"GridExit",
                                [](TdxTreeList& g, TdxTreeListNode*) {
                                    g.EnterGrid();
                                    g.ExitGrid();
                                }},
                      LeaveCase{"DragStart",
                                [](TdxTreeList& g, TdxTreeListNode*) {
                                    g.BeginDrag();
                                    // Ends the drag with no target, so the grid is not still
                                    // dragging when the fixture's destructor checks that it is
                                    // idle.
                                    g.EndDrag(nullptr, 0, 0);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, DeletingTheEditedRowDropsTheEditor) {
    grid.ShowEditor();
    grid.SetEditingText("new");
    // A is the parent of a1, so the edited row goes with its subtree. The text has no cell left to
    // go to and the editor closes without a commit.
    A->Delete();
    EXPECT_FALSE(grid.Editing());
    EXPECT_EQ(grid.EditingNode(), nullptr);
    EXPECT_EQ(log.back(), "change new");
}

TEST_F(EditorTest, EditedHandlerMayDeleteTheRow) {
    // Replaces the logging handler. The row is gone before CloseEditor returns, so the grid must
    // not touch it after the event; the focus moves to a2, the next sibling.
    grid.OnEdited.Set([](TdxTreeList*, TdxTreeListNode* n) { n->Delete(); });
    grid.ShowEditor();
    grid.SetEditingText("new");
    EXPECT_TRUE(grid.CloseEditor());
    EXPECT_EQ(Outline(), "R .A ..a2 .B ..b1");
    EXPECT_EQ(grid.FocusedNode(), a2);
}

TEST_F(EditorTest, CheckEditorTogglesBetweenItsTexts) {
    auto* flag = grid.ColumnAs<TdxTreeListCheckColumn>(cFlag);
    std::vector<std::pair<std::string, bool>> toggles;
    flag->OnToggleClick.Set([&](TdxTreeListCheckColumn*, const std::string& text, bool checked) {
        toggles.emplace_back(text, checked);
    });
    a1->SetValues(cFlag, "True");
    grid.SetFocusedColumnIndex(cFlag);
    grid.ShowEditor();
    // Starting from True, three toggles give False, True, False. The cell ends up with the last
    // one once the editor closes.
    EXPECT_TRUE(grid.ToggleEditorCheck());
    EXPECT_TRUE(grid.ToggleEditorCheck());
    EXPECT_TRUE(grid.ToggleEditorCheck());
    grid.CloseEditor();
    EXPECT_EQ(toggles, (std::vector<std::pair<std::string, bool>>{
                           {"False", false}, {"True", true}, {"False", false}}));
    EXPECT_EQ(a1->Strings(cFlag), "False");
    grid.SetFocusedColumnIndex(cName);
    grid.ShowEditor();
    EXPECT_FALSE(grid.ToggleEditorCheck()); // not a check column
    grid.CancelEditor();
}

// The wrapper column asks, row by row, whose editor edits its cell; the text goes into the
// wrapper's own cell.
TEST_F(EditorTest, WrapperUsesTheReferenceColumnsEditor) {
    auto* pick = grid.CreateColumn<TdxTreeListPickColumn>("tlcPick");
    pick->Items.SetText("不输出\n格式一\n格式二");
    pick->DropDownListStyle = true;
    auto* wrapper = grid.ColumnAs<TdxTreeListWrapperColumn>(cCode);
    wrapper->OnGetReferenceColumn.Set(
        [pick](TdxTreeListWrapperColumn*, TdxTreeListNode* n, TdxTreeListColumn*& c) {
            // Kind 3 is what Row gives when none is passed, so a1 gets pick. A has kind 1, c is
            // left alone and the wrapper edits for itself.
            if (n->Values(cKind).AsInt() == 3) c = pick;
        });
    EXPECT_EQ(grid.EditorColumnFor(a1, wrapper), pick);
    EXPECT_EQ(grid.EditorColumnFor(A, wrapper), wrapper);
    grid.SetFocusedColumnIndex(cCode);
    ASSERT_TRUE(grid.ShowEditor());
    EXPECT_TRUE(grid.DropDownEditor());
    // True means that the open list was closed, not that the text was taken: DropDownListStyle
    // allows only listed texts, so a1 stays and the list must be opened again.
    EXPECT_TRUE(grid.CloseUpEditor("格式九")); // not in the list: refused
    EXPECT_EQ(grid.EditingText(), "a1");
    EXPECT_TRUE(grid.DropDownEditor());
    EXPECT_TRUE(grid.CloseUpEditor("格式二"));
    grid.CloseEditor();
    EXPECT_EQ(a1->Strings(cCode), "格式二");
    EXPECT_TRUE(pick->Items.Count() == 3 && a1->Values(pick->Index()).IsEmpty());
}

TEST_F(EditorTest, PopupColumnInitialisesAndClosesItsPopup) {
    auto* popup = grid.CreateColumn<TdxTreeListPopupColumn>("tlcPopup");
    popup->PopupHeight = 250;
    popup->PopupMinWidth = 200;
    vcl::TWinControl picker(nullptr);
    popup->OnInitPopup.Set([&](TdxTreeListPopupColumn*, vcl::TWinControl*& c) { c = &picker; });
    // Runs on close-up and may rewrite the chosen text before it reaches the editor, so 0101
    // arrives as [0101].
    popup->OnCloseUp.Set([](TdxTreeListPopupColumn*, std::string& text, bool&) { text = "[" + text + "]"; });
    grid.SetFocusedColumn(popup);
    grid.ShowEditor();
    EXPECT_FALSE(grid.CloseUpEditor("x")); // not dropped down
    EXPECT_TRUE(grid.DropDownEditor());
    EXPECT_EQ(popup->PopupControl, &picker);
    EXPECT_TRUE(grid.CloseUpEditor("0101"));
    EXPECT_EQ(grid.EditingText(), "[0101]");
    EXPECT_TRUE(grid.CloseUpEditor("x", false) == false); // closed already
    grid.CloseEditor();
    EXPECT_EQ(a1->Strings(popup->Index()), "[0101]");
}

TEST_F(EditorTest, ButtonColumnReportsItsButton) {
    auto* button = grid.CreateColumn<TdxTreeListButtonColumn>("tlcBase");
    std::vector<int> clicks;
    button->OnButtonClick.Set([&](TdxTreeListButtonColumn*, int b) { clicks.push_back(b); });
    grid.SetFocusedColumn(button);
    EXPECT_FALSE(grid.ClickEditorButton()); // no editor
    grid.ShowEditor();
    EXPECT_TRUE(grid.ClickEditorButton(0));
    EXPECT_FALSE(grid.ClickEditorButton(1)); // one button only
    // The buttons are looked up at the click: with none left, index 0 is refused as well, and only
    // the first click is on record.
    button->Buttons.clear();
    EXPECT_FALSE(grid.ClickEditorButton(0));
    grid.CancelEditor();
    EXPECT_EQ(clicks, std::vector<int>{0});
}

} // namespace
} // namespace treelisttest
