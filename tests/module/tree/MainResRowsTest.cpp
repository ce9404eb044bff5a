// A norm item's main-material and equipment rows follow its resource usage.
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "support/BillBuilder.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "vcl/Keyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using quantor::TBQTreeMan;
using testsupport::TBillBuilder;

// One entry of a norm item's resource usage: the resource code and its consumption.
struct TUse {
    std::string Code;
    double Usage;
};
// A row as it should appear. Name includes the spec after a bar when the resource has one:
// "钢筋|HPB300", but plain "水泵".
struct TRowWanted {
    std::string Code, Name;
    double Quantity;
    int ResType;
};

class MainResRows : public ::testing::Test {
protected:
    void SetUp() override {
        // The bill must be open before resources can go into its summary table. CL9001 has no flag
        // and serves as the plain material that must not get a row.
        b.Open();
        Resource("ZC9001", "钢筋", "HPB300", "t", 4000, iodata::rfMainMaterial);
        Resource("SB9001", "水泵", "", "台", 1200, iodata::rfEquipment);
        Resource("CL9001", "水泥", "", "kg", 0.5, 0);
    }
    void Resource(const char* code, const char* name, const char* spec, const char* unit, double price,
                  int flags) {
        iodata::TResourceRec rec;
        rec.Code = code;
        rec.Name = name;
        rec.Spec = spec;
        rec.Unit = unit;
        rec.Price = price;
        rec.Flag = flags;
        iodata::TResSum* res = b.Io().GetIoTable<iodata::TResSumTable>()->AppendByRec(rec, 0);
        // A failed ASSERT in a helper leaves only the helper; the test itself runs on with the
        // failure recorded.
        ASSERT_NE(res, nullptr);
        res->Flags = flags; // the flags as the resource side keeps them
        ASSERT_TRUE(b.Io().GetIoTable<iodata::TResSumTable>()->SaveRecord(*res));
    }
    // The norm item's usage (records not bound, as after loading), then the rows synced in
    // one command.
    void Sync(const char* norm, const std::vector<TUse>& usage) {
        iodata::TBQItem* item = b.Item(b.ID(norm));
        // The given usage replaces the old one, so a resource left out of the list counts as
        // removed from the norm item.
        item->ResUsage().Items.clear();
        for (const TUse& u : usage)
            item->ResUsage().Add({}, u.Usage, u.Code);
        // The scope must be committed before it ends; its braces are those of the function, so the
        // command is over when the caller checks the rows.
        quantor::TBQCommandScope command(b.Man(), "同步主材");
        b.Man().SyncMainResRows(Node(norm), item);
        ASSERT_TRUE(command.Commit());
    }
    iodata::TIoMemNode* Node(const char* name) { return b.Man().Tree->FindNode(b.ID(name)); }
    // The kind-8 children, checked against the file and the grid on the way.
    std::vector<TRowWanted> Rows(const char* norm) {
        std::vector<TRowWanted> rows;
        iodata::TIoMemNode* node = Node(norm);
        for (std::size_t i = 0; i < node->Count(); ++i) {
            const iodata::TBQItem* item = node->Child(i)->Item();
            // Children of other kinds are passed over, so the result holds main-material and
            // equipment rows alone, in tree order.
            if (item->Kind != quantor::ikMainRes) continue;
            rows.push_back({item->Code, item->Name, item->Quantity, item->ResType});
            // Compares the loaded row with a fresh read from the table, so a change that was made
            // in memory and not saved fails here.
            const auto stored = b.Items().LoadItem(item->ID);
            EXPECT_TRUE(stored && stored->Code == item->Code && stored->Quantity == item->Quantity)
                << item->Code;
            treelist::TdxTreeListNode* row = b.RowOf(item->ID);
            EXPECT_TRUE(row && row->Parent() == b.RowOf(b.ID(norm))) << item->Code;
        }
        return rows;
    }
    static void Expect(const std::vector<TRowWanted>& got, const std::vector<TRowWanted>& want) {
        // Stops before the loop when the counts differ, which keeps the index inside both lists.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].Code, want[i].Code) << i;
            EXPECT_EQ(got[i].Name, want[i].Name) << i;
            // Compared to four decimals: 0.5 × 0.355 may come out a hair off 0.1775, and both
            // round to 1775.
            EXPECT_EQ(std::llround(got[i].Quantity * 10000), std::llround(want[i].Quantity * 10000)) << i;
            EXPECT_EQ(got[i].ResType, want[i].ResType) << i;
        }
    }

    TBillBuilder b;
};

TEST_F(MainResRows, FollowTheUsageOfTheNormItem) {
    struct TCase {
        const char* What;
        bool AsXHL;
        std::vector<TUse> Usage;
        std::vector<TRowWanted> Want;
    };
    // The cases run on the same norm item and build on each other: the third can show the
    // equipment row disappearing because the second left one there. Keep the order when adding
    // cases.
    const TCase cases[] = {
        {"main material and equipment, a plain material left out",
         true,
         {{"ZC9001", 0.5}, {"CL9001", 2}, {"SB9001", 1}},
         {{"ZC9001", "钢筋|HPB300", 0.5, quantor::rtMainMaterial},
          {"SB9001", "水泵", 1, quantor::rtEquipment}}},
        {"without AsXHL the consumption times the norm item's 0.355",
         false,
         {{"ZC9001", 0.5}, {"SB9001", 1}},
         {{"ZC9001", "钢筋|HPB300", 0.1775, quantor::rtMainMaterial},
          {"SB9001", "水泵", 0.355, quantor::rtEquipment}}},
        {"the equipment gone from the usage loses its row",
         true,
         {{"ZC9001", 0.5}},
         {{"ZC9001", "钢筋|HPB300", 0.5, quantor::rtMainMaterial}}},
        {"no main material left: no rows", true, {{"CL9001", 3}}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Decides what a row's quantity means: with true it is the consumption itself, 0.5; with
        // false it is multiplied by the norm item's quantity, 0.5 × 0.355 = 0.1775.
        b.Man().MainResAsXHL = c.AsXHL;
        Sync("N2", c.Usage);
        Expect(Rows("N2"), c.Want);
        b.CheckGrids(c.What);
    }
}

// A loaded bill may hold usage entries whose resource the summary does not know: their rows
// stay, the others follow.
TEST_F(MainResRows, AnEntryWithoutARecordKeepsItsRow) {
    const std::string m1 = b.ID("M1");
    ASSERT_FALSE(m1.empty());
    const std::string code = b.Item(m1)->Code;
    // A precondition: the summary must not know the code, or the row would be synced like any
    // other and the test would show nothing.
    ASSERT_EQ(b.Io().GetIoTable<iodata::TResSumTable>()->FindCode(code), nullptr);
    Sync("N3", {{code, 1.02}});
    EXPECT_NE(b.Items().LoadItem(m1), nullptr);
    EXPECT_NE(b.RowOf(m1), nullptr);

    // With the entry gone from the usage the row goes as well, so it is the usage entry that keeps
    // a row whose resource is unknown.
    Sync("N3", {});
    EXPECT_EQ(b.Items().LoadItem(m1), nullptr);
    EXPECT_EQ(b.RowOf(m1), nullptr);
    EXPECT_EQ(Node("N3")->Count(), 0u);
}

TEST_F(MainResRows, AreFoundByCodeAndSyncedByID) {
    b.Man().MainResAsXHL = true;
    Sync("N2", {{"ZC9001", 0.5}});
    // The node is kept and read again after the second sync, so the test also expects the row to
    // be updated in place and not deleted and made anew.
    iodata::TIoMemNode* row = TBQTreeMan::FindMainResRow(Node("N2"), "ZC9001");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(TBQTreeMan::FindMainResRow(Node("N2"), "SB9001"), nullptr);
    EXPECT_TRUE(b.Man().RationHasRes(b.Item(b.ID("N2")), "ZC9001"));
    EXPECT_FALSE(b.Man().RationHasRes(b.Item(b.ID("N2")), "SB9001"));

    // A consumption the resource side changed shows after SyncMainResByIDs of the norm item.
    b.Item(b.ID("N2"))->ResUsage().Items.front().Usage = 0.75;
    rtl::TStringList ids;
    ids.Add(b.ID("N2"));
    {
        // The inner block ends the command before the quantities are checked.
        quantor::TBQCommandScope command(b.Man(), "同步主材");
        b.Man().SyncMainResByIDs(ids);
        ASSERT_TRUE(command.Commit());
    }
    // The quantity equals the consumption because MainResAsXHL is on; otherwise 0.75 would be
    // multiplied by 0.355.
    EXPECT_DOUBLE_EQ(row->Item()->Quantity, 0.75);
    EXPECT_DOUBLE_EQ(b.Items().LoadItem(row->ID())->Quantity, 0.75);
}

// ---- adding a main material or an equipment

// A resource row as the resource-usage side makes it.
void MakeResRow(iodata::TBQItemTable* Table, const std::string& Code, iodata::TResourceRec& Rec,
                const std::string& ParentID, int Seq, double Quantity,
                std::unique_ptr<iodata::TBQItem>& NewItem) {
    // The new item goes to the caller through the unique_ptr. Parent and sequence are taken as
    // given, and ResType is not set here, so the value the tests find there comes from AddMainRes.
    NewItem = Table->NewItem();
    NewItem->Kind = quantor::ikResource;
    NewItem->Code = NewItem->LibCode = Code;
    NewItem->Name = Rec.Name;
    NewItem->Unit = Rec.Unit;
    NewItem->ParentID = ParentID;
    NewItem->Seq = Seq;
    NewItem->Quantity = Quantity;
}

TEST_F(MainResRows, AddMainResMakesAResourceRowAfterTheNormItem) {
    struct TCase {
        const char* Focus;
        const char* Norm;
        bool Equipment, AsXHL;
        const char* Prefix;
        const char* Suffix;
        const char* Unit;
        double Quantity;
        int ResType;
    };
    // N2's unit 100m3 is split into factor 100 and unit m3. Without AsXHL the quantity is 100 ×
    // 0.355 = 35.5. N3's unit t has no leading number, so the factor is 1, and with AsXHL that 1
    // is the quantity itself.
    const TCase cases[] = {
        // N2 is per 100m3 (0.355): the row's quantity is 100 per unit, 35.5 in all.
        {"N2", "N2", false, false, "ZC", " 主材", "m3", 35.5, quantor::rtMainMaterial},
        // The focused main-material row M1 stands for its norm item N3 (t).
        {"M1", "N3", true, true, "SB", " 设备", "t", 1, quantor::rtEquipment},
    };
    // Off means that the new row becomes the next sibling of the norm item; on, it goes through
    // the norm item's usage and appears below it.
    b.Man().MainResAsChild = false;
    b.Man().OnCreateResItem = MakeResRow;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Focus);
        b.Man().MainResAsXHL = c.AsXHL;
        ASSERT_TRUE(b.Click(b.ID(c.Focus)));
        // Declared outside the block so that the result can be checked after the commit.
        bool added = false;
        {
            quantor::TBQCommandScope command(b.Man(), "插入主材");
            added = b.Man().AddMainRes(c.Equipment);
            ASSERT_TRUE(command.Commit());
        }
        ASSERT_TRUE(added);
        iodata::TIoMemNode* norm = Node(c.Norm);
        iodata::TIoMemNode* next = norm->NextSibling();
        ASSERT_NE(next, nullptr);
        const iodata::TBQItem* item = next->Item();
        EXPECT_EQ(item->Kind, quantor::ikResource);
        // rfind with position 0 looks at the start of the code only, so this is a test for the
        // prefix; the rest of the code is generated.
        EXPECT_EQ(item->Code.rfind(c.Prefix, 0), 0u) << item->Code;
        EXPECT_EQ(item->Name, norm->Item()->Name + c.Suffix);
        EXPECT_EQ(item->Unit, c.Unit);
        EXPECT_EQ(item->ResType, c.ResType);
        EXPECT_EQ(std::llround(item->Quantity * 1000), std::llround(c.Quantity * 1000));
        EXPECT_GT(item->Seq, norm->Item()->Seq);
        const auto stored = b.Items().LoadItem(item->ID);
        ASSERT_NE(stored, nullptr);
        // Also for M1, which lies below N3: the new row joins N3's parent and not N3.
        EXPECT_EQ(stored->ParentID, norm->Parent()->ID());
        EXPECT_EQ(b.Man().FocusedItem, item);
        // The grid must show the same neighbours as the data tree.
        EXPECT_EQ(b.RowOf(item->ID)->GetPrevSibling(), b.RowOf(norm->ID()));
        b.CheckGrids(c.Focus);
    }
}

TEST_F(MainResRows, AddMainResAsChildFocusesTheRowTheUsageGot) {
    b.Man().MainResAsChild = true;
    b.Man().MainResAsXHL = true;
    b.Man().OnCreateResItem = MakeResRow;
    std::string handed;
    // Stands in for the usage side. It notes what it was given, then makes the resource known and
    // adds the usage entry from which the row is built.
    b.Man().OnAddMainResChild = [&](TBQTreeMan*, iodata::TBQItem* Ration, const std::string& Code,
                                    double Factor, bool IsMainMaterial, bool& Ok) {
        handed = Code + "|" + std::to_string(static_cast<int>(Factor)) + "|" + (IsMainMaterial ? "ZC" : "SB");
        // Has to be done before the rows are synced: a code gets a row through its record's
        // main-material or equipment flag.
        Resource(Code.c_str(), "新主材", "", "m3", 0, iodata::rfMainMaterial);
        Ration->ResUsage().Add({}, Factor, Code);
        Ok = true;
    };
    ASSERT_TRUE(b.Click(b.ID("N2")));
    {
        quantor::TBQCommandScope command(b.Man(), "插入主材");
        // False although a row appears: on this path the handler reports success through Ok, so
        // callers must not read the result as "nothing added".
        EXPECT_FALSE(b.Man().AddMainRes(false));
        ASSERT_TRUE(command.Commit());
    }
    // The code is generated, so the check begins at the first bar: factor 100 from N2's unit, and
    // ZC for a main material.
    ASSERT_EQ(handed.substr(handed.find('|')), "|100|ZC");
    const std::string code = handed.substr(0, handed.find('|'));
    iodata::TIoMemNode* row = TBQTreeMan::FindMainResRow(Node("N2"), code);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(b.Man().FocusedItem, row->Item());
    EXPECT_NE(b.Items().LoadItem(row->ID()), nullptr);
}

TEST_F(MainResRows, MissingHandlersOrAUsedCodeDoNothing) {
    // Without the handler no resource row can be made, so AddMainRes has to give up and leave B2's
    // children as they are.
    b.Man().OnCreateResItem.Clear();
    ASSERT_TRUE(b.Click(b.ID("N2")));
    const std::size_t children = Node("B2")->Count();
    EXPECT_FALSE(b.Man().AddMainRes(false));
    EXPECT_EQ(Node("B2")->Count(), children);

    Sync("N2", {{"ZC9001", 0.5}});
    int calls = 0;
    b.Man().OnAddResToRation = [&](TBQTreeMan*, iodata::TBQItem*, iodata::TBQItem*, bool, bool& Ok) {
        ++calls;
        Ok = true;
    };
    iodata::TBQItem res;
    res.Code = "ZC9001";
    res.Quantity = 2;
    // N2 already uses ZC9001, so the call is turned down before the handler runs.
    EXPECT_FALSE(b.Man().AddResToRation(&res, b.RowOf(b.ID("N2")), false));
    EXPECT_EQ(calls, 0);
    // Still 2: the quantity is multiplied by the unit's factor only after the check for a code in
    // use.
    EXPECT_EQ(res.Quantity, 2);
    res.Code = "SB9001";
    EXPECT_TRUE(b.Man().AddResToRation(&res, b.RowOf(b.ID("N2")), true));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(res.Quantity, 200); // × the 100 of 100m3
}

// Ins and Ctrl+Ins act as the two menu items, while the insert menu left them enabled.
TEST_F(MainResRows, InsAndCtrlInsAddAMainMaterialAndAnEquipment) {
    b.Man().MainResAsChild = false;
    b.Man().OnCreateResItem = MakeResRow;
    ASSERT_TRUE(b.Click(b.ID("N2")));
    // Opening the menu refreshes which items are enabled, and the keys obey that state. It is
    // repeated after the next click because the focus has changed by then.
    b.Module().MainForm()->btnInsert->DoPopup();
    b.PressHostKey(vcl::VK_INSERT);
    const iodata::TIoMemNode* first = Node("N2")->NextSibling();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Item()->ResType, quantor::rtMainMaterial);

    // The first insertion moved the focus to the new row, so N2 is clicked again.
    ASSERT_TRUE(b.Click(b.ID("N2")));
    b.Module().MainForm()->btnInsert->DoPopup();
    b.PressHostKey(vcl::VK_INSERT, vcl::ssCtrl);
    const iodata::TIoMemNode* second = Node("N2")->NextSibling();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Item()->ResType, quantor::rtEquipment);
    // Each row goes directly behind the norm item, so the later one pushes the earlier one down.
    EXPECT_EQ(second->NextSibling(), first);
    EXPECT_TRUE(b.Io().CanUndo());
}

} // namespace
