// The spreadsheet import: the rules for quantities, codes and libraries, the records turned
// into rows (ImportDataSetRows), and the whole command through the plug-in's dialog.
#include "../props/PropsFixture.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "memtable/KbmMemTable.h"
#include "rtl/FileIO.h"
#include "support/BillOutline.h"
#include "support/XlsxWriter.h"
#include "tbx/TBX.h"
#include "tools/BQImportRules.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

using propstest::TBillBuilder;
using testsupport::TBillKind;

// ---- the rules

TEST(ImportRules, OnlyPlainNumbersAreQuantities) {
    // An empty cell is a quantity of 0, whereas nullopt marks text that is no quantity, so callers
    // can tell the two apart. Surrounding blanks are accepted; a sign, a thousands separator, a
    // unit, a second point or an exponent makes the whole text invalid instead of being read up to
    // that character.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"12.5", 12.5},          {"", 0.0},
        {" 120 ", 120.0},        {"-3", std::nullopt},
        {"1,200", std::nullopt}, {"12m3", std::nullopt},
        {"1.2.3", std::nullopt}, {"1e3", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(quantor::ImportQuantity(text), expected) << text;
}

TEST(ImportRules, TheSerialIsSplitOffBeforeTheEditionPrefix) {
    struct TCase {
        std::string Code;
        bool Prefix;
        std::string Kept;
        int Serial;
    };
    // With twelve digits the last three are the serial, so 010101001001 gives 010101001 and 1, and
    // only then is 00 put in front. Done the other way round, the code would have fourteen digits
    // and the serial would no longer follow the ninth. A tail that is not numeric, as in X1Y, is
    // dropped without giving a serial, and a code that starts with a letter gets no prefix.
    const std::vector<TCase> cases = {
        {"010101001001", true, "00010101001", 1},   {"010101001", true, "00010101001", 0},
        {"010101001001", false, "010101001", 1},    {"010101001", false, "010101001", 0},
        {"B01001ABC", true, "B01001ABC", 0},        {"010101001X1Y", true, "00010101001", 0},
        {"粤010101001002", false, "粤010101001", 2}};
    for (const TCase& c : cases) {
        const quantor::TImportBillCode split = quantor::SplitImportBillCode(c.Code, c.Prefix);
        EXPECT_EQ(split.Code, c.Kept) << c.Code;
        EXPECT_EQ(split.Serial, c.Serial) << c.Code;
    }
}

TEST(ImportRules, TheLibraryFollowsTheCodesNumber) {
    // The two digits after a leading 00, or after 粤, choose the library, so 0003 and 粤03 lead to
    // the same one. A code without either start, such as 010101001, falls back to the default
    // passed in, as do an empty code and one that is too short.
    const std::vector<std::pair<std::string, std::string>> cases = {{"00010101001", "QDTJ201001"},
                                                                    {"00030101001", "QDAZ201003"},
                                                                    {"粤03AZ001", "QDAZ201003"},
                                                                    {"0004", "QDSZ201004"},
                                                                    {"00050101", "QDYL201005"},
                                                                    {"0106", "DEF"},
                                                                    {"010101001", "DEF"},
                                                                    {"", "DEF"},
                                                                    {"粤9", "DEF"}};
    for (const auto& [code, library] : cases)
        EXPECT_EQ(quantor::LibraryForCode("DEF", code), library) << code;
}

// ---- records into rows

using TRecord = std::vector<std::pair<std::string, std::string>>;

// A scratch table of the pricing mode's fields, filled with the records.
struct TScratch {
    memtable::TkbmMemTable Table;
    // Builds the table in the order it needs: fields first, then CreateTable and Open, then the
    // records. Norms selects the field set, which must fit the project's pricing mode when the
    // table is imported.
    TScratch(bool Norms, const std::vector<TRecord>& Records) {
        auto& defs = Table.FieldDefs();
        if (Norms) {
            for (const char* name : {"定额编号", "定额名称", "定额单位", "工程量", "单价"})
                defs.Add(name, memtable::ftString, 200);
        } else {
            for (const char* name : {"序号", "自定义序号", "清单编号", "名称", "单位", "工程量", "最高限价",
                                     "项目特征", "工程内容", "备注"})
                defs.Add(name, memtable::ftMemo, 0);
        }
        Table.CreateTable();
        Table.Open();
        for (const TRecord& record : Records) {
            // Each record is appended and posted separately. Fields that a record does not name
            // stay unset, which is how the tests express empty cells.
            Table.Append();
            for (const auto& [field, value] : record)
                Table.FieldByName(field).SetAsString(value);
            Table.Post();
        }
    }
};

// The bill as an outline: a division by its name, any other row by its code and serial.
std::vector<std::string> Outline(TBillBuilder& b) {
    return testsupport::BillOutline(*b.Module().GetMemTree(), [](const iodata::TBQItem& item) {
        if (item.Kind == quantor::ikBranch) return item.Name;
        // A serial of 0 means that there is none and is left out, so 010101001#1 and 010101001 are
        // different results.
        return item.Code + (item.CodeSeq ? "#" + std::to_string(item.CodeSeq) : std::string());
    });
}

// Gives the first item in tree order with this name, or null. Nodes without an item are skipped,
// and the pointer belongs to the tree, so it must not be kept across an undo.
iodata::TBQItem* ItemNamed(TBillBuilder& b, const std::string& Name) {
    std::vector<iodata::TIoMemNode*> nodes;
    b.Module().GetMemTree()->ToList(nodes);
    for (iodata::TIoMemNode* node : nodes)
        if (node->Item() && node->Item()->Name == Name) return node->Item();
    return nullptr;
}

TEST(ImportBills, HeadingsMakeDivisionsBesideEachOtherAndTheBillsGoIntoTheLastOne) {
    TBillBuilder b(TBillKind::Empty);
    b.Open();
    // Switches on the 00 prefix, which is why the expected codes below have eleven digits; the
    // other imports leave the switch alone and expect nine.
    b.Man().ZeroPrefixCodes = true;
    // A record with only a name is a heading. The second heading opens a division beside the first
    // and not inside it, and the bill items that follow go into the newest division.
    TScratch scratch(false,
                     {{{"名称", "土石方工程"}},
                      {{"序号", "1"},
                       {"自定义序号", "1.1"},
                       {"清单编号", "010101001001"},
                       {"名称", "平整场地"},
                       {"单位", "m2"},
                       {"工程量", "120"},
                       {"最高限价", "5.2"},
                       {"项目特征", "1.土壤类别:三类土"},
                       {"工程内容", "场地找平"},
                       {"备注", "按图"}},
                      {{"清单编号", "010103001"}, {"名称", "回填方"}, {"单位", "m3"}},
                      {{"名称", "砌筑工程"}},
                      {{"清单编号", "010401001001"}, {"名称", "砖基础"}, {"单位", "m3"}, {"工程量", "45"}}});
    // Mode 0 adds rows and mode 1 updates the quantities of existing ones.
    ASSERT_TRUE(b.Module().TreeManEx->ImportDataSetRows(0, scratch.Table));
    // The second bill item comes without a serial and is given 1, the first free one for its code.
    EXPECT_EQ(Outline(b), (std::vector<std::string>{"土石方工程", "  00010101001#1", "  00010103001#1",
                                                    "砌筑工程", "  00010401001#1"}));
    const iodata::TBQItem* item = ItemNamed(b, "平整场地");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Quantity, 120);
    EXPECT_EQ(item->HighestPrice, 5.2);
    EXPECT_EQ(item->DefSeq, "1.1");
    EXPECT_EQ(item->AttrText, "1.土壤类别:三类土");
    EXPECT_EQ(item->ContentText, "场地找平");
    EXPECT_EQ(item->Remark, "按图");
    // The library is derived from the prefixed code: 0001 at its start selects QDTJ201001.
    EXPECT_EQ(item->SourceLib, "QDTJ201001");
    b.CheckGrids("import");
    // Nothing was left out, so no message may appear; a message is kept for records that could not
    // be used.
    EXPECT_TRUE(b.Dialogs().Texts(common::TMsgKind::Information).empty());

    // One undo step takes all of it back.
    EXPECT_EQ(b.Io().UndoCaption().find("导入EXCEL") != std::string::npos, true) << b.Io().UndoCaption();
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_TRUE(Outline(b).empty());
}

TEST(ImportBills, RecordsLeftOutAreCountedAndNamedInOneMessage) {
    TBillBuilder b(TBillKind::Empty);
    b.Open();
    // Two quantities are invalid, the negative one and the one with a comma. The last record has
    // no unit, so it is no bill item, and its code and remark keep it from being taken for a
    // heading, so it is counted under a separate reason.
    TScratch scratch(
        false, {{{"清单编号", "010103002001"}, {"名称", "余方弃置"}, {"单位", "m3"}, {"工程量", "-3"}},
                {{"清单编号", "010103003001"}, {"名称", "缺方内运"}, {"单位", "m3"}, {"工程量", "1,200"}},
                {{"清单编号", "010101001001"}, {"名称", "平整场地"}, {"单位", "m2"}, {"工程量", "12.5"}},
                {{"清单编号", "0101"}, {"名称", "没有单位"}, {"备注", "不是标题行"}}});
    // One usable record is enough for success, even though three are left out.
    ASSERT_TRUE(b.Module().TreeManEx->ImportDataSetRows(0, scratch.Table));
    EXPECT_EQ(Outline(b), (std::vector<std::string>{"010101001#1"}));
    const std::vector<std::string> infos = b.Dialogs().Texts(common::TMsgKind::Information);
    // All reasons are gathered into one message, so a sheet with many bad rows does not bring up
    // one dialog after another.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find("2 行的工程量不是有效数字"), std::string::npos) << infos[0];
    EXPECT_NE(infos[0].find("余方弃置"), std::string::npos) << infos[0];
    // The rejected text is quoted as it stood in the cell, which lets the user find it in the
    // sheet.
    EXPECT_NE(infos[0].find("\"1,200\""), std::string::npos) << infos[0];
    EXPECT_NE(infos[0].find("1 行不符合导入格式"), std::string::npos) << infos[0];
}

TEST(ImportBills, NothingImportableLeavesNoStep) {
    TBillBuilder b(TBillKind::Empty);
    b.Open();
    const std::string caption = b.Io().UndoCaption();
    TScratch scratch(false,
                     {{{"清单编号", "010101001"}, {"名称", "平整场地"}, {"单位", "m2"}, {"工程量", "-1"}}});
    // With its only record rejected the import returns false, and the undo caption must be the
    // earlier one, so no empty step is left.
    EXPECT_FALSE(b.Module().TreeManEx->ImportDataSetRows(0, scratch.Table));
    EXPECT_EQ(b.Io().UndoCaption(), caption);
    EXPECT_TRUE(Outline(b).empty());
}

TEST(ImportBills, TheUpdateModeSetsQuantitiesThroughTheQuantityPath) {
    TBillBuilder b;
    b.Open();
    // Taken before the import, because the expected quantity is derived from it afterwards.
    const double norm = b.Item(b.ID("N1"))->Quantity;
    const std::size_t rows = Outline(b).size();
    // The first record is matched by its code, the second has no code and is matched by name, and
    // the third matches nothing and ends up in the message.
    TScratch scratch(false,
                     {{{"清单编号", "010101001001"}, {"名称", "平整场地"}, {"单位", "m2"}, {"工程量", "150"}},
                      {{"名称", "挖一般土方"}, {"工程量", "40"}},
                      {{"清单编号", "010999001001"}, {"名称", "没有的清单"}, {"工程量", "1"}}});
    ASSERT_TRUE(b.Module().TreeManEx->ImportDataSetRows(1, scratch.Table));
    EXPECT_EQ(b.Item(b.ID("B1"))->Quantity, 150);
    EXPECT_EQ(b.Item(b.ID("B2"))->Quantity, 40);
    // The bill item's norm item follows its quantity, as when the quantity is typed.
    EXPECT_DOUBLE_EQ(b.Item(b.ID("N1"))->Quantity, norm * 150 / 120);
    const std::vector<std::string> infos = b.Dialogs().Texts(common::TMsgKind::Information);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find("没有的清单"), std::string::npos) << infos[0];
    EXPECT_EQ(Outline(b).size(), rows); // nothing added
}

TEST(ImportNorms, NormItemsGoIntoTheirDivisionWithTheSheetsNameAndUnit) {
    TBillBuilder b(TBillKind::Empty);
    b.Open();
    // Switched before the import, since the pricing mode decides whether the records are read as
    // bill items or as norm items.
    b.Module().SetPricingMode(1);
    // The code A1-6换 loses its suffix and is imported as A1-6. The code 0 does not count as a
    // code, and the last record has a quantity, so it is no heading, but lacks the code and unit
    // of a norm item; these two make up the count in the message.
    TScratch scratch(
        true, {{{"定额名称", "土石方工程"}},
               {{"定额编号", "A1-1"}, {"定额名称", "人工平整场地"}, {"定额单位", "100m2"}, {"工程量", "120"}},
               {{"定额编号", "A1-6换"}, {"定额名称", "回填土"}, {"定额单位", "100m3"}, {"工程量", "45"}},
               {{"定额编号", "0"}, {"定额名称", "无编号"}, {"定额单位", "m3"}, {"工程量", "1"}},
               {{"定额名称", "砌筑工程"}},
               {{"定额名称", "主材 分部后"}, {"工程量", "5"}}});
    ASSERT_TRUE(b.Module().TreeManEx->ImportDataSetRows(0, scratch.Table));
    EXPECT_EQ(Outline(b), (std::vector<std::string>{"土石方工程", "  A1-1", "  A1-6", "砌筑工程"}));
    // Found by the name from the sheet, which shows that the sheet's name and unit were kept for
    // the imported row.
    const iodata::TBQItem* ration = ItemNamed(b, "人工平整场地");
    ASSERT_NE(ration, nullptr);
    EXPECT_EQ(ration->Unit, "100m2");
    const std::vector<std::string> infos = b.Dialogs().Texts(common::TMsgKind::Information);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find("2 行不符合导入格式"), std::string::npos) << infos[0];
    EXPECT_NE(infos[0].find("无编号"), std::string::npos) << infos[0];
    EXPECT_NE(infos[0].find("主材 分部后"), std::string::npos) << infos[0];
    // The update mode imports no norm items and says so.
    TScratch again(
        true, {{{"定额编号", "A1-1"}, {"定额名称", "人工平整场地"}, {"定额单位", "100m2"}, {"工程量", "1"}}});
    EXPECT_FALSE(b.Module().TreeManEx->ImportDataSetRows(1, again.Table));
    // The log still holds the first import's message, so a total of two means that the refused
    // update added exactly one.
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Information).size(), 2u);
}

// ---- the whole command, through the plug-in's dialog

class ImportFromExcel : public ::testing::Test {
protected:
    // Runs the window's item with the file chosen; the dialog is confirmed as it comes.
    bool Import(TBillBuilder& b, const std::string& Path, bool* Shown = nullptr) {
        // The file answer is queued before the click, because the command asks for the file while
        // Click is running.
        b.Dialogs().QueueFile(Path);
        // The runner takes the place of the modal loop for as long as this scope lasts, so it has
        // to exist before the item is clicked.
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            if (Shown) *Shown = true;
            form.SetModalResult(vcl::mrOk);
        });
        b.Module().MainForm()->pmBq->SetPopupComponent(&b.Grid());
        // Opening the popup brings the items' enabled state up to date for the grid, so it must
        // come before Enabled is asked.
        b.Module().MainForm()->pmBq->Popup(0, 0);
        tbx::TTBCustomItem* item = b.Module().MainForm()->btnExcel;
        if (!item->Enabled()) return false;
        item->Click();
        // True only says that the item could be clicked; whether anything was imported shows in
        // the tree and in the dialog log.
        return true;
    }
    // Input files go into a temporary directory that belongs to the fixture, so each test writes
    // its own.
    testsupport::TempDir tmp_;
};

TEST_F(ImportFromExcel, ACodeInATextCellAndOneTypedAsANumberWithLeadingZerosImportAlike) {
    using testsupport::TXlsxCell;
    testsupport::TXlsxSheet sheet;
    sheet.Name = "清单";
    // The second code is stored as the number 10101001002, which has lost its leading zero. Its
    // format of twelve zeros displays it as 010101001002, so the reader has to apply the format to
    // get the same kind of code as from the text cell, here with serial 2.
    sheet.Rows = {{{TXlsxCell::Shared, "清单编号", {}},
                   {TXlsxCell::Shared, "名称", {}},
                   {TXlsxCell::Shared, "单位", {}},
                   {TXlsxCell::Shared, "工程量", {}}},
                  {{TXlsxCell::Shared, "010101001001", {}},
                   {TXlsxCell::Shared, "平整场地", {}},
                   {TXlsxCell::Shared, "m2", {}},
                   {TXlsxCell::Number, "120", {}}},
                  {{TXlsxCell::Number, "10101001002", "000000000000"},
                   {TXlsxCell::Inline, "平整场地 二", {}},
                   {TXlsxCell::Inline, "m2", {}},
                   {TXlsxCell::Number, "12.5", {}}}};
    const std::string path = tmp_.File("codes.xlsx");
    testsupport::WriteXlsx(path, {sheet});
    TBillBuilder b(TBillKind::Empty);
    b.Open();
    bool shown = false;
    ASSERT_TRUE(Import(b, path, &shown));
    EXPECT_TRUE(shown);
    EXPECT_EQ(Outline(b), (std::vector<std::string>{"010101001#1", "010101001#2"}));
    EXPECT_EQ(ItemNamed(b, "平整场地 二")->Quantity, 12.5);
}

TEST_F(ImportFromExcel, AFileThatCannotBeImportedSaysWhyAndChangesNothing) {
    const std::string sample = std::string(QUANTOR_SOURCE_DIR) + "/data/Samples/Excel/";
    // The length is given so that the literal is taken as exactly eight bytes. The same is needed
    // for the longer literal below: it contains zero bytes that would end a C string, and its 32
    // bytes include the terminator.
    const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    struct TCase {
        std::string Name, Bytes, Says;
    };
    // The cases fail at different stages: the file type, the container, the missing data and the
    // column layout. The file type comes from the last extension, so notes.txt.doc is judged as
    // .doc, and a file of empty cells counts as having no data just like one of zero length.
    const std::vector<TCase> cases = {
        {"plain.xlsx", "this is no spreadsheet", "不是有效的 .xlsx 文件"},
        {"locked.xlsx",
         ole + std::string(64, '\0') + std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e", 32),
         "文件已加密"},
        {"empty.csv", "", "没有数据"},
        {"blank.csv", ",,\r\n,,\r\n", "没有数据"},
        {"notes.txt.doc", "x", "不支持的文件类型"},
        {"wrong-layout.csv", rtl::ReadFileBytes(sample + "wrong-layout.csv"), "没有指定\"名称\"所在的列"},
    };
    for (const TCase& c : cases) {
        // A seeded project is used here, so the outline has rows that a failed import could
        // damage.
        TBillBuilder b;
        b.Open();
        const std::string caption = b.Io().UndoCaption();
        const std::vector<std::string> before = Outline(b);
        const std::string path = tmp_.File(c.Name);
        rtl::WriteFileAtomic(path, c.Bytes);
        // The command runs in every case, so this is true although nothing gets imported; the
        // outcome is judged by the single error message and the unchanged bill.
        ASSERT_TRUE(Import(b, path)) << c.Name;
        const std::vector<std::string> errors = b.Dialogs().Texts(common::TMsgKind::Error);
        ASSERT_EQ(errors.size(), 1u) << c.Name;
        EXPECT_NE(errors[0].find(c.Says), std::string::npos) << c.Name << ": " << errors[0];
        EXPECT_EQ(b.Io().UndoCaption(), caption) << c.Name;
        EXPECT_EQ(Outline(b), before) << c.Name;
    }
}

TEST_F(ImportFromExcel, TheSampleSheetsImportTheSameBill) {
    const std::string sample = std::string(QUANTOR_SOURCE_DIR) + "/data/Samples/Excel/";
    std::vector<std::vector<std::string>> outlines;
    // The same sheet in three formats goes through three different readers, each into an empty
    // project, so a difference between the outlines comes from the reading and not from earlier
    // rows.
    for (const char* file : {"bill-import.xlsx", "bill-import.xls", "bill-import.csv"}) {
        TBillBuilder b(TBillKind::Empty);
        b.Open();
        ASSERT_TRUE(Import(b, sample + file)) << file;
        outlines.push_back(Outline(b));
        const std::vector<std::string> infos = b.Dialogs().Texts(common::TMsgKind::Information);
        ASSERT_EQ(infos.size(), 1u) << file;
        // The number of rejected quantities is checked for each format as well, since a reader
        // that turned such cells into valid numbers, or dropped their rows, could change it.
        EXPECT_NE(infos[0].find("3 行的工程量不是有效数字"), std::string::npos) << file << ": " << infos[0];
    }
    EXPECT_EQ(outlines[0],
              (std::vector<std::string>{"土石方工程", "  010101001#1", "  010101004#1", "  010103001#1",
                                        "砌筑工程", "  010401001#1", "  010401003#1"}));
    EXPECT_EQ(outlines[1], outlines[0]);
    EXPECT_EQ(outlines[2], outlines[0]);
}

TEST_F(ImportFromExcel, ACancelledDialogChangesNothing) {
    TBillBuilder b;
    b.Open();
    const std::string caption = b.Io().UndoCaption();
    b.Dialogs().QueueFile(std::string(QUANTOR_SOURCE_DIR) + "/data/Samples/Excel/bill-import.csv");
    // This runner cancels the import dialog after a file was chosen. The second attempt is
    // cancelled one step earlier, at the file choice, and both must end without an error message.
    vcl::TModalRunnerScope runner([](vcl::TForm& form) { form.SetModalResult(vcl::mrCancel); });
    // ImportFromExcel is called directly here because its return value is wanted, and clicking the
    // menu item would not give it.
    EXPECT_FALSE(b.Module().TreeManEx->ImportFromExcel());
    b.Dialogs().QueueFileCancel();
    EXPECT_FALSE(b.Module().TreeManEx->ImportFromExcel());
    EXPECT_EQ(b.Io().UndoCaption(), caption);
    EXPECT_TRUE(b.Dialogs().Texts(common::TMsgKind::Error).empty());
}

} // namespace
