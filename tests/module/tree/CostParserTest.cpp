/*
 * Checks the expression parser from single literals up to nested MAX and MIN calls. Calc takes the
 * text, writes the value through its second argument and answers whether the text was valid;
 * ErrorText holds the message or is empty. Names, ranges and number literals go out to handlers
 * that the caller binds, and without handlers names and ranges count as 0. The fixture binds
 * handlers that log what they are asked, so tests can check the calls as well as the result. One
 * parser serves many Calc calls, so an error or a stopped lookup must not carry over to the next.
 */
#include "tree/CostParser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using quantor::TCostParser;

namespace {

struct Case {
    const char* expr;
    double value;
    bool ok;
};

// A parser whose names are worth 10 each (RATE 2), and ranges Low*100+High.
class BoundParser : public ::testing::Test {
protected:
    // The handlers write to the fixture's lists. A test that needs other behaviour assigns its own
    // handler, which replaces the one set here.
    void SetUp() override {
        parser.OnVariable = [this](double& v, bool&, const std::string& name) {
            names.push_back(name);
            v = name == "RATE" ? 2 : 10;
        };
        parser.OnRange = [this](double& v, int low, int high) {
            ranges.emplace_back(low, high);
            // The formula makes the order of the bounds visible: 3 and 5 give 305, and swapped
            // bounds would give 503.
            v = low * 100 + high;
        };
    }
    TCostParser parser;
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> ranges;
};

} // namespace

TEST_F(BoundParser, EvaluatesTable) {
    // Blanks are dropped, so "2 3" reads as 23. A leading sign is accepted but a sign after an
    // operator is not, so "-3+5" gives 2 and "2*-3" fails. An unclosed parenthesis ends with the
    // text, while a surplus one fails but keeps the value so far, so "1)" gives false and 1.
    // Division by zero gives 0 and succeeds.
    const Case cases[] = {
        {"", 0, true},        {"   ", 0, true},         {"1+2*3", 7, true},
        {"(1+2)*3", 9, true}, {"-3+5", 2, true},        {"(-3)*2", -6, true},
        {"10/4", 2.5, true},  {"10/0", 0, true},        {"*3", 0, true},
        {"2 3", 23, true},    {"1.25*4", 5, true},      {"[12.5元]*2", 25, true},
        {"(1+2]*3", 9, true}, {"(1+2", 3, true},        {"rate*1.5", 3, true},
        {"3..5", 305, true},  {"5..3", 305, true},      {"2*-3", 0, false},
        {"--3", 0, false},    {"(*3)", 0, false},       {"[+1]", 0, false},
        {"[[1]", 0, false},   {"3..x", 0, false},       {"1.", 0, false},
        {"1)", 1, false},     {"1)2", 1, false},        {"1+2)", 3, false},
        {"(1+2)3", 3, false}, {"99999999999", 0, true}, {"99999999999.5", 99999999999.5, true},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that Calc writes the value even when the result is 0 or the text is
        // invalid.
        double v = -1;
        EXPECT_EQ(parser.Calc(c.expr, v), c.ok) << c.expr;
        EXPECT_DOUBLE_EQ(v, c.value) << c.expr;
        EXPECT_EQ(parser.ErrorText, c.ok ? "" : "语法错误") << c.expr;
    }
}

TEST_F(BoundParser, NamesAreUpperCasedAndEndOnlyAtOperatorsOrParenthesis) {
    double v = 0;
    EXPECT_TRUE(parser.Calc("a b+x.1,(2[3]*zj定额", v));
    // The comma, the dot, the brackets and the opening parenthesis stay inside a name that has
    // begun; here names end at the plus, the asterisk or the end of the text. With RATE absent,
    // the value is 10 + 10 * 10 = 110.
    EXPECT_EQ(names, (std::vector<std::string>{"AB", "X.1,(2[3]", "ZJ定额"}));
    EXPECT_DOUBLE_EQ(v, 10 + 10 * 10);
}

TEST_F(BoundParser, RangeCallsHandlerWithOrderedBoundsAndNoNumberEvent) {
    int numbers = 0;
    parser.OnNumber = [&](double&, const std::string&) { ++numbers; };
    double v = 0;
    EXPECT_TRUE(parser.Calc("5..3", v));
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{3, 5}}));
    EXPECT_EQ(numbers, 0);
}

TEST_F(BoundParser, ClearedContinueSilencesLaterNamesUntilNextCalc) {
    parser.OnVariable = [this](double& v, bool& cont, const std::string& name) {
        names.push_back(name);
        v = 1;
        // Clearing the flag stops further lookups in this expression. B and C count as 0 without
        // being asked for, so the sum is 1. The next Calc asks again, which brings the count to
        // two.
        cont = false;
    };
    double v = 0;
    EXPECT_TRUE(parser.Calc("A+B+C", v));
    EXPECT_DOUBLE_EQ(v, 1);
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(parser.Calc("D", v));
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(BoundParser, NumberEventSeesLiteralAndMayChangeIt) {
    std::vector<std::string> seen;
    parser.OnNumber = [&](double& v, const std::string& text) {
        seen.push_back(text);
        v *= 2;
    };
    double v = 0;
    EXPECT_TRUE(parser.Calc("1.50+2", v));
    // The handler gets the literal as written, with its trailing zero. It doubles each number, so
    // the sum is 3 + 4 = 7.
    EXPECT_EQ(seen, (std::vector<std::string>{"1.50", "2"}));
    EXPECT_DOUBLE_EQ(v, 7);
}

TEST_F(BoundParser, HandlerExceptionGivesZeroAndFalse) {
    parser.OnVariable = [](double&, bool&, const std::string&) { throw std::runtime_error("boom"); };
    double v = 5;
    // An exception from a handler does not leave Calc. The 1 already read is discarded, and the
    // old value 5 is overwritten with 0.
    EXPECT_FALSE(parser.Calc("1+A", v));
    EXPECT_DOUBLE_EQ(v, 0);
}

TEST(CostParser, UnboundParserValuesNamesAndRangesAtZero) {
    TCostParser parser;
    double v = 0;
    EXPECT_TRUE(parser.Calc("A+2", v));
    EXPECT_DOUBLE_EQ(v, 2);
    // The range counts as 0, so this is 0 * 3 + 1 = 1.
    EXPECT_TRUE(parser.Calc("1..4*3+1", v));
    EXPECT_DOUBLE_EQ(v, 1);
}

TEST(CostParser, OverflowIsAFailure) {
    TCostParser parser;
    double v = 1;
    // Each factor fits a double, but the product does not, and this is reported as a failure
    // instead of infinity.
    EXPECT_FALSE(parser.Calc("[1e308]*[1e308]", v));
    EXPECT_DOUBLE_EQ(v, 0);
}

TEST(CostParser, ParseLeadingFloatTakesLongestValidPrefix) {
    // An exponent without digits is given back, so "1ex" is read as 1, while "1e2x" gives 100.
    // Text with no leading number gives 0.
    const std::pair<const char*, double> cases[] = {
        {"12.5", 12.5}, {"12.5元", 12.5}, {"1e2x", 100},   {"1ex", 1},
        {"abc", 0},     {"", 0},          {"-2.5m", -2.5}, {".5", 0.5},
    };
    for (const auto& [text, want] : cases)
        EXPECT_DOUBLE_EQ(quantor::ParseLeadingFloat(text), want) << text;
}

TEST(CostParser, DeepNestingIsASyntaxErrorNotACrash) {
    TCostParser parser;
    double v = 1;
    // Nesting this deep could exhaust the stack of a recursive parser, so it has to be refused.
    // The second text puts a sign before each parenthesis, so that route has to be bounded too.
    EXPECT_FALSE(parser.Calc(std::string(20000, '(') + "1", v));
    EXPECT_EQ(parser.ErrorText, "语法错误");
    std::string signs;
    for (int i = 0; i < 20000; ++i)
        signs += "-(";
    EXPECT_FALSE(parser.Calc(signs + "1", v));
    // Nesting of a realistic depth still evaluates.
    EXPECT_TRUE(parser.Calc(std::string(100, '(') + "2" + std::string(100, ')') + "*3", v));
    EXPECT_DOUBLE_EQ(v, 6);
}

// MAX and MIN are terms of the expression: the text around them counts as well.
TEST(CostParser, MaxAndMinAreEvaluatedAsTermsOfTheWholeExpression) {
    struct Case {
        const char* expr;
        double value;
        bool ok;
    };
    // With A1 = 3, B1 = 7 and C = -2, "MAX(A1+B1,C*3)" compares 10 with -6, and
    // "MAX(MIN(A1,B1),C)-1" is 3 - 1 = 2. One argument is enough, but an empty one is an error.
    // Unlike an ordinary parenthesis, the one after MAX must be closed.
    const Case cases[] = {
        {"MAX(A1,B1)", 7, true},       {"MAX(A1,B1)*2", 14, true},
        {"2*MAX(A1,B1)+1", 15, true},  {"MIN(A1,B1)*2", 6, true},
        {" max( a1 , b1 ) ", 7, true}, {"MAX(A1+B1,C*3)", 10, true},
        {"MAX(A1,B1,C)", 7, true},     {"MAX(MIN(A1,B1),C)-1", 2, true},
        {"MAX(A1)", 3, true},          {"MAX(-A1,C)", -2, true},
        {"MAX((1+2)*3,4)", 9, true},   {"MAX(A1,B1)/0", 0, true},
        {"MAXA+1", 101, true}, // no "(": an ordinary name
        {"MAX(A1,B1", 0, false},       {"MAX(A1,B1]", 0, false},
        {"MAX(A1,)", 0, false},        {"MAX(,B1)", 0, false},
        {"MAX()", 0, false},           {"MAX(A1,*B1)", 0, false},
        {"MAX(A1,B1)2", 7, false},
    };
    TCostParser parser;
    const std::vector<std::pair<std::string, double>> values = {
        {"A1", 3}, {"B1", 7}, {"C", -2}, {"MAXA", 100}};
    std::vector<std::string> names;
    parser.OnVariable = [&](double& v, bool&, const std::string& name) {
        names.push_back(name);
        for (const auto& [n, x] : values)
            if (n == name) v = x;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        double v = -1;
        EXPECT_EQ(parser.Calc(c.expr, v), c.ok);
        // The value is compared for valid expressions; a failed one is judged by the returned flag
        // and the error text.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
        EXPECT_EQ(parser.ErrorText, c.ok ? "" : "语法错误");
    }
    // Both arguments are asked for, each by its own name.
    names.clear();
    double v = 0;
    ASSERT_TRUE(parser.Calc("MAX(A1,B1)*2", v));
    EXPECT_EQ(names, (std::vector<std::string>{"A1", "B1"}));
}
