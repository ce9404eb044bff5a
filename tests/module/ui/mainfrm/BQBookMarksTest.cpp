// The ten bookmarks of the bill grid over a loaded bill: set and go to by key and menu, glyphs,
// the project's record, and a bookmark that always finds its item's row of the bill grid.
#include "../../frame/module/ModuleFixture.h"

#include "common/StreamUtils.h"
#include "iodata/ExtraValueTable.h"
#include "iodata/IoMemTree.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQBookMarks.h"
#include "ui/BQMainFrm.h"
#include "vcl/Keyboard.h"

namespace moduletest {
namespace {

using Row = treelist::TdxTreeListNode;

// root
//   d1 土建
//     b1 挖土方 (bill item)
//       r1 (norm item)
//   d2 安装
class BookMarkFixture : public ModuleFixture {
protected:
    void SetUp() override {
        root = AddItem("0", 0, 0);
        d1 = AddItem(root, 1, 1, "土建");
        b1 = AddItem(d1, 3, 1, "挖土方");
        r1 = AddItem(b1, 5, 1, "人工挖土");
        d2 = AddItem(root, 1, 2, "安装");
        Open();
    }
    void Open() {
        CreateAndOpen();
        form = module->MainForm();
        marks = form->GetBookMarks();
        form->tlBQ->FullExpand();
    }
    void Reopen() {
        ReopenProject();
        Open();
    }
    Row* RowOf(const std::string& id, treelist::TdxTreeList* grid = nullptr) {
        grid = grid ? grid : form->tlBQ;
        for (Row* row = grid->TopNode(); row; row = row->GetNext())
            if (row->Data() == module->GetMemTree()->FindNode(id)) return row;
        return nullptr;
    }
    void Focus(const std::string& id) {
        Row* row = RowOf(id);
        ASSERT_NE(row, nullptr);
        row->SetFocused(true);
    }
    void Key(char digit, bool shift) {
        form->HandleHostKey(nullptr, digit, vcl::ssCtrl | (shift ? vcl::ssShift : 0));
    }
    std::string Glyph(const std::string& id) {
        std::string text;
        form->tlBQ->OnGetIndicatorText(form->tlBQ, RowOf(id), text);
        return text;
    }
    std::string FocusedID() {
        Row* row = form->tlBQ->FocusedNode();
        auto* node = row ? static_cast<iodata::TIoMemNode*>(row->Data()) : nullptr;
        return node ? node->ID() : std::string();
    }
    std::string RecordID() { return "100" + std::to_string(marks->ModuleID); }
    std::string StoredBlob() {
        auto record = io.GetIoTable<iodata::TExtraValueTable>()->Locate(RecordID());
        return record ? record->BlobValue : std::string();
    }
    void WriteRecord(const std::string& blob) {
        auto record = io.GetIoTable<iodata::TExtraValueTable>()->LocateOrNew(RecordID());
        record->BlobValue = blob;
        ASSERT_TRUE(record->Save());
    }
    static std::string Blob(int count, const std::vector<std::pair<std::string, int>>& marks) {
        rtl::TMemoryStream stream;
        common::IntToStream(stream, count);
        for (const auto& [code, kind] : marks) {
            common::StrToStream(stream, code);
            common::IntToStream(stream, kind);
        }
        return stream.Bytes();
    }

    std::string root, d1, b1, r1, d2;
    quantor::TBQMainForm* form = nullptr;
    quantor::TBQBookMarks* marks = nullptr;
};

TEST_F(BookMarkFixture, CtrlShiftDigitSetsMovesAndCtrlDigitGoes) {
    Focus(b1);
    Key('3', true);
    EXPECT_EQ(Glyph(b1), "③");
    const std::string saved = StoredBlob();
    EXPECT_EQ(saved, Blob(10, {{"", -1},
                               {"", -1},
                               {b1, 3},
                               {"", -1},
                               {"", -1},
                               {"", -1},
                               {"", -1},
                               {"", -1},
                               {"", -1},
                               {"", -1}}));
    // The item already holds bookmark 3: nothing changes.
    EXPECT_FALSE(marks->SetBookMarkByDigit(3));

    // Bookmark 5 on the same item takes it from bookmark 3.
    Key('5', true);
    EXPECT_EQ(Glyph(b1), "⑤");
    EXPECT_FALSE(marks->GetMark(2)->IsValid());

    // Bookmark 5 on another row moves it there.
    Focus(d2);
    Key('5', true);
    EXPECT_EQ(Glyph(b1), "");
    EXPECT_EQ(Glyph(d2), "⑤");

    Focus(d1);
    Key('3', false); // empty: the focus stays
    EXPECT_EQ(FocusedID(), d1);
    Key('5', false);
    EXPECT_EQ(FocusedID(), d2);
    EXPECT_EQ(form->tlBQ->SelectionCount(), 1);
}

TEST_F(BookMarkFixture, TheTenthIsDigitZeroAndBookmarksAreKeptWithTheProject) {
    Focus(b1);
    Key('0', true);
    EXPECT_EQ(Glyph(b1), "⑩");
    EXPECT_EQ(form->btnGotoBookmark->Items(9)->Hint(), "快捷键: CTRL + 0");
    EXPECT_EQ(form->btnSetBookmark->Items(9)->Hint(), "快捷键: CTRL + SHIFT + 0");

    Reopen();
    EXPECT_EQ(Glyph(b1), "⑩");
    Focus(d2);
    Key('0', false);
    EXPECT_EQ(FocusedID(), b1);
}

TEST_F(BookMarkFixture, TheMenuShowsNamesAndEnablesOnlyWhatCanAct) {
    Focus(b1);
    form->btnSetBookmark->Items(1)->Click();
    form->mnuBookMark->DoPopup();
    EXPECT_EQ(form->btnGotoBookmark->Items(1)->Caption(), "②.[挖土方]");
    EXPECT_EQ(form->btnSetBookmark->Items(1)->Caption(), "②.[挖土方]");
    EXPECT_EQ(form->btnGotoBookmark->Items(0)->Caption(), "①.");
    EXPECT_TRUE(form->btnGotoBookmark->Items(1)->Enabled());
    EXPECT_FALSE(form->btnGotoBookmark->Items(0)->Enabled()) << "an empty bookmark cannot be gone to";
    EXPECT_TRUE(form->ItemDelBookMark->Enabled());
    EXPECT_TRUE(form->ItemClearBookMarks->Enabled());

    Focus(d2);
    form->mnuBookMark->DoPopup();
    EXPECT_FALSE(form->ItemDelBookMark->Enabled());
    form->btnGotoBookmark->Items(1)->Click();
    EXPECT_EQ(FocusedID(), b1);

    form->ItemDelBookMark->Click();
    EXPECT_EQ(Glyph(b1), "");
    Reopen();
    EXPECT_EQ(Glyph(b1), "") << "the deletion was stored";
}

TEST_F(BookMarkFixture, ClearingAllKeepsTheBookmarksOfItemsTheGridDoesNotShow) {
    WriteRecord(Blob(10, {{b1, 3}, {"9999", 3}}));
    Reopen();
    EXPECT_EQ(Glyph(b1), "①");
    form->mnuBookMark->DoPopup();
    form->ItemClearBookMarks->Click();
    EXPECT_EQ(Glyph(b1), "");
    EXPECT_EQ(marks->GetMark(1)->Code, "9999");
    EXPECT_FALSE(marks->GotoBookMarkByDigit(2));
}

// A record with another count or cut short is read as far as it is sound; there are always
// ten bookmarks, one per menu item.
TEST_F(BookMarkFixture, AnOddOrTruncatedRecordIsReadAsFarAsItIsSound) {
    const std::string twelve = Blob(12, {{b1, 3},
                                         {d1, 1},
                                         {"", -1},
                                         {"", -1},
                                         {"", -1},
                                         {"", -1},
                                         {"", -1},
                                         {"", -1},
                                         {"", -1},
                                         {"", -1},
                                         {d2, 1},
                                         {r1, 5}});
    struct Case {
        const char* what;
        std::string blob;
        std::vector<std::string> codes; // of the first three bookmarks
    };
    const std::string three = Blob(3, {{d2, 1}, {b1, 3}, {d1, 1}});
    const Case cases[] = {
        {"twelve stored", twelve, {b1, d1, ""}},
        {"three stored", three, {d2, b1, d1}},
        {"cut inside the second code", three.substr(0, 4 + 4 + d2.size() + 4 + 6), {d2, "", ""}},
        {"cut inside the count", three.substr(0, 2), {"", "", ""}},
        {"a negative count", Blob(-5, {{b1, 3}}), {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRecord(c.blob);
        Reopen();
        ASSERT_EQ(marks->Count(), 10);
        EXPECT_EQ(form->btnGotoBookmark->Count(), 10);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(marks->GetMark(i)->Code, c.codes[static_cast<std::size_t>(i)]) << i;
        for (int i = 3; i < 10; ++i)
            EXPECT_FALSE(marks->GetMark(i)->IsValid()) << i;
        form->mnuBookMark->DoPopup(); // no item beyond the ten is touched
    }
}

// A bookmark finds its item's row by ID each time: a freed row, a row recreated by a new fill
// and a row of the lower list are never taken for it.
TEST_F(BookMarkFixture, ABookmarkFindsItsRowByItemID) {
    Focus(b1);
    Key('1', true);
    // The grid is filled again (as after a drag or a reload): new rows, the bookmark follows.
    ASSERT_TRUE(form->GetTreeMan()->FillTree());
    form->tlBQ->FullExpand();
    ASSERT_NE(RowOf(b1), nullptr);
    Focus(d2);
    EXPECT_TRUE(marks->GotoBookMarkByDigit(1));
    EXPECT_EQ(FocusedID(), b1);

    // Its row deleted: nothing to go to, and no freed row is touched.
    RowOf(b1)->Delete();
    Focus(d2);
    EXPECT_FALSE(marks->GotoBookMarkByDigit(1));
    EXPECT_EQ(FocusedID(), d2);
    form->mnuBookMark->DoPopup();
    EXPECT_EQ(form->btnGotoBookmark->Items(0)->Caption(), "①.");
}

TEST_F(BookMarkFixture, ARowOfTheLowerListIsNeverABookmarksRow) {
    WriteRecord(Blob(10, {{r1, 5}}));
    Reopen();
    form->btnNewStyle->Click();
    form->tlBQ->FullExpand();
    Focus(b1);
    ASSERT_NE(RowOf(r1, form->tlRation), nullptr) << "the norm item is in the lower list";
    EXPECT_FALSE(marks->GotoBookMarkByDigit(1));
    EXPECT_EQ(FocusedID(), b1);
    EXPECT_TRUE(marks->GetMark(0)->Node.Empty());
}

TEST_F(BookMarkFixture, RemovedItemsLoseTheirBookmarks) {
    Focus(b1);
    Key('4', true);
    rtl::TStringList ids;
    ids.Add(b1);
    form->RemoveBookMarksOf(ids);
    EXPECT_FALSE(marks->GetMark(3)->IsValid());
    EXPECT_EQ(Glyph(b1), "");
}

} // namespace
} // namespace moduletest
