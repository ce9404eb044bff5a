// The bill table keeps the image of every row as last read or written: saves compare with it,
// undo groups take their before images from it. These tests catch an image that no longer
// matches its row (after a rollback, a partial write, an undo), which would make a save
// skip a change or an undo restore the wrong row.
#include "ReopenedBill.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "iodata/IoStatement.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>

using namespace iodata;

namespace {

std::map<std::string, std::string> Snapshot(TBQItemTable& t) {
    std::map<std::string, std::string> m;
    t.LoadAll([&](std::unique_ptr<TBQItem> it) { m[it->ID] = it->ToBytes(); });
    return m;
}

// The row as SQLite holds it, read past the table's kept images.
TRowImage RowOf(TIoModule& m, const std::string& id) {
    TStatement st(m.Db(), "SELECT * FROM BQItem WHERE ID=?1");
    st.Bind(1, std::string_view(id));
    TRowImage image;
    if (st.Step()) {
        for (int c = 0; c < st.ColumnCount(); ++c) {
            switch (st.ColumnType(c)) {
            case SQLITE_INTEGER:
                image.AddInt(st.Int(c));
                break;
            case SQLITE_FLOAT:
                image.AddFloat(st.Float(c));
                break;
            case SQLITE_TEXT:
                image.AddText(st.Text(c));
                break;
            case SQLITE_BLOB:
                image.AddBlob(st.Blob(c));
                break;
            default:
                image.AddNull();
            }
        }
    }
    return image;
}

class KeptImages : public iodatatest::ReopenedBill {
protected:
    void SetUp() override {
        OpenWithRows(3);
        if (HasFatalFailure()) return;
        item = tree->Top(0)->Item();
    }
    // What the table answers for the row equals what SQLite holds.
    void ExpectImageMatchesRow(const std::string& id) {
        TRowImage kept;
        table->ReadImage(id, kept);
        EXPECT_TRUE(kept == RowOf(m, id)) << "row " << id;
    }
    int Writes() { return sqlite3_total_changes(m.Db()); }
    // Read past the table, so that the read does not refresh what it keeps.
    std::string StoredName(const std::string& id) {
        TStatement st(m.Db(), "SELECT Name FROM BQItem WHERE ID=?1");
        st.Bind(1, std::string_view(id));
        return st.Step() ? std::string(st.Text(0)) : std::string();
    }
    TBQItem* item = nullptr;
};

} // namespace

TEST_F(KeptImages, UnchangedItemsWriteNothingInEverySaveMode) {
    struct Mode {
        const char* what;
        void (*set)(TBQItemTable&, bool);
    };
    const Mode modes[] = {{"whole", nullptr},
                          {"calc only", [](TBQItemTable& t, bool on) { t.SetOnlyCalcSave(on); }},
                          {"quantity only", [](TBQItemTable& t, bool on) { t.SetOnlySaveBranchQty(on); }},
                          {"code serial only", [](TBQItemTable& t, bool on) { t.SetOnlySaveCodeSeq(on); }}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        if (mode.set) mode.set(*table, true);
        ASSERT_TRUE(m.BeginUndo(nullptr, 120, mode.what));
        const int writes = Writes();
        for (std::size_t i = 0; i < tree->TopCount(); ++i)
            ASSERT_TRUE(tree->Top(i)->Item()->Save(2));
        EXPECT_EQ(Writes(), writes);
        EXPECT_EQ(m.GroupChangeCount(), 0u);
        ASSERT_TRUE(m.EndUndo());
        EXPECT_FALSE(m.CanUndo());
        if (mode.set) mode.set(*table, false);
    }
}

TEST_F(KeptImages, PartialSavesKeepTheImageOfTheRowTheyLeave) {
    table->SetOnlyCalcSave(true);
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "calc"));
    item->Total = 777.25;
    item->CostCalc().Labour = 12;
    item->Name = "not written by a calc-only save";
    ASSERT_TRUE(item->Save(2));
    ASSERT_TRUE(m.EndUndo());
    table->SetOnlyCalcSave(false);
    ExpectImageMatchesRow(item->ID);
    // The name was not written: a whole save now writes it.
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "whole"));
    ASSERT_TRUE(item->Save(2));
    ASSERT_TRUE(m.EndUndo());
    EXPECT_EQ(table->LoadItem(item->ID)->Name, "not written by a calc-only save");
    ExpectImageMatchesRow(item->ID);
}

TEST_F(KeptImages, AfterARollbackTheChangedItemIsWrittenAgain) {
    const std::string name = item->Name;
    struct Case {
        const char* what;
        bool cancel; // CancelUndo, else a failure inside the group
    };
    for (const Case c : {Case{"cancelled", true}, Case{"failed", false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m.BeginUndo(nullptr, 120, c.what));
        item->Name = std::string("renamed ") + c.what;
        ASSERT_TRUE(item->Save(2));
        if (c.cancel) {
            ASSERT_TRUE(m.CancelUndo());
        } else {
            m.Fail("a later step failed");
            EXPECT_FALSE(m.EndUndo());
        }
        EXPECT_EQ(StoredName(item->ID), name);
        // The item in memory still holds the new name: saving it must write it.
        ASSERT_TRUE(m.BeginUndo(nullptr, 120, "again"));
        ASSERT_TRUE(item->Save(2));
        ASSERT_TRUE(m.EndUndo());
        EXPECT_EQ(StoredName(item->ID), item->Name);
        item->Name = name;
        ASSERT_TRUE(item->Save(2));
        ASSERT_TRUE(tree->LoadFromTable()); // the tree follows the file
        item = tree->Top(0)->Item();
    }
}

TEST_F(KeptImages, UndoAndRedoLeaveImagesThatMatchTheRows) {
    auto before = Snapshot(*table);
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "edit"));
    item->Quantity = 99;
    ASSERT_TRUE(item->Save(2));
    auto added = table->NewItem();
    added->ParentID = "0";
    added->Seq = 9;
    ASSERT_TRUE(added->Save(2));
    TBQItem* gone = tree->Top(2)->Item();
    ASSERT_TRUE(table->Delete(*gone));
    ASSERT_TRUE(m.EndUndo());
    auto after = Snapshot(*table);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(m.Undo());
        EXPECT_EQ(Snapshot(*table), before);
        for (const std::string& id : {item->ID, added->ID, gone->ID})
            ExpectImageMatchesRow(id);
        ASSERT_TRUE(m.Redo());
        EXPECT_EQ(Snapshot(*table), after);
        for (const std::string& id : {item->ID, added->ID, gone->ID})
            ExpectImageMatchesRow(id);
    }
    // A save of the undone item's old state after an undo writes it back.
    ASSERT_TRUE(m.Undo());
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "again"));
    ASSERT_TRUE(item->Save(2)); // memory still holds Quantity 99
    ASSERT_TRUE(m.EndUndo());
    ExpectImageMatchesRow(item->ID);
    EXPECT_EQ(table->LoadItem(item->ID)->Quantity, 99);
}

TEST_F(KeptImages, CommitsLeaveTheCheckpointToTheHostsSave) {
    const std::string wal = path + "-wal";
    // Far more than SQLite's automatic checkpoint of 1,000 pages.
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "many"));
    for (int i = 0; i < 4000; ++i) {
        auto it = table->NewItem();
        it->ParentID = "0";
        it->Seq = 10 + i;
        iodatatest::FillItem(*it, i);
        ASSERT_TRUE(it->Save(2));
    }
    ASSERT_TRUE(m.EndUndo());
    EXPECT_GT(std::filesystem::file_size(wal), 1000u * 4096u);
    ASSERT_TRUE(m.Checkpoint());
    EXPECT_EQ(std::filesystem::file_size(wal), 0u);
}
