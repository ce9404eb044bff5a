// A bill code typed into the pending bill row: the code the library is asked for, a code
// the library does not know, a code a sibling already has, and where the new item goes.
#include "module/newrow/NewRowFixture.h"

namespace newrowtest {
namespace {

using quantor::ikBQ;

const std::string kUnknownQuery = "清单编号不存在, 继续吗?";
const std::string kDuplicateMsg = "已经存在相同编号的清单了!";

class PendingBill : public NewRowBill {
protected:
    void Know(const std::string& code, const std::string& name, std::vector<std::string> contents = {}) {
        iodata::TBQRec& rec = library.BQRecords[code];
        rec.Kind = ikBQ;
        rec.Code = code;
        rec.Name = name;
        rec.Unit = "m3";
        rec.Quantity = 7;
        rec.WorkContents = std::move(contents);
    }
    // A pending bill row, last under the parent (or before `beforeID`), with its cells.
    TdxTreeListNode* Type(const std::string& parentID, const std::string& code,
                          const std::vector<std::pair<int, std::string>>& cells = {},
                          const std::string& beforeID = {}) {
        TdxTreeListNode* row = OpenPending(parentID, ikBQ, beforeID);
        if (!row) return nullptr;
        row->SetValues(c::Code, code);
        for (const auto& [column, text] : cells)
            row->SetValues(column, text);
        return row;
    }
    static iodata::TBQItem* ItemOf(const TdxTreeListNode* row) {
        const auto* node = row ? static_cast<const iodata::TIoMemNode*>(row->Data()) : nullptr;
        return node ? node->Item() : nullptr;
    }
};

// Under a division the typed code continues the division's code, unless codes carry zero
// prefixes, where a typed leading zero gets two more.
TEST_F(PendingBill, CodeAskedForFollowsTheDivisionAndTheZeroPrefixRule) {
    struct Case {
        const char* name;
        bool zeroPrefix;
        const char* parent; // "D1" or "root"
        std::string typed;
        std::string asked;
    };
    const Case cases[] = {
        {"under a division", false, "D1", "01003", "010101003"},
        {"under the root", false, "root", "019901002", "019901002"},
        {"zero prefix, leading zero", true, "D1", "01003", "0001003"},
        {"zero prefix, no leading zero", true, "D1", "1003", "1003"},
    };
    Fill();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        man->ZeroPrefixCodes = k.zeroPrefix;
        Know(k.asked, "库清单");
        TdxTreeListNode* row = Type(std::string(k.parent) == "D1" ? d1 : root, k.typed);
        ASSERT_TRUE(man->CommitNewBQ(true));
        EXPECT_EQ(library.LastOf("GetBQRecord"), "GetBQRecord " + k.asked);
        iodata::TBQItem* item = ItemOf(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->LibCode, k.asked);
    }
    EXPECT_EQ(service.Log().size(), 0u);
}

// A library code takes the library's name and unit and quantity 1; an unknown code the
// user accepts keeps what was typed in the row.
TEST_F(PendingBill, UnknownCodeAcceptedKeepsTheTypedCells) {
    struct Case {
        const char* quantityCell;
        double quantity;
    };
    Fill();
    for (const Case& k : {Case{"12.5", 12.5}, Case{"abc", 1}}) {
        SCOPED_TRACE(k.quantityCell);
        service.QueueAnswer(common::mrYes);
        TdxTreeListNode* row = Type(d1, "99",
                                    {{c::Name, "自编清单"},
                                     {c::Unit, "项"},
                                     {c::Quantity, k.quantityCell},
                                     {c::Remark, "备注"},
                                     {c::AttrStr, "特征"}});
        ASSERT_TRUE(man->CommitNewBQ(true));
        auto stored = bill.table->LoadItem(ItemOf(row)->ID);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->LibCode, "010199");
        EXPECT_EQ(stored->Name, "自编清单");
        EXPECT_EQ(stored->Unit, "项");
        EXPECT_DOUBLE_EQ(stored->Quantity, k.quantity);
        EXPECT_EQ(stored->Remark, "备注");
        EXPECT_EQ(stored->AttrText, "特征");
        EXPECT_EQ(stored->SourceLib, "");
    }
    EXPECT_EQ(service.Texts(common::TMsgKind::Query),
              (std::vector<std::string>{kUnknownQuery, kUnknownQuery}));

    Know("010101003", "挖沟槽");
    TdxTreeListNode* row = Type(d1, "01003", {{c::Name, "自编"}, {c::Quantity, "9"}});
    ASSERT_TRUE(man->CommitNewBQ(true));
    EXPECT_EQ(ItemOf(row)->Name, "挖沟槽");
    EXPECT_EQ(ItemOf(row)->Unit, "m3");
    EXPECT_DOUBLE_EQ(ItemOf(row)->Quantity, 1);
}

TEST_F(PendingBill, UnknownCodeDeclinedEmptiesTheCodeCellAndKeepsThePendingRow) {
    Fill();
    service.QueueAnswer(common::mrNo);
    TdxTreeListNode* row = Type(d1, "99");
    EXPECT_FALSE(man->CommitNewBQ(true));
    EXPECT_EQ(man->PendingRow.Get(), row);
    EXPECT_EQ(row->Strings(c::Code), "");
    EXPECT_EQ(row->Data(), nullptr);
    EXPECT_EQ(StoredChildren(d1).size(), 2u);

    // Without the question the code is taken as typed.
    man->AskUnknownBqCode = false;
    row->SetValues(c::Code, "99");
    ASSERT_TRUE(man->CommitNewBQ(true));
    ASSERT_NE(ItemOf(row), nullptr);
    EXPECT_EQ(ItemOf(row)->LibCode, "99");
    EXPECT_EQ(service.Texts(common::TMsgKind::Query).size(), 1u);
}

TEST_F(PendingBill, CodeASiblingHasIsRefusedWhenDuplicatesAreChecked) {
    Fill();
    Know("010101002", "回填");
    TdxTreeListNode* row = Type(d1, "01002");
    EXPECT_FALSE(man->CommitNewBQ(true));
    EXPECT_EQ(service.Texts(common::TMsgKind::Information), std::vector<std::string>{kDuplicateMsg});
    EXPECT_EQ(row->Strings(c::Code), "");
    EXPECT_EQ(StoredChildren(d1).size(), 2u);

    man->CheckDupBqCode = false;
    row->SetValues(c::Code, "01002");
    ASSERT_TRUE(man->CommitNewBQ(true));
    EXPECT_EQ(StoredChildren(d1).size(), 3u);
}

// The new item stands where the row stands; the numbers after it move up.
TEST_F(PendingBill, NewItemTakesThePendingRowsPlace) {
    Fill();
    Know("010101003", "挖沟槽");
    int changed = 0;
    man->OnTreeChanged = [&](TBQTreeMan*) { ++changed; };
    const int bqBefore = man->BQCount;
    TdxTreeListNode* row = Type(d1, "01003", {}, b2);
    ASSERT_TRUE(man->CommitNewBQ(true));
    EXPECT_FALSE(man->PendingRow);
    const std::vector<std::string> order{"010101001", "010101003", "010101002"};
    EXPECT_EQ(TreeChildren(d1), order);
    EXPECT_EQ(RowChildren(RowOf(d1)), order);
    const std::vector<std::string> stored = StoredChildren(d1);
    ASSERT_EQ(stored.size(), 3u);
    std::vector<int> numbers;
    for (const std::string& s : stored)
        numbers.push_back(std::stoi(s.substr(s.find('#') + 1)));
    EXPECT_LT(numbers[0], numbers[1]);
    EXPECT_LT(numbers[1], numbers[2]);
    EXPECT_EQ(stored[1].substr(0, stored[1].find('#')), "010101003");
    EXPECT_EQ(man->BQCount, bqBefore + 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(ItemOf(row)->ParentID, d1);
}

// Committed from the code cell, the new item becomes the focused item and gets the
// library's work contents; committed by leaving the row, it gets neither.
TEST_F(PendingBill, CommitFromTheCodeCellFocusesAndAddsWorkContents) {
    Fill();
    Know("010101003", "挖沟槽", {"装车", "运输"});
    std::vector<iodata::TBQItem*> focused;
    man->OnFocusedItemChange = [&](treelist::TdxTreeList*, TdxTreeListNode*, TdxTreeListNode*,
                                   iodata::TBQItem*, iodata::TBQItem* item) { focused.push_back(item); };
    TdxTreeListNode* row = Type(d1, "01003");
    // Focusing the pending row announced a row without an item.
    EXPECT_EQ(focused, std::vector<iodata::TBQItem*>{nullptr});
    focused.clear();
    ASSERT_TRUE(man->CommitNewBQ(true));
    iodata::TBQItem* item = ItemOf(row);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(man->FocusedItem, item);
    EXPECT_EQ(man->ContextItem, item);
    EXPECT_EQ(man->FocusedRow.Get(), row);
    EXPECT_EQ(focused, std::vector<iodata::TBQItem*>{item});
    EXPECT_EQ(TreeChildren(item->ID), (std::vector<std::string>{"装车", "运输"}));
    EXPECT_EQ(RowChildren(row), (std::vector<std::string>{"装车", "运输"}));

    // Leaving a row with a valid code commits it, without contents.
    Know("010201002", "砌块墙", {"砌筑"});
    TdxTreeListNode* left = Type(d2, "01002");
    focused.clear();
    man->CancelNewRow();
    EXPECT_FALSE(man->PendingRow);
    iodata::TBQItem* leftItem = ItemOf(left);
    ASSERT_NE(leftItem, nullptr);
    EXPECT_EQ(leftItem->LibCode, "010201002");
    EXPECT_TRUE(focused.empty());
    EXPECT_TRUE(TreeChildren(leftItem->ID).empty());
}

} // namespace
} // namespace newrowtest
