/*
 * Checks how the rows of a tree list are added, addressed, moved and deleted, and how its columns
 * are looked up. Tests on the fixture mostly start with BuildSample, which fills the grid with R
 * over A (a1, a2) and B (b1) and sets the row pointers of the same names. Outline() then writes
 * the whole tree in display order with one dot per level, so a single string comparison covers
 * order, nesting and completeness. Row pointers dangle once their row is deleted, so the deletion
 * tests put their questions about such rows to TNodeRef handles taken beforehand.
 */
#include "TreeListFixture.h"

#include "rtl/Error.h"

namespace treelisttest {
namespace {

TEST_F(TreeListTest, AddingRowsKeepsOrderLevelsAndIndexes) {
    BuildSample();
    Row(nullptr, "Z", 0);
    // With no row to go before, InsertChild appends, so x becomes the only child of a1.
    a1->InsertChild(nullptr)->SetValues(cCode, "x");
    A->AddChildFirst()->SetValues(cCode, "a0");
    grid.InsertBefore(B)->SetValues(cCode, "AB");
    // The two top-level calls build on each other: "top" goes before R, the first row at that
    // moment, and AddFirst then goes before "top".
    grid.Insert(grid.TopNode())->SetValues(cCode, "top");
    grid.AddFirst()->SetValues(cCode, "first");
    EXPECT_EQ(Outline(), "first top R .A ..a0 ..a1 ...x ..a2 .AB .B ..b1 Z");
    EXPECT_EQ(grid.TopNode()->Strings(cCode), "first");
    EXPECT_EQ(grid.LastNode()->Strings(cCode), "Z");
    // Index counts siblings only: A is 0, AB is 1 and B is 2 under R.
    EXPECT_EQ(B->Index(), 2);
    // The absolute index counts rows from the top in outline order: first 0, top 1, R 2, A 3, a0
    // 4, a1 5, x 6, a2 7, AB 8, B 9, b1 10.
    EXPECT_EQ(b1->AbsoluteIndex(), 10);
    EXPECT_EQ(A->Items(1), a1);
    // x stands between a1 and a2 in the outline, but as a child of a1 it is no sibling and is
    // passed over.
    EXPECT_EQ(a2->GetPrevSibling(), a1);
    // a2 has no children and no later sibling, so the next row is the sibling after its parent A,
    // which is AB at absolute index 8.
    EXPECT_EQ(a2->GetNext(), grid.AbsoluteItems(8));
    EXPECT_TRUE(b1->HasAsParent(R));
    EXPECT_FALSE(R->HasAsParent(b1));
}

TEST_F(TreeListTest, MisplacedInsertPositionsAreRefused) {
    BuildSample();
    // b1 is a child of B, so it cannot mark a position among the children of A.
    EXPECT_THROW(A->InsertChild(b1), rtl::EPlatformError);
    EXPECT_THROW(grid.Insert(A), rtl::EPlatformError); // not a top-level row
    TdxTreeList other(nullptr);
    other.CreateColumn();
    EXPECT_THROW(grid.InsertBefore(other.Add()), rtl::EPlatformError);
    // The three refused calls must leave no half-inserted row behind, hence the comparison with
    // the untouched sample.
    EXPECT_EQ(Outline(), "R .A ..a1 ..a2 .B ..b1");
}

TEST_F(TreeListTest, CellsAreAddressedByColumnIndexWithinTheGrid) {
    BuildSample();
    // BuildSample gives a1 no name, and a cell without a value reads as empty rather than
    // throwing.
    EXPECT_TRUE(a1->Values(cName).IsEmpty());
    a1->SetValues(cQty, 2.5);
    EXPECT_EQ(a1->Values(cQty).AsFloat(), 2.5);
    EXPECT_EQ(a1->Strings(cKind), "3");
    // Valid indexes run from 0 to ColumnCount() - 1, so the count itself is the first one past the
    // end. The cast marks the result as deliberately unused.
    EXPECT_THROW((void)a1->Values(grid.ColumnCount()), rtl::EPlatformError);
    EXPECT_THROW(a1->SetValues(-1, "x"), rtl::EPlatformError);
    int payload = 7;
    a1->SetData(&payload);
    EXPECT_EQ(a1->Data(), &payload);
}

TEST_F(TreeListTest, DeletingARowTakesItsSubtreeAndEmptiesHandlesToIt) {
    BuildSample();
    // Handles are taken before the delete, because A and a1 may not be touched afterwards.
    TNodeRef refA(A), refA1(a1), refB(B);
    // Two selected rows lie inside the subtree to be deleted and one outside it, so the selection
    // has to shrink from three rows to b1 alone.
    a2->SetSelected(true);
    a1->SetSelected(true);
    b1->SetSelected(true);
    A->Delete();
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refA1);
    EXPECT_EQ(refB.Get(), B);
    EXPECT_EQ(Outline(), "R .B ..b1");
    // A fatal check, because the next line reads the first selected row.
    ASSERT_EQ(grid.SelectionCount(), 1);
    EXPECT_EQ(grid.Selections(0), b1);
    // With A, a1 and a2 gone, B follows R directly and moves from absolute index 4 to 1.
    EXPECT_EQ(B->AbsoluteIndex(), 1);
}

TEST_F(TreeListTest, DeleteChildrenKeepsTheRowItself) {
    BuildSample();
    TNodeRef refA1(a1);
    A->DeleteChildren();
    EXPECT_FALSE(refA1);
    EXPECT_EQ(Outline(), "R .A .B ..b1");
    EXPECT_FALSE(A->HasChildren());
}

TEST_F(TreeListTest, ClearEmptiesEveryHandleAndTheSelection) {
    BuildSample();
    // The vector holds copies of the handles in the braces, so this also shows that a copied
    // handle is emptied along with its row.
    std::vector<TNodeRef> refs{R, A, a1, a2, B, b1};
    b1->SetSelected(true);
    grid.Clear();
    for (const auto& r : refs)
        EXPECT_TRUE(r.Empty());
    EXPECT_EQ(grid.AbsoluteCount(), 0);
    EXPECT_EQ(grid.SelectionCount(), 0);
    EXPECT_EQ(grid.TopNode(), nullptr);
    // Asking an empty grid for a row yields null, in contrast to a bad column index, which throws.
    EXPECT_EQ(grid.AbsoluteItems(0), nullptr);
    BuildSample(); // the grid is usable again
    EXPECT_EQ(Outline(), "R .A ..a1 ..a2 .B ..b1");
}

TEST(TreeListHandles, HandlesOutliveTheirGrid) {
    // Declared outside the block so that the handle is still there after the grid is destroyed.
    TNodeRef ref;
    {
        TdxTreeList grid(nullptr);
        ref = grid.Add()->AddChild();
        EXPECT_TRUE(ref);
    }
    EXPECT_TRUE(ref.Empty());
}

TEST_F(TreeListTest, AHandleToAMovedRowStillReadsTheRow) {
    BuildSample();
    TNodeRef ref(a1);
    // MoveTo relinks the existing row object instead of making a new one, so both the plain
    // pointer and the handle stay valid and only the parent differs.
    ASSERT_TRUE(a1->MoveTo(b1, TNodeAttachMode::natInsert));
    EXPECT_EQ(ref.Get(), a1);
    EXPECT_EQ(a1->Parent(), B);
}

// One move in the sample tree: the row with code `row` goes to `destination` in the given mode.
// `outline` is the full tree expected afterwards, which for a refused move is the unchanged
// sample. `name` becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
struct MoveCase {
    const char* name;
    const char* row;
    const char* destination; // "" for none
    TNodeAttachMode mode;
    bool moved;
    const char* outline;
};

class TreeListMoveTest : public TreeListTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TreeListMoveTest, MovesTheSubtreeOrRefuses) {
    BuildSample();
    const MoveCase& c = GetParam();
    // Searches all rows by code. The sample has no row with an empty code, so a destination of ""
    // gives null, which MoveTo receives as "no destination".
    auto find = [this](const std::string& code) -> TdxTreeListNode* {
        for (int i = 0; i < grid.AbsoluteCount(); ++i)
            if (grid.AbsoluteItems(i)->Strings(cCode) == code) return grid.AbsoluteItems(i);
        return nullptr;
    };
    TdxTreeListNode* row = find(c.row);
    // A mistyped row code in the table stops the case here instead of calling MoveTo through null.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->MoveTo(find(c.destination), c.mode), c.moved);
    EXPECT_EQ(Outline(), c.outline);
}

// In the add modes natAdd and natAddFirst the destination names a sibling: b1 added at a1 lands
// last under A. With no destination, natAdd goes to the top level, so b1 ends the outline without
// a dot. A moved row takes its children along, as when A goes under B and a1 deepens from two dots
// to three. A destination that would put a row inside its own subtree is refused, while a move
// before itself counts as done.
INSTANTIATE_TEST_SUITE_P(
    Modes, TreeListMoveTest,
    ::testing::Values(
        MoveCase{"InsertBeforeSibling", "a2", "a1", TNodeAttachMode::natInsert, true,
                 "R .A ..a2 ..a1 .B ..b1"},
        MoveCase{"InsertBeforeInOtherParent", "a1", "b1", TNodeAttachMode::natInsert, true,
                 "R .A ..a2 .B ..a1 ..b1"},
        MoveCase{"AddChildWithSubtree", "A", "B", TNodeAttachMode::natAddChild, true,
                 "R .B ..b1 ..A ...a1 ...a2"},
        MoveCase{"AddChildFirst", "a2", "B", TNodeAttachMode::natAddChildFirst, true,
                 "R .A ..a1 .B ..a2 ..b1"},
        MoveCase{"AddAsLastSibling", "b1", "a1", TNodeAttachMode::natAdd, true, "R .A ..a1 ..a2 ..b1 .B"},
        MoveCase{"AddFirstSibling", "B", "A", TNodeAttachMode::natAddFirst, true, "R .B ..b1 .A ..a1 ..a2"},
        MoveCase{"AddToTopLevel", "b1", "", TNodeAttachMode::natAdd, true, "R .A ..a1 ..a2 .B b1"},
        MoveCase{"BeforeItselfChangesNothing", "a1", "a1", TNodeAttachMode::natInsert, true,
                 "R .A ..a1 ..a2 .B ..b1"},
        MoveCase{"IntoOwnSubtreeRefused", "A", "a1", TNodeAttachMode::natAddChild, false,
                 "R .A ..a1 ..a2 .B ..b1"},
        MoveCase{"BeforeOwnChildRefused", "A", "a2", TNodeAttachMode::natInsert, false,
                 "R .A ..a1 ..a2 .B ..b1"},
        MoveCase{"UnderItselfRefused", "A", "A", TNodeAttachMode::natAddChild, false,
                 "R .A ..a1 ..a2 .B ..b1"},
        MoveCase{"InsertWithoutDestinationRefused", "a1", "", TNodeAttachMode::natInsert, false,
                 "R .A ..a1 ..a2 .B ..b1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeListTest, ManyRowsDeletedFromTheMiddleKeepIndexesRight) {
    BuildSample();
    for (int i = 0; i < 50; ++i)
        Row(B, "n" + std::to_string(i));
    // delete every second added row while reading indexes in between
    for (int i = 48; i >= 0; i -= 2) {
        // Working from the back keeps the positions of the rows still to be deleted: removing n48
        // shifts n49, but not n46.
        B->Items(i + 1)->Delete(); // b1 is child 0, n<i> is child i+1
        // n49 is never deleted and stays the last row of the grid, so its absolute index must
        // follow the row count after each step. Reading it between deletions would reveal an index
        // that was not brought up to date.
        ASSERT_EQ(B->GetLastChild()->AbsoluteIndex(), grid.AbsoluteCount() - 1);
    }
    // b1 plus 50 added rows less the 25 even-numbered ones. The odd ones n1 to n49 then fill
    // positions 1 to 25.
    EXPECT_EQ(B->Count(), 26);
    EXPECT_EQ(B->Items(1)->Strings(cCode), "n1");
    EXPECT_EQ(B->Items(25)->Index(), 25);
}

TEST_F(TreeListTest, DeepChainIsDeletedAndClearedWithoutRecursion) {
    auto update = grid.LockUpdate(); // the checker then looks once, at the end
    TdxTreeListNode* n = grid.Add();
    // Each pass goes one level down from the top row, which has level 0, so the last row has level
    // 20000.
    for (int i = 0; i < 20000; ++i)
        n = n->AddChild();
    EXPECT_EQ(n->Level(), 20000);
    // A single call removes 20000 nested rows; one stack frame per level would make this depth
    // costly.
    grid.TopNode()->Items(0)->Delete();
    EXPECT_EQ(grid.AbsoluteCount(), 1);
    // n was deleted with the chain, so the first pass has to start from the surviving top row
    // before n can be used again.
    for (int i = 0; i < 20000; ++i)
        n = (i ? n : grid.TopNode())->AddChild();
    grid.Clear();
    EXPECT_EQ(grid.AbsoluteCount(), 0);
}

TEST_F(TreeListTest, ColumnsByIndexNameAndKind) {
    EXPECT_EQ(grid.ColumnCount(), 6);
    EXPECT_EQ(grid.Columns(cName)->Kind(), TColumnKind::Memo);
    EXPECT_EQ(grid.ColumnByName("tlcQty")->Index(), cQty);
    EXPECT_EQ(grid.ColumnByName("nothing"), nullptr);
    EXPECT_NE(grid.ColumnAs<TdxTreeListCheckColumn>(cFlag), nullptr);
    // ColumnAs answers null both for a column of another class and for an index out of range,
    // whereas Columns throws for a bad index.
    EXPECT_EQ(grid.ColumnAs<TdxTreeListCheckColumn>(cName), nullptr);
    EXPECT_EQ(grid.ColumnAs<TdxTreeListCheckColumn>(99), nullptr);
    EXPECT_THROW(grid.Columns(6), rtl::EPlatformError);
    // Fatal, because the next line reads the second element.
    ASSERT_EQ(grid.ColumnsOfKind(TColumnKind::Plain).size(), 2u);
    EXPECT_EQ(grid.ColumnsOfKind(TColumnKind::Plain)[1]->Name, "tlcQty");
    auto* popup = grid.CreateColumn<TdxTreeListPopupColumn>("tlcPopup");
    EXPECT_EQ(popup->Index(), 6);
    EXPECT_EQ(popup->Kind(), TColumnKind::Popup);
    // ColumnAs goes by class and not by Kind: the column reports Popup and is still found as a
    // button column.
    EXPECT_NE(grid.ColumnAs<TdxTreeListButtonColumn>(6), nullptr); // a popup column has a button
}

TEST_F(TreeListTest, CheckColumnReadsItsTexts) {
    BuildSample();
    auto* flag = grid.ColumnAs<TdxTreeListCheckColumn>(cFlag);
    a1->SetValues(cFlag, "True");
    a2->SetValues(cFlag, true);
    b1->SetValues(cFlag, "False");
    EXPECT_TRUE(flag->Checked(*a1));
    EXPECT_TRUE(flag->Checked(*a2)); // a Boolean reads as "True"
    EXPECT_FALSE(flag->Checked(*b1));
    EXPECT_FALSE(flag->Checked(*B)); // empty
}

TEST_F(TreeListTest, ImageColumnMapsValuesToImagesAndDescriptions) {
    BuildSample();
    auto* fee = grid.ColumnAs<TdxTreeListImageColumn>(cFee);
    // The three lists belong together by position, so each pass must add to all of them. Value
    // "15" sits at position 1 and thus gets image 1 and the second description.
    for (auto [img, val, desc] : {std::tuple{"0", "12", "一类"}, {"1", "15", "二类"}, {"x", "-2", ""}}) {
        fee->ImageIndexes.Add(img);
        fee->Values.Add(val);
        fee->Descriptions.Add(desc);
    }
    EXPECT_EQ(fee->DescriptionOf("15"), "二类");
    EXPECT_EQ(fee->ImageIndexOf("15"), 1);
    // -1 has two causes: "-2" is listed but its image text "x" is no number, while "99" on the
    // next line is not listed at all.
    EXPECT_EQ(fee->ImageIndexOf("-2"), -1); // unreadable image index
    EXPECT_EQ(fee->ImageIndexOf("99"), -1);
    // The cell holds a number while the list holds texts; 15 still finds the entry "15".
    a1->SetValues(cFee, 15);
    a2->SetValues(cFee, 99);
    EXPECT_EQ(grid.DrawCell(a1, fee).Text, "15");
    fee->ShowDescription = true;
    EXPECT_EQ(grid.DrawCell(a1, fee).Text, "二类");
    EXPECT_EQ(grid.DrawCell(a2, fee).Text, "99"); // unlisted values show as they are
    fee->ClearEntries();
    EXPECT_EQ(fee->Values.Count(), 0);
}

} // namespace
} // namespace treelisttest
