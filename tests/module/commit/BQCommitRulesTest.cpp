// How a typed quantity is read, and the per-unit form it is stored in.
#include "tree/BQCommitRules.h"

#include <gtest/gtest.h>

using namespace quantor;

namespace {

TEST(BQCommitRules, ATypedQuantityIsANumberOrAnExpression) {
    struct Case {
        const char* typed;
        double value;
        const char* expr;
    };
    const Case cases[] = {
        {" 12.5 ", 12.5, ""},      // a plain number is taken as typed
        {"-3", -3, ""},            //
        {"2*(3+1)", 8, "2*(3+1)"}, // an expression is kept as the expression text
        {"1+2)", 3, ""},           // not valid: the parser's value, no expression text
        {"", 0, ""},
    };
    TCostParser parser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string expr = "stale";
        const double value = ReadQuantityText(c.typed, &parser, expr);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(expr, c.expr);
    }
    std::string expr;
    EXPECT_DOUBLE_EQ(ReadQuantityText("2*3", nullptr, expr), 0);
    EXPECT_EQ(expr, "");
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
