// Kind captions, codes of direct-entry rows, bill-code serials and the code cells of a row.
#include "tree/BQCodeRules.h"
#include "BillFixture.h"

using namespace quantor;
using treetest::ItemSpec;
using treetest::TreeOf;

namespace {

// The caption comes back through the last argument. The direct flag wins over the kind: kinds 5,
// 3, 0 and 9 all read 直接条目 when it is set. Without it, kinds 0, 9 and -1 have no caption and the
// caller's text stays as it was.
TEST(KindCaptionTest, CaptionByKindResourceTypeAndDirectFlag) {
    struct Case {
        int kind, resType;
        bool direct;
        const char* caption;
    };
    // The resource type is varied for kinds 6 and 8: 10 gives 主材, 34 gives 设备, and the other
    // values tried (0 and 11) fall back to 材料.
    const Case cases[] = {
        {1, 0, false, "分部"},     {2, 0, false, "分部"},    {3, 0, false, "清单"},
        {4, 0, false, "工程内容"}, {5, 0, false, "定额"},    {7, 0, false, "定额"},
        {6, 10, false, "主材"},    {6, 34, false, "设备"},   {6, 0, false, "材料"},
        {8, 10, false, "主材"},    {8, 34, false, "设备"},   {8, 11, false, "材料"},
        {5, 10, true, "直接条目"}, {3, 0, true, "直接条目"}, {0, 0, true, "直接条目"},
        {9, 0, true, "直接条目"},  {0, 0, false, "kept"},    {9, 0, false, "kept"},
        {-1, 0, false, "kept"},
    };
    for (const Case& c : cases) {
        // Seeded afresh for each case, so a kind without a caption shows up as the untouched text
        // and not as the caption of the case before.
        std::string text = "kept";
        KindCaption(c.kind, c.resType, c.direct, text);
        EXPECT_EQ(text, c.caption) << "kind " << c.kind << " type " << c.resType << " direct " << c.direct;
    }
}

// root
//   D1 (1)
//     B1 (3) UBZJF000007
//       R1 (5) URZJF000002
//       C1 (4)
//         R2 (5) URZJF12AB
//     B2 (3) UBZJFX1
//   D2 (1)
//     B3 (3) 010101001
//       R3 (5) URZJF000010
//         X (5) URZJF000099   under a norm item of the same kind: not searched
std::unique_ptr<iodata::TIoMemTree> DirectTree() {
    // Each row is id, parent id, kind and code, with a parent listed before its children. The
    // numbers are picked so that a wrong search gives a wrong maximum: counting row 11 would make
    // the next norm code 100 instead of 11.
    return TreeOf({
        {"1", "0", 0, ""},
        {"2", "1", 1, "D1"},
        {"3", "2", 3, "UBZJF000007"},
        {"4", "3", 5, "URZJF000002"},
        {"5", "3", 4, ""},
        {"6", "5", 5, "URZJF12AB"},
        {"7", "2", 3, "UBZJFX1"},
        {"8", "1", 1, "D2"},
        {"9", "8", 3, "010101001"},
        {"10", "9", 5, "URZJF000010"},
        {"11", "10", 5, "URZJF000099"},
    });
}

TEST(NewDirectCodeTest, NextNumberAfterThePrefixOfTheKind) {
    auto tree = DirectTree();
    auto empty = TreeOf({{"1", "0", 0, ""}});
    struct Case {
        const iodata::TIoMemTree* tree;
        int kind;
        const char* code;
    };
    // Kind 3 finds 7 in UBZJF000007 and goes on with 8; UBZJFX1 and 010101001 do not count. Kind 5
    // takes the highest of 2 and 10, so 11. Kind 1 gets no code at all, kind 4 a number without
    // prefix, and a null tree counts like an empty one.
    const Case cases[] = {
        {tree.get(), 3, "UBZJF000008"},  {tree.get(), 5, "URZJF000011"},  {tree.get(), 1, ""},
        {empty.get(), 3, "UBZJF000001"}, {empty.get(), 5, "URZJF000001"}, {nullptr, 3, "UBZJF000001"},
        {empty.get(), 4, "000001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewDirectCode(c.tree, c.kind), c.code) << "kind " << c.kind;
}

TEST(NewDirectCodeTest, CodesWithLettersCountZeroAndOtherKindsAreUnprefixed) {
    auto lettersOnly = TreeOf({{"1", "0", 0, ""}, {"2", "1", 3, "UBZJFABC"}});
    EXPECT_EQ(NewDirectCode(lettersOnly.get(), 3), "UBZJF000001");
    // Kind 6 has no prefix, so the whole code is read as the number: 41 counts, x9 does not, and
    // 42 is padded to six digits.
    auto plain = TreeOf({{"1", "0", 0, ""}, {"2", "1", 1, ""}, {"3", "2", 6, "41"}, {"4", "2", 6, "x9"}});
    EXPECT_EQ(NewDirectCode(plain.get(), 6), "000042");
    auto wide = TreeOf({{"1", "0", 0, ""}, {"2", "1", 3, "UBZJF1234567"}});
    EXPECT_EQ(NewDirectCode(wide.get(), 3), "UBZJF1234568") << "six digits at least, not at most";
}

// The walk goes down through nodes of a lower kind and stops at a node of the wanted kind. For
// kind 5 it passes C1 (kind 4) to reach row 6, but does not look under row 10, so row 11 is
// missing. Comparing whole vectors also pins the visiting order.
TEST(ForEachNodeOfKindTest, SearchesBelowLowerKindsOnly) {
    auto tree = DirectTree();
    std::vector<std::string> seen;
    ForEachNodeOfKind(*tree, 5, [&](iodata::TIoMemNode& n) { seen.push_back(n.ID()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"4", "6", "10"}));
    seen.clear();
    ForEachNodeOfKind(*tree, 1, [&](iodata::TIoMemNode& n) { seen.push_back(n.ID()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "8"}));
}

TEST(NextBqCodeSeqTest, SerialsOfTheLibraryCodeOverTheWholeTree) {
    // The last two values of a row are its library code and serial. Rows 3 and 7 share a library
    // code in different divisions, and row 7 lies one level deeper, so a search limited to one
    // division would miss a serial.
    auto tree = TreeOf({
        {"1", "0", 0, ""},
        {"2", "1", 1, "D1"},
        {"3", "2", 3, "010101001001", "010101001", 1},
        {"4", "2", 3, "010101002001", "010101002", 7},
        {"5", "1", 1, "D2"},
        {"6", "5", 2, "D2a"},
        {"7", "6", 3, "010101001004", "010101001", 4},
        {"8", "7", 5, "x", "010101001", 30}, // a norm item is not a bill item
    });
    struct Case {
        const char* code;
        int kind;
        int next;
    };
    // The result is the highest serial with the same library code and kind, plus one: 010101001
    // has 1 and 4, so 5. Row 8 with serial 30 counts for kind 5 alone and gives 31. 01010100 is
    // merely the start of a stored code and matches nothing, so it begins at 1.
    const Case cases[] = {
        {"010101001", 3, 5}, {"010101002", 3, 8},  {"010101003", 3, 1},
        {"01010100", 3, 1},  {"010101001", 5, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextBqCodeSeq(tree.get(), c.code, c.kind), c.next) << c.code << " kind " << c.kind;
    EXPECT_EQ(NextBqCodeSeq(nullptr, "010101001", 3), 1);
}

TEST(CodeCellsTest, WhatTheCodeCellsShow) {
    struct Case {
        int kind;
        const char* code;
        int serial;
        bool showSerial, zeroPrefix;
        const char* shown;
        bool setsDefSeq, setsSerial;
        const char* serialCell;
    };
    // A positive serial is added with at least three digits: 1 gives 001, 1234 stays whole. Zero
    // or a negative serial adds nothing, yet the serial cell is still set, to empty text. The zero
    // switch drops a leading "00" from bill items, so 00123 becomes 123 while 0123 keeps its
    // single zero. Kinds 1 and 5 get DefSeq but neither a serial nor the zero removal.
    const Case cases[] = {
        {3, "010101001", 1, true, false, "010101001001", true, true, "1"},
        {3, "010101001", 12, true, false, "010101001012", true, true, "12"},
        {3, "010101001", 1234, true, false, "0101010011234", true, true, "1234"},
        {3, "010101001", 0, true, false, "010101001", true, true, ""},
        {3, "010101001", -3, true, false, "010101001", true, true, ""},
        {3, "010101001", 5, false, false, "010101001", false, false, ""},
        {3, "00123", 2, true, true, "123002", true, true, "2"},
        {3, "00123", 0, false, true, "123", false, false, ""},
        {3, "0123", 0, false, true, "0123", false, false, ""},
        {3, "00123", 0, false, false, "00123", false, false, ""},
        {1, "00123", 5, true, true, "00123", true, false, ""},
        {5, "A1-1", 5, true, false, "A1-1", true, false, ""},
    };
    for (const Case& c : cases) {
        iodata::TBQItem item;
        item.Kind = c.kind;
        item.Code = c.code;
        item.CodeSeq = c.serial;
        // A value none of the serials has, so a DefSeq cell filled from the serial by mistake
        // would fail.
        item.DefSeq = "7";
        const TCodeCells cells = CodeCellsOf(item, c.showSerial, c.zeroPrefix, "单位工程");
        EXPECT_EQ(cells.Code, c.shown) << c.code << "/" << c.serial;
        EXPECT_EQ(cells.SetDefSeq, c.setsDefSeq) << c.code << "/" << c.serial;
        // DefSeq has a meaning only when its flag is set; without the flag the caller leaves that
        // cell alone, so its content is not checked.
        if (cells.SetDefSeq) {
            EXPECT_EQ(cells.DefSeq, "7");
        }
        EXPECT_EQ(cells.SetCodeSeq, c.setsSerial) << c.code << "/" << c.serial;
        EXPECT_EQ(cells.CodeSeq, c.serialCell) << c.code << "/" << c.serial;
    }
    // An item left at its default kind stands for the root: the caption passed in replaces its
    // code, and neither flag is set even though both switches are on.
    iodata::TBQItem root;
    root.Code = "ignored";
    root.DefSeq = "x";
    const TCodeCells cells = CodeCellsOf(root, true, true, "单位工程");
    EXPECT_EQ(cells.Code, "单位工程");
    EXPECT_FALSE(cells.SetDefSeq);
    EXPECT_FALSE(cells.SetCodeSeq);
}

// A bill item from the library keeps the edition's zeros ("00" + code), one from a standard
// template its code with the serial: both show the library code and the row's serial once.
TEST(CodeCellsTest, OneDisplayCodeForLibraryAndTemplateBillItems) {
    // Exactly three digits after the library code are taken as a serial and replaced by the row's
    // own: 010101001001 with serial 2 shows 010101001002, with serial 0 just 010101001. Three
    // letters or a single digit stay and the serial follows them. With the serial switch off the
    // stored serial is left in place. An empty library code gives nothing to compare with, so the
    // code is kept whole.
    struct Case {
        const char* code;
        const char* libCode;
        int serial;
        bool showSerial, zeroPrefix;
        const char* shown;
    } cases[] = {
        {"00010103001", "010103001", 1, true, true, "010103001001"},
        {"010101001001", "010101001", 1, true, true, "010101001001"},
        {"010101001001", "010101001", 2, true, true, "010101001002"},
        {"00010101001001", "010101001", 3, true, true, "010101001003"},
        {"010101001001", "010101001", 0, true, true, "010101001"},
        {"010101001001", "010101001", 1, false, true, "010101001001"},
        {"0101010011", "010101001", 1, true, true, "0101010011001"}, // one digit more is not a serial
        {"010101001ABC", "010101001", 1, true, true, "010101001ABC001"},
        {"UBZJF000001", "", 1, true, true, "UBZJF000001001"},
    };
    for (const Case& c : cases) {
        iodata::TBQItem item;
        item.Kind = 3;
        item.Code = c.code;
        item.LibCode = c.libCode;
        item.CodeSeq = c.serial;
        // Both functions are held to the same expected text, so the code cell and the display code
        // cannot drift apart.
        EXPECT_EQ(DisplayCode(item, c.showSerial, c.zeroPrefix), c.shown) << c.code << "/" << c.serial;
        EXPECT_EQ(CodeCellsOf(item, c.showSerial, c.zeroPrefix, "R").Code, c.shown) << c.code;
    }
    // A norm item is shown as stored: its leading zeros stay and its serial is not added, although
    // both switches are on.
    iodata::TBQItem ration;
    ration.Kind = 5;
    ration.Code = "00A1-1";
    ration.CodeSeq = 4;
    EXPECT_EQ(DisplayCode(ration, true, true), "00A1-1");
}

} // namespace
