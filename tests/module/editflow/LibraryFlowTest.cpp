// Picking from the library while editing: a bill record into the open pending bill row, a
// norm record into the open pending norm row, norm records at the focused bill item. Each
// pick is one undo step that restores file and grids.
#include "EditFlowFixture.h"

namespace editflowtest {
namespace {

// The bool parameter picks the layout, so each test runs once with a single list and once split,
// where norm items and work contents appear in the lower list. The tests share one division and
// one bill item with quantity 12; that quantity is the factor in the totals they expect.
class LibraryFlow : public EditFlow, public ::testing::WithParamInterface<bool> {
protected:
    bool SplitLayout() const { return GetParam(); }
    // root
    //   division 土方工程
    //     bill item 010101001, 12 m3
    void Seed() override {
        std::unique_ptr<TBQItem> d = Items().NewItem();
        d->ParentID = root;
        d->Kind = quantor::ikBranch;
        d->Seq = 1;
        d->Name = "土方工程";
        ASSERT_TRUE(d->Save());
        division = d->ID;
        std::unique_ptr<TBQItem> b = Items().NewItem();
        b->ParentID = division;
        b->Kind = quantor::ikBQ;
        b->Seq = 1;
        b->Code = b->LibCode = "010101001";
        b->Unit = "m3";
        b->Quantity = 12;
        ASSERT_TRUE(b->Save());
        bq = b->ID;
    }
    void SetUp() override {
        EditFlow::SetUp();
        if (SplitLayout()) Split();
        Grid().FullExpand();
    }
    // Norm rows move to the lower list in split mode, so a focus check on them has to ask this
    // grid and not the upper one.
    TdxTreeList& NormGrid() { return SplitLayout() ? Detail() : Grid(); }
    // The records carry a code and nothing else, so the prices behind the expected totals must
    // come from looking that code up.
    static iodata::TRatInfoRecArray Norms(std::initializer_list<const char*> codes) {
        iodata::TRatInfoRecArray recs;
        for (const char* code : codes) {
            iodata::TRatInfoRec rec;
            rec.Code = code;
            recs.push_back(rec);
        }
        return recs;
    }

    std::string division, bq;
};

TEST_P(LibraryFlow, BillRecordFillsThePendingBillRow) {
    Click(RowOf(bq));
    const BillImage before = Image();
    ASSERT_TRUE(AddCommand(3));
    TdxTreeListNode* pending = Man().PendingRow.Get();
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(Man().AddBqRecs({library->BQRecords["010103001"]}, "清单库"));
    // The open row is used up by the pick, yet the same node is read for an id on the next line:
    // the record turns that row into the stored item instead of adding another beside it.
    EXPECT_EQ(Man().PendingRow.Get(), nullptr);
    const std::string id = IdOf(pending);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Stored(id)->LibCode, "010103001");
    EXPECT_EQ(Stored(id)->ParentID, division);
    EXPECT_EQ(TreeChildren(division), StoredChildren(division));
    // A child entry starts with the item's id, followed by '#' and more text, so only the first
    // id.size() characters are compared. The filled row must be the division's last child, after
    // the bill item that had the focus.
    EXPECT_EQ(TreeChildren(division).back().substr(0, id.size()), id);
    EXPECT_EQ(Man().FocusedItem, Item(id));
    Check("library bill record");
    ExpectUndoRedo(before, "增加清单 : 010103001");
}

TEST_P(LibraryFlow, NormRecordFillsThePendingNormRow) {
    Click(RowOf(bq));
    const BillImage before = Image();
    ASSERT_TRUE(AddCommand(5));
    TdxTreeListNode* pending = Man().PendingRow.Get();
    ASSERT_NE(pending, nullptr);
    // Two records are offered while one row is pending. A1-1 fills it and A1-2 is dropped, which
    // leaves the bill item at 12 x 69.30 = 831.60.
    Man().AddRationRecs(Norms({"A1-1", "A1-2"}), "定额库");
    EXPECT_EQ(Man().PendingRow.Get(), nullptr);
    const std::string id = IdOf(pending);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(TreeChildren(bq).size(), 1u) << "only the first record goes into the pending row";
    EXPECT_EQ(Stored(id)->Code, "A1-1");
    EXPECT_EQ(Stored(bq)->Total, 831.60);
    Check("library norm record");
    ExpectUndoRedo(before, "增加定额 : A1-1");
}

TEST_P(LibraryFlow, NormRecordsAtTheBillItemFollowEachOther) {
    Click(RowOf(bq));
    const BillImage before = Image();
    // With no pending row open, both records become rows under the focused bill item, in the order
    // given.
    ASSERT_TRUE(Man().AddRationRecs(Norms({"A1-1", "A1-2"}), "定额库"));
    const std::vector<std::string> children = TreeChildren(bq);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children, StoredChildren(bq));
    const std::string first = children[0].substr(0, children[0].find('#'));
    const std::string second = children[1].substr(0, children[1].find('#'));
    EXPECT_EQ(Item(first)->Code, "A1-1");
    EXPECT_EQ(Item(second)->Code, "A1-2");
    // The focus ends on the last row added, not the first.
    EXPECT_EQ(NormGrid().FocusedNode(), RowOf(second));
    // 12 x 69.30 + 12 x 11.55 = 831.60 + 138.60
    EXPECT_EQ(Stored(bq)->Total, 970.20);
    EXPECT_EQ(Stored(root)->Total, 970.20);
    Check("library norm records");
    // Both rows go back in a single undo step, and its text names only the first code.
    ExpectUndoRedo(before, "增加定额 : A1-1");
}

TEST_P(LibraryFlow, TypedCodeBringsTheLibraryWorkContents) {
    // The work contents must be in the library record before the code is typed, because committing
    // the code is what copies them under the new bill item.
    library->BQRecords["010103001"].WorkContents = {"挖土", "运土"};
    Click(RowOf(bq));
    const BillImage before = Image();
    ASSERT_TRUE(AddCommand(3));
    TdxTreeListNode* pending = Man().PendingRow.Get();
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(Type(pending, col::Code, "010103001"));
    const std::string id = IdOf(pending);
    ASSERT_FALSE(id.empty());
    const std::vector<std::string> contents = TreeChildren(id);
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents, StoredChildren(id));
    for (const std::string& child : contents) {
        const std::string cid = child.substr(0, child.find('#'));
        EXPECT_EQ(Item(cid)->Kind, quantor::ikContent);
        ASSERT_NE(RowOf(cid), nullptr) << "the content shows";
        EXPECT_EQ(RowOf(cid)->Owner(), SplitLayout() ? &Detail() : &Grid());
    }
    Check("bill item with contents");
    // A typed code is recorded as a row edit, unlike a library pick, and the one step covers the
    // bill item together with its two contents.
    ExpectUndoRedo(before, "节点编辑 : 010103001");
}

INSTANTIATE_TEST_SUITE_P(Layouts, LibraryFlow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Split" : "SingleList"; });

} // namespace
} // namespace editflowtest
