// What a row is (its kind, whether it is a direct-entry row) comes from its item: rules that
// decide what to edit or compute answer the same when the row's cells say otherwise.
#include "CalcFixture.h"

using namespace quantor;
namespace c = quantor::bqcol;

namespace {

TEST(RowRules, KindAndDirectEntryComeFromTheItemNotTheCells) {
    calctest::CalcBill b;
    const std::string root = b.bill.AddRoot();
    const std::string d1 = b.Add(root, ikBranch, "D1");
    const std::string b1 = b.Add(d1, ikBQ, "B1");
    const std::string x1 = b.Add(d1, ikBQ, "UBZJF000001", [](iodata::TBQItem& i) { i.DirectFlag = true; });
    const std::string r1 = b.Add(b1, ikRation, "A1-1");
    const std::string r2 =
        b.Add(b1, ikRation, "URZJF000001", [](iodata::TBQItem& i) { i.DirectFlag = true; });
    b.Fill(false);

    struct Case {
        const std::string* id;
        int kind;
        bool direct;
        treelist::TColor color;
    };
    const Case cases[] = {
        {&b1, ikBQ, false, treelist::RGBColor(211, 226, 243)},
        {&x1, ikBQ, true, treelist::RGBColor(211, 226, 243)},
        {&r1, ikRation, false, treelist::clWhite},
        {&r2, ikRation, true, treelist::clWhite},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(b.Item(*k.id)->Code);
        auto* row = static_cast<treelist::TdxTreeListNode*>(b.Node(*k.id)->GridRow);
        ASSERT_NE(row, nullptr);
        // Cells that claim a division with the opposite direct-entry flag.
        row->SetValues(c::Kind, static_cast<int>(ikBranch));
        row->SetValues(c::DirectFlag, k.direct ? c::UncheckedText : c::CheckedText);

        b.grid.SetFocusedColumnIndex(c::Quantity);
        treelist::TdxTreeList* grid = nullptr;
        bool direct = !k.direct;
        std::uint8_t kind = 0;
        int column = -1;
        iodata::TBQItem* item = nullptr;
        ASSERT_TRUE(b.man.GetEditContext(row, grid, direct, kind, column, item));
        EXPECT_EQ(kind, k.kind);
        EXPECT_EQ(direct, k.direct);

        row->SetFocused(true);
        EXPECT_EQ(b.man.GetDirectState(&b.grid), k.direct ? 1 : 0);

        const treelist::TCustomDrawCellArgs drawn = b.grid.DrawCell(row, b.grid.Columns(c::Name));
        EXPECT_EQ(drawn.Color, k.color);
        EXPECT_EQ(drawn.Font.Bold, k.direct);
    }
}

} // namespace
