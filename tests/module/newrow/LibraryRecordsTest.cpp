// Library records at the current position: bill items after the focused bill item with
// consecutive numbers, into the pending bill row, and norm items under the focused bill
// item, into a work content of their name or before the generated rows.
#include "module/newrow/NewRowFixture.h"
#include "support/UndoState.h"

namespace newrowtest {
namespace {

using testsupport::UndoStateIs;

iodata::TBQRec BillRec(const std::string& code, const std::string& name,
                       std::vector<std::string> contents = {}) {
    iodata::TBQRec rec;
    rec.Kind = quantor::ikBQ;
    rec.Code = code;
    rec.Name = name;
    rec.Unit = "m3";
    rec.Quantity = 1;
    rec.WorkContents = std::move(contents);
    return rec;
}

class LibraryRecords : public NewRowBill {
protected:
    // Gives a stored item another number before the bill is loaded.
    void Renumber(const std::string& id, int seq) {
        auto item = bill.table->LoadItem(id);
        ASSERT_TRUE(item);
        item->Seq = seq;
        ASSERT_TRUE(bill.table->SaveItem(*item));
    }
    static std::vector<std::string> Codes(const std::vector<std::string>& labelled) {
        std::vector<std::string> out;
        for (const std::string& s : labelled)
            out.push_back(s.substr(0, s.find('#')));
        return out;
    }
};

// ---- bill records

// Two records after a bill item whose next sibling has the following number: they take
// that number and the next, and the former next sibling moves up behind them.
TEST_F(LibraryRecords, BillRecordsFollowTheFocusedBillItemWithConsecutiveNumbers) {
    Renumber(b1, 2);
    Renumber(b2, 3);
    Fill();
    man->AddLibContents = false;
    std::vector<std::string> announced;
    man->OnBqAdded = [&](const quantor::TBqAddedRec& rec) { announced.push_back(rec.ID); };
    int changed = 0;
    man->OnTreeChanged = [&](TBQTreeMan*) { ++changed; };
    const int bqBefore = man->BQCount;
    Focus(b1);
    ASSERT_TRUE(man->AddBqRecs({BillRec("010101003", "挖沟槽"), BillRec("010101004", "挖基坑")}, "清单库"));

    const std::vector<std::string> order{"010101001#2", "010101003#3", "010101004#4", "010101002#5"};
    EXPECT_EQ(StoredChildren(d1), order);
    EXPECT_EQ(RowChildren(RowOf(d1)), Codes(order));
    EXPECT_EQ(TreeChildren(d1), Codes(order));
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(static_cast<iodata::TIoMemNode*>(grid.FocusedNode()->Data())->ID(), announced[1]);
    auto stored = bill.table->LoadItem(announced[0]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->SourceLib, "清单库");
    EXPECT_EQ(stored->OutputType, 2);
    EXPECT_EQ(stored->ParentID, d1);
    EXPECT_EQ(man->BQCount, bqBefore + 2);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(UndoStateIs(bill.module, {true, "分部分项 - 增加清单 : 010101003", false, ""}));
}

// A refused record is only skipped; the command still counts as done.
TEST_F(LibraryRecords, RefusedBillRecordsAreSkipped) {
    Fill();
    Focus(b1);
    int asked = 0;
    man->OnQueryAllowAdd = [&](int what, bool& allow, const std::string&) {
        EXPECT_EQ(what, 0);
        allow = ++asked != 1;
    };
    ASSERT_TRUE(man->AddBqRecs({BillRec("010101003", "挖沟槽"), BillRec("010101004", "挖基坑")}, "清单库"));
    EXPECT_EQ(TreeChildren(d1), (std::vector<std::string>{"010101001", "010101004", "010101002"}));

    man->OnQueryAllowAdd = [](int, bool& allow, const std::string&) { allow = false; };
    EXPECT_TRUE(man->AddBqRecs({BillRec("010101005", "x")}, "清单库"));
    EXPECT_EQ(TreeChildren(d1).size(), 3u);
}

TEST_F(LibraryRecords, BillRecordsAreRefusedInBiddingAndBesideAPendingNormRow) {
    Fill();
    Focus(b1);
    man->SetTenderState(quantor::tsBidding);
    EXPECT_FALSE(man->AddBqRecs({BillRec("010101003", "挖沟槽")}, "清单库"));
    man->SetTenderState(quantor::tsNone);
    EXPECT_FALSE(man->AddBqRecs({}, "清单库"));
    OpenPending(b1, quantor::ikRation);
    EXPECT_FALSE(man->AddBqRecs({BillRec("010101003", "挖沟槽")}, "清单库"));
    EXPECT_EQ(TreeChildren(d1).size(), 2u);
    EXPECT_TRUE(UndoStateIs(bill.module, {false, "", false, ""}));
}

// The first record fills the pending bill row; its library work contents come with it.
TEST_F(LibraryRecords, FirstBillRecordFillsThePendingBillRow) {
    Fill();
    TdxTreeListNode* row = OpenPending(d1, quantor::ikBQ);
    const int bqBefore = man->BQCount;
    ASSERT_TRUE(man->AddBqRecs({BillRec("010101003", "挖沟槽", {"装车", "运输"}), BillRec("010101004", "x")},
                               "清单库"));
    EXPECT_FALSE(man->PendingRow);
    const auto* node = static_cast<iodata::TIoMemNode*>(row->Data());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Item()->Name, "挖沟槽");
    EXPECT_EQ(man->FocusedItem, node->Item());
    EXPECT_EQ(Codes(StoredChildren(d1)), (std::vector<std::string>{"010101001", "010101002", "010101003"}));
    EXPECT_EQ(RowChildren(row), (std::vector<std::string>{"装车", "运输"}));
    EXPECT_EQ(TreeChildren(node->ID()), (std::vector<std::string>{"装车", "运输"}));
    EXPECT_EQ(man->BQCount, bqBefore + 1);
}

// ---- norm records

TEST_F(LibraryRecords, NormRecordsFollowEachOtherUnderTheFocusedBillItem) {
    Fill();
    Focus(b1);
    int changed = 0;
    man->OnTreeChanged = [&](TBQTreeMan*) { ++changed; };
    ASSERT_TRUE(man->AddRationRecs({{"A1-5", "", "x"}, {"A1-6", "", ""}}, "定额库"));
    const std::vector<std::string> stored = StoredChildren(b1);
    EXPECT_EQ(Codes(stored), (std::vector<std::string>{"挖土", "A1-1", "A1-5", "A1-6"}));
    EXPECT_EQ(RowChildren(RowOf(b1)), Codes(stored));
    ASSERT_EQ(created.size(), 2u);
    EXPECT_DOUBLE_EQ(created[0].Quantity, 12);
    EXPECT_EQ(created[1].Seq, created[0].Seq + 1);
    EXPECT_EQ(static_cast<iodata::TIoMemNode*>(grid.FocusedNode()->Data())->Item()->Code, "A1-6");
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(UndoStateIs(bill.module, {true, "分部分项 - 增加定额 : A1-5", false, ""}));
}

TEST_F(LibraryRecords, NormRecordsTakeQuantityOneFromABillItemOfQuantityZero) {
    Fill();
    Focus(b2);
    ASSERT_TRUE(man->AddRationRecs({{"A1-5", "", ""}}, "定额库"));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_DOUBLE_EQ(created[0].Quantity, 1);
}

TEST_F(LibraryRecords, NormRecordsAreAcceptedInBiddingButNotInInviting) {
    Fill();
    Focus(b1);
    man->SetTenderState(quantor::tsInviting);
    EXPECT_FALSE(man->AddRationRecs({{"A1-5", "", ""}}, "定额库"));
    EXPECT_TRUE(created.empty());
    man->SetTenderState(quantor::tsBidding);
    EXPECT_TRUE(man->AddRationRecs({{"A1-5", "", ""}}, "定额库"));
    EXPECT_EQ(created.size(), 1u);
}

// A record whose work-content name (spaces aside) is a content of the bill item goes into
// that content; the others stay under the bill item, in order.
TEST_F(LibraryRecords, NormRecordGoesIntoTheWorkContentOfItsName) {
    Fill();
    Focus(b1);
    ASSERT_TRUE(
        man->AddRationRecs({{"A1-5", "", ""}, {"A1-6", " 挖土 ", ""}, {"A1-7", "装车", ""}}, "定额库"));
    EXPECT_EQ(Codes(StoredChildren(b1)), (std::vector<std::string>{"挖土", "A1-1", "A1-5", "A1-7"}));
    EXPECT_EQ(Codes(StoredChildren(c1)), (std::vector<std::string>{"A1-6"}));
    EXPECT_EQ(RowChildren(RowOf(c1)), (std::vector<std::string>{"A1-6"}));
    EXPECT_EQ(RowChildren(RowOf(b1)), (std::vector<std::string>{"挖土", "A1-1", "A1-5", "A1-7"}));
}

// Generated rows stay last: new norm items go before the add-fee content, which is
// numbered after them.
TEST_F(LibraryRecords, NormRecordsGoBeforeTheGeneratedRows) {
    const std::string fee = bill.Add(b3, 4, "", [](iodata::TBQItem& i) {
        i.Name = "子目增加费";
        i.SubType = iodata::stAddiFee;
    });
    // A3-1 carries the fee the container's row sums.
    const std::string r3 = bill.Add(b3, 5, "A3-1", [](iodata::TBQItem& i) {
        iodata::TBQRatAddiFeeItem& f = i.RatAddiFee().Add();
        f.Code = "ZJF-1";
        f.Name = "夜间施工增加费";
        f.LabourAmount = 5;
    });
    bill.Add(fee, 5, "ZJF-1", [](iodata::TBQItem& i) { i.SubType = iodata::stAddiFee; });
    Renumber(r3, 1);
    Renumber(fee, 2);
    Fill();
    man->KeepAddiFeeLast = true;
    Focus(b3);
    ASSERT_TRUE(man->AddRationRecs({{"A1-5", "", ""}, {"A1-6", "", ""}}, "定额库"));
    EXPECT_EQ(StoredChildren(b3), (std::vector<std::string>{"A3-1#1", "A1-5#2", "A1-6#3", "子目增加费#4"}));
    EXPECT_EQ(RowChildren(RowOf(b3)), (std::vector<std::string>{"A3-1", "A1-5", "A1-6", "子目增加费"}));
}

TEST_F(LibraryRecords, NoNormRecordGoesIntoTheAddFeeContent) {
    const std::string fee = bill.Add(b3, 4, "", [](iodata::TBQItem& i) {
        i.Name = "子目增加费";
        i.SubType = iodata::stAddiFee;
    });
    Fill();
    Focus(fee);
    EXPECT_FALSE(man->AddRationRecs({{"A1-5", "", ""}}, "定额库"));
    EXPECT_TRUE(created.empty());
}

// With a pending norm row the first code goes into it, whatever else was picked.
TEST_F(LibraryRecords, NormRecordsFillThePendingNormRow) {
    Fill();
    TdxTreeListNode* row = OpenPending(b1, quantor::ikRation);
    EXPECT_FALSE(man->AddRations({{"A1-5", "", ""}, {"A1-6", "", ""}}, "定额库"));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Code, "A1-5");
    ASSERT_NE(row->Data(), nullptr);
    EXPECT_FALSE(man->PendingRow);
}

} // namespace
} // namespace newrowtest
