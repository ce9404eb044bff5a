// A norm item's main-material and equipment rows follow its resource usage.
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "support/BillBuilder.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using quantor::TBQTreeMan;
using testsupport::TBillBuilder;

struct TUse {
    std::string Code;
    double Usage;
};
struct TRowWanted {
    std::string Code, Name;
    double Quantity;
    int ResType;
};

class MainResRows : public ::testing::Test {
protected:
    void SetUp() override {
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
        ASSERT_NE(res, nullptr);
        res->Flags = flags; // the flags as the resource side keeps them
        ASSERT_TRUE(b.Io().GetIoTable<iodata::TResSumTable>()->SaveRecord(*res));
    }
    // The norm item's usage (records not bound, as after loading), then the rows synced in
    // one command.
    void Sync(const char* norm, const std::vector<TUse>& usage) {
        iodata::TBQItem* item = b.Item(b.ID(norm));
        item->ResUsage().Items.clear();
        for (const TUse& u : usage)
            item->ResUsage().Add({}, u.Usage, u.Code);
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
            if (item->Kind != quantor::ikMainRes) continue;
            rows.push_back({item->Code, item->Name, item->Quantity, item->ResType});
            const auto stored = b.Items().LoadItem(item->ID);
            EXPECT_TRUE(stored && stored->Code == item->Code && stored->Quantity == item->Quantity)
                << item->Code;
            treelist::TdxTreeListNode* row = b.RowOf(item->ID);
            EXPECT_TRUE(row && row->Parent() == b.RowOf(b.ID(norm))) << item->Code;
        }
        return rows;
    }
    static void Expect(const std::vector<TRowWanted>& got, const std::vector<TRowWanted>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].Code, want[i].Code) << i;
            EXPECT_EQ(got[i].Name, want[i].Name) << i;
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
    ASSERT_EQ(b.Io().GetIoTable<iodata::TResSumTable>()->FindCode(code), nullptr);
    Sync("N3", {{code, 1.02}});
    EXPECT_NE(b.Items().LoadItem(m1), nullptr);
    EXPECT_NE(b.RowOf(m1), nullptr);

    Sync("N3", {});
    EXPECT_EQ(b.Items().LoadItem(m1), nullptr);
    EXPECT_EQ(b.RowOf(m1), nullptr);
    EXPECT_EQ(Node("N3")->Count(), 0u);
}

TEST_F(MainResRows, AreFoundByCodeAndSyncedByID) {
    b.Man().MainResAsXHL = true;
    Sync("N2", {{"ZC9001", 0.5}});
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
        quantor::TBQCommandScope command(b.Man(), "同步主材");
        b.Man().SyncMainResByIDs(ids);
        ASSERT_TRUE(command.Commit());
    }
    EXPECT_DOUBLE_EQ(row->Item()->Quantity, 0.75);
    EXPECT_DOUBLE_EQ(b.Items().LoadItem(row->ID())->Quantity, 0.75);
}

} // namespace
