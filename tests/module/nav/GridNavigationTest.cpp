// Keys, edits and the resource selector: what a finished edit commits, where Enter and Esc
// take the cursor, when the library's resource selector opens and closes, expanding bill
// rows, clicks, and which events of the lower list reach the manager.
#include "NavFixture.h"

#include "support/FakeSiblings.h"

namespace navtest {
namespace {

class GridNavigationTest : public NavFixture {
protected:
    void SetUp() override {
        // The manager looks the selector up when text is typed, not when it gets the library: a
        // later test takes the selector away after this setup and expects none to open.
        library.ResSelector = &selector;
        man.SetLibraryIntf(&library);
    }
    // Focuses the cell and opens its editor; false when refused.
    bool Edit(const std::string& id, int column) {
        // The order matters: the row and the column decide whether the editor may open, so both
        // are set before ShowEditor() asks for permission.
        Focus(id);
        grid.SetFocusedColumnIndex(column);
        return grid.ShowEditor();
    }
    int Key(int key) { return grid.KeyDown(key, 0); }

    testsupport::FakeLibrary library;
    RecordingSelector selector;
};

TEST_F(GridNavigationTest, OnlyAChangedCellIsCommitted) {
    Fill();
    ASSERT_TRUE(Edit(b1, c::Name));
    // Closing goes through the same path as a real edit. The changed flag, set by typing, makes
    // the difference between a commit and nothing.
    grid.CloseEditor();
    EXPECT_TRUE(man.Applied.empty()) << "an editor closed unchanged commits nothing";

    ASSERT_TRUE(Edit(b1, c::Name));
    grid.SetEditingText("挖沟槽");
    grid.CloseEditor();
    EXPECT_EQ(man.Applied, std::vector<TdxTreeListNode*>{Row(b1)});
    EXPECT_FALSE(man.CellEdited);

    ASSERT_TRUE(Edit(b1, c::Name));
    grid.SetEditingText("x");
    // The typed text is dropped, but the change must not be charged to the next cell. Opening an
    // editor resets the flag, so closing Remark unchanged leaves the count at the one commit from
    // before.
    grid.CancelEditor();
    ASSERT_TRUE(Edit(b1, c::Remark));
    grid.CloseEditor();
    EXPECT_EQ(man.Applied.size(), 1u) << "a cancelled change does not reach the next editor";
}

TEST_F(GridNavigationTest, EnterMovesToTheQuantityThenToTheCode) {
    Fill();
    struct Case {
        std::string* id;
        int from;
        int to; // focused column afterwards
        bool editing;
    };
    const Case cases[] = {
        {&b1, c::Name, c::Quantity, true},    // any other column: to the quantity
        {&m1, c::Quantity, c::Code, true},    // a main-material row adds nothing: to its code
        {&x1, c::Quantity, c::Code, true},    // nor does a sub-norm item
        {&k1, c::Remark, c::Quantity, false}, // a work content has no quantity to edit
    };
    for (const Case& k : cases) {
        // Closes the editor that the previous case opened, so that Enter here moves the cursor and
        // has nothing to commit.
        grid.CancelEditor();
        Focus(*k.id);
        grid.SetFocusedColumnIndex(k.from);
        Key(treelist::VK_RETURN);
        EXPECT_EQ(grid.FocusedColumnIndex(), k.to) << bill.Item(*k.id)->Code;
        // The cursor goes to the target column even when the cell refuses an editor: for k1 it
        // rests on the quantity with no editor open.
        EXPECT_EQ(grid.Editing(), k.editing) << bill.Item(*k.id)->Code;
        EXPECT_EQ(grid.FocusedNode(), Row(*k.id));
    }
}

TEST_F(GridNavigationTest, EnterInTheQuantityAddsTheNextRowAndOpensItsFirstCell) {
    Fill();
    struct Case {
        std::string* id;
        const char* kind; // kind cell of the row that takes the focus
        int column;
        bool pending; // the new row waits for a typed code
    };
    const Case cases[] = {
        {&b1, "3", c::Code, true},  // a bill item: the next bill item, by its code
        {&r1, "5", c::Code, true},  // a norm item: the next norm item
        {&d1, "1", c::Name, false}, // a division: the next division, by its name
    };
    for (const Case& k : cases) {
        // Read before Enter adds a row, so the messages name the row the case started from.
        const std::string code = bill.Item(*k.id)->Code;
        Focus(*k.id);
        grid.SetFocusedColumnIndex(c::Quantity);
        Key(treelist::VK_RETURN);
        TdxTreeListNode* focused = grid.FocusedNode();
        ASSERT_NE(focused, nullptr) << code;
        EXPECT_NE(focused, Row(*k.id)) << code;
        EXPECT_EQ(focused->Strings(c::Kind), k.kind) << code;
        EXPECT_EQ(grid.FocusedColumnIndex(), k.column) << code;
        EXPECT_TRUE(grid.Editing()) << code;
        // Compares two truths: the focused row must be the pending one for b1 and r1, and must not
        // be for d1, whose new division needs no typed code.
        EXPECT_EQ(man.PendingRow.Get() == focused, k.pending) << code;
        // The editor is closed and the new row given up before the next case starts on another
        // row.
        grid.CancelEditor();
        man.CancelNewRow();
    }
}

TEST_F(GridNavigationTest, EnterCommitsTheOpenEditorFirst) {
    Fill();
    ASSERT_TRUE(Edit(b1, c::Name));
    grid.SetEditingText("挖沟槽");
    Key(treelist::VK_RETURN);
    EXPECT_EQ(man.Applied, std::vector<TdxTreeListNode*>{Row(b1)});
    // The text must reach the row before the cursor leaves the name. If the column changed first,
    // the commit would be made with the quantity as the focused cell.
    EXPECT_EQ(Row(b1)->Strings(c::Name), "挖沟槽");
    EXPECT_EQ(grid.FocusedColumnIndex(), c::Quantity);
}

TEST_F(GridNavigationTest, TheSelectorOpensWhileAResourceNameIsTyped) {
    Fill();
    struct Case {
        std::string* id;
        int column;
        int mode; // 0: no selector
    };
    const Case cases[] = {
        {&s1, c::Name, 2},
        {&m1, c::Name, 8},
        {&s1, c::Remark, 0},
        {&r1, c::Name, 0},
    };
    for (const Case& k : cases) {
        // Forgets what earlier cases showed, so the count of one below belongs to this case.
        selector.Shown.clear();
        grid.CancelEditor();
        ASSERT_TRUE(Edit(*k.id, k.column)) << bill.Item(*k.id)->Code;
        // Typing is what opens the selector; opening the editor alone does not count. For s1 the
        // name column gives mode 2, while Remark in the same row gives none.
        grid.SetEditingText("水泥");
        if (k.mode == 0) {
            EXPECT_TRUE(selector.Shown.empty()) << bill.Item(*k.id)->Code << " column " << k.column;
            continue;
        }
        ASSERT_EQ(selector.Shown.size(), 1u) << bill.Item(*k.id)->Code;
        const RecordingSelector::Show& shown = selector.Shown[0];
        EXPECT_EQ(shown.Mode, k.mode);
        EXPECT_EQ(shown.Text, "水泥");
        EXPECT_EQ(shown.A, 0);
        EXPECT_EQ(shown.B, 0);
        // The selector gets the grid, the row and the row's code along with the text, so it can
        // tell which cell it serves.
        EXPECT_EQ(shown.Editor, &grid);
        EXPECT_EQ(shown.Row, Row(*k.id));
        EXPECT_EQ(shown.Code, bill.Item(*k.id)->Code);
        EXPECT_EQ(man.PopupSelector, &selector);
    }
}

TEST_F(GridNavigationTest, WithoutSelectorTypingStillMarksTheCell) {
    Fill();
    // Covers the two ways to have no selector: first a library without one, then no library at
    // all. The editor stays open in between, and typing must work in both states.
    library.ResSelector = nullptr;
    ASSERT_TRUE(Edit(s1, c::Name));
    grid.SetEditingText("水泥");
    EXPECT_TRUE(man.CellEdited);
    EXPECT_EQ(man.PopupSelector, nullptr);
    man.SetLibraryIntf(nullptr);
    grid.SetEditingText("砂");
    EXPECT_TRUE(man.CellEdited);
}

TEST_F(GridNavigationTest, TheSelectorClosesOnColumnChangeKeysExitAndRowChange) {
    Fill();
    ASSERT_TRUE(Edit(s1, c::Name));
    grid.SetEditingText("水泥");
    ASSERT_EQ(man.PopupSelector, &selector);
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // The cases run one after another on the same grid, and none types again. An action must
    // therefore ask the selector to close even when an earlier one has done so already.
    const Case cases[] = {
        {"column change", [&] { grid.SetFocusedColumnIndex(c::Unit); }},
        {"Esc", [&] { Key(treelist::VK_ESCAPE); }},
        {"Enter", [&] { Key(treelist::VK_RETURN); }},
        {"grid exit",
         [&] {
             // The grid is entered first, so that there is an entry for the exit to end.
             grid.EnterGrid();
             grid.ExitGrid();
         }},
        {"row change", [&] { Focus(r1); }},
    };
    for (const Case& k : cases) {
        const int before = selector.Closes;
        k.act();
        // At least one more close is required, not exactly one, because an action can have several
        // reasons to close: Enter is a key and may also change the column.
        EXPECT_GE(selector.Closes, before + 1) << k.what;
    }
    const int before = selector.Closes;
    Key('A');
    EXPECT_EQ(selector.Closes, before) << "other keys leave it open";
}

TEST_F(GridNavigationTest, BillRowsExpandOnlyWhileNormItemsMayBeEdited) {
    Fill();
    // With all rows collapsed, a refused expansion shows as a row that is still closed.
    grid.FullCollapse();
    man.CanEditRations = false;
    Row(b1)->Expand(false);
    EXPECT_FALSE(Row(b1)->Expanded());
    Row(d1)->Expand(false);
    EXPECT_TRUE(Row(d1)->Expanded()) << "divisions are not touched";
    // k1 lies under b1, which has just stayed closed. The row's own expanded state is checked, so
    // a hidden row can still answer.
    Row(k1)->Expand(false);
    EXPECT_TRUE(Row(k1)->Expanded()) << "work contents are not touched";
    man.CanEditRations = true;
    // The same call that was refused above must now work, which shows that the switch is read at
    // the time of expanding.
    Row(b1)->Expand(false);
    EXPECT_TRUE(Row(b1)->Expanded());
}

TEST_F(GridNavigationTest, ClicksOnEitherGridAreAnnounced) {
    Fill();
    std::vector<TdxTreeList*> clicks;
    man.OnTreeClick = [&](TdxTreeList* g) { clicks.push_back(g); };
    grid.Click();
    detail.Click();
    EXPECT_EQ(clicks, (std::vector<TdxTreeList*>{&grid, &detail}));
}

TEST_F(GridNavigationTest, TheLowerListReachesTheManagerThroughItsOwnSetOfEvents) {
    Fill();
    // The handlers are bound through the base class, so the pointer is converted to that base
    // before it becomes untyped. With a base at another offset, the address of man itself would
    // not match.
    const void* self = static_cast<quantor::TDxTreeManBase*>(&man);
    struct Case {
        const char* event;
        const void* object; // nullptr: not bound
    };
    const Case cases[] = {
        {"click", detail.OnClick.Object()},
        {"editing", detail.OnEditing.Object()},
        {"edit change", detail.OnEditChange.Object()},
        {"edited", detail.OnEdited.Object()},
        {"exit", detail.OnExit.Object()},
        {"enter", detail.OnEnter.Object()},
        {"custom draw", detail.OnCustomDrawCell.Object()},
        {"focused row", detail.OnChangeNode.Object()},
        {"start drag", detail.OnStartDrag.Object()},
        {"drag over", detail.OnDragOver.Object()},
        {"drop", detail.OnDragDrop.Object()},
        {"key down", detail.OnKeyDown.Object()},
    };
    // A missing binding reads as null and fails here under the name of its event.
    for (const Case& k : cases)
        EXPECT_EQ(k.object, self) << k.event;
    // These events of the lower list must stay unbound. Binding one of them would send it into the
    // manager as well.
    EXPECT_FALSE(detail.OnChangeColumn.Assigned());
    EXPECT_FALSE(detail.OnKeyPress.Assigned());
    EXPECT_FALSE(detail.OnExpanding.Assigned());
    EXPECT_FALSE(detail.OnCollapsing.Assigned());
    EXPECT_FALSE(detail.OnDblClick.Assigned());
    EXPECT_FALSE(detail.OnEndDrag.Assigned());

    // Detaching the list must clear the manager's pointer to it.
    man.SetDetailTreeList(nullptr);
    EXPECT_EQ(man.DetailList, nullptr);
}

TEST_F(GridNavigationTest, EditsInTheLowerListGoThroughTheSameRules) {
    Split();
    Focus(b1);
    // Focusing b1 first fills the lower list. Without that the norm item would have no row there
    // to focus.
    Row(r1)->SetFocused(true);
    detail.SetFocusedColumnIndex(c::Rate);
    EXPECT_FALSE(detail.ShowEditor()) << "a norm item that is not direct has no rate";
    detail.SetFocusedColumnIndex(c::Quantity);
    ASSERT_TRUE(detail.ShowEditor());
    // Tells the manager that the open editor belongs to the lower list and not to the bill grid.
    EXPECT_TRUE(man.DetailEditing);
    detail.SetEditingText("3");
    // Enter commits the quantity to the row of r1 and then moves on in the lower list itself,
    // ending in the code column.
    detail.KeyDown(treelist::VK_RETURN, 0);
    EXPECT_EQ(man.Applied, std::vector<TdxTreeListNode*>{Row(r1)});
    EXPECT_EQ(detail.FocusedColumnIndex(), c::Code) << "the code cell of the focused row";
}

} // namespace
} // namespace navtest
