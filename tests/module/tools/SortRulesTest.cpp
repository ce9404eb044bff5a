// The pure rules of the chapter sort (group order, order within a group) and of the custom
// sequence numbers.
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "tools/BQChapterGroups.h"
#include "tools/BQSeqNumbering.h"
#include "tree/BQTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quantor;

// A flat tree of items under one root; items are made by kind, code and serial.
class Nodes {
public:
    // The running number serves as id and as Seq, so the tree keeps the items in the order they
    // are made. Each parent is "0", which puts all items side by side at the top.
    void Make(int kind, const std::string& code, int serial = 0) {
        auto item = std::make_unique<iodata::TBQItem>();
        item->ID = std::to_string(++id_);
        item->ParentID = "0";
        item->Seq = id_;
        item->Kind = kind;
        item->Code = code;
        item->CodeSeq = serial;
        items_.push_back(std::move(item));
    }
    // Builds the tree once every item is made; the nodes in the order made.
    std::vector<iodata::TIoMemNode*> Build() {
        // The tree takes over the vector it is given, so it gets copies, and items_ stays behind
        // to supply the ids for the lookup. The returned nodes belong to tree_ and are valid as
        // long as this object lives.
        tree_.LoadFromItems(Clone());
        std::vector<iodata::TIoMemNode*> out;
        for (const auto& item : items_)
            out.push_back(tree_.FindNode(item->ID));
        return out;
    }

private:
    std::vector<std::unique_ptr<iodata::TBQItem>> Clone() const {
        std::vector<std::unique_ptr<iodata::TBQItem>> copy;
        for (const auto& item : items_)
            copy.push_back(item->Clone());
        return copy;
    }
    iodata::TIoMemTree tree_;
    std::vector<std::unique_ptr<iodata::TBQItem>> items_;
    int id_ = 0;
};

// Writes a serial other than 0 as a suffix, such as "010101001#2", so that items of equal code can
// be told apart in an expected list.
std::vector<std::string> Codes(const std::vector<iodata::TIoMemNode*>& nodes) {
    std::vector<std::string> out;
    for (const iodata::TIoMemNode* node : nodes)
        out.push_back(node->Item()->Code +
                      (node->Item()->CodeSeq ? "#" + std::to_string(node->Item()->CodeSeq) : ""));
    return out;
}

struct TOrderCase {
    const char* Name;
    int Kind;
    std::vector<std::string> In, Out;
};

// Within a group, in the order the items arrive: one group through the fast path (a stable
// sort) and the same arrivals inserted one by one must give the listed order.
TEST(ChapterGroups, ItemsOfAGroupStandInCodeOrder) {
    // In the first case a string comparison would put A1-10 before A1-9; the numbers after the
    // dash reverse that. In the third, A1-x stays before A1-b although b sorts before x: parts
    // that are no numbers are not compared with each other, they merely go ahead of the numbers.
    const std::vector<TOrderCase> cases = {
        {"norm numbers decide after the last dash",
         ikRation,
         {"A1-10", "A1-9", "A1-1"},
         {"A1-1", "A1-9", "A1-10"}},
        {"different parts before the dash compare as strings", ikRation, {"A2-1", "A1-9"}, {"A1-9", "A2-1"}},
        {"a part that is no number goes first and keeps its place",
         ikRation,
         {"A1-2", "A1-x", "A1-1", "A1-b"},
         {"A1-x", "A1-b", "A1-1", "A1-2"}},
        {"a code without dash before its dashed codes", ikRation, {"A1-1", "A1"}, {"A1", "A1-1"}},
        {"equal numbers keep their arrival", ikRation, {"A1-01", "A1-1"}, {"A1-01", "A1-1"}},
        {"bill codes as strings",
         ikBQ,
         {"010101002", "010101001", "010103001"},
         {"010101001", "010101002", "010103001"}},
        {"other rows keep their arrival", ikSubBranch, {"Z", "A", "M"}, {"Z", "A", "M"}},
    };
    for (const TOrderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Nodes nodes;
        for (const std::string& code : c.In)
            nodes.Make(c.Kind, code);
        const std::vector<iodata::TIoMemNode*> made = nodes.Build();
        TChapterGroups groups;
        std::vector<iodata::TIoMemNode*> oneByOne;
        // Each node goes both ways in the same arrival order. The equal library, chapter code and
        // order put all of them into one group, so finished[0] can be compared directly with the
        // list built by AddSorted.
        for (iodata::TIoMemNode* node : made) {
            groups.Add("L", "C", "章", 1, node);
            AddSorted(oneByOne, node);
        }
        std::vector<TBranchInfo>& finished = groups.Finish();
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(Codes(finished[0].Nodes), c.Out);
        EXPECT_EQ(Codes(oneByOne), c.Out);
    }
}

TEST(ChapterGroups, ABillItemOfEqualCodeGoesBySerial) {
    Nodes nodes;
    // The serials arrive as 2, 1, 3 under one code, so neither the code nor the arrival order
    // would give the expected 1, 2, 3.
    nodes.Make(ikBQ, "010101001", 2);
    nodes.Make(ikBQ, "010101001", 1);
    nodes.Make(ikBQ, "010101001", 3);
    TChapterGroups groups;
    for (iodata::TIoMemNode* node : nodes.Build())
        groups.Add("L", "C", "章", 1, node);
    EXPECT_EQ(Codes(groups.Finish()[0].Nodes),
              (std::vector<std::string>{"010101001#1", "010101001#2", "010101001#3"}));
}

// A mixed group (sub-divisions and bill items) is ordered one node at a time: a bill item goes
// before the first listed row of a greater code, a sub-division is appended, and bill items
// that come later may still go before it.
TEST(ChapterGroups, AMixedGroupIsOrderedOneNodeAtATime) {
    // Step by step: 3; then 1 goes before it; the sub-division 2 is appended, giving 1, 3, 2; 0
    // goes to the front; 25 goes before 3, because as strings "25" is less than "3". The
    // sub-division stays last although its code is less than 3.
    Nodes nodes;
    nodes.Make(ikBQ, "3");
    nodes.Make(ikBQ, "1");
    nodes.Make(ikSubBranch, "2");
    nodes.Make(ikBQ, "0");
    nodes.Make(ikBQ, "25");
    TChapterGroups groups;
    for (iodata::TIoMemNode* node : nodes.Build())
        groups.AddOther("L", node);
    EXPECT_EQ(Codes(groups.Finish()[0].Nodes), (std::vector<std::string>{"0", "1", "25", "3", "2"}));
}

TEST(ChapterGroups, GroupsGoByLibraryThenOrderAndTheCatchAllLast) {
    Nodes nodes;
    for (int i = 0; i < 6; ++i)
        nodes.Make(ikBQ, "B" + std::to_string(i));
    const std::vector<iodata::TIoMemNode*> n = nodes.Build();
    TChapterGroups groups;
    groups.AddOther("A", n[0]); // the catch-all, made with the library that sorts first
    groups.Add("lib-B", "0105", "混凝土", 5, n[1]);
    // The user chapter has order 3, less than the 5 of 混凝土, and still comes after it: its name
    // sends it behind the other chapters of its library.
    groups.Add("lib-B", "9999", kUserChapterName, 3, n[2]);
    groups.Add("lib-B", "0101", "土石方", 1, n[3]);
    groups.Add("lib-A", "0104", "砌筑", 4, n[4]);
    // The same library, code and order as for n[3], so no new group is made and 土石方 ends up with
    // two nodes.
    groups.Add("lib-B", "0101", "土石方", 1, n[5]);
    const std::vector<TBranchInfo>& finished = groups.Finish();
    std::vector<std::string> names;
    for (const TBranchInfo& g : finished)
        names.push_back(g.Library + " " + g.Name + " " + std::to_string(g.Nodes.size()));
    EXPECT_EQ(names, (std::vector<std::string>{"lib-A 砌筑 1", "lib-B 土石方 2", "lib-B 混凝土 1",
                                               "lib-B 用户补充 1", "A 其他项目 1"}));
    // The catch-all gets its own code and order whichever library it was made with. Its library
    // "A" sorts before "lib-A", so sorting by library alone would have put it first.
    EXPECT_EQ(finished.back().ChapterCode, "2147483646");
    EXPECT_EQ(finished.back().Order, kLastChapterOrder);
}

TEST(ChapterGroups, NormCodesSplitAtTheirLastDash) {
    // The last dash splits the code, so the earlier one stays in the prefix. The part behind it is
    // a number if it consists of digits and is not too long; an empty part or a trailing letter
    // makes it non-numeric.
    const TRationCodeParts a = SplitRationCode("A1-2-15");
    EXPECT_EQ(a.Prefix, "A1-2");
    EXPECT_TRUE(a.Numeric);
    EXPECT_EQ(a.Number, 15);
    EXPECT_FALSE(SplitRationCode("A1-").Numeric);
    EXPECT_FALSE(SplitRationCode("A1-1a").Numeric);
    EXPECT_FALSE(SplitRationCode("A1-1234567890123456789").Numeric) << "too long to be read as a number";
    EXPECT_EQ(SplitRationCode("ZJF").Dash, std::string::npos);
}

// ---- custom sequence numbers

TEST(SeqNumbering, DivisionsTakeThePrefixAtTheTopAndTheirParentsNumberBelow) {
    TNumberingOptions o;
    o.BranchSort = true;
    o.BranchSeqNum = 2;
    o.BranchPrefix = "T";
    TSeqNumberer n(o);
    EXPECT_EQ(n.DivisionText("", 1, "old"), "T01");
    // The parent's number already begins with the prefix, so a lower division appends its own two
    // digits without repeating it. A parent text of blanks counts as none, which gives T12 below.
    EXPECT_EQ(n.DivisionText("T01", 1, "old"), "T0101");
    EXPECT_EQ(n.DivisionText("  ", 12, "old"), "T12");
    // The start value replaces 1 as the first number, so the second division gets 5 + 2 - 1 = 6.
    o.BeginSeq = 5;
    EXPECT_EQ(TSeqNumberer(o).DivisionText("", 2, ""), "T06");
    o.BranchSort = false;
    EXPECT_EQ(TSeqNumberer(o).DivisionText("T01", 2, "keep"), "keep");
}

TEST(SeqNumbering, TheDeepestNumberedLevelOnlyCountsWithBranchSort) {
    TNumberingOptions o;
    o.BranchSort = true;
    o.IgnoreLevel = true;
    o.IgnoreBranchLevel = 1;
    // Level 1 is the deepest level that still gets a number; the divisions below it are skipped.
    EXPECT_FALSE(TSeqNumberer(o).SkipsDivision(1));
    EXPECT_TRUE(TSeqNumberer(o).SkipsDivision(2));
    o.BranchSort = false;
    EXPECT_FALSE(TSeqNumberer(o).SkipsDivision(2));
}

TEST(SeqNumbering, AnEmptySeparatorBecomesADotOnceUsed) {
    TNumberingOptions o;
    o.BQSeqByBranch = true;
    o.BQSeqNum = 1;
    // One numberer serves all four calls and remembers the separator between them, so their order
    // matters: the same arguments give "1" at first and ".1" at the end.
    TSeqNumberer n(o);
    EXPECT_EQ(n.BillText("", 1), "1") << "no division number and no separator yet";
    EXPECT_EQ(n.BillText("01", 1), "01.1");
    EXPECT_EQ(n.BillText("01", 2), "01.2");
    EXPECT_EQ(n.BillText("", 1), ".1") << "the separator was set by an earlier bill item";
}

TEST(SeqNumbering, BillItemsCountThroughTheRunOrBySibling) {
    TNumberingOptions o;
    o.BQSeq = true;
    o.BQSeqNum = 3;
    o.BQPrefix = "Q";
    o.BeginSeq = 10;
    TSeqNumberer run(o);
    // With BQSeq on, the numberer counts for itself from BeginSeq and ignores the position passed
    // in: 7 and then 1 give 10 and 11. With it off, the position 7 is the number.
    EXPECT_EQ(run.BillText("", 7), "Q010");
    EXPECT_EQ(run.BillText("", 1), "Q011");
    o.BQSeq = false;
    o.BeginSeq = 0;
    TSeqNumberer sibling(o);
    EXPECT_EQ(sibling.BillText("", 7), "Q007");
    // The sign does not count towards the width, and a number longer than the width is not cut.
    EXPECT_EQ(PadNumber(-3, 3), "-003");
    EXPECT_EQ(PadNumber(1234, 2), "1234");
}

} // namespace
