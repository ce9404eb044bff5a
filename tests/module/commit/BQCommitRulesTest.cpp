// How a typed quantity is read, and the per-unit form it is stored in.
#include "tree/BQCommitRules.h"

#include <gtest/gtest.h>

using namespace quantor;

namespace {

// How the quantity reader uses the parser; what each typed text does in a cell is tested
// through the commits (TypedNumberCommitTest).
TEST(BQCommitRules, AQuantityExpressionIsReadWholeAndWithoutNames) {
    struct Case {
        const char* typed;
        bool ok;
        bool outOfRange;
        double value;
        const char* expr;
    };
    const Case cases[] = {
        {" 12.5 ", true, false, 12.5, ""},             // a plain number is taken as typed
        {"2*(3+1)", true, false, 8, "2*(3+1)"},        // an expression is kept as the expression text
        {"２＊（３＋１）", true, false, 8, "2*(3+1)"}, // ... in ASCII characters
        {"[2.5米]*2", true, false, 5, "[2.5米]*2"},    // a bracketed literal with its unit
        {"1+2)", false, false, 0, ""},                 // the parser stops before the end
        {"L*2", false, false, 0, ""},                  // no variables in a quantity
        {"3..5", false, false, 0, ""},                 // nor ranges
        {"3000000000*2", false, false, 0, ""},         // a literal the parser reads as 0
        {"[1e300]*[1e300]", false, true, 0, ""},       // overflows
        {"[1e300]", false, true, 0, ""},               // beyond the bound
    };
    TCostParser parser;
    int kept = 0;
    parser.OnNumber = [&](double&, const std::string&) { ++kept; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const TTypedNumber read = ReadQuantityText(c.typed, &parser);
        EXPECT_EQ(read.Ok, c.ok);
        EXPECT_EQ(read.OutOfRange, c.outOfRange);
        EXPECT_DOUBLE_EQ(read.Value, c.value);
        EXPECT_EQ(read.ExprText, c.expr);
    }
    // The parser's own events are back afterwards.
    EXPECT_FALSE(parser.OnVariable.Assigned());
    double v = 0;
    parser.Calc("2", v);
    EXPECT_EQ(kept, 1);
    // Without a parser only plain numbers are read.
    EXPECT_FALSE(ReadQuantityText("2*3", nullptr).Ok);
    EXPECT_DOUBLE_EQ(ReadQuantityText("7", nullptr).Value, 7);
}

TEST(BQCommitRules, ARefusingMessageNamesTheCellAndQuotesAShortText) {
    TTypedNumber unread, beyond;
    beyond.OutOfRange = true;
    EXPECT_EQ(RefusedNumberMsg("工程量", "1o0", unread), "工程量 \"1o0\" 不是有效的数值，已恢复原值。");
    EXPECT_EQ(RefusedNumberMsg("单价", "1e308", beyond),
              "单价 \"1e308\" 超出范围（绝对值不能超过 1000000000000），已恢复原值。");
    const std::string msg = RefusedNumberMsg("工程量", std::string(10000, '9'), unread);
    EXPECT_EQ(msg, "工程量 \"" + std::string(40, '9') + "…\" 不是有效的数值，已恢复原值。");
    // The cut counts characters, not bytes.
    std::string chinese, cut;
    for (int i = 0; i < 50; ++i)
        chinese += "长";
    for (int i = 0; i < 40; ++i)
        cut += "长";
    EXPECT_EQ(RefusedNumberMsg("工程量", chinese, unread),
              "工程量 \"" + cut + "…\" 不是有效的数值，已恢复原值。");
}

TEST(BQCommitRules, PerUnitQuantitiesAreRoundedBeforeAndAfterTheFactor) {
    EXPECT_DOUBLE_EQ(PerUnitQuantity(250, 3, 100), 2.5);
    EXPECT_DOUBLE_EQ(PerUnitQuantity(1.23456, 3, 1), 1.235);
    EXPECT_DOUBLE_EQ(PerUnitQuantity(0.0004, 3, 0.5), 0);
    EXPECT_DOUBLE_EQ(PerUnitQuantity(7, 3, 0), 7); // no factor: not divided
    EXPECT_DOUBLE_EQ(PositiveUnitFactor("100m3"), 100);
    EXPECT_DOUBLE_EQ(PositiveUnitFactor("-2m"), 1);
    EXPECT_DOUBLE_EQ(PositiveUnitFactor("m3"), 1);
}

} // namespace
