// Typed numbers are read whole: what each text does in each numeric cell (quantity of a bill
// item and of a norm item, price, ceiling, rate), the bound on values and totals, the commands
// that take a value without a cell, and calculation bases read by the parser as a whole.
#include "CommitFixture.h"
#include "tree/BQCommitRules.h"

#include <cmath>
#include <limits>

using namespace committest;
using common::mrYes;
using common::TMsgKind;

namespace {

// root
//   B   bill item (10) with norm item R0 (10 m3)
//   B2  bill item (1) with norm item R (1 m3, price 3)
//   X   direct-entry row: quantity 2, price 10, ceiling 20
//   Y   direct-entry row: quantity 2, rate 5
class NumberCells : public CommitBill {
public:
    NumberCells() {
        b = Add(root, 3, "B", With(Qty(10), Unit("m3")));
        r0 = Add(b, 5, "A1-1", With(Qty(10), Unit("m3")));
        b2 = Add(root, 3, "B2", With(Qty(1), Unit("m3")));
        r = Add(b2, 5, "A1-2", With(With(Qty(1), Unit("m3")), [](TBQItem& i) { i.Price = 3; }));
        x = Add(root, 3, "UBZJF000001", With(Direct(), [](TBQItem& i) {
                    i.Quantity = 2;
                    i.Price = 10;
                    i.HighestPrice = 20;
                }));
        y = Add(root, 3, "UBZJF000002", With(Direct(), [](TBQItem& i) {
                    i.Quantity = 2;
                    i.Rate = 5;
                }));
    }
    std::string b, r0, b2, r, x, y;
};

// A cell of one row and the field its commit stores.
struct Target {
    const char* what;
    std::string NumberCells::*row;
    int column;
    const char* caption;
    bool quantityCell;                // reads expressions
    double (*stored)(const TBQItem&); // the stored field
};

double StoredQuantity(const TBQItem& i) {
    return i.Quantity;
}
double StoredPrice(const TBQItem& i) {
    return i.Price;
}
double StoredCeiling(const TBQItem& i) {
    return i.HighestPrice;
}
double StoredRate(const TBQItem& i) {
    return i.Rate;
}

const Target kTargets[] = {
    {"bill item quantity", &NumberCells::b, col::Quantity, "工程量", true, StoredQuantity},
    {"norm item quantity", &NumberCells::r, col::Quantity, "工程量", true, StoredQuantity},
    {"unit price", &NumberCells::x, col::Price, "单价", false, StoredPrice},
    {"price ceiling", &NumberCells::x, col::HighestPrice, "最高限价", false, StoredCeiling},
    {"rate", &NumberCells::y, col::Rate, "费率", false, StoredRate},
};

// What a text does in a cell: refused, or the value it stores.
struct Outcome {
    bool refused;
    double value;
};
constexpr Outcome kRefused{true, 0};
constexpr Outcome Takes(double v) {
    return {false, v};
}

struct TextCase {
    std::string text;
    Outcome quantity; // the quantity cells
    Outcome number;   // price, ceiling and rate: one number, no expression
    const char* why;
};

std::vector<TextCase> TextCases() {
    std::string sum = "1"; // 5000 ones added up: 9999 characters and a blank
    for (int i = 1; i < 5000; ++i)
        sum += "+1";
    sum += " ";
    return {
        {"2,5", kRefused, kRefused, "a comma is no decimal point"},
        {"1o0", kRefused, kRefused, "a letter o typed for a zero"},
        {"", Takes(0), Takes(0), "a cleared cell is 0 (a bill item with norm items asks first)"},
        {"  12  ", Takes(12), Takes(12), "blanks around the number"},
        {"1e999", kRefused, kRefused, "beyond a double"},
        {"-0", Takes(0), Takes(0), "stored as 0"},
        {"１２．５", Takes(12.5), Takes(12.5), "full-width digits and point"},
        {"－３", Takes(-3), Takes(-3), "full-width minus: a deduction"},
        {std::string(10000, '9'), kRefused, kRefused, "10,000 digits"},
        {sum, Takes(5000), kRefused, "a 10,000-character expression"},
        {"1e400", kRefused, kRefused, "beyond a double"},
        {"12e400", kRefused, kRefused, "beyond a double"},
        {"1e308", kRefused, kRefused, "beyond what an amount holds"},
        {"1,000", kRefused, kRefused, "a thousands separator is ambiguous"},
        {"12abc", kRefused, kRefused, "trailing letters"},
        {"abc", kRefused, kRefused, "a quantity has no variables"},
        {"2*3+4", Takes(10), kRefused, "an expression"},
        {"（２＋３）＊２", Takes(10), kRefused, "an expression typed full-width"},
    };
}

TEST(TypedNumberCommit, ANumberCellStoresWhatIsReadWholeAndRefusesTheRest) {
    for (const TextCase& c : TextCases()) {
        for (const Target& t : kTargets) {
            SCOPED_TRACE(std::string(t.what) + " <- \"" + c.text.substr(0, 20) + "\" (" + c.why + ")");
            const Outcome want = t.quantityCell ? c.quantity : c.number;
            NumberCells bill;
            bill.Fill();
            const std::string id = bill.*t.row;
            // The row is focused before the snapshot, as the user does.
            bill.Row(id)->SetFocused(true);
            bill.bill.module.ClearUndo();
            const std::vector<std::string> before = bill.TableImage();
            const std::string cellBefore = bill.Cell(id, t.column);
            bill.dialogs.QueueAnswers({mrYes, mrYes}); // clearing a bill item asks twice

            bill.Edit(id, t.column, c.text);

            const std::vector<std::string> errors = bill.dialogs.Texts(TMsgKind::Error);
            if (want.refused) {
                ASSERT_EQ(errors.size(), 1u);
                EXPECT_EQ(errors[0].rfind(std::string(t.caption) + " \"", 0), 0u) << errors[0];
                EXPECT_EQ(bill.TableImage(), before);
                EXPECT_FALSE(bill.bill.module.CanUndo());
                EXPECT_EQ(bill.Cell(id, t.column), cellBefore);
            } else {
                EXPECT_EQ(errors, std::vector<std::string>{});
                double expected = want.value;
                if (t.column == col::Price) expected = bill.man.RoundPrice(expected);
                if (t.column == col::Rate) expected = bill.man.RoundRate(expected);
                EXPECT_EQ(t.stored(*bill.Stored(id)), expected);
                EXPECT_EQ(t.stored(*bill.Item(id)), expected);
                EXPECT_TRUE(bill.bill.module.CanUndo());
            }
            EXPECT_TRUE(std::isfinite(bill.Item(bill.root)->Total));
        }
    }
}

// A value within the bound is still refused when the total it leads to is not.
TEST(TypedNumberCommit, AValueWhoseTotalWouldBeBeyondTheBoundIsRefused) {
    struct Case {
        std::string NumberCells::*row;
        int column;
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        {&NumberCells::r, col::Quantity, "5e11", true},  // × price 3
        {&NumberCells::r, col::Quantity, "3e11", false}, // 9e11
        {&NumberCells::x, col::Price, "1e12", true},     // × quantity 2
        {&NumberCells::x, col::Price, "5e11", false},    // 1e12 exactly
        {&NumberCells::x, col::Quantity, "2e11", true},  // × price 10
        {&NumberCells::y, col::Rate, "1e12", false},     // 2 × 1e12 % = 2e10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NumberCells t;
        t.Fill();
        const std::string id = t.*c.row;
        t.Row(id)->SetFocused(true);
        const std::vector<std::string> before = t.TableImage();
        t.Edit(id, c.column, c.text);

        const std::vector<std::string> errors = t.dialogs.Texts(TMsgKind::Error);
        if (c.refused) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("使合价超出范围"), std::string::npos) << errors[0];
            EXPECT_EQ(t.TableImage(), before);
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{});
            EXPECT_LE(std::fabs(t.Item(id)->Total), quantor::kMaxCellValue);
        }
        EXPECT_TRUE(std::isfinite(t.Item(t.root)->Total));
    }
}

// The commands take the node and the value, and refuse a value that is not finite or beyond
// the bound whoever calls them.
TEST(TypedNumberCommit, TheCommandsRefuseValuesBeyondTheBoundWithoutACell) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Command = bool (*)(NumberCells&, double);
    struct Case {
        const char* what;
        Command run;
    };
    const Case cases[] = {
        {"CommitQuantity",
         [](NumberCells& t, double v) { return t.man.CommitQuantity(t.bill.Node(t.b), v, "", true); }},
        {"CommitPrice", [](NumberCells& t, double v) { return t.man.CommitPrice(t.bill.Node(t.x), v); }},
        {"CommitCeiling", [](NumberCells& t, double v) { return t.man.CommitCeiling(t.bill.Node(t.x), v); }},
        {"ApplyRate", [](NumberCells& t, double v) { return t.man.ApplyRate(t.bill.Node(t.y), v); }},
    };
    for (const Case& c : cases) {
        for (double value : {inf, -inf, nan, 1e308, -1.5e12}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(value));
            NumberCells t;
            t.Fill();
            const std::vector<std::string> before = t.TableImage();
            EXPECT_FALSE(c.run(t, value));
            EXPECT_EQ(t.dialogs.Texts(TMsgKind::Error).size(), 1u);
            EXPECT_EQ(t.TableImage(), before);
        }
        NumberCells t;
        t.Fill();
        EXPECT_TRUE(c.run(t, 4)) << c.what;
    }
}

// root
//   A  direct: quantity 2, price 10, reference code A1 (total 20)
//   B  direct: quantity 3, price 10, reference code B1 (total 30)
//   X  direct: base "A1", rate 100
class BaseBill : public CommitBill {
public:
    explicit BaseBill(const std::string& base = "A1") {
        a = Add(root, 3, "UBZJF000001", With(Direct(), [](TBQItem& i) {
                    i.Quantity = 2;
                    i.Price = 10;
                    i.RefCode = "A1";
                }));
        b = Add(root, 3, "UBZJF000002", With(Direct(), [](TBQItem& i) {
                    i.Quantity = 3;
                    i.Price = 10;
                    i.RefCode = "B1";
                }));
        x = Add(root, 3, "UBZJF000003", With(Direct(), [base](TBQItem& i) {
                    i.CalcBase = base;
                    i.Quantity = 5;
                    i.Rate = 100;
                }));
    }
    std::string a, b, x;
};

TEST(TypedNumberCommit, ACalculationBaseIsReadWholeOrRefusedWithTheSyntaxError) {
    struct Case {
        const char* typed;
        const char* stored; // nullptr: refused
        double quantity;
        const char* reason;
    };
    const Case cases[] = {
        {"MAX(A1,B1)*2", "MAX(A1,B1)*2", 60, ""},
        {"max(a1,b1)+min(a1,b1)", "MAX(A1,B1)+MIN(A1,B1)", 50, ""},
        {"（A1＋B1）＊2", "(A1+B1)*2", 100, ""},
        {"MAX(A1,B1", nullptr, 0, "语法错误"},
        {"A1)", nullptr, 0, "语法错误"},
        {"MAX(A1,)", nullptr, 0, "语法错误"},
        {"99999*99999*99999", nullptr, 0, "超出范围"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        BaseBill t;
        t.Fill();
        t.man.CalcAll(false, false, false, false);
        ASSERT_DOUBLE_EQ(t.Item(t.x)->Quantity, 20);
        t.Row(t.x)->SetFocused(true);
        t.bill.module.ClearUndo();
        const std::vector<std::string> before = t.TableImage();

        t.Edit(t.x, col::CalcBase, c.typed);

        const std::vector<std::string> errors = t.dialogs.Texts(TMsgKind::Error);
        if (!c.stored) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].rfind("计算基础 \"", 0), 0u) << errors[0];
            EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
            EXPECT_EQ(t.TableImage(), before);
            EXPECT_FALSE(t.bill.module.CanUndo());
            EXPECT_EQ(t.Cell(t.x, col::CalcBase), "A1");
            EXPECT_DOUBLE_EQ(t.Item(t.x)->Quantity, 20);
            continue;
        }
        EXPECT_EQ(errors, std::vector<std::string>{});
        EXPECT_EQ(t.Stored(t.x)->CalcBase, c.stored);
        EXPECT_EQ(t.Cell(t.x, col::CalcBase), c.stored);
        EXPECT_DOUBLE_EQ(t.Stored(t.x)->Quantity, c.quantity);
        EXPECT_DOUBLE_EQ(t.Stored(t.x)->Total, c.quantity);
        // Both rows the base names record it, so a change of either requeues it.
        EXPECT_EQ(t.Stored(t.a)->Relations().IndexOf(t.x), 0);
        EXPECT_EQ(t.Stored(t.b)->Relations().IndexOf(t.x), 0);
    }
}

// A stored base is evaluated whole by the recalculation; one that cannot be read keeps the
// quantity it has.
TEST(TypedNumberCommit, AStoredCalculationBaseIsEvaluatedWhole) {
    const std::pair<const char*, double> cases[] = {
        {"MAX(A1,B1)*2", 60},
        {"2*MAX(A1,B1)+MIN(A1,B1)", 80},
        {"MAX(A1,B1", 5},
    };
    for (const auto& [base, quantity] : cases) {
        SCOPED_TRACE(base);
        BaseBill t(base);
        t.Fill();
        t.man.CalcAll(false, false, false, false);
        EXPECT_DOUBLE_EQ(t.Item(t.x)->Quantity, quantity);
        EXPECT_DOUBLE_EQ(t.Stored(t.x)->Total, quantity);
        EXPECT_DOUBLE_EQ(t.Item(t.root)->Total, 50 + quantity);
    }
}

} // namespace
