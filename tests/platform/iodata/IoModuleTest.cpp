/*
 * Tests the project module against real database files: saving and loading bill rows, undo groups,
 * opening and creating projects, checkpoint, backup and recovery after a kill. The fixture opens a
 * fresh project in a temporary directory, and its Add helper stores rows outside any undo group,
 * so they form the starting state and leave no undo step. A typical undo test takes a Snapshot,
 * edits between BeginUndo and EndUndo, and compares further snapshots after Undo and Redo. The
 * small undo classes report through static members, because the module is given only their class
 * and the tests never hold the instance. The last tests work without the fixture, as they control
 * when files are opened and closed.
 */
#include "iodata/IoModule.h"
#include "IoTestData.h"
#include "iodata/BQItemTable.h"
#include "iodata/ExtraValueTable.h"
#include "iodata/IoMemTree.h"
#include "rtl/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace iodata;

namespace {

// Every stored bill row as its record bytes, by ID.
std::map<std::string, std::string> Snapshot(TBQItemTable& t) {
    // Comparing whole record bytes catches a difference in any field that ToBytes writes, not just
    // in the ones a test edits.
    std::map<std::string, std::string> m;
    t.LoadAll([&](std::unique_ptr<TBQItem> it) { m[it->ID] = it->ToBytes(); });
    return m;
}

class RecordingUndo : public TIoUndo {
public:
    // Shared by all instances and kept from one test to the next, so SetUp has to clear it.
    static inline std::vector<std::string> log;
    // The kind is 0 for an undo and 1 for a redo, as the expected log in
    // UndoAndRedoRestoreTheWholeTable shows.
    void BeforePerform(int kind) override {
        log.push_back("before" + std::to_string(kind) + ":" + Caption());
    }
    void AfterPerform(int kind) override { log.push_back("after" + std::to_string(kind) + ":" + Caption()); }
};

// Carries a tag through EndUndo, so that a test can tell which data object the finished step kept.
struct TagData : TIoUndoData {
    explicit TagData(std::string t) : tag(std::move(t)) {}
    std::string tag;
};

// Notes the caption and the data object as they are once the undo has been performed.
struct Probe : TIoUndo {
    static inline std::string seenTag, seenCaption;
    void AfterPerform(int) override {
        seenCaption = Caption();
        // The cast holds only while TagData is the one data type passed to EndUndo for groups of
        // this class; a step without data gives "none".
        seenTag = Data() ? static_cast<TagData*>(Data())->tag : "none";
    }
};

} // namespace

class IoModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("p.qdb");
        ASSERT_TRUE(m.CreateProject(path)) << m.LastError();
        m.OnLog.Set([this](const std::string& s) { logged.push_back(s); });
        table = m.GetIoTable<TBQItemTable>();
        ASSERT_NE(table, nullptr);
        RecordingUndo::log.clear();
    }
    // Saves a filled item and hands out a plain pointer to it. The item is owned by kept, and the
    // pointer stays valid when the vector grows, because only the unique_ptr moves and not the
    // item.
    TBQItem* Add(const std::string& parent, int seq, int n) {
        auto it = table->NewItem();
        it->ParentID = parent;
        it->Seq = seq;
        iodatatest::FillItem(*it, n);
        EXPECT_TRUE(it->Save(2));
        kept.push_back(std::move(it));
        return kept.back().get();
    }
    testsupport::TempDir dir;
    std::string path;
    TIoModule m;
    TBQItemTable* table = nullptr;
    std::vector<std::string> logged;
    // Declared after m, so the items are destroyed before the module whose table made them. In the
    // same way dir, declared first, outlives the open project.
    std::vector<std::unique_ptr<TBQItem>> kept;
};

TEST_F(IoModuleTest, SavedRowReadsBackWhole) {
    TBQItem* it = Add("0", 1, 3);
    auto back = table->LoadItem(it->ID);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->SameData(*it));
    EXPECT_EQ(table->RecordCount(), 1);
}

TEST_F(IoModuleTest, FreshIDsAreNeverReused) {
    auto a = table->NewItem();
    // This item is never saved, yet its ID counts as handed out: after the reopen a new ID must
    // still lie above it.
    auto b = table->NewItem();
    EXPECT_NE(a->ID, b->ID);
    EXPECT_TRUE(a->Save(2));
    EXPECT_TRUE(table->Delete(*a, 2));
    std::string highest = b->ID;
    m.Close();
    ASSERT_TRUE(m.OpenProject(path));
    // The pointer from before Close is not used again; the table is fetched anew from the reopened
    // project.
    table = m.GetIoTable<TBQItemTable>();
    auto c = table->NewItem();
    // Compared as numbers, because as text "10" would sort before "9".
    EXPECT_GT(std::stoll(c->ID), std::stoll(highest));
}

TEST_F(IoModuleTest, SaveSwitchesLimitWhatIsWritten) {
    TBQItem* it = Add("0", 1, 1);
    // Each switch is paired with which of three changed fields should reach the file; the member
    // pointer lets one loop turn every switch on and off.
    struct {
        const char* name;
        void (TBQItemTable::*set)(bool);
        bool nameWritten, qtyWritten, codeSeqWritten;
    } cases[] = {{"calc only", &TBQItemTable::SetOnlyCalcSave, false, true, false},
                 {"branch quantity", &TBQItemTable::SetOnlySaveBranchQty, false, true, false},
                 {"code serial", &TBQItemTable::SetOnlySaveCodeSeq, false, false, true}};
    TBQItemTable& tbl = *table;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = tbl.LoadItem(it->ID);
        // All three fields are moved away from their stored values, so a field that equals the
        // item after the save must have been written by it.
        it->Name = stored->Name + "x";
        it->Quantity = stored->Quantity + 1;
        it->CodeSeq = stored->CodeSeq + 1;
        (tbl.*c.set)(true);
        EXPECT_TRUE(it->Save(2));
        (tbl.*c.set)(false);
        auto now = tbl.LoadItem(it->ID);
        EXPECT_EQ(now->Name == it->Name, c.nameWritten);
        EXPECT_EQ(now->Quantity == it->Quantity, c.qtyWritten);
        EXPECT_EQ(now->CodeSeq == it->CodeSeq, c.codeSeqWritten);
        // With the switch off again, a whole save stores the remaining fields too, and the next
        // case starts from an item that matches its row.
        EXPECT_TRUE(it->Save(2)); // back in step
    }
    // A record not stored yet is written whole even under a switch.
    table->SetOnlySaveCodeSeq(true);
    auto fresh = table->NewItem();
    fresh->Name = "new";
    EXPECT_TRUE(fresh->Save(2));
    table->SetOnlySaveCodeSeq(false);
    EXPECT_EQ(table->LoadItem(fresh->ID)->Name, "new");
}

TEST_F(IoModuleTest, DeleteChildrenRemovesTheWholeSubtreeOnly) {
    TBQItem* root = Add("", 1, 0);
    TBQItem* a = Add(root->ID, 1, 1);
    Add(a->ID, 1, 2);
    Add(root->ID, 2, 3);
    TBQItem* other = Add("", 2, 4);
    // Of the five rows, a, its child and the second child of root go. The root itself and the
    // unrelated top row stay.
    EXPECT_TRUE(table->DeleteChildren(root->ID));
    auto snap = Snapshot(*table);
    EXPECT_EQ(snap.size(), 2u);
    EXPECT_TRUE(snap.count(root->ID));
    EXPECT_TRUE(snap.count(other->ID));
}

TEST_F(IoModuleTest, UndoAndRedoRestoreTheWholeTable) {
    TBQItem* a = Add("0", 1, 1);
    TBQItem* b = Add("0", 2, 2);
    auto before = Snapshot(*table);
    // The group mixes a changed row, a deleted row, a new row and a SaveSeq write, so undo has to
    // handle each sort of change in one step.
    ASSERT_TRUE(m.BeginUndo(UndoClassOf<RecordingUndo>(), 120, "分部分项 - 编辑"));
    a->Name = "changed";
    a->CostCalc().Labour = 99;
    EXPECT_TRUE(a->Save(2));
    EXPECT_TRUE(table->Delete(*b, 2));
    auto c = table->NewItem();
    c->Name = "added";
    EXPECT_TRUE(c->Save(2));
    b->Seq = 7;
    EXPECT_TRUE(table->SaveSeq({a}));
    ASSERT_TRUE(m.EndUndo(std::make_unique<TagData>("d")));
    auto after = Snapshot(*table);
    ASSERT_TRUE(m.CanUndo());
    EXPECT_EQ(m.UndoCaption(), "分部分项 - 编辑");
    EXPECT_FALSE(m.CanRedo());

    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(Snapshot(*table), before);
    EXPECT_TRUE(m.CanRedo());
    EXPECT_EQ(m.RedoCaption(), "分部分项 - 编辑");
    // The two rows from Add were stored outside a group, so this was the only step and nothing is
    // left to undo.
    EXPECT_FALSE(m.CanUndo());
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(Snapshot(*table), after);
    EXPECT_EQ(RecordingUndo::log,
              (std::vector<std::string>{"before0:分部分项 - 编辑", "after0:分部分项 - 编辑",
                                        "before1:分部分项 - 编辑", "after1:分部分项 - 编辑"}));
}

TEST_F(IoModuleTest, UndoStepKnowsItsChangesAndKeepsTheDataObject) {
    TBQItem* a = Add("0", 1, 1);
    TBQItem* b = Add("0", 2, 2);
    ASSERT_TRUE(m.BeginUndo(UndoClassOf<RecordingUndo>(), 120, "c"));
    a->Name = "x";
    ASSERT_TRUE(a->Save(2));
    ASSERT_TRUE(a->Save(2)); // second save of the same row records nothing new
    ASSERT_TRUE(table->Delete(*b, 2));
    auto c = table->NewItem();
    ASSERT_TRUE(c->Save(2));
    auto d = table->NewItem();
    ASSERT_TRUE(d->Save(2));
    ASSERT_TRUE(table->Delete(*d, 2)); // added and removed inside the group: no change
    ASSERT_TRUE(m.EndUndo(std::make_unique<TagData>("outer")));
    // The tree has to exist before Undo, since the undo marks it stale and leaves in it the IDs of
    // the restored rows.
    TIoMemTree tree(table);
    ASSERT_TRUE(m.Undo());
    EXPECT_TRUE(tree.Stale());
    std::vector<std::string> ids = tree.RestoredIDs();
    // Both lists are sorted because the order in which the IDs are reported is not part of what is
    // tested.
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> expect{a->ID, b->ID, c->ID};
    std::sort(expect.begin(), expect.end());
    // The row d was added and deleted within the group, so it is missing here; a was saved twice
    // but appears once.
    EXPECT_EQ(ids, expect);
}

TEST_F(IoModuleTest, NestedGroupsJoinTheOutermost) {
    TBQItem* a = Add("0", 1, 1);
    TagData* outerData = nullptr;
    ASSERT_TRUE(m.BeginUndo(UndoClassOf<Probe>(), 120, "outer"));
    a->Name = "1";
    ASSERT_TRUE(a->Save(2));
    ASSERT_TRUE(m.BeginUndo(UndoClassOf<RecordingUndo>(), 120, "inner"));
    // An inner BeginUndo only raises the depth. The step is made when the outermost EndUndo brings
    // it back to zero.
    EXPECT_EQ(m.UndoDepth(), 2);
    a->Quantity = 5;
    ASSERT_TRUE(a->Save(2));
    ASSERT_TRUE(m.EndUndo(std::make_unique<TagData>("inner")));
    EXPECT_FALSE(m.CanUndo()); // nothing committed yet
    auto data = std::make_unique<TagData>("outer");
    outerData = data.get();
    ASSERT_TRUE(m.EndUndo(std::move(data)));
    (void)outerData;
    ASSERT_TRUE(m.CanUndo());
    EXPECT_EQ(m.UndoCaption(), "outer");
    ASSERT_TRUE(m.Undo());
    EXPECT_FALSE(m.CanUndo()); // one step for both groups
    // The joined step keeps the class, caption and data of the outer group. What was passed for
    // the inner group does not show up.
    EXPECT_EQ(Probe::seenCaption, "outer");
    EXPECT_EQ(Probe::seenTag, "outer");
    auto back = table->LoadItem(a->ID);
    EXPECT_NE(back->Name, "1");
    EXPECT_NE(back->Quantity, 5);
}

TEST_F(IoModuleTest, GroupThatChangedNothingLeavesNoStep) {
    TBQItem* a = Add("0", 1, 1);
    // A null class is accepted for a group that needs no callbacks.
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "empty"));
    ASSERT_TRUE(m.EndUndo());
    EXPECT_FALSE(m.CanUndo());
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "same values"));
    // A save does take place here, but its values equal the stored ones, so the group still counts
    // as having changed nothing.
    ASSERT_TRUE(a->Save(2)); // rewrites what is stored
    ASSERT_TRUE(m.EndUndo());
    EXPECT_FALSE(m.CanUndo());
    // A new step clears the redo list; an empty group does not.
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "real"));
    a->Name = "z";
    ASSERT_TRUE(a->Save(2));
    ASSERT_TRUE(m.EndUndo());
    // Leaves one entry in the redo list, which the empty group below must not clear.
    ASSERT_TRUE(m.Undo());
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "empty again"));
    ASSERT_TRUE(m.EndUndo());
    EXPECT_TRUE(m.CanRedo());
}

// Keeps the changes of the last ended group.
struct ChangeKeeper : TIoUndo {
    // Static like the other logs; a test clears it before opening the group it wants to look at.
    static inline std::vector<TIoUndoChange> seen;
    void BeforeAddData(const TIoUndoChange& c) override { seen.push_back(c); }
    void BeforeDeleteData(const TIoUndoChange& c) override { seen.push_back(c); }
    void BeforeModifyData(const TIoUndoChange& c) override { seen.push_back(c); }
};

// The After image given to the callbacks must equal the row as read back from the database. The
// cases are values where the item in memory and the stored form could differ, such as -0.0, which
// comes back as plain zero, or a stream that has been emptied.
TEST_F(IoModuleTest, AfterImagesTakenFromTheSaveMatchTheStoredRows) {
    struct Case {
        const char* what;
        void (*edit)(TBQItem&);
    };
    const Case cases[] = {
        {"negative zero reads back as zero", [](TBQItem& i) { i.Quantity = -0.0; }},
        {"empty texts", [](TBQItem& i) { i.Name.clear(), i.Code.clear(); }},
        {"emptied stream", [](TBQItem& i) { i.ResUsage().Items.clear(); }},
        {"large integral real", [](TBQItem& i) { i.Total = 9007199254740992.0; }},
        {"undecoded streams", [](TBQItem& i) { i.Seq = 77; }},
        {"new row", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeKeeper::seen.clear();
        Add("0", 1, 5);
        // An edited case loads its item afresh rather than using the one kept by Add, so its
        // streams have not been decoded. The last case has no edit function and uses a new item.
        std::unique_ptr<TBQItem> item = c.edit ? table->LoadItem(kept.back()->ID) : table->NewItem();
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(m.BeginUndo(UndoClassOf<ChangeKeeper>(), 120, c.what));
        if (c.edit) c.edit(*item);
        ASSERT_TRUE(item->Save(2));
        ASSERT_TRUE(m.EndUndo());
        // One save of one row must give exactly one change; the image comparison below relies on
        // that single entry.
        ASSERT_EQ(ChangeKeeper::seen.size(), 1u);
        TRowImage stored;
        ASSERT_TRUE(table->ReadImage(item->ID, stored));
        EXPECT_TRUE(ChangeKeeper::seen[0].After == stored);
        EXPECT_TRUE(ChangeKeeper::seen[0].HasAfter);
    }
}

TEST_F(IoModuleTest, SavingAnUnchangedRowWritesNothingAndRecordsNoChange) {
    TBQItem* a = Add("0", 1, 1);
    TBQItem* b = Add("0", 2, 2);
    ChangeKeeper::seen.clear();
    ASSERT_TRUE(m.BeginUndo(UndoClassOf<ChangeKeeper>(), 120, "one of two"));
    // sqlite3_total_changes counts the rows inserted, updated or deleted on this connection, so an
    // equal count after the save shows that no row was written, not even with the same values.
    int writes = sqlite3_total_changes(m.Db());
    ASSERT_TRUE(a->Save(2));
    EXPECT_EQ(sqlite3_total_changes(m.Db()), writes);
    b->Name = "changed";
    ASSERT_TRUE(b->Save(2));
    ASSERT_TRUE(a->Save(2)); // again, still unchanged
    ASSERT_TRUE(m.EndUndo());
    // The row a was saved twice without a difference and must not appear; only the change to b
    // does.
    ASSERT_EQ(ChangeKeeper::seen.size(), 1u);
    EXPECT_EQ(ChangeKeeper::seen[0].ID, b->ID);
}

// Whole saves, a SaveSeq and a save under a switch all hit one row in one group. Undo must go back
// to the image from before the first of them, and redo must reach the result of all of them
// together.
TEST_F(IoModuleTest, RowWrittenSeveralWaysInOneGroupUndoesToItsFirstImage) {
    TBQItem* a = Add("0", 1, 1);
    auto before = Snapshot(*table);
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "twice"));
    a->Name = "first";
    ASSERT_TRUE(a->Save(2));
    a->CostCalc().Labour = 5;
    ASSERT_TRUE(a->Save(2));
    a->Seq = 9; // a partial write after the whole-row writes
    ASSERT_TRUE(table->SaveSeq({a}));
    table->SetOnlySaveBranchQty(true);
    a->Quantity = 321;
    ASSERT_TRUE(a->Save(2));
    table->SetOnlySaveBranchQty(false);
    ASSERT_TRUE(m.EndUndo());
    auto after = Snapshot(*table);
    // The later partial writes must have landed on top of the whole saves, or the redo comparison
    // would be made against the wrong end state.
    auto stored = table->LoadItem(a->ID);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Seq, 9);
    EXPECT_EQ(stored->Quantity, 321);
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(Snapshot(*table), before);
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(Snapshot(*table), after);
}

TEST_F(IoModuleTest, StreamsNeverDecodedAreWrittenBackByteForByte) {
    TBQItem* a = Add("0", 1, 1);
    // Bytes this program would not produce: kept as they are, since nothing decoded them.
    static const char kOdd[] = "\x01\x02\x03 not a relation list";
    // The length is given because the text form would stop at the first zero byte, while sizeof
    // also counts the final one.
    const std::string odd(kOdd, sizeof kOdd); // with its trailing zero byte
    {
        // The bytes are written with a plain SQL statement, past the table's own save code, which
        // would encode a proper relation list instead.
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m.Db(), "UPDATE BQItem SET Relations=?1 WHERE ID=?2", -1, &st, nullptr),
                  SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the buffer need not outlive the
        // binding.
        sqlite3_bind_blob(st, 1, odd.data(), static_cast<int>(odd.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, a->ID.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    // Loaded after the direct update; the item a in memory still holds the stream it was filled
    // with.
    auto item = table->LoadItem(a->ID);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "rename"));
    item->Name = "renamed";
    ASSERT_TRUE(item->Save(2));
    ASSERT_TRUE(m.EndUndo());
    auto back = table->LoadItem(a->ID);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name, "renamed");
    // Bytes gives the raw stream without going through a decoded list, so this comparison does not
    // alter what it checks.
    EXPECT_EQ(back->RelationsLazy().Bytes(), odd);
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(table->LoadItem(a->ID)->RelationsLazy().Bytes(), odd);
}

TEST_F(IoModuleTest, MisuseIsRefusedAndLogged) {
    TBQItem* a = Add("0", 1, 1);
    // No group is open and no step exists yet, so all three calls have nothing to work on.
    EXPECT_FALSE(m.EndUndo());
    EXPECT_FALSE(m.Undo());
    EXPECT_FALSE(m.Redo());
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "open"));
    a->Name = "q";
    ASSERT_TRUE(a->Save(2));
    // Cleared so that the count of three below covers just the refusals inside the open group, one
    // line for each.
    logged.clear();
    EXPECT_FALSE(m.Undo());
    EXPECT_FALSE(m.Redo());
    EXPECT_FALSE(m.Checkpoint());
    EXPECT_EQ(logged.size(), 3u);
    // The refused calls must leave the group and its saved change intact, so ending it still gives
    // a step that can be undone.
    EXPECT_TRUE(m.EndUndo());
    EXPECT_FALSE(m.EndUndo()); // unbalanced
    EXPECT_TRUE(m.CanUndo());
    EXPECT_TRUE(m.Undo());
}

TEST_F(IoModuleTest, ScopeGuardRollsTheGroupBackOnException) {
    TBQItem* a = Add("0", 1, 1);
    const std::string before = table->LoadItem(a->ID)->Name;
    try {
        // The guard lives inside the try block, so its destructor runs while the exception passes
        // through and before the handler is entered.
        TIoUndoGroup g(m, nullptr, 120, "throws");
        a->Name = "half done";
        ASSERT_TRUE(a->Save(2));
        throw std::runtime_error("command failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(m.UndoDepth(), 0);
    EXPECT_FALSE(m.CanUndo()) << "a command that did not finish leaves no step";
    EXPECT_EQ(table->LoadItem(a->ID)->Name, before) << "and nothing of it in the file";
}

TEST_F(IoModuleTest, ExtraValuesAreStoredAndUndoable) {
    auto* ev = m.GetIoTable<TExtraValueTable>();
    ASSERT_NE(ev, nullptr);
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "v"));
    // LocateOrNew gives an item for a name that is not stored yet. The row comes into being with
    // the save, so undoing the group makes Locate return null again.
    auto v = ev->LocateOrNew("BQLASTID");
    v->TextValue = "42";
    EXPECT_TRUE(v->Save(0));
    ASSERT_TRUE(m.EndUndo());
    EXPECT_EQ(ev->Locate("BQLASTID")->TextValue, "42");
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(ev->Locate("BQLASTID"), nullptr);
}

// ---- opening files ----------------------------------------------------------------------

TEST(IoModuleOpen, FilesThatAreNotProjectsAreRefusedUntouched) {
    testsupport::TempDir dir;
    std::string text = dir.File("notes.txt");
    rtl::WriteFileAtomic(text, "just some text, not a database at all............................");
    std::string other = dir.File("other.db");
    {
        sqlite3* db;
        ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
        // A valid SQLite file but without the marks of a project, so being readable as a database
        // is not enough to be opened.
        sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::string newer = dir.File("newer.qdb");
    {
        // The inner block closes the project before the file is opened again below through a plain
        // SQLite handle.
        TIoModule m;
        ASSERT_TRUE(m.CreateProject(newer));
    }
    {
        sqlite3* db;
        ASSERT_EQ(sqlite3_open(newer.c_str(), &db), SQLITE_OK);
        // Raises the schema number stored in the file, which makes an otherwise good project look
        // like one written by a later program.
        sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::string empty = dir.File("empty.qdb");
    rtl::WriteFileAtomic(empty, "");
    struct {
        std::string path;
        const char* expect;
    } cases[] = {{text, "not a project file"},
                 {other, "not a project file"},
                 {newer, "newer version"},
                 {empty, "not a project file"},
                 {dir.File("missing.qdb"), "no such file"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Read before the attempt, so the file can be compared byte for byte afterwards; the
        // missing file has nothing to compare.
        std::string bytesBefore = std::filesystem::exists(c.path) ? rtl::ReadFileBytes(c.path) : "";
        TIoModule m;
        std::vector<std::string> log;
        m.OnLog.Set([&](const std::string& s) { log.push_back(s); });
        EXPECT_FALSE(m.OpenProject(c.path));
        EXPECT_FALSE(m.Connected());
        EXPECT_EQ(m.GetIoTable(TIoTableClass::BQItem), nullptr);
        EXPECT_NE(m.LastError().find(c.expect), std::string::npos) << m.LastError();
        if (std::filesystem::exists(c.path)) {
            EXPECT_EQ(rtl::ReadFileBytes(c.path), bytesBefore);
        }
        // A journal beside the file would show that the refused open had already started working
        // on it as a database.
        EXPECT_FALSE(std::filesystem::exists(c.path + "-wal"));
    }
}

TEST(IoModuleOpen, CreateRefusesAnExistingFile) {
    testsupport::TempDir dir;
    std::string p = dir.File("a.qdb");
    rtl::WriteFileAtomic(p, "keep");
    TIoModule m;
    m.OnLog.Set([](const std::string&) {});
    // The existing file is not even a database; creating a project must refuse any file already
    // there instead of replacing it.
    EXPECT_FALSE(m.CreateProject(p));
    EXPECT_EQ(rtl::ReadFileBytes(p), "keep");
}

TEST(IoModuleOpen, CheckpointLeavesAnEmptyJournalAndBackupCopiesTheProject) {
    testsupport::TempDir dir;
    std::string p = dir.File("a.qdb");
    TIoModule m;
    ASSERT_TRUE(m.CreateProject(p));
    auto* t = m.GetIoTable<TBQItemTable>();
    auto it = t->NewItem();
    it->Name = "saved";
    ASSERT_TRUE(it->Save(2));
    ASSERT_TRUE(m.Checkpoint());
    // The journal file is still there because the project is open, but the checkpoint has moved
    // its content into the database and cut it to zero length.
    EXPECT_EQ(std::filesystem::file_size(p + "-wal"), 0u);
    ASSERT_TRUE(m.BackupTo(dir.File("copy.qdb")));
    TIoModule copy;
    // Opened by a second module while the first still has the original open, so the copy has to be
    // complete by itself.
    ASSERT_TRUE(copy.OpenProject(dir.File("copy.qdb")));
    EXPECT_EQ(copy.GetIoTable<TBQItemTable>()->LoadItem(it->ID)->Name, "saved");
}

// ---- crash safety -----------------------------------------------------------------------

TEST(IoModuleCrash, KilledInsideAnUndoGroupLeavesTheFileAsBeforeTheGroup) {
    testsupport::TempDir dir;
    std::string p = dir.File("crash.qdb");
    std::map<std::string, std::string> before;
    {
        // This module is closed at the end of the block, before the fork, because an SQLite
        // connection must not be carried into a child process.
        TIoModule m;
        ASSERT_TRUE(m.CreateProject(p));
        auto* t = m.GetIoTable<TBQItemTable>();
        for (int i = 0; i < 50; ++i) {
            auto it = t->NewItem();
            it->Seq = i;
            iodatatest::FillItem(*it, i);
            ASSERT_TRUE(it->Save(2));
        }
        before = Snapshot(*t);
    }
    // The child uses the pipe to say that its writes are done, so the kill is sure to come in the
    // middle of the group and not before it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        // The child opens its own module after the fork and begins a group that it never ends.
        TIoModule m;
        m.OnLog.Set([](const std::string&) {});
        if (!m.OpenProject(p)) _exit(2);
        auto* t = m.GetIoTable<TBQItemTable>();
        m.BeginUndo(nullptr, 120, "interrupted");
        std::vector<std::unique_ptr<TBQItem>> items;
        t->LoadAll([&](std::unique_ptr<TBQItem> it) { items.push_back(std::move(it)); });
        for (auto& it : items) {
            it->Name = "half done";
            ASSERT_TRUE(it->Save(2));
        }
        // Many further rows make the open group large, so SQLite may already have written
        // uncommitted pages to disk when the kill arrives.
        for (int i = 0; i < 2000; ++i) {
            auto it = t->NewItem();
            iodatatest::FillItem(*it, i);
            ASSERT_TRUE(it->Save(2));
        }
        ASSERT_TRUE(t->DeleteChildren(""));
        char c = 'x';
        // _exit leaves at once without running the exit handlers and destructors inherited from
        // the test program.
        if (write(fds[1], &c, 1) != 1) _exit(3);
        for (;;)
            pause(); // killed here, the group still open
    }
    // The parent has to close its own writing end; otherwise the read below would wait forever if
    // the child ended without sending the byte.
    close(fds[1]);
    char c = 0;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    close(fds[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Shows that the child was ended by the signal and did not exit by itself, which could have
    // closed the project in an orderly way.
    ASSERT_TRUE(WIFSIGNALED(status));

    // Opening the file again lets SQLite recover from what the killed process left behind, before
    // anything is checked.
    TIoModule m;
    ASSERT_TRUE(m.OpenProject(p)) << m.LastError();
    {
        sqlite3_stmt* st;
        // Checks the structure of the database file itself, apart from whether the rows hold the
        // right values.
        ASSERT_EQ(sqlite3_prepare_v2(m.Db(), "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
    }
    // All 50 rows must be back with their old content, and none of the renames, added rows or
    // deletions may remain.
    EXPECT_EQ(Snapshot(*m.GetIoTable<TBQItemTable>()), before);
}
