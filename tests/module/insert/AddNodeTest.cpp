// Adding one row at the current row: divisions, sub-divisions, bill items, work contents and
// pending norm-item rows, in single-list and split layout; the records, data nodes, rows,
// sequence numbers and focus they leave.
#include "module/insert/InsertFixture.h"
#include "support/UndoState.h"

#include <map>

namespace inserttest {
namespace {

// root
//   D1 (1)
//     B1 (3)
//       C1 (4)
//         R1 (5)
//           M1 (8)
//       R2 (5)
//     B2 (3)
//   B4 (3)
class AddBill : public InsertBill {
protected:
    // Saves the items parent first, because a child needs its parent's ID. Seq stays on the bill's
    // running number, which rises with each call, so siblings are numbered in the order they are
    // added here. The grids show nothing until Fill loads the saved items.
    void Build() {
        root = Add("0", 0, "");
        d1 = Add(root, 1, "D1");
        b1 = Add(d1, 3, "B1");
        c1 = Add(b1, 4, "C1");
        r1 = Add(c1, 5, "R1");
        m1 = Add(r1, 8, "M1");
        r2 = Add(b1, 5, "R2");
        b2 = Add(d1, 3, "B2");
        b4 = Add(root, 3, "B4");
        ids = {{"root", root}, {"D1", d1}, {"B1", b1}, {"C1", c1}, {"R1", r1},
               {"M1", m1},     {"R2", r2}, {"B2", b2}, {"B4", b4}};
    }
    // Turns an ID back into its short name, so that expectations can be written as "B1". An ID
    // that Build did not create comes back as "<new>", which keeps a fresh record from passing for
    // an expected neighbour.
    std::string Name(const std::string& id) const {
        if (id.empty()) return "";
        for (const auto& [name, value] : ids)
            if (value == id) return name;
        return "<new>";
    }
    // A null row gives "", the value the case table uses for "no parent row" and "no previous
    // sibling". A row without data has no ID to look up and is reported as pending before IDOf is
    // reached.
    std::string Name(const TdxTreeListNode* row) const {
        if (!row) return "";
        return row->Data() ? Name(IDOf(row)) : "<pending>";
    }
    std::string Name(const iodata::TIoMemNode* node) const { return node ? Name(node->ID()) : ""; }

    std::string root, d1, b1, c1, r1, m1, r2, b2, b4;
    std::map<std::string, std::string> ids;
};

// ---------------------------------------------------------------------------------------
// Each kind at each kind of current row

struct AddCase {
    bool single;
    std::string current;     // the current row (the context row in split mode)
    std::string detailFocus; // split mode: the focused row of the lower list
    int kind;
    bool ok;
    bool pending = false;      // a row waiting for a code, without a record
    std::string grid = "bill"; // the grid that receives the row
    // Names of the expected neighbours, "" for none. Rows and nodes are listed apart because they
    // differ in split layout: a content at the top of the lower list has no parent row, while its
    // node hangs under B1. Pending cases leave the node names empty, as there is no node yet.
    std::string parentRow = {}, prevRow = {};
    std::string parentNode = {}, prevNode = {};
};

// Used by the test framework to name a failing case, for example "split B1/C1 kind 4".
std::ostream& operator<<(std::ostream& os, const AddCase& k) {
    return os << (k.single ? "single " : "split ") << k.current
              << (k.detailFocus.empty() ? "" : "/" + k.detailFocus) << " kind " << k.kind;
}

class AddEachKind : public AddBill, public ::testing::WithParamInterface<AddCase> {};

// Runs one table row: brings up the layout, sets the current row, adds, then compares the grid,
// the memory tree and the table with the expected place. Refused and pending cases leave early,
// since they have no record to look at.
TEST_P(AddEachKind, PutsTheRowWhereItBelongs) {
    const AddCase& k = GetParam();
    Build();
    Fill(k.single);
    // The lower list is filled for B1 alone; the split cases on the root or on D1 run with it
    // empty.
    if (!k.single && k.current == "B1") ShowDetail(b1);
    SetCurrent(ids.at(k.current));
    // The second call moves the focused triple to the lower-list row. That row is a work content
    // or norm item, so the context triple set by the call before stays on the bill item, as it
    // would when a user clicks in the lower list.
    if (!k.detailFocus.empty()) SetCurrent(ids.at(k.detailFocus));
    testsupport::GridChecker billCheck(grid), detailCheck(detail);
    // Counted after the whole setup, so that a difference later can only come from AddNode.
    const int billRows = grid.AbsoluteCount(), detailRows = detail.AbsoluteCount();
    const int records = bill.table->RecordCount();

    ASSERT_EQ(man->AddNode(k.kind, "", false), k.ok);
    billCheck.ExpectIdle("bill grid");
    detailCheck.ExpectIdle("lower list");
    // A refused add must leave nothing half done: no row in either grid, no record, and no waiting
    // row that would block the next add.
    if (!k.ok) {
        EXPECT_EQ(grid.AbsoluteCount(), billRows);
        EXPECT_EQ(detail.AbsoluteCount(), detailRows);
        EXPECT_EQ(bill.table->RecordCount(), records);
        EXPECT_FALSE(man->PendingRow);
        return;
    }
    TdxTreeList& target = k.grid == "bill" ? grid : detail;
    // A pending row is fetched from the manager, not from the focus, so that the focus check below
    // still proves something for it.
    TdxTreeListNode* row = k.pending ? man->PendingRow.Get() : target.FocusedNode();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Owner(), &target);
    EXPECT_EQ(target.FocusedNode(), row);
    EXPECT_TRUE(row->Selected());
    EXPECT_EQ(target.SelectionCount(), 1);
    EXPECT_EQ(Name(row->Parent()), k.parentRow);
    EXPECT_EQ(Name(row->GetPrevSibling()), k.prevRow);
    // Kind 2 exists only as a request. The row and the record both carry kind 1, and what makes it
    // a sub-division is its division parent.
    EXPECT_EQ(row->Strings(c::Kind), std::to_string(k.kind == 2 ? 1 : k.kind));
    if (k.pending) {
        EXPECT_EQ(row->Data(), nullptr);
        EXPECT_EQ(bill.table->RecordCount(), records);
        // The pending cases in the table are of kind 3 or 5, so two labels are enough here.
        EXPECT_EQ(row->Strings(c::KindStr), k.kind == 3 ? "清单" : "定额");
        return;
    }
    auto* node = static_cast<iodata::TIoMemNode*>(row->Data());
    ASSERT_NE(node, nullptr);
    // Row and node must point at each other: the grid reaches the data through Data, the data
    // reaches its row through GridRow.
    EXPECT_EQ(node->GridRow, row);
    EXPECT_EQ(Name(node->Parent()), k.parentNode);
    EXPECT_EQ(Name(node->PrevSibling()), k.prevNode);
    // Read back from the table, because the memory node alone would not show that the record was
    // saved.
    auto stored = bill.table->LoadItem(node->ID());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Kind, k.kind == 2 ? 1 : k.kind);
    EXPECT_EQ(stored->ParentID, node->Parent()->ID());
    // The parent's children stay strictly increasing, in memory and in the table.
    const std::vector<int> seqs = ChildSeqs(node->Parent()->ID());
    for (std::size_t i = 1; i < seqs.size(); ++i)
        EXPECT_LT(seqs[i - 1], seqs[i]) << ::testing::PrintToString(seqs);
    // Numbers raised in memory but not saved would order the rows differently after the next load.
    EXPECT_EQ(StoredSeqs(node->Parent()->ID()), seqs);
}

// Values in order: single list, current row, lower-list focus, kind, accepted, pending, receiving
// grid, parent row, previous row, parent node, previous node. Refused cases stop after the fifth.
// Example: kind 4 with R1 current climbs to the content C1 and lands right after it, so the parent
// is B1 and the previous sibling C1, both as row and as node.
const AddCase kAddCases[] = {
    // divisions: appended under the root, else right after the current row in its division
    // or under the root
    {true, "root", "", 1, true, false, "bill", "root", "B4", "root", "B4"},
    {true, "D1", "", 1, true, false, "bill", "root", "D1", "root", "D1"},
    {true, "B1", "", 1, true, false, "bill", "D1", "B1", "D1", "B1"},
    {true, "B4", "", 1, true, false, "bill", "root", "B4", "root", "B4"},
    {true, "C1", "", 1, false},
    {true, "R1", "", 1, false},
    // sub-divisions: last child of a division
    {true, "D1", "", 2, true, false, "bill", "D1", "B2", "D1", "B2"},
    {true, "root", "", 2, false},
    {true, "B1", "", 2, false},
    // bill items: a row waiting for its code
    {true, "root", "", 3, true, true, "bill", "root", "B4"},
    {true, "D1", "", 3, true, true, "bill", "D1", "B2"},
    {true, "B1", "", 3, true, true, "bill", "D1", "B1"},
    {true, "C1", "", 3, true, true, "bill", "D1", "B1"},
    {true, "R1", "", 3, true, true, "bill", "D1", "B1"},
    {true, "M1", "", 3, true, true, "bill", "D1", "B1"},
    // work contents
    {true, "B1", "", 4, true, false, "bill", "B1", "R2", "B1", "R2"},
    {true, "C1", "", 4, true, false, "bill", "B1", "C1", "B1", "C1"},
    {true, "R1", "", 4, true, false, "bill", "B1", "C1", "B1", "C1"},
    {true, "R2", "", 4, true, false, "bill", "B1", "R2", "B1", "R2"},
    {true, "root", "", 4, false},
    {true, "D1", "", 4, false},
    {true, "M1", "", 4, false},
    // norm items: a row waiting for its code
    {true, "B1", "", 5, true, true, "bill", "B1", "R2"},
    {true, "C1", "", 5, true, true, "bill", "C1", "R1"},
    {true, "R1", "", 5, true, true, "bill", "C1", "R1"},
    {true, "M1", "", 5, true, true, "bill", "C1", "R1"},
    {true, "R2", "", 5, true, true, "bill", "B1", "R2"},
    {true, "root", "", 5, false},
    {true, "D1", "", 5, false},
    // no such kind
    {true, "B1", "", 0, false},
    {true, "B1", "", 6, false},
    // split layout: divisions and bill items in the bill grid, the rest in the lower list
    {false, "root", "", 1, true, false, "bill", "root", "B4", "root", "B4"},
    {false, "B1", "", 1, true, false, "bill", "D1", "B1", "D1", "B1"},
    {false, "D1", "", 2, true, false, "bill", "D1", "B2", "D1", "B2"},
    {false, "B1", "", 3, true, true, "bill", "D1", "B1"},
    {false, "B1", "", 4, true, false, "detail", "", "R2", "B1", "R2"},
    {false, "B1", "C1", 4, true, false, "detail", "", "C1", "B1", "C1"},
    {false, "B1", "R1", 4, true, false, "detail", "", "C1", "B1", "C1"},
    {false, "D1", "", 4, false},
    {false, "B1", "", 5, true, true, "detail", "", "R2"},
    {false, "B1", "C1", 5, true, true, "detail", "C1", "R1"},
    {false, "B1", "R2", 5, true, true, "detail", "", "R2"},
    {false, "D1", "", 5, false},
};

// Each table row runs as a test of its own on a fresh fixture, so no case sees rows added by
// another.
INSTANTIATE_TEST_SUITE_P(Table, AddEachKind, ::testing::ValuesIn(kAddCases));

// ---------------------------------------------------------------------------------------
// Records of the new rows

TEST_F(AddBill, DivisionTakesTheParentsFeeMethodAndChapterKind) {
    Build();
    Fill();
    man->InheritCostSys = true;
    // Set on the loaded item and not saved by the test, so the new division has to take the value
    // from memory.
    bill.Item(d1)->CostSysID = 5;
    int topAdded = 0, changed = 0;
    man->OnTopBranchAdded = [&](TBQTreeMan*) { ++topAdded; };
    man->OnTreeChanged = [&](TBQTreeMan*) { ++changed; };

    // With B1 current the division becomes a child of D1, next to B1. Its parent is therefore D1,
    // which supplies fee method 5, and the callback for top divisions stays silent.
    SetCurrent(b1);
    ASSERT_TRUE(man->AddNode(1, "", false));
    auto inDivision = bill.table->LoadItem(IDOf(grid.FocusedNode()));
    EXPECT_EQ(inDivision->CostSysID, 5);
    EXPECT_EQ(inDivision->CostCalc().GetCostSysID(), 5);
    EXPECT_EQ(inDivision->PosKind, -2);
    EXPECT_EQ(topAdded, 0);
    EXPECT_EQ(changed, 1);
    // The name cell is being edited.
    EXPECT_EQ(grid.FocusedColumnIndex(), c::Name);
    EXPECT_TRUE(grid.Editing());

    // The add before moved the focus to the new row, so D1 has to be made current again. From D1
    // the division goes under the root, which fires the top-division callback and gives PosKind 0
    // where the nested one had -2.
    SetCurrent(d1);
    ASSERT_TRUE(man->AddNode(1, "用户自定义章", true));
    auto chapter = bill.table->LoadItem(IDOf(grid.FocusedNode()));
    EXPECT_EQ(chapter->Name, "用户自定义章");
    EXPECT_EQ(chapter->PosKind, 0);
    EXPECT_EQ(chapter->CostSysID, 0); // the root has no fee method
    EXPECT_EQ(topAdded, 1);
    // A named add is an undo step of its own.
    EXPECT_TRUE(testsupport::UndoStateIs(bill.module, {true, "分部分项 - 增加节点", false, ""}));

    SetCurrent(d1);
    // A sub-division is again a child of D1: it inherits 5 and does not count as a top division,
    // though it does report a tree change, the third after three adds.
    ASSERT_TRUE(man->AddNode(2, "", false));
    EXPECT_EQ(bill.table->LoadItem(IDOf(grid.FocusedNode()))->CostSysID, 5);
    EXPECT_EQ(topAdded, 1);
    EXPECT_EQ(changed, 3);
}

TEST_F(AddBill, BillItemWithoutCodeEntryIsCreatedAtOnce) {
    Build();
    Fill();
    // With code entry off there is nothing to wait for, so AddNode creates the record itself
    // instead of leaving a pending row.
    man->TypeBqCode = false;
    man->InheritCostSys = true;
    // Inheritance is on and the parent has a fee method, yet the new item is expected with 0
    // below: bill items do not take over the division's value.
    bill.Item(d1)->CostSysID = 5;
    SetCurrent(b1);
    ASSERT_TRUE(man->AddNode(3, "", false));
    TdxTreeListNode* row = grid.FocusedNode();
    ASSERT_NE(row, nullptr);
    auto stored = bill.table->LoadItem(IDOf(row));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Kind, 3);
    EXPECT_EQ(stored->Quantity, 1);
    EXPECT_EQ(stored->Code, "");
    EXPECT_EQ(stored->CostSysID, 0);
    EXPECT_EQ(Name(row->GetPrevSibling()), "B1");
    // Right after the current item, not at the end: the new ID stands between B1 and B2, in memory
    // and by number in the table.
    EXPECT_EQ(ChildIDs(d1), (std::vector<std::string>{b1, stored->ID, b2}));
    EXPECT_EQ(StoredSeqs(d1), ChildSeqs(d1));
    EXPECT_FALSE(man->PendingRow);
}

TEST_F(AddBill, RefusedWhileARowWaitsForItsCodeOrInBidding) {
    Build();
    Fill();
    SetCurrent(b1);
    // Leaves a row waiting for its code. While it waits each of the five kinds is refused,
    // including those that B1 would otherwise accept.
    ASSERT_TRUE(man->AddNode(3, "", false));
    for (int kind = 1; kind <= 5; ++kind)
        EXPECT_FALSE(man->AddNode(kind, "", false)) << kind;

    // The waiting row has to go first, otherwise its own refusal would hide whether the bidding
    // state refuses anything.
    man->CancelNewRow();
    man->PendingRow.Reset();
    man->SetTenderState(quantor::tsBidding);
    // The focus was on the cancelled row, so B1 is made current again. In bidding the structure is
    // fixed for kinds 1 to 3, while a work content can still be added.
    SetCurrent(b1);
    for (int kind : {1, 2, 3})
        EXPECT_FALSE(man->AddNode(kind, "", false)) << kind;
    EXPECT_TRUE(man->AddNode(4, "", false));
}

TEST_F(AddBill, WorkContentIsOneUndoStepAndRecordsTheFocusedRows) {
    Build();
    Fill();
    SetCurrent(c1);
    ASSERT_TRUE(man->AddNode(4, "", false));
    // An unnamed content closes its own undo step, unlike the unnamed bill item added further
    // down.
    EXPECT_TRUE(testsupport::UndoStateIs(bill.module, {true, "分部分项 - 增加节点", false, ""}));
    const std::string added = IDOf(grid.FocusedNode());
    EXPECT_EQ(bill.table->LoadItem(added)->Name, "");
    EXPECT_EQ(grid.FocusedNode()->Strings(c::KindStr), "工程内容");
    // An unnamed bill item leaves the undo group to its caller.
    SetCurrent(b1);
    man->TypeBqCode = false;
    ASSERT_TRUE(man->AddNode(3, "", false));
    // Reads the same as before the bill item was added, so that add has closed no step of its own.
    EXPECT_TRUE(testsupport::UndoStateIs(bill.module, {true, "分部分项 - 增加节点", false, ""}));
    // A single Undo is enough to take the content's record away, even with the bill item added
    // after it.
    ASSERT_TRUE(bill.module.Undo());
    EXPECT_EQ(bill.table->LoadItem(added), nullptr);
}

// ---------------------------------------------------------------------------------------
// Work contents and generated rows

class ContentAndFeeRows : public InsertBill {
protected:
    // B's children: a work content (1), the add-fee content (2) and a reduction item (3);
    // without the content when allGenerated.
    void Build(bool allGenerated, bool single = true) {
        // The numbers are given outright so that the tests can name the results: content 1,
        // add-fee content 2, reduction item 3. With allGenerated the ID c1 stays empty and the
        // numbers start at 2. ShowDetail has to follow Fill, which creates the manager and loads
        // the nodes, and SetCurrent comes last because it needs the row.
        root = Add("0", 0, "");
        b = Add(root, 3, "B");
        if (!allGenerated) c1 = Add(b, 4, "", 1);
        f = Add(b, 4, "", 2, iodata::stAddiFee, [](iodata::TBQItem& i) { i.Name = "子目增加费"; });
        Add(f, 5, "ZJF-0", 1, iodata::stAddiFee);
        h = Add(b, 5, "CG-1", 3, iodata::stHeightReduce);
        Fill(single);
        if (!single) ShowDetail(b);
        SetCurrent(b);
    }
    // Finds the added child as the one whose ID is not known from Build, so it is meant for a
    // single add. An empty c1 matches no child and does no harm. Returns an empty ID when nothing
    // was added.
    std::string NewID() const {
        for (const std::string& id : ChildIDs(b))
            if (id != c1 && id != f && id != h) return id;
        return {};
    }
    std::string root, b, c1, f, h;
};

// The content takes the place and number of the add-fee row: 2. That row then moves from 2 to 3
// and the reduction item from 3 to 4, in both memory and table.
TEST_F(ContentAndFeeRows, NewContentGoesBeforeTheGeneratedRowsWhichMoveUp) {
    Build(false);
    ASSERT_TRUE(man->AddNode(4, "", false));
    const std::string added = NewID();
    EXPECT_EQ(ChildIDs(b), (std::vector<std::string>{c1, added, f, h}));
    EXPECT_EQ(RowIDs(RowOf(b)), (std::vector<std::string>{c1, added, f, h}));
    EXPECT_EQ(ChildSeqs(b), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(StoredSeqs(b), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ContentAndFeeRows, WithoutTheKeepFlagsTheContentIsAppended) {
    Build(false);
    // With both flags off the generated rows count as ordinary children, so the content follows
    // the last one and gets 3 + 1 = 4.
    man->KeepAddiFeeLast = man->KeepReduceLast = false;
    ASSERT_TRUE(man->AddNode(4, "", false));
    const std::string added = NewID();
    EXPECT_EQ(ChildIDs(b), (std::vector<std::string>{c1, f, h, added}));
    EXPECT_EQ(RowIDs(RowOf(b)), (std::vector<std::string>{c1, f, h, added}));
    EXPECT_EQ(ChildSeqs(b), (std::vector<int>{1, 2, 3, 4}));
}

// There is no ordinary child to follow, so the content goes to the very front with number 0. The
// generated rows keep 2 and 3, since 0 is already below them.
TEST_F(ContentAndFeeRows, OnlyGeneratedChildrenPutTheContentFirst) {
    Build(true);
    ASSERT_TRUE(man->AddNode(4, "", false));
    const std::string added = NewID();
    EXPECT_EQ(ChildIDs(b), (std::vector<std::string>{added, f, h}));
    EXPECT_EQ(RowIDs(RowOf(b)), (std::vector<std::string>{added, f, h}));
    EXPECT_EQ(ChildSeqs(b), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(bill.table->LoadItem(added)->Seq, 0);
}

TEST_F(ContentAndFeeRows, OnlyGeneratedChildrenPutTheContentFirstInTheLowerList) {
    Build(true, false);
    ASSERT_TRUE(man->AddNode(4, "", false));
    const std::string added = NewID();
    EXPECT_EQ(ChildIDs(b), (std::vector<std::string>{added, f, h}));
    // In split layout B's children are top-level rows of the lower list, so there is no parent row
    // and the order is read from the list itself.
    EXPECT_EQ(RowIDs(nullptr, &detail), (std::vector<std::string>{added, f, h}));
    EXPECT_EQ(detail.FocusedNode(), RowOf(added));
}

TEST_F(ContentAndFeeRows, LoneRowInTheLowerListIsAnnounced) {
    // Builds its own bill item without children instead of calling Build, so that the added
    // content becomes the only row of the lower list.
    root = Add("0", 0, "");
    b = Add(root, 3, "B");
    Fill(false);
    ShowDetail(b);
    SetCurrent(b);
    ASSERT_TRUE(man->AddNode(4, "", false));
    ASSERT_EQ(detail.AbsoluteCount(), 1);
    TdxTreeListNode* row = detail.TopNode();
    EXPECT_EQ(detail.FocusedNode(), row);
    // The lower list's own events are not bound here: this is the manager's announcement.
    EXPECT_EQ(man->FreshChanges(row), 1);
    EXPECT_EQ(man->Changes.back().Grid, &detail);
}

// ---------------------------------------------------------------------------------------
// Focus

TEST_F(AddBill, FocusNodeByIDFocusesTheRowOrTheFirstRow) {
    Build();
    Fill();
    // Another row starts out focused and selected, so the check for one selected row shows that
    // the old selection was dropped. The log is cleared after that to leave these changes out of
    // the count.
    RowOf(b2)->SetFocused(true);
    RowOf(b2)->SetSelected(true);
    man->Changes.clear();

    man->FocusNodeByID(r1);
    TdxTreeListNode* row = RowOf(r1);
    EXPECT_EQ(grid.FocusedNode(), row);
    EXPECT_TRUE(row->Selected());
    EXPECT_EQ(grid.SelectionCount(), 1);
    EXPECT_EQ(man->FreshChanges(row), 1);
    ASSERT_FALSE(man->Changes.empty());
    EXPECT_EQ(man->Changes.back().Grid, &grid);

    // An unknown ID and an empty one both fall back to the first row. FreshChanges counts calls
    // without an old row, so an ordinary focus change away from R1 may be logged without failing
    // the check.
    for (const std::string& id : {std::string("no such"), std::string()}) {
        man->Changes.clear();
        man->FocusNodeByID(id);
        EXPECT_EQ(grid.FocusedNode(), grid.TopNode()) << id;
        EXPECT_EQ(grid.SelectionCount(), 1);
        EXPECT_EQ(man->FreshChanges(grid.TopNode()), 0) << "announced without a focus change";
    }
}

TEST_F(AddBill, FocusNodeByIDOnAnEmptyGridDoesNothing) {
    Build();
    Fill();
    // Leaves neither a row for B1 nor a first row to fall back to. The log is cleared afterwards
    // in case emptying the grid reported a change.
    grid.Clear();
    man->Changes.clear();
    man->FocusNodeByID(b1);
    EXPECT_EQ(grid.FocusedNode(), nullptr);
    EXPECT_TRUE(man->Changes.empty());
}

TEST_F(AddBill, FocusNodeAnnouncesOnlyALoneLowerListRow) {
    Build();
    Fill(false);
    detail.Clear();
    // Binds one row by hand, as ShowDetail would list all children of a node. A lone row must be
    // announced by the manager once, with no old row.
    man->DoSyncGuiNode(detail.Add(), bill.Node(r2));
    man->FocusNode(detail.TopNode());
    EXPECT_EQ(detail.FocusedNode(), detail.TopNode());
    EXPECT_EQ(man->FreshChanges(detail.TopNode()), 1);

    // Now the lower list holds four rows: C1, R1, M1 and R2. C1 is selected beforehand to show
    // that focusing R1 clears it, and this time the manager must make no announcement.
    ShowDetail(b1);
    RowOf(c1)->SetSelected(true);
    man->Changes.clear();
    man->FocusNode(RowOf(r1));
    EXPECT_EQ(detail.FocusedNode(), RowOf(r1));
    EXPECT_EQ(detail.SelectionCount(), 1);
    EXPECT_TRUE(RowOf(r1)->Selected());
    EXPECT_TRUE(man->Changes.empty());
}

} // namespace
} // namespace inserttest
