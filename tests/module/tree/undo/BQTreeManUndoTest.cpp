// Undo groups of the tree manager: captions, the items refocused after undo and redo, joined
// and empty groups, groups closed by an exception, and the bottom-page steps.
#include "UndoBill.h"
#include "support/UndoState.h"
#include "tree/BQUndos.h"


using namespace undotest;
using quantor::TBQCommandScope;
using testsupport::UndoState;
using testsupport::UndoStateIs;

namespace {

// The first test checks this against the manager's own prefix; the later tests rely on it to build
// full captions.
const std::string kPrefix = "分部分项 - ";

TEST_F(UndoBill, CaptionIsThePrefixFollowedByTheCommandsCaption) {
    EXPECT_EQ(man.GetUndoPrefix(), kPrefix);
    EXPECT_EQ(man.GetOwnerModuleID(), 120);
    Focus(b1);
    {
        TBQCommandScope undo(man, "修改名称");
        ASSERT_TRUE(undo.Opened());
        Rename(b1, "挖沟槽");
        ASSERT_TRUE(undo.Commit());
    }
    EXPECT_TRUE(UndoStateIs(bill.module, {true, kPrefix + "修改名称", false, ""}));
    ASSERT_TRUE(bill.module.Undo());
    EXPECT_TRUE(UndoStateIs(bill.module, {false, "", true, kPrefix + "修改名称"}));
    // An entry of calls reads "Reload", the ID to focus, the caption and the source of the reload,
    // separated by bars.
    EXPECT_EQ(calls.front(), "Reload " + b1 + "|" + kPrefix + "修改名称|table")
        << "the step reloads with its caption, not from file";
}

TEST_F(UndoBill, UndoFocusesTheStartItemAndRedoTheEndItem) {
    Focus(b1);
    {
        TBQCommandScope undo(man, "改名");
        // The before-ID is fixed when the scope opens, so moving the focus during the command does
        // not change where undo returns to.
        EXPECT_EQ(undo.BeforeID(), b1);
        Rename(b1, "挖沟槽");
        Rename(b2, "回填土");
        // The focus moves before Commit because the after-ID is taken from the focused row at that
        // point.
        Focus(b2);
        ASSERT_TRUE(undo.Commit());
    }
    // Moves the focus to a row the step does not know, so finding B1 focused after the undo is the
    // work of the undo.
    Focus(d2);

    ASSERT_TRUE(bill.module.Undo());
    EXPECT_EQ(calls, (TCallList{"Reload " + b1 + "|" + kPrefix + "改名|table", "Activate 120"}))
        << "reload first, then the owner's page comes to the front";
    EXPECT_EQ(FocusedID(), b1);
    EXPECT_EQ(bill.Item(b1)->Name, "挖土方") << "the reloaded tree holds the restored record";
    EXPECT_EQ(RowOf(b2)->Strings(quantor::bqcol::Name), "回填");

    calls.clear();
    ASSERT_TRUE(bill.module.Redo());
    EXPECT_EQ(calls, (TCallList{"Reload " + b2 + "|" + kPrefix + "改名|table", "Activate 120"}));
    EXPECT_EQ(FocusedID(), b2);
    EXPECT_EQ(bill.Item(b1)->Name, "挖沟槽");
}

TEST_F(UndoBill, ExplicitIDsWinOverTheFocusedRow) {
    Focus(b1);
    {
        TBQCommandScope undo(man, "移动");
        Rename(b3, "砖墙2");
        // The focus is still on B1 here. Without the explicit ID, redo would return to B1 and not
        // to B3.
        undo.SetAfterID(b3);
        ASSERT_TRUE(undo.Commit());
    }
    Focus(d1);
    ASSERT_TRUE(bill.module.Undo());
    ASSERT_TRUE(bill.module.Redo());
    EXPECT_EQ(FocusedID(), b3);

    // The plain form: the before-ID is taken at the end too when not kept by the caller.
    Focus(b2);
    ASSERT_TRUE(man.BeginUndo("编辑"));
    Rename(b2, "回填2");
    Focus(d2);
    // Empty IDs mean the row focused now. Editing began on B2, but the focus is on D2 by this
    // time, so undo reloads with D2.
    ASSERT_TRUE(man.EndUndo("", ""));
    calls.clear();
    ASSERT_TRUE(bill.module.Undo());
    EXPECT_EQ(calls.front(), "Reload " + d2 + "|" + kPrefix + "编辑|table");
}

TEST_F(UndoBill, CommandWithoutFocusedRowRecordsEmptyIDs) {
    grid.Clear();
    {
        TBQCommandScope undo(man, "改名");
        EXPECT_EQ(undo.BeforeID(), "");
        Rename(b1, "挖沟槽");
        ASSERT_TRUE(undo.Commit());
    }
    ASSERT_TRUE(bill.module.Undo());
    // Nothing stands between "Reload " and the bar, which is the empty before-ID.
    EXPECT_EQ(calls.front(), "Reload |" + kPrefix + "改名|table");
    EXPECT_EQ(FocusedID(), root) << "the reload then focuses the first row";
}

TEST_F(UndoBill, GroupThatChangedNothingLeavesNoStep) {
    { TBQCommandScope undo(man, "什么也没做"); }
    EXPECT_TRUE(UndoStateIs(bill.module, {false, "", false, ""}));
    // Store the record once as the editor writes it (the grid decoded its streams), so that
    // the renaming below ends byte for byte as it began.
    ASSERT_TRUE(bill.Item(b1)->Save());
    {
        TBQCommandScope undo(man, "改了又改回");
        // Two writes that cancel out leave no step: what counts is whether the records differ
        // between the start and the end of the group.
        Rename(b1, "临时");
        Rename(b1, "挖土方");
        ASSERT_TRUE(undo.Commit());
    }
    EXPECT_TRUE(UndoStateIs(bill.module, {false, "", false, ""}));
    EXPECT_FALSE(bill.module.InUndoGroup());
}

TEST_F(UndoBill, NestedGroupsJoinTheOutermost) {
    Focus(b1);
    {
        TBQCommandScope outer(man, "批量修改");
        Rename(b1, "挖沟槽");
        {
            // B2 is focused before the inner scope opens and also set as its after-ID. Undo going
            // to B1 and redo to B3 shows that the inner IDs are dropped.
            Focus(b2);
            TBQCommandScope inner(man, "单项修改");
            ASSERT_TRUE(inner.Opened());
            Rename(b2, "回填土");
            inner.SetAfterID(b2);
            ASSERT_TRUE(inner.Commit());
        }
        EXPECT_TRUE(bill.module.InUndoGroup()) << "closing the inner group keeps the outer one open";
        Rename(b3, "砖墙2");
        Focus(b3);
        ASSERT_TRUE(outer.Commit());
    }
    EXPECT_TRUE(UndoStateIs(bill.module, {true, kPrefix + "批量修改", false, ""}));
    ASSERT_TRUE(bill.module.Undo());
    EXPECT_EQ(NameOf(b1), "挖土方");
    EXPECT_EQ(NameOf(b2), "回填");
    EXPECT_EQ(NameOf(b3), "砖墙");
    EXPECT_EQ(FocusedID(), b1) << "the outer group's IDs are kept";
    EXPECT_FALSE(bill.module.CanUndo()) << "one step for the whole command";
    ASSERT_TRUE(bill.module.Redo());
    EXPECT_EQ(FocusedID(), b3);
}

TEST_F(UndoBill, CommittingTwiceClosesOnlyOnce) {
    TBQCommandScope outer(man, "外层");
    {
        TBQCommandScope inner(man, "内层");
        EXPECT_TRUE(inner.Commit());
        // The second call must return false and close nothing. If it ended a group again, it would
        // be the outer one, and the rest of the outer command would fall outside its step.
        EXPECT_FALSE(inner.Commit());
    }
    EXPECT_TRUE(bill.module.InUndoGroup()) << "the outer group is still open";
    EXPECT_TRUE(outer.Commit());
    EXPECT_FALSE(bill.module.InUndoGroup());
}

TEST(BQTreeManUndoTest, WithoutDataModuleNothingOpens) {
    quantor::TBQTreeMan man(nullptr, nullptr);
    EXPECT_EQ(man.GetOwnerModuleID(), 0);
    // Preset so the check shows that the ID is cleared even when no group can be opened.
    std::string id = "stale";
    EXPECT_FALSE(man.BeginUndoFocused("x", id));
    EXPECT_EQ(id, "");
    EXPECT_FALSE(man.EndUndo("", ""));
    TBQCommandScope undo(man, "x");
    EXPECT_FALSE(undo.Opened());
}

TEST_F(UndoBill, ReadOnlyOrRunningUndoRefusesTheGroup) {
    {
        TBQCommandScope undo(man, "改名");
        Rename(b1, "挖沟槽");
        ASSERT_TRUE(undo.Commit());
    }
    // A command started from inside the reload of an undo may not open a group.
    bool opened = true;
    // Takes the place of the fixture's reload, so it has to call ReloadAndFocus itself. The
    // refused group must not disturb the running undo: the step is still there for redo
    // afterwards.
    owner.OnReload = [&](const std::string& id) {
        TBQCommandScope nested(man, "嵌套");
        opened = nested.Opened();
        ReloadAndFocus(id);
    };
    ASSERT_TRUE(bill.module.Undo());
    EXPECT_FALSE(opened);
    EXPECT_TRUE(UndoStateIs(bill.module, {false, "", true, kPrefix + "改名"}));
}

TEST_F(UndoBill, NodeIDsOfRows) {
    std::string id = "x";
    TBQTreeMan::GetNodeID(nullptr, id);
    EXPECT_EQ(id, "");
    TBQTreeMan::GetNodeID(RowOf(b2), id);
    EXPECT_EQ(id, b2);
    TdxTreeListNode* bare = grid.Add();
    id = "x";
    TBQTreeMan::GetNodeID(bare, id);
    EXPECT_EQ(id, "") << "a row without data node";
    id = "x";
    TBQTreeMan::GetFocusedID(nullptr, id);
    EXPECT_EQ(id, "");
}

// ---- bottom-page steps, opened the way the main window opens them

TEST_F(UndoBill, DetailUndoReloadsOnTheItemFocusedAtTheEditThenShowsThePage) {
    // Must be set before the data object is made, because that object takes its ItemID from the
    // focused item when constructed.
    man.FocusedItem = bill.Item(b2);
    ASSERT_TRUE(
        bill.module.BeginUndo(iodata::UndoClassOf<quantor::TBQDetailUndo>(), 120, kPrefix + "工料机"));
    Rename(b2, "回填土");
    auto data = std::make_unique<quantor::TBQDetailUndoData>(&owner, 2, &man);
    EXPECT_EQ(data->ItemID, b2);
    data->OnShowPage = [this](int page) { calls.push_back("Page " + std::to_string(page)); };
    ASSERT_TRUE(bill.module.EndUndo(std::move(data)));
    // Cleared so that undo and redo can find B2 only through the ID kept in the step.
    man.FocusedItem = nullptr;

    ASSERT_TRUE(bill.module.Undo());
    // A page step activates the owner first, then reloads and shows the page last. A bill step
    // reloads before it activates.
    EXPECT_EQ(calls, (TCallList{"Activate 120", "Reload " + b2 + "|" + kPrefix + "工料机|table", "Page 2"}));
    EXPECT_EQ(NameOf(b2), "回填");
    calls.clear();
    ASSERT_TRUE(bill.module.Redo());
    EXPECT_EQ(calls, (TCallList{"Activate 120", "Reload " + b2 + "|" + kPrefix + "工料机|table", "Page 2"}))
        << "redo focuses the same item";
}

TEST_F(UndoBill, StepsWithoutDataOrOwnerOnlyRestore) {
    struct Case {
        const char* what;
        bool detail;   // a bottom-page step
        bool withData; // a data object without owner
    };
    const Case cases[] = {
        {"bill step, no data", false, false},
        {"bill step, no owner", false, true},
        {"page step, no data", true, false},
        {"page step, no owner", true, true},
    };
    for (const Case& c : cases) {
        auto cls = c.detail ? iodata::UndoClassOf<quantor::TBQDetailUndo>()
                            : iodata::UndoClassOf<quantor::TBQItemUndo>();
        ASSERT_TRUE(bill.module.BeginUndo(cls, 120, c.what));
        // The case text differs from B1's name, so the group really changes the record; without a
        // change there would be no step to undo.
        Rename(b1, c.what);
        std::unique_ptr<iodata::TIoUndoData> data;
        // The kind of data must fit the step's class. In the cases without data the pointer stays
        // null, and the step then only restores the record.
        if (c.withData && !c.detail) data = std::make_unique<quantor::TBQItemUndoData>(nullptr, b1, b1);
        if (c.withData && c.detail) data = std::make_unique<quantor::TBQDetailUndoData>(nullptr, 1, &man);
        ASSERT_TRUE(bill.module.EndUndo(std::move(data)));
        ASSERT_TRUE(bill.module.Undo()) << c.what;
        EXPECT_EQ(NameOf(b1), "挖土方") << c.what;
        EXPECT_TRUE(calls.empty()) << c.what;
        // Removes the step left for redo, so the next case starts with an empty list.
        bill.module.ClearUndo();
    }
}

} // namespace
