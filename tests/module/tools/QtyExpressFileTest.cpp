// Quantity-expression files: the offered name stays in its folder whatever the item's code
// holds; a written list reads back whole; a damaged, truncated or missing file is refused with
// a message and leaves the list as it was.
#include "tools/QtyExpressFile.h"
#include "iodata/BQStreams.h"
#include "rtl/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(QtyExpressFile, TheOfferedNameCannotLeaveItsFolder) {
    // Each run of two or more dots becomes one underscore, and so does each separator, colon or
    // control character; a single dot stays. "../../etc/x" thus gives _ _ _ _ etc _ x, and "a...b"
    // gives a_b. An empty code leaves just the suffix.
    const struct {
        const char* code;
        const char* name;
    } cases[] = {
        {"010101001001", "010101001001工程量表达式"},
        {"../../etc/x", "____etc_x工程量表达式"},
        {"..\\..\\boot", "____boot工程量表达式"},
        {"/abs", "_abs工程量表达式"},
        {"a...b", "a_b工程量表达式"},
        {"A1-1.5", "A1-1.5工程量表达式"},
        {"c:x\n", "c_x_工程量表达式"},
        {"", "工程量表达式"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string name = quantor::ExpressFileName(c.code);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find('\\'), std::string::npos);
        EXPECT_EQ(name.find(".."), std::string::npos);
    }
}

class QtyExpressFileRW : public ::testing::Test {
protected:
    // The three expressions give 12, 5 and 10, the 27 expected after reading back. A failed ASSERT
    // here skips the test body, so no test runs without a written file.
    void SetUp() override {
        for (const char* e : {"3*4", "2.5*(1+1)", "10"})
            list.Add(e);
        ASSERT_TRUE(list.Calc());
        path = dir.File("sheet.QEXS");
        std::string error;
        ASSERT_TRUE(quantor::WriteExpressFile(path, list, error)) << error;
    }
    void WriteRaw(const std::string& bytes) {
        // Binary mode keeps the bytes exactly as given, and the temporary stream closes at the end
        // of the statement, so the file is complete before it is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    testsupport::TempDir dir;
    iodata::TBQExpressStream list;
    std::string path;
};

TEST_F(QtyExpressFileRW, AWrittenListReadsBackWhole) {
    iodata::TBQExpressStream read;
    std::string error;
    ASSERT_TRUE(quantor::ReadExpressFile(path, read, error)) << error;
    EXPECT_EQ(read, list);
    EXPECT_DOUBLE_EQ(read.Total(), 27);
}

TEST_F(QtyExpressFileRW, DamagedTruncatedOrMissingFilesAreRefusedWithAMessage) {
    const std::string whole = rtl::ReadFileBytes(path);
    std::string huge = whole;
    huge[0] = '\x7F'; // an expression count far beyond the bytes that follow
    // Four equal bytes read the same in either byte order: 0x7F7F7F7F, or 2139062143, which is
    // still positive as a signed number.
    huge[1] = huge[2] = huge[3] = '\x7F';
    // In turn: three bytes short, one byte too many, the oversized count, and a single byte that
    // cannot even hold the four-byte count.
    const std::string cases[] = {whole.substr(0, whole.size() - 3), whole + "x", huge,
                                 std::string("\x01", 1)};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        WriteRaw(bytes);
        iodata::TBQExpressStream kept;
        // The list starts with an entry so that a reader which clears or partly fills it before
        // finding the damage would fail the comparison with the copy.
        kept.Add("7");
        const iodata::TBQExpressStream before = kept;
        std::string error;
        EXPECT_FALSE(quantor::ReadExpressFile(path, kept, error));
        EXPECT_NE(error.find("工程量表达式文件已损坏"), std::string::npos) << error;
        EXPECT_EQ(kept, before);
    }
    iodata::TBQExpressStream none;
    std::string error;
    EXPECT_FALSE(quantor::ReadExpressFile(dir.File("missing.QEXS"), none, error));
    // A missing file gets a message that names it, unlike the damage message above.
    EXPECT_NE(error.find("missing.QEXS"), std::string::npos);
}

} // namespace
