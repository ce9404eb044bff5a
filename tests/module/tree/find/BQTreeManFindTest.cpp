// Find and locate: the find box's search over the bill grid, focusing an item by ID, and the
// focused and selected nodes reduced to divisions or bill items.
#include "common/ScriptedDialogService.h"
#include "module/tree/BillFixture.h"
#include "tree/BQTreeMan.h"

using quantor::TBQTreeMan;
using treelist::TdxTreeListNode;
namespace c = quantor::bqcol;

namespace {

// Must match the manager's message character for character, because EndMessages counts only texts
// equal to it.
const std::string kEndMsg = "已经找到结尾，没有找到要查找的节点";

// root
//   D1 (1) 土方工程
//     B1 (3) 010101001 挖土方; characteristics text 三类土, entry 土壤类别:二类土;
//            work content 装车运输
//       R1 (5) A1-1 人工挖土方
//       R2 (5) A1-2 机械挖土方
//       R3 (5) A1-3 运土
//   D2 (1) 砌筑
//     S1 (2) 墙
//       B2 (3) 010101004 挖基坑
class FindBill : public ::testing::Test {
protected:
    // The guard puts the scripted service in place of real dialogs, so the end message is recorded
    // and no window waits for a click.
    FindBill() : grid(nullptr), dialogs(service) {
        treetest::AddBillColumns(grid, c::BillColumnCount);
        root = bill.AddRoot();
        d1 = bill.Add(root, 1, "D1", [](iodata::TBQItem& i) { i.Name = "土方工程"; });
        // The words are spread over different fields on purpose: 三类 is only in the characteristics
        // text, 二类 only in the entry and 装车 only in the work content. A hit therefore tells which
        // field was searched.
        b1 = bill.Add(d1, 3, "010101001", [](iodata::TBQItem& i) {
            i.Name = "挖土方";
            i.AttrText = "三类土";
            i.ContentText = "装车运输";
            i.Attrs().Add("土壤类别", "二类土");
        });
        r1 = bill.Add(b1, 5, "A1-1", [](iodata::TBQItem& i) { i.Name = "人工挖土方"; });
        r2 = bill.Add(b1, 5, "A1-2", [](iodata::TBQItem& i) { i.Name = "机械挖土方"; });
        r3 = bill.Add(b1, 5, "A1-3", [](iodata::TBQItem& i) { i.Name = "运土"; });
        d2 = bill.Add(root, 1, "D2", [](iodata::TBQItem& i) { i.Name = "砌筑"; });
        s1 = bill.Add(d2, 2, "S1", [](iodata::TBQItem& i) { i.Name = "墙"; });
        b2 = bill.Add(s1, 3, "010101004", [](iodata::TBQItem& i) { i.Name = "挖基坑"; });
        // Comes after the last record is added and before Fill, which hands the loaded tree to the
        // manager.
        bill.Load();
    }

    // Single-list mode shows every level in the bill grid; split mode stops at bill items.
    void Fill(bool singleList = true) {
        // man is null until Fill has run, so a test has to call it before searching or locating.
        man = std::make_unique<TBQTreeMan>(bill.tree.get(), &grid);
        man->SingleList = singleList;
        ASSERT_TRUE(man->FillTree());
    }

    // Matches by data node, walking the rows from the top. The result is null for an item without
    // a row, such as a norm item in split mode.
    TdxTreeListNode* RowOf(const std::string& id) {
        for (TdxTreeListNode* row = grid.TopNode(); row; row = row->GetNext())
            if (row->Data() == bill.Node(id)) return row;
        return nullptr;
    }
    std::string IDOf(const TdxTreeListNode* row) {
        std::string id;
        TBQTreeMan::GetNodeID(row, id);
        return id;
    }
    std::string FocusedID() { return IDOf(grid.FocusedNode()); }
    // Gives the ID of the row focused by the hit, or an empty string when nothing was found, so a
    // case can state both outcomes in one value.
    std::string Find(const std::string& text) { return man->FindText(text) ? FocusedID() : std::string(); }
    // Counts since the start of the test; searching again or resetting the search does not set it
    // back.
    int EndMessages() const {
        int n = 0;
        for (const std::string& text : service.Texts(common::TMsgKind::Information))
            n += text == kEndMsg;
        return n;
    }
    void Select(const std::vector<std::string>& ids) {
        grid.ClearSelection();
        for (const std::string& id : ids)
            RowOf(id)->SetSelected(true);
    }

    // Order matters: members are destroyed in reverse, so the manager goes before the grid and
    // tree it points to, and the guard before its service.
    treetest::ProjectBill bill;
    treelist::TdxTreeList grid;
    common::TScriptedDialogService service;
    common::TDialogServiceGuard dialogs;
    std::unique_ptr<TBQTreeMan> man;
    std::string root, d1, b1, r1, r2, r3, d2, s1, b2;
};

TEST_F(FindBill, SearchingTwiceForATextOfOneRowShowsTheEndThenFindsItAgain) {
    Fill();
    EXPECT_EQ(Find("基坑"), b2);
    EXPECT_EQ(man->LastFindRow.Get(), RowOf(b2));
    EXPECT_EQ(EndMessages(), 0);

    // The second search goes on after B2, meets the end, shows the message and forgets the last
    // hit. That is why the third search can find B2 again.
    EXPECT_EQ(Find("基坑"), "");
    EXPECT_TRUE(man->LastFindRow.Empty());
    EXPECT_EQ(service.Texts(common::TMsgKind::Information), std::vector<std::string>{kEndMsg});

    EXPECT_EQ(Find("基坑"), b2) << "after the end the search starts from the top";
    EXPECT_EQ(EndMessages(), 1);
}

TEST_F(FindBill, HitsFollowThePreOrderOfAllRowsExpandedOrNot) {
    Fill();
    grid.FullCollapse();
    // D2 holds no 土方. It is selected beforehand to prove that a hit replaces the selection and
    // does not add to it.
    RowOf(d2)->SetSelected(true);
    // The names of D1, B1, R1 and R2 contain 土方. R3 (运土) has only one of the two characters and is
    // passed over, so the fifth search reaches the end.
    for (const std::string& want : {d1, b1, r1, r2}) {
        ASSERT_EQ(Find("土方"), want);
        TdxTreeListNode* hit = RowOf(want);
        EXPECT_TRUE(hit->IsVisible()) << want;
        EXPECT_EQ(grid.SelectedNodes(), std::vector<TdxTreeListNode*>{hit})
            << "the hit is the only selected row";
    }
    EXPECT_EQ(Find("土方"), "") << "B2 (挖基坑) holds no 土方";
    EXPECT_EQ(EndMessages(), 1);
}

TEST_F(FindBill, SearchedTextsOfARow) {
    Fill();
    struct Case {
        const char* text;
        std::string want; // empty: not found
        const char* where;
    };
    const Case cases[] = {
        {"A1-3", r3, "code cell"},
        {"010101004", b2, "code cell"},
        {"砌筑", d2, "name cell"},
        {"装车", b1, "work content"},
        {"三类", b1, "characteristics text"},
        {"别:二类", b1, "text form of a characteristic entry"},
        {"a1-3", "", "case-sensitive"},
        {"运输装车", "", "no row holds the text"},
    };
    for (const Case& k : cases) {
        // Without the reset a search goes on below the last hit. After 010101004 hits B2, the last
        // row, the search for 砌筑 would miss D2 above it.
        man->ResetFind();
        EXPECT_EQ(Find(k.text), k.want) << k.text << " (" << k.where << ")";
    }
}

TEST_F(FindBill, MatchesWholeCharactersOnly) {
    Fill();
    const std::string wa = "挖";       // 3 bytes
    const std::string tufang = "土方"; // 6 bytes
    struct Case {
        std::string text;
        std::string want;
        const char* what;
    };
    // The byte pieces do occur in the names, so a plain byte search would report hits. For
    // example, substr(2, 3) is the last byte of 土 plus the first two of 方.
    const Case cases[] = {
        {wa, b1, "the whole character"},
        {wa.substr(0, 2), "", "the first bytes of a character"},
        {wa.substr(1), "", "the last bytes of a character"},
        {tufang.substr(2, 3), "", "bytes across two characters"},
        {"", "", "empty text"},
    };
    for (const Case& k : cases) {
        man->ResetFind();
        EXPECT_EQ(Find(k.text), k.want) << k.what;
    }
}

TEST_F(FindBill, NormItemsOutsideTheBillGridAreNotSearchedInSplitMode) {
    Fill(false);
    EXPECT_EQ(Find("人工"), "");
    EXPECT_EQ(EndMessages(), 1);
    // The failed search has reset the position, so this one begins at the top. B1 is followed
    // directly by B2, because R1 and R2 also hold 挖 but have no row in this grid.
    EXPECT_EQ(Find("挖"), b1);
    EXPECT_EQ(Find("挖"), b2);
}

TEST_F(FindBill, DeletedHitStartsTheNextSearchFromTheTop) {
    Fill();
    ASSERT_EQ(Find("基坑"), b2);
    // Deleting the row empties LastFindRow by itself, so the next search does not start from a row
    // that no longer exists.
    RowOf(b2)->Delete();
    EXPECT_TRUE(man->LastFindRow.Empty());
    EXPECT_EQ(Find("土方"), d1);
}

TEST_F(FindBill, ResetStartsFromTheTopAndAHitInAnotherGridSearchesNothing) {
    Fill();
    ASSERT_EQ(Find("土方"), d1);
    ASSERT_EQ(Find("土方"), b1);
    man->ResetFind();
    EXPECT_EQ(Find("土方"), d1);

    treelist::TdxTreeList other(nullptr);
    // A last hit from another grid gives no starting point here. The search shows the end message
    // and drops it, and the next one starts at the top.
    man->LastFindRow = other.Add();
    EXPECT_EQ(Find("土方"), "");
    EXPECT_EQ(EndMessages(), 1);
    EXPECT_EQ(Find("土方"), d1);
}

TEST(BQTreeManFindTest, WithoutBillGridNothingIsSearched) {
    common::TScriptedDialogService service;
    common::TDialogServiceGuard guard(service);
    TBQTreeMan man(nullptr, nullptr);
    // With no grid the search fails silently: the end message belongs to a search that ran through
    // rows.
    EXPECT_FALSE(man.FindText("x"));
    EXPECT_TRUE(service.Log().empty());
    man.FocusedID = "7";
    man.LocateNode("9");
    EXPECT_EQ(man.FocusedID, "7");
    EXPECT_EQ(man.GetFocusedOfKind(0), nullptr);
    quantor::TUniqueNodeList list;
    EXPECT_FALSE(man.GetSelectedOfKind(list, -1));
}

// ---- LocateNode

TEST_F(FindBill, LocateFocusesTheItemsRowOrTheFirstRow) {
    Fill();
    struct Case {
        std::string id;
        std::string want;
        std::string focusedID; // the focused row's item when the focus moved, else the ID
    };
    // The last case lands on the row focused already: no focus change takes the ID over.
    const Case cases[] = {{b2, b2, b2}, {r1, r1, r1}, {"", root, root}, {"9999", root, "9999"}};
    for (const Case& k : cases) {
        // Collapsed again for each case, so a visible row afterwards shows that LocateNode opened
        // its parents.
        grid.FullCollapse();
        grid.ClearSelection();
        man->LocateNode(k.id);
        EXPECT_EQ(FocusedID(), k.want) << "id " << k.id;
        EXPECT_EQ(man->FocusedID, k.focusedID) << "id " << k.id;
        EXPECT_TRUE(grid.FocusedNode()->IsVisible()) << "id " << k.id;
        EXPECT_TRUE(grid.FocusedNode()->Selected()) << "id " << k.id;
    }
}

TEST_F(FindBill, LocateClearsTheSelection) {
    Fill();
    Select({d1, d2});
    man->LocateNode(b1);
    EXPECT_EQ(grid.SelectedNodes(), std::vector<TdxTreeListNode*>{RowOf(b1)});
}

TEST_F(FindBill, LocateANormItemInSplitModeFocusesItsBillItem) {
    Fill(false);
    // R2 has no row in split mode, so its bill item B1 is focused, and the focus change then
    // replaces the requested ID with B1's.
    man->LocateNode(r2);
    EXPECT_EQ(FocusedID(), b1);
    EXPECT_EQ(man->FocusedID, b1) << "the bill item's row took the focus";
}

// ---- focused and selected nodes by kind

TEST_F(FindBill, FocusedNodeReducedToItsKind) {
    Fill();
    struct Case {
        std::string focused;
        int kind;
        std::string want; // empty: nullptr
    };
    // Kind 0 gives the focused node itself unless it is the root. Kind 1 climbs to the division of
    // kind 1, so S1 gives D2. Kind 2 climbs to the bill item: R1 gives B1, while S1 has none above
    // it and gives null.
    const Case cases[] = {
        {root, 0, ""}, {root, 1, ""}, {root, 2, ""}, {root, 5, ""}, {d1, 0, d1}, {d1, 1, d1},
        {d1, 2, ""},   {b1, 1, d1},   {b1, 2, b1},   {r1, 0, r1},   {r1, 1, d1}, {r1, 2, b1},
        {s1, 1, d2},   {b2, 1, d2},   {b2, 2, b2},   {s1, 2, ""},
    };
    for (const Case& k : cases) {
        RowOf(k.focused)->SetFocused(true);
        iodata::TIoMemNode* node = man->GetFocusedOfKind(k.kind);
        EXPECT_EQ(node ? node->ID() : "", k.want) << "focused " << k.focused << ", kind " << k.kind;
    }
}

TEST_F(FindBill, SelectedNodesReducedToTheirKindOnceEach) {
    Fill();
    struct Case {
        std::vector<std::string> selected;
        int kind;
        std::vector<std::string> want;
    };
    // Here kind 0 turns norm items into their bill item, unlike the focused case. Kinds -1 and 3
    // return the selection as it is. Results keep the order of selection and appear once: B2, R1,
    // B1 with kind 1 give D2, D1.
    const Case cases[] = {
        {{r1, r2, r3}, 2, {b1}},       {{r3, r1}, 0, {b1}},
        {{r3, r1}, -1, {r3, r1}},      {{b2, r1, b1}, 3, {b2, r1, b1}},
        {{b2, r1, b1}, 1, {d2, d1}},   {{root, s1}, 2, {}},
        {{root, b2, r2}, 2, {b2, b1}}, {{}, -1, {}},
    };
    for (const Case& k : cases) {
        Select(k.selected);
        quantor::TUniqueNodeList list;
        list.Add(bill.Node(d1)); // whatever was in the list goes
        const bool any = man->GetSelectedOfKind(list, k.kind);
        std::vector<std::string> got;
        for (iodata::TIoMemNode* n : list)
            got.push_back(n->ID());
        EXPECT_EQ(got, k.want) << "kind " << k.kind;
        EXPECT_EQ(any, !k.want.empty()) << "kind " << k.kind;
    }
}

} // namespace
