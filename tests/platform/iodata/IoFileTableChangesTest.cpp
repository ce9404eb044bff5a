// A bill in its table file after its rows were emptied: the database then holds only what
// changed since the file was read or written. Every kind of change must reach it (so that a
// session that ends without a Save loses nothing), and undo must restore what it recorded
// whether or not the file was written in between.
#include "iodata/IoFileTable.h"

#include "IoTestData.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "support/FaultVfs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace iodata;

namespace {

void Sql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// What a record stands as: "-" for none, else parent, sequence, name and relations.
std::string Describe(const TBQItem* item) {
    if (!item) return "-";
    std::string s = item->ParentID + "|" + std::to_string(item->Seq) + "|" + item->Name + "|";
    for (auto& id : item->Relations().IDs)
        s += id + ",";
    return s;
}

class FileTableChanges : public ::testing::Test {
public:
    void SetUp() override {
        path = dir.File("p.qdb");
        ASSERT_TRUE(m.CreateProject(path)) << m.LastError();
        ASSERT_TRUE(m.SetBillInTableFile(true));
        Reopen();
        // root with the children 一, 二, 三; 二 has the child 挖土.
        auto add = [&](TIoMemNode* parent, const std::string& name, int fill) {
            auto it = table->NewItem();
            if (fill) iodatatest::FillItem(*it, fill);
            it->Name = name;
            it->ParentID = parent ? parent->ID() : "0";
            it->Seq = parent ? static_cast<int>(parent->Count()) : 0;
            EXPECT_TRUE(it->Save());
            TIoMemNode* n = parent ? parent->Add(nullptr, it->ID) : tree->AddTop(nullptr, it->ID);
            n->SetItem(std::move(it));
            return n;
        };
        TIoMemNode* rootNode = add(nullptr, "root", 0);
        root = rootNode->ID();
        one = add(rootNode, "一", 0)->ID();
        TIoMemNode* second = add(rootNode, "二", 0);
        two = second->ID();
        three = add(rootNode, "三", 0)->ID();
        dig = add(second, "挖土", 5)->ID();
        // As the loader leaves a bill it opened: the file holds it, the rows are gone.
        ASSERT_TRUE(table->SaveTree(*tree)) << m.LastError();
        ASSERT_TRUE(m.ClearTableRows(*table)) << m.LastError();
        Reopen();
    }

    // A new session: the file read again, as the loader does.
    void Reopen() {
        tree.reset();
        m.Close();
        ASSERT_TRUE(m.OpenProject(path)) << m.LastError();
        m.OnLog.Set([this](const std::string& s) { logged.push_back(s); });
        table = m.GetIoTable<TIoFileTable>();
        ASSERT_NE(table, nullptr);
        tree = std::make_unique<TIoMemTreeEx>(table);
        if (table->FileExists()) {
            ASSERT_TRUE(table->LoadTree(*tree)) << m.LastError();
        }
    }

    TBQItem& Item(const std::string& id) { return *tree->FindNode(id)->Item(); }

    // How the record stands for the undo engine (database row, deletion or file): its image
    // written into a scratch project and read back as an item.
    std::string Standing(const std::string& id) {
        TRowImage image;
        if (!table->ReadImage(id, image)) return "-";
        if (!scratch.Connected()) {
            EXPECT_TRUE(scratch.CreateProject(dir.File("scratch.qdb")));
        }
        auto* t = scratch.GetIoTable<TBQItemTable>();
        t->WriteImage(id, &image);
        return Describe(t->LoadItem(id).get());
    }
    // What the loader merges after a crash: a row wins, then a deletion, then the file.
    std::string Merged(const std::string& id) {
        if (auto row = table->LoadItem(id)) return Describe(row.get());
        for (auto& d : table->DeletedIDs())
            if (d == id) return "-";
        TIoMemNode* n = tree->FindNode(id);
        return n ? Describe(n->Item()) : "-";
    }

    testsupport::TempDir dir;
    std::string path;
    TIoModule m, scratch;
    TIoFileTable* table = nullptr;
    std::unique_ptr<TIoMemTreeEx> tree;
    std::string root, one, two, three, dig;
    std::vector<std::string> logged;
};

// The three writes that name only part of a record, all on records only the file holds.
struct TChangeCase {
    const char* Name;
    std::string FileTableChanges::*Target;
    std::function<bool(FileTableChanges&)> Make;
};

const TChangeCase kChanges[] = {
    {"Delete", &FileTableChanges::one, [](FileTableChanges& f) { return f.table->Delete(f.Item(f.one)); }},
    {"Sequence", &FileTableChanges::three,
     [](FileTableChanges& f) {
         f.Item(f.one).Seq = 2;
         f.Item(f.three).Seq = 0;
         return f.table->SaveSeq({&f.Item(f.three), &f.Item(f.one)});
     }},
    {"Relation", &FileTableChanges::two,
     [](FileTableChanges& f) {
         f.Item(f.two).Relations().AddRation(f.dig);
         return f.table->SaveRelation(f.Item(f.two));
     }},
};

void PrintTo(const TChangeCase& c, std::ostream* os) {
    *os << c.Name;
}

class FileTableChangeKinds : public FileTableChanges, public ::testing::WithParamInterface<TChangeCase> {
protected:
    // Makes the change in an undo group; answers how the record stands after it.
    std::string Change() {
        const TChangeCase& c = GetParam();
        {
            TIoUndoGroup g(m, nullptr, 120, c.Name);
            EXPECT_TRUE(c.Make(*this)) << m.LastError();
        }
        const std::string& id = this->*c.Target;
        return std::string(c.Name) == "Delete" ? "-" : Describe(&Item(id));
    }
    const std::string& Target() { return this->*GetParam().Target; }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, FileTableChangeKinds, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(FileTableChangeKinds, ReachTheDatabaseAndOutliveTheSession) {
    ASSERT_EQ(table->RecordCount(), 0);
    const std::string id = Target();
    const std::string before = Standing(id);
    const std::string after = Change();
    ASSERT_NE(after, before);
    EXPECT_EQ(Standing(id), after);
    EXPECT_EQ(Merged(id), after);
    ASSERT_TRUE(m.CanUndo()) << "the change left no undo step";

    // Undo and redo swap the two states; the database follows.
    ASSERT_TRUE(m.Undo()) << m.LastError();
    EXPECT_EQ(Standing(id), before);
    EXPECT_EQ(Merged(id), before);
    ASSERT_TRUE(m.Redo()) << m.LastError();
    EXPECT_EQ(Standing(id), after);

    // The session ends without a Save.
    Reopen();
    EXPECT_TRUE(table->DbRowsSuperseded());
    EXPECT_EQ(Merged(id), after);
}

TEST_P(FileTableChangeKinds, UndoneBeforeTheCrashLeaveTheFilesVersion) {
    const std::string id = Target();
    const std::string before = Standing(id);
    Change();
    ASSERT_TRUE(m.Undo()) << m.LastError();
    Reopen();
    EXPECT_EQ(Merged(id), before);
    EXPECT_TRUE(table->DeletedIDs().empty());
}

// After a Save the file holds the session's state; an undo must still bring back the state
// it recorded, not the one the file now holds.
TEST_F(FileTableChanges, UndoAfterASaveRestoresTheRecordedState) {
    const std::string original = Describe(&Item(one));
    {
        TIoUndoGroup g(m, nullptr, 120, "改名");
        Item(one).Name = "土建";
        ASSERT_TRUE(Item(one).Save());
    }
    auto added = table->NewItem();
    const std::string addedID = added->ID;
    {
        TIoUndoGroup g(m, nullptr, 120, "插入");
        added->ParentID = Item(one).ParentID;
        added->Seq = 9;
        added->Name = "新";
        ASSERT_TRUE(added->Save());
        tree->Top(0)->Add(nullptr, addedID)->SetItem(std::move(added));
    }
    {
        TIoUndoGroup g(m, nullptr, 120, "删除");
        ASSERT_TRUE(table->Delete(Item(three)));
    }
    const std::string deleted = Describe(&Item(three));
    tree->DeleteNode(tree->FindNode(three));
    ASSERT_TRUE(table->SaveTree(*tree)) << m.LastError();
    EXPECT_TRUE(table->DeletedIDs().empty()) << "the file holds the deletions now";

    // Undo of the delete: the record is back although the file lacks it.
    ASSERT_TRUE(m.Undo()) << m.LastError();
    EXPECT_EQ(Standing(three), deleted);
    EXPECT_EQ(Merged(three), deleted);
    // Undo of the insert: the file holds the new item, so it must be marked deleted.
    ASSERT_TRUE(m.Undo()) << m.LastError();
    EXPECT_EQ(Standing(addedID), "-");
    EXPECT_EQ(Merged(addedID), "-");
    // Undo of the rename: the recorded name, not the saved one.
    ASSERT_TRUE(m.Undo()) << m.LastError();
    EXPECT_EQ(Standing(one), original);
    EXPECT_EQ(Merged(one), original);

    // A crash now: the merge shows the undone state over the saved file.
    Reopen();
    EXPECT_EQ(Merged(one), original);
    EXPECT_EQ(Merged(addedID), "-");
    EXPECT_EQ(Merged(three), deleted);
}

TEST_F(FileTableChanges, RedoAfterASaveReappliesTheChange) {
    {
        TIoUndoGroup g(m, nullptr, 120, "删除");
        ASSERT_TRUE(table->Delete(Item(three)));
    }
    ASSERT_TRUE(m.Undo());
    ASSERT_TRUE(table->SaveTree(*tree)); // the file holds 三
    ASSERT_TRUE(m.Redo()) << m.LastError();
    EXPECT_EQ(Standing(three), "-");
    Reopen();
    EXPECT_EQ(Merged(three), "-");
}

TEST_F(FileTableChanges, DeletingBelowAParentReachesTheItemsOnlyTheFileHolds) {
    {
        TIoUndoGroup g(m, nullptr, 120, "删除");
        ASSERT_TRUE(table->DeleteChildren(root)) << m.LastError();
    }
    for (const std::string& id : {one, two, three, dig})
        EXPECT_EQ(Standing(id), "-") << id;
    EXPECT_NE(Standing(root), "-") << "the parent itself stays";
    ASSERT_TRUE(m.Undo()) << m.LastError();
    for (const std::string& id : {one, two, three, dig})
        EXPECT_NE(Standing(id), "-") << id;
    EXPECT_TRUE(table->DeletedIDs().empty());
}

TEST_F(FileTableChanges, WritingTheFileIsRefusedInsideAnUndoGroup) {
    TIoUndoGroup g(m, nullptr, 120, "x");
    EXPECT_FALSE(table->SaveTree(*tree));
    EXPECT_NE(m.LastError(), "");
}

// A project of the format before the deleted IDs: opened, it takes their table, and a
// deletion of a record the file holds is kept.
TEST_F(FileTableChanges, AnOlderProjectIsUpgradedAndThenKeepsDeletions) {
    tree.reset();
    m.Close();
    Sql(path, "DROP TABLE BQItemDeleted; PRAGMA user_version=2;");
    Reopen();
    EXPECT_EQ(m.SchemaVersion(), TIoModule::kSchemaVersion);
    ASSERT_TRUE(table->Delete(Item(three))) << m.LastError();
    Reopen();
    EXPECT_TRUE(table->DbRowsSuperseded());
    EXPECT_EQ(Merged(three), "-");
    EXPECT_NE(Merged(one), "-");
}

// The disk fails while a deletion is written: the deletion is reported as failed and leaves
// no trace, in the connection or in the file.
TEST_F(FileTableChanges, AFailedDeletionIsReportedAndLeavesTheRecord) {
    const std::string record = Standing(three);
    int writes = 0;
    {
        tree.reset();
        m.Close();
        testsupport::TFaultVfs vfs;
        {
            TIoModule probe;
            ASSERT_TRUE(probe.OpenProject(path));
            TIoMemTreeEx probeTree(probe.GetIoTable<TIoFileTable>());
            ASSERT_TRUE(probe.GetIoTable<TIoFileTable>()->LoadTree(probeTree));
            vfs.Reset();
            ASSERT_TRUE(probe.GetIoTable<TIoFileTable>()->DeleteByID(three));
            writes = vfs.Writes();
            ASSERT_TRUE(probe.GetIoTable<TIoFileTable>()->DeletedIDs().size() == 1);
        }
    }
    // Put the record back as the file holds it.
    Sql(path, "DELETE FROM BQItemDeleted;");
    ASSERT_GT(writes, 0);

    for (bool inGroup : {false, true}) {
        for (int n = 1; n <= writes; ++n) {
            SCOPED_TRACE(std::string(inGroup ? "in a group, " : "") + "failure at write " +
                         std::to_string(n));
            testsupport::TFaultVfs vfs;
            Reopen();
            logged.clear();
            vfs.Reset();
            vfs.FailWrite(n, true);
            bool ok;
            if (inGroup) {
                ok = m.BeginUndo(nullptr, 120, "删除");
                ok = table->DeleteByID(three) && ok;
                ok = m.EndUndo() && ok;
            } else {
                ok = table->DeleteByID(three);
            }
            vfs.Reset();
            EXPECT_FALSE(ok) << "a deletion whose write failed reported success";
            EXPECT_FALSE(logged.empty());
            EXPECT_FALSE(m.CanUndo());
            EXPECT_EQ(Standing(three), record);
            EXPECT_TRUE(table->DeletedIDs().empty());
            EXPECT_TRUE(table->FileHolds(three));
            // The project stays usable.
            ASSERT_TRUE(table->DeleteByID(three)) << m.LastError();
            EXPECT_EQ(Standing(three), "-");
            tree.reset();
            m.Close();
            Sql(path, "DELETE FROM BQItemDeleted;");
        }
    }
}
