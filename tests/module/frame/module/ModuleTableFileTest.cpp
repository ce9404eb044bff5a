// A bill kept in its table file ("BQITEM.TABLE" beside the project file): opening from the
// file, from the rows of a bill that just moved into a file, and after a session that ended
// without a Save.
#include "ModuleFixture.h"

#include "iodata/IoFileTable.h"
#include "iodata/IoMemTree.h"
#include "rtl/FileIO.h"
#include "support/FaultVfs.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <filesystem>
#include <fstream>

namespace moduletest {
namespace {

class TableFileFixture : public ModuleFixture {
protected:
    // From the next session on the bill lives in its table file.
    void MoveBillIntoFile() {
        ASSERT_TRUE(io.SetBillInTableFile(true)) << io.LastError();
        ReopenProject();
        ASSERT_NE(dynamic_cast<iodata::TIoFileTable*>(&Items()), nullptr);
    }
    std::string TableFile() const { return tmp.File("proj/BQITEM.TABLE"); }
    // The names of the root's children, in tree order.
    std::vector<std::string> ChildNames() {
        std::vector<std::string> names;
        iodata::TIoMemNode* root = module->GetMemTree()->Top(0);
        for (std::size_t i = 0; root && i < root->Count(); ++i)
            names.push_back(root->Child(i)->Item()->Name);
        return names;
    }
    // The names of the root's children in the table file.
    std::vector<std::string> FileChildNames() {
        iodata::TIoMemTreeEx tree(&Items());
        tree.LoadTreeFromFile(TableFile());
        std::vector<std::string> names;
        iodata::TIoMemNode* root = tree.Top(0);
        for (std::size_t i = 0; root && i < root->Count(); ++i)
            names.push_back(root->Child(i)->Item()->Name);
        return names;
    }
    using Names = std::vector<std::string>;
};

TEST_F(TableFileFixture, ABillMovedIntoAFileKeepsItsRowsAndOneRoot) {
    const std::string root = AddItem("0", 0, 0);
    AddItem(root, 1, 1, "土建");
    AddItem(root, 1, 2, "安装");
    MoveBillIntoFile();

    ASSERT_TRUE(CreateAndOpen().GetMemTree());
    EXPECT_EQ(module->GetMemTree()->TopCount(), 1u);
    EXPECT_EQ(module->GetMemTree()->Count(), 3u);
    EXPECT_EQ(ChildNames(), (Names{"土建", "安装"}));
    EXPECT_EQ(Items().RecordCount(), 3);
    ASSERT_TRUE(rtl::FileExists(TableFile()));
    EXPECT_EQ(FileChildNames(), (Names{"土建", "安装"}));

    // The next session reads the file and empties the rows it holds as well.
    ReopenProject();
    CreateAndOpen();
    EXPECT_EQ(module->GetMemTree()->TopCount(), 1u);
    EXPECT_EQ(ChildNames(), (Names{"土建", "安装"}));
    EXPECT_TRUE(module->DbTableCleared);
    EXPECT_EQ(Items().RecordCount(), 0);
}

TEST_F(TableFileFixture, AnEmptyFileBillStartsWithItsRootInTheFile) {
    MoveBillIntoFile();
    CreateAndOpen();
    EXPECT_EQ(module->GetMemTree()->Count(), 1u);
    ASSERT_TRUE(rtl::FileExists(TableFile()));
    ReopenProject();
    CreateAndOpen();
    EXPECT_EQ(module->GetMemTree()->Count(), 1u);
}

// Edits go to the rows of the bill table at once; the file only at Save. A session that
// ends without a Save leaves its edits in the rows, and the next opening must keep them.
TEST_F(TableFileFixture, EditsOfASessionWithoutSaveSurviveTheNextOpening) {
    const std::string root = AddItem("0", 0, 0);
    const std::string first = AddItem(root, 1, 1, "土建");
    AddItem(root, 1, 2, "安装");
    MoveBillIntoFile();
    CreateAndOpen();
    ReopenProject(); // the rows go once the file holds the bill
    CreateAndOpen();
    ASSERT_EQ(Items().RecordCount(), 0);

    // Edit one item and add one, then the session ends without a Save.
    iodata::TBQItem* edited = module->GetMemTree()->FindNode(first)->Item();
    edited->Name = "建筑工程";
    ASSERT_TRUE(edited->Save());
    const std::string added = AddItem(root, 1, 3, "市政");
    ReopenProject();

    CreateAndOpen();
    EXPECT_EQ(ChildNames(), (Names{"建筑工程", "安装", "市政"}));
    ASSERT_NE(module->GetMemTree()->FindNode(added), nullptr);
    EXPECT_EQ(module->GetMemTree()->FindNode(added)->Parent(), module->GetMemTree()->Top(0));
    // The file took them before the rows were emptied, so a further crash loses nothing.
    EXPECT_EQ(FileChildNames(), (Names{"建筑工程", "安装", "市政"}));
    EXPECT_TRUE(module->DbTableCleared);
    EXPECT_EQ(Items().RecordCount(), 0);
    ReopenProject();
    CreateAndOpen();
    EXPECT_EQ(ChildNames(), (Names{"建筑工程", "安装", "市政"}));
}

TEST_F(TableFileFixture, RowsThatTheSaveAlreadyWroteAreDroppedUnchanged) {
    const std::string root = AddItem("0", 0, 0);
    const std::string first = AddItem(root, 1, 1, "土建");
    MoveBillIntoFile();
    CreateAndOpen();
    ReopenProject();
    CreateAndOpen();
    iodata::TBQItem* edited = module->GetMemTree()->FindNode(first)->Item();
    edited->Name = "建筑工程";
    ASSERT_TRUE(edited->Save());
    ASSERT_TRUE(module->Save());
    const auto written = std::filesystem::last_write_time(TableFile());
    ReopenProject();

    CreateAndOpen();
    EXPECT_EQ(ChildNames(), (Names{"建筑工程"}));
    EXPECT_EQ(Items().RecordCount(), 0);
    // Nothing newer: the file is not written again.
    EXPECT_EQ(std::filesystem::last_write_time(TableFile()), written);
}

// After the rows were emptied the bill table holds only what changed since; undo and redo
// reload the bill from the file with those rows put in, never from the rows alone.
TEST_F(TableFileFixture, UndoAndRedoOfAFileBillKeepTheWholeBill) {
    const std::string root = AddItem("0", 0, 0);
    const std::string first = AddItem(root, 1, 1, "土建");
    AddItem(root, 1, 2, "安装");
    MoveBillIntoFile();
    CreateAndOpen();
    ReopenProject();
    CreateAndOpen();
    ASSERT_EQ(Items().RecordCount(), 0);

    {
        quantor::TBQCommandScope undo(*module->TreeMan, "修改名称", false);
        ASSERT_TRUE(undo.Opened());
        iodata::TBQItem* item = module->GetMemTree()->FindNode(first)->Item();
        item->Name = "建筑工程";
        ASSERT_TRUE(item->Save());
        ASSERT_TRUE(undo.Commit());
    }
    ASSERT_TRUE(io.Undo()) << io.LastError();
    EXPECT_EQ(ChildNames(), (Names{"土建", "安装"}));
    EXPECT_EQ(module->MainForm()->tlBQ->Items(0)->Count(), 2);
    ASSERT_TRUE(io.Redo()) << io.LastError();
    EXPECT_EQ(ChildNames(), (Names{"建筑工程", "安装"}));
    // What Save writes is the whole bill.
    ASSERT_TRUE(module->Save());
    EXPECT_EQ(FileChildNames(), (Names{"建筑工程", "安装"}));
}

// A bill that was opened from its file once, so that its rows are gone: every later change
// is all the database holds of it.
class TableFileChangeFixture : public TableFileFixture {
public:
    using ModuleFixture::Items;
    void SetUp() override {
        const std::string root = AddItem("0", 0, 0);
        first = AddItem(root, 1, 1, "土建");
        second = AddItem(root, 1, 2, "安装");
        third = AddItem(root, 1, 3, "市政");
        MoveBillIntoFile();
        CreateAndOpen();
        ReopenProject();
        CreateAndOpen();
        ASSERT_EQ(Items().RecordCount(), 0);
    }
    iodata::TBQItem& Item(const std::string& id) { return *module->GetMemTree()->FindNode(id)->Item(); }
    // The root's children in tree order, each with the number of its relations.
    std::string State() {
        std::string s;
        iodata::TIoMemNode* root = module->GetMemTree()->Top(0);
        for (std::size_t i = 0; root && i < root->Count(); ++i) {
            const iodata::TBQItem* item = root->Child(i)->Item();
            s += item->Name + "(" + std::to_string(item->Relations().GetCount()) + ") ";
        }
        return s;
    }
    // The session ends without a Save; the next one opens the bill.
    void Crash() {
        ReopenProject();
        CreateAndOpen();
    }
    const std::string Original = "土建(0) 安装(0) 市政(0) ";
    std::string first, second, third;
};

struct TBillChange {
    const char* Name;
    // Writes the change as a command does (the tree follows at the next reload).
    void (*Make)(TableFileChangeFixture& f);
    const char* After;
};

class TableFileChangeKinds : public TableFileChangeFixture,
                             public ::testing::WithParamInterface<TBillChange> {
protected:
    void Change() {
        {
            quantor::TBQCommandScope undo(*module->TreeMan, GetParam().Name, false);
            ASSERT_TRUE(undo.Opened());
            GetParam().Make(*this);
            ASSERT_TRUE(undo.Commit());
        }
        module->Reload(std::string(), std::string(), false);
        ASSERT_EQ(State(), GetParam().After);
    }
};

void PrintTo(const TBillChange& c, std::ostream* os) {
    *os << c.Name;
}

const TBillChange kBillChanges[] = {
    {"Delete", [](TableFileChangeFixture& f) { ASSERT_TRUE(f.Items().Delete(f.Item(f.first))); },
     "安装(0) 市政(0) "},
    {"Move",
     [](TableFileChangeFixture& f) {
         f.Item(f.first).Seq = 3;
         f.Item(f.third).Seq = 1;
         ASSERT_TRUE(f.Items().SaveSeq({&f.Item(f.first), &f.Item(f.third)}));
     },
     "市政(0) 安装(0) 土建(0) "},
    {"Relation",
     [](TableFileChangeFixture& f) {
         f.Item(f.second).Relations().AddRation(f.first);
         ASSERT_TRUE(f.Items().SaveRelation(f.Item(f.second)));
     },
     "土建(0) 安装(1) 市政(0) "},
};

INSTANTIATE_TEST_SUITE_P(Kinds, TableFileChangeKinds, ::testing::ValuesIn(kBillChanges),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(TableFileChangeKinds, SurvivesASessionWithoutSave) {
    Change();
    Crash();
    EXPECT_EQ(State(), GetParam().After);
    // The file took the change before the database copy went: a second crash keeps it too.
    EXPECT_TRUE(module->DbTableCleared);
    EXPECT_EQ(Items().RecordCount(), 0);
    Crash();
    EXPECT_EQ(State(), GetParam().After);
}

TEST_P(TableFileChangeKinds, UndoneBeforeASessionWithoutSaveIsGone) {
    Change();
    ASSERT_TRUE(io.Undo()) << io.LastError();
    EXPECT_EQ(State(), Original);
    Crash();
    EXPECT_EQ(State(), Original);
}

TEST_P(TableFileChangeKinds, IsKeptByASave) {
    Change();
    ASSERT_TRUE(module->Save()) << io.LastError();
    Crash();
    EXPECT_EQ(State(), GetParam().After);
    EXPECT_EQ(Items().RecordCount(), 0);
}

// The saved file holds the change; the undo must bring back the version before it all the
// same, in this session and after a crash.
TEST_P(TableFileChangeKinds, UndoneAfterASaveIsGone) {
    Change();
    ASSERT_TRUE(module->Save()) << io.LastError();
    ASSERT_TRUE(io.Undo()) << io.LastError();
    EXPECT_EQ(State(), Original);
    Crash();
    EXPECT_EQ(State(), Original);
}

TEST_F(TableFileChangeFixture, AnUndoAfterASaveShowsTheVersionBeforeTheCommand) {
    {
        quantor::TBQCommandScope undo(*module->TreeMan, "删除", false);
        ASSERT_TRUE(Items().Delete(Item(second)));
        ASSERT_TRUE(undo.Commit());
    }
    {
        quantor::TBQCommandScope undo(*module->TreeMan, "修改名称", false);
        Item(first).Name = "建筑工程";
        ASSERT_TRUE(Item(first).Save());
        ASSERT_TRUE(undo.Commit());
    }
    module->Reload(std::string(), std::string(), false);
    ASSERT_EQ(State(), "建筑工程(0) 市政(0) ");
    ASSERT_TRUE(module->Save()) << io.LastError();
    EXPECT_EQ(FileChildNames(), (Names{"建筑工程", "市政"}));

    ASSERT_TRUE(io.Undo()) << io.LastError();
    EXPECT_EQ(State(), "土建(0) 市政(0) ");
    ASSERT_TRUE(io.Undo()) << io.LastError();
    EXPECT_EQ(State(), Original);
    Crash();
    EXPECT_EQ(State(), Original);
}

// The disk fails when a deletion is committed, in a command or on its own: the failure is
// reported, and the bill the reload shows, the database and the next session all keep the
// item.
TEST_F(TableFileChangeFixture, AFailedDeletionLeavesTheBillAsItWas) {
    for (bool inCommand : {true, false}) {
        SCOPED_TRACE(inCommand ? "in a command" : "on its own");
        FreeModule();
        io.Close();
        {
            testsupport::TFaultVfs vfs;
            ASSERT_TRUE(io.OpenProject(ProjectPath)) << io.LastError();
            CreateAndOpen();
            std::vector<std::string> logged;
            io.OnLog.Set([&](const std::string& m) { logged.push_back(m); });
            vfs.FailWrite(1, true);
            bool ok = false;
            if (inCommand) {
                quantor::TBQCommandScope undo(*module->TreeMan, "删除", false);
                ASSERT_TRUE(undo.Opened());
                ok = Items().Delete(Item(second));
                ok = undo.Commit() && ok;
            } else {
                ok = Items().Delete(Item(second));
            }
            EXPECT_GT(vfs.Failures(), 0);
            vfs.Reset();
            EXPECT_FALSE(ok) << "a deletion that was not stored reported success";
            EXPECT_FALSE(logged.empty());
            EXPECT_FALSE(io.CanUndo());
            module->Reload(std::string(), std::string(), false);
            EXPECT_EQ(State(), Original);
            Crash();
            EXPECT_EQ(State(), Original);
            io.OnLog.Set(nullptr);
            FreeModule();
            io.Close(); // before the VFS goes
        }
        ASSERT_TRUE(io.OpenProject(ProjectPath)) << io.LastError();
    }
}

TEST_F(TableFileFixture, AnUnreadableTableFileIsNeitherReplacedNorOpened) {
    AddItem("0", 0, 0);
    MoveBillIntoFile();
    std::ofstream(TableFile(), std::ios::binary) << "IOTF broken";
    CreateAndInit();
    EXPECT_FALSE(module->Open());
    EXPECT_EQ(rtl::ReadFileBytes(TableFile()), "IOTF broken");
    EXPECT_EQ(Items().RecordCount(), 1);
    EXPECT_EQ(module->MainForm()->tlBQ->Count(), 0);
}

} // namespace
} // namespace moduletest
