// The recalculation reads the data tree only: in the two-grid layout the work contents and
// norm items of bill items that are not focused have no row, and every node is still summed
// exactly as in the classic layout, by a full and by an incremental recalculation.
#include "CalcFixture.h"

using namespace quantor;
using calctest::Layout;

namespace {

// root
//   D1
//     B1 (qty 3)   C1 "挖土": R1 A1-1 (1.5) with main-material row M1; R2 A1-2 (2)
//                  C2 "运输": R3 A2-1 (4), R4 resource row ZC1 (7)
//                  C3 "压实" (empty)
//     B2 (qty 10, ref B2X)  R5 A2-2 (1) directly; R6 A3-1 not collected
//     X1 direct, base "B2X", rate 5
//   D2 "QTCSF"
//     B3 (qty 2)   C4 "清理": R7 A3-1 (0.5), R8 direct norm item (price 50, qty 2)
//     Y1 direct, base "MAX(A1,B2X)", rate 10
struct SmallBill {
    std::string root, d1, b1, c1, c2, c3, b2, x1, d2, b3, c4, r8, y1;
    std::vector<std::string> leaves; // the norm items and resource rows

    explicit SmallBill(calctest::CalcBill& b) {
        b.usage.CostsByCode = {
            {"A1-1", calctest::Costs(10, 20, 3)},   {"A1-2", calctest::Costs(12.5, 7.25, 0)},
            {"A2-1", calctest::Costs(33.33, 1, 1)}, {"ZC1", calctest::Costs(0, 18.8, 0)},
            {"A2-2", calctest::Costs(100, 0, 0)},   {"A3-1", calctest::Costs(1, 2, 3)}};
        auto qty = [](double q, std::function<void(iodata::TBQItem&)> more = {}) {
            return [q, more](iodata::TBQItem& i) {
                i.Quantity = q;
                if (more) more(i);
            };
        };
        root = b.bill.AddRoot();
        d1 = b.Add(root, ikBranch, "D1");
        b1 = b.Add(d1, ikBQ, "B1", qty(3, [](iodata::TBQItem& i) { i.RefCode = "A1"; }));
        c1 = b.Add(b1, ikContent, "", [](iodata::TBQItem& i) { i.Name = "挖土"; });
        leaves.push_back(b.Add(c1, ikRation, "A1-1", qty(1.5)));
        b.Add(leaves.back(), ikMainRes, "ZC9", qty(1.02, [](iodata::TBQItem& i) { i.Price = 12; }));
        leaves.push_back(b.Add(c1, ikRation, "A1-2", qty(2)));
        c2 = b.Add(b1, ikContent, "", [](iodata::TBQItem& i) { i.Name = "运输"; });
        leaves.push_back(b.Add(c2, ikRation, "A2-1", qty(4)));
        leaves.push_back(b.Add(c2, ikResource, "ZC1", qty(7)));
        c3 = b.Add(b1, ikContent, "", [](iodata::TBQItem& i) { i.Name = "压实"; });
        b2 = b.Add(d1, ikBQ, "B2", qty(10, [](iodata::TBQItem& i) { i.RefCode = "B2X"; }));
        leaves.push_back(b.Add(b2, ikRation, "A2-2", qty(1)));
        leaves.push_back(
            b.Add(b2, ikRation, "A3-1", qty(1, [](iodata::TBQItem& i) { i.NotCollect = true; })));
        x1 = b.Add(d1, ikBQ, "UBZJF000001", [](iodata::TBQItem& i) {
            i.DirectFlag = true;
            i.CalcBase = "B2X";
            i.Rate = 5;
        });
        d2 = b.Add(root, ikBranch, "QTCSF");
        b3 = b.Add(d2, ikBQ, "B3", qty(2));
        c4 = b.Add(b3, ikContent, "", [](iodata::TBQItem& i) { i.Name = "清理"; });
        leaves.push_back(b.Add(c4, ikRation, "A3-1", qty(0.5)));
        r8 = b.Add(c4, ikRation, "URZJF000001", qty(2, [](iodata::TBQItem& i) {
                       i.DirectFlag = true;
                       i.Price = 50;
                   }));
        leaves.push_back(r8);
        y1 = b.Add(d2, ikBQ, "UBZJF000002", [](iodata::TBQItem& i) {
            i.DirectFlag = true;
            i.CalcBase = "MAX(A1,B2X)";
            i.Rate = 10;
        });
    }
};

// A layout to compare with the classic one: which bill item (if any) is focused.
struct LayoutCase {
    const char* name;
    Layout layout;
    std::string SmallBill::*focused; // nullptr: none
};

const LayoutCase kTwoGridCases[] = {
    {"two grids, nothing focused", Layout::TwoGrid, nullptr},
    {"two grids, B1 focused", Layout::TwoGrid, &SmallBill::b1},
    {"two grids, B3 focused", Layout::TwoGrid, &SmallBill::b3},
};

void FillCase(calctest::CalcBill& b, const SmallBill& s, const LayoutCase& k) {
    b.FillIn(k.layout, k.focused ? s.*k.focused : std::string());
}

// Every node's figures after a full recalculation in the classic layout.
std::map<std::string, std::string> ClassicFigures() {
    calctest::CalcBill b;
    SmallBill s(b);
    b.FillIn(Layout::Classic);
    b.man.CalcAll(false, false, false, false);
    return b.Figures();
}

TEST(LayoutCalc, WorkContentWithoutARowIsSummedAsInTheClassicLayout) {
    calctest::CalcBill classic;
    const SmallBill cs(classic);
    classic.FillIn(Layout::Classic);
    classic.man.CalcAll(false, false, false, false);
    const double expected = classic.Total(cs.leaves[2]) + classic.Total(cs.leaves[3]);
    ASSERT_NE(expected, 0);
    ASSERT_DOUBLE_EQ(classic.Total(cs.c2), expected);

    calctest::CalcBill split;
    const SmallBill ss(split);
    split.FillIn(Layout::TwoGrid);
    ASSERT_FALSE(split.HasRow(ss.c2));
    split.man.CalcAll(false, false, false, false);
    EXPECT_EQ(rtl::FormatFixed(split.Total(ss.c2), 2), rtl::FormatFixed(expected, 2));
    EXPECT_DOUBLE_EQ(split.Item(ss.c2)->CostCalc().Labour, classic.Item(cs.c2)->CostCalc().Labour);
    EXPECT_EQ(split.Item(ss.c2)->CostCalc().CalcTree.GetTotalByCode("GLF"),
              classic.Item(cs.c2)->CostCalc().CalcTree.GetTotalByCode("GLF"));
    EXPECT_DOUBLE_EQ(split.bill.table->LoadItem(ss.c2)->Total, split.Total(ss.c2)) << "saved";
}

TEST(LayoutCalc, FullRecalculationGivesEveryNodeTheClassicFigures) {
    const auto classic = ClassicFigures();
    for (const LayoutCase& k : kTwoGridCases) {
        SCOPED_TRACE(k.name);
        calctest::CalcBill b;
        const SmallBill s(b);
        FillCase(b, s, k);
        b.man.CalcAll(false, false, false, false);
        EXPECT_EQ(calctest::Differences(b.Figures(), classic), std::vector<std::string>{});
        // The empty work content holds nothing, whether or not it has a row.
        EXPECT_DOUBLE_EQ(b.Total(s.c3), 0);
    }
}

// Each leaf in turn gets a new quantity and is recalculated alone (CalcNodeList without the
// second pass); the result must equal a full recalculation, and the classic layout's result
// after the same steps.
TEST(LayoutCalc, IncrementalRecalculationMatchesAFullOneInBothLayouts) {
    std::vector<std::map<std::string, std::string>> classicSteps;
    std::vector<LayoutCase> cases = {{"classic", Layout::Classic, nullptr}};
    cases.insert(cases.end(), std::begin(kTwoGridCases), std::end(kTwoGridCases));
    for (const LayoutCase& k : cases) {
        SCOPED_TRACE(k.name);
        calctest::CalcBill b;
        const SmallBill s(b);
        FillCase(b, s, k);
        b.man.CalcAll(false, false, false, false);
        double step = 1.25;
        std::size_t n = 0;
        for (const std::string& id : s.leaves) {
            iodata::TBQItem* item = b.Item(id);
            if (item->DirectFlag) {
                item->Price += step;
            } else {
                ASSERT_TRUE(b.man.SetItemQuantity(item, item->Quantity + step, false, "")) << item->Code;
            }
            ASSERT_TRUE(b.CalcList({id}, false));
            const auto incremental = b.Figures();
            b.man.CalcAll(false, false, false, false);
            EXPECT_EQ(calctest::Differences(incremental, b.Figures()), std::vector<std::string>{})
                << "incremental against full after changing " << item->Code;
            if (k.layout == Layout::Classic) {
                classicSteps.push_back(incremental);
            } else if (n < classicSteps.size()) {
                EXPECT_EQ(calctest::Differences(incremental, classicSteps[n]), std::vector<std::string>{})
                    << "against the classic layout after changing " << item->Code;
            }
            step += 0.75;
            ++n;
        }
    }
}

// ---- the rows that show what changed

TEST(ChangedRows, AreRefreshedOnceAfterTheRecalculation) {
    calctest::CalcBill b;
    const SmallBill s(b);
    b.FillIn(Layout::TwoGrid, s.b1);
    const std::string r1 = s.leaves[0];
    ASSERT_TRUE(b.HasRow(r1)) << "in the lower list";
    ASSERT_FALSE(b.HasRow(s.leaves.back()));
    // While the root gets its project fees (the last step of the calculation), no row shows
    // a new figure yet.
    std::vector<std::string> seen;
    b.fee.CalcBranchHandler = [&](iodata::TCostCalcStream*, iodata::TCalcTree*, double, const std::string&) {
        seen.push_back(b.Cell(r1, bqcol::Total) + "|" + b.Cell(s.b1, bqcol::Total));
    };
    b.man.CalcAll(false, false, false, false);
    ASSERT_FALSE(seen.empty());
    for (const std::string& cells : seen)
        EXPECT_EQ(cells, "|");
    EXPECT_EQ(b.Cell(r1, bqcol::Total), b.man.FormatTotal(b.Total(r1)));
    EXPECT_EQ(b.Cell(s.b1, bqcol::Total), b.man.FormatTotal(b.Total(s.b1)));
    EXPECT_EQ(b.Cell(s.c2, bqcol::Labour), b.man.FormatTotal(b.Item(s.c2)->CostCalc().Labour));
    EXPECT_TRUE(b.man.ChangedItemIDs().empty());
}

TEST(ChangedRows, AnOuterScopeHoldsTheRefreshUntilItEnds) {
    calctest::CalcBill b;
    const SmallBill s(b);
    b.FillIn(Layout::TwoGrid, s.b1);
    {
        TBQRefreshScope command(b.man);
        ASSERT_TRUE(b.CalcList({s.leaves.back()}));
        // What changed is collected, rowless items too; no row shows it yet.
        for (const std::string* id : {&s.leaves.back(), &s.c4, &s.b3, &s.d2, &s.root})
            EXPECT_EQ(b.man.ChangedItemIDs().count(*id), 1u) << b.Item(*id)->Code;
        EXPECT_EQ(b.man.ChangedItemIDs().count(s.c3), 0u) << "untouched";
        EXPECT_EQ(b.Cell(s.b3, bqcol::Total), "");
        b.man.CalcAll(false, false, false, false);
        EXPECT_TRUE(b.man.AllItemsChanged());
        // (The lower list was rebuilt from its items when CalcAll refocused B1.)
        EXPECT_EQ(b.Cell(s.b1, bqcol::Total), "");
        EXPECT_EQ(b.Cell(s.d1, bqcol::Total), "");
    }
    EXPECT_FALSE(b.man.AllItemsChanged());
    EXPECT_EQ(b.Cell(s.b3, bqcol::Total), b.man.FormatTotal(b.Total(s.b3)));
    EXPECT_EQ(b.Cell(s.b1, bqcol::Total), b.man.FormatTotal(b.Total(s.b1)));
    EXPECT_EQ(b.Cell(s.d1, bqcol::Total), b.man.FormatTotal(b.Total(s.d1)));
    EXPECT_EQ(b.man.RefreshChangedRows(), 0) << "nothing left";
}

TEST(ChangedRows, RowsAndNodesThatWentAwayAreSkipped) {
    calctest::CalcBill b;
    const SmallBill s(b);
    b.FillIn(Layout::TwoGrid, s.b1);
    TBQRefreshScope command(b.man);
    b.man.CalcAll(false, false, false, false);
    // The lower list now shows B3: B1's rows are gone, B3's are filled from their items.
    b.FocusBill(s.b3);
    EXPECT_FALSE(b.HasRow(s.c2));
    ASSERT_TRUE(b.HasRow(s.c4));
    // A bill item leaves the tree, with its row, before the views are told.
    static_cast<treelist::TdxTreeListNode*>(b.Node(s.b2)->GridRow)->Delete();
    b.bill.tree->DeleteNode(b.Node(s.b2));
    const int rows = b.grid.AbsoluteCount() + b.detail.AbsoluteCount();
    EXPECT_EQ(b.man.RefreshChangedRows(), rows) << "each row that still shows a changed item, once";
    EXPECT_EQ(b.Cell(s.c4, bqcol::Total), b.man.FormatTotal(b.Total(s.c4)));
}

} // namespace

// A whole recalculation that changes nothing leaves every row as it is, and still repairs a
// row whose cells someone else wrote since it was last shown, or a row shown in other formats.
TEST(ChangedRows, AnUnchangedRecalculationRewritesOnlyRowsThatNoLongerShowTheirItem) {
    for (const Layout layout : {Layout::Classic, Layout::TwoGrid}) {
        calctest::CalcBill b;
        const SmallBill s(b);
        b.FillIn(layout, s.b1);
        b.man.CalcAll(false, false, false, false);
        auto row = [&](const std::string& id) {
            return static_cast<treelist::TdxTreeListNode*>(b.Node(id)->GridRow);
        };
        const std::uint64_t before = row(s.d1)->WriteStamp();
        const std::string total = b.Cell(s.b1, bqcol::Total), labour = b.Cell(s.b1, bqcol::Labour);
        ASSERT_FALSE(total.empty());
        row(s.b1)->SetValues(bqcol::Total, std::string("999"));
        row(s.b1)->SetValues(bqcol::Labour, std::string());
        b.man.CalcAll(false, false, false, false);
        EXPECT_EQ(row(s.d1)->WriteStamp(), before) << "nothing changed, nothing written";
        EXPECT_EQ(b.Cell(s.b1, bqcol::Total), total) << "repaired";
        EXPECT_EQ(b.Cell(s.b1, bqcol::Labour), labour) << "repaired";
        b.man.TotalFormat = "%.1f";
        b.man.CalcAll(false, false, false, false);
        EXPECT_EQ(b.Cell(s.d1, bqcol::Total), rtl::FormatFixed(b.Total(s.d1), 1)) << "new format";
    }
}
