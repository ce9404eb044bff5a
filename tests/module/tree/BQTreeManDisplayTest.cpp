// Row display: which rows the bill grid gets, what each cell shows, the partial refreshes,
// the relation lists and bookmarks filled on the way, and how cells are painted.
#include "BillFixture.h"
#include "common/ScriptedDialogService.h"
#include "support/GridChecker.h"
#include "tree/BQTreeMan.h"

using namespace quantor;
using treelist::RGBColor;
using treelist::TdxTreeList;
using treelist::TdxTreeListNode;
namespace c = quantor::bqcol;

namespace {

// root
//   D1 (1)  一 土方工程
//     B1 (3)  010101001, serial 1, price-locked, priced above its ceiling
//       C1 (4)
//         R1 (5)  A1-1, not direct but with base and rate, adjusted
//       R2 (5)  URZJF000001, direct with base and rate
//       M1 (8)  main material 2 x 3, stored total 99
//     S1 (2)
//       B2 (3)  00123, serial 0, not collected
class BQTreeManDisplayTest : public ::testing::Test {
protected:
    BQTreeManDisplayTest() : grid(nullptr), man(bill.tree.get(), &grid) {
        treetest::AddBillColumns(grid, c::BillColumnCount);
        root = bill.AddRoot();
        d1 = bill.Add(root, 1, "D1", [](iodata::TBQItem& i) {
            i.Name = "土方工程";
            i.DefSeq = "一";
        });
        // Quantity and price have more decimals than the grid shows, so rounding is visible. The
        // price of 45.678 lies above the ceiling of 40, Labour and NormLabour differ to tell the
        // pricing modes apart, and the zero profit must show as an empty cell.
        b1 = bill.Add(d1, 3, "010101001", [](iodata::TBQItem& i) {
            i.LibCode = "010101001";
            i.CodeSeq = 1;
            i.DefSeq = "1";
            i.Name = "挖土方";
            i.AttrText = "三类土";
            i.Unit = "m3";
            i.Quantity = 12.3456;
            i.Price = 45.678;
            i.Total = 563.9;
            i.HighestPrice = 40;
            i.SubType = iodata::stPriceLocked;
            i.PrimaryBQ = true;
            i.RefCode = "Q1";
            i.CostSysID = 3;
            i.OutputType = 2;
            i.SpecialProvisional = 1;
            i.PosKind = 2;
            i.SumType = 4;
            i.Remark = "备注";
            i.CostCalc().Labour = 10;
            i.CostCalc().NormLabour = 20;
            i.CostCalc().ManageFee = 1.5;
            i.CostCalc().Profit = 0;
        });
        c1 = bill.Add(b1, 4, "C1");
        // Base and rate are set without the direct flag, so a fill that ignores the flag would
        // show them. ConvFlags 4 gives the mark 换.
        r1 = bill.Add(c1, 5, "A1-1", [](iodata::TBQItem& i) {
            i.CalcBase = "RGF";
            i.Rate = 5;
            i.ConvFlags = 4;
            i.IncFeeFlag = true;
        });
        r2 = bill.Add(b1, 5, "URZJF000001", [](iodata::TBQItem& i) {
            i.DirectFlag = true;
            i.CalcBase = "RGF*0.1";
            i.Rate = 12;
            i.ReadOnlyFlag = true;
        });
        // The stored total of 99 contradicts 2 x 3 on purpose: a cell showing 99 would reveal that
        // the total was copied and not worked out.
        m1 = bill.Add(b1, 8, "ZC0001", [](iodata::TBQItem& i) {
            i.ResType = 10;
            i.Price = 2;
            i.Quantity = 3;
            i.Total = 99;
        });
        s1 = bill.Add(d1, 2, "S1");
        // The report type 9 has no caption of its own and must read as 不输出.
        b2 = bill.Add(s1, 3, "00123", [](iodata::TBQItem& i) {
            i.NotCollect = true;
            i.OutputType = 9;
        });
        bill.Load();
        // One decimal for rates, which is why the rate 12 is expected as "12.0".
        man.SetRateDigits(1);
    }
    // Needs a filled grid: GridRow is null for a node that has no row, for instance a norm item in
    // the split layout.
    TdxTreeListNode* Row(const std::string& id) {
        return static_cast<TdxTreeListNode*>(bill.Node(id)->GridRow);
    }
    std::string Cell(const std::string& id, int column) { return Row(id)->Strings(column); }
    // Reads the code from the item behind the row and not from the cell, so the root gives its
    // empty code and not 单位工程. The row must have a node as its data.
    std::string CodeOf(const TdxTreeListNode* row) {
        return static_cast<iodata::TIoMemNode*>(row->Data())->Item()->Code;
    }

    // The order of these members matters: man is built with pointers to the bill's tree and to the
    // grid, so both must be constructed before it and destroyed after it.
    treetest::ProjectBill bill;
    TdxTreeList grid;
    TBQTreeMan man;
    std::string root, d1, b1, c1, r1, r2, m1, s1, b2;
};

// Checks the link from row to node, the link back, and that both trees have the same shape. The
// nine rows are the nine items the fixture adds.
TEST_F(BQTreeManDisplayTest, RowsAndNodesAreLinkedBothWays) {
    testsupport::GridChecker checker(grid);
    ASSERT_TRUE(man.FillTree());
    EXPECT_EQ(grid.AbsoluteCount(), 9);
    for (int i = 0; i < grid.AbsoluteCount(); ++i) {
        TdxTreeListNode* row = grid.AbsoluteItems(i);
        auto* node = static_cast<iodata::TIoMemNode*>(row->Data());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GridRow, row);
        EXPECT_EQ(row->Strings(c::Kind), std::to_string(node->Item()->Kind));
        // A top row has no parent row, and then its node must have no parent either.
        EXPECT_EQ(row->Parent() ? row->Parent()->Data() : nullptr, static_cast<void*>(node->Parent()));
    }
    checker.ExpectIdle("filled");
}

// With SingleList off, kinds 4, 5 and 8 get no row, and their nodes keep a null GridRow. The
// switch has to be set before the fill, which decides which rows are made.
TEST_F(BQTreeManDisplayTest, SplitLayoutShowsOnlyRootDivisionsAndBillItems) {
    man.SingleList = false;
    ASSERT_TRUE(man.FillTree());
    std::vector<std::string> codes;
    for (int i = 0; i < grid.AbsoluteCount(); ++i)
        codes.push_back(CodeOf(grid.AbsoluteItems(i)));
    EXPECT_EQ(codes, (std::vector<std::string>{"", "D1", "010101001", "S1", "00123"}));
    for (const std::string& hidden : {c1, r1, r2, m1})
        EXPECT_EQ(bill.Node(hidden)->GridRow, nullptr);
}

TEST_F(BQTreeManDisplayTest, EveryCellOfARowFromItsItem) {
    ASSERT_TRUE(man.FillTree());
    struct Case {
        std::string* id;
        int column;
        std::string text;
    };
    // Quantities show three decimals and money two: 12.3456 becomes 12.346 and 45.678 becomes
    // 45.68. Zero amounts are left empty. The price lock reads True or False on bill items but is
    // blank on a division, and base and rate appear for the direct row R2 and not for R1.
    const Case cases[] = {
        {&root, c::Code, "单位工程"},
        {&root, c::KindStr, ""},
        {&d1, c::DefSeq, "一"},
        {&d1, c::Code, "D1"},
        {&d1, c::KindStr, "分部"},
        {&d1, c::Name, "土方工程"},
        {&d1, c::LockPriceDisplay, ""},
        {&s1, c::KindStr, "分部"},
        {&b1, c::Code, "010101001"},
        {&b1, c::Kind, "3"},
        {&b1, c::KindStr, "清单"},
        {&b1, c::LockPriceDisplay, "True"},
        {&b1, c::AttrStr, "三类土"},
        {&b1, c::Unit, "m3"},
        {&b1, c::Quantity, "12.346"},
        {&b1, c::Price, "45.68"},
        {&b1, c::HighestPrice, "40.00"},
        {&b1, c::Total, "563.90"},
        {&b1, c::PrimaryBQ, "True"},
        {&b1, c::CostCalcID, "3"},
        {&b1, c::RefCode, "Q1"},
        {&b1, c::Labour, "10.00"},
        {&b1, c::ManageFee, "1.50"},
        {&b1, c::Profit, ""},
        {&b1, c::Material, ""},
        {&b1, c::Remark, "备注"},
        {&b1, c::PosKind, "2"},
        {&b1, c::SumType, "4"},
        {&b1, c::OutPut, "格式二"},
        {&b1, c::OutPutRoad, "True"},
        {&b1, c::DirectFlag, "False"},
        {&b2, c::LockPriceDisplay, "False"},
        {&b2, c::NotCollect, "True"},
        {&b2, c::OutPut, "不输出"},
        {&b2, c::OutPutRoad, "False"},
        {&b2, c::Quantity, ""},
        {&b2, c::Price, ""},
        {&b2, c::Total, ""},
        {&c1, c::KindStr, "工程内容"},
        {&r1, c::KindStr, "定额"},
        {&r1, c::Adjust, "换 "},
        {&r1, c::DecFlag, "True"},
        {&r1, c::CalcBase, ""},
        {&r1, c::Rate, ""},
        {&r2, c::KindStr, "直接条目"},
        {&r2, c::CalcBase, "RGF*0.1"},
        {&r2, c::Rate, "12.0"},
        {&r2, c::DirectFlag, "True"},
        {&r2, c::ReadOnly, "True"},
        {&r2, c::DecFlag, "False"},
        {&m1, c::KindStr, "主材"},
        {&m1, c::Total, "6.00"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Cell(*k.id, k.column), k.text) << bill.Item(*k.id)->Code << " column " << k.column;
    // The fill leaves these four columns without a value, even on a price-locked bill item; the
    // lock is shown in LockPriceDisplay.
    for (int column : {c::CodeBranch, c::CodeBq, c::CodeRation, c::LockPrice})
        EXPECT_TRUE(Row(b1)->Values(column).IsEmpty()) << column;
}

// Both switches are set before the fill, so the codes are already built with them: 010101001 with
// serial 1 becomes 010101001001.
TEST_F(BQTreeManDisplayTest, CodeColumnsFollowTheSerialAndZeroPrefixSwitches) {
    man.ShowCodeSerial = true;
    man.ZeroPrefixCodes = true;
    ASSERT_TRUE(man.FillTree());
    EXPECT_EQ(Cell(b1, c::Code), "010101001001");
    EXPECT_EQ(Cell(b1, c::CodeSeq), "1");
    EXPECT_EQ(Cell(b1, c::DefSeq), "1");
    EXPECT_EQ(Cell(b2, c::Code), "123") << "serial 0: the code alone, without its two zeros";
    EXPECT_EQ(Cell(b2, c::CodeSeq), "");

    // With the serial switch off, a code refresh rewrites the code cell alone. The new code 0010
    // loses its two zeros and shows 10. The old serial and DefSeq stay, in line with the two flags
    // CodeCellsOf leaves unset in that case.
    man.ShowCodeSerial = false;
    bill.Item(b1)->Code = "0010";
    bill.Item(b1)->DefSeq = "changed";
    man.RefreshCodeColumns(Row(b1), bill.Item(b1));
    EXPECT_EQ(Cell(b1, c::Code), "10");
    EXPECT_EQ(Cell(b1, c::CodeSeq), "1") << "left as it was";
    EXPECT_EQ(Cell(b1, c::DefSeq), "1") << "left as it was";
}

TEST_F(BQTreeManDisplayTest, CostRefreshRewritesValuesOnly) {
    ASSERT_TRUE(man.FillTree());
    EXPECT_EQ(Cell(m1, c::Total), "6.00");
    // The item still holds its stored total of 99 here, so a refresh that copied it would turn the
    // cell into 99.00.
    man.RefreshCostColumns(Row(m1), bill.Item(m1));
    EXPECT_EQ(Cell(m1, c::Total), "6.00") << "a refresh shows what the fill shows: price times quantity";

    // The name and the rate are changed along with the costs to show the limits of the refresh:
    // the new name must not reach the grid, and the rate stays empty because R1 is not a direct
    // row.
    iodata::TBQItem* item = bill.Item(r1);
    item->Quantity = 2;
    item->Price = 3;
    item->Rate = 7;
    item->Name = "renamed";
    item->CostCalc().Provisional = 4;
    item->CostCalc().MainEquip = 5;
    item->CostCalc().Machine = 6;
    man.RefreshCostColumns(Row(r1), item);
    EXPECT_EQ(Cell(r1, c::Quantity), "2.000");
    EXPECT_EQ(Cell(r1, c::Price), "3.00");
    EXPECT_EQ(Cell(r1, c::Provisional), "4.00");
    EXPECT_EQ(Cell(r1, c::MainEquip), "5.00");
    EXPECT_EQ(Cell(r1, c::Machine), "6.00");
    EXPECT_EQ(Cell(r1, c::Rate), "") << "not a direct-entry row";
    EXPECT_EQ(Cell(r1, c::Name), "");

    // A missing row or a missing item is accepted and nothing is written; the test passes if
    // neither call fails.
    man.RefreshCostColumns(nullptr, item);
    man.RefreshCostColumns(Row(r1), nullptr);
}

TEST_F(BQTreeManDisplayTest, CostValuesFromTheFeeTreeOrTheSetOfThePricingMode) {
    iodata::TBQItem* item = bill.Item(b1);
    struct Case {
        int mode;
        const char* code;
        double value;
    };
    // For the same code RGF, mode 0 reads Labour (10) and mode 1 reads NormLabour (20). A code
    // that is not known gives 0.
    const Case before[] = {{0, "RGF", 10}, {1, "RGF", 20}, {0, "GLF", 1.5}, {0, "XYZ", 0}};
    for (const Case& k : before) {
        man.PricingMode = static_cast<TPricingMode>(k.mode);
        EXPECT_DOUBLE_EQ(man.GetCostValue(k.code, item), k.value) << k.code << " mode " << k.mode;
    }
    // 77 differs from both labour values, so the result can come from nowhere but the fee tree,
    // which is asked before the plain cost fields.
    item->CostCalc().CalcTree.AddTop("RGF")->Value = 77;
    man.PricingMode = pmRation;
    EXPECT_DOUBLE_EQ(man.GetCostValue("RGF", item), 77) << "a fee-tree line wins";
    EXPECT_DOUBLE_EQ(man.GetCostValue("RGF", nullptr), 0);
}

// Only 1 and 2 have captions of their own. Zero, a negative index and one past the last all give
// 不输出, so a bad stored value never leaves the caption empty.
TEST_F(BQTreeManDisplayTest, ReportTypeCaption) {
    std::string text;
    for (auto [index, caption] : std::vector<std::pair<int, const char*>>{
             {0, "不输出"}, {1, "格式一"}, {2, "格式二"}, {3, "不输出"}, {-1, "不输出"}}) {
        man.OutputCaption(index, text);
        EXPECT_EQ(text, caption) << index;
    }
    // A grid with ten columns only, and no tree: even the valid index 1 then falls back to 不输出.
    TdxTreeList narrow(nullptr);
    treetest::AddBillColumns(narrow, 10);
    TBQTreeMan m(nullptr, &narrow);
    m.OutputCaption(1, text);
    EXPECT_EQ(text, "不输出");
}

// The build counts by kind: D1 but not S1 as a division, R1 and R2 as norm items, M1 in neither.
// B1 is in RefItems through its RefCode, and B2 is in NotCollectItems through its flag.
TEST_F(BQTreeManDisplayTest, CountersAndRelationListsAfterTheBuild) {
    ASSERT_TRUE(man.FillTree());
    EXPECT_EQ(man.RootCount, 1);
    EXPECT_EQ(man.BranchCount, 1) << "sub-divisions are not counted";
    EXPECT_EQ(man.BQCount, 2);
    EXPECT_EQ(man.ContentCount, 1);
    EXPECT_EQ(man.RationCount, 2);
    EXPECT_EQ(man.RefItems.Items(), std::vector<iodata::TIoMemNode*>{bill.Node(b1)});
    EXPECT_EQ(man.NotCollectItems.Items(), std::vector<iodata::TIoMemNode*>{bill.Node(b2)});
    // The build lists both R1 and R2, as each has a calculation base; it does not ask for the
    // direct flag. The row fill below is stricter.
    EXPECT_EQ(man.CalcBaseItems.Count(), 2);
    EXPECT_EQ(man.ItemTable, bill.table);

    // Clearing also empties the relation lists, otherwise R1 would still be in CalcBaseItems from
    // the build. R2 is then synchronised twice to show that it is not listed twice.
    man.ClearCounters();
    man.DoSyncGuiNode(Row(r1), bill.Node(r1));
    man.DoSyncGuiNode(Row(r2), bill.Node(r2));
    man.DoSyncGuiNode(Row(r2), bill.Node(r2));
    EXPECT_EQ(man.CalcBaseItems.Items(), std::vector<iodata::TIoMemNode*>{bill.Node(r2)})
        << "a row fill lists direct-entry rows only, each once";
    EXPECT_EQ(man.RationCount, 0) << "only the build counts kinds";
}

TEST_F(BQTreeManDisplayTest, BookmarkedRowsGetTheirMarkNumbers) {
    std::vector<std::pair<int, TdxTreeListNode*>> marks;
    man.OnMarkedNodeSync = [&](TBQTreeMan* sender, int index, TdxTreeListNode* row) {
        EXPECT_EQ(sender, &man);
        marks.emplace_back(index, row);
    };
    // The ids are separated by line breaks, and their order gives the numbers: B2 comes first and
    // gets mark 1, although it is the lower row. They are set before the fill, which hands out the
    // marks.
    man.SetBookMarkIDs(b2 + "\r\n" + r1 + "\r\n");
    ASSERT_TRUE(man.FillTree());
    EXPECT_EQ(bill.Node(b2)->MarkNumber, 1);
    EXPECT_EQ(bill.Node(r1)->MarkNumber, 2);
    EXPECT_EQ(bill.Node(b1)->MarkNumber, 0);
    ASSERT_EQ(marks.size(), 2u);
    // The event passes an index counted from 0 while MarkNumber counts from 1, so R1 has index 1
    // and mark 2. R1 is reported first because its row lies above B2.
    EXPECT_EQ(marks[0], std::make_pair(1, Row(r1))) << "fired in row order";
    EXPECT_EQ(marks[1], std::make_pair(0, Row(b2)));
}

TEST_F(BQTreeManDisplayTest, NodeWithoutItemIsReportedAndLeftEmpty) {
    common::TScriptedDialogService dialogs;
    // Declared after the service it refers to, so it is destroyed first. While it lives, the
    // message is recorded by the scripted service and can be compared below.
    common::TDialogServiceGuard guard(dialogs);
    bill.tree->AddTop(nullptr, "orphan");
    // A node without an item does not stop the fill, which still succeeds. Its row is created but
    // stays blank, and the links between row and node are not set in either direction.
    ASSERT_TRUE(man.FillTree());
    EXPECT_EQ(dialogs.Texts(common::TMsgKind::Information),
              std::vector<std::string>{"LBqItem = nil @ DoSyncGuiNode"});
    TdxTreeListNode* last = grid.Items(grid.Count() - 1);
    EXPECT_EQ(last->Data(), nullptr);
    EXPECT_TRUE(last->Values(c::Kind).IsEmpty());
    EXPECT_EQ(bill.Node("orphan")->GridRow, nullptr);
}

// FillRow also works on a grid other than the manager's own, with fewer columns, so it must not
// write past the last column there.
TEST_F(BQTreeManDisplayTest, LowerListRowsGetTheirThirtyFiveColumns) {
    TdxTreeList detail(nullptr);
    treetest::AddBillColumns(detail, c::DetailColumnCount);
    TdxTreeListNode* row = detail.Add();
    man.FillRow(row, bill.Item(b1));
    EXPECT_EQ(row->Strings(c::OutPutRoad), "True");
    EXPECT_EQ(row->Strings(c::Code), "010101001");
    // Neither a missing item nor a missing row may make the fill fail.
    man.FillRow(row, nullptr);
    man.FillRow(nullptr, bill.Item(b1));
}

// ---- painting

class BQTreeManDrawTest : public BQTreeManDisplayTest {
protected:
    void SetUp() override { ASSERT_TRUE(man.FillTree()); }
    // The colours come from the manager's handler, which the grid calls while drawing. Tests of
    // the background can leave the column at Name; tests of a cell's text pass their own.
    treelist::TCustomDrawCellArgs Draw(const std::string& id, int column = c::Name) {
        return grid.DrawCell(Row(id), grid.Columns(column));
    }
};

TEST_F(BQTreeManDrawTest, BackgroundByKindWhenNotSelected) {
    struct Case {
        std::string* id;
        treelist::TColor color;
    };
    // S1 and M1 keep the plain window colour, the same one an unpainted cell has, while norm items
    // are set to white explicitly. The two constants are not interchangeable in these checks.
    const Case cases[] = {
        {&root, RGBColor(242, 242, 242)}, {&d1, RGBColor(241, 235, 227)}, {&s1, treelist::clWindow},
        {&b1, RGBColor(211, 226, 243)},   {&c1, RGBColor(238, 244, 248)}, {&r1, treelist::clWhite},
        {&m1, treelist::clWindow},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Draw(*k.id).Color, k.color) << bill.Item(*k.id)->Code;
}

// The manager's blue with white text needs both a selected row and a grid with input focus. With
// selection alone the grid's own colour is left as it is.
TEST_F(BQTreeManDrawTest, SelectedRowsWithAndWithoutInputFocus) {
    Row(b1)->SetSelected(true);
    const auto unfocused = Draw(b1);
    EXPECT_EQ(unfocused.Color, treelist::clBtnFace) << "the grid's own selection colour";
    EXPECT_NE(unfocused.Font.Color, treelist::clWhite);
    grid.EnterGrid();
    const auto focused = Draw(b1);
    EXPECT_EQ(focused.Color, RGBColor(52, 80, 137));
    EXPECT_EQ(focused.Font.Color, treelist::clWhite);
}

TEST_F(BQTreeManDrawTest, PriceAboveTheCeilingIsHighlighted) {
    EXPECT_EQ(Draw(b1).Color, RGBColor(211, 226, 243)) << "only when asked";
    man.SetCheckHighestPrice(true);
    EXPECT_EQ(Draw(b1).Color, RGBColor(255, 0, 255));
    Row(b1)->SetSelected(true);
    grid.EnterGrid();
    EXPECT_EQ(Draw(b1).Color, RGBColor(255, 0, 255)) << "also when selected";
    bill.Item(b1)->HighestPrice = 0;
    // The row is refilled after each change of the ceiling, so that its cells and its item agree
    // when it is drawn.
    man.FillRow(Row(b1), bill.Item(b1));
    // Must be unselected first, because the focused selection colour would otherwise cover the
    // colour of the kind.
    Row(b1)->SetSelected(false);
    EXPECT_EQ(Draw(b1).Color, RGBColor(211, 226, 243)) << "a zero ceiling is no ceiling";
    // The price of 45.678 is shown as 45.68, so with this ceiling the two are equal on screen and
    // the row is not marked.
    bill.Item(b1)->HighestPrice = 45.68;
    man.FillRow(Row(b1), bill.Item(b1));
    EXPECT_EQ(Draw(b1).Color, RGBColor(211, 226, 243)) << "a price at the ceiling is allowed";
}

TEST_F(BQTreeManDrawTest, DirectRowsBoldAndUnreferencedRelatedNormItemsMarked) {
    EXPECT_TRUE(Draw(r2).Font.Bold);
    EXPECT_FALSE(Draw(r1).Font.Bold);
    man.BoldDirect = false;
    EXPECT_FALSE(Draw(r2).Font.Bold);

    // The mark needs three things at once: the related subtype, the check switched on, and an id
    // missing from JDZZRefIDs. The steps add them one by one, and listing R1's id takes the colour
    // away again.
    bill.Item(r1)->SubType = iodata::stJDZZRelated;
    EXPECT_EQ(Draw(r1).Color, treelist::clWhite);
    man.SetJDZZCheckMark(true);
    EXPECT_EQ(Draw(r1).Color, RGBColor(0, 255, 255));
    man.JDZZRefIDs.Add(r1);
    EXPECT_EQ(Draw(r1).Color, treelist::clWhite);
}

TEST_F(BQTreeManDrawTest, FeeMethodTextOnlyWhereTheRowCarriesOne) {
    struct Case {
        std::string* id;
        bool inherit;
        bool shown;
    };
    // Without inheritance only the norm item R1 shows the text. With it, the bill item and both
    // levels of division do too, while the content row, the root and the direct row R2 still show
    // none.
    const Case cases[] = {
        {&r1, false, true}, {&m1, false, false},  {&b1, false, false}, {&d1, false, false},
        {&r1, true, true},  {&b1, true, true},    {&d1, true, true},   {&s1, true, true},
        {&c1, true, false}, {&root, true, false}, {&r2, false, false}, {&r2, true, false},
    };
    for (const Case& k : cases) {
        man.InheritCostSys = k.inherit;
        // Built by hand and not through Draw, because the text has to be there beforehand: the
        // handler either keeps it or empties it.
        treelist::TCustomDrawCellArgs args;
        args.Node = Row(*k.id);
        args.Column = grid.Columns(c::CostCalcID);
        args.Text = "三类工程";
        man.TreeCustomDrawCell(&grid, args);
        EXPECT_EQ(args.Text, k.shown ? "三类工程" : "") << bill.Item(*k.id)->Code << " inherit " << k.inherit;
    }
}

// The mark is worked out from the item's flags at drawing time, so no refill comes between the
// change and the draw. Flag 2 gives 扩, zero clears the mark, and the root shows none even with the
// flag set.
TEST_F(BQTreeManDrawTest, AdjustmentMarkFollowsTheItemWithoutARefill) {
    bill.Item(r1)->ConvFlags = 2;
    EXPECT_EQ(Draw(r1, c::Adjust).Text, "扩 ");
    bill.Item(r1)->ConvFlags = 0;
    EXPECT_EQ(Draw(r1, c::Adjust).Text, "");
    bill.Item(root)->ConvFlags = 2;
    EXPECT_EQ(Draw(root, c::Adjust).Text, "");
}

TEST_F(BQTreeManDrawTest, NothingIsPaintedBeforeTheGridIsFilledOrForRowsWithoutKind) {
    // R2 is used because it would be bold if painted, so plain text proves the handler did nothing
    // while Filled is off.
    man.Filled = false;
    const auto unfilled = Draw(r2);
    EXPECT_EQ(unfilled.Color, treelist::clWindow);
    EXPECT_FALSE(unfilled.Font.Bold);
    man.Filled = true;
    // This row has neither a kind nor a node. Its direct flag is set so that a handler testing the
    // flag before the kind would make it bold. Its parent must be painted as before.
    TdxTreeListNode* pending = Row(b1)->AddChild();
    pending->SetValues(c::DirectFlag, true);
    const auto kindless = Draw(b1, c::Name);
    EXPECT_EQ(kindless.Color, RGBColor(211, 226, 243));
    const auto blank = grid.DrawCell(pending, grid.Columns(c::Name));
    EXPECT_EQ(blank.Color, treelist::clWindow);
    EXPECT_FALSE(blank.Font.Bold);
}

TEST_F(BQTreeManDrawTest, UnreadableCellsNeverBreakThePainting) {
    TdxTreeList narrow(nullptr);
    treetest::AddBillColumns(narrow, 5);
    TdxTreeListNode* row = narrow.Add();
    // The kind is present, so painting does not stop for lack of one and goes on to columns this
    // five-column grid does not have. Those reads must not let an exception out of the handler, or
    // drawing the grid would fail.
    row->SetValues(c::Kind, 3);
    treelist::TCustomDrawCellArgs args;
    args.Node = row;
    args.Column = narrow.Columns(0);
    EXPECT_NO_THROW(man.TreeCustomDrawCell(&narrow, args));
}

} // namespace
