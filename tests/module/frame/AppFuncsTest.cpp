/*
 * Pins the results of small free functions that round and format numbers, read unit texts and sort
 * codes, flags and module ids into groups. Nearly all of them are driven by tables of inputs and
 * wanted results, and a failing row prints its input. The rows concentrate on borders: halves that
 * binary cannot store, digit counts out of range, wrong letter case and empty text. The last test
 * differs, as it changes a copied record and looks back at its source.
 */
#include "frame/AppFuncs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace quantor;

namespace {

struct RoundCase {
    int digits;
    double x;
    double want;
    const char* why;
};

} // namespace

TEST(RoundTo, NudgeScaleAndHalfToEven) {
    // The value is scaled, lifted a little, rounded half to even and scaled back. 1.005 is stored
    // just under the half, and the lift carries it to 1.01. Near 1048576 the lift is too small to
    // change the double, so a true half remains: 1048576.125 x 100 = 104857612.5 goes to the even
    // 104857612, giving 1048576.12. With six digits 1e13 scales to 1e19, past the 64-bit range, so
    // the unscaled value is rounded to a whole number.
    const RoundCase cases[] = {
        {2, 1.005, 1.01, "stored just below the half, lifted above it"},
        {3, 2.0005, 2.001, "stored just below the half, lifted above it"},
        {2, -1.005, -1.0, "the lift goes upwards, so a negative half moves towards zero"},
        {0, 2.5, 3.0, "exact half lifted above it"},
        {0, 3.5, 4.0, "exact half lifted above it"},
        {0, 0.5, 1.0, "exact half lifted above it"},
        {0, -2.5, -2.0, "negative exact half lifted towards zero"},
        {0, -3.5, -3.0, "negative exact half lifted towards zero"},
        {1, 1.25, 1.3, "half at one decimal"},
        {0, 1048576.5, 1048576.0, "lift lost in the last bit: the half goes to the even neighbour"},
        {0, 1048577.5, 1048578.0, "lift lost in the last bit: the half goes to the even neighbour"},
        {2, 1048576.125, 1048576.12, "lift lost, scaled half goes to the even neighbour"},
        {2, 1048576.375, 1048576.38, "lift lost, scaled half goes to the even neighbour"},
        {4, 1.23456789, 1.2346, "four decimals"},
        {5, 1.23456789, 1.23457, "five decimals"},
        {6, 1.23456789, 1.234568, "six decimals"},
        {7, 1.23456789, 1.234568, "above six keeps six"},
        {-1, 1.23456789, 1.234568, "negative keeps six"},
        {2, 0.0, 0.0, "zero"},
        {6, 1e13 + 0.25, 1e13, "scaled value beyond 64 bits: X itself is rounded"},
        {2, 1e300, 1e300, "X itself beyond 64 bits: X is answered"},
    };
    for (const RoundCase& c : cases)
        EXPECT_DOUBLE_EQ(RoundTo(c.digits, c.x), c.want)
            << "digits " << c.digits << " x " << c.x << ": " << c.why;
}

TEST(RoundTo, NonFiniteValuesPassThrough) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RoundTo(2, inf), inf);
    EXPECT_EQ(RoundTo(2, -inf), -inf);
    // NaN never equals itself, so it needs isnan where the infinities can be compared directly.
    EXPECT_TRUE(std::isnan(RoundTo(2, std::numeric_limits<double>::quiet_NaN())));
}

TEST(FormatNumber, DigitsZerosAndRounding) {
    struct Case {
        int digits;
        bool showZero;
        double x;
        const char* want;
    };
    // Without showZero a zero gives empty text, and so does 1e-13. A small negative that rounds to
    // zero loses its sign: -0.001 reads "0.00". Digit counts outside 0 to 6 fall back to six
    // decimals, so 100 digits gives "2.000000".
    const Case cases[] = {
        {2, false, 0.0, ""},
        {2, true, 0.0, "0.00"},
        {3, false, 1e-13, ""},
        {2, true, 1.005, "1.01"},
        {2, false, 1.005, "1.01"},
        {0, true, 2.5, "3"},
        {2, false, -3.456, "-3.46"},
        {2, true, -0.001, "0.00"},
        {6, true, 1.23456789, "1.234568"},
        {7, true, 1.23456789, "1.234568"},
        {-1, true, 1.5, "1.500000"},
        {100, true, 2.0, "2.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.digits, c.showZero, c.x), c.want)
            << "digits " << c.digits << " showZero " << c.showZero << " x " << c.x;
}

TEST(UnitMultiplier, LeadingPlainDecimalOnly) {
    struct Case {
        const char* unit;
        double want;
    };
    // Leading blanks are skipped, then the longest plain decimal is read. An exponent counts only
    // when digits follow it: "1e3" is 1000 but "2em" is 2. Text without a number gives 1, and so
    // does an overflow such as "1e999". A zero that was read stays zero: "0x10" stops at the x and
    // gives 0.
    const Case cases[] = {
        {"100m3", 100}, {"10", 10},     {"m3", 1},    {"", 1},       {"  20kg", 20}, {"0.5t", 0.5},
        {".5m", 0.5},   {"100.m", 100}, {"+3", 3},    {"-2m", -2},   {"1e3", 1000},  {"2em", 2},
        {"2e+m", 2},    {"1.5.2", 1.5}, {"0x10", 0},  {"inf", 1},    {"nan", 1},     {"1,5", 1},
        {"-", 1},       {".", 1},       {"1e999", 1}, {"１００", 1}, {"10 m2", 10},  {"\t5", 5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(UnitMultiplier(c.unit), c.want) << '"' << c.unit << '"';
}

TEST(AdjustMarkText, FlagPrecedence) {
    struct Case {
        int flags;
        const char* want;
    };
    // Flag 2 wins over 4, and 4 wins over 8; flags 1, 8 and 16 share one mark. The higher bits 32,
    // 64 and 128 give no mark.
    const Case cases[] = {{0, ""},     {2, "扩 "},      {2 | 4, "扩 "}, {2 | 1, "扩 "},
                          {4, "换 "},  {4 | 8, "换 "},  {1, "调 "},     {8, "调 "},
                          {16, "调 "}, {1 | 16, "调 "}, {32, ""},       {64 | 128, ""}};
    for (const Case& c : cases) {
        // The stale start value shows that the out parameter is overwritten even when the result
        // is empty.
        std::string text = "stale";
        AdjustMarkText(c.flags, text);
        EXPECT_EQ(text, c.want) << "flags " << c.flags;
        EXPECT_EQ(AdjustMarkText(c.flags), c.want) << "flags " << c.flags;
    }
}

TEST(ModuleResIndex, KnownModulesAndOthers) {
    // The index does not follow the order of the ids: 122 gives 1 and 121 gives 2. Ids outside the
    // four known ones give -1.
    const std::pair<int, int> cases[] = {{120, 0}, {122, 1},  {121, 2},  {140, 3},
                                         {0, -1},  {123, -1}, {-120, -1}};
    for (auto [id, want] : cases)
        EXPECT_EQ(ModuleResIndex(id), want) << id;
}

TEST(CodePredicates, SpecialResEarthworkAndFeeCodes) {
    struct Case {
        const char* code;
        bool special, earthwork, zjf;
    };
    // Special codes must match in full and in case, so the lower-case y passes and the capital
    // fails. The earthwork test goes by prefix: "D1-12" passes through "D1-1", while "A10-1" lacks
    // the dash after A1. "ZJF-0" must match exactly.
    const Case cases[] = {
        {"70010001", true, false, false},  {"72450001", true, false, false},
        {"71000000", true, false, false},  {"7100000Y", false, false, false},
        {"7100000y", true, false, false},  {"72450002", false, false, false},
        {"70010000", false, false, false}, {"72450001Y", false, false, false},
        {"", false, false, false},         {"A1-1", false, true, false},
        {"A1-", false, true, false},       {"D1-1", false, true, false},
        {"D1-12", false, true, false},     {"D1-2", false, false, false},
        {"a1-1", false, false, false},     {"A1", false, false, false},
        {"A10-1", false, false, false},    {"ZJF-0", false, false, true},
        {"zjf-0", false, false, false},    {" ZJF-0", false, false, false},
        {"ZJF-00", false, false, false},
    };
    // Each code goes through all three predicates, so a code that belongs to one group must also
    // be refused by the other two.
    for (const Case& c : cases) {
        EXPECT_EQ(IsSpecialResCode(c.code), c.special) << '"' << c.code << '"';
        EXPECT_EQ(IsEarthworkRation(c.code), c.earthwork) << '"' << c.code << '"';
        EXPECT_EQ(IsZJFCode(c.code), c.zjf) << '"' << c.code << '"';
    }
}

TEST(CodeCategory, FirstLetterAnyCase) {
    // Only the first character decides, in either case, and D and W share category 4. A leading
    // blank is not skipped, so " A" gives -1.
    const std::pair<const char*, int> cases[] = {{"A1-1", 1}, {"a1-1", 1}, {"b2", 2},  {"C3", 3}, {"D1", 4},
                                                 {"W1", 4},   {"w2", 4},   {"E5", 5},  {"e", 5},  {"F1", -1},
                                                 {"", -1},    {"1A", -1},  {"分", -1}, {" A", -1}};
    for (auto [code, want] : cases)
        EXPECT_EQ(CodeCategory(code), want) << '"' << code << '"';
}

TEST(AppFuncs, CopyResourceRecSharesNothingWithTheSource) {
    iodata::TResourceRec src;
    src.Code = "ZC0001";
    src.Name = "商品混凝土";
    src.Price = 420.5;
    src.RatResRecs.resize(2);
    src.RatResRecs[0].Code = "C1";
    iodata::TResourceRec dst;
    // The target starts with five nested records and must end with two, which shows that the copy
    // replaces the list and does not append to it.
    dst.RatResRecs.resize(5);
    quantor::CopyResourceRec(src, dst);
    ASSERT_EQ(dst.RatResRecs.size(), 2u);
    EXPECT_EQ(dst.Code, "ZC0001");
    EXPECT_DOUBLE_EQ(dst.Price, 420.5);
    // Writing to the copy and then reading the source would expose nested records shared between
    // the two.
    dst.RatResRecs[0].Code = "changed";
    dst.Name = "changed";
    EXPECT_EQ(src.RatResRecs[0].Code, "C1");
    EXPECT_EQ(src.Name, "商品混凝土");
}
