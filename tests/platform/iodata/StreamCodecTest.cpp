/*
 * Pins down the byte forms of an item's streams and of the whole item record, along with the
 * calculations made on their data. A table of cases encodes one filled item's streams, then feeds
 * them back whole, cut short, extended or with a changed header; a refused decode must throw
 * EPlatformError and leave its target alone. Other tests build bytes by hand to fix field offsets
 * and to keep older layouts readable. The rest check expression evaluation, cost sums, fee bases
 * and the merging of resource usages with worked numbers.
 */
#include "IoTestData.h"
#include "iodata/BQStreams.h"
#include "iodata/IoCodec.h"
#include "iodata/Tabletypes.h"
#include "rtl/Error.h"
#include "rtl/Streams.h"

#include <gtest/gtest.h>

#include <functional>

using namespace iodata;

namespace {

// Encoded bytes of each stream kind, with a decoder that loads into a pre-filled target and
// reports whether the target kept its value when decoding failed.
struct StreamCase {
    // Not only a label for traces: the version test compares it with "expressions" to find the
    // version's offset, so renaming that case means changing the test too.
    const char* name;
    std::function<std::string()> encode;
    // Decodes into a target holding `encode()`'s value; true when the target is unchanged
    // (a failing decode must not touch it) or decoding succeeded and gave back the value.
    std::function<bool(std::string_view, bool& threw)> decodeKeeps;
};

// Wraps a maker of stream values as a case. The maker runs anew for the encoding, the target and
// the final comparison, so it must return equal values each time.
template <typename T> StreamCase Case(const char* name, std::function<T()> make) {
    return {name, [make] { return make().ToBytes(); },
            [make](std::string_view bytes, bool& threw) {
                T target = make();
                threw = false;
                try {
                    // Only EPlatformError counts as a refusal; an exception of another type leaves
                    // the lambda and fails the test.
                    target.FromBytes(bytes);
                } catch (const rtl::EPlatformError&) {
                    threw = true;
                }
                return target == make();
            }};
}

// Gives an item with fixed IDs and the same fill number on each call, which the repeated calls
// made by the cases rely on.
TBQItem FilledItem() {
    TBQItem it;
    it.ID = "17";
    it.ParentID = "3";
    it.Seq = 4;
    iodatatest::FillItem(it, 5);
    return it;
}

std::vector<StreamCase> AllCases() {
    return {
        Case<TCostCalcStream>("cost record", [] { return FilledItem().CostCalc(); }),
        Case<TBQResUsageStream>("resource usage", [] { return FilledItem().ResUsage(); }),
        Case<TBQOrgResUsageStream>("unadjusted usage", [] { return FilledItem().OrgResUsage(); }),
        Case<TBQRatAddiFeeStream>("additional fees", [] { return FilledItem().RatAddiFee(); }),
        Case<TBQExpressStream>("expressions", [] { return FilledItem().Express(); }),
        Case<TBqAttrStream>("characteristics", [] { return FilledItem().Attrs(); }),
        Case<TBqContentStream>("contents", [] { return FilledItem().Contents(); }),
        Case<TBqContentStream>("ticked contents",
                               [] {
                                   TBqContentStream s = FilledItem().Contents();
                                   // Ticking index 1 needs at least two entries from the fill. It
                                   // switches the list to its second layout, so both layouts go
                                   // through the shared tests.
                                   s.SetChecked(1, true);
                                   return s;
                               }),
        Case<TBqRelationStream>("relations", [] { return FilledItem().Relations(); }),
        Case<TBQConvListStream>("conversions", [] { return FilledItem().ConvList(); }),
        Case<TBQRatBasePriceStream>("base price", [] { return FilledItem().BasePrice(); }),
    };
}

} // namespace

TEST(IoStreams, EveryStreamRoundTripsAndRefusesEveryTruncation) {
    for (auto& c : AllCases()) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.encode();
        bool threw;
        EXPECT_TRUE(c.decodeKeeps(bytes, threw));
        EXPECT_FALSE(threw);
        // Tries each proper prefix, from no bytes to one byte short, so a cut inside a number, a
        // length or a text is covered alike.
        for (std::size_t len = 0; len < bytes.size(); ++len) {
            EXPECT_TRUE(c.decodeKeeps(std::string_view(bytes).substr(0, len), threw)) << "prefix " << len;
            EXPECT_TRUE(threw) << "prefix " << len;
        }
        // The decoder must use up its input: one extra byte after a complete value is an error,
        // not something to ignore.
        EXPECT_TRUE(c.decodeKeeps(bytes + "x", threw));
        EXPECT_TRUE(threw) << "trailing byte accepted";
    }
}

TEST(IoStreams, WrongTagOrVersionIsRefused) {
    for (auto& c : AllCases()) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.encode();
        bool threw;
        std::string badTag = bytes;
        // Flipping one bit always changes the first byte. The expression list has no tag, so there
        // the same flip turns version 0 into 32, which must be refused as well.
        badTag[0] ^= 0x20;
        EXPECT_TRUE(c.decodeKeeps(badTag, threw));
        EXPECT_TRUE(threw);
        // The version follows the tag (expressions: it comes first).
        std::string badVersion = bytes;
        std::size_t at = std::string_view(c.name) == "expressions" ? 0 : 4;
        // Sets the low byte of the version, making it 9, which none of these decoders accepts.
        badVersion[at] = 9;
        EXPECT_TRUE(c.decodeKeeps(badVersion, threw));
        EXPECT_TRUE(threw);
    }
}

TEST(IoStreams, LengthOrCountPastTheEndIsRefusedWithoutHugeAllocation) {
    // A content list: tag, version, count, then length-prefixed names.
    TBqContentStream s;
    s.Add("abc");
    std::string bytes = s.ToBytes();
    // For the single entry "abc" the tag is at 0, the version at 4, the count at 8, the name's
    // length at 12 and its text at 16. Each case overwrites one of the last two numbers.
    struct {
        const char* what;
        std::size_t offset;
        std::int32_t value;
    } cases[] = {{"count past end", 8, 0x7FFFFFFF},
                 {"negative count", 8, -1},
                 {"length past end", 12, 1000},
                 {"negative length", 12, -5}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = bytes;
        // Writes the value low byte first, as the format stores it: 1000 becomes E8 03 00 00, and
        // -1 becomes four FF bytes.
        for (int i = 0; i < 4; ++i)
            bad[c.offset + static_cast<std::size_t>(i)] = static_cast<char>((c.value >> (8 * i)) & 0xFF);
        TBqContentStream target;
        // The entry must survive the refusal, which shows that the decoder does not clear its
        // target before the input has proved valid.
        target.Add("keep");
        EXPECT_THROW(target.FromBytes(bad), rtl::EPlatformError);
        ASSERT_EQ(target.GetCount(), 1u);
        EXPECT_EQ(target.Items[0], "keep");
    }
}

TEST(IoStreams, WorkContentTicksKeepTheNamesOnlyLayoutUntilOneIsTicked) {
    TBqContentStream s;
    s.Add("挖土");
    s.Add("运土");
    const std::string plain = s.ToBytes();
    EXPECT_EQ(plain.substr(4, 4), std::string("\x01\0\0\0", 4)) << "version 1 while nothing is ticked";
    s.SetChecked(1, true);
    const std::string ticked = s.ToBytes();
    EXPECT_EQ(ticked.substr(4, 4), std::string("\x02\0\0\0", 4));
    // The ticked layout adds one flag byte per entry, here two, after the names.
    EXPECT_EQ(ticked.size(), plain.size() + 2);
    TBqContentStream back;
    back.FromBytes(ticked);
    EXPECT_FALSE(back.Checked(0));
    EXPECT_TRUE(back.Checked(1));
    EXPECT_EQ(back, s);
    // Loads over a list that has a tick: reading the names-only layout must clear it, not keep the
    // old flags.
    back.FromBytes(plain);
    EXPECT_FALSE(back.AnyChecked());
    // A version-2 list with no tick is not one a writer makes; a flag other than 0 and 1 neither.
    std::string untidy = ticked;
    // The last byte is the flag of the second entry, the only one ticked. Zero leaves a version 2
    // list without ticks, so a given list has one valid encoding.
    untidy.back() = 0;
    EXPECT_THROW(back.FromBytes(untidy), rtl::EPlatformError);
    untidy.back() = 2;
    EXPECT_THROW(back.FromBytes(untidy), rtl::EPlatformError);
    EXPECT_THROW(back.FromBytes(ticked.substr(0, ticked.size() - 1)), rtl::EPlatformError);
    // Deleting an entry takes its tick along.
    ASSERT_TRUE(s.Delete(0));
    // The ticked entry has moved from index 1 to 0. One entry is left, so setting index 5 below is
    // out of range and reports false.
    EXPECT_TRUE(s.Checked(0));
    EXPECT_FALSE(s.SetChecked(5, true));
}

TEST(IoStreams, DeepFeeTreeIsRefused) {
    TCostCalcStream c;
    TCalcNode* n = c.CalcTree.AddTop("L0");
    // Each step goes down to the new child, giving a chain of 100 levels, L0 to L99. Encoding it
    // works; the depth limit is applied on reading.
    for (int i = 1; i < 100; ++i)
        n = n->AddChild("L" + std::to_string(i));
    TCostCalcStream target;
    EXPECT_THROW(target.FromBytes(c.ToBytes()), rtl::EPlatformError);
    EXPECT_TRUE(target.CalcTree.Empty());
}

TEST(IoStreams, ExpressionListFileLayoutIsVersionZeroCountThenItems) {
    TBQExpressStream s;
    s.Add("1+2").Value = 3;
    std::string b = s.ToBytes();
    // Reads the list with the plain reader instead of its own decoder, so a layout change made in
    // both encoder and decoder still fails here.
    TByteReader r(b);
    EXPECT_EQ(r.Int32(), 0);
    EXPECT_EQ(r.Int32(), 1);
    TBQExpressItem item;
    item.Decode(r);
    EXPECT_EQ(item.Express, "1+2");
    EXPECT_TRUE(r.AtEnd());
}

TEST(IoItemRecord, RecordRoundTripsExactlyAndConsumesOnlyItsBytes) {
    TBQItem it = FilledItem();
    rtl::TMemoryStream ms;
    it.SaveToStream(ms);
    // Stands for whatever follows the record in a longer stream. Reading one byte too many or too
    // few would garble it.
    std::int32_t marker = 0x12345678;
    ms.WriteBuffer(&marker, 4);
    ms.SetPosition(0);
    TBQItem back;
    back.LoadFromStream(ms);
    EXPECT_TRUE(back.SameData(it));
    std::int32_t after = 0;
    ms.ReadBuffer(&after, 4);
    EXPECT_EQ(after, marker);
}

TEST(IoItemRecord, TruncatedRecordLeavesItemAndPositionUnchanged) {
    std::string bytes = FilledItem().ToBytes();
    // Samples cuts at the start, in the middle and one byte before the end. In each the stream
    // must return to position 0, so the caller can try something else.
    for (std::size_t len :
         {std::size_t{0}, std::size_t{3}, std::size_t{8}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(len);
        rtl::TMemoryStream ms(bytes.substr(0, len));
        TBQItem target;
        target.ID = "keep";
        EXPECT_THROW(target.LoadFromStream(ms), rtl::EPlatformError);
        EXPECT_EQ(target.ID, "keep");
        EXPECT_EQ(ms.Position(), 0);
    }
}

TEST(IoItemRecord, CorruptStreamInsideRecordIsRefused) {
    TBQItem it = FilledItem();
    std::string bytes = it.ToBytes();
    // Damage the cost record's tag inside the record.
    auto at = bytes.find("COST");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    TBQItem target;
    EXPECT_THROW(target.FromBytes(bytes), rtl::EPlatformError);
    EXPECT_TRUE(target.ID.empty());
}

TEST(IoExpressions, Evaluation) {
    // Powers group from the right: 2^3^2 is 2^9 = 512, not 8^2 = 64. Bracketed notes are skipped,
    // so 2*[长]3*[宽]4 is 2*3*4 = 24, and full-width digits and signs count as plain ones. Division
    // by zero and unfinished input fail.
    struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"", true, 0},          {"1+2*3", true, 7},          {"(1+2)*3", true, 9},
        {"2^3^2", true, 512},   {"-3+5", true, 2},           {"10/4", true, 2.5},
        {"1.5e2", true, 150},   {"2*[长]3*[宽]4", true, 24}, {"（１＋２）×３", true, 9},
        {"3【注】+1", true, 4}, {"1/0", false, 0},           {"1+", false, 0},
        {"(1+2", false, 0},     {"2*[unclosed", false, 0},   {"abc", false, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        EXPECT_EQ(EvalExpression(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
}

TEST(IoCostCalc, CostValueTakesFeeTreeFirstThenThePricingSet) {
    TCostCalcStream c;
    c.Labour = 1;
    c.NormLabour = 2;
    c.ManageFee = 3;
    c.Provisional = 4;
    // The flag chooses between the two labour figures: false gives Labour, 1, and true gives
    // NormLabour, 2. An unknown code gives 0, not an error.
    EXPECT_EQ(c.GetCostValue("RGF", false), 1);
    EXPECT_EQ(c.GetCostValue("RGF", true), 2);
    EXPECT_EQ(c.GetCostValue("GLF", true), 3);
    EXPECT_EQ(c.GetCostValue("ZGJ", false), 4);
    EXPECT_EQ(c.GetCostValue("XYZ", false), 0);
    // The node sits below another one, so the search must go down the tree. Once found, its 9 wins
    // over the ManageFee of 3.
    c.CalcTree.AddTop("HJ")->AddChild("GLF")->Value = 9;
    EXPECT_EQ(c.GetCostValue("GLF", false), 9);
    EXPECT_EQ(c.CalcTree.GetTotalByCode("GLF"), 9);
    EXPECT_EQ(c.CalcTree.GetTotalByCode("NONE"), 0);
}

TEST(IoCostCalc, SumRoundsEachScaledComponent) {
    TCostCalcStream parent, child;
    parent.Labour = 1;
    child.Labour = 0.333;
    child.Machine = 0.126;
    child.RationPrice = 50; // not a cost component
    auto round2 = [](double v) { return std::round(v * 100) / 100; };
    // Each component is scaled, rounded and then added: 0.333*3 = 0.999 rounds to 1.00, making
    // Labour 2.0, and 0.126*3 = 0.378 rounds to 0.38. Rounding before scaling would give 1.99 and
    // 0.39.
    SumCostCalc(parent, child, 3, round2);
    EXPECT_DOUBLE_EQ(parent.Labour, 2.0);
    EXPECT_DOUBLE_EQ(parent.Machine, 0.38);
    EXPECT_EQ(parent.RationPrice, 0);
}

TEST(IoAddiFee, CalcChoosesItsBase) {
    struct {
        const char* code;
        int kind, baseKind;
        double expectLabour;
    } cases[] = {{"ZJF-1", 0, 0, 100 * 0.1 * 0.5},
                 {"ZJF-1", 1, 0, 200 * 0.1 * 0.5},
                 {"ZJF-0", 0, 0, 40 * 0.1 * 0.5},
                 {"ZJF-2", 0, 1, 40 * 0.1 * 0.5}};
    for (auto& c : cases) {
        TBQRatAddiFeeItem f;
        f.Code = c.code;
        f.Kind = c.kind;
        f.BaseKind = c.baseKind;
        f.Rate = 10;
        f.LabourRate = 50;
        // Both rates are percentages. With 10 and 50, a base of 100 gives a labour amount of 5, a
        // base of 200 gives 10 and a base of 40 gives 2. Kind 1 takes the second argument; code
        // ZJF-0 or base kind 1 takes the third.
        f.Calc(100, 200, 40);
        EXPECT_DOUBLE_EQ(f.LabourAmount, c.expectLabour) << c.code << " kind " << c.kind;
    }
}

TEST(IoRecords, RecordSizesAndZeroTest) {
    // A field added, removed or resized in this record is likely to show up here as a changed
    // size.
    EXPECT_EQ(sizeof(TRatCostRec), 216u);
    EXPECT_TRUE(IsZero(0.0));
    // The tolerance lies between these two values: 1e-13 counts as zero, 1e-9 does not.
    EXPECT_TRUE(IsZero(1e-13));
    EXPECT_FALSE(IsZero(1e-9));
    TRatInfoRec r{"A1-1", "挖土", ""};
    TRatInfoRecArray a{r};
    EXPECT_EQ(a[0].Code, "A1-1");
}

// Files written before the unadjusted usage kept related norm items and the conversion list
// kept its types, added norm items and name texts still open, with those fields empty.
TEST(IoStreams, TheFirstVersionOfTheUnadjustedUsageAndTheConversionListStillReads) {
    // Written by hand, because the current encoder no longer produces this layout: tag, version 1,
    // count, then ID, code and usage.
    TByteWriter usage;
    usage.Raw("OUSE");
    usage.Int32(1);
    usage.Int32(1);
    usage.Str("res0");
    usage.Str("C0");
    usage.Double(0.75);
    TBQOrgResUsageStream org;
    org.FromBytes(usage.Bytes());
    ASSERT_EQ(org.Items.size(), 1u);
    EXPECT_EQ(org.Items[0].Code, "C0");
    EXPECT_DOUBLE_EQ(org.Items[0].Usage, 0.75);
    EXPECT_TRUE(org.Items[0].LinkID.empty());

    TByteWriter conv;
    conv.Raw("CONV");
    conv.Int32(1);
    conv.Int32(1);
    conv.Str("H1");
    conv.Str("换算");
    conv.Double(1.1);
    conv.Str("t");
    TBQConvListStream list;
    list.FromBytes(conv.Bytes());
    ASSERT_EQ(list.Items.size(), 1u);
    EXPECT_EQ(list.Items[0].Text, "t");
    // Fields the old layout lacks must come out as their defaults, not as leftovers or a read
    // error.
    EXPECT_EQ(list.Items[0].Type, 0);
    EXPECT_TRUE(list.Items[0].AddedRations.empty());
    EXPECT_TRUE(list.NameText.empty());
    // Written again, it is the latest version and reads back the same.
    TBQConvListStream again;
    again.FromBytes(list.ToBytes());
    EXPECT_EQ(again, list);
}

TEST(IoStreams, DuplicateUsagesMergeAndCarryTheirProductionAndRelation) {
    TBQResUsageStream s;
    s.Add("1", 2, "A").ProductionQty = 0.5;
    s.Add("2", 1, "B");
    // The reference points into the list and is used only until CombinUsage, which removes this
    // entry.
    auto& dup = s.Add("", 3, "A");
    dup.LinkID = "9";
    dup.ProductionCode = "P1";
    dup.ProductionQty = 1.5;
    // Returns the number of entries merged away. The two A entries become one at the first one's
    // place: usage 2+3 = 5, production 0.5+1.5 = 2. The relation and production code come from the
    // later entry, while the first keeps its resource ID.
    EXPECT_EQ(s.CombinUsage(), 1);
    ASSERT_EQ(s.Items.size(), 2u);
    EXPECT_DOUBLE_EQ(s.Items[0].Usage, 5);
    EXPECT_DOUBLE_EQ(s.Items[0].ProductionQty, 2);
    EXPECT_EQ(s.Items[0].LinkID, "9");
    EXPECT_EQ(s.Items[0].ProductionCode, "P1");
    EXPECT_EQ(s.Items[0].ResID, "1");
    EXPECT_EQ(s.CombinUsage(), 0);

    // The production of A moves to B.
    EXPECT_TRUE(s.CombinRelationQty("A", "B"));
    EXPECT_DOUBLE_EQ(s.Items[1].ProductionQty, 2);
    EXPECT_EQ(s.Items[1].LinkID, "9");
    EXPECT_TRUE(s.Items[0].LinkID.empty());
    EXPECT_DOUBLE_EQ(s.Items[0].ProductionQty, 0);
    EXPECT_FALSE(s.CombinRelationQty("A", "A"));
    EXPECT_FALSE(s.CombinRelationQty("A", "none"));

    TBQOrgResUsageStream org;
    org.Add("", 1, "A");
    org.Add("", 1, "B");
    EXPECT_TRUE(org.SetRelationRatID("A", "9"));
    EXPECT_FALSE(org.SetRelationRatID("Z", "9"));
    // Setting finds the entry by its code, whereas clearing goes by the related ID and returns how
    // many entries it cleared.
    EXPECT_EQ(org.ClearRelationRatID("9"), 1);
    EXPECT_TRUE(org.Items[0].LinkID.empty());
    EXPECT_EQ(org.ClearRelationRatID(""), 0);
}
