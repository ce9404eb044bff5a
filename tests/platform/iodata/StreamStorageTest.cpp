// How item streams are stored once a row is read and saved again: reading a stream must not
// change the row, so a command that changes nothing leaves no undo step. Also the removal of
// undo steps whose owner went away.
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

using namespace iodata;

namespace {

// These names serve twice: Cell and WriteCell paste them into SQL, and the damage test compares
// them with the stream name the item reports. A name added here must be a real column and needs
// its read in ReadAllStreams, or the damage test for it finds nothing.
const char* const kStreamColumns[] = {"CostCalc",  "RatAddiFee", "ResUsage", "OrgResUsage",
                                      "LinkUsage", "Express",    "Attrs",    "Contents",
                                      "Relations", "ConvList",   "BasePrice"};

// Reads every stream without changing it.
void ReadAllStreams(const TBQItem& item) {
    (void)item.CostCalc(), (void)item.ResUsage(), (void)item.OrgResUsage(), (void)item.LinkUsage();
    (void)item.RatAddiFee(), (void)item.Express(), (void)item.Attrs(), (void)item.Contents();
    (void)item.Relations(), (void)item.ConvList(), (void)item.BasePrice();
}

// Gives a test its own project in a temporary directory. Cell and WriteCell bypass the item
// objects and go straight to SQLite, so a test can tell a NULL cell from one that holds the
// default encoding, which look the same once decoded.
class StreamStorageTest : public ::testing::Test {
protected:
    // GoogleTest skips the test body after a fatal failure here, so the tests may use table
    // without a null check.
    void SetUp() override {
        ASSERT_TRUE(m.CreateProject(dir.File("p.qdb"))) << m.LastError();
        table = m.GetIoTable<TBQItemTable>();
        ASSERT_NE(table, nullptr);
    }
    // Saves outside any BeginUndo/EndUndo pair and touches no stream, so the new row starts with
    // NULL in its stream columns. The check is an EXPECT because fatal assertions need a void
    // function.
    std::string AddFresh(const std::string& parent, const std::string& name) {
        auto item = table->NewItem();
        item->ParentID = parent;
        item->Name = name;
        EXPECT_TRUE(item->Save());
        return item->ID;
    }
    // The stored cell of a column: "NULL", or the blob's bytes.
    std::string Cell(const std::string& id, const std::string& column) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT " + column + " FROM BQItem WHERE ID=?1"; // column: a constant above
        EXPECT_EQ(sqlite3_prepare_v2(m.Db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        // Stays in place when no row matches, so a wrong ID is not mistaken for a NULL cell.
        std::string value = "<no row>";
        if (sqlite3_step(st) == SQLITE_ROW) {
            // Must be asked first: for a NULL cell sqlite3_column_blob returns a null pointer, and
            // there are no bytes to copy.
            if (sqlite3_column_type(st, 0) == SQLITE_NULL)
                value = "NULL";
            else
                value.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                             static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
        // The blob pointer dies with the statement, so the bytes are copied into value before this
        // call.
        sqlite3_finalize(st);
        return value;
    }
    // The ID must belong to a saved row: an UPDATE that matches nothing also ends with
    // SQLITE_DONE. The ASSERT leaves only this helper, not the calling test.
    void WriteCell(const std::string& id, const std::string& column, const std::string& bytes) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "UPDATE BQItem SET " + column + "=?1 WHERE ID=?2";
        ASSERT_EQ(sqlite3_prepare_v2(m.Db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        // The length is passed explicitly, so zero bytes inside an encoding are stored too.
        sqlite3_bind_blob(st, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }

    // Declared before the module, so it is destroyed after it and the project's directory outlives
    // the module.
    testsupport::TempDir dir;
    TIoModule m;
    TBQItemTable* table = nullptr;
};

TEST_F(StreamStorageTest, ReadingTheStreamsOfAFreshRowAndSavingItLeavesNoStep) {
    const std::string id = AddFresh("0", "挖土方");
    for (const char* column : kStreamColumns)
        ASSERT_EQ(Cell(id, column), "NULL") << column;

    // A new object is loaded so that the streams come from the stored NULL cells and not from the
    // object that created the row.
    auto item = table->LoadItem(id);
    ASSERT_NE(item, nullptr);
    ReadAllStreams(*item);
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "保存"));
    ASSERT_TRUE(item->Save());
    ASSERT_TRUE(m.EndUndo());
    // The step was opened and closed but recorded no difference, so it must not be kept.
    EXPECT_FALSE(m.CanUndo());
    for (const char* column : kStreamColumns)
        EXPECT_EQ(Cell(id, column), "NULL") << column;
}

// Two real saves inside one step cancel out: 挖土方 becomes 回填 and then 挖土方 again. The step has to be
// judged by its net effect, not by the number of saves. The root, read before the step and saved
// within it, must add nothing either.
TEST_F(StreamStorageTest, ANameChangedAndChangedBackOnALoadedBillLeavesNoStep) {
    const std::string root = AddFresh("0", "");
    const std::string bill = AddFresh(root, "挖土方");
    TIoMemTree tree(table);
    ASSERT_TRUE(tree.LoadFromTable());
    TBQItem* item = tree.FindNode(bill)->Item();
    ASSERT_NE(item, nullptr);
    ReadAllStreams(*tree.FindNode(root)->Item());
    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "改名又改回"));
    ReadAllStreams(*item);
    item->Name = "回填";
    ASSERT_TRUE(item->Save());
    item->Name = "挖土方";
    ASSERT_TRUE(item->Save());
    ASSERT_TRUE(tree.FindNode(root)->Item()->Save());
    ASSERT_TRUE(m.EndUndo());
    EXPECT_FALSE(m.CanUndo());
}

// What a read and re-saved stream stores, for each stored form and edit.
TEST_F(StreamStorageTest, StoredFormAfterDecodingFollowsTheStoredFormBefore) {
    // The bytes a default object encodes to. A cell may hold these or NULL for the same value, and
    // the cases check that a save does not turn one form into the other.
    const std::string defaultCost = TCostCalcStream().ToBytes();
    TCostCalcStream priced;
    priced.Labour = 12.5;
    const std::string pricedCost = priced.ToBytes();
    struct Case {
        const char* what;
        bool storedDefault; // the cell holds the default encoding, not NULL
        // Plain function pointers, so the lambdas cannot capture; that is why expect receives the
        // two reference encodings as arguments.
        void (*edit)(TBQItem&);
        bool (*expect)(const std::string& cell, const std::string& defaultCost,
                       const std::string& pricedCost);
    };
    const Case cases[] = {
        {"NULL, read", false, [](TBQItem& i) { (void)i.CostCalc(); },
         [](const std::string& c, const std::string&, const std::string&) { return c == "NULL"; }},
        {"NULL, changed", false, [](TBQItem& i) { i.CostCalc().Labour = 12.5; },
         [](const std::string& c, const std::string&, const std::string& p) { return c == p; }},
        {"NULL, changed and changed back", false,
         [](TBQItem& i) {
             i.CostCalc().Labour = 12.5;
             // Back at the default, so the cell must return to NULL although the stream was
             // written to in between.
             i.CostCalc().Labour = 0;
         },
         [](const std::string& c, const std::string&, const std::string&) { return c == "NULL"; }},
        {"NULL, set to a default value", false, [](TBQItem& i) { i.CostCalcLazy().Set(TCostCalcStream()); },
         [](const std::string& c, const std::string&, const std::string&) { return c == "NULL"; }},
        {"default encoding, read", true, [](TBQItem& i) { (void)i.CostCalc(); },
         [](const std::string& c, const std::string& d, const std::string&) { return c == d; }},
        {"default encoding, not read", true, [](TBQItem&) {},
         [](const std::string& c, const std::string& d, const std::string&) { return c == d; }},
        {"negative zero is no default", false, [](TBQItem& i) { i.CostCalc().Labour = -0.0; },
         [](const std::string& c, const std::string& d, const std::string&) {
             // -0.0 compares equal to 0.0 but has a different bit pattern. A default test that
             // used == on the number would store NULL and lose the sign.
             return c != "NULL" && c != d;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new row per case, so no stored form carries over to the next one.
        const std::string id = AddFresh("0", c.what);
        // Has to happen before LoadItem, so that the loaded item starts from these bytes.
        if (c.storedDefault) WriteCell(id, "CostCalc", defaultCost);
        auto item = table->LoadItem(id);
        ASSERT_NE(item, nullptr);
        c.edit(*item);
        ASSERT_TRUE(item->Save());
        const std::string cell = Cell(id, "CostCalc");
        EXPECT_TRUE(c.expect(cell, defaultCost, pricedCost)) << cell.size() << " bytes";
        // Whatever was stored reads back as the object that was saved.
        auto back = table->LoadItem(id);
        EXPECT_TRUE(back->CostCalc() == item->CostCalc());
    }
}

TEST_F(StreamStorageTest, ARecordRoundTripsExactlyWhateverFormItsStreamsHad) {
    const std::string id = AddFresh("0", "记录");
    WriteCell(id, "Attrs", TBqAttrStream().ToBytes()); // default, but stored as bytes
    // Neither pass saves the item, so both start from the same row: Attrs as default bytes, the
    // other streams NULL.
    for (bool decode : {false, true}) {
        SCOPED_TRACE(decode ? "streams read" : "streams not read");
        auto item = table->LoadItem(id);
        ASSERT_NE(item, nullptr);
        if (decode) ReadAllStreams(*item);
        const std::string bytes = item->ToBytes();
        TBQItem copy(table);
        copy.FromBytes(bytes); // decodes every stream
        EXPECT_EQ(copy.ToBytes(), bytes);
        // The two forms stay apart through the record: Attrs keeps its default bytes, while
        // CostCalc, which was NULL, still gives an empty string after decoding.
        EXPECT_EQ(copy.AttrsLazy().Bytes(), TBqAttrStream().ToBytes());
        EXPECT_EQ(copy.CostCalcLazy().Bytes(), "");
    }
}

// ---- damaged streams

// A stream whose BLOB does not decode: readable as an empty stream, reported with its column,
// and its bytes never rewritten: content saves are refused, position and deletion are not.
TEST_F(StreamStorageTest, ADamagedStreamIsReportedAndItsBytesAreNeverRewritten) {
    // Five bytes that are expected to fail decoding in every column of the list.
    const std::string garbage("\x01\x02\x03\x04\x05", 5);
    for (const char* column : kStreamColumns) {
        SCOPED_TRACE(column);
        const std::string id = AddFresh("0", "挖土方");
        WriteCell(id, column, garbage);

        // Not read yet: the damage is unknown, and a save keeps the stored bytes.
        auto unread = table->LoadItem(id);
        ASSERT_NE(unread, nullptr);
        EXPECT_FALSE(unread->DamageFound());
        // Changes the content, so the save has something to write while the undecoded stream must
        // pass through as it is.
        unread->Remark = "saved unread";
        EXPECT_TRUE(unread->Save());
        EXPECT_EQ(Cell(id, column), garbage);

        auto item = table->LoadItem(id);
        ASSERT_NE(item, nullptr);
        // Decoding happens on this first read. A failure is noted in the item instead of thrown,
        // so callers can go on with an empty stream.
        EXPECT_NO_THROW(ReadAllStreams(*item));
        EXPECT_TRUE(item->DamageFound());
        EXPECT_TRUE(item->Damaged());
        const TBQItemDamage damage = item->Damage();
        EXPECT_EQ(damage.Stream, column);
        EXPECT_NE(damage.Message.find("corrupt"), std::string::npos) << damage.Message;

        // Read, the item's content is not saved, by any save switch.
        item->Remark = "changed";
        // Mode 0 sets neither switch, mode 1 only the first, mode 2 only the second. Both setters
        // run on each pass, so the previous mode is switched off again.
        for (int mode = 0; mode < 3; ++mode) {
            table->SetOnlyCalcSave(mode == 1);
            table->SetOnlySaveBranchQty(mode == 2);
            EXPECT_FALSE(item->Save()) << mode;
            EXPECT_NE(m.LastError().find("bill item " + id + " (挖土方): the stream "), std::string::npos)
                << m.LastError();
        }
        // The switches belong to the table, which the next column's pass uses as well; left on,
        // they would affect its first save.
        table->SetOnlyCalcSave(false);
        table->SetOnlySaveBranchQty(false);
        EXPECT_FALSE(table->SaveRelation(*item));
        EXPECT_THROW((void)item->ToBytes(), rtl::EPlatformError);
        // Loaded afresh, the row still has the remark of the earlier save: the refused saves left
        // no partial change.
        EXPECT_EQ(table->LoadItem(id)->Remark, "saved unread");
        EXPECT_EQ(Cell(id, column), garbage);

        // A copy stays damaged; moving and deleting the item work.
        TBQItem copy(*item);
        EXPECT_TRUE(copy.DamageFound());
        item->Seq = 7;
        // Saves the position only, so it can succeed while the stream is unreadable, and the cell
        // keeps its bytes.
        EXPECT_TRUE(table->SaveSeq({item.get()}));
        EXPECT_EQ(table->LoadItem(id)->Seq, 7);
        EXPECT_EQ(Cell(id, column), garbage);
        EXPECT_TRUE(table->Delete(*item));
        EXPECT_EQ(table->LoadItem(id), nullptr);
    }
}

// A record with a damaged stream is refused whole when read from a file or a block.
TEST_F(StreamStorageTest, ARecordWithADamagedStreamIsRefusedWhole) {
    const std::string id = AddFresh("0", "记录");
    auto item = table->LoadItem(id);
    // Gives the stream content, so that its encoding can be searched for in the record. The item
    // is not saved.
    item->ResUsage().Add("1", 2.5, "R001");
    std::string bytes = item->ToBytes();
    const std::string stream = item->ResUsageLazy().Bytes();
    const auto at = bytes.find(stream);
    ASSERT_NE(at, std::string::npos);
    // XOR with a nonzero value always changes the byte, so the record is certain to differ in
    // exactly one place.
    bytes[at] ^= 0x55; // the stream's tag
    TBQItem back(table);
    // A marker: it survives only if FromBytes assigns no field before the whole record has
    // decoded.
    back.Name = "kept";
    EXPECT_THROW(back.FromBytes(bytes), rtl::EPlatformError);
    EXPECT_EQ(back.Name, "kept");
}

// ---- removing steps

struct OwnedData : TIoUndoData {
    // Tags a step with the number of its owner, which the removal predicates look up.
    explicit OwnedData(int owner) : Owner(owner) {}
    int Owner;
};

// Calls OnAfter from its AfterPerform.
struct HookUndo : TIoUndo {
    // Static because the module creates the steps from the class passed to BeginUndo, so a test
    // has no instance to set a hook on beforehand.
    static inline std::function<void(TIoUndo&)> OnAfter;
    void AfterPerform(int) override {
        if (OnAfter) OnAfter(*this);
    }
};

// Builds steps that rename one item, each tagged with an owner. The caption is also the new name,
// so the stored name shows which step took effect last.
class RemoveStepsTest : public StreamStorageTest {
protected:
    // The test must set id first. EndUndo takes ownership of the owner tag, which Data() later
    // returns.
    void Step(int owner, const std::string& caption) {
        ASSERT_TRUE(m.BeginUndo(UndoClassOf<HookUndo>(), 120, caption));
        auto item = table->LoadItem(id);
        item->Name = caption;
        ASSERT_TRUE(item->Save());
        ASSERT_TRUE(m.EndUndo(std::make_unique<OwnedData>(owner)));
    }
    static bool OfOwner(TIoUndo& step, int owner) {
        // A step with no data, or with data of another type, gives null here and counts as
        // belonging to nobody.
        auto* data = dynamic_cast<OwnedData*>(step.Data());
        return data && data->Owner == owner;
    }
    // The hook is static and may refer to locals of the finished test, so it must not outlast it.
    void TearDown() override { HookUndo::OnAfter = nullptr; }
    std::string id;
};

TEST_F(RemoveStepsTest, StepsOfTheOwnerGoFromBothListsAndTheOthersStay) {
    id = AddFresh("0", "起");
    Step(1, "a1");
    Step(2, "b1");
    Step(1, "a2");
    Step(2, "b2");
    // After both undos the undo list holds a1 and b1, and the redo list holds a2 and b2 with a2
    // next.
    ASSERT_TRUE(m.Undo()); // b2 to the redo list
    ASSERT_TRUE(m.Undo()); // a2 to the redo list

    // Takes a1 from the undo list and a2 from the redo list, hence 2. What remains is b1 to undo
    // and b2 to redo.
    EXPECT_EQ(m.RemoveUndoSteps([](TIoUndo& s) { return OfOwner(s, 1); }), 2u);
    EXPECT_EQ(m.UndoCaption(), "b1");
    EXPECT_EQ(m.RedoCaption(), "b2");
    ASSERT_TRUE(m.Undo());
    EXPECT_FALSE(m.CanUndo());
    EXPECT_EQ(table->LoadItem(id)->Name, "a1"); // a1 is no longer undoable
    ASSERT_TRUE(m.Redo());
    // The first redo applies b1, the second b2, although a2, which used to lie between them, is
    // gone.
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(table->LoadItem(id)->Name, "b2");
    EXPECT_FALSE(m.CanRedo());
}

TEST_F(RemoveStepsTest, TheStepBeingPerformedIsSeenButKept) {
    id = AddFresh("0", "起");
    Step(1, "a1");
    Step(1, "a2");
    std::vector<std::string> seen;
    // A value no removal here could return, so the later check also proves that the hook ran.
    std::size_t removed = 99;
    bool done = false;
    HookUndo::OnAfter = [&](TIoUndo& performing) {
        // Redo at the end performs the step again and calls the hook a second time; only the first
        // call may remove steps.
        if (std::exchange(done, true)) return;
        removed = m.RemoveUndoSteps([&](TIoUndo& s) {
            seen.push_back(s.Caption());
            // A step in progress cannot be dropped, so the predicate changes its data instead. The
            // predicate therefore has to be called for that step too, even though its result is
            // ignored there.
            static_cast<OwnedData*>(s.Data())->Owner = 0; // made harmless
            return true;
        });
        EXPECT_EQ(static_cast<OwnedData*>(performing.Data())->Owner, 0);
    };
    ASSERT_TRUE(m.Undo()); // performs a2
    // The predicate accepts both steps, but only a1 is removed. The step being performed, a2,
    // moves to the redo list and can still be redone.
    EXPECT_EQ(removed, 1u);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_FALSE(m.CanUndo());
    EXPECT_EQ(m.RedoCaption(), "a2");
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(table->LoadItem(id)->Name, "a2");
}

} // namespace
