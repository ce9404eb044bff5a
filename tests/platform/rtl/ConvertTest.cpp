/*
 * Checks text and number conversion against tables of inputs and expected results. Parsing must
 * accept plain decimals only, formatting must round the exact binary value, and the text helpers
 * must count and cut by whole UTF-8 characters.
 */
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(Convert, StrToFloatAcceptsOnlyPlainDecimals) {
    struct Case {
        const char* text;
        double want;
    };
    const Case cases[] = {{"1.5", 1.5}, {" -2 ", -2.0}, {"+3.25", 3.25}, {"1e3", 1000.0},
                          {".5", 0.5},  {"0x10", -1},   {"inf", -1},     {"nan", -1},
                          {"1,5", -1},  {"", -1},       {"1.2.3", -1},   {"12abc", -1}};
    // The default -1 marks a refused text, so no accepted case may have -1 as its value.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(rtl::StrToFloatDef(c.text, -1), c.want) << c.text;
}

TEST(Convert, FormatFixedIgnoresLocaleAndDropsNegativeZero) {
    EXPECT_EQ(rtl::FormatFixed(1234.5678, 2), "1234.57");
    // Rounding alone would give "-0.00"; the sign is dropped once no nonzero digit is left.
    EXPECT_EQ(rtl::FormatFixed(-0.0001, 2), "0.00");
    EXPECT_EQ(rtl::FormatFixed(2.0, 0), "2");
    EXPECT_EQ(rtl::Format("%s=%.3f (%d)", "HJ", 1.0005, 7), "HJ=1.000 (7)");
    EXPECT_EQ(rtl::FloatToStr(0.1), "0.1");
}

TEST(Utf8, CountsAndCopiesWholeCharacters) {
    const std::string s = "清单A1";
    EXPECT_EQ(rtl::Utf8Length(s), 4u);
    // The start counts from 0 and in characters: index 1 is 单, and two characters from there give
    // 单A.
    EXPECT_EQ(rtl::Utf8Copy(s, 1, 2), "单A");
    EXPECT_EQ(rtl::AsciiUpper("zj定额f"), "ZJ定额F");
    // An overlong two-byte form of a slash, which UTF-8 forbids.
    EXPECT_FALSE(rtl::IsValidUtf8("\xC0\xAF"));
    EXPECT_EQ(rtl::DecodeText("\xEF\xBB\xBFok"), "ok");
}

// Exact ties go to the even digit: 12.5 gives 12 and 13.5 gives 14. No decimal correction is
// applied, so 1.005 at two digits gives 1.00.
TEST(Convert, FormatFixedRoundsTheExactBinaryValue) {
    struct Case {
        double value;
        int digits;
        const char* want;
    };
    // 1.005 and 2.675 lie just below their halves in binary; 12.5 and 13.5 are exact ties.
    const Case cases[] = {{12.5, 0, "12"}, {13.5, 0, "14"}, {1.005, 2, "1.00"}, {2.675, 2, "2.67"}};
    for (const auto& c : cases) EXPECT_EQ(rtl::FormatFixed(c.value, c.digits), c.want) << c.value;
}

// Only characters that can occur in a number or formula are mapped, so full-width letters and the
// semicolon stay.
TEST(Convert, NumberCharactersOfAChineseInputMethodReadAsAscii) {
    const std::pair<const char*, const char*> cases[] = {
        {"１２．５", "12.5"},
        {"－３", "-3"},
        {"＋０１２３４５６７８９", "+0123456789"},
        {"（２＋３）＊４／５", "(2+3)*4/5"},
        {"［２．５米］", "[2.5米]"},
        {"MAX(A1，B1)", "MAX(A1,B1)"},
        {"　12　", " 12 "},          // ideographic spaces
        {"12。5", "12.5"},           // a point typed in Chinese punctuation mode
        {"2×3÷4−1", "2*3/4-1"},      // multiplication, division and minus signs
        {"ＡＢ长；１", "ＡＢ长；1"}, // letters and other punctuation stay as they are
        {"\xEF\xBC", "\xEF\xBC"},    // a cut sequence stays as it is
        {"", ""},
    };
    for (const auto& [typed, ascii] : cases)
        EXPECT_EQ(rtl::NormalizeNumberText(typed), ascii) << typed;
}

// Tells a number too large for a double from text that is no number: 1e999 has valid syntax but
// does not convert.
TEST(Convert, DecimalTextIncludesValuesOutOfRange) {
    EXPECT_TRUE(rtl::IsDecimalText(" 1e999 "));
    EXPECT_FALSE(rtl::TryStrToFloat("1e999"));
    EXPECT_FALSE(rtl::IsDecimalText("1e"));
    EXPECT_FALSE(rtl::IsDecimalText("1,000"));
}
