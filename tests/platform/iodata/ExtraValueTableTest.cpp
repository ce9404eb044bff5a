/*
 * Stores named text and binary values in a project's extra value table and reads them back by ID.
 * A record is made with Append or LocateOrNew, filled in, and reaches the table only through Save.
 * The fixture creates a project file for each test and can reopen it, so that values are read from
 * the file instead of from memory. Saves made inside an undo group are taken back together by one
 * Undo.
 */
#include "iodata/ExtraValueTable.h"

#include "common/StreamUtils.h"
#include "iodata/IoModule.h"
#include "rtl/Streams.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace iodata;

namespace {

class ExtraValueTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("p.qdb");
        ASSERT_TRUE(m.CreateProject(path));
        m.OnLog.Set([](const std::string&) {});
        table = m.GetIoTable<TExtraValueTable>();
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(table->Open());
    }
    void Reopen() {
        m.Close();
        ASSERT_TRUE(m.OpenProject(path));
        // The table is fetched again because the module was closed and opened in between.
        table = m.GetIoTable<TExtraValueTable>();
    }
    // Declared before the module, so the module is destroyed first, while the directory object
    // still exists.
    testsupport::TempDir dir;
    std::string path;
    TIoModule m;
    TExtraValueTable* table = nullptr;
};

} // namespace

TEST_F(ExtraValueTableTest, TextAndBlobValuesReadBackByID) {
    // A text record as the last focused item, a blob record as the bookmarks keep them.
    auto last = table->Append("101120", "BQLASTID120");
    last->TextValue = "4711";
    ASSERT_TRUE(last->Save(0));
    // 15 bytes: 4 for the count, 4 + 3 for the string with its embedded nul, 4 for the final -1. A
    // store that treated blobs as C strings would cut this short.
    rtl::TMemoryStream blob;
    common::IntToStream(blob, 2);
    common::StrToStream(blob, std::string("a\0b", 3));
    common::IntToStream(blob, -1);
    auto marks = table->Append("100120", "Bookarks");
    marks->BlobValue = blob.Bytes();
    ASSERT_TRUE(marks->Save(0));
    Reopen();

    auto t = table->Locate("101120");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name, "BQLASTID120");
    EXPECT_EQ(t->TextValue, "4711");
    EXPECT_TRUE(t->BlobValue.empty());
    auto b = table->Locate("100120");
    ASSERT_NE(b, nullptr);
    rtl::TMemoryStream back(b->BlobValue);
    EXPECT_EQ(common::IntFromStream(back), 2);
    EXPECT_EQ(common::StrFromStream(back), std::string("a\0b", 3));
    EXPECT_EQ(common::IntFromStream(back), -1);
    EXPECT_EQ(table->Locate("999"), nullptr);

    // Saving a located record again replaces it; LocateOrNew finds it.
    t->TextValue = "4712";
    ASSERT_TRUE(t->Save(0));
    EXPECT_EQ(table->LocateOrNew("101120")->TextValue, "4712");
    auto fresh = table->LocateOrNew("VOLCOUNT");
    EXPECT_EQ(fresh->ID, "VOLCOUNT");
    EXPECT_TRUE(fresh->TextValue.empty());
    EXPECT_EQ(table->Locate("VOLCOUNT"), nullptr); // not saved yet
}

TEST_F(ExtraValueTableTest, SavesInsideAnUndoGroupAreUndone) {
    auto v = table->Append("VOLINDEX", "VOLINDEX");
    v->TextValue = "1";
    // Saved before the group opens, so it is the state the undo must return to.
    ASSERT_TRUE(v->Save(0));
    {
        // The group ends with this scope, before Undo is called.
        TIoUndoGroup g(m, nullptr, 120, "设置");
        v->TextValue = "3";
        ASSERT_TRUE(v->Save(0));
        auto n = table->Append("VOLRATIO", "VOLRATIO");
        ASSERT_TRUE(n->Save(0));
    }
    ASSERT_TRUE(m.Undo());
    // Located anew, because v itself was last set to 3. The one undo reverts a changed record and
    // removes an added one.
    EXPECT_EQ(table->Locate("VOLINDEX")->TextValue, "1");
    EXPECT_EQ(table->Locate("VOLRATIO"), nullptr);
}

TEST_F(ExtraValueTableTest, RecordsWithoutIDOrTableAreNotSaved) {
    auto v = table->Append("", "x");
    EXPECT_FALSE(v->Save(0));
    auto w = table->Append("1", "x");
    // A detached record has no table to go to, so Save answers false even though its ID is valid.
    w->Detach();
    EXPECT_FALSE(w->Save(0));
    EXPECT_EQ(table->Locate("1"), nullptr);
}
