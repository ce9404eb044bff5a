// The spreadsheet-import plug-in's readers and dialog rules: cells as texts (codes never as
// numbers), the three file kinds alike, and clear refusals of what cannot be read.
#include "ImportLayout.h"
#include "SheetBook.h"

#include "memtable/KbmMemTable.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"
#include "support/TempDir.h"
#include "support/XlsxWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace excelimport;
using testsupport::TXlsxCell;

const std::string kSamples = std::string(QUANTOR_SOURCE_DIR) + "/data/Samples/Excel/";

TEST(SheetReader, XlsxCellsAreTextsAndFormattedNumbersKeepTheirZeros) {
    testsupport::TXlsxSheet sheet;
    sheet.Name = "清单";
    // The code stored as the number 10101001001 has lost its leading zero; the twelve-zero format
    // brings back 010101001001. 123456789012345678 exceeds what a double holds exactly, so it
    // comes out with 17 significant digits. Dates come out in one fixed form whatever their format
    // looks like: 45292.5 is noon on 2024-01-01, although its format has slashes and no seconds.
    sheet.Rows = {{{TXlsxCell::Shared, "分部分项工程量清单", {}}},
                  {{TXlsxCell::Shared, "010101001001", {}},
                   {TXlsxCell::Number, "10101001001", "000000000000"},
                   {TXlsxCell::Inline, "行内文字", {}},
                   {TXlsxCell::Number, "12.5", {}},
                   {TXlsxCell::Number, "45292", "yyyy-mm-dd"},
                   {TXlsxCell::Number, "0.1", {}},
                   {TXlsxCell::Shared, "", {}},
                   {TXlsxCell::Number, "123456789012345678", {}},
                   {TXlsxCell::Number, "45292.5", "yyyy/m/d h:mm"}}};
    // The range spans ten columns while the row stores one cell, so reading the covered cells must
    // give empty text.
    sheet.Merged = {"A1:J1"};
    const TSheetBook book =
        ReadXlsx(testsupport::XlsxBytes({sheet, testsupport::TextSheet("说明", {{"x"}})}));
    ASSERT_EQ(book.Sheets.size(), 2u);
    const TSheet& s = book.Sheets[0];
    EXPECT_EQ(s.Name, "清单");
    EXPECT_EQ(s.Cell(0, 0), "分部分项工程量清单");
    EXPECT_EQ(s.Cell(0, 1), ""); // covered by the merged range
    const std::vector<std::string> expected = {
        "010101001001",           "010101001001",       "行内文字", "12.5", "2024-01-01", "0.1", "",
        "1.2345678901234568e+17", "2024-01-01 12:00:00"};
    for (std::size_t c = 0; c < expected.size(); ++c)
        EXPECT_EQ(s.Cell(1, c), expected[c]) << ColumnName(c);
    EXPECT_EQ(book.Sheets[1].Name, "说明");
}

TEST(SheetReader, NumberTexts) {
    struct TCase {
        double Value;
        std::string Format;
        bool Date;
        std::string Text;
    };
    // Plain numbers take the shortest text that reads back as the same double, so 0.1 + 0.2 keeps
    // its trailing 4, and negative zero loses its sign. A format of zeros pads but never cuts: 42
    // under five zeros is 00042, while 123456 under three stays whole. Serial 60 is the 29
    // February 1900 that spreadsheets count although the day never existed, which is why 61 is 1
    // March.
    const std::vector<TCase> cases = {{120, "", false, "120"},
                                      {86.4, "", false, "86.4"},
                                      {0.1 + 0.2, "", false, "0.30000000000000004"},
                                      {-0.0, "", false, "0"},
                                      {42, "00000", false, "00042"},
                                      {123456, "000", false, "123456"},
                                      {1, "", true, "1900-01-01"},
                                      {60, "", true, "1900-02-29"},
                                      {61, "", true, "1900-03-01"},
                                      {45292, "", true, "2024-01-01"},
                                      {1e15, "", false, "1e+15"},
                                      {-12.25, "", false, "-12.25"}};
    for (const TCase& c : cases)
        EXPECT_EQ(NumberText(c.Value, c.Format, c.Date, false), c.Text) << c.Value;
    // The last argument selects the date system that starts in 1904, where serial 0 is already 1
    // January.
    EXPECT_EQ(NumberText(0, {}, true, true), "1904-01-01");
}

TEST(SheetReader, TheThreeSamplesReadAlike) {
    const TSheetBook xlsx = ReadSheetBook(kSamples + "bill-import.xlsx");
    const TSheetBook xls = ReadSheetBook(kSamples + "bill-import.xls");
    const TSheetBook csv = ReadSheetBook(kSamples + "bill-import.csv");
    const std::vector<std::string> fields = {"序号",   "自定义序号", "清单编号", "名称",     "单位",
                                             "工程量", "最高限价",   "项目特征", "工程内容", "备注"};
    // Each data row becomes one line in the order of fields, whatever the column order in the
    // file. A field without a column gives "-", which keeps it apart from a blank cell.
    auto data = [&](const TSheet& sheet) {
        const TLayout layout = DetectLayout(sheet, fields);
        std::vector<std::string> rows;
        for (std::size_t r = static_cast<std::size_t>(layout.FirstDataRow); r < sheet.Rows.size(); ++r) {
            std::string line;
            for (int c : layout.Columns)
                line += (c < 0 ? std::string("-") : sheet.Cell(r, static_cast<std::size_t>(c))) + "|";
            rows.push_back(line);
        }
        return rows;
    };
    std::vector<std::string> fromCsv = data(csv.Sheets[0]);
    // Checked fatally because rows 1 and 8 are indexed below.
    ASSERT_EQ(fromCsv.size(), 10u);
    EXPECT_TRUE(fromCsv[1].starts_with("1|1.1|010101001001|平整场地|m2|120|5.2|")) << fromCsv[1];
    // The CSV keeps the text as typed ("520.0"); a number cell gives its value.
    const std::size_t at = fromCsv[8].find("|520.0|");
    // Without this stop, replace would throw on npos. The 7 below is the length of "|520.0|", both
    // bars included.
    ASSERT_NE(at, std::string::npos);
    fromCsv[8].replace(at, 7, "|520|");
    for (const TSheetBook* book : {&xlsx, &xls}) {
        const std::vector<std::string> rows = data(book->Sheets[0]);
        ASSERT_EQ(rows.size(), fromCsv.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], fromCsv[i]) << i;
    }
    EXPECT_EQ(xlsx.Sheets[0].Name, "分部分项");
}

TEST(SheetReader, CsvQuotesLineBreaksAndGb18030) {
    // The quoted line break belongs to its cell, the row of bare commas still counts, and the last
    // line needs no line end, which makes four rows. A doubled quote inside quotes stands for one.
    const std::string text = "编号,名称,备注\r\n\"0101\",\"两行\n文字\",\"说\"\"明\"\"\"\r\n,,\r\n01,末行";
    const TSheetBook utf8 = ReadCsv(text, "a");
    ASSERT_EQ(utf8.Sheets[0].Rows.size(), 4u);
    EXPECT_EQ(utf8.Sheets[0].Cell(1, 0), "0101");
    EXPECT_EQ(utf8.Sheets[0].Cell(1, 1), "两行\n文字");
    EXPECT_EQ(utf8.Sheets[0].Cell(1, 2), "说\"明\"");
    EXPECT_EQ(utf8.Sheets[0].Cell(3, 1), "末行");
    // No encoding is passed in, so the reader has to tell GB18030 from UTF-8 by the bytes alone.
    const TSheetBook gb = ReadCsv(rtl::Utf8ToGb18030(text), "a");
    EXPECT_EQ(gb.Sheets[0].Rows, utf8.Sheets[0].Rows);
    // A byte order mark left in place would stick to the first heading, which would then no longer
    // equal 编号.
    const TSheetBook bom = ReadCsv("\xEF\xBB\xBF" + text, "a");
    EXPECT_EQ(bom.Sheets[0].Cell(0, 0), "编号");
}

TEST(SheetReader, WhatCannotBeReadIsRefusedWithItsReason) {
    testsupport::TempDir tmp;
    const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The end record of a zip archive with no entries, 22 bytes in all: a well-formed archive, but
    // no workbook.
    const std::string zipOfNothing = "PK\x05\x06" + std::string(18, '\0');
    const std::string good = testsupport::XlsxBytes({testsupport::TextSheet("s", {{"a"}})});
    std::string damaged = good;
    // Flips four bits in the middle; the length and the opening zip signature stay as they were,
    // so only the contents can give the damage away.
    damaged[damaged.size() / 2] ^= 0x55;
    struct TCase {
        std::string Name, Bytes, Says;
    };
    const std::vector<TCase> cases = {
        {"text.xlsx", "名称,单位", "不是有效的 .xlsx 文件"},
        {"nothing.xlsx", zipOfNothing, "不是有效的 .xlsx 文件"},
        {"damaged.xlsx", damaged, "不是有效的 .xlsx 文件"},
        {"old.xlsx", ole + std::string(100, '\0'), ".xls 格式"},
        {"locked.xlsx", ole + std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e", 32), "已加密"},
        {"text.xls", "名称,单位", "不是有效的 .xls 文件"},
        {"empty.csv", "", "没有数据"},
        {"open.csv", "a,\"b\nc", "第 1 行的引号没有结束"},
        {"binary.csv", std::string("a\0b", 3), "不是有效的 CSV"},
        {"picture.png", "x", "不支持的文件类型"},
    };
    for (const TCase& c : cases) {
        const std::string path = tmp.File(c.Name);
        rtl::WriteFileAtomic(path, c.Bytes);
        try {
            ReadSheetBook(path);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const ESheetError& e) {
            // Only part of the message is compared. An exception of another type is not caught
            // here and fails the test.
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << c.Name << ": " << e.what();
        }
    }
    EXPECT_THROW(ReadSheetBook(tmp.File("missing.xlsx")), ESheetError);
}

TEST(SheetReader, AnXlsThatCrashesFreeXlIsADamagedFile) {
    // A workbook on which FreeXL itself crashes; the helper process takes the crash.
    const std::string damaged = std::string(QUANTOR_SOURCE_DIR) + "/tests/host/plugins/freexl-crash.xls";
    try {
        ReadSheetBook(damaged);
        ADD_FAILURE() << "read";
    } catch (const ESheetError& e) {
        EXPECT_NE(std::string(e.what()).find("不是有效的 .xls 文件"), std::string::npos) << e.what();
    }
    // The sample through the helper as directly.
    const TSheetBook viaHelper = ReadXls(kSamples + "bill-import.xls");
    // This call reads without the helper, so it is given the intact sample, never the crashing
    // workbook.
    const TSheetBook direct = ReadXlsDirect(kSamples + "bill-import.xls");
    ASSERT_EQ(viaHelper.Sheets.size(), direct.Sheets.size());
    for (std::size_t i = 0; i < direct.Sheets.size(); ++i) {
        EXPECT_EQ(viaHelper.Sheets[i].Name, direct.Sheets[i].Name);
        EXPECT_EQ(viaHelper.Sheets[i].Rows, direct.Sheets[i].Rows);
    }
    // With its first byte gone, the encoded book must be refused, not decoded into shifted
    // contents.
    EXPECT_THROW(DecodeSheetBook(EncodeSheetBook(direct).substr(1)), ESheetError);
}

// ---- the dialog's rules

void BillTable(memtable::TkbmMemTable& table) {
    // The width of 12 just fits a full bill code. 名称 alone is added with a true last argument, and
    // it is the field whose absence the tests below expect to be reported.
    table.FieldDefs().Add("清单编号", memtable::ftString, 12);
    table.FieldDefs().Add("名称", memtable::ftMemo, 200, true);
    table.FieldDefs().Add("工程量", memtable::ftString, 30);
    table.CreateTable();
    table.Open();
}

TEST(ImportLayout, TheHeaderRowAndTheUsualHeadingsAreFound) {
    TSheet sheet;
    // The title row is passed over and the headings match by meaning: 清单编号 is found under 项目编码 and
    // 工程量 under 工程数量. 备注 has no column here and gets -1, as does HeaderRow when no heading is
    // found at all.
    sheet.Rows = {
        {"工程量清单"}, {"序号", "项目编码", "项目名称", "计量单位", "工程数量"}, {"1", "0101", "平整场地"}};
    const TLayout layout = DetectLayout(sheet, {"清单编号", "名称", "单位", "工程量", "备注"});
    EXPECT_EQ(layout.HeaderRow, 1);
    EXPECT_EQ(layout.FirstDataRow, 2);
    EXPECT_EQ(layout.Columns, (std::vector<int>{1, 2, 3, 4, -1}));
    TSheet bare;
    bare.Rows = {{"1", "2"}};
    EXPECT_EQ(DetectLayout(bare, {"名称"}).HeaderRow, -1);
}

TEST(ImportLayout, RowsAndCellsThatDoNotFitAreNamed) {
    memtable::TkbmMemTable table;
    BillTable(table);
    TSheet sheet;
    // One row for each outcome: the first fits, the blank one is skipped without a report, the
    // third lacks a name and is left out, and the last is imported with its 16-character code cut
    // to 12. That makes two records. Reported row numbers count from 1, as the user sees them.
    sheet.Rows = {{"010101001001", "平整场地", "120"},
                  {"", "", ""},
                  {"010101002", "", "5"},
                  {"0101010010011234", "编号太长", "1"}};
    // The second argument is the first data row, counted from 0; the list gives the sheet column
    // for each table field, in field order.
    const TFillReport report = FillDataSet(sheet, 0, {0, 1, 2}, table);
    EXPECT_EQ(report.Records, 2);
    EXPECT_EQ(report.Unnamed, (std::vector<int>{3}));
    EXPECT_EQ(report.Cut, (std::vector<std::string>{"第4行 清单编号"}));
    const std::string message = FillMessage(report);
    EXPECT_NE(message.find("1 行没有名称, 未导入: 第 3 行"), std::string::npos) << message;
    EXPECT_NE(message.find("已截断: 第4行 清单编号"), std::string::npos) << message;
    EXPECT_EQ(table.RecordCount(), 2);

    memtable::TkbmMemTable other;
    BillTable(other);
    // With no column for 名称 nothing is written at all, even though the other two fields are
    // mapped.
    const TFillReport missing = FillDataSet(sheet, 0, {0, -1, 2}, other);
    EXPECT_EQ(missing.Missing, (std::vector<std::string>{"名称"}));
    EXPECT_EQ(other.RecordCount(), 0);
}

} // namespace
