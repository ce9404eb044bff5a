#include "vcl/ExtCtrls.h"
#include "vcl/Spin.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace vcl;

TEST(SpinEdit, ValuesAreClampedIntoTheRangeWhileItsBoundsDiffer) {
    struct TCase {
        int min, max, set;
        int value;
        const char* text;
    };
    const TCase cases[] = {
        {0, 0, -7, -7, "-7"},    // equal bounds: no bounds
        {5, 5, 100, 100, "100"}, // also when both are not 0
        {1, 10, 12, 10, "10"},
        {1, 10, -3, 1, "1"},
        {1, 10, 10, 10, "10"},
        {10, 1, 0, 1, "1"}, // bounds given the wrong way round still bound
        {INT_MIN, INT_MAX, INT_MIN, INT_MIN, "-2147483648"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " <- " + std::to_string(c.set));
        TSpinEdit spin;
        spin.SetMinValue(c.min);
        spin.SetMaxValue(c.max);
        spin.SetValue(c.set);
        EXPECT_EQ(spin.Value(), c.value);
        EXPECT_EQ(spin.Text(), c.text);
    }
}

TEST(SpinEdit, TypedTextIsReadClampedAndPutRightOnLeaving) {
    TPanel panel;
    TSpinEdit spin;
    TEdit other;
    spin.SetParent(&panel);
    other.SetParent(&panel);
    spin.SetMinValue(1);
    spin.SetMaxValue(99);
    int changes = 0;
    spin.OnChange = [&](TComponent*) { ++changes; };

    struct TCase {
        const char* typed;
        int value;           // read while the text stands
        const char* settled; // the text after leaving
    };
    const TCase cases[] = {
        {"42", 42, "42"}, {"150", 99, "99"}, {"-4", 1, "1"}, {"abc", 1, "1"}, {"", 1, "1"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(spin.SetFocus());
        spin.UserEdit(c.typed);
        EXPECT_EQ(spin.Value(), c.value);
        ASSERT_TRUE(other.SetFocus());
        EXPECT_EQ(spin.Text(), c.settled);
    }
    // 42; 150 and its fix; -4 and its fix; abc; "" and its fix.
    EXPECT_EQ(changes, 9);
}

TEST(SpinEdit, ArrowsStepByTheIncrementAndStopAtTheBounds) {
    TSpinEdit spin;
    spin.SetMinValue(0);
    spin.SetMaxValue(10);
    spin.SetIncrement(4);
    spin.SetValue(5);
    int changes = 0;
    spin.OnChange = [&](TComponent*) { ++changes; };
    EXPECT_TRUE(spin.UpClick());
    EXPECT_EQ(spin.Value(), 9);
    EXPECT_TRUE(spin.UpClick());
    EXPECT_EQ(spin.Value(), 10);
    EXPECT_TRUE(spin.UpClick()); // at the bound: no change
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(spin.Modified());
    EXPECT_TRUE(spin.DownClick());
    EXPECT_EQ(spin.Value(), 6);

    spin.SetReadOnly(true);
    EXPECT_FALSE(spin.UpClick());
    EXPECT_FALSE(spin.DownClick());
    EXPECT_EQ(spin.Value(), 6);

    // Unbounded, the arrows stop at the ends of int rather than wrap.
    TSpinEdit wide;
    wide.SetValue(INT_MAX - 1);
    wide.SetIncrement(5);
    EXPECT_TRUE(wide.UpClick());
    EXPECT_EQ(wide.Value(), INT_MAX);
}

TEST(SpinEdit, ARangeSetABoundAtATimeKeepsAValueThatFitsTheFinalRange) {
    TSpinEdit spin;
    spin.SetValue(50);
    int changes = 0;
    spin.OnChange = [&](TComponent*) { ++changes; };
    spin.SetMinValue(1); // 1..0 for a moment
    spin.SetMaxValue(100);
    EXPECT_EQ(spin.Value(), 50);
    EXPECT_EQ(changes, 0);
    spin.SetMaxValue(20); // the text stands until the user leaves; the value is already clamped
    EXPECT_EQ(spin.Value(), 20);
    spin.DoExit();
    EXPECT_EQ(spin.Text(), "20");
    EXPECT_EQ(changes, 1);
}
