// Moving rows (up, down, promote, demote) and dragging them: what each test allows, where a
// move puts the item and its sequence number, and the refusals that keep the tree sound.
#include "PropsFixture.h"

#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace propstest {
namespace {

using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

// The stored record of a seeded item.
std::unique_ptr<iodata::TBQItem> Stored(TBillBuilder& b, const std::string& name) {
    return b.Items().LoadItem(b.ID(name));
}

// Starts a drag of the row of `name` in its grid and asks the grid of `onto` whether the
// rows may land there (the drag is left running: the caller drops or ends it).
bool DragOver(TBillBuilder& b, const std::string& name, const std::string& onto) {
    EXPECT_TRUE(b.Click(b.ID(name)));
    TdxTreeListNode* from = b.RowOf(b.ID(name));
    TdxTreeListNode* to = b.RowOf(b.ID(onto));
    if (!from || !to) return false;
    from->Owner()->BeginDrag();
    to->MakeVisible();
    return to->Owner()->DragOver(from->Owner(), 4, to->Owner()->NodeTop(to) + 2,
                                 treelist::TDragState::dsDragMove);
}

bool Drop(TBillBuilder& b, const std::string& name, const std::string& onto) {
    TdxTreeListNode* from = b.RowOf(b.ID(name));
    TdxTreeListNode* to = b.RowOf(b.ID(onto));
    if (!from || !to) return false;
    to->MakeVisible();
    return treelist::DragAndDrop(*from->Owner(), *to->Owner(), 4, to->Owner()->NodeTop(to) + 2);
}

// ---- the tests the window and the host ask

struct TMoveTestCase {
    const char* Row;
    int Kind; // 0 up, 1 down, 2 promote, 3 demote
    bool Expected;
};

TEST(MoveTests, AnswerWhatTheMoveWouldDoForTheFocusedRow) {
    const TMoveTestCase cases[] = {
        {"root", 0, false},
        {"root", 1, false},
        {"root", 2, false},
        {"root", 3, false},
        {"D1", 0, false},
        {"D1", 1, true},
        {"D2", 0, true},
        {"D2", 1, false},
        {"B1", 0, false},
        {"B2", 0, true},
        {"X1", 1, false},
        {"B1", 1, true},
        {"D1", 2, false}, // a top division cannot become the root's
                          // sibling
        {"B3", 2, true},
        {"N1", 2, true},  // a norm item leaves its work content
        {"N2", 2, false}, // but not its bill item
        {"C1", 2, false},
        {"M1", 2, false},
        {"D2", 3, true},  // under the division before it
        {"B2", 3, false}, // a bill item goes under a division only
        {"N2", 3, false},
        {"B1", 3, false},
    };
    TBillBuilder b;
    b.Open();
    for (const TMoveTestCase& c : cases) {
        ASSERT_TRUE(b.Click(b.ID(c.Row))) << c.Row;
        quantor::TBQTreeMan& man = b.Man();
        const bool answers[] = {man.CanMoveUp(false), man.CanMoveDown(false), man.CanLevelUp(false),
                                man.CanLevelDown(false)};
        EXPECT_EQ(answers[c.Kind], c.Expected) << c.Row << " kind " << c.Kind;
    }
}

TEST(MoveTests, InBiddingStateDivisionsAndBillItemsStayButNormItemsInTheLowerListMove) {
    TBillBuilder b;
    b.Open(true);
    b.Man().SetTenderState(quantor::tsBidding);
    ASSERT_TRUE(b.Click(b.ID("B2")));
    EXPECT_FALSE(b.Man().CanMoveUp(false));
    EXPECT_EQ(b.Module().ExecCommand("MOVEUP", 0, 0), 0);
    ASSERT_TRUE(b.Click(b.ID("C1")));
    // C1 and a promoted N1 side by side in the lower list of B1.
    ASSERT_TRUE(b.Click(b.ID("N1")));
    ASSERT_EQ(b.Module().ExecCommand("MOVELEFT", 0, 0), 1);
    EXPECT_TRUE(b.Man().CanMoveUp(true));
    EXPECT_EQ(b.Module().ExecCommand("MOVEUP", 0, 0), 1);
    EXPECT_EQ(b.Detail().Items(0), b.RowOf(b.ID("N1")));
}

TEST(MoveTests, TheHostIsToldTheMovesOfTheFocusedRowAgainAfterAMove) {
    TBillBuilder b;
    b.Open();
    int flags = -1;
    b.Module().OnMoveStateChanged = [&flags](vcl::TComponent*, int Flags) { flags = Flags; };
    ASSERT_TRUE(b.Click(b.ID("B2")));
    EXPECT_EQ(flags, 1 | 2 | 4); // up, down, promote; not under the bill item before it
    ASSERT_EQ(b.Module().ExecCommand("MOVEUP", 0, 0), 1);
    EXPECT_EQ(flags, 2 | 4); // now the first child
    ASSERT_TRUE(b.Click(b.ID("D2")));
    EXPECT_EQ(flags, 1 | 8);
}

// ---- the moves

TEST(Moves, UpOnAFirstChildAnswersFalseAndLeavesNoStep) {
    TBillBuilder b;
    b.Open();
    ASSERT_TRUE(b.Click(b.ID("B1")));
    const std::string caption = b.Io().UndoCaption();
    const std::vector<std::string> file = FileImage(b.Io());
    EXPECT_FALSE(b.Man().MoveUp(false));
    EXPECT_EQ(b.Module().ExecCommand("MOVEUP", 0, 0), 0);
    EXPECT_EQ(b.Io().UndoCaption(), caption);
    EXPECT_EQ(FileImage(b.Io()), file);
}

TEST(Moves, UpExchangesTheTwoSequenceNumbersExactly) {
    TBillBuilder b;
    // Numbers that are not consecutive: each item gets the other's.
    for (auto [name, seq] : {std::pair{"B1", 7}, std::pair{"B2", 40}, std::pair{"X1", 50}}) {
        auto item = Stored(b, name);
        item->Seq = seq;
        ASSERT_TRUE(b.Items().SaveItem(*item));
    }
    b.Open();
    ASSERT_TRUE(b.Click(b.ID("B2")));
    ASSERT_EQ(b.Module().ExecCommand("MOVEUP", 0, 0), 1);
    EXPECT_EQ(Stored(b, "B2")->Seq, 7);
    EXPECT_EQ(Stored(b, "B1")->Seq, 40);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 节点上移");
    EXPECT_EQ(b.RowOf(b.ID("B2"))->GetNextSibling(), b.RowOf(b.ID("B1")));
    EXPECT_EQ(b.Grid().FocusedNode(), b.RowOf(b.ID("B2")));
    EXPECT_EQ(TreeImage(*b.Man().Tree), FreshTreeImage(b.Items()));
}

TEST(Moves, PromoteGoesRightAfterTheFormerParentAndRenumbersACollision) {
    TBillBuilder b;
    b.Open();
    ASSERT_TRUE(b.Click(b.ID("B3")));
    ASSERT_EQ(b.Module().ExecCommand("MOVELEFT", 0, 0), 1);
    const auto b3 = Stored(b, "B3");
    const auto d2 = Stored(b, "D2");
    EXPECT_EQ(b3->ParentID, b.ID("root"));
    EXPECT_EQ(b3->Seq, d2->Seq + 1);
    EXPECT_EQ(b.RowOf(b.ID("D2"))->GetNextSibling(), b.RowOf(b.ID("B3")));

    // Promoting N1 out of C1 collides with nothing after it; promoting into a row between
    // two numbered siblings renumbers the later one.
    ASSERT_TRUE(b.Click(b.ID("D2")));
    ASSERT_EQ(b.Module().ExecCommand("MOVERIGHT", 0, 0), 1); // D2 under D1, after X1
    ASSERT_TRUE(b.Click(b.ID("B1")));
    ASSERT_EQ(b.Module().ExecCommand("MOVELEFT", 0, 0), 1); // B1 right after D1, before B3
    const auto b1 = Stored(b, "B1");
    EXPECT_EQ(b1->ParentID, b.ID("root"));
    EXPECT_EQ(b1->Seq, Stored(b, "D1")->Seq + 1);
    EXPECT_GT(Stored(b, "B3")->Seq, b1->Seq);
    EXPECT_EQ(TreeImage(*b.Man().Tree), FreshTreeImage(b.Items()));
}

TEST(Moves, DemoteMakesTheLastChildOfThePreviousSiblingNumberedAfterIt) {
    TBillBuilder b;
    b.Open();
    ASSERT_TRUE(b.Click(b.ID("D2")));
    ASSERT_EQ(b.Module().ExecCommand("MOVERIGHT", 0, 0), 1);
    const auto d2 = Stored(b, "D2");
    EXPECT_EQ(d2->ParentID, b.ID("D1"));
    EXPECT_EQ(d2->Seq, Stored(b, "X1")->Seq + 1);
    EXPECT_EQ(b.RowOf(b.ID("D2"))->Parent(), b.RowOf(b.ID("D1")));
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 节点降级");
}

// ---- drag and drop

TEST(Drags, TheRootIsNeverDraggedAndADivisionTakesNotItsSelectedChildAlong) {
    TBillBuilder b;
    b.Open();
    EXPECT_FALSE(DragOver(b, "root", "D2"));
    EXPECT_FALSE(b.Man().DragActive);
    b.Grid().EndDrag(nullptr, 0, 0);

    ASSERT_TRUE(b.Click(b.ID("D1")));
    b.RowOf(b.ID("B1"))->SetSelected(true);
    b.Grid().BeginDrag();
    EXPECT_TRUE(b.Man().DragActive);
    ASSERT_EQ(b.Man().DragNodes.size(), 1u);
    EXPECT_EQ(b.Man().DragNodes.front()->ID(), b.ID("D1"));
    EXPECT_FALSE(b.RowOf(b.ID("B1"))->Selected());
    b.Grid().EndDrag(nullptr, 0, 0);
}

struct TDropCase {
    const char* Dragged;
    const char* Onto;
    bool Accepted;
};

TEST(Drags, TargetsFollowTheKindsAndNeverLieInsideTheDraggedRows) {
    const TDropCase cases[] = {
        {"B2", "B1", true},  {"B3", "D1", true},  {"B1", "D1", false}, // the parent of one row
        {"D1", "B3", false}, {"N2", "B1", true},  {"N2", "D1", false}, // no norm items under divisions
        {"N3", "M1", false},                                           // its own main-material row
        {"D2", "B3", false}, {"D2", "N3", false},                      // rows below the dragged division
        {"C1", "B2", true},  {"C1", "N2", false}, {"X1", "B1", true},
        {"B2", "B2", false}, {"N3", "N3", false}, // the dragged row itself
    };
    for (bool twoGrid : {false, true}) {
        TBillBuilder b;
        b.Open(twoGrid);
        for (const TDropCase& c : cases) {
            if (!b.Click(b.ID(c.Dragged)) || !b.RowOf(b.ID(c.Onto))) continue; // not in view
            TdxTreeList* source = b.RowOf(b.ID(c.Dragged))->Owner();
            TdxTreeList* target = b.RowOf(b.ID(c.Onto))->Owner();
            // Between the two lists only the lower list's norm items and contents go up.
            if (source != target && source != &b.Detail()) continue;
            EXPECT_EQ(DragOver(b, c.Dragged, c.Onto), c.Accepted)
                << c.Dragged << " onto " << c.Onto << (twoGrid ? " (two grids)" : "");
            source->EndDrag(nullptr, 0, 0);
        }
    }
}

TEST(Drags, ANormItemIsNotDroppedOntoItsOwnMainMaterialRowInTheLowerList) {
    TBillBuilder b;
    b.Open(true);
    ASSERT_TRUE(b.Click(b.ID("N3")));
    ASSERT_EQ(b.RowOf(b.ID("M1"))->Owner(), &b.Detail());
    const std::vector<std::string> file = FileImage(b.Io());
    EXPECT_FALSE(DragOver(b, "N3", "M1"));
    b.Detail().EndDrag(nullptr, 0, 0);
    // Dropped anyway (a renderer that does not ask first): nothing moves.
    b.Detail().BeginDrag();
    TdxTreeListNode* m1 = b.RowOf(b.ID("M1"));
    b.Detail().DragDrop(&b.Detail(), 4, b.Detail().NodeTop(m1) + 2);
    b.Detail().EndDrag(nullptr, 0, 0);
    EXPECT_EQ(FileImage(b.Io()), file);
    EXPECT_EQ(TreeImage(*b.Man().Tree), FreshTreeImage(b.Items()));
}

TEST(Drags, BeforeATargetTakesItsNumberAndRenumbersTheRowsAfterIt) {
    TBillBuilder b;
    b.Open();
    const int b1Seq = Stored(b, "B1")->Seq;
    ASSERT_TRUE(b.Click(b.ID("X1")));
    ASSERT_TRUE(Drop(b, "X1", "B1"));
    EXPECT_EQ(Stored(b, "X1")->Seq, b1Seq);
    EXPECT_GT(Stored(b, "B1")->Seq, b1Seq);
    EXPECT_GT(Stored(b, "B2")->Seq, Stored(b, "B1")->Seq);
    EXPECT_EQ(b.RowOf(b.ID("X1"))->GetNextSibling(), b.RowOf(b.ID("B1")));
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 拖动");
    EXPECT_EQ(TreeImage(*b.Man().Tree), FreshTreeImage(b.Items()));
}

TEST(Drags, CtrlDropsADivisionIntoTheTargetDivision) {
    TBillBuilder b;
    b.Open();
    ASSERT_TRUE(b.Click(b.ID("D2")));
    vcl::Application->SetKeyboardState(vcl::ssCtrl);
    const bool dropped = Drop(b, "D2", "D1");
    vcl::Application->SetKeyboardState(0);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(Stored(b, "D2")->ParentID, b.ID("D1"));
    EXPECT_EQ(b.RowOf(b.ID("D2"))->Parent(), b.RowOf(b.ID("D1")));
}

TEST(Drags, ANormItemFromTheLowerListLeavesItsOldBillItemRecalculated) {
    TBillBuilder b;
    b.Open(true);
    ASSERT_TRUE(b.Click(b.ID("N2")));
    ASSERT_EQ(b.RowOf(b.ID("N2"))->Parent(), nullptr) << "N2 should be a top row of the lower list";
    ASSERT_NE(b.Item(b.ID("B2"))->Total, 0.0);
    ASSERT_TRUE(Drop(b, "N2", "B1"));
    EXPECT_EQ(Stored(b, "N2")->ParentID, b.ID("B1"));
    // B2 has nothing left to price.
    EXPECT_EQ(b.Item(b.ID("B2"))->Total, 0.0);
    EXPECT_EQ(Stored(b, "B2")->Total, 0.0);
    EXPECT_EQ(b.Grid().FocusedNode(), b.RowOf(b.ID("B1")));
    ASSERT_NE(b.RowOf(b.ID("N2")), nullptr);
    EXPECT_EQ(b.RowOf(b.ID("N2"))->Owner(), &b.Detail());
    b.CheckGrids("after the drop");
}

// ---- a large move and its undo

TEST(Moves, ADivisionWithAThousandDescendantsMovesAndUndoRestoresEverything) {
    TBillBuilder b;
    // 100 bill items under D1, each with 9 norm items: 1,000 descendants more.
    int seq = 1000;
    for (int i = 0; i < 100; ++i) {
        auto bill = b.Items().NewItem();
        bill->Kind = quantor::ikBQ;
        bill->Name = "清单" + std::to_string(i);
        bill->Quantity = 1 + i;
        bill->ParentID = b.ID("D1");
        bill->Seq = ++seq;
        ASSERT_TRUE(b.Items().SaveItem(*bill));
        for (int j = 0; j < 9; ++j) {
            auto norm = b.Items().NewItem();
            norm->Kind = quantor::ikRation;
            norm->Name = "定额" + std::to_string(j);
            norm->Quantity = 0.5 + j;
            norm->ParentID = bill->ID;
            norm->Seq = j;
            ASSERT_TRUE(b.Items().SaveItem(*norm));
        }
    }
    b.Open();
    ASSERT_TRUE(b.Click(b.ID("D1")));
    const TBillImage before = Image(b);
    ASSERT_EQ(b.Module().ExecCommand("MOVEDOWN", 0, 0), 1);
    EXPECT_EQ(b.RowOf(b.ID("D2"))->GetNextSibling(), b.RowOf(b.ID("D1")));
    EXPECT_EQ(TreeImage(*b.Man().Tree), FreshTreeImage(b.Items()));
    ASSERT_TRUE(b.Io().Undo()) << b.Io().LastError();
    ExpectSameImage(before, Image(b), "after the undo");
}

} // namespace
} // namespace propstest
