// Sequence numbers of siblings, generated fee and reduction rows kept last, and where a new
// division, bill item, work content or norm item goes for each kind of focused row.
#include "module/insert/InsertFixture.h"

#include <map>

namespace inserttest {
namespace {

// ---------------------------------------------------------------------------------------
// Renumbering

class Renumber : public InsertBill {
protected:
    // A bill item under the root whose children carry the numbers, in that child order.
    std::vector<std::string> Build(const std::vector<int>& seqs) {
        // Several calls share one root, so a test can set up a bill item per case and load them
        // together. b ends up as the last one.
        if (root.empty()) root = Add("0", 0, "");
        b = Add(root, 3, "B");
        std::vector<std::string> ids;
        // The children are first saved with rising running numbers. The wanted ones, which may
        // repeat or fall as in {4, 1, 1}, are put in by Load once the child order stands.
        for (std::size_t i = 0; i < seqs.size(); ++i)
            ids.push_back(Add(b, 4, "C" + std::to_string(i)));
        // parents and numbers run in parallel: the same index belongs to the same call of Build,
        // and Load relies on that.
        parents.push_back(b);
        numbers.push_back(seqs);
        return ids;
    }
    // Loads the bill, then gives the children their numbers (stored, but in the child order
    // they were created in).
    void Load() {
        // Has to come first, since the nodes looked up below exist only once the bill is loaded.
        Fill();
        for (std::size_t p = 0; p < parents.size(); ++p) {
            iodata::TIoMemNode* parent = bill.Node(parents[p]);
            for (std::size_t i = 0; i < parent->Count(); ++i) {
                iodata::TBQItem* item = parent->Child(i)->Item();
                item->Seq = numbers[p][i];
                // Saved as well as set, so that memory and table start out equal and a later
                // difference comes from the renumbering.
                ASSERT_TRUE(item->Save());
            }
        }
    }
    std::string root, b;
    std::vector<std::string> parents;
    std::vector<std::vector<int>> numbers;
};

TEST_F(Renumber, RaisesOnlyWhatCollidesAndWritesNothingElse) {
    struct Case {
        std::vector<int> before;
        std::size_t at;
        std::vector<int> after;
    };
    // Numbers before, index of the child to start at, numbers after. In {1, 3, 3, 3, 9} from index
    // 2, the 3 is not above the 3 before it and becomes 4, the next 3 becomes 5, and 9 is already
    // above 5, so it stays. In {4, 1, 1} the ones are raised to 5 and 6 and the children keep
    // their places.
    const Case cases[] = {
        {{1, 1, 5}, 1, {1, 2, 5}},
        {{1, 1, 2}, 1, {1, 2, 3}},
        {{1, 3, 3, 3, 9}, 2, {1, 3, 4, 5, 9}},
        {{4, 1, 1}, 1, {4, 5, 6}},
    };
    std::vector<std::vector<std::string>> kids;
    for (const Case& k : cases)
        kids.push_back(Build(k.before));
    // Called once after all cases are built, because it loads the whole bill and numbers the
    // children of each case.
    Load();
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& k = cases[n];
        SCOPED_TRACE(::testing::PrintToString(k.before));
        // Unsaved edits on every item show which records the renumbering wrote whole.
        for (const std::string& id : kids[n])
            bill.Item(id)->Name = "edited";
        // Starts at the given child, looks back at its previous sibling and works forward from
        // there. Numbers of earlier children are left alone.
        man->RenumberSiblings(bill.Node(kids[n][k.at]));
        EXPECT_EQ(ChildSeqs(parents[n]), k.after);
        EXPECT_EQ(StoredSeqs(parents[n]), k.after);
        // The raised numbers are in the table but the edited names are not, so the renumbering
        // stores the number by itself and does not flush other unsaved edits of the siblings.
        for (const std::string& id : kids[n])
            EXPECT_EQ(bill.table->LoadItem(id)->Name, "") << "record " << id << " written whole";
    }
}

TEST_F(Renumber, InOrderNodeIsSavedOnlyWhenItsRecordChanged) {
    std::vector<std::string> kids = Build({1, 2});
    Load();
    iodata::TBQItem* second = bill.Item(kids[1]);
    // The number 2 is already above 1 and needs no raise. The node is saved nevertheless, because
    // its record has an unsaved change.
    second->Name = "changed";
    man->RenumberSiblings(bill.Node(kids[1]));
    EXPECT_EQ(bill.table->LoadItem(kids[1])->Name, "changed");
    EXPECT_EQ(ChildSeqs(b), (std::vector<int>{1, 2}));

    // The first child has no previous sibling: it keeps any number.
    bill.Item(kids[0])->Seq = 7;
    // The 7 is stored as it is, even though the next sibling has 2: a number is measured against
    // the previous sibling, and here there is none.
    man->RenumberSiblings(bill.Node(kids[0]));
    EXPECT_EQ(bill.table->LoadItem(kids[0])->Seq, 7);
}

// One more than the last child's number: 8 + 1 = 9. A node without children and a null node both
// give 0, so callers need no check of their own.
TEST_F(Renumber, NextChildSeqFollowsTheLastChild) {
    std::vector<std::string> kids = Build({3, 8});
    Load();
    EXPECT_EQ(man->NextChildSeq(bill.Node(b)), 9);
    EXPECT_EQ(man->NextChildSeq(bill.Node(kids[0])), 0);
    EXPECT_EQ(man->NextChildSeq(nullptr), 0);
}

// ---------------------------------------------------------------------------------------
// Generated rows stay last

// root
//   B (3)
//     C1 (4) seq 1
//     F  (4, fee content, sub-type 20) seq 2
//       Z (5, fee norm item, sub-type 20)
//     H  (5, reduction, sub-type 30) seq 3
class FeeRows : public InsertBill {
protected:
    // Separate numbers for the fee content and the reduction item let a test reverse or equal
    // their order while the items are still created fee first. The root is reused, so several bill
    // items can be built before one Fill. With allGenerated there is no ordinary content and c1
    // stays empty.
    void Build(bool allGenerated = false, int feeSeq = 2, int reduceSeq = 3) {
        if (root.empty()) root = Add("0", 0, "");
        b = Add(root, 3, "B");
        if (!allGenerated) c1 = Add(b, 4, "", 1);
        f = Add(b, 4, "", feeSeq, iodata::stAddiFee, [](iodata::TBQItem& i) { i.Name = "子目增加费"; });
        z = Add(f, 5, "ZJF-0", 1, iodata::stAddiFee);
        h = Add(b, 5, "CG-1", reduceSeq, iodata::stHeightReduce);
    }
    // Asks for the position of a new work content and leaves the answer in the members below,
    // where the tests read it.
    bool ContentPos() {
        return man->GetContentInsertPos(parentRow, beforeRow, parentNode, afterNode, seq, atStart);
    }
    std::string root, b, c1, f, z, h, r;
    TdxTreeListNode* parentRow = nullptr;
    TdxTreeListNode* beforeRow = nullptr;
    iodata::TIoMemNode* parentNode = nullptr;
    iodata::TIoMemNode* afterNode = nullptr;
    // Starts at a number no expected position has, so a value that was never written is noticed.
    int seq = -1;
    bool atStart = false;
};

TEST_F(FeeRows, NewContentGoesBeforeGeneratedRowsWhileEitherFlagIsSet) {
    Build();
    Fill();
    struct Case {
        bool keepFee, keepReduce;
        std::string after, before;
        int seq;
    };
    // One flag is enough to keep both generated rows behind the new content, whichever of the two
    // it is. The number is then C1's 1 + 1 = 2, which the fee row also has until it is renumbered.
    // Without flags the content is appended: 3 + 1 = 4, with no row before which and no node after
    // which it goes.
    const Case cases[] = {
        {true, true, "c1", "f", 2},
        {true, false, "c1", "f", 2},
        {false, true, "c1", "f", 2},
        {false, false, "", "", 4},
    };
    // The empty name maps to itself, so "no row" and "no node" can be compared like any other
    // expectation.
    const std::map<std::string, std::string> ids{{"c1", c1}, {"f", f}, {"h", h}, {"", ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.keepFee) + std::to_string(k.keepReduce));
        man->KeepAddiFeeLast = k.keepFee;
        man->KeepReduceLast = k.keepReduce;
        SetCurrent(b);
        ASSERT_TRUE(ContentPos());
        EXPECT_EQ(IDOf(parentNode), b);
        EXPECT_EQ(IDOf(parentRow), b);
        EXPECT_EQ(IDOf(afterNode), ids.at(k.after));
        EXPECT_EQ(IDOf(beforeRow), ids.at(k.before));
        EXPECT_EQ(seq, k.seq);
        EXPECT_FALSE(atStart);
    }
}

// A null afterNode alone is ambiguous, because an appended content has one too. atStart tells the
// two apart: here it is true and the number is 0, below the fee row's 2.
TEST_F(FeeRows, AllGeneratedChildrenPutTheNewContentFirst) {
    Build(true);
    Fill();
    man->KeepAddiFeeLast = true;
    SetCurrent(b);
    ASSERT_TRUE(ContentPos());
    EXPECT_TRUE(atStart);
    EXPECT_EQ(afterNode, nullptr);
    EXPECT_EQ(seq, 0);
    EXPECT_EQ(IDOf(beforeRow), f);
}

TEST_F(FeeRows, PositionAlreadyBeforeTheGeneratedRowsStays) {
    Build();
    Fill();
    // With C1 current the position is already between C1 and the fee row, so keeping the generated
    // rows last changes nothing.
    SetCurrent(c1);
    ASSERT_TRUE(ContentPos());
    EXPECT_EQ(IDOf(afterNode), c1);
    EXPECT_EQ(IDOf(beforeRow), f);
    EXPECT_EQ(seq, 2);

    // A position after a generated row is moved before the first one.
    TdxTreeListNode* before = nullptr;
    // Starts from a position at the end: after the reduction item, number 9, no row to go before.
    // Node, row and number must be corrected together, otherwise grid and tree would place the
    // content differently.
    iodata::TIoMemNode* after = bill.Node(h);
    int s = 9;
    bool first = false;
    man->KeepBeforeFeeRows(nullptr, before, bill.Node(b), after, s, first);
    EXPECT_EQ(IDOf(after), c1);
    EXPECT_EQ(IDOf(before), f);
    EXPECT_EQ(s, 2);
}

TEST_F(FeeRows, FirstGeneratedRowByNumberReductionWinsATie) {
    struct Case {
        int feeSeq, reduceSeq;
        bool feeFirst = false;
        std::string b = {}, f = {}, h = {};
    };
    // Fee number, reduction number, fee row expected first. With 2 and 3 the fee row leads. With 5
    // and 3 the reduction item does, although it was created later. With 3 and 3 the tie goes to
    // the reduction item.
    std::vector<Case> cases{{2, 3, true}, {5, 3, false}, {3, 3, false}};
    // All three bill items are saved before the single Fill, and their IDs are kept in the case
    // because the next Build overwrites the members.
    for (Case& k : cases) {
        Build(false, k.feeSeq, k.reduceSeq);
        k.b = b;
        k.f = f;
        k.h = h;
    }
    Fill();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.feeSeq) + "/" + std::to_string(k.reduceSeq));
        TdxTreeListNode* before = nullptr;
        iodata::TIoMemNode* after = nullptr;
        int s = 0;
        bool first = false;
        man->KeepBeforeFeeRows(nullptr, before, bill.Node(k.b), after, s, first);
        EXPECT_EQ(IDOf(before), k.feeFirst ? k.f : k.h);
        // The expected predecessor is read from the loaded tree instead of being named, so the
        // check holds for whichever generated row comes first. C1 has the lowest number, so there
        // is a previous sibling to read.
        EXPECT_EQ(IDOf(after), bill.Node(k.feeFirst ? k.f : k.h)->PrevSibling()->ID());
    }
}

TEST_F(FeeRows, RenumberFromFeeRowsMovesTheGeneratedRowsUp) {
    Build();
    Fill();
    // A content was put before the fee row with the fee row's number.
    bill.Item(c1)->Seq = 2;
    ASSERT_TRUE(bill.Item(c1)->Save());
    man->RenumberFromFeeRows(bill.Node(b));
    EXPECT_EQ(ChildSeqs(b), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(StoredSeqs(b), (std::vector<int>{2, 3, 4}));
}

// ---------------------------------------------------------------------------------------
// Positions by focused row

// root               seq 1
//   D1 (1)               2
//     B1 (3)             3
//       C1 (4)           4
//         R1 (5)         5
//           M1 (8)       6
//       R2 (5)           7
//         M2 (8)         8
//     B2 (3)             9
//   D2 (1)              10
//     S1 (2)            11
//       B3 (3)          12
//     R4 (5)            17
//   B4 (3)              13
//     R3 (5)            14
//       M3 (8)          15
//   B5 (3, direct)      16
class Positions : public InsertBill {
protected:
    // The order of these calls fixes the numbers in the diagram, since each item takes the next
    // running number. R4 is added last and gets 17 although it belongs to D2. An item inserted in
    // between would shift the expected numbers in the tests below.
    Positions() {
        root = Add("0", 0, "");
        d1 = Add(root, 1, "D1");
        b1 = Add(d1, 3, "B1");
        c1 = Add(b1, 4, "C1");
        r1 = Add(c1, 5, "R1");
        m1 = Add(r1, 8, "M1");
        r2 = Add(b1, 5, "R2");
        m2 = Add(r2, 8, "M2");
        b2 = Add(d1, 3, "B2");
        d2 = Add(root, 1, "D2");
        s1 = Add(d2, 2, "S1");
        b3 = Add(s1, 3, "B3");
        b4 = Add(root, 3, "B4");
        r3 = Add(b4, 5, "R3");
        m3 = Add(r3, 8, "M3");
        // DirectFlag makes B5 a direct-entry row, the one bill item here that accepts no norm
        // item.
        b5 = Add(root, 3, "B5", 0, 0, [](iodata::TBQItem& i) { i.DirectFlag = true; });
        r4 = Add(d2, 5, "R4");
        // The empty name is listed too, so that a missing row or node prints as "" like the empty
        // fields of Pos.
        names = {{"", ""},   {"root", root}, {"D1", d1}, {"B1", b1}, {"C1", c1}, {"R1", r1},
                 {"M1", m1}, {"R2", r2},     {"M2", m2}, {"B2", b2}, {"D2", d2}, {"S1", s1},
                 {"B3", b3}, {"B4", b4},     {"R3", r3}, {"M3", m3}, {"B5", b5}, {"R4", r4}};
    }
    std::string Name(const std::string& id) const {
        for (const auto& [name, value] : names)
            if (value == id) return name;
        // An unknown ID is returned with a question mark in front, so that a mismatch shows which
        // ID came back.
        return "?" + id;
    }
    std::string Name(const TdxTreeListNode* row) const { return Name(IDOf(row)); }
    std::string Name(const iodata::TIoMemNode* node) const { return Name(IDOf(node)); }

    std::string root, d1, b1, c1, r1, m1, r2, m2, b2, d2, s1, b3, b4, r3, m3, b5, r4;
    std::map<std::string, std::string> names;
};

// Expected position: parent row, row before which, node after which, parent node, number.
struct Pos {
    std::string focus;
    // Refused unless stated otherwise, so a refused case needs no more than its focus; the other
    // fields are then not compared.
    bool ok = false;
    std::string parentRow = {}, before = {}, after = {}, parentNode = {};
    int seq = 0;
};

// Describes a case in failure output, for example "D1: root|D2|D1||3" or "R4: refused".
std::string Show(const Pos& p) {
    return p.focus + (p.ok ? ": " + p.parentRow + "|" + p.before + "|" + p.after + "|" + p.parentNode + "|" +
                                 std::to_string(p.seq)
                           : ": refused");
}

TEST_F(Positions, BillItem) {
    Fill();
    struct Case {
        Pos pos;
        bool beside;
    };
    // The position and whether the item goes beside the focused row. On D1 it goes inside, after
    // the last child B2: 9 + 1 = 10. Beside D1 it goes under the root before D2, with D1's own 2 +
    // 1 = 3. From rows below a bill item the position climbs to that item, so M1 and C1 both give
    // the place after B1 with 3 + 1 = 4. The parent node stays empty because this method returns
    // none.
    const Case cases[] = {
        {{"root", true, "root", "", "", "", 17}, false},
        {{"D1", true, "D1", "", "", "", 10}, false},
        {{"D1", true, "root", "D2", "D1", "", 3}, true},
        {{"S1", true, "S1", "", "", "", 13}, false},
        {{"S1", true, "D2", "R4", "S1", "", 12}, true},
        {{"B1", true, "D1", "B2", "B1", "", 4}, false},
        {{"C1", true, "D1", "B2", "B1", "", 4}, false},
        {{"R1", true, "D1", "B2", "B1", "", 4}, false},
        {{"R2", true, "D1", "B2", "B1", "", 4}, false},
        {{"M1", true, "D1", "B2", "B1", "", 4}, false},
        // The norm item sits right under the bill item: still after the bill item.
        {{"M2", true, "D1", "B2", "B1", "", 4}, false},
        {{"M3", true, "root", "B5", "B4", "", 14}, false},
        {{"B4", true, "root", "B5", "B4", "", 14}, true},
        // A norm item under a division has no bill item to follow.
        {{"R4", false, "", "", "", "", 0}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(Show(k.pos) + (k.beside ? " beside" : ""));
        ASSERT_NE(RowOf(names.at(k.pos.focus)), nullptr);
        // Only the grid's focus is set, not the manager's current row, so this position has to
        // come from the focused row of the grid.
        RowOf(names.at(k.pos.focus))->SetFocused(true);
        TdxTreeListNode *parentRow = nullptr, *before = nullptr;
        iodata::TIoMemNode* after = nullptr;
        int seq = -1;
        ASSERT_EQ(man->GetBqInsertPos(parentRow, before, after, seq, k.beside), k.pos.ok);
        if (!k.pos.ok) continue;
        EXPECT_EQ(Name(parentRow), k.pos.parentRow);
        EXPECT_EQ(Name(before), k.pos.before);
        EXPECT_EQ(Name(after), k.pos.after);
        EXPECT_EQ(seq, k.pos.seq);
    }
}

TEST_F(Positions, BillItemRefusedInNormMethod) {
    Fill();
    man->SetPricingMode(quantor::pmRation);
    // These three rows accept a bill item in the test before, so it is the pricing mode that
    // refuses them here.
    for (const char* focus : {"root", "D1", "B1"}) {
        RowOf(names.at(focus))->SetFocused(true);
        TdxTreeListNode *parentRow = nullptr, *before = nullptr;
        iodata::TIoMemNode* after = nullptr;
        int seq = 0;
        EXPECT_FALSE(man->GetBqInsertPos(parentRow, before, after, seq, false)) << focus;
    }
}

TEST_F(Positions, Division) {
    Fill();
    // From a bill item inside a division the new division goes beside that division: B3 sits in
    // S1, so the place is after S1 and before R4, with 11 + 1 = 12. B4 lies directly under the
    // root, so the place is after B4 itself, with 13 + 1 = 14. Sub-divisions, contents and norm
    // items are refused.
    const Pos cases[] = {
        {"root", true, "root", "", "", "", 17},
        {"D1", true, "root", "D2", "D1", "", 3},
        {"B1", true, "root", "D2", "D1", "", 3},
        {"B3", true, "D2", "R4", "S1", "", 12},
        {"B4", true, "root", "B5", "B4", "", 14},
        {"S1", false},
        {"C1", false},
        {"R1", false},
    };
    for (const Pos& k : cases) {
        SCOPED_TRACE(Show(k));
        RowOf(names.at(k.focus))->SetFocused(true);
        TdxTreeListNode *parentRow = nullptr, *before = nullptr;
        iodata::TIoMemNode* after = nullptr;
        int seq = -1;
        ASSERT_EQ(man->GetBranchInsertPos(parentRow, before, after, seq, false), k.ok);
        if (!k.ok) continue;
        EXPECT_EQ(Name(parentRow), k.parentRow);
        EXPECT_EQ(Name(before), k.before);
        EXPECT_EQ(Name(after), k.after);
        EXPECT_EQ(seq, k.seq);
    }
}

TEST_F(Positions, WorkContent) {
    Fill();
    // On a bill item the content is appended: B1's last child R2 has 7, which gives 8. From R1 it
    // climbs to the content C1 and follows that: 4 + 1 = 5, before R2. R4 has no content above it
    // and is followed directly under D2. B2 has no children and starts at 1, unlike a norm item in
    // the same situation, which starts at 0.
    const Pos cases[] = {
        {"B1", true, "B1", "", "", "B1", 8},
        {"C1", true, "B1", "R2", "C1", "B1", 5},
        {"R1", true, "B1", "R2", "C1", "B1", 5},
        {"R2", true, "B1", "", "R2", "B1", 8},
        {"R4", true, "D2", "", "R4", "D2", 18},
        {"B2", true, "B2", "", "", "B2", 1},
        {"D1", false},
        {"M1", false},
        {"root", false},
    };
    for (const Pos& k : cases) {
        SCOPED_TRACE(Show(k));
        // Unlike the bill item and division positions, this one is tested with the manager's
        // current row set, not just the grid focus.
        SetCurrent(names.at(k.focus));
        TdxTreeListNode *parentRow = nullptr, *before = nullptr;
        iodata::TIoMemNode *parentNode = nullptr, *after = nullptr;
        int seq = -1;
        // Starts as true, so that the false expected below has to be written by the call.
        bool atStart = true;
        ASSERT_EQ(man->GetContentInsertPos(parentRow, before, parentNode, after, seq, atStart), k.ok);
        if (!k.ok) continue;
        EXPECT_EQ(Name(parentRow), k.parentRow);
        EXPECT_EQ(Name(before), k.before);
        EXPECT_EQ(Name(after), k.after);
        EXPECT_EQ(Name(parentNode), k.parentNode);
        EXPECT_EQ(seq, k.seq);
        EXPECT_FALSE(atStart);
    }
}

TEST_F(Positions, WorkContentInSplitModeGoesToTheLowerListTop) {
    Fill(false);
    ShowDetail(b1);
    // B1 is focused in the bill grid and R1 then becomes the current row in the lower list, so
    // each grid has a focus of its own, as in use.
    RowOf(b1)->SetFocused(true);
    SetCurrent(r1);
    TdxTreeListNode *parentRow = nullptr, *before = nullptr;
    iodata::TIoMemNode *parentNode = nullptr, *after = nullptr;
    int seq = -1;
    bool atStart = false;
    ASSERT_TRUE(man->GetContentInsertPos(parentRow, before, parentNode, after, seq, atStart));
    // A null parent row stands for the top level of the lower list. The parent node is still B1,
    // so the two cannot be derived from each other in split layout.
    EXPECT_EQ(parentRow, nullptr);
    EXPECT_EQ(Name(before), "R2");
    // The row to insert before must belong to the grid that receives the new row.
    EXPECT_EQ(before->Owner(), &detail);
    EXPECT_EQ(Name(after), "C1");
    EXPECT_EQ(Name(parentNode), "B1");
}

struct RationCase {
    Pos pos;
    // The defaults describe the bill method without norm items under divisions; a case names only
    // what departs from that.
    bool underBranch = false;
    quantor::TPricingMode mode = quantor::pmBQ;
};

TEST_F(Positions, NormItemSingleList) {
    Fill();
    // A bill item or content takes the norm item as its last child: C1's last child R1 has 5,
    // which gives 6. A norm item is followed by the new one under the same parent, and a main
    // material counts as its norm item, so M2 gives the place after R2 with 7 + 1 = 8. B3 has no
    // children, so its first norm item gets 0.
    const RationCase cases[] = {
        {{"root", false}},
        {{"root", true, "root", "", "", "root", 17}, true},
        {{"D1", false}},
        {{"D1", true, "D1", "", "", "D1", 10}, true},
        {{"B1", true, "B1", "", "", "B1", 8}},
        {{"C1", true, "C1", "", "", "C1", 6}},
        {{"R1", true, "C1", "", "R1", "C1", 6}},
        {{"R2", true, "B1", "", "R2", "B1", 8}},
        {{"M1", true, "C1", "", "R1", "C1", 6}},
        {{"M2", true, "B1", "", "R2", "B1", 8}},
        {{"R3", true, "B4", "", "R3", "B4", 15}},
        // A norm item under a division: only with norm items under divisions, or in the
        // norm method.
        {{"R4", false}},
        {{"R4", true, "D2", "", "R4", "D2", 18}, true},
        {{"R4", true, "D2", "", "R4", "D2", 18}, false, quantor::pmRation},
        // Nothing goes under a direct-entry row.
        {{"B5", false}},
        {{"S1", false}},
        {{"B3", true, "B3", "", "", "B3", 0}},
    };
    for (const RationCase& k : cases) {
        SCOPED_TRACE(Show(k.pos));
        // Flag and mode are set again for each case, so that a setting from one does not carry
        // over to the next.
        man->RationUnderBranch = k.underBranch;
        man->PricingMode = k.mode;
        RowOf(names.at(k.pos.focus))->SetFocused(true);
        TdxTreeListNode *parentRow = nullptr, *before = nullptr;
        iodata::TIoMemNode *parentNode = nullptr, *after = nullptr;
        int seq = -1;
        ASSERT_EQ(man->GetRationInsertPos(parentRow, before, parentNode, after, seq), k.pos.ok);
        if (!k.pos.ok) continue;
        EXPECT_EQ(Name(parentRow), k.pos.parentRow);
        EXPECT_EQ(Name(before), k.pos.before);
        EXPECT_EQ(Name(after), k.pos.after);
        EXPECT_EQ(Name(parentNode), k.pos.parentNode);
        EXPECT_EQ(seq, k.pos.seq);
    }
}

TEST_F(Positions, NormItemSplitFollowsTheLowerListFocus) {
    Fill(false);
    struct Case {
        std::string bq, detailFocus;
        bool sameLevel;
        Pos pos; // parent row "" is the lower list's top level
    };
    // Bill item, focused lower-list row, same-level answer, expected position. With C1 focused the
    // answer decides: false puts the norm item inside C1 with 5 + 1 = 6, true puts it beside C1,
    // before R2, with 4 + 1 = 5. From R1 the answer true climbs to C1 first and gives the same
    // place. M2 is refused here, while the single list accepts it.
    const Case cases[] = {
        {"B1", "", false, {"B1", true, "", "", "", "B1", 8}},
        {"B1", "R2", false, {"B1", true, "", "", "R2", "B1", 8}},
        {"B1", "C1", false, {"B1", true, "C1", "", "", "C1", 6}},
        {"B1", "C1", true, {"B1", true, "", "R2", "C1", "B1", 5}},
        {"B1", "R1", false, {"B1", true, "C1", "", "R1", "C1", 6}},
        {"B1", "R1", true, {"B1", true, "", "R2", "C1", "B1", 5}},
        {"B1", "M1", false, {"B1", true, "C1", "", "R1", "C1", 6}},
        // The main material's norm item is at the top level: nowhere to go.
        {"B1", "M2", false, {"B1", false}},
        {"B4", "M3", false, {"B4", false}},
        {"B5", "", false, {"B5", false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.detailFocus + (k.sameLevel ? " same level " : " ") + Show(k.pos));
        // Rebuilds the lower list for each case, which also removes the row focused by the case
        // before.
        ShowDetail(names.at(k.bq));
        RowOf(names.at(k.bq))->SetFocused(true);
        if (!k.detailFocus.empty()) RowOf(names.at(k.detailFocus))->SetFocused(true);
        // Replaced in each round, because it refers to the case at hand and must not be called
        // after that case is gone.
        man->OnQueryRationSameLevel = [&](TBQTreeMan*, bool& r) { r = k.sameLevel; };
        TdxTreeListNode *parentRow = nullptr, *before = nullptr;
        iodata::TIoMemNode *parentNode = nullptr, *after = nullptr;
        int seq = -1;
        ASSERT_EQ(man->GetRationInsertPos(parentRow, before, parentNode, after, seq), k.pos.ok);
        if (!k.pos.ok) continue;
        EXPECT_EQ(Name(parentRow), k.pos.parentRow);
        // A null parent row means the top level and has no owner to ask.
        if (parentRow) {
            EXPECT_EQ(parentRow->Owner(), &detail);
        }
        EXPECT_EQ(Name(before), k.pos.before);
        EXPECT_EQ(Name(after), k.pos.after);
        EXPECT_EQ(Name(parentNode), k.pos.parentNode);
        EXPECT_EQ(seq, k.pos.seq);
    }
}

TEST_F(Positions, NormItemSplitUnderDivisionFollowsTheLowerListFocus) {
    Fill(false);
    man->RationUnderBranch = true;
    detail.Clear();
    // The row is added by hand: ShowDetail on D2 would also list the sub-division S1 and its bill
    // item.
    man->DoSyncGuiNode(detail.Add(), bill.Node(r4));
    RowOf(d2)->SetFocused(true);
    TdxTreeListNode *parentRow = nullptr, *before = nullptr;
    iodata::TIoMemNode *parentNode = nullptr, *after = nullptr;
    int seq = -1;
    ASSERT_TRUE(man->GetRationInsertPos(parentRow, before, parentNode, after, seq));
    EXPECT_EQ(Name(parentNode), "D2");
    EXPECT_EQ(after, nullptr); // nothing focused below: appended
    EXPECT_EQ(seq, 18);
    // Focusing R4 changes the place from "appended" to "after R4". The number stays at 17 + 1 =
    // 18, because R4 is also D2's last child.
    RowOf(r4)->SetFocused(true);
    ASSERT_TRUE(man->GetRationInsertPos(parentRow, before, parentNode, after, seq));
    EXPECT_EQ(parentRow, nullptr);
    EXPECT_EQ(Name(after), "R4");
    EXPECT_EQ(seq, 18);
}

// The handler writes its answer through the reference. Without one the answer stays false, so a
// norm item goes inside a focused content by default.
TEST_F(Positions, SameLevelIsFalseWithoutAHandler) {
    Fill();
    EXPECT_FALSE(man->QueryRationSameLevel());
    man->OnQueryRationSameLevel = [](TBQTreeMan*, bool& r) { r = true; };
    EXPECT_TRUE(man->QueryRationSameLevel());
}

// ---------------------------------------------------------------------------------------
// Work content named by a norm item

class ContentByName : public FeeRows {
protected:
    // Resets the outputs before the search, so that what the call left alone can be recognised:
    // the parent node starts as the searched node itself and the number as -1.
    bool Find(const std::string& nodeID, const std::string& name) {
        parentRow = beforeRow = nullptr;
        parentNode = bill.Node(nodeID);
        afterNode = nullptr;
        seq = -1;
        atStart = false;
        return man->FindContentForRation(bill.Node(nodeID), name, parentRow, beforeRow, parentNode, afterNode,
                                         seq, atStart);
    }
};

TEST_F(ContentByName, MatchesTrimmedNamesOnly) {
    Build();
    // Number 4 is given outright, so a norm item appended to the content is expected with 5. It
    // must be saved before Fill to be part of the loaded tree.
    r = Add(c1, 5, "A1-1", 4);
    Fill();
    // The blanks are in the stored name here and in the searched name further down, so trimming is
    // tested on both sides.
    bill.Item(c1)->Name = " 土方开挖 ";
    man->KeepAddiFeeLast = true;

    // A bill item: its content of that name receives the norm item, appended.
    ASSERT_TRUE(Find(b, "土方开挖"));
    EXPECT_EQ(IDOf(parentNode), c1);
    EXPECT_EQ(IDOf(parentRow), c1);
    // The place is inside the content, after its last norm item. The generated rows are siblings
    // of the content and have no influence on it, even with the flag on.
    EXPECT_EQ(IDOf(afterNode), r);
    EXPECT_EQ(beforeRow, nullptr);
    EXPECT_EQ(seq, 5);

    // The content itself: matched, nothing changes.
    ASSERT_TRUE(Find(c1, "  土方开挖"));
    EXPECT_EQ(IDOf(parentNode), c1);
    EXPECT_EQ(afterNode, nullptr);
    EXPECT_EQ(seq, -1);

    // Case matters; an empty name matches nothing, also not an unnamed content.
    EXPECT_FALSE(Find(b, "土方开挖X"));
    bill.Item(c1)->Name = "";
    EXPECT_FALSE(Find(c1, ""));
    EXPECT_FALSE(Find(r, "土方开挖"));
}

TEST_F(ContentByName, NoMatchOnABillItemStillKeepsGeneratedRowsLast) {
    Build();
    Fill();
    man->KeepReduceLast = true;
    // False means that no content has the name, not that the outputs are untouched: the position
    // has been moved before the fee row, after C1 with 1 + 1 = 2. A caller that goes on after a
    // failed search gets a usable place.
    EXPECT_FALSE(Find(b, "运输"));
    EXPECT_EQ(IDOf(afterNode), c1);
    EXPECT_EQ(IDOf(beforeRow), f);
    EXPECT_EQ(seq, 2);

    // From a content of another name nothing moves.
    EXPECT_FALSE(Find(c1, "运输"));
    EXPECT_EQ(afterNode, nullptr);
    EXPECT_EQ(seq, -1);

    // With neither flag set there is nothing to keep last, so the failed search leaves the
    // position as it was passed in.
    man->KeepAddiFeeLast = man->KeepReduceLast = false;
    EXPECT_FALSE(Find(b, "运输"));
    EXPECT_EQ(afterNode, nullptr);
}

} // namespace
} // namespace inserttest
