/*
 * Checks the in-memory table through its life cycle: field definitions, CreateTable, Open, then
 * records written with Append or Edit and Post and read through a cursor. Field access works on
 * the current record or edit buffer, so the results depend on where the last call left the cursor.
 * Wrong order of calls, missing required values and unparsable numbers must throw.
 */
#include "memtable/KbmMemTable.h"
#include "rtl/Error.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace memtable;

namespace {
// The bill-method scratch table of the spreadsheet import.
void DefineBillFields(TkbmMemTable& t) {
    // CreateTable refuses an open table and Add refuses a duplicate name, so closing and clearing
    // come first and the helper also works on a table already in use.
    t.Close();
    t.SetMasterSource(nullptr);
    t.FieldDefs().Clear();
    t.FieldDefs().Add("序号", ftString, 50);
    t.FieldDefs().Add("自定义序号", ftString, 50);
    t.FieldDefs().Add("清单编号", ftString, 30);
    // The only required field: Post fails while it is empty.
    t.FieldDefs().Add("名称", ftMemo, 200, true);
    t.FieldDefs().Add("单位", ftString, 30);
    t.FieldDefs().Add("工程量", ftString, 30);
    t.FieldDefs().Add("最高限价", ftString, 30);
    t.FieldDefs().Add("项目特征", ftMemo);
    t.FieldDefs().Add("工程内容", ftMemo);
    t.FieldDefs().Add("备注", ftMemo);
    t.CreateTable();
    t.Open();
}

// The quantity is a string field, so an empty text or one like "x1" is stored without complaint.
void AppendBill(TkbmMemTable& t, const std::string& code, const std::string& name, const std::string& qty) {
    t.Append();
    t.FieldByName("清单编号").SetAsString(code);
    t.FieldByName("名称").SetAsString(name);
    t.FieldByName("工程量").SetAsString(qty);
    t.Post();
}
} // namespace

TEST(MemTable, AppendedRecordsAreWalkedInOrder) {
    TkbmMemTable t;
    DefineBillFields(t);
    EXPECT_EQ(t.FieldCount(), 10);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof());
    AppendBill(t, "010101001001", "平整场地", "120.5");
    AppendBill(t, "010101002001", "挖一般土方", "");
    AppendBill(t, "010101003001", "挖沟槽土方", "7");
    EXPECT_EQ(t.RecordCount(), 3);

    std::vector<std::string> seen;
    for (t.First(); !t.Eof(); t.Next())
        seen.push_back(t.FieldByName("清单编号").AsString() + "|" + t.FieldByName("名称").AsString() + "|" +
                       t.FieldByName("工程量").AsString() + "|" + t.FieldByName("备注").AsString());
    EXPECT_EQ(seen, (std::vector<std::string>{"010101001001|平整场地|120.5|", "010101002001|挖一般土方||",
                                              "010101003001|挖沟槽土方|7|"}));
    EXPECT_TRUE(t.FieldByName("备注").IsNull());
    // The walk stops at the end but leaves the last record current, so this reads its 7.
    EXPECT_DOUBLE_EQ(t.FieldByName("工程量").AsFloat(), 7.0);

    t.EmptyTable();
    EXPECT_EQ(t.RecordCount(), 0);
    t.First();
    EXPECT_TRUE(t.Eof());
    // On an open but empty table a read gives an empty string; on a closed one it throws.
    EXPECT_EQ(t.FieldByName("名称").AsString(), "");
}

TEST(MemTable, RequiredFieldsAndSizesAreEnforced) {
    TkbmMemTable t;
    DefineBillFields(t);
    t.Append();
    t.FieldByName("清单编号").SetAsString("0101010010019999999999999999999999"); // 34 characters
    EXPECT_THROW(t.Post(), rtl::EPlatformError) << "名称 is required";
    // A refused Post keeps the insert buffer, so the user could correct it; Cancel is what
    // discards it.
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_EQ(t.FieldByName("清单编号").AsString().size(), 30u);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 0);

    TkbmMemTable norm;
    norm.FieldDefs().Add("定额名称", ftString, 3, true);
    norm.Open(); // builds the table from the definitions
    norm.Append();
    // Five characters for a size of 3. The size counts characters, not bytes: the kept 人工挖 takes
    // nine bytes in UTF-8.
    norm.FieldByName("定额名称").SetAsString("人工挖土方");
    norm.Post();
    EXPECT_EQ(norm.FieldByName("定额名称").AsString(), "人工挖") << "cut to whole characters";
}

TEST(MemTable, MisuseIsRefusedWithAnError) {
    TkbmMemTable t;
    EXPECT_THROW(t.Open(), rtl::EPlatformError) << "no fields";
    DefineBillFields(t);
    EXPECT_THROW(t.FieldByName("不存在"), rtl::EPlatformError);
    EXPECT_EQ(t.FindField("不存在"), nullptr);
    EXPECT_THROW(t.FieldByName("名称").SetAsString("x"), rtl::EPlatformError) << "not in edit mode";
    EXPECT_THROW(t.CreateTable(), rtl::EPlatformError) << "open";
    EXPECT_THROW(t.FieldDefs().Add("名称", ftString), rtl::EPlatformError) << "duplicate";
    AppendBill(t, "1", "a", "x1");
    // Storing "x1" worked; the failure comes only when it is read as a number.
    EXPECT_THROW(t.FieldByName("工程量").AsFloat(), rtl::EPlatformError);
    t.Close();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_THROW(t.First(), rtl::EPlatformError);
    EXPECT_THROW(t.FieldByName("名称").AsString(), rtl::EPlatformError);
}

TEST(MemTable, EditPostAndDeleteKeepTheCursorSensible) {
    TkbmMemTable t;
    DefineBillFields(t);
    AppendBill(t, "1", "a", "");
    AppendBill(t, "2", "b", "");
    t.First();
    t.Edit();
    t.FieldByName("名称").SetAsString("甲");
    t.Next(); // moving posts the pending edit
    t.First();
    EXPECT_EQ(t.FieldByName("名称").AsString(), "甲");
    t.Last();
    // Deleting the last record moves the cursor back to the one before it.
    t.Delete();
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("清单编号").AsString(), "1");
    AppendBill(t, "3", "c", "");
    t.Append(); // a second append posts nothing new: the empty buffer is required-checked
    // The second Append first tries to post the pending record, which lacks 名称.
    EXPECT_THROW(t.Append(), rtl::EPlatformError);
    // Drops only the pending record: "1" and "3" remain, and the cursor is back on "3".
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName("名称").AsString(), "c");
}
