/*
 * Checks what a tree list shows and how it reacts to the user: expanding and collapsing, finding
 * the row under a point, scrolling, dragging to another grid, drawing cells, and passing on keys
 * and clicks. The tests install handlers that write to a log or a captured variable, act on the
 * grid, and then compare the record with the expected sequence. ExpandTest sets up such a log over
 * a collapsed sample tree, and GeometryTest builds on it with all rows expanded. DragTest adds a
 * second grid as the drop target.
 */
#include "TreeListFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace treelisttest {
namespace {

// A null row becomes "-", so a missing row can be compared and printed like any other.
std::string Code(TdxTreeListNode* n) {
    return n ? n->Strings(cCode) : "-";
}

// Starts from the collapsed sample tree and records each expansion and collapse event. A row is
// logged as "expanding" before the refusal is decided, so a refused row leaves that entry without
// an "expanded" one.
class ExpandTest : public TreeListTest {
protected:
    ExpandTest() {
        BuildSample();
        // bill rows (kind 3) may not expand; every expansion is logged
        grid.OnExpanding.Set([this](TdxTreeList*, TdxTreeListNode* n, bool& allow) {
            log.push_back("expanding " + Code(n));
            if (n->Values(cKind).AsInt() == refuseKind) allow = false;
        });
        grid.OnExpanded.Set(
            [this](TdxTreeList*, TdxTreeListNode* n) { log.push_back("expanded " + Code(n)); });
        // The third argument would let the handler refuse; it is left alone here, so collapsing is
        // never stopped.
        grid.OnCollapsing.Set(
            [this](TdxTreeList*, TdxTreeListNode* n, bool&) { log.push_back("collapsing " + Code(n)); });
        grid.OnCollapsed.Set(
            [this](TdxTreeList*, TdxTreeListNode* n) { log.push_back("collapsed " + Code(n)); });
    }
    // Joins the codes of the rows not hidden under a collapsed one, in display order. A row
    // scrolled out of the window still counts.
    std::string Visible() const {
        std::string s;
        for (TdxTreeListNode* n : grid.VisibleNodes())
            s += (s.empty() ? "" : " ") + Code(n);
        return s;
    }
    std::vector<std::string> log;
    // The handler reads this at each call, so a test can set it after construction. No sample row
    // has kind -1, so by default every expansion is allowed; 1 refuses A and B.
    int refuseKind = -1;
};

TEST_F(ExpandTest, ExpandingOneLevelAsksOnceAndShowsTheChildren) {
    EXPECT_EQ(Visible(), "R");
    R->Expand(false);
    R->Expand(false);  // already expanded
    b1->Expand(false); // no children: nothing to expand
    // One pair of entries for three calls: a row that is already expanded or has no children does
    // not reach the handlers.
    EXPECT_EQ(log, (std::vector<std::string>{"expanding R", "expanded R"}));
    EXPECT_EQ(Visible(), "R A B");
    EXPECT_FALSE(b1->Expanded());
}

TEST_F(ExpandTest, ARefusedRowStaysCollapsedWhileTheRecursionGoesOn) {
    refuseKind = 1;
    // Without a child a1 would have nothing to expand and would not be asked.
    Row(a1, "w"); // a1 (kind 3) now has a child
    R->Expand(true);
    EXPECT_TRUE(R->Expanded());
    EXPECT_FALSE(A->Expanded());
    EXPECT_FALSE(B->Expanded());
    EXPECT_TRUE(a1->Expanded()); // below a refused row, still asked and expanded
    // a1 is expanded, yet neither it nor w shows, because A above them stayed collapsed.
    EXPECT_EQ(Visible(), "R A B");
    // Rows are asked from the top down, and the children of the refused A come before B. The
    // childless rows a2, w and b1 are missing.
    EXPECT_EQ(log, (std::vector<std::string>{"expanding R", "expanded R", "expanding A", "expanding a1",
                                             "expanded a1", "expanding B"}));
}

TEST_F(ExpandTest, CollapsingRecursivelyAndFullExpand) {
    grid.FullExpand();
    EXPECT_EQ(Visible(), "R A a1 a2 B b1");
    // Drops the entries made by FullExpand, so that what follows records the collapse alone.
    log.clear();
    A->Collapse(true);
    // The recursion reaches a1 and a2 too, but without children they have nothing to collapse.
    EXPECT_EQ(log, (std::vector<std::string>{"collapsing A", "collapsed A"}));
    EXPECT_EQ(Visible(), "R A B b1");
    grid.FullCollapse();
    EXPECT_EQ(Visible(), "R");
}

TEST_F(ExpandTest, AHandlerThatDeletesTheRowStopsItsExpansion) {
    // Deletes A from inside its own expansion event. The recursion must not touch A or its
    // children after the handler returns and still has to go on to B, which is why b1 shows up at
    // the end.
    grid.OnExpanding.Set([](TdxTreeList*, TdxTreeListNode* n, bool&) {
        if (n->Strings(cCode) == "A") n->Delete();
    });
    R->Expand(true);
    EXPECT_EQ(Visible(), "R B b1");
}

TEST_F(ExpandTest, MakeVisibleExpandsTheAncestors) {
    b1->MakeVisible();
    // Only the ancestors of b1, R and B, are expanded. A is shown as a child of R but stays
    // collapsed.
    EXPECT_EQ(Visible(), "R A B b1");
    EXPECT_TRUE(b1->IsVisible());
    EXPECT_FALSE(a1->IsVisible());
}

TEST_F(ExpandTest, MakeVisibleStopsAtARefusal) {
    refuseKind = 1;
    // R may expand, B refuses. The walk ends there with B visible and b1 still hidden.
    b1->MakeVisible();
    EXPECT_FALSE(b1->IsVisible());
    EXPECT_EQ(Visible(), "R A B");
}

class GeometryTest : public ExpandTest {
protected:
    GeometryTest() {
        // Row number i, counted from 0, covers y from 20 + 20 * i up to but not including 40 + 20
        // * i, so the six rows end at y 139.
        grid.FullExpand(); // rows: R A a1 a2 B b1, 20 px each below a 20 px header
    }
};

TEST_F(GeometryTest, GetNodeAtFindsTheRowUnderThePoint) {
    // The points sit on both sides of each edge: y 19 is still header, 20 to 39 is R, and 40 is
    // already A. For b1, (125 - 20) / 20 gives row 5, while 140 lies just below the last row. An x
    // left of the grid finds nothing.
    const struct {
        int x, y;
        const char* row;
    } cases[] = {{5, 0, "-"},      {5, 19, "-"},   {5, 20, "R"},  {5, 39, "R"}, {5, 40, "A"},
                 {300, 125, "b1"}, {5, 139, "b1"}, {5, 140, "-"}, {-1, 50, "-"}};
    for (const auto& c : cases)
        EXPECT_EQ(Code(grid.GetNodeAt(c.x, c.y)), c.row) << c.x << "," << c.y;
    grid.ShowHeader = false;
    EXPECT_EQ(Code(grid.GetNodeAt(0, 0)), "R");
    // Without the header the rows start at y 0, so a2, row number 3, begins at 3 * 20.
    EXPECT_EQ(grid.NodeTop(a2), 60);
}

TEST_F(GeometryTest, GetNodeAtFollowsCollapsingAndScrolling) {
    // The visible rows are now R, A, B and b1, which puts B at y 60.
    A->Collapse(false);
    EXPECT_EQ(Code(grid.GetNodeAt(0, 60)), "B");
    // -1 means that the row has no place in the window: here because it is hidden under A, further
    // down because R is scrolled off above the top row.
    EXPECT_EQ(grid.NodeTop(a1), -1);
    grid.SetTopVisibleNode(B);
    EXPECT_EQ(Code(grid.GetNodeAt(0, 20)), "B");
    EXPECT_EQ(grid.NodeTop(R), -1);
    R->MakeVisible(); // above the window: becomes the top row
    EXPECT_EQ(grid.TopVisibleNode(), R);
    grid.ClientHeight = 20 + 2 * 20; // two rows fit
    // b1 is row 3 and two rows fit, so the view scrolls just far enough to make it the last one:
    // row 3 - 2 + 1 = 2, which is B, comes to the top.
    b1->MakeVisible();
    EXPECT_EQ(grid.TopVisibleNode(), B);
    B->Delete(); // the top row goes: the view starts at the first row again
    EXPECT_EQ(grid.TopVisibleNode(), R);
}

// Scrolling a row into view walks only the window and the rows above the row: for every top
// row, every row and every window height it scrolls as the list of all visible rows says.
TEST_F(GeometryTest, MakeVisibleScrollsAsTheListOfVisibleRowsSays) {
    Row(a1, "w1");
    Row(a1, "w2");
    Row(B, "b2");
    grid.FullExpand();
    // Leaves R, A, B, b1 and b2 visible. The rows below A, including the expanded a1, are hidden,
    // and the scrolling must not count them.
    A->Collapse(false);
    // Taken once for all passes: the rows in it are visible already, so MakeVisible expands
    // nothing and the list stays true.
    const std::vector<TdxTreeListNode*> rows = grid.VisibleNodes();
    for (int fit : {0, 1, 2, 3, 10})
        for (TdxTreeListNode* top : rows)
            for (TdxTreeListNode* node : rows) {
                // With fit 0 the client height is 0, so no window size is known; the view may then
                // move up to a row but not down.
                grid.ClientHeight = fit ? 20 + fit * 20 : 0;
                // Sets the starting point anew for each combination, so that the scrolling of one
                // pass does not carry over to the next.
                grid.SetTopVisibleNode(top);
                const auto pos = std::find(rows.begin(), rows.end(), node) - rows.begin();
                const auto topPos = std::find(rows.begin(), rows.end(), top) - rows.begin();
                // The view stays put unless the row lies outside it. Example: with fit 2, top R
                // (0) and row b1 (3), 3 >= 0 + 2 holds, so rows[3 - 2 + 1] = B is expected on top
                // and b1 below it.
                TdxTreeListNode* expected = top;
                if (pos < topPos)
                    expected = node;
                else if (fit > 0 && pos >= topPos + fit)
                    expected = rows[static_cast<std::size_t>(pos - fit + 1)];
                node->MakeVisible();
                EXPECT_EQ(grid.TopVisibleNode(), expected) << fit << " " << Code(top) << " " << Code(node);
            }
}

// A drag between grids as the tree manager drives it: the source reports that it drags
// while the target decides, and is idle again afterwards.
class DragTest : public TreeListTest {
protected:
    // Below its 20 px header the target shows t0 at y 20 to 39 and t1 at y 40 to 59; the tests aim
    // their drops by these numbers.
    DragTest() : target(nullptr), targetChecker(target) {
        target.CreateColumn();
        target.Add()->SetValues(0, "t0");
        target.Add()->SetValues(0, "t1");
        BuildSample();
        grid.OnStartDrag.Set([this](TdxTreeList* g, void*&) {
            log.push_back(std::string("start dragging=") + (g->Dragging() ? "yes" : "no"));
        });
        grid.OnEndDrag.Set([this](TdxTreeList*, vcl::TComponent* t, int, int) {
            log.push_back(std::string("end ") + (t == &target ? "target" : "none"));
        });
        target.OnDragOver.Set(
            [this](TdxTreeList* g, vcl::TComponent* source, int x, int y, TDragState, bool& accept) {
                // GetNodeAt gives null below the last row, so n is tested before it is read.
                // Asking for grid.Dragging() here makes acceptance depend on the source already
                // being in its drag state.
                TdxTreeListNode* n = g->GetNodeAt(x, y);
                accept = source == &grid && grid.Dragging() && n && n->Strings(0) == "t1";
            });
        target.OnDragDrop.Set([this](TdxTreeList* g, vcl::TComponent*, int x, int y) {
            // No null test is needed here: a drop follows only an accepted drag-over at the same
            // point, and that required a row.
            log.push_back("drop on " + g->GetNodeAt(x, y)->Strings(0));
        });
    }
    ~DragTest() override { targetChecker.ExpectIdle("end of drag test"); }
    // The checker is built from the target, so the target has to be declared first; it is then
    // also destroyed last.
    TdxTreeList target;
    testsupport::GridChecker targetChecker;
    std::vector<std::string> log;
};

TEST_F(DragTest, AcceptedDropRunsTheWholeSequence) {
    EXPECT_TRUE(DragAndDrop(grid, target, 10, 45));
    EXPECT_EQ(log, (std::vector<std::string>{"start dragging=yes", "drop on t1", "end target"}));
    EXPECT_FALSE(grid.Dragging());
}

TEST_F(DragTest, RefusedTargetGetsNoDrop) {
    EXPECT_FALSE(DragAndDrop(grid, target, 10, 25));  // over t0
    EXPECT_FALSE(DragAndDrop(grid, target, 10, 500)); // over no row
    // Even without a drop the source gets its end event, with no target, so it can always clean
    // up.
    EXPECT_EQ(log,
              (std::vector<std::string>{"start dragging=yes", "end none", "start dragging=yes", "end none"}));
}

TEST_F(DragTest, AGridWithoutDragOverHandlerRefuses) {
    TdxTreeList plain(nullptr);
    // Gives y 25 a row to hit, so the refusal comes from the missing handler and not from an empty
    // spot.
    plain.Add();
    EXPECT_FALSE(DragAndDrop(grid, plain, 0, 25));
}

TEST_F(DragTest, FocusChangesDuringADragSeeTheDragState) {
    bool sawDragging = false;
    grid.OnChangeNode.Set(
        [&](TdxTreeList* g, TdxTreeListNode*, TdxTreeListNode*) { sawDragging = g->Dragging(); });
    grid.BeginDrag();
    // The change handler runs inside this call, while the drag begun one line earlier is still
    // open. Changing the focus must not reset that state.
    grid.SetFocusedNode(a1);
    EXPECT_TRUE(sawDragging);
    EXPECT_EQ(grid.State(), TTreeListState::Dragging);
    // A null target ends the drag without a drop and brings the grid back to its normal state.
    grid.EndDrag(nullptr, 0, 0);
    EXPECT_EQ(grid.State(), TTreeListState::Normal);
}

TEST_F(TreeListTest, CustomDrawYieldsWhatTheHandlersDecided) {
    BuildSample();
    auto* qty = grid.Columns(cQty);
    qty->Alignment = TAlignment::taRightJustify;
    a1->SetValues(cQty, "12.5");
    // The handler changes the prepared cell in place, and DrawCell returns what it left: a new
    // colour for kind 3, and for a2 also bold type and no text.
    grid.OnCustomDrawCell.Set([](TdxTreeList*, TCustomDrawCellArgs& a) {
        if (a.Node->Values(cKind).AsInt() == 3 && !a.Selected) a.Color = RGBColor(211, 226, 243);
        if (a.Node->Strings(cCode) == "a2") {
            a.Font.Bold = true;
            a.Text.clear();
        }
    });
    auto plain = grid.DrawCell(a1, qty);
    EXPECT_EQ(plain.Text, "12.5");
    EXPECT_EQ(plain.Color, RGBColor(211, 226, 243));
    EXPECT_EQ(plain.Alignment, TAlignment::taRightJustify);
    EXPECT_FALSE(plain.Font.Bold);
    auto bold = grid.DrawCell(a2, qty);
    EXPECT_TRUE(bold.Font.Bold);
    EXPECT_EQ(bold.Text, "");
    // A is not of kind 3, so the handler leaves it alone and the default background remains.
    EXPECT_EQ(grid.DrawCell(A, qty).Color, clWindow);
}

TEST_F(TreeListTest, SelectedCellsUseTheSelectionColoursOnlyWhileTheGridHasFocus) {
    BuildSample();
    a1->SetSelected(true);
    // Selection, focused row and focused column are three separate settings, and the grid itself
    // must have the focus as well. All of them are set here so that one cell is both selected and
    // focused.
    grid.SetFocusedNode(a1);
    grid.SetFocusedColumnIndex(cName);
    grid.EnterGrid();
    auto focused = grid.DrawCell(a1, grid.Columns(cName));
    EXPECT_TRUE(focused.Selected && focused.Focused);
    EXPECT_EQ(focused.Color, clHighlight);
    EXPECT_EQ(focused.Font.Color, clHighlightText);
    grid.ExitGrid();
    // a1 is still selected; it is drawn like a plain row because the grid has lost the focus and
    // is told to hide the selection then.
    grid.HideSelection = true;
    auto hidden = grid.DrawCell(a1, grid.Columns(cName));
    EXPECT_EQ(hidden.Color, clWindow);
    EXPECT_FALSE(grid.DrawCell(a1, grid.Columns(cQty)).Focused);

    // Without the focus rectangle the current cell keeps the column's colours in its
    // highlighted row.
    grid.EnterGrid();
    grid.HideFocusRect = true;
    const auto current = grid.DrawCell(a1, grid.Columns(cName));
    EXPECT_EQ(current.Color, grid.Columns(cName)->Color);
    EXPECT_EQ(current.Font.Color, grid.Columns(cName)->Font.Color);
    EXPECT_EQ(grid.DrawCell(a1, grid.Columns(cQty)).Color, clHighlight);
}

TEST_F(TreeListTest, ColumnDrawHandlerRunsBeforeTheGrids) {
    BuildSample();
    a1->SetValues(cFlag, "FALSE");
    std::vector<std::string> order;
    // Both handlers work on the same arguments in turn: the text cleared here is already gone when
    // the grid's handler logs it, hence "grid:" with nothing after it.
    grid.Columns(cFlag)->OnCustomDrawCell.Set([&](TdxTreeListColumn*, TCustomDrawCellArgs& a) {
        order.push_back("column");
        if (a.Text == "FALSE") a.Text.clear();
    });
    grid.OnCustomDrawCell.Set(
        [&](TdxTreeList*, TCustomDrawCellArgs& a) { order.push_back("grid:" + a.Text); });
    EXPECT_EQ(grid.DrawCell(a1, grid.Columns(cFlag)).Text, "");
    EXPECT_EQ(order, (std::vector<std::string>{"column", "grid:"}));
}

TEST_F(TreeListTest, KeysClicksAndImagesReachTheirHandlers) {
    BuildSample();
    std::vector<std::string> seen;
    grid.OnKeyDown.Set([&](TdxTreeList*, int& key, TShiftState shift) {
        seen.push_back("key " + std::to_string(key) + (shift & ssCtrl ? "+ctrl" : ""));
        // The key is passed by reference, and setting it to 0 marks it as used up. KeyDown returns
        // what is left, so Return gives 0 while Escape comes back unchanged.
        if (key == VK_RETURN) key = 0;
    });
    grid.OnClick.Set([&](TdxTreeList*) { seen.push_back("click"); });
    grid.OnDblClick.Set([&](TdxTreeList*) { seen.push_back("dblclick"); });
    grid.OnEnter.Set([&](TdxTreeList*) { seen.push_back("enter"); });
    grid.OnExit.Set([&](TdxTreeList*) { seen.push_back("exit"); });
    EXPECT_EQ(grid.KeyDown(VK_RETURN, 0), 0);
    EXPECT_EQ(grid.KeyDown(VK_ESCAPE, ssCtrl), VK_ESCAPE);
    grid.Click();
    grid.DblClick();
    grid.EnterGrid();
    grid.EnterGrid(); // already focused
    grid.ExitGrid();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"key 13", "key 27+ctrl", "click", "dblclick", "enter", "exit"}));
    a1->ImageIndex = 2;
    a1->SelectedIndex = 5;
    // SelectedIndex replaces ImageIndex only while the row has the focus.
    EXPECT_EQ(grid.RowImageIndex(a1), 2);
    grid.SetFocusedNode(a1);
    EXPECT_EQ(grid.RowImageIndex(a1), 5);
    // The handler receives the image already chosen for the row and may change it: 5 for the
    // focused row becomes 15.
    grid.OnGetImageIndex.Set([](TdxTreeList*, TdxTreeListNode*, int& i) { i += 10; });
    EXPECT_EQ(grid.RowImageIndex(a1), 15);
}

} // namespace
} // namespace treelisttest
