// Deleting rows over a whole opened bill: what goes with what, what stays (the root, generated
// fee rows, divisions and bill items while bidding), the reported IDs, work contents without
// norm items, emptying a node, and that a failed delete leaves file and tree as they were.
#include "../../props/PropsFixture.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "vcl/Keyboard.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using propstest::TBillBuilder;
using treelist::TdxTreeList;

// The IDs OnNodesChanged reported, the module's own handler still told.
struct TReported {
    // One entry per OnNodesChanged call, holding the IDs in reported order, so a test can tell one
    // report from several and look at the last ID.
    std::vector<std::vector<std::string>> Calls;
    // The handler captures this, so the object must stay alive and in place while the manager can
    // report. The earlier handler is called without a check, so the manager must already have one
    // when this is constructed.
    explicit TReported(quantor::TBQTreeMan& man) {
        auto previous = man.OnNodesChanged;
        man.OnNodesChanged = [this, previous](quantor::TBQTreeMan* sender, const rtl::TStringList& ids) {
            std::vector<std::string> call;
            for (int i = 0; i < ids.Count(); ++i)
                call.push_back(ids[i]);
            Calls.push_back(call);
            previous(sender, ids);
        };
    }
};

// Asks the file: LoadItem gives null once the record is gone. InTree asks the memory tree instead.
// The tests use both because a delete has to take the item out of both places.
bool Stored(TBillBuilder& b, const std::string& name) {
    return b.Items().LoadItem(b.ID(name)) != nullptr;
}
bool InTree(TBillBuilder& b, const std::string& name) {
    return b.Module().GetMemTree()->FindNode(b.ID(name)) != nullptr;
}

// Selects the named rows of one grid, the first clicked (focused), the others added.
void Select(TBillBuilder& b, const std::vector<std::string>& names) {
    // names must not be empty, since front() is read at once. A failing ASSERT in this helper
    // marks the test as failed but returns only from the helper, so the caller goes on.
    ASSERT_TRUE(b.Click(b.ID(names.front())));
    // Starts at 1 because the click already selected the first row. RowOf is used without a null
    // check, so the further names need a row at this moment. With two grids, a norm item has one
    // only while its bill item is shown in the lower list.
    for (std::size_t i = 1; i < names.size(); ++i)
        b.RowOf(b.ID(names[i]))->SetSelected(true);
}

// A generated fee row "ZJF-1" under B2.
void AddFeeRow(TBillBuilder& b) {
    // Call this before Open, as both users do, so that the fee row and its fee are in the file
    // when the bill is loaded.
    iodata::TBQItem fee(&b.Items());
    // A generated fee row is a norm-item record that differs by its SubType. Code that looks at
    // Kind alone takes it for an ordinary norm item.
    fee.Kind = quantor::ikRation;
    fee.SubType = iodata::stAddiFee;
    fee.Code = "ZJF-1";
    fee.Name = "子目添加费";
    fee.Quantity = 1;
    b.AddRecord("F1", "B2", fee);
    // N2's fee of that code, which the row sums (without it the roll-up takes the row away).
    std::unique_ptr<iodata::TBQItem> n2 = b.Items().LoadItem(b.ID("N2"));
    // Add returns a reference to the entry inside n2, which is filled in place and reaches the
    // file only with SaveItem below. Its Code must equal the row's "ZJF-1", as that ties the fee
    // to the row.
    iodata::TBQRatAddiFeeItem& f = n2->RatAddiFee().Add();
    f.Code = "ZJF-1";
    f.Name = "子目添加费";
    f.Rate = 10;
    f.LabourRate = 100;
    ASSERT_TRUE(b.Items().SaveItem(*n2));
}

// Runs the four cases in both layouts, with a fresh bill for each run because the delete changes
// it. Records, memory tree, rows, report, undo caption and focus are checked after a single
// DeleteSelected call.
TEST(DeleteNodes, WhatGoesWithTheSelectionInBothLayouts) {
    struct Case {
        const char* what;
        std::vector<std::string> selected;
        // gone has to name the descendants too, since the reported IDs are compared with it as a
        // whole. kept is only a sample of what must survive.
        std::vector<std::string> gone, kept;
        bool topDivisionLine; // the report ends with "1"
    };
    // In the first case N1 is selected itself and also lies below B1. The delete must still handle
    // it once: three IDs are expected (B1, C1, N1), not four.
    const Case cases[] = {
        {"a bill item and one of its norm items",
         {"B1", "N1"},
         {"B1", "C1", "N1"},
         {"D1", "B2", "N2"},
         false},
        {"a norm item inside a division", {"N2"}, {"N2"}, {"B2", "D1"}, false},
        {"a top division", {"D2"}, {"D2", "B3", "N3", "M1"}, {"D1", "root"}, true},
        {"a main-material row alone", {"M1"}, {"M1"}, {"N3"}, false},
    };
    for (bool twoGrid : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (twoGrid ? " (two grids)" : " (classic)"));
            TBillBuilder b;
            b.Open(twoGrid);
            Select(b, k.selected);
            // The grid is taken from the row because in the two-grid layout a norm item belongs to
            // the lower list. It has to be read before the delete, when the row still exists.
            TdxTreeList* grid = b.RowOf(b.ID(k.selected.front()))->Owner();
            // Attached after opening and selecting, so only reports made by the delete are
            // counted.
            TReported reported(b.Man());
            ASSERT_TRUE(b.Man().DeleteSelected(grid));
            b.CheckGrids("after the delete");
            for (const std::string& name : k.gone) {
                EXPECT_FALSE(Stored(b, name)) << name;
                EXPECT_FALSE(InTree(b, name)) << name;
                EXPECT_EQ(b.RowOf(b.ID(name)), nullptr) << name;
            }
            for (const std::string& name : k.kept)
                EXPECT_TRUE(Stored(b, name) && InTree(b, name)) << name;
            // The whole selection makes a single report, however many rows go.
            ASSERT_EQ(reported.Calls.size(), 1u);
            std::vector<std::string> ids = reported.Calls.front();
            // Compares both ways: a missing "1" fails for D2 and an unexpected one fails
            // elsewhere. For D2 the report is four deleted IDs followed by "1", which is removed
            // before the IDs are compared.
            EXPECT_EQ(!ids.empty() && ids.back() == "1", k.topDivisionLine);
            if (k.topDivisionLine) ids.pop_back();
            std::set<std::string> want;
            for (const std::string& name : k.gone)
                want.insert(b.ID(name));
            EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), want);
            // The set above hides repeats: B1, C1, N1, N1 would give the right set of three, but
            // its size of 4 fails here.
            EXPECT_EQ(ids.size(), want.size()) << "an item was reported (deleted) twice";
            EXPECT_EQ(b.Io().UndoCaption().find("删除选择") != std::string::npos, true)
                << b.Io().UndoCaption();
            EXPECT_NE(b.Man().FocusedItem, nullptr) << "the focus was not put on a remaining row";
        }
}

// The refusal depends on the fee row being selected itself. When B2 is selected, the fee row is
// only a descendant and goes along with it.
TEST(DeleteNodes, AGeneratedFeeRowGoesOnlyWithItsBillItem) {
    TBillBuilder b;
    AddFeeRow(b);
    b.Open();
    // Taken before the attempt, so the later comparison holds whatever step was on top after
    // opening.
    const std::string caption = b.Io().UndoCaption();
    Select(b, {"F1"});
    // Drops earlier messages, so the list compared below holds only what the refused delete
    // showed.
    b.Dialogs().Clear();
    EXPECT_FALSE(b.Man().DeleteSelected(&b.Grid()));
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Information),
              std::vector<std::string>{"不能直接删除子目添加费或降效费用"});
    EXPECT_TRUE(Stored(b, "F1") && Stored(b, "N2"));
    EXPECT_EQ(b.Io().UndoCaption(), caption) << "a refused delete left a step";
    // Listed together with another row, the fee row still refuses the whole call.
    Select(b, {"N2", "F1"});
    // N2 comes before the fee row in the selection. The refusal must therefore be decided before
    // anything is deleted, or N2 would already be gone when F1 is reached.
    EXPECT_FALSE(b.Man().DeleteSelected(&b.Grid()));
    EXPECT_TRUE(Stored(b, "N2"));

    Select(b, {"B2"});
    ASSERT_TRUE(b.Man().DeleteSelected(&b.Grid()));
    EXPECT_FALSE(Stored(b, "F1") || Stored(b, "N2") || Stored(b, "B2"));
}

// The last argument of DeleteNodes lifts the refusal shown above. N2 staying proves that only the
// given node goes, not the norm item whose fee it sums.
TEST(DeleteNodes, ForcedTakesAGeneratedFeeRowDirectly) {
    TBillBuilder c;
    AddFeeRow(c);
    c.Open();
    // DeleteNodes is given nodes rather than a selection and runs here inside the caller's
    // command, so the caller has to commit.
    quantor::TBQCommandScope command(c.Man(), "块");
    ASSERT_TRUE(c.Man().DeleteNodes(&c.Grid(), {c.Module().GetMemTree()->FindNode(c.ID("F1"))}, true));
    ASSERT_TRUE(command.Commit());
    EXPECT_FALSE(Stored(c, "F1"));
    EXPECT_TRUE(Stored(c, "N2"));
}

// With D1 selected, the delete goes through its subtree: work contents and norm items go, while
// divisions and bill items keep their records and rows.
TEST(DeleteNodes, WhileBiddingDivisionsAndBillItemsStayAndAreRecalculated) {
    TBillBuilder b;
    b.Open();
    b.Man().TenderState = quantor::tsBidding;
    // The total must be nonzero beforehand, otherwise the zero expected after the delete would
    // prove no recalculation.
    const double before = b.Item(b.ID("B1"))->Total;
    ASSERT_NE(before, 0);
    Select(b, {"D1"});
    ASSERT_TRUE(b.Man().DeleteSelected(&b.Grid()));
    b.CheckGrids("after the delete");
    for (const char* name : {"D1", "B1", "B2", "X1"})
        EXPECT_TRUE(Stored(b, name) && b.RowOf(b.ID(name))) << name;
    for (const char* name : {"C1", "N1", "N2"})
        EXPECT_FALSE(Stored(b, name)) << name;
    EXPECT_EQ(b.Item(b.ID("B1"))->Total, 0) << "the bill item kept the total of its deleted norm items";
    // Line by line the same total, but read from the file: the item in the tree could be right
    // while the saved record still holds the old amount.
    EXPECT_EQ(b.Items().LoadItem(b.ID("B1"))->Total, 0);
}

TEST(DeleteNodes, TheRootNeverGoes) {
    TBillBuilder b(testsupport::TBillKind::Empty);
    b.Open();
    iodata::TIoMemNode* root = b.Module().GetMemTree()->FindNode(b.ID("root"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(b.Click(b.ID("root")));
    EXPECT_FALSE(b.Man().CanDelete(&b.Grid()));
    quantor::TBQCommandScope command(b.Man(), "删除选择");
    // The root is passed over without an error, so the call returns true. This differs from a
    // selected fee row, which makes DeleteSelected return false.
    EXPECT_TRUE(b.Man().DeleteNodes(&b.Grid(), {root}, false));
    command.Commit();
    EXPECT_TRUE(Stored(b, "root") && InTree(b, "root"));
    EXPECT_EQ(b.Man().GetRootDxNode(), b.RowOf(b.ID("root")));
    // Needed beside the comparison above: if the root's row were lost, both sides there could be
    // null and still be equal.
    EXPECT_NE(b.Man().GetRootDxNode(), nullptr);
    b.CheckGrids("after the refused root");
}

// A pending row has no record yet, so deleting it must leave the file and the undo list alone and
// only put the focus on the row above.
TEST(DeleteNodes, ThePendingRowOnlyMovesTheFocusUp) {
    TBillBuilder b;
    b.Open();
    ASSERT_TRUE(b.Click(b.ID("B1")));
    b.Module().MainForm()->btnInsert->DoPopup();
    b.PressHostKey('Q', vcl::ssCtrl);
    treelist::TdxTreeListNode* pending = b.Man().PendingRow.Get();
    ASSERT_NE(pending, nullptr);
    // Read before the delete, because the pending row is gone afterwards and can no longer be
    // asked for its neighbour.
    treelist::TdxTreeListNode* above = pending->GetPrev();
    const std::size_t records = propstest::FileImage(b.Io()).size();
    const std::string caption = b.Io().UndoCaption();
    EXPECT_TRUE(b.Man().DeleteSelected(&b.Grid()));
    EXPECT_FALSE(b.Man().PendingRow);
    EXPECT_EQ(b.Grid().FocusedNode(), above);
    // The same number of records and the same caption show that dropping the pending row wrote
    // nothing and left no step.
    EXPECT_EQ(propstest::FileImage(b.Io()).size(), records);
    EXPECT_EQ(b.Io().UndoCaption(), caption);
}

TEST(DeleteNodes, EachGridDeletesOnlyItsOwnSelection) {
    TBillBuilder b;
    b.Open(true);
    ASSERT_TRUE(b.Click(b.ID("N2"))); // through B2, selected in the bill grid
    ASSERT_EQ(b.RowOf(b.ID("N2"))->Owner(), &b.Detail());
    // B2 is still selected in the bill grid at this point. DeleteSelected must read only the grid
    // it is given, or B2 would go together with N2.
    ASSERT_TRUE(b.Man().DeleteSelected(&b.Detail()));
    b.CheckGrids("after the lower list's delete");
    EXPECT_FALSE(Stored(b, "N2"));
    EXPECT_TRUE(Stored(b, "B2")) << "the bill grid's selection went with the lower list's";
    ASSERT_TRUE(b.Click(b.ID("B3")));
    // Makes sure N3 has a row in the lower list, so that finding none at the end means the delete
    // in the bill grid removed it.
    ASSERT_NE(b.RowOf(b.ID("N3")), nullptr);
    ASSERT_TRUE(b.Man().DeleteSelected(&b.Grid()));
    b.CheckGrids("after the bill grid's delete");
    EXPECT_FALSE(Stored(b, "B3") || Stored(b, "N3") || Stored(b, "M1"));
    EXPECT_EQ(b.RowOf(b.ID("N3")), nullptr);
}

// A work content is removed when no norm item lies below it. C2 and C3 qualify; C1 holds N1 and
// stays, although it shares its bill item with C2.
TEST(DeleteNodes, WorkContentsWithoutNormItems) {
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "answered Yes" : "answered No");
        TBillBuilder b;
        iodata::TBQItem c(&b.Items());
        c.Kind = quantor::ikContent;
        c.Name = "清理";
        b.AddRecord("C2", "B1", c); // beside C1, which holds N1
        c.Name = "运输";
        b.AddRecord("C3", "B3", c);
        b.Open();
        const std::vector<std::string> file = propstest::FileImage(b.Io());
        // The answer must be queued before the call, because DelOtioseContents asks its question
        // while it runs. Its result then follows the answer: true for Yes, false for No.
        b.Dialogs().QueueAnswer(answer ? common::mrYes : common::mrNo);
        EXPECT_EQ(b.Man().DelOtioseContents(&b.Grid()), answer);
        if (!answer) {
            // After No the whole file image is compared, so a changed record would show as well as
            // a missing one.
            EXPECT_EQ(propstest::FileImage(b.Io()), file);
            continue;
        }
        b.CheckGrids("after the removal");
        EXPECT_FALSE(Stored(b, "C2") || Stored(b, "C3"));
        EXPECT_TRUE(Stored(b, "C1") && Stored(b, "N1"));
        EXPECT_NE(b.Io().UndoCaption().find("删除未套价工程内容"), std::string::npos);
    }
}

// A division with 1,000 descendants goes in one step and comes back whole with one undo.
TEST(DeleteNodes, ALargeDivisionGoesAndUndoBringsBackFileTreeAndGrids) {
    for (bool twoGrid : {false, true}) {
        SCOPED_TRACE(twoGrid ? "two grids" : "classic");
        TBillBuilder b;
        iodata::TBQItem d(&b.Items());
        d.Kind = quantor::ikBranch;
        d.Name = "大分部";
        b.AddRecord("DL", "root", d);
        // Each pass adds one bill item, one work content and two norm items, so 250 passes give
        // 250 * 4 = 1,000 descendants, with DL itself on top.
        for (int i = 0; i < 250; ++i) {
            const std::string n = std::to_string(i);
            iodata::TBQItem q(&b.Items());
            q.Kind = quantor::ikBQ;
            q.Name = "清单" + n;
            q.Quantity = 10;
            b.AddRecord("Q" + n, "DL", q);
            iodata::TBQItem c(&b.Items());
            c.Kind = quantor::ikContent;
            c.Name = "内容" + n;
            b.AddRecord("K" + n, "Q" + n, c);
            for (int j = 0; j < 2; ++j) {
                iodata::TBQItem r(&b.Items());
                r.Kind = quantor::ikRation;
                r.Code = "A1-1";
                r.Quantity = 0.1 * (j + 1);
                // The amount runs from 100 to 349 with i, and the quantity is 0.1 or 0.2, so a
                // record brought back in the wrong place differs from the one expected there.
                r.CostCalc().Labour = 100 + i;
                b.AddRecord("R" + n + "_" + std::to_string(j), "K" + n, r);
            }
        }
        b.Open(twoGrid);
        ASSERT_TRUE(b.Click(b.ID("DL")));
        const propstest::TBillImage before = propstest::Image(b);
        ASSERT_TRUE(b.Man().DeleteSelected(&b.Grid()));
        b.CheckGrids("after the delete");
        // DL is the top of the deleted subtree and R249_1 the last record added to it, so the two
        // ends stand for the rest.
        EXPECT_FALSE(InTree(b, "DL") || InTree(b, "R249_1"));
        const propstest::TBillImage after = propstest::Image(b);
        ASSERT_TRUE(b.Io().Undo()) << b.Io().LastError();
        b.CheckGrids("after undo");
        propstest::ExpectSameImage(before, propstest::Image(b), "after undo");
        ASSERT_TRUE(b.Io().Redo()) << b.Io().LastError();
        // Redo is held against the image taken right after the delete, so it must reach exactly
        // the state the command itself produced.
        propstest::ExpectSameImage(after, propstest::Image(b), "after redo");
    }
}

// Three separate bills show the possible outcomes: everything below the node goes, a veto keeps
// everything, or a write failure brings everything back.
TEST(DeleteChildren, EmptiesTheNodeOrNothing) {
    // Emptied: the node stays, its rows and records go, the recalculation list loses them.
    {
        TBillBuilder b;
        b.Open();
        iodata::TIoMemNode* b1 = b.Module().GetMemTree()->FindNode(b.ID("B1"));
        iodata::TIoMemNode* n1 = b.Module().GetMemTree()->FindNode(b.ID("N1"));
        b.Man().OnBeforeRationChange = [](iodata::TBQItem*, bool& allow) { allow = true; };
        // n1 is a raw pointer to a node about to be deleted. DeleteChildren must take it out of
        // the list, or the caller would recalculate a node that no longer exists: {n1, b1} becomes
        // {b1}.
        quantor::TNodeList recalc{n1, b1};
        quantor::TBQCommandScope command(b.Man(), "直接输入");
        ASSERT_TRUE(b.Man().DeleteChildren(b1, recalc));
        ASSERT_TRUE(command.Commit());
        EXPECT_EQ(recalc, quantor::TNodeList{b1});
        EXPECT_FALSE(b1->HasChildren());
        EXPECT_FALSE(Stored(b, "C1") || Stored(b, "N1"));
        EXPECT_TRUE(Stored(b, "B1"));
        EXPECT_EQ(b.RowOf(b.ID("B1"))->Count(), 0);
        b.CheckGrids("after emptying");
    }
    // The resource-usage side keeps a norm item: nothing goes.
    {
        TBillBuilder b;
        b.Open();
        b.Man().OnBeforeRationChange = [](iodata::TBQItem*, bool& allow) { allow = false; };
        iodata::TIoMemNode* b1 = b.Module().GetMemTree()->FindNode(b.ID("B1"));
        quantor::TNodeList recalc;
        quantor::TBQCommandScope command(b.Man(), "直接输入");
        // Only the norm item is asked about, but C1 above it must stay too: one veto stops the
        // call before anything has gone.
        EXPECT_FALSE(b.Man().DeleteChildren(b1, recalc));
        command.Commit();
        EXPECT_TRUE(Stored(b, "C1") && Stored(b, "N1") && InTree(b, "N1"));
    }
    // The file refuses the deletes: the command fails, file and tree stay whole.
    {
        TBillBuilder b;
        b.Open();
        b.Man().OnBeforeRationChange = [](iodata::TBQItem*, bool& allow) { allow = true; };
        const std::vector<std::string> file = propstest::FileImage(b.Io());
        iodata::TIoMemNode* b1 = b.Module().GetMemTree()->FindNode(b.ID("B1"));
        quantor::TNodeList recalc;
        b.Dialogs().Clear();
        {
            quantor::TBQCommandScope command(b.Man(), "直接输入");
            // The failure is set up after the scope is open and the file image taken, so it
            // strikes the delete and not the preparation.
            b.Vfs().FailWrite(1, true);
            b.Man().DeleteChildren(b1, recalc); // the file refuses now or at the commit
            // Whether the refusal comes during the delete or only here, the commit must report it.
            // The inner block also ends the command before the checks begin.
            EXPECT_FALSE(command.Commit());
        }
        // The checks below read the file again, so the set failure is lifted first.
        b.Vfs().Reset();
        EXPECT_EQ(propstest::FileImage(b.Io()), file);
        // Compares the tree in memory with one built anew from the records. A node dropped from
        // the tree but restored in the file would show up here.
        EXPECT_EQ(propstest::TreeImage(*b.Module().GetMemTree()), propstest::FreshTreeImage(b.Items()));
        EXPECT_TRUE(InTree(b, "N1") && b.RowOf(b.ID("N1")));
        EXPECT_FALSE(b.Dialogs().Texts(common::TMsgKind::Error).empty());
        b.CheckGrids("after the failed delete");
    }
}

// The window asks first (the bidding text while bidding) and asks nothing where deleting is
// not allowed.
TEST(DeleteCommand, TheWindowAsksBeforeDeleting) {
    TBillBuilder b;
    b.Open();
    quantor::TBQMainForm* form = b.Module().MainForm();
    ASSERT_TRUE(b.Click(b.ID("N2")));
    b.Dialogs().Clear();
    b.Dialogs().QueueAnswer(common::mrNo);
    form->DeleteSelected(&b.Grid());
    EXPECT_TRUE(Stored(b, "N2"));
    b.Dialogs().QueueAnswer(common::mrYes);
    // The shortcut takes the same way as the direct call above: it asks the same question and
    // deletes after Yes.
    b.PressHostKey(vcl::VK_DELETE, vcl::ssCtrl);
    EXPECT_FALSE(Stored(b, "N2"));
    std::vector<std::string> asked;
    for (const auto& entry : b.Dialogs().Log())
        asked.push_back(entry.Text);
    EXPECT_EQ(asked, (std::vector<std::string>{"确定要删除当前选中的所有节点吗？",
                                               "确定要删除当前选中的所有节点吗？"}));

    // The manager and the window are both told of the state: the manager decides what may go, and
    // the window's question changes with it.
    b.Man().SetTenderState(quantor::tsBidding);
    form->SetTenderState(2);
    ASSERT_TRUE(b.Click(b.ID("B1")));
    b.Dialogs().Clear();
    form->DeleteSelected(&b.Grid()); // a bill item may not go while bidding: nothing asked
    EXPECT_TRUE(b.Dialogs().Log().empty());
    ASSERT_TRUE(b.Click(b.ID("N1")));
    b.Dialogs().QueueAnswer(common::mrYes);
    form->DeleteSelected(&b.Grid());
    // Exactly one question since the log was cleared, so the refused bill item added none before
    // N1 was asked about.
    ASSERT_EQ(b.Dialogs().Log().size(), 1u);
    EXPECT_NE(b.Dialogs().Log().front().Text.find("投标"), std::string::npos);
    EXPECT_FALSE(Stored(b, "N1"));
}

// Ctrl+Delete acts in the grid last clicked: in the lower list only its rows go.
TEST(DeleteCommand, CtrlDeleteDeletesInTheLowerListAfterItWasClicked) {
    TBillBuilder b;
    b.Open(true);
    ASSERT_TRUE(b.Click(b.ID("N2")));
    b.Detail().Click(); // the click event reports the grid active
    // Checked before the key is pressed, because the shortcut works on the active list. If the
    // bill grid were still active, B2 would be deleted instead of N2.
    ASSERT_EQ(b.Module().MainForm()->GetActiveList(), &b.Detail());
    b.Dialogs().QueueAnswer(common::mrYes);
    b.PressHostKey(vcl::VK_DELETE, vcl::ssCtrl);
    EXPECT_FALSE(Stored(b, "N2"));
    EXPECT_TRUE(Stored(b, "B2")) << "the bill grid's row went instead";
    b.CheckGrids("after Ctrl+Delete");
}

// The resource-usage side hears of every norm item that goes, and of a main-material row
// only when it goes without its norm item.
TEST(DeleteNodes, TheResourceUsageSideIsToldWhatGoes) {
    struct Case {
        const char* what;
        std::string selected;
        std::vector<std::string> rations; // OnBeforeRationChange
        bool mainNotice;                  // OnBeforeDeleteRes for M1 under N3
    };
    // M1 lies under N3. Selecting M1 gives only the main-material notice, while selecting N3 gives
    // only the norm-item notice although M1 goes with it. Selecting B1 reports N1 from two levels
    // below.
    const Case cases[] = {
        {"a main-material row alone", "M1", {}, true},
        {"its norm item", "N3", {"N3"}, false},
        {"a bill item", "B1", {"N1"}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TBillBuilder b;
        b.Open();
        std::vector<std::string> rations;
        std::vector<std::pair<std::string, std::string>> mains;
        // The handlers record and leave the bool as it came, so the delete succeeding below also
        // shows that not answering means no objection.
        b.Man().OnBeforeRationChange = [&](iodata::TBQItem* item, bool&) { rations.push_back(item->ID); };
        b.Man().OnBeforeDeleteRes = [&](quantor::TBQTreeMan*, iodata::TBQItem* norm, const std::string& code,
                                        int, bool&) { mains.emplace_back(norm->ID, code); };
        // Read before the delete, as M1's item is gone when the expected notice is put together.
        const std::string m1Code = b.Item(b.ID("M1"))->Code;
        Select(b, {k.selected});
        ASSERT_TRUE(b.Man().DeleteSelected(&b.Grid()));
        std::vector<std::string> wantRations;
        for (const std::string& name : k.rations)
            wantRations.push_back(b.ID(name));
        std::vector<std::pair<std::string, std::string>> wantMains;
        if (k.mainNotice) wantMains.emplace_back(b.ID("N3"), m1Code);
        EXPECT_EQ(rations, wantRations);
        EXPECT_EQ(mains, wantMains);
    }
}

} // namespace
