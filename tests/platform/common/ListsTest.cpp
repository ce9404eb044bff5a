/*
 * Exercises the two pointer lists and the three string-keyed maps. TArrayList holds pointers to
 * objects that belong to the caller, while TObjectArrayList owns its objects and gives one up
 * through Extract. Lists throw rtl::EPlatformError on a bad index, whereas maps answer a missing
 * key with 0, empty text or null.
 */
#include "common/ArrayList.h"
#include "common/HashMaps.h"
#include "rtl/Error.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Rec {
    int key;
    std::string tag;
};

// Equal keys give 0, which leaves their order to the sort; the stability checks rely on that.
int ByKey(const Rec& a, const Rec& b) {
    return a.key - b.key;
}

// Joins the tags in list order, so one short string shows the whole order.
template <class List> std::string Tags(const List& l) {
    std::string s;
    for (int i = 0; i < l.Count(); ++i)
        s += l[i]->tag;
    return s;
}

} // namespace

TEST(ArrayList, SortIsStableAndLeavesObjectsAlone) {
    // Keys 3 and 1 each occur twice. Sorting upwards gives b, e for 1, then d, then a, c for 3.
    // Sorting downwards must still keep a before c and b before e.
    Rec r[] = {{3, "a"}, {1, "b"}, {3, "c"}, {2, "d"}, {1, "e"}};
    common::TArrayList<Rec> l;
    for (Rec& x : r)
        l.Add(&x);
    l.Sort(ByKey);
    EXPECT_EQ(Tags(l), "bedac");
    l.Sort([](const Rec& a, const Rec& b) { return ByKey(b, a); });
    EXPECT_EQ(Tags(l), "acdbe");
    EXPECT_EQ(r[0].tag, "a"); // the list sorts pointers, not the objects
}

TEST(ArrayList, EditingAndIndexChecks) {
    Rec a{1, "a"}, b{2, "b"}, c{3, "c"};
    common::TArrayList<Rec> l;
    l.Add(&a);
    l.Add(&c);
    l.Insert(1, &b);
    l.Insert(3, &a); // at Count(): appends
    EXPECT_EQ(Tags(l), "abca");
    EXPECT_EQ(l.Remove(&a), 0); // first entry only
    EXPECT_EQ(Tags(l), "bca");
    EXPECT_EQ(l.IndexOf(&c), 1);
    // Swapping the ends turns "bca" into "acb", so c stays at index 1 for the Remove below.
    l.Exchange(0, 2);
    EXPECT_EQ(Tags(l), "acb");
    EXPECT_EQ(l.Remove(&c), 1);
    EXPECT_EQ(l.Remove(&c), -1);
    // Two entries are left, so 2 is one past the end. Insert accepts an index equal to Count, but
    // Delete and the index operator do not.
    EXPECT_THROW(l[2], rtl::EPlatformError);
    EXPECT_THROW(l[-1], rtl::EPlatformError);
    EXPECT_THROW(l.Insert(5, &a), rtl::EPlatformError);
    EXPECT_THROW(l.Delete(2), rtl::EPlatformError);
}

TEST(ObjectArrayList, OwnsSortsAndHandsBack) {
    common::TObjectArrayList<Rec> l;
    l.Add(std::make_unique<Rec>(Rec{2, "x"}));
    Rec* y = l.Add(std::make_unique<Rec>(Rec{1, "y"}));
    // A null object is not stored: Add hands back null and the count stays at 2.
    EXPECT_EQ(l.Add(nullptr), nullptr);
    EXPECT_EQ(l.Count(), 2);
    l.Sort(ByKey);
    EXPECT_EQ(Tags(l), "yx");
    // After Extract the caller owns the object, and it is the same one that Add returned.
    std::unique_ptr<Rec> back = l.Extract(0);
    EXPECT_EQ(back.get(), y);
    EXPECT_EQ(Tags(l), "x");
}

TEST(StrHashMap, MissingKeyGivesZeroAndKeysAreExact) {
    common::TStrHashMap m(16);
    EXPECT_EQ(m.ValueOf("010101001"), 0);
    m.Add("010101001", 3);
    m.Add("010101001", 4); // Add on an existing key replaces
    m.Add("工程", 9);
    EXPECT_EQ(m.ValueOf("010101001"), 4);
    EXPECT_EQ(m.ValueOf("工程"), 9);
    EXPECT_EQ(m.Count(), 2);
    EXPECT_FALSE(m.Modify("absent", 1));
    EXPECT_FALSE(m.Contains("absent"));
    EXPECT_TRUE(m.Modify("工程", 10));
    EXPECT_EQ(m.ValueOf("工程"), 10);
    m.Add("abc", 1);
    EXPECT_EQ(m.ValueOf("ABC"), 0); // case matters by default
    EXPECT_TRUE(m.Remove("abc"));
    EXPECT_FALSE(m.Remove("abc"));
    std::int64_t v = -5;
    EXPECT_FALSE(m.TryGetValue("abc", v));
    // A failed lookup leaves the output variable alone, so a caller can preset its default.
    EXPECT_EQ(v, -5);
}

TEST(StrHashMap, CaseInsensitiveMapFoldsAsciiOnly) {
    common::TStrHashMap m(16, false);
    m.Add("Rgf", 1);
    EXPECT_EQ(m.ValueOf("RGF"), 1);
    EXPECT_EQ(m.ValueOf("rgf"), 1);
    m.Add("ä", 2);
    // Only A to Z are folded, so the two spellings of this letter stay different keys.
    EXPECT_EQ(m.ValueOf("Ä"), 0);
}

TEST(StrStrHashMap, MissingKeyGivesEmptyText) {
    common::TStrStrHashMap m;
    EXPECT_EQ(m.ValueOf("none"), "");
    m.Add("k", "值");
    m.Add("", "empty key is a key");
    EXPECT_EQ(m.ValueOf("k"), "值");
    EXPECT_EQ(m.ValueOf(""), "empty key is a key");
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.ValueOf("k"), "");
}

TEST(StrObjHashMap, MissingKeyGivesNull) {
    Rec r{1, "r"};
    common::TStrObjHashMap<Rec> m;
    EXPECT_EQ(m.ValueOf("r"), nullptr);
    m.Add("r", &r);
    EXPECT_EQ(m.ValueOf("r"), &r);
}
