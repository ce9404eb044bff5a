/*
 * Tests the form of the bill table that keeps its tree in a table file next to the project
 * database. The fixture creates a project, switches the table file on, reopens the project and
 * only then fetches the table the tests use. Build makes a four-node tree whose items are also
 * saved one by one as database rows, so both places hold data once SaveTree has written the file.
 * The tests compare trees by ID, parent, name and record data, and check failed loads and an
 * undone clearing.
 */
#include "iodata/IoFileTable.h"

#include "IoTestData.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

using namespace iodata;

namespace {

// Maps each ID to "parentID|name", with "-" for a top node, so the comparison does not depend on
// the order of siblings.
std::map<std::string, std::string> Items(const TIoMemTree& t) {
    std::vector<TIoMemNode*> all;
    t.ToList(all);
    std::map<std::string, std::string> m;
    for (auto* n : all)
        m[n->ID()] = (n->Parent() ? n->Parent()->ID() : "-") + "|" + n->Item()->Name;
    return m;
}

class IoFileTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("p.qdb");
        ASSERT_TRUE(m.CreateProject(path));
        m.OnLog.Set([this](const std::string& s) { logged.push_back(s); });
        EXPECT_EQ(dynamic_cast<TIoFileTable*>(m.GetIoTable<TBQItemTable>()), nullptr);
        ASSERT_TRUE(m.SetBillInTableFile(true));
        m.Close();
        ASSERT_TRUE(m.OpenProject(path));
        // Fetched only after the reopen, since the table served before the switch was the plain
        // one; both lookups must now give the same object.
        table = m.GetIoTable<TIoFileTable>();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(m.GetIoTable<TBQItemTable>(), table);
    }
    // root with two children, the second with a fully filled child.
    void Build(TIoMemTreeEx& t) {
        auto add = [&](TIoMemNode* parent, const std::string& name, int fill) {
            auto it = table->NewItem();
            if (fill) iodatatest::FillItem(*it, fill);
            it->Name = name;
            it->ParentID = parent ? parent->ID() : "0";
            // Count is read before the node is added, so siblings get 0, 1 and so on: "一" is 0 and
            // "二" is 1.
            it->Seq = parent ? static_cast<int>(parent->Count()) : 0;
            EXPECT_TRUE(it->Save());
            TIoMemNode* n = parent ? parent->Add(nullptr, it->ID) : t.AddTop(nullptr, it->ID);
            // The ID has to be read for Add or AddTop before this move, which leaves the pointer
            // empty.
            n->SetItem(std::move(it));
            return n;
        };
        TIoMemNode* root = add(nullptr, "root", 0);
        add(root, "一", 0);
        TIoMemNode* two = add(root, "二", 0);
        add(two, "挖土", 5);
    }
    testsupport::TempDir dir;
    std::string path;
    TIoModule m;
    TIoFileTable* table = nullptr;
    std::vector<std::string> logged;
};

} // namespace

TEST_F(IoFileTableTest, TheBillGoesToItsTableFileAndComesBack) {
    EXPECT_EQ(table->TableFile(), rtl::JoinPath(dir.Path(), "BQITEM.TABLE"));
    TIoMemTreeEx tree(table);
    Build(tree);
    ASSERT_TRUE(table->SaveTree(tree)) << m.LastError();
    ASSERT_TRUE(table->FileExists());

    TIoMemTreeEx back(table);
    ASSERT_TRUE(table->LoadTree(back)) << m.LastError();
    EXPECT_EQ(Items(back), Items(tree));
    std::vector<TIoMemNode*> a, b;
    tree.ToList(a);
    back.ToList(b);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(b[i]->Item()->SameData(*a[i]->Item())) << a[i]->ID();
    EXPECT_EQ(back.Top(0)->Item()->Table(), table); // loaded items save into this table

    // The rows saved while editing are superseded by the file; emptied, the next load says so.
    EXPECT_TRUE(table->DbRowsSuperseded());
    ASSERT_TRUE(m.ClearTableRows(*table));
    EXPECT_EQ(table->RecordCount(), 0);
    ASSERT_TRUE(table->LoadTree(back));
    EXPECT_FALSE(table->DbRowsSuperseded());
    EXPECT_EQ(Items(back), Items(tree));
}

TEST_F(IoFileTableTest, AMissingOrDamagedFileLeavesTheTreeAsItWas) {
    TIoMemTreeEx tree(table);
    Build(tree);
    auto before = Items(tree);
    EXPECT_FALSE(table->LoadTree(tree)); // no file yet
    EXPECT_EQ(Items(tree), before);

    // Same names but fresh IDs from NewItem, so rows taken over from this file would show up in
    // the comparison with before.
    TIoMemTreeEx other(table);
    Build(other);
    ASSERT_TRUE(table->SaveTree(other));
    std::string bytes = rtl::ReadFileBytes(table->TableFile());
    // Cutting three bytes takes the end off the file; the load must refuse it and name the file in
    // LastError.
    rtl::WriteFileAtomic(table->TableFile(), bytes.substr(0, bytes.size() - 3));
    EXPECT_FALSE(table->LoadTree(tree));
    EXPECT_EQ(Items(tree), before);
    EXPECT_NE(m.LastError().find("BQITEM.TABLE"), std::string::npos) << m.LastError();

    TIoMemTreeEx foreign(nullptr);
    EXPECT_FALSE(table->LoadTree(foreign)); // a tree of another table
}

TEST_F(IoFileTableTest, ClearingInsideAnUndoGroupIsUndone) {
    TIoMemTreeEx tree(table);
    Build(tree);
    int rows = table->RecordCount();
    {
        // The guard ends the group when this block closes. Undo below needs that, because it is
        // refused while a group is open.
        TIoUndoGroup g(m, nullptr, 120, "清空");
        ASSERT_TRUE(m.ClearTableRows(*table));
    }
    EXPECT_EQ(table->RecordCount(), 0);
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(table->RecordCount(), rows);
}
