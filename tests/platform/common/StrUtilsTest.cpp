/*
 * Checks three string helpers that share no state: a three-way version comparison, left padding,
 * and the making of fresh ID strings. The first two are run over tables of cases, and a failure
 * message names the inputs of its case. The ID check collects results in a set, so a repeat shows
 * up as a refused insert.
 */
#include "common/StrUtils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using common::VersionCheck;

TEST(VersionCheck, RanksDottedVersionsNumericallyPerPart) {
    struct Case {
        const char* version;
        const char* reference;
        int expected;
    };
    // The first differing part decides: in 10.100 against 10.11.30 it is 100 over 11, so the
    // missing third part no longer matters.
    const Case cases[] = {
        {"10.11.30", "10.11.30", 0},     {"10.11.29", "10.11.30", -1},
        {"10.11.31", "10.11.30", 1},     {"10.9.99", "10.11.30", -1}, // numeric, not text order
        {"10.100", "10.11.30", 1},       {"9.99.99", "10.11.30", -1},
        {"11", "10.11.30", 1},           {"10.11", "10.11.30", -1}, // missing part is 0
        {"10.11", "10.11.0", 0},         {"10.11.0.0", "10.11", 0},
        {"10.11.30.1", "10.11.30", 1},   {"010.011.030", "10.11.30", 0}, // leading zeros
        {" 10.11.30 ", "10.11.30", 0},                                   // blanks around
        {"10.11.30beta", "10.11.30", 0},                                 // trailing text in a part ignored
        {"10.x.5", "10.0.5", 0},                                         // part without digits is 0
        {"10..30", "10.0.30", 0},        {"99999999999999999999999", "1", 1}, // too big for 64 bits: held at
                                                                              // the largest value
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VersionCheck(c.version, c.reference), c.expected) << c.version << " vs " << c.reference;
        // Swapping the arguments must flip the sign, which also tries missing parts, blanks and
        // oversized numbers on the other side.
        EXPECT_EQ(VersionCheck(c.reference, c.version), -c.expected) << c.reference << " vs " << c.version;
    }
}

TEST(VersionCheck, EmptyVersionRanksBelowEveryOther) {
    EXPECT_EQ(VersionCheck("", "10.11.30"), -1);
    // Blanks alone count as empty, and empty ranks below even an explicit 0.
    EXPECT_EQ(VersionCheck("   ", "0"), -1);
    EXPECT_EQ(VersionCheck("", "abc"), -1); // even a version that reads as 0
    EXPECT_EQ(VersionCheck("10.11.30", ""), 1);
    EXPECT_EQ(VersionCheck("", " "), 0);
}

TEST(StrPadLeft, PadsToCharactersNotBytesAndNeverCuts) {
    struct Case {
        const char* text;
        int length;
        char32_t pad;
        const char* expected;
    };
    // Counted in bytes, the six-byte text would already exceed 4 and get no padding; counted in
    // characters it takes two zeros. Text at or over the length comes back unchanged, as it does
    // for a zero or negative length.
    const Case cases[] = {
        {"7", 3, U'0', "007"},    {"123", 3, U'0', "123"},     {"12345", 3, U'0', "12345"},
        {"", 2, U' ', "  "},      {"工程", 4, U'0', "00工程"}, // two characters, six bytes
        {"a", 3, U'　', "　　a"},                              // a multi-byte pad character
        {"abc", 0, U'0', "abc"},  {"abc", -5, U'0', "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::StrPadLeft(c.text, c.length, c.pad), c.expected) << c.text << " to " << c.length;
}

TEST(GenLiteGUID, IsThirtyTwoHexDigitsAndFresh) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string g = common::GenLiteGUID();
        ASSERT_EQ(g.size(), 32u) << g;
        EXPECT_EQ(g.find_first_not_of("0123456789ABCDEF"), std::string::npos) << g;
        // The second member of insert's result is false when the value was already in the set.
        EXPECT_TRUE(seen.insert(g).second) << "repeated " << g;
    }
}
