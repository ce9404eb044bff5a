/*
 * Checks how the grid moves its focused row, keeps its selection and reports changes to observers.
 * Focus set by code asks through the changing event, moves, then fires the changed event; focus
 * moved by a deletion can't be refused and fires only the changed event, with no old row. Inside
 * an update that announcement waits for the end. The FocusLog fixture records these events as
 * text, while the later tests use the plain fixture.
 */
#include "TreeListFixture.h"

#include "rtl/Error.h"

#include <string>
#include <vector>

namespace treelisttest {
namespace {

// A missing row prints as -, so focusing a1 from nothing is logged as changing ->a1: the dash is
// the empty old row, not part of an arrow.
std::string Code(TdxTreeListNode* n) {
    return n ? n->Strings(cCode) : "-";
}

// Records the focus events of a grid as "changing old>new" and "changed old>new".
class FocusLog : public TreeListTest {
protected:
    FocusLog() {
        grid.OnChanging.Set([this](TdxTreeList*, TdxTreeListNode* o, TdxTreeListNode* n, bool& allow) {
            log.push_back("changing " + Code(o) + ">" + Code(n));
            // refuse is empty by default and then matches no row of the sample. Clearing the focus
            // has no new row and is let through.
            if (n && refuse == Code(n)) allow = false;
        });
        grid.OnChangeNode.Set([this](TdxTreeList* sender, TdxTreeListNode* o, TdxTreeListNode* n) {
            EXPECT_EQ(sender->FocusedNode(), n) << "focus must have moved before the changed event";
            log.push_back("changed " + Code(o) + ">" + Code(n));
        });
        BuildSample();
    }
    std::vector<std::string> log;
    std::string refuse;
};

TEST_F(FocusLog, ProgrammaticFocusFiresChangingThenChanged) {
    EXPECT_TRUE(grid.SetFocusedNode(a1));
    a2->SetFocused(true);
    EXPECT_TRUE(grid.SetFocusedNode(a2)); // same row: no events
    a2->SetFocused(false);
    EXPECT_EQ(log, (std::vector<std::string>{"changing ->a1", "changed ->a1", "changing a1>a2",
                                             "changed a1>a2", "changing a2>-", "changed a2>-"}));
    EXPECT_EQ(grid.FocusedNode(), nullptr);
}

TEST_F(FocusLog, ARefusedChangeKeepsTheOldRow) {
    grid.SetFocusedNode(a1);
    refuse = "B";
    // The refusal comes before the move, so the changing event is the last entry and no changed
    // event follows.
    EXPECT_FALSE(grid.SetFocusedNode(B));
    EXPECT_EQ(grid.FocusedNode(), a1);
    EXPECT_TRUE(a1->Focused());
    EXPECT_EQ(log.back(), "changing a1>B");
}

TEST_F(FocusLog, RowOfAnotherGridIsNotFocused) {
    TdxTreeList other(nullptr);
    EXPECT_FALSE(grid.SetFocusedNode(other.Add()));
    EXPECT_TRUE(log.empty());
}

// The pending-row pattern: the handler of the changed event deletes the row that lost
// the focus.
TEST_F(FocusLog, OldRowDeletedInsideTheChangedEvent) {
    TdxTreeListNode* pending = Row(A, "pending");
    grid.SetFocusedNode(pending);
    TNodeRef ref(pending);
    // Takes the place of the recording handler. Both rows are logged first, since o is gone after
    // Delete.
    grid.OnChangeNode.Set([this](TdxTreeList*, TdxTreeListNode* o, TdxTreeListNode* n) {
        log.push_back("changed " + Code(o) + ">" + Code(n));
        if (o && Code(o) == "pending") o->Delete();
    });
    EXPECT_TRUE(grid.SetFocusedNode(b1));
    EXPECT_FALSE(ref);
    EXPECT_EQ(grid.FocusedNode(), b1);
    EXPECT_EQ(Outline(), "R .A ..a1 ..a2 .B ..b1");
    checker.Check("after deletion in the focus event");
}

TEST_F(FocusLog, OldRowDeletedInsideTheChangingEventIsPassedAsGone) {
    grid.SetFocusedNode(a1);
    log.clear();
    grid.OnChanging.Set([this](TdxTreeList*, TdxTreeListNode* o, TdxTreeListNode*, bool&) {
        if (o == a1) {
            grid.BeginUpdate(); // keep the deletion's own focus move quiet
            a1->Delete();
            // Deleting a1 hands the focus to a neighbour; clearing it here leaves no announcement
            // waiting for EndUpdate. The outer move to b1 then reports no old row, as a1 no longer
            // exists.
            grid.SetFocusedNode(nullptr);
            grid.EndUpdate();
        }
    });
    log.clear();
    EXPECT_TRUE(grid.SetFocusedNode(b1));
    EXPECT_EQ(grid.FocusedNode(), b1);
    EXPECT_EQ(log.back(), "changed ->b1");
}

struct DeleteFocusCase {
    const char* name;
    const char* focused;
    const char* deleted;
    const char* newFocus; // "-" for none
};

class FocusDeleteTest : public FocusLog, public ::testing::WithParamInterface<DeleteFocusCase> {};

TEST_P(FocusDeleteTest, DeletingTheFocusedRowMovesTheFocusToANeighbour) {
    const auto& c = GetParam();
    // Returns the first match in pre-order, which is enough as the sample's codes are unique. A
    // case must name rows that exist, as the results are used unchecked.
    auto find = [this](const std::string& code) -> TdxTreeListNode* {
        for (int i = 0; i < grid.AbsoluteCount(); ++i)
            if (Code(grid.AbsoluteItems(i)) == code) return grid.AbsoluteItems(i);
        return nullptr;
    };
    grid.SetFocusedNode(find(c.focused));
    log.clear();
    find(c.deleted)->Delete();
    EXPECT_EQ(Code(grid.FocusedNode()), c.newFocus);
    // Losing the focus to nothing is not announced, nor is a focus that stays.
    if (std::string(c.newFocus) == "-" || std::string(c.newFocus) == c.focused)
        EXPECT_TRUE(log.empty());
    else
        EXPECT_EQ(log, std::vector<std::string>{"changed ->" + std::string(c.newFocus)});
}

// The next sibling comes first, then the row after the parent, then the row before: deleting B
// finds nothing after it and goes back to a2, the last row left in pre-order. With R gone there is
// no row at all.
INSTANTIATE_TEST_SUITE_P(Neighbours, FocusDeleteTest,
                         ::testing::Values(DeleteFocusCase{"NextSibling", "a1", "a1", "a2"},
                                           DeleteFocusCase{"LastChildGoesToParentsNext", "a2", "a2", "B"},
                                           DeleteFocusCase{"AncestorDeleted", "a2", "A", "B"},
                                           DeleteFocusCase{"LastRowGoesBack", "b1", "B", "a2"},
                                           DeleteFocusCase{"EverythingGone", "b1", "R", "-"},
                                           DeleteFocusCase{"OtherRowDeleted", "a1", "b1", "a1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FocusLog, FocusMovedByDeletionInsideAnUpdateIsAnnouncedOnceAtTheEnd) {
    grid.SetFocusedNode(a1);
    log.clear();
    {
        // The guard ends the update at the closing brace, and the announcement comes there. The
        // focus went from a1 to a2 to B, but only the last stop is told.
        auto update = grid.LockUpdate();
        a1->Delete();
        a2->Delete();
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, std::vector<std::string>{"changed ->B"});
}

TEST_F(FocusLog, CodeThatFocusesInsideTheUpdateCancelsTheDeferredAnnouncement) {
    grid.SetFocusedNode(a1);
    log.clear();
    {
        auto update = grid.LockUpdate();
        A->Delete();
        // Deleting A moved the focus to B unannounced, so B is the old row here. These two events
        // replace the waiting one, and nothing more follows when the update ends.
        grid.SetFocusedNode(R);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"changing B>R", "changed B>R"}));
}

TEST_F(FocusLog, ClearDropsTheFocusSilently) {
    grid.SetFocusedNode(b1);
    log.clear();
    grid.Clear();
    EXPECT_EQ(grid.FocusedNode(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(TreeListTest, FocusedColumnFiresColumnChangedWithTheFocusedRow) {
    BuildSample();
    grid.SetFocusedNode(a1);
    std::vector<std::pair<TdxTreeListNode*, int>> seen;
    grid.OnChangeColumn.Set([&](TdxTreeList*, TdxTreeListNode* n, TdxTreeListColumn* c) {
        seen.emplace_back(n, c ? c->Index() : -1);
    });
    grid.SetFocusedColumnIndex(cQty);
    // Same column, so no event; index 99 is ignored too. Four calls give two events, and no column
    // shows as -1.
    grid.SetFocusedColumn(grid.Columns(cQty));
    grid.SetFocusedColumnIndex(99); // out of range: ignored
    grid.SetFocusedColumn(nullptr);
    EXPECT_EQ(seen, (std::vector<std::pair<TdxTreeListNode*, int>>{{a1, cQty}, {a1, -1}}));
}

TEST_F(TreeListTest, SelectionKeepsSelectionOrder) {
    BuildSample();
    b1->SetSelected(true);
    a1->SetSelected(true);
    A->SetSelected(true);
    // Deselecting a1 loses its place: the order goes from b1, a1, A to b1, A, and then to b1, A,
    // a1.
    a1->SetSelected(false);
    a1->SetSelected(true);
    b1->SetSelected(true); // already selected: keeps its place
    EXPECT_EQ(grid.SelectedNodes(), (std::vector<TdxTreeListNode*>{b1, A, a1}));
    EXPECT_EQ(grid.Selections(2), a1);
    grid.ClearSelection();
    EXPECT_EQ(grid.SelectionCount(), 0);
    EXPECT_FALSE(A->Selected());
}

TEST_F(TreeListTest, SingleSelectionReplacesTheSelectedRow) {
    BuildSample();
    grid.MultiSelect = false;
    a1->SetSelected(true);
    b1->SetSelected(true);
    EXPECT_EQ(grid.SelectedNodes(), std::vector<TdxTreeListNode*>{b1});
}

TEST_F(TreeListTest, SelectionAndFocusAreIndependent) {
    BuildSample();
    a1->SetSelected(true);
    grid.SetFocusedNode(b1);
    EXPECT_FALSE(b1->Selected());
    EXPECT_EQ(grid.SelectedNodes(), std::vector<TdxTreeListNode*>{a1});
}

TEST_F(TreeListTest, UpdatesNestAndEndBalanced) {
    struct Counter : ITreeListObserver {
        int begun = 0, ended = 0;
        void UpdateBegun(TdxTreeList&) override { ++begun; }
        void UpdateEnded(TdxTreeList&) override { ++ended; }
    } counter;
    grid.AddObserver(&counter);
    EXPECT_FALSE(grid.EndUpdate()); // unbalanced: refused
    EXPECT_EQ(grid.UpdateDepth(), 0);
    grid.BeginUpdate();
    {
        // Depth goes 1, 2, 1, 0, and the observer hears only the outermost begin and end, so both
        // counters finish at 1.
        auto inner = grid.LockUpdate();
        EXPECT_EQ(grid.UpdateDepth(), 2);
        BuildSample();
        EXPECT_EQ(counter.ended, 0);
    }
    EXPECT_EQ(grid.UpdateDepth(), 1);
    EXPECT_TRUE(grid.EndUpdate());
    EXPECT_EQ(grid.UpdateDepth(), 0);
    EXPECT_EQ(counter.begun, 1);
    EXPECT_EQ(counter.ended, 1);
    // counter is a local and dies before the grid, so it has to be taken off the grid here.
    grid.RemoveObserver(&counter);
}

TEST_F(TreeListTest, UpdateGuardEndsTheUpdateWhenAnExceptionLeaves) {
    try {
        auto update = grid.LockUpdate();
        BuildSample();
        // A has two children, so this throws; unwinding destroys update before the handler runs,
        // which brings the depth back to 0.
        A->Items(5); // out of range
    } catch (const rtl::EPlatformError&) {
    }
    EXPECT_EQ(grid.UpdateDepth(), 0);
}

// Every change reaches the observers in order, also inside an update.
TEST_F(TreeListTest, ObserversSeeEachChangeBetweenTheUpdateBrackets) {
    struct Recorder : ITreeListObserver {
        std::vector<std::string> seen;
        void UpdateBegun(TdxTreeList&) override { seen.push_back("begin"); }
        void UpdateEnded(TdxTreeList&) override { seen.push_back("end"); }
        void NodeInserted(TdxTreeList&, TdxTreeListNode& n) override {
            // A new row has no code yet, so its position identifies it.
            seen.push_back("insert@" + std::to_string(n.AbsoluteIndex()));
        }
        void NodeAboutToBeRemoved(TdxTreeList&, TdxTreeListNode& n) override {
            seen.push_back("remove " + Code(&n));
        }
        // Only the parent and the old index are passed, not the row; its code has to be read in
        // the call before the removal.
        void NodeRemoved(TdxTreeList&, TdxTreeListNode* p, int i) override {
            seen.push_back("removed " + Code(p) + "#" + std::to_string(i));
        }
        void NodeMoved(TdxTreeList&, TdxTreeListNode& n) override { seen.push_back("moved " + Code(&n)); }
        void ValueChanged(TdxTreeList&, TdxTreeListNode& n, int c) override {
            seen.push_back("value " + std::to_string(n.AbsoluteIndex()) + ":" + std::to_string(c));
        }
    } rec;
    BuildSample();
    grid.AddObserver(&rec);
    {
        auto update = grid.LockUpdate();
        // Inserted before a2: in pre-order R, A and a1 take 0 to 2, so the new row is 3, and value
        // 3:2 is that row with column cName. Moving b1 later is one moved entry, not a removal and
        // an insertion.
        TdxTreeListNode* n = A->InsertChild(a2);
        n->SetValues(cName, "x");
        n->SetValues(cName, "x"); // unchanged: not reported
        a1->Delete();
        b1->MoveTo(A, TNodeAttachMode::natAddChildFirst);
    }
    grid.RemoveObserver(&rec);
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"begin", "insert@3", "value 3:2", "remove a1",
                                                  "removed A#0", "moved b1", "end"}));
}

} // namespace
} // namespace treelisttest
