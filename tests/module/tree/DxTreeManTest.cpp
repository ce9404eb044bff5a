// The tree-manager base: building the grid from the data tree and routing the grid's events.
#include "tree/DxTreeMan.h"
#include "BillFixture.h"
#include "support/GridChecker.h"

#include <set>
#include <stdexcept>

using namespace quantor;
using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

namespace {

// Writes the item's code into column 0 and records what the grid asked of it.
class RecordingMan : public TDxTreeMan {
public:
    using TDxTreeMan::TDxTreeMan;
    std::set<std::string> Refused;  // codes AcceptNode refuses
    std::string ThrowOn;            // code whose fill raises after writing the cell
    std::vector<std::string> Slots; // handler names in call order
    // Old and new row of each change event. The pointers are compared with the grid's rows, so
    // they are of use only while those rows exist.
    std::vector<std::pair<TdxTreeListNode*, TdxTreeListNode*>> ChangeNodes;

    bool AcceptNode(iodata::TIoMemNode* n) override { return !Refused.count(n->Item()->Code); }
    // The code is written before the throw, so a row whose fill fails can still be recognised in
    // the outline by its text.
    void DoSyncGuiNode(TdxTreeListNode* row, iodata::TIoMemNode* n) override {
        TDxTreeMan::DoSyncGuiNode(row, n);
        row->SetValues(0, n->Item()->Code);
        if (n->Item()->Code == ThrowOn) throw std::runtime_error("fill failed");
    }
    // The event overrides do not call the base class, so Slots shows the routing alone, one entry
    // for each event that arrived.
    void TreeChangeColumn(TdxTreeList*, TdxTreeListNode*, treelist::TdxTreeListColumn*) override {
        Slots.push_back("ChangeColumn");
    }
    void TreeKeyDown(TdxTreeList*, int& key, treelist::TShiftState) override {
        Slots.push_back("KeyDown");
        // Zeroing the key checks the way back too: the grid must return the changed value to
        // whoever sent the key.
        key = 0;
    }
    void TreeKeyPress(TdxTreeList*, char32_t&) override { Slots.push_back("KeyPress"); }
    void TreeEditing(TdxTreeList*, TdxTreeListNode*, bool& allow) override {
        Slots.push_back("Editing");
        // Refusing here makes ShowEditor return false, which shows that the grid honours the flag.
        allow = false;
    }
    void TreeEnter(TdxTreeList*) override { Slots.push_back("Enter"); }
    void TreeExit(TdxTreeList*) override { Slots.push_back("Exit"); }
    void TreeCollapsed(TdxTreeList*, TdxTreeListNode*) override { Slots.push_back("Collapsed"); }
    void TreeExpanded(TdxTreeList*, TdxTreeListNode*) override { Slots.push_back("Expanded"); }
    // The flag is left as it came, so the collapse goes ahead and Collapsed can follow Collapsing.
    void TreeCollapsing(TdxTreeList*, TdxTreeListNode*, bool&) override { Slots.push_back("Collapsing"); }
    void TreeExpanding(TdxTreeList*, TdxTreeListNode*, bool&) override { Slots.push_back("Expanding"); }
    void TreeClick(TdxTreeList*) override { Slots.push_back("Click"); }
    void TreeDblClick(TdxTreeList*) override { Slots.push_back("DblClick"); }
    void TreeChangeNode(TdxTreeList*, TdxTreeListNode* old, TdxTreeListNode* now) override {
        Slots.push_back("ChangeNode");
        ChangeNodes.emplace_back(old, now);
    }
    void TreeCustomDrawCell(TdxTreeList*, treelist::TCustomDrawCellArgs& args) override {
        Slots.push_back("CustomDraw");
        // The text travels back through args, and DrawCell must return it in place of the cell's
        // own.
        args.Text = "drawn";
    }
    void TreeStartDrag(TdxTreeList*, void*&) override { Slots.push_back("StartDrag"); }
    void TreeEndDrag(TdxTreeList*, vcl::TComponent*, int, int) override { Slots.push_back("EndDrag"); }
};

// root
//   A            division
//     A1         bill
//       A1a      norm
//     A2         bill
//   B            division
//     B1         bill
class DxTreeManTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the bill's tree and the grid exist
    // before man takes their addresses. Keep man last: it is then also destroyed before the two
    // objects it points to.
    DxTreeManTest() : grid(nullptr), man(bill.tree.get(), &grid) {
        treetest::AddBillColumns(grid, 3);
        const std::string root = bill.Add("0", 0, "root");
        // Add returns the new item's ID, which serves as the parent for the next call. The second
        // argument is the kind: 1 division, 3 bill item, 5 norm item.
        const std::string a = bill.Add(root, 1, "A");
        const std::string a1 = bill.Add(a, 3, "A1");
        bill.Add(a1, 5, "A1a");
        bill.Add(a, 3, "A2");
        const std::string b = bill.Add(root, 1, "B");
        bill.Add(b, 3, "B1");
        // Loading comes after the last Add so that the tree holds all seven items.
        bill.Load();
    }
    treetest::ProjectBill bill;
    TdxTreeList grid;
    RecordingMan man;
};

TEST_F(DxTreeManTest, BuildsOneRowPerNodeDepthFirstInChildOrder) {
    testsupport::GridChecker checker(grid);
    EXPECT_TRUE(man.FillTree());
    // Each entry is the row's level and the text of column 0; "3:A1a" lies three levels below the
    // root row, which has level 0.
    EXPECT_EQ(treetest::RowOutline(grid, 0),
              (std::vector<std::string>{"0:root", "1:A", "2:A1", "3:A1a", "2:A2", "1:B", "2:B1"}));
    checker.ExpectIdle("after FillTree");
}

TEST_F(DxTreeManTest, RefusedNodeHidesItsWholeSubtree) {
    struct Case {
        std::set<std::string> refused;
        std::vector<std::string> rows;
    };
    // Children of a refused node are not offered on their own: refusing A also drops A1, A1a and
    // A2, though none of them is in the set. Refusing the root leaves no rows.
    const Case cases[] = {
        {{"A"}, {"0:root", "1:B", "2:B1"}},
        {{"A1"}, {"0:root", "1:A", "2:A2", "1:B", "2:B1"}},
        {{"root"}, {}},
        {{"A1a", "B"}, {"0:root", "1:A", "2:A1", "2:A2"}},
    };
    for (const Case& c : cases) {
        // Each case needs its own grid and manager, since a manager that has filled its grid does
        // not build it again.
        TdxTreeList g(nullptr);
        treetest::AddBillColumns(g, 3);
        RecordingMan m(bill.tree.get(), &g);
        m.Refused = c.refused;
        m.FillTree();
        EXPECT_EQ(treetest::RowOutline(g, 0), c.rows) << *c.refused.begin();
    }
}

// Filling calls the change-node handler with no old row and the first row as the new one, although
// the grid's focus stays empty. Code that follows the current row through this event must not
// expect FocusedNode to agree with it yet.
TEST_F(DxTreeManTest, FirstRowGetsTheChangeNodeEventAndIsExpandedOneLevel) {
    man.FillTree();
    ASSERT_EQ(man.ChangeNodes.size(), 1u);
    EXPECT_EQ(man.ChangeNodes[0].first, nullptr);
    EXPECT_EQ(man.ChangeNodes[0].second, grid.Items(0));
    EXPECT_TRUE(grid.Items(0)->Expanded());
    EXPECT_FALSE(grid.Items(0)->Items(0)->Expanded()) << "expanded one level only";
    EXPECT_EQ(grid.FocusedNode(), nullptr) << "the event fires, the focus does not move";
}

TEST_F(DxTreeManTest, SecondFillLeavesTheRowsAsTheyAre) {
    ASSERT_TRUE(man.FillTree());
    // A row the tree knows nothing about: a rebuild would remove it, so its survival shows that
    // the second fill left the grid alone.
    grid.Add()->SetValues(0, std::string("extra"));
    // The first fill recorded its own events; without clearing them the final check would fail.
    man.Slots.clear();
    EXPECT_TRUE(man.FillTree());
    EXPECT_EQ(grid.Count(), 2);
    EXPECT_EQ(grid.Items(1)->Strings(0), "extra");
    EXPECT_TRUE(man.Slots.empty());
}

TEST_F(DxTreeManTest, EmptyTreeClearsTheGridWithoutEvents) {
    iodata::TIoMemTree empty(bill.table);
    TdxTreeList g(nullptr);
    treetest::AddBillColumns(g, 3);
    // Two leftover rows, to show that filling from a tree without nodes still clears the grid.
    g.Add();
    g.Add();
    RecordingMan m(&empty, &g);
    EXPECT_TRUE(m.FillTree()) << "an empty tree that is loaded still fills";
    EXPECT_EQ(g.Count(), 0);
    EXPECT_TRUE(m.ChangeNodes.empty());
    EXPECT_TRUE(m.Slots.empty()) << "nothing expanded, no event";
}

TEST_F(DxTreeManTest, WithoutTreeNothingHappens) {
    grid.Add();
    man.SetTree(nullptr);
    EXPECT_FALSE(man.FillTree());
    // The row added before stays: without a tree the grid is not even cleared.
    EXPECT_EQ(grid.Count(), 1);
    EXPECT_FALSE(grid.OnClick.Assigned()) << "events are hooked only when the grid is built";
}

TEST_F(DxTreeManTest, StaleTreeBuildsRowsButIsNotFilled) {
    // Marks the tree as out of date until it is loaded again. FillTree then still builds the rows
    // but returns false and leaves the first row collapsed.
    bill.tree->RowsRestored({});
    EXPECT_FALSE(man.FillTree());
    EXPECT_EQ(grid.AbsoluteCount(), 7);
    EXPECT_FALSE(grid.Items(0)->Expanded());
    // Not filled: a later build runs again from scratch.
    ASSERT_TRUE(bill.tree->LoadFromTable());
    EXPECT_TRUE(man.FillTree());
    // Seven again and not fourteen: the rows of the unfinished build were replaced. AbsoluteCount
    // counts the rows of all levels.
    EXPECT_EQ(grid.AbsoluteCount(), 7);
}

// An exception while a row is filled does not leave FillTree and does not end the build; the row
// keeps the text written before the throw.
TEST_F(DxTreeManTest, FailingRowStaysAndItsChildrenAreStillAdded) {
    man.ThrowOn = "A1";
    EXPECT_TRUE(man.FillTree());
    EXPECT_EQ(treetest::RowOutline(grid, 0),
              (std::vector<std::string>{"0:root", "1:A", "2:A1", "3:A1a", "2:A2", "1:B", "2:B1"}));
    // A depth above zero would mean that the failure skipped the end of an update and left the
    // grid locked.
    EXPECT_EQ(grid.UpdateDepth(), 0);
}

TEST_F(DxTreeManTest, GridEventsReachTheOverridesNotTheLayoutHandlers) {
    int layoutCalls = 0;
    // These stand for handlers assigned with the form's layout. They are set before FillTree,
    // which must put the manager's own in their place; the counter has to stay at 0.
    grid.OnChangeColumn = [&](TdxTreeList*, TdxTreeListNode*, treelist::TdxTreeListColumn*) {
        ++layoutCalls;
    };
    grid.OnClick = [&](TdxTreeList*) { ++layoutCalls; };
    grid.OnKeyDown = [&](TdxTreeList*, int&, treelist::TShiftState) { ++layoutCalls; };
    man.FillTree();
    TdxTreeListNode* first = grid.Items(0);
    TdxTreeListNode* second = first->Items(0);

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> slots;
    };
    // The cases share one grid and run in this order. Collapse comes before expand because
    // FillTree left the first row expanded, and collapsing a row that is closed already would
    // prove nothing.
    const Case cases[] = {
        {"focus a row", [&] { grid.SetFocusedNode(second); }, {"ChangeNode"}},
        {"change column", [&] { grid.SetFocusedColumnIndex(1); }, {"ChangeColumn"}},
        {"click", [&] { grid.Click(); }, {"Click"}},
        {"double click", [&] { grid.DblClick(); }, {"DblClick"}},
        {"key down", [&] { EXPECT_EQ(grid.KeyDown(40, 0), 0); }, {"KeyDown"}},
        {"key press", [&] { grid.KeyPress(U'a'); }, {"KeyPress"}},
        {"open an editor", [&] { EXPECT_FALSE(grid.ShowEditor()); }, {"Editing"}},
        {"enter and leave",
         [&] {
             grid.EnterGrid();
             grid.ExitGrid();
         },
         {"Enter", "Exit"}},
        {"collapse", [&] { first->Collapse(false); }, {"Collapsing", "Collapsed"}},
        {"expand", [&] { first->Expand(false); }, {"Expanding", "Expanded"}},
        {"draw a cell",
         [&] { EXPECT_EQ(grid.DrawCell(first, grid.Columns(0)).Text, "drawn"); },
         {"CustomDraw"}},
        {"drag",
         [&] {
             grid.BeginDrag();
             grid.EndDrag(nullptr, 0, 0);
         },
         {"StartDrag", "EndDrag"}},
    };
    for (const Case& c : cases) {
        // Clears what the fill or the case before recorded, so each list holds the events of one
        // action.
        man.Slots.clear();
        c.act();
        EXPECT_EQ(man.Slots, c.slots) << c.what;
    }
    EXPECT_EQ(layoutCalls, 0);
}

} // namespace
