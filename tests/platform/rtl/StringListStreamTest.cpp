/*
 * Checks string lists, memory streams, events and variants one at a time. Each test builds its own
 * objects, so no state passes between them.
 */
#include "rtl/Error.h"
#include "rtl/Event.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Variant.h"

#include <gtest/gtest.h>

TEST(StringList, SortedWithoutDuplicatesAndNameValues) {
    rtl::TStringList l;
    l.Sorted = true;
    l.Duplicates = false;
    l.Add("b");
    l.Add("A");
    // The list is kept as A, b and compares without case, so B is taken for the b at index 1 and
    // that index comes back.
    EXPECT_EQ(l.Add("B"), 1);
    EXPECT_EQ(l.Text(), "A\nb\n");
    rtl::TStringList kv;
    kv.SetText("RGF=1\r\nCLF=2");
    EXPECT_EQ(kv.Values("clf"), "2");
    // An empty value removes the pair, so two entries become one.
    kv.SetValue("RGF", "");
    EXPECT_EQ(kv.Count(), 1);
}

TEST(StringList, CommaTextRoundTripsQuotes) {
    rtl::TStringList l;
    l.Add("a b");
    l.Add("say \"hi\"");
    l.Add("");
    rtl::TStringList back;
    back.SetCommaText(l.CommaText());
    EXPECT_EQ(back.Text(), l.Text());
}

TEST(Streams, ReadBufferRefusesShortReads) {
    rtl::TMemoryStream m;
    const int v = 42;
    m.WriteBuffer(&v, sizeof v);
    m.SetPosition(0);
    int back = 0;
    m.ReadBuffer(&back, sizeof back);
    EXPECT_EQ(back, 42);
    // The first read used up the bytes written, so this one finds nothing left and throws.
    EXPECT_THROW(m.ReadBuffer(&back, sizeof back), rtl::EPlatformError);
}

TEST(Event, UnsetEventDoesNothingAndBoundEventCalls) {
    rtl::TEvent<int&> ev;
    int x = 1;
    ev(x);
    EXPECT_EQ(x, 1);
    struct Target {
        void Bump(int& v) { v += 10; }
    } t;
    ev.Bind(&t, &Target::Bump);
    ev(x);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(ev.Object(), &t);
}

TEST(Variant, ConvertsInTheCLocale) {
    EXPECT_DOUBLE_EQ(rtl::Variant("2.5").AsFloat(), 2.5);
    EXPECT_EQ(rtl::Variant(true).AsString(), "True");
    EXPECT_TRUE(rtl::Variant("True").AsBool());
    EXPECT_EQ(rtl::Variant().AsString(), "");
}
