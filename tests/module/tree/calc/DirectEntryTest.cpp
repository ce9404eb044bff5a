// Direct-entry rows, calculation bases and the relations that queue dependent rows.
#include "CalcFixture.h"

using namespace quantor;

namespace {

// root / D1 / A (ref A1, total 200), B (ref B1, total 300), X (direct, base and rate 5)
class DirectEntry : public ::testing::Test {
protected:
    // Builds the bill and calculates it once, so each test starts from figures that follow from
    // the given base. An empty base leaves X without a formula.
    void Build(const std::string& base) {
        root = b.bill.AddRoot();
        d1 = b.Add(root, 1, "D1");
        // A's quantity of 2 does not enter its total: A takes RA's 200 as it stands, so the name
        // A1 yields 200, not 400.
        a = b.Add(d1, 3, "A", [](iodata::TBQItem& i) {
            i.Quantity = 2;
            i.RefCode = "A1";
        });
        ra = b.Add(a, 5, "RA", [](iodata::TBQItem& i) {
            i.Quantity = 2;
            i.Total = 200;
        });
        bb = b.Add(d1, 3, "B", [](iodata::TBQItem& i) {
            i.Quantity = 1;
            i.RefCode = "B1";
        });
        rb = b.Add(bb, 5, "RB", [](iodata::TBQItem& i) {
            i.Quantity = 1;
            i.Total = 300;
        });
        x = b.Add(d1, 3, "UBZJF000001", [&](iodata::TBQItem& i) {
            i.DirectFlag = true;
            i.CalcBase = base;
            i.Rate = 5;
        });
        // The fee module stays unbound, so the expected totals come from the rows' own amounts
        // alone.
        b.Fill(false);
        b.man.CalcAll(false, false, false, false);
    }
    calctest::CalcBill b;
    std::string root, d1, a, ra, bb, rb, x;
};

TEST_F(DirectEntry, CalculationBasesGiveTheQuantity) {
    struct Case {
        std::string base;
        double quantity;
    };
    // Names match in either case and blanks are ignored. Inside a base, rate is the row's 5 taken
    // as a percentage: 200 * 0.05 = 10. An unknown name counts as 0, and the empty base comes
    // after a case that left 200, so its 0 shows that the old quantity is replaced.
    const Case cases[] = {{"A1", 200},      {"a1*rate", 10}, {"MAX(A1,B1)", 300}, {" max(b1 , a1) ", 300},
                          {"A1+NOPE", 200}, {"", 0}};
    Build("A1");
    for (const Case& k : cases) {
        b.Item(x)->CalcBase = k.base;
        b.man.CalcBaseItem(b.Item(x), nullptr, true);
        EXPECT_DOUBLE_EQ(b.Item(x)->Quantity, k.quantity) << k.base;
        // The rate applies to the base's result as well: MAX(A1,B1) gives 300 and a total of 15,
        // while a1*rate gives 10 and a total of 0.5.
        EXPECT_DOUBLE_EQ(b.Total(x), RoundTo(2, k.quantity * 5 / 100)) << k.base;
        EXPECT_DOUBLE_EQ(b.Item(x)->CostCalc().DirectAmount, b.Total(x)) << k.base;
        // The owner is set back after each evaluation; a leftover one would tie later name lookups
        // to this row.
        EXPECT_EQ(b.man.CalcBaseOwner, nullptr);
    }
}

TEST_F(DirectEntry, PlainDirectRowUsesPriceElseRate) {
    Build("");
    iodata::TBQItem* item = b.Item(x);
    item->Quantity = 4;
    item->Price = 2.5;
    ASSERT_TRUE(b.CalcList({x}));
    EXPECT_DOUBLE_EQ(item->Total, 10);
    EXPECT_DOUBLE_EQ(b.Total(d1), 200 + 300 + 10);
    // With no price the rate serves as a percentage of the quantity: 4 * 5 / 100 = 0.2.
    item->Price = 0;
    ASSERT_TRUE(b.CalcList({x}));
    EXPECT_DOUBLE_EQ(item->Total, 0.2);
}

TEST_F(DirectEntry, ReferencedRowsRecordTheRelationAndRequeueTheReferrer) {
    Build("MAX(A1,B1)");
    EXPECT_DOUBLE_EQ(b.Item(x)->Quantity, 300);
    // Both arguments of MAX keep the relation to X, also A, whose 200 lost to B's 300; otherwise a
    // later rise of A would not reach X.
    for (const std::string& id : {a, bb}) {
        EXPECT_EQ(b.Item(id)->Relations().IndexOf(x), 0) << id;
        EXPECT_EQ(b.bill.table->LoadItem(id)->Relations().IndexOf(x), 0) << "saved " << id;
    }
    // The first argument overtakes the second: only A's norm item changes.
    b.Item(ra)->Total = 500;
    // X is not in the list: it is recalculated through the relation kept on A, and 500 * 5 / 100 =
    // 25 then enters the division and the root.
    ASSERT_TRUE(b.CalcList({ra}, false));
    EXPECT_DOUBLE_EQ(b.Total(a), 500);
    EXPECT_DOUBLE_EQ(b.Item(x)->Quantity, 500);
    EXPECT_DOUBLE_EQ(b.Total(x), 25);
    EXPECT_DOUBLE_EQ(b.Total(d1), 500 + 300 + 25);
    EXPECT_DOUBLE_EQ(b.Total(root), 825);
}

TEST_F(DirectEntry, NoRelationIsRecordedOutsideAnEvaluation) {
    Build("");
    EXPECT_DOUBLE_EQ(b.man.GetVarValueByName("A1"), 200);
    // Without a row under evaluation there is no rate to read, so the name gives 0.
    EXPECT_DOUBLE_EQ(b.man.GetVarValueByName("RATE"), 0);
    EXPECT_EQ(b.Item(a)->Relations().GetCount(), 0u);
}

TEST_F(DirectEntry, SelfReferenceIsQueuedOncePerRun) {
    Build("A1");
    b.Item(x)->RefCode = "X1";
    // X now names itself, so its evaluation records X among its own relations; requeueing it after
    // every evaluation would never end.
    b.Item(x)->CalcBase = "X1+A1";
    b.man.RecountTree();
    int steps = 0;
    quantor::TBQTreeMan::TCalcProgress progress = [&](int, int n) { steps = n; };
    quantor::TNodeList list{b.Node(x)};
    ASSERT_TRUE(b.man.CalcNodeList(list, false, progress, false));
    EXPECT_EQ(b.Item(x)->Relations().IndexOf(x), 0);
    ASSERT_TRUE(b.CalcList({x}));
    EXPECT_LE(steps, 3); // x, and its division at most once more
}

// A direct-entry norm item's amount is its whole total: its bill item and division take it
// once, not times the norm item's quantity again.
TEST(DirectAmount, ANormItemsAmountEntersItsParentsOnce) {
    calctest::CalcBill b;
    const std::string root = b.bill.AddRoot();
    const std::string d = b.Add(root, 1, "D");
    const std::string q = b.Add(d, 3, "Q", [](iodata::TBQItem& i) { i.Quantity = 120; });
    const std::string n = b.Add(q, 5, "N", [](iodata::TBQItem& i) {
        i.DirectFlag = true;
        i.Quantity = 1.2;
        i.Price = 600;
    });
    b.Fill(false);
    b.man.CalcAll(false, false, false, false);
    // 1.2 * 600 = 720. Multiplying by the norm item's quantity again would give 864 in the
    // parents, and the bill item's 120 is not applied either.
    EXPECT_DOUBLE_EQ(b.Total(n), 720);
    for (const std::string& id : {n, q, d})
        EXPECT_DOUBLE_EQ(b.Item(id)->CostCalc().DirectAmount, 720) << id;
    EXPECT_DOUBLE_EQ(b.Total(q), 720);
}

} // namespace
