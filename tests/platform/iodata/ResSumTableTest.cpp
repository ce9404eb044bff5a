/*
 * Tests the resource summary table and its records: adding by code, lookup, new codes, undo,
 * damaged data and the byte format. The table tests run on a project in a temporary folder and
 * often reopen it, which separates what was stored from what was only in memory. The table hands
 * out pointers to records it keeps; a record's Save writes its fields and brings the code index up
 * to date. The record tests at the end need no database and use streams and copies alone.
 */
#include "iodata/ResSumTable.h"

#include "iodata/IoModule.h"
#include "rtl/Error.h"
#include "rtl/Streams.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using namespace iodata;

namespace {

// Builds the input for AppendByRec. Name contains the code, so a test can tell which record a name
// came from, and quantity and price stay 0 unless the test is about them.
TResourceRec Rec(const std::string& code, double qty = 0, double price = 0) {
    TResourceRec r;
    r.Code = code;
    r.Name = "水泥 " + code;
    r.Spec = "P.O 42.5";
    r.Unit = "t";
    r.ResType = 2;
    r.Flag = rfMainMaterial;
    r.Price = price;
    r.Quantity = qty;
    return r;
}

// A record with every field and list set.
void Fill(TResSum& r) {
    // Fill leaves ID, Code, Name, Spec and Unit alone, so a record already in the table keeps its
    // identity. Components and RelaBQs are added to, not replaced.
    r.LibCode = "04010001";
    r.Label = "甲供";
    r.Flags = rfEquipment | rfDecompMaterial;
    r.PriceInfo.BudgetPrice = 350.5;
    r.PriceInfo.MarketPrice = 412.25;
    r.PriceInfo.PriceSource = "信息价";
    r.PriceInfo.Brand = "海螺";
    r.PriceInfo.Producer = "安徽";
    r.PriceInfo.Supplier = "供应商";
    r.PriceInfo.PriceNote = "含运费";
    r.PriceInfo.Details = {{"出厂价", 380, ""}, {"运费", 32.25, "30km"}};
    // One value for each of the slots 0 to 3, with a zero and a negative among them so that both
    // must survive storage.
    r.Quantities = {1.5, 2, 0, -0.25};
    r.Components.Add("9", 0.35, "C9");
    r.RelaBQs.Add("17");
    r.RelaBQs.Add("18");
}

class ResSumTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("p.qdb");
        ASSERT_TRUE(m.CreateProject(path)) << m.LastError();
        m.OnLog.Set([this](const std::string& s) { logged.push_back(s); });
        table = m.GetIoTable<TResSumTable>();
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(table->Open());
    }
    // Closes and opens the project, so what the tests read next comes from the file. The table
    // pointer is fetched again, and tests look their records up anew instead of using earlier
    // pointers.
    void Reopen() {
        m.Close();
        ASSERT_TRUE(m.OpenProject(path)) << m.LastError();
        table = m.GetIoTable<TResSumTable>();
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(table->Open()) << m.LastError();
    }

    // Declared before the module, hence destroyed after it, so the folder is still there while the
    // module shuts down.
    testsupport::TempDir dir;
    std::string path;
    TIoModule m;
    TResSumTable* table = nullptr;
    std::vector<std::string> logged;
};

} // namespace

TEST_F(ResSumTableTest, AppendByRecMakesARecordFoundByCodeAndIDAcrossReopen) {
    TResourceRec r = Rec("04010001", 2.5, 380);
    r.RatResRecs = {{"C9", 0.35, 0}};
    // C9 has to exist before the record that names it as a component, since the component's ResID
    // is expected to be the ID of this record.
    TResSum* comp = table->AppendByRec(Rec("C9"));
    ASSERT_NE(comp, nullptr);
    // The second argument picks the quantity slot: 2.5 goes to slot 2 and slot 0 stays 0. The
    // record's price arrives as BudgetPrice.
    TResSum* s = table->AppendByRec(r, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->ID, comp->ID);
    EXPECT_EQ(s->Code, "04010001");
    EXPECT_EQ(s->Name, r.Name);
    EXPECT_EQ(s->Spec, "P.O 42.5");
    EXPECT_EQ(s->Unit, "t");
    EXPECT_TRUE(s->IsMainMaterial());
    EXPECT_FALSE(s->IsEquipment());
    EXPECT_DOUBLE_EQ(s->PriceInfo.BudgetPrice, 380);
    EXPECT_DOUBLE_EQ(s->GetPrice(), 380);
    EXPECT_DOUBLE_EQ(s->Quantity(2), 2.5);
    EXPECT_DOUBLE_EQ(s->Quantity(0), 0);
    ASSERT_EQ(s->Components.GetCount(), 1u);
    EXPECT_EQ(s->Components.Items[0].ResID, comp->ID); // components refer to their records
    EXPECT_EQ(table->Current(), s);

    Fill(*s);
    ASSERT_TRUE(s->Save());
    // A copy by value, because the comparison happens after the reopen, when s no longer serves.
    TResSum expected = *s;
    std::string compID = comp->ID;

    Reopen();
    ASSERT_TRUE(table->LocateCode("04010001"));
    EXPECT_TRUE(table->Current()->SameData(expected));
    ASSERT_TRUE(table->LocateID(compID));
    EXPECT_EQ(table->Current()->Code, "C9");
    EXPECT_FALSE(table->LocateCode("nope"));
    EXPECT_EQ(table->Current()->Code, "C9"); // a failed locate keeps the current record
    EXPECT_EQ(table->Count(), 2u);
    EXPECT_EQ(table->Record(0)->Code, "C9"); // records in the order they were added
}

TEST_F(ResSumTableTest, AppendByRecOfAKnownCodeAddsToThatRecordsSlot) {
    TResSum* first = table->AppendByRec(Rec("A1", 1.5), 0);
    ASSERT_NE(first, nullptr);
    // A known code makes no new record: the same pointer comes back and the slot grows, 1.5 + 2 =
    // 3.5. The 4 added below for slot 3 leaves slot 0 as it is.
    TResSum* again = table->AppendByRec(Rec("A1", 2), 0);
    EXPECT_EQ(again, first);
    TResSum* other = table->AppendByRec(Rec("A1", 4), 3);
    EXPECT_EQ(other, first);
    EXPECT_DOUBLE_EQ(first->Quantity(0), 3.5);
    EXPECT_DOUBLE_EQ(first->Quantity(3), 4);
    EXPECT_EQ(table->Count(), 1u);

    // Slots run from 0 to 3, so 4 and -1 are refused, and so is an empty code. A refusal must not
    // change the known record or leave a new one behind.
    EXPECT_EQ(table->AppendByRec(Rec("A1", 9), 4), nullptr); // no such slot
    EXPECT_EQ(table->AppendByRec(Rec("B1", 9), -1), nullptr);
    EXPECT_EQ(table->AppendByRec(Rec("", 9), 0), nullptr);
    EXPECT_DOUBLE_EQ(first->Quantity(0), 3.5);
    EXPECT_EQ(table->Count(), 1u);

    Reopen();
    // No Save was called in this test, so AppendByRec itself must have written the sum.
    EXPECT_DOUBLE_EQ(table->FindCode("A1")->Quantity(0), 3.5);
}

TEST_F(ResSumTableTest, ASecondRecordCannotTakeAnotherRecordsCode) {
    TResSum* a = table->AppendByRec(Rec("A1"));
    TResSum* b = table->AppendByRec(Rec("B1"));
    ASSERT_TRUE(a && b);
    // Assigning Code changes the field only. The index follows on a successful Save, so after the
    // refused one A1 still leads to a.
    b->Code = "A1";
    EXPECT_FALSE(b->Save());
    EXPECT_EQ(table->FindCode("A1"), a);
    // Renaming a code moves the record in the code index.
    b->Code = "B2";
    ASSERT_TRUE(b->Save());
    EXPECT_EQ(table->FindCode("B2"), b);
    EXPECT_EQ(table->FindCode("B1"), nullptr);
    Reopen();
    EXPECT_NE(table->FindCode("B2"), nullptr);
    EXPECT_EQ(table->FindCode("B1"), nullptr);
}

TEST_F(ResSumTableTest, NewCodesFollowTheHighestNumberOfThePrefix) {
    struct Case {
        std::vector<std::string> codes;
        std::string prefix;
        int digits, start;
        std::string expected;
    };
    // With digits and start at 0 the number has at least four digits and begins at 1. In the
    // second case the highest ZC number is 7, so 8 follows and SB0009 does not count. With six
    // digits and start 100, the number after ZC0003 would be 4, which is below the start, so 100
    // is used. ZC00042 counts as 42, and its extra zeros are not carried over.
    const Case cases[] = {
        {{}, "ZC", 0, 0, "ZC0001"},
        {{"ZC0001", "ZC0007", "SB0009", "ZC0003"}, "ZC", 0, 0, "ZC0008"},
        {{"ZC0001", "ZC0007", "SB0009"}, "SB", 0, 0, "SB0010"},
        {{"ZC9999"}, "ZC", 0, 0, "ZC10000"},             // grows, never cut
        {{"ZC12a", "ZCX1", "ZC"}, "ZC", 0, 0, "ZC0001"}, // not prefix + number
        {{"zc0005"}, "ZC", 0, 0, "ZC0001"},              // the prefix is compared exactly
        {{"ZC0003"}, "ZC", 6, 100, "ZC000100"},
        {{"ZC00042"}, "ZC", 0, 0, "ZC0043"},
    };
    for (const Case& c : cases) {
        // Each case gets its own project, since codes left from an earlier case would change the
        // highest number.
        TIoModule mm;
        testsupport::TempDir d;
        ASSERT_TRUE(mm.CreateProject(d.File("c.qdb")));
        auto* t = mm.GetIoTable<TResSumTable>();
        for (auto& code : c.codes)
            ASSERT_NE(t->AppendByRec(Rec(code)), nullptr) << code;
        EXPECT_EQ(t->GetNewCode(c.prefix, c.digits, c.start), c.expected)
            << c.prefix << " after " << c.codes.size();
    }
}

TEST_F(ResSumTableTest, ChangesInsideAnUndoGroupAreUndoneAndRedoneWithIt) {
    TResSum* kept = table->AppendByRec(Rec("A1", 1));
    ASSERT_NE(kept, nullptr);
    TResSum* added = nullptr;
    {
        // The group ends with this block, so the single Undo below takes back the quantity, the
        // name and the added record together.
        TIoUndoGroup g(m, nullptr, 120, "改材料");
        // Modify adds to the slot: 1 + 2.5 = 3.5, the value expected again after the redo.
        ASSERT_TRUE(table->Modify(*kept, 0, 2.5));
        kept->Name = "改名";
        ASSERT_TRUE(kept->Save());
        added = table->AppendByRec(Rec("B1", 3));
        ASSERT_NE(added, nullptr);
    }
    // Kept as a string so that the test can search for the ID after the undo and compare it after
    // the redo.
    std::string addedID = added->ID;
    ASSERT_TRUE(m.Undo()) << m.LastError();
    EXPECT_EQ(table->FindCode("A1"), kept); // same record, restored in place
    EXPECT_DOUBLE_EQ(kept->Quantity(0), 1);
    EXPECT_EQ(kept->Name, "水泥 A1");
    EXPECT_EQ(table->FindCode("B1"), nullptr);
    EXPECT_EQ(table->FindID(addedID), nullptr);
    EXPECT_FALSE(added->Save()); // removed by the undo: detached, but still alive
    EXPECT_EQ(table->Count(), 1u);

    ASSERT_TRUE(m.Redo()) << m.LastError();
    EXPECT_DOUBLE_EQ(kept->Quantity(0), 3.5);
    EXPECT_EQ(kept->Name, "改名");
    // Looked up again because the undo detached the object in added; the record brought back must
    // carry the old ID.
    TResSum* back = table->FindCode("B1");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ID, addedID);
    EXPECT_DOUBLE_EQ(back->Quantity(0), 3);

    // The database agrees with the records in memory.
    Reopen();
    EXPECT_DOUBLE_EQ(table->FindCode("A1")->Quantity(0), 3.5);
    EXPECT_NE(table->FindCode("B1"), nullptr);
}

TEST_F(ResSumTableTest, IDsAreNeverReused) {
    std::string aID = table->AppendByRec(Rec("A1"))->ID;
    std::string bID = table->AppendByRec(Rec("B1"))->ID;
    // Deletes the record with the highest ID. Numbering from the highest ID still stored would
    // hand out bID again after the reopen; the new ID must be greater than it.
    ASSERT_TRUE(table->Delete(bID));
    EXPECT_EQ(table->FindCode("B1"), nullptr);
    Reopen();
    TResSum* c = table->AppendByRec(Rec("C1"));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->ID, bID);
    EXPECT_NE(c->ID, aID);
    EXPECT_GT(std::stoll(c->ID), std::stoll(bID));
}

TEST_F(ResSumTableTest, ADamagedStoredRecordRefusesToOpenWithItsID) {
    TResSum* a = table->AppendByRec(Rec("A1"));
    std::string id = a->ID;
    // The project is closed before plain SQLite changes the file.
    m.Close();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db, "UPDATE ResSum SET RelaBQs=x'524C4251010000000500'", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_TRUE(m.OpenProject(path));
    table = m.GetIoTable<TResSumTable>();
    // Opening the project succeeds; the damage comes to light when the table reads its records.
    // The table must then stay inactive, and the error must name the record.
    EXPECT_FALSE(table->Open());
    EXPECT_FALSE(table->Active());
    EXPECT_NE(m.LastError().find("record " + id), std::string::npos) << m.LastError();
}

TEST(ResSumRecord, StreamRoundTripConsumesExactlyTheRecord) {
    TResSum r;
    r.ID = "42";
    r.Code = "04010001";
    r.Name = "水泥";
    Fill(r);
    rtl::TMemoryStream s;
    r.SaveToStream(s);
    // Four bytes after the record: if exactly four remain after loading, the read stopped at the
    // record's end.
    s.WriteBytes("tail");
    s.SetPosition(0);
    TResSum back;
    back.LoadFromStream(s);
    EXPECT_TRUE(back.SameData(r));
    EXPECT_EQ(s.Remaining(), 4);

    std::string bytes = r.ToBytes();
    TResSum probe;
    probe.Code = "unchanged";
    // Tries every length short of the full record, from 0 up. Each must throw, put the stream back
    // to position 0 and leave probe as it was, so a failed load never yields a half-read record.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        rtl::TMemoryStream cut(bytes.substr(0, n));
        EXPECT_THROW(probe.LoadFromStream(cut), rtl::EPlatformError) << n;
        EXPECT_EQ(cut.Position(), 0) << n;
    }
    EXPECT_EQ(probe.Code, "unchanged");

    std::string wrongTag = bytes;
    wrongTag[0] = 'X';
    EXPECT_THROW(probe.FromBytes(wrongTag), rtl::EPlatformError);
    std::string newer = bytes;
    // Byte 4 holds the format number; 2 must be refused with a message that says the data is
    // newer, not merely damaged.
    newer[4] = 2;
    try {
        probe.FromBytes(newer);
        ADD_FAILURE() << "a newer format was read";
    } catch (const rtl::EPlatformError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
    // FromBytes wants the record and nothing else, while LoadFromStream above leaves following
    // bytes for the next reader.
    EXPECT_THROW(probe.FromBytes(bytes + "x"), rtl::EPlatformError);
    EXPECT_EQ(probe.Code, "unchanged");
}

TEST(ResSumRecord, ClearedCopiesKeepOnlyWhatABlockNeeds) {
    TResSum r;
    r.ID = "7";
    r.Code = "A1";
    Fill(r);
    // A clone has the same data but belongs to no table, so its Save has nowhere to write and
    // returns false.
    auto c = r.Clone();
    EXPECT_EQ(c->Table(), nullptr);
    EXPECT_TRUE(c->SameData(r));
    EXPECT_FALSE(c->Save());

    // ClearQuantity counts from 1, with 0 meaning all slots. The argument 2 below therefore clears
    // index 1 and keeps the 1.5 at index 0.
    c->ClearQuantity(0);
    for (int i = 0; i < kResQtySlots; ++i)
        EXPECT_EQ(c->Quantity(i), 0) << i;
    TResSum one = r;
    one.ClearQuantity(2); // slot 1 only
    EXPECT_DOUBLE_EQ(one.Quantity(0), 1.5);
    EXPECT_DOUBLE_EQ(one.Quantity(1), 0);

    // BudgetPrice survives the clearing, while the market price, brand and details go.
    // AssignPriceInfo then brings the whole price information back from r.
    c->ClearPriceInfo();
    EXPECT_DOUBLE_EQ(c->PriceInfo.BudgetPrice, 350.5);
    EXPECT_DOUBLE_EQ(c->PriceInfo.MarketPrice, 0);
    EXPECT_TRUE(c->PriceInfo.Brand.empty());
    EXPECT_TRUE(c->PriceInfo.Details.empty());

    c->AssignPriceInfo(r);
    EXPECT_EQ(c->PriceInfo, r.PriceInfo);
}
