/*
 * Checks how integers and strings are stored in a stream. A string is its byte length, written as
 * an integer, followed by the raw bytes. Reading and writing share one stream position, so the
 * tests rewind before reading back and must read in the order of writing. Input that is too short
 * or has an impossible length throws, and the position afterwards shows how much was consumed.
 */
#include "common/StreamUtils.h"
#include "rtl/Error.h"
#include "rtl/Streams.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using common::IntFromStream;
using common::IntToStream;
using common::StrFromStream;
using common::StrToStream;

TEST(StreamUtils, IntegersAreFourBytesLittleEndianAndRoundTrip) {
    rtl::TMemoryStream m;
    IntToStream(m, 0x01020304);
    // The low byte 04 comes first, whatever the byte order of the machine.
    EXPECT_EQ(m.Bytes(), std::string("\x04\x03\x02\x01", 4));
    for (std::int32_t v : {0, 1, -1, INT_MAX, INT_MIN, 11})
        IntToStream(m, v);
    m.SetPosition(0);
    EXPECT_EQ(IntFromStream(m), 0x01020304);
    for (std::int32_t v : {0, 1, -1, INT_MAX, INT_MIN, 11})
        EXPECT_EQ(IntFromStream(m), v);
    EXPECT_EQ(m.Remaining(), 0);
}

TEST(StreamUtils, StringsReadBackExactlyAsWritten) {
    // The explicit length keeps the bytes after the embedded nul, and 70000 does not fit a 16-bit
    // length.
    const std::string texts[] = {"",
                                 "a",
                                 "分部分项 - 清单",
                                 std::string("nul\0inside", 10),
                                 std::string(70000, 'x'),
                                 "\xff\xfe not UTF-8"};
    rtl::TMemoryStream m;
    for (const std::string& t : texts)
        StrToStream(m, t);
    IntToStream(m, 77); // whatever follows a string is not eaten by it
    m.SetPosition(0);
    for (const std::string& t : texts)
        EXPECT_EQ(StrFromStream(m), t);
    EXPECT_EQ(IntFromStream(m), 77);
}

TEST(StreamUtils, StringHeaderIsTheByteLength) {
    rtl::TMemoryStream m;
    StrToStream(m, "工程"); // two characters, six bytes
    EXPECT_EQ(m.Bytes().substr(0, 4), std::string("\x06\0\0\0", 4));
    // Four header bytes plus six of text.
    EXPECT_EQ(m.Size(), 10);
}

TEST(StreamUtils, TruncatedIntegerIsRefusedWithoutReading) {
    for (std::size_t have = 0; have < 4; ++have) {
        rtl::TMemoryStream m(std::string("\x01\x02\x03", have));
        EXPECT_THROW(IntFromStream(m), rtl::EPlatformError) << have << " bytes";
        // A refused read leaves the position alone, even when one to three bytes were there.
        EXPECT_EQ(m.Position(), 0);
    }
}

TEST(StreamUtils, BadStringLengthsAreRefusedAfterTheHeader) {
    struct Case {
        const char* what;
        std::int32_t length;
        std::string payload;
    };
    const Case cases[] = {
        {"one byte past the end", 5, "abcd"}, {"huge length", INT_MAX, "abc"},
        {"negative length", -1, "abcd"},      {"most negative length", INT_MIN, ""},
        {"length with no payload", 1, ""},
    };
    for (const Case& c : cases) {
        rtl::TMemoryStream m;
        // Header and payload are written separately so that they can disagree.
        IntToStream(m, c.length);
        m.WriteBytes(c.payload);
        m.SetPosition(0);
        EXPECT_THROW(StrFromStream(m), rtl::EPlatformError) << c.what;
        // The header has been consumed, but none of the payload.
        EXPECT_EQ(m.Position(), 4) << c.what;
    }
}

TEST(StreamUtils, StringCutInsideItsHeaderIsRefused) {
    rtl::TMemoryStream m(std::string("\x02\x00", 2));
    EXPECT_THROW(StrFromStream(m), rtl::EPlatformError);
    // Unlike a bad length, a header that is itself cut short consumes nothing.
    EXPECT_EQ(m.Position(), 0);
}

TEST(StreamUtils, StringExactlyFillingTheStreamIsRead) {
    rtl::TMemoryStream m;
    StrToStream(m, "abc");
    m.SetPosition(0);
    // The length 3 equals the bytes left, the largest length that must still be accepted; one more
    // is refused.
    EXPECT_EQ(StrFromStream(m), "abc");
    EXPECT_THROW(StrFromStream(m), rtl::EPlatformError); // nothing left for another
}
