/*
 * Tests the in-memory bill tree: how it links loose items by ID, parent ID and sequence, and how
 * it lists, inserts, moves, stores and reloads nodes. Most tests start from the six-node tree that
 * Sample loads and compare its Shape, a text form of the nesting, with an expected text. A refused
 * operation has to leave that text as it was. The last test goes through a project table and a
 * tree file instead, so it needs a module and a temporary directory.
 */
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"

#include "support/TempDir.h"
#include <functional>
#include <tuple>

#include <gtest/gtest.h>

using namespace iodata;

namespace {

// Builds an item without a table, which is enough here because the trees made from it are never
// saved.
std::unique_ptr<TBQItem> Item(std::string id, std::string parent, int seq) {
    auto it = std::make_unique<TBQItem>();
    it->ID = std::move(id);
    it->ParentID = std::move(parent);
    it->Seq = seq;
    return it;
}

// "id(child child) id" in tree order.
std::string Shape(const TIoMemTree& t) {
    // Held in a std::function because the lambda calls itself. A leaf gives just its ID; a parent
    // adds its children in brackets.
    std::function<std::string(TIoMemNode*)> one = [&](TIoMemNode* n) {
        std::string s = n->ID();
        if (n->HasChildren()) {
            s += "(";
            for (std::size_t i = 0; i < n->Count(); ++i)
                s += (i ? " " : "") + one(n->Child(i));
            s += ")";
        }
        return s;
    };
    std::string s;
    for (std::size_t i = 0; i < t.TopCount(); ++i)
        s += (i ? " " : "") + one(t.Top(i));
    return s;
}

std::string Ids(const std::vector<TIoMemNode*>& v) {
    std::string s;
    for (auto* n : v)
        s += (s.empty() ? "" : " ") + n->ID();
    return s;
}

// r(a(a1 a2) b c)
void Sample(TIoMemTree& t) {
    // The items are out of order, with c and a2 ahead of their parents r and a, so linking cannot
    // rely on a parent having arrived first.
    std::vector<std::unique_ptr<TBQItem>> items;
    items.push_back(Item("c", "r", 3));
    items.push_back(Item("a2", "a", 2));
    items.push_back(Item("r", "", 0));
    items.push_back(Item("b", "r", 2));
    items.push_back(Item("a", "r", 1));
    items.push_back(Item("a1", "a", 1));
    t.LoadFromItems(std::move(items));
}

} // namespace

TEST(IoMemTree, LinksInSequenceOrderAndFindsEveryNode) {
    TIoMemTree t;
    Sample(t);
    EXPECT_EQ(Shape(t), "r(a(a1 a2) b c)");
    EXPECT_EQ(t.Count(), 6u);
    TIoMemNode* a2 = t.FindNode("a2");
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->Parent()->ID(), "a");
    EXPECT_EQ(a2->Level(), 2);
    EXPECT_EQ(a2->Index(), 1);
    EXPECT_EQ(a2->PrevSibling()->ID(), "a1");
    EXPECT_EQ(a2->NextSibling(), nullptr);
    // Counted from 0 through the whole tree, each parent before its children: r 0, a 1, a1 2, a2
    // 3, b 4, c 5.
    EXPECT_EQ(a2->AbsoluteIndex(), 3);
    EXPECT_EQ(t.FindNode("c")->AbsoluteIndex(), 5);
    EXPECT_EQ(t.FindNode("r")->AbsoluteIndex(), 0);
    EXPECT_EQ(t.FindNode("zz"), nullptr);
    EXPECT_EQ(a2->Item()->ID, "a2");
    EXPECT_EQ(a2->GridRow, nullptr);
    EXPECT_EQ(a2->MarkNumber, 0);
    EXPECT_EQ(a2->CalcLevel, 0);
    EXPECT_FALSE(a2->RelationQueued);
}

TEST(IoMemTree, OrphansAndParentCyclesBecomeTopNodes) {
    TIoMemTree t;
    std::vector<std::unique_ptr<TBQItem>> items;
    items.push_back(Item("r", "", 0));
    items.push_back(Item("x", "gone", 1));
    items.push_back(Item("p", "q", 1));
    items.push_back(Item("q", "p", 2));
    items.push_back(Item("self", "self", 3));
    items.push_back(Item("r", "", 9)); // duplicate ID: the first wins
    t.LoadFromItems(std::move(items));
    // Six items go in and the second r is dropped. The parent of x is not in the set, p and q name
    // each other, and self names itself, yet none of these may be lost.
    EXPECT_EQ(t.Count(), 5u);
    std::vector<TIoMemNode*> all;
    t.ToList(all);
    EXPECT_EQ(all.size(), 5u); // every node reachable from a top node
    EXPECT_EQ(t.FindNode("self")->Parent(), nullptr);
    EXPECT_EQ(t.FindNode("x")->Parent(), nullptr);
}

TEST(IoMemTree, LevelLists) {
    TIoMemTree t;
    Sample(t);
    std::vector<TIoMemNode*> asc, desc, sub;
    t.AscLevelToList(asc);
    t.DescLevelToList(desc);
    EXPECT_EQ(Ids(asc), "r a b c a1 a2");
    // The deepest level comes first but still runs left to right, so this is not the ascending
    // list reversed, which would begin "a2 a1".
    EXPECT_EQ(Ids(desc), "a1 a2 a b c r");
    // Passing false leaves out the node the listing starts from.
    t.FindNode("a")->AscLevelToList(sub, false);
    EXPECT_EQ(Ids(sub), "a1 a2");
}

TEST(IoMemTree, InsertPositions) {
    TIoMemTree t;
    Sample(t);
    TIoMemNode* r = t.FindNode("r");
    // A given sibling puts the new node right after it. Without one the node goes last, or first
    // when the third argument is true.
    ASSERT_NE(r->Add(t.FindNode("a"), "after_a"), nullptr);
    ASSERT_NE(r->Add(nullptr, "first", true), nullptr);
    ASSERT_NE(r->Add(nullptr, "last"), nullptr);
    EXPECT_EQ(r->Add(nullptr, "b"), nullptr); // ID already in the tree
    EXPECT_EQ(r->Add(nullptr, ""), nullptr);
    EXPECT_EQ(Shape(t), "r(first a(a1 a2) after_a b c last)");
    EXPECT_NE(t.FindNode("after_a"), nullptr);
    // Clearing a node must also take its children out of the ID lookup, or FindNode would hand out
    // nodes that are gone.
    t.FindNode("a")->Clear();
    EXPECT_EQ(t.FindNode("a1"), nullptr);
    EXPECT_TRUE(t.DeleteNode(t.FindNode("b")));
    EXPECT_EQ(t.FindNode("b"), nullptr);
    EXPECT_EQ(Shape(t), "r(first a after_a c last)");
}

TEST(IoMemTree, MovesAndTheirTests) {
    // Each case starts from r(a(a1 a2) b c). Promoting puts a node right after its old parent, and
    // demoting makes it the last child of the sibling before it. So a, the first child, cannot be
    // demoted; neither a nor the top node r can be promoted.
    struct {
        const char* node;
        const char* op;
        bool can;
        const char* shape;
    } cases[] = {
        {"b", "up", true, "r(b a(a1 a2) c)"},       {"a", "up", false, "r(a(a1 a2) b c)"},
        {"b", "down", true, "r(a(a1 a2) c b)"},     {"c", "down", false, "r(a(a1 a2) b c)"},
        {"a1", "promote", true, "r(a(a2) a1 b c)"}, {"a", "promote", false, "r(a(a1 a2) b c)"},
        {"r", "promote", false, "r(a(a1 a2) b c)"}, {"b", "demote", true, "r(a(a1 a2 b) c)"},
        {"a", "demote", false, "r(a(a1 a2) b c)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.op);
        TIoMemTree t;
        Sample(t);
        TIoMemNode* n = t.FindNode(c.node);
        std::string op = c.op;
        // Asked before the move, because moving the node changes the position that the answer
        // depends on.
        bool can = op == "up"        ? n->CanMoveUp()
                   : op == "down"    ? n->CanMoveDown()
                   : op == "promote" ? n->CanLevelUp()
                                     : n->CanLevelDown();
        bool done = op == "up"        ? n->MoveUp()
                    : op == "down"    ? n->MoveDown()
                    : op == "promote" ? n->LevelUp()
                                      : n->LevelDown();
        EXPECT_EQ(can, c.can);
        EXPECT_EQ(done, c.can);
        EXPECT_EQ(Shape(t), c.shape);
    }
}

TEST(IoMemTree, MoveToModesAndRefusals) {
    // Insert places the node before the target, Add puts it at the end of the target's siblings,
    // and the two child modes make it the target's last or first child.
    struct {
        const char* node;
        const char* target;
        TIoMemMoveMode mode;
        bool ok;
        const char* shape;
    } cases[] = {
        {"c", "a1", TIoMemMoveMode::Insert, true, "r(a(c a1 a2) b)"},
        {"c", "a1", TIoMemMoveMode::Add, true, "r(a(a1 a2 c) b)"},
        {"a1", "b", TIoMemMoveMode::AddChild, true, "r(a(a2) b(a1) c)"},
        {"c", "a", TIoMemMoveMode::AddChildFirst, true, "r(a(c a1 a2) b)"},
        {"a", "a1", TIoMemMoveMode::AddChild, false, "r(a(a1 a2) b c)"}, // into its own subtree
        {"a", "a", TIoMemMoveMode::Insert, false, "r(a(a1 a2) b c)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " -> " + c.target);
        TIoMemTree t;
        Sample(t);
        EXPECT_EQ(t.FindNode(c.node)->MoveTo(t.FindNode(c.target), c.mode), c.ok);
        EXPECT_EQ(Shape(t), c.shape);
        // A move relinks the node with its subtree, so the count stays at six whether the move is
        // done or refused.
        EXPECT_EQ(t.Count(), 6u);
    }
}

TEST(IoMemTree, LoadsFromTheTableAndFromATreeFile) {
    testsupport::TempDir dir;
    TIoModule m;
    ASSERT_TRUE(m.CreateProject(dir.File("t.qdb")));
    auto* table = m.GetIoTable<TBQItemTable>();
    // The row a is saved before b but has the higher Seq, so the expected order b, a shows that
    // Seq decides and not the order of saving.
    for (auto [id, parent, seq] : {std::tuple{"r", "", 0}, {"a", "r", 2}, {"b", "r", 1}, {"b1", "b", 1}}) {
        TBQItem it(table);
        it.ID = id;
        it.ParentID = parent;
        it.Seq = seq;
        it.Name = std::string("n") + id;
        ASSERT_TRUE(it.Save(2));
    }
    TIoMemTreeEx t(table);
    ASSERT_TRUE(t.LoadFromTable());
    EXPECT_EQ(Shape(t), "r(b(b1) a)");
    EXPECT_EQ(t.FindNode("b1")->Item()->Name, "nb1");
    ASSERT_TRUE(t.SaveTableFile(dir.File("tree.bin")));
    TIoMemTreeEx back(table);
    back.LoadTreeFromFile(dir.File("tree.bin"));
    EXPECT_EQ(Shape(back), "r(b(b1) a)");
    EXPECT_TRUE(back.FindNode("a")->Item()->SameData(*t.FindNode("a")->Item()));

    std::string bytes = rtl::ReadFileBytes(dir.File("tree.bin"));
    rtl::WriteFileAtomic(dir.File("cut.bin"), bytes.substr(0, bytes.size() - 3));
    // A damaged file is reported by exception here, not by a result as with LoadFromTable. The
    // tree loaded earlier has to survive the failed attempt.
    EXPECT_THROW(back.LoadTreeFromFile(dir.File("cut.bin")), rtl::EPlatformError);
    EXPECT_EQ(Shape(back), "r(b(b1) a)");
}
