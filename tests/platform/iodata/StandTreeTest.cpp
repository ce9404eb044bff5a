/*
 * Checks that a bill's item tree can be turned into a reusable template and inserted into another
 * bill. The fixture saves a seven-row bill in a fresh project; the tests cut it with
 * BqMemTreeToBqStand, send the template through a file, bytes or a stream, and insert it with
 * BqStandToBqMemTree. Results are compared as shapes (names and nesting) or in full through
 * SameData. The refusal tests fill the target first, so that a failed read or write can be seen to
 * leave it as it was.
 */
#include "iodata/StandTree.h"

#include "IoTestData.h"
#include "iodata/IoCodec.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "iodata/ProjectModule.h"
#include "rtl/FileIO.h"
#include "rtl/Streams.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace iodata;

namespace {

// Adds a saved item of the kind under parent (nullptr: a top node).
TIoMemNode* AddRow(TIoMemTree& tree, TBQItemTable& table, TIoMemNode* parent, int kind,
                   const std::string& name, int fill = 0) {
    // The fill runs before the assignments below, so the kind, name, parent and sequence asked for
    // win over whatever it wrote.
    auto item = table.NewItem();
    if (fill) iodatatest::FillItem(*item, fill);
    item->Kind = kind;
    item->Name = name;
    item->ParentID = parent ? parent->ID() : "0";
    // The child count before the new node is added is the zero-based place among its siblings: the
    // second child gets 1.
    item->Seq = parent ? static_cast<int>(parent->Count()) : 0;
    EXPECT_TRUE(item->Save());
    // The node takes its ID from the item here, before the item is moved into it below.
    TIoMemNode* n = parent ? parent->Add(nullptr, item->ID) : tree.AddTop(nullptr, item->ID);
    n->SetItem(std::move(item));
    return n;
}

// "name(child,child)" of a subtree, for comparing shapes.
std::string Shape(const TIoMemNode* n) {
    // A node without an item shows as "?", so a missing item changes the shape instead of crashing
    // the comparison.
    std::string s = n->Item() ? n->Item()->Name : "?";
    if (!n->HasChildren()) return s;
    s += "(";
    for (std::size_t i = 0; i < n->Count(); ++i)
        s += (i ? "," : "") + Shape(n->Child(i));
    return s + ")";
}

// Compares two lists pairwise in order and then their children recursively. The size check comes
// first because the loop indexes b by a's length.
bool SameNodes(const std::vector<std::unique_ptr<TBQItemStandTree::TNode>>& a,
               const std::vector<std::unique_ptr<TBQItemStandTree::TNode>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i]->Item->SameData(*b[i]->Item) || !SameNodes(a[i]->Children, b[i]->Children)) return false;
    return true;
}
bool Same(const TBQItemStandTree& a, const TBQItemStandTree& b) {
    return SameNodes(a.Top(), b.Top());
}

class StandTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.CreateProject(dir.File("src.qdb")));
        table = m.GetIoTable<TBQItemTable>();
        tree = std::make_unique<TIoMemTreeEx>(table);
        // root -> 一(1) -> 1.1(2) -> 挖土(3, full record) -> 内容(4) -> 定额(5)
        //              -> 运土(3)
        TIoMemNode* root = AddRow(*tree, *table, nullptr, 0, "root");
        TIoMemNode* div = AddRow(*tree, *table, root, 1, "一");
        TIoMemNode* sub = AddRow(*tree, *table, div, 2, "1.1");
        TIoMemNode* bill = AddRow(*tree, *table, sub, 3, "挖土", 3);
        TIoMemNode* content = AddRow(*tree, *table, bill, 4, "内容");
        AddRow(*tree, *table, content, 5, "定额");
        AddRow(*tree, *table, div, 3, "运土");
        // A copy by value, so a test can compare against the full record without depending on the
        // tree.
        billItem = *bill->Item();
    }

    // Members are destroyed in reverse order: the tree goes before the module whose table it uses,
    // and the module before the directory holding its file.
    testsupport::TempDir dir;
    TIoModule m;
    TBQItemTable* table = nullptr;
    std::unique_ptr<TIoMemTreeEx> tree;
    TBQItem billItem;
};

} // namespace

TEST_F(StandTreeTest, ATemplateOfTheBillReadsBackIntoAnotherBill) {
    TBQItemStandTree stand;
    // The limit of 4 is inclusive: kinds 1 to 4 stay and the kind 5 row goes. Of the seven rows,
    // the root and the norm item drop out, leaving five.
    ASSERT_TRUE(BqMemTreeToBqStand(tree.get(), &stand, 4));
    ASSERT_EQ(stand.Top().size(), 1u); // the root's children, not the root
    EXPECT_EQ(stand.Count(), 5u);      // the norm item is left out
    std::string file = dir.File("模板.SBQ");
    ASSERT_TRUE(stand.SaveToFile(file)) << stand.LastError();

    TBQItemStandTree loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file)) << loaded.LastError();
    EXPECT_TRUE(Same(loaded, stand));

    TIoModule other;
    ASSERT_TRUE(other.CreateProject(dir.File("dst.qdb")));
    auto* t2 = other.GetIoTable<TBQItemTable>();
    TIoMemTreeEx tree2(t2);
    TIoMemNode* root2 = AddRow(tree2, *t2, nullptr, 0, "root");
    // An existing child makes the insert append: it has sequence 0, so the template's first row
    // must get 1.
    AddRow(tree2, *t2, root2, 1, "已有");
    ASSERT_TRUE(BqStandToBqMemTree(t2, &tree2, &loaded, 0)) << other.LastError();
    EXPECT_EQ(Shape(root2), "root(已有,一(1.1(挖土(内容)),运土))");

    // What was written to the table is what the tree shows, with consistent links and
    // sequence numbers after the existing child.
    TIoMemTreeEx reread(t2);
    ASSERT_TRUE(reread.LoadFromTable());
    ASSERT_EQ(reread.TopCount(), 1u);
    EXPECT_EQ(Shape(reread.Top(0)), Shape(root2));
    TIoMemNode* div = root2->Child(1);
    EXPECT_EQ(div->Item()->ParentID, root2->ID());
    EXPECT_EQ(div->Item()->Seq, root2->Child(0)->Item()->Seq + 1);
    EXPECT_EQ(div->Child(1)->Item()->Seq, div->Child(0)->Item()->Seq + 1);

    // Every field and stream of a template row survives; only ID, parent and sequence change.
    TBQItem* copied = div->Child(0)->Child(0)->Item();
    // The path leads through 一 and 1.1 to 挖土, the row that was filled with a full record.
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->ID, billItem.ID);
    // Starts from the source record and takes over just the three fields an insert may change, so
    // a difference in other data compared by SameData fails the test.
    TBQItem expected = billItem;
    expected.ID = copied->ID;
    expected.ParentID = copied->ParentID;
    expected.Seq = copied->Seq;
    EXPECT_TRUE(copied->SameData(expected));
    EXPECT_EQ(copied->Table(), t2);
}

TEST_F(StandTreeTest, MaxKindZeroKeepsEveryRowAndAnEmptyBillGivesNoTemplate) {
    TBQItemStandTree all;
    ASSERT_TRUE(BqMemTreeToBqStand(tree.get(), &all, 0));
    EXPECT_EQ(all.Count(), 6u);

    // This tree shares the fixture's table but holds only its own root, so there is nothing below
    // the root to put in a template.
    TIoMemTreeEx empty(table);
    AddRow(empty, *table, nullptr, 0, "root");
    EXPECT_FALSE(BqMemTreeToBqStand(&empty, &all, 4));
    // The template held six items from the first call; a call that finds nothing must clear them,
    // not leave the old result behind.
    EXPECT_TRUE(all.Empty());
}

TEST_F(StandTreeTest, AnEmptyTreeTakesTheTemplateAsTopRows) {
    TBQItemStandTree stand;
    // With limit 3 the content row and the norm item below it are left out, so four rows reach the
    // new bill.
    ASSERT_TRUE(BqMemTreeToBqStand(tree.get(), &stand, 3));
    TIoModule other;
    ASSERT_TRUE(other.CreateProject(dir.File("dst.qdb")));
    auto* t2 = other.GetIoTable<TBQItemTable>();
    TIoMemTreeEx tree2(t2);
    ASSERT_TRUE(BqStandToBqMemTree(t2, &tree2, &stand, 0));
    ASSERT_EQ(tree2.TopCount(), 1u);
    EXPECT_EQ(Shape(tree2.Top(0)), "一(1.1(挖土),运土)");
    EXPECT_EQ(tree2.Top(0)->Item()->ParentID, "0");
    EXPECT_EQ(t2->RecordCount(), 4);
}

TEST_F(StandTreeTest, AFailedWriteLeavesTableAndTreeAsTheyWere) {
    TBQItemStandTree stand;
    ASSERT_TRUE(BqMemTreeToBqStand(tree.get(), &stand, 4));
    // The template stays usable after its source module is closed. The fixture's table and tree
    // are not touched from here on.
    m.Close();
    // A private copy refuses every write.
    TProjectModule ro;
    ASSERT_TRUE(ro.OpenPrivate(dir.File("src.qdb"))) << ro.LastError();
    // The refused write is expected here, so its log messages are swallowed.
    ro.OnLog.Set([](const std::string&) {});
    auto* t = ro.GetIoTable<TBQItemTable>();
    TIoMemTreeEx target(t);
    ASSERT_TRUE(target.LoadFromTable());
    std::string before = Shape(target.Top(0));
    int rows = t->RecordCount();
    EXPECT_FALSE(BqStandToBqMemTree(t, &target, &stand, 0));
    EXPECT_EQ(Shape(target.Top(0)), before);
    // The tree and the table are counted separately: a node added before the write failed would
    // show here even if no row was stored.
    EXPECT_EQ(target.Count(), static_cast<std::size_t>(rows));
    EXPECT_EQ(t->RecordCount(), rows);
}

TEST_F(StandTreeTest, DamagedTemplatesAreRefusedAndLeaveTheTreeUnchanged) {
    TBQItemStandTree stand;
    ASSERT_TRUE(BqMemTreeToBqStand(tree.get(), &stand, 4));
    const std::string good = stand.ToBytes();

    // Builds a template that is a single chain: a child count of 1 and an item for each level,
    // then a count of 0 that ends the deepest one.
    auto nested = [](int depth) {
        TByteWriter w;
        w.Raw("SBQT");
        w.Int32(1);
        for (int i = 0; i < depth; ++i) {
            w.Int32(1);
            w.Str(TBQItem().ToBytes());
        }
        w.Int32(0);
        return w.Take();
    };
    std::string wrongTag = good, newer = good, badItem = good;
    wrongTag[1] = 'X';
    // Bytes 0 to 3 are the tag and 4 to 7 the version, low byte first, so this turns version 1
    // into 2.
    newer[4] = 2;
    // The version is followed by the top count at 8 and the length of the first record at 12,
    // which puts the record itself at 16.
    badItem[16] = 'X'; // the first item record's tag
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"wrong tag", wrongTag, "wrong tag"},
        {"newer format", newer, "newer version"},
        {"trailing bytes", good + "x", ""},
        {"damaged item", badItem, "item 1"},
        {"too deep", nested(TBQItemStandTree::kMaxDepth + 1), "deeper"},
        {"empty file", "", ""},
    };
    TBQItemStandTree target;
    ASSERT_TRUE(target.FromBytes(good));
    ASSERT_TRUE(Same(target, stand));
    for (const Case& c : cases) {
        EXPECT_FALSE(target.FromBytes(c.bytes)) << c.what;
        EXPECT_NE(target.LastError().find(c.message), std::string::npos)
            << c.what << ": " << target.LastError();
        // Checked after each case, since a reader that filled the target while parsing would
        // already have lost the old tree.
        EXPECT_TRUE(Same(target, stand)) << c.what;
    }
    // Exactly kMaxDepth levels are still accepted; the case above with one more is refused.
    EXPECT_TRUE(target.FromBytes(nested(TBQItemStandTree::kMaxDepth)));
    for (std::size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(target.FromBytes(good.substr(0, n))) << "truncated to " << n;
    }
    // The target now holds the deep chain, so it is loaded again for the comparison that ends the
    // test.
    ASSERT_TRUE(target.FromBytes(good));

    // The file form refuses the same way and names the file.
    std::string file = dir.File("cut.sbq");
    rtl::WriteFileAtomic(file, good.substr(0, good.size() / 2));
    EXPECT_FALSE(target.LoadFromFile(file));
    EXPECT_NE(target.LastError().find("cut.sbq"), std::string::npos) << target.LastError();
    EXPECT_FALSE(target.LoadFromFile(dir.File("missing.sbq")));
    EXPECT_TRUE(Same(target, stand));
}

TEST_F(StandTreeTest, StreamFormReadsFromThePositionAndRewindsOnRefusal) {
    TBQItemStandTree stand;
    ASSERT_TRUE(BqMemTreeToBqStand(tree.get(), &stand, 4));
    rtl::TMemoryStream s;
    s.WriteBytes("head");
    stand.SaveToStream(s);
    // Skips the four bytes of "head": a template may start anywhere in a stream, and reading
    // begins at the current position.
    s.SetPosition(4);
    TBQItemStandTree back;
    ASSERT_TRUE(back.LoadFromStream(s)) << back.LastError();
    EXPECT_TRUE(Same(back, stand));

    // The tag is right but the stream ends before the version, so the reader fails after it has
    // begun. It must go back to 4, where it started, not to 0.
    rtl::TMemoryStream bad(std::string("headSBQT"));
    bad.SetPosition(4);
    EXPECT_FALSE(back.LoadFromStream(bad));
    EXPECT_EQ(bad.Position(), 4);
}
