// The pending row: a norm code typed into it makes the norm item, a bill code the bill
// item; leaving the row commits what can be committed and drops the rest; the norm library
// of a typed code.
#include "module/newrow/NewRowFixture.h"

namespace newrowtest {
namespace {

using quantor::ikBQ;
using quantor::ikRation;

// Answers a library per category only for category 1 (codes beginning with A).
class CategoryLibrary : public testsupport::FakeLibrary {
public:
    void GetRationLibraryByCategory(int SetID, int Category, std::string& Name) override {
        Record("GetRationLibraryByCategory " + std::to_string(SetID) + "|" + std::to_string(Category));
        if (Category == 1) Name = "建筑定额";
    }
};

TEST(NormalizeRationCode, LibraryFollowsTheCodesCategoryWithinTheLibrarySet) {
    struct Case {
        const char* code;
        int setID;
        const char* library;
    };
    const Case cases[] = {
        {"A1-1", 2, "建筑定额"}, {"a1-1", 2, "建筑定额"}, // the category letter in any case
        {"B2-1", 2, "当前定额"},                          // the set has no library of that category
        {"Z9-1", 2, "当前定额"},                          // no category
        {"A1-1", 0, "当前定额"},                          // no library set
        {"", 2, "当前定额"},
    };
    for (const Case& k : cases) {
        CategoryLibrary library;
        library.LibrarySetID = k.setID;
        library.RationLibraryName = "当前定额";
        TBQTreeMan man(nullptr, nullptr);
        man.SetLibraryIntf(&library);
        std::string name;
        man.NormalizeRationCode(k.code, name);
        EXPECT_EQ(name, k.library) << k.code << " set " << k.setID;
    }
    TBQTreeMan alone(nullptr, nullptr);
    std::string name;
    alone.NormalizeRationCode("A1-1", name);
    EXPECT_EQ(name, "");
}

// ---- norm-item rows

class PendingNorm : public NewRowBill {
protected:
    // A pending norm row as last child of the parent, committed with the code.
    TdxTreeListNode* Commit(const std::string& parentID, const std::string& code) {
        TdxTreeListNode* row = OpenPending(parentID, ikRation);
        if (!row) return nullptr;
        row->SetValues(c::Code, code);
        EXPECT_FALSE(man->CommitNewRation(code, true)); // the commit never answers true
        return row;
    }
};

// The norm item takes the quantity of the bill item it belongs to, also through a work
// content; outside a bill item the quantity is 1.
TEST_F(PendingNorm, QuantityComesFromTheBillItemAbove) {
    struct Case {
        std::string parent;
        double quantity;
    };
    Fill();
    man->RationUnderBranch = true;
    for (const Case& k : std::vector<Case>{{b1, 12}, {c1, 12}, {b3, 3}, {d1, 1}}) {
        created.clear();
        TdxTreeListNode* row = Commit(k.parent, "A1-5");
        ASSERT_EQ(created.size(), 1u) << k.parent;
        EXPECT_DOUBLE_EQ(created[0].Quantity, k.quantity) << k.parent;
        EXPECT_EQ(created[0].ParentID, k.parent);
        ASSERT_NE(row->Data(), nullptr);
        EXPECT_EQ(static_cast<iodata::TIoMemNode*>(row->Data())->Parent(), bill.Node(k.parent));
    }
}

// The pending row itself becomes the norm item's row; the item is stored after the
// previous child with the next number.
TEST_F(PendingNorm, PendingRowBecomesTheNormItemsRow) {
    Fill();
    library.LibrarySetID = 1;
    library.RationLibraryName = "建筑定额";
    int changed = 0;
    man->OnTreeChanged = [&](TBQTreeMan*) { ++changed; };
    const int rowsBefore = grid.AbsoluteCount();
    TdxTreeListNode* row = Commit(b1, "A1-5");
    EXPECT_FALSE(man->PendingRow);
    EXPECT_EQ(grid.AbsoluteCount(), rowsBefore + 1); // no second row
    const auto* node = static_cast<iodata::TIoMemNode*>(row->Data());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GridRow, row);
    EXPECT_EQ(row->Strings(c::Code), "A1-5");
    EXPECT_EQ(TreeChildren(b1), (std::vector<std::string>{"挖土", "A1-1", "A1-5"}));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Library, "建筑定额");
    EXPECT_EQ(created[0].Seq, bill.Item(r1)->Seq + 1);
    const std::vector<std::string> stored = StoredChildren(b1);
    EXPECT_EQ(stored.back(), "A1-5#" + std::to_string(bill.Item(r1)->Seq + 1));
    EXPECT_EQ(changed, 1);
}

TEST_F(PendingNorm, NothingIsCommittedWithoutACodeOrIntoADirectOrBillRow) {
    struct Case {
        const char* name;
        int kind;
        std::string code;
        bool direct;
        bool refuse;
    };
    const Case cases[] = {
        {"blank code", ikRation, "  ", false, false},
        {"direct-entry row", ikRation, "A1-5", true, false},
        {"bill row", ikBQ, "A1-5", false, false},
        {"handler makes nothing", ikRation, "A1-5", false, true},
    };
    Fill();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TdxTreeListNode* row = OpenPending(b1, k.kind);
        row->SetValues(c::DirectFlag, k.direct ? "True" : "False");
        refuseCreate = k.refuse;
        EXPECT_FALSE(man->CommitNewRation(k.code, true));
        EXPECT_EQ(man->PendingRow.Get(), row); // the row stays pending
        EXPECT_EQ(row->Data(), nullptr);
        EXPECT_EQ(TreeChildren(b1), (std::vector<std::string>{"挖土", "A1-1"}));
        EXPECT_EQ(StoredChildren(b1).size(), 2u);
        man->PendingRow.Reset();
        row->Delete();
    }
}

// ---- leaving the pending row

TEST_F(NewRowBill, LeavingAPendingRowThatCannotBeCommittedDropsIt) {
    struct Case {
        const char* name;
        int kind;
        std::string code;
        bool direct;
    };
    const Case cases[] = {
        {"norm row with a code", ikRation, "A1-5", false},
        {"bill row without code", ikBQ, " ", false},
        {"direct-entry bill row", ikBQ, "010101003", true},
    };
    Fill();
    const std::vector<std::string> rows = RowChildren(RowOf(d1));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TdxTreeListNode* row = OpenPending(d1, k.kind);
        row->SetValues(c::Code, k.code);
        row->SetValues(c::DirectFlag, k.direct ? "True" : "False");
        man->CancelNewRow();
        EXPECT_FALSE(man->PendingRow);
        EXPECT_EQ(RowChildren(RowOf(d1)), rows);
        EXPECT_EQ(StoredChildren(d1).size(), 2u);
    }
    EXPECT_TRUE(created.empty());
    man->CancelNewRow(); // nothing pending: nothing happens
    EXPECT_EQ(RowChildren(RowOf(d1)), rows);
}

} // namespace
} // namespace newrowtest
