// Enter in the quantity cell adds the next row by the row's kind; what it adds is a step of
// its own that undo takes back. In the norm-item pricing mode norm items hang under the
// divisions and the root, in the bill grid or in the lower list.
#include "EditFlowFixture.h"

namespace editflowtest {
namespace {

class EnterKeyFlow : public EditFlow, public ::testing::WithParamInterface<bool> {
protected:
    bool SplitLayout() const { return GetParam(); }
    // root
    //   division 土方工程
    void Seed() override {
        std::unique_ptr<TBQItem> item = Items().NewItem();
        item->ParentID = root;
        item->Kind = quantor::ikBranch;
        item->Seq = 1;
        item->Name = "土方工程";
        ASSERT_TRUE(item->Save());
        division = item->ID;
    }
    void SetUp() override {
        EditFlow::SetUp();
        if (SplitLayout()) Split();
        Grid().FullExpand();
    }
    // Enter with the quantity editor of the row open.
    void EnterInQuantity(TdxTreeListNode* row) {
        ASSERT_NE(row, nullptr);
        Click(row);
        row->Owner()->SetFocusedColumnIndex(col::Quantity);
        row->Owner()->ShowEditor(); // the root's quantity does not open: Enter still adds
        PressEnter(*row->Owner());
    }

    std::string division;
};

TEST_P(EnterKeyFlow, EnterOnADivisionAddsTheNextDivisionAsAStep) {
    const BillImage before = Image();
    EnterInQuantity(RowOf(division));
    TdxTreeListNode* added = Grid().FocusedNode();
    ASSERT_NE(added, RowOf(division));
    const std::string id = IdOf(added);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(added->GetPrevSibling(), RowOf(division));
    EXPECT_EQ(Stored(id)->Kind, quantor::ikBranch);
    EXPECT_EQ(Grid().FocusedColumnIndex(), col::Name);
    EXPECT_TRUE(Grid().Editing());
    Check("division by Enter");
    ExpectUndoRedo(before, "增加节点");

    const BillImage unnamed = Image();
    ASSERT_TRUE(Type(RowOf(id), col::Name, "砌筑工程"));
    EXPECT_EQ(Stored(id)->Name, "砌筑工程");
    ExpectUndoRedo(unnamed, "节点编辑");
}

TEST_P(EnterKeyFlow, NormItemsUnderDivisionsInTheNormPricingMode) {
    RationPricing();
    // No bill items in this mode.
    Click(RowOf(division));
    EXPECT_FALSE(AddCommand(3));
    EXPECT_EQ(Man().PendingRow.Get(), nullptr);
    const struct Case {
        const char* where;
        std::string parent;
        bool byEnter;
    } cases[] = {
        {"division, by command", division, false},
        {"root, by Enter", root, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Click(RowOf(c.parent));
        const BillImage before = Image();
        if (c.byEnter)
            EnterInQuantity(RowOf(c.parent));
        else
            ASSERT_TRUE(AddCommand(5));
        TdxTreeListNode* pending = Man().PendingRow.Get();
        ASSERT_NE(pending, nullptr);
        EXPECT_EQ(pending->Owner(), SplitLayout() ? &Detail() : &Grid());
        Check("pending");
        ASSERT_TRUE(Type(pending, col::Code, "A1-1"));
        const std::string id = IdOf(pending);
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(Stored(id)->ParentID, c.parent);
        // Not under a bill item: quantity 1.
        EXPECT_EQ(Stored(id)->Quantity, 1);
        EXPECT_EQ(Cell(id, col::Total), Man().FormatTotal(69.30));
        Check("committed");
        ExpectUndoRedo(before, "节点编辑 : A1-1");
    }
    EXPECT_EQ(Stored(division)->Total, 69.30);
    EXPECT_EQ(Stored(root)->Total, 138.60);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EnterKeyFlow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Split" : "SingleList"; });

} // namespace
} // namespace editflowtest
