// A bill kept in its table file ("BQITEM.TABLE" beside the project file): opening from the
// file, from the rows of a bill that just moved into a file, and after a session that ended
// without a Save.
#include "ModuleFixture.h"

#include "iodata/IoFileTable.h"
#include "iodata/IoMemTree.h"
#include "rtl/FileIO.h"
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
        quantor::TBQUndoScope undo(*module->TreeMan, "修改名称", false);
        ASSERT_TRUE(undo.Opened());
        iodata::TBQItem* item = module->GetMemTree()->FindNode(first)->Item();
        item->Name = "建筑工程";
        ASSERT_TRUE(item->Save());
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
