// Pricing a bill item by hand: a norm item typed by its code into the pending norm row (the
// resource-usage side makes it), its quantity, Enter for the next one; the norm items' prices
// and totals roll up into the bill item, the division and the root. In split mode the norm
// rows live in the lower list. Each step is undone and redone.
//
// Prices (fee program of the pricing fee calculation: 10 % management fee, 5 % profit):
//   A1-1: 20 + 30 + 10 = 60, + 6, + 3.30 = 69.30 per m3
//   A1-2:  8 +  2 +  0 = 10, + 1, + 0.55 = 11.55 per m3
#include "EditFlowFixture.h"

namespace editflowtest {
namespace {

class NormEntryFlow : public EditFlow, public ::testing::WithParamInterface<bool> {
protected:
    bool SplitLayout() const { return GetParam(); }

    // root
    //   division 土方工程
    //     bill item 010101001 挖一般土方, 12 m3
    void Seed() override {
        division = Add(root, quantor::ikBranch, 1, [](TBQItem& i) { i.Name = "土方工程"; });
        bq = Add(division, quantor::ikBQ, 1, [](TBQItem& i) {
            i.Code = i.LibCode = "010101001";
            i.Name = "挖一般土方";
            i.Unit = "m3";
            i.Quantity = 12;
        });
    }
    void SetUp() override {
        EditFlow::SetUp();
        if (SplitLayout()) Split();
        Grid().FullExpand();
        Click(RowOf(bq));
    }

    std::string Add(const std::string& parent, int kind, int seq,
                    const std::function<void(TBQItem&)>& tweak) {
        std::unique_ptr<TBQItem> item = Items().NewItem();
        item->ParentID = parent;
        item->Kind = kind;
        item->Seq = seq;
        tweak(*item);
        EXPECT_TRUE(item->Save()) << io.LastError();
        return item->ID;
    }

    // The grid that shows norm items in this layout.
    TdxTreeList& NormGrid() { return SplitLayout() ? Detail() : Grid(); }

    // Opens the pending norm row with the window's command and types the code into it.
    std::string AddNorm(const std::string& code) {
        EXPECT_TRUE(AddCommand(5));
        TdxTreeListNode* pending = Man().PendingRow.Get();
        EXPECT_NE(pending, nullptr);
        if (!pending) return {};
        EXPECT_EQ(pending->Owner(), &NormGrid());
        Check("pending norm row");
        EXPECT_TRUE(Type(pending, col::Code, code));
        EXPECT_EQ(Man().PendingRow.Get(), nullptr);
        EXPECT_EQ(usage->Manager->LastOf("CreateRation"), "CreateRation " + code + "|" + bq + "|12");
        return IdOf(pending);
    }

    struct Sums {
        std::string NormPrice, NormTotal, BillPrice, BillTotal, DivisionTotal, RootTotal;
        bool operator==(const Sums&) const = default;
    };
    friend std::ostream& operator<<(std::ostream& out, const Sums& s) {
        return out << "norm " << s.NormPrice << " / " << s.NormTotal << ", bill " << s.BillPrice << " / "
                   << s.BillTotal << ", division " << s.DivisionTotal << ", root " << s.RootTotal;
    }
    // As the rows show them, after checking that the project file holds the same.
    Sums SumsOf(const std::string& norm) {
        for (const std::string& id : {norm, bq, division, root}) {
            const std::unique_ptr<TBQItem> stored = Stored(id);
            EXPECT_NE(stored, nullptr) << id;
            if (stored) {
                EXPECT_EQ(stored->Total, Item(id)->Total) << "stored total of " << id;
            }
        }
        return {Cell(norm, col::Price), Cell(norm, col::Total),     Cell(bq, col::Price),
                Cell(bq, col::Total),   Cell(division, col::Total), Cell(root, col::Total)};
    }

    // The price and total cells as the module formats them.
    std::string P(double x) { return Man().FormatPrice(x); }
    std::string T(double x) { return Man().FormatTotal(x); }

    std::string division, bq;
};

TEST_P(NormEntryFlow, NormItemByCodeThenItsQuantityThenTheNext) {
    BillImage before = Image();
    const std::string r1 = AddNorm("A1-1");
    ASSERT_FALSE(r1.empty());
    const std::unique_ptr<TBQItem> stored = Stored(r1);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->ParentID, bq);
    EXPECT_EQ(stored->Quantity, 12);
    EXPECT_EQ(stored->Name, "人工挖一般土方");
    EXPECT_EQ(Man().FocusedItem, Item(r1));
    // 12 x 69.30 = 831.60; the bill item's unit price is 831.60 / 12.
    EXPECT_EQ(SumsOf(r1), (Sums{P(69.30), T(831.60), P(69.30), T(831.60), T(831.60), T(831.60)}));
    Check("norm item committed");
    ExpectUndoRedo(before, "节点编辑 : A1-1");

    before = Image();
    ASSERT_TRUE(Type(RowOf(r1), col::Quantity, "10"));
    EXPECT_EQ(Stored(r1)->Quantity, 10);
    // 10 x 69.30 = 693.00 over 12 m3: 57.75.
    EXPECT_EQ(SumsOf(r1), (Sums{P(69.30), T(693.00), P(57.75), T(693.00), T(693.00), T(693.00)}));
    Check("norm quantity");
    ExpectUndoRedo(before, "节点编辑 : A1-1");

    // Enter in the norm item's quantity cell: the next pending norm row, code cell open.
    before = Image();
    Click(RowOf(r1));
    NormGrid().SetFocusedColumnIndex(col::Quantity);
    ASSERT_TRUE(NormGrid().ShowEditor());
    PressEnter(NormGrid());
    TdxTreeListNode* pending = Man().PendingRow.Get();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->GetPrevSibling(), RowOf(r1));
    EXPECT_EQ(NormGrid().FocusedColumnIndex(), col::Code);
    ASSERT_TRUE(NormGrid().Editing());
    Check("next pending norm row");
    ASSERT_TRUE(TypeOpen(NormGrid(), "A1-2"));
    const std::string r2 = IdOf(pending);
    ASSERT_FALSE(r2.empty());
    EXPECT_EQ(TreeChildren(bq), StoredChildren(bq));
    EXPECT_EQ(TreeChildren(bq).size(), 2u);
    // 693.00 + 12 x 11.55 = 693.00 + 138.60 = 831.60, over 12 m3: 69.30.
    EXPECT_EQ(SumsOf(r2), (Sums{P(11.55), T(138.60), P(69.30), T(831.60), T(831.60), T(831.60)}));
    Check("second norm item");
    ExpectUndoRedo(before, "节点编辑 : A1-2");
}

TEST_P(NormEntryFlow, PendingNormRowLeftIsDropped) {
    const BillImage before = Image();
    ASSERT_TRUE(AddCommand(5));
    TdxTreeListNode* pending = Man().PendingRow.Get();
    ASSERT_NE(pending, nullptr);
    // A code in the cell without a commit: a norm row always goes when it is left.
    pending->SetValues(col::Code, std::string("A1-1"));
    Click(RowOf(bq));
    if (SplitLayout()) Click(RowOf(division));
    EXPECT_EQ(Man().PendingRow.Get(), nullptr);
    EXPECT_EQ(usage->Manager->CountOf("CreateRation"), 0);
    Check("left");
    Click(RowOf(bq));
    EXPECT_EQ(Image(), before);
}

TEST_P(NormEntryFlow, WorkContentNameThenANormCodeTypedIntoIt) {
    BillImage before = Image();
    ASSERT_TRUE(AddCommand(4));
    TdxTreeListNode* content = NormGrid().FocusedNode();
    const std::string c1 = IdOf(content);
    ASSERT_FALSE(c1.empty());
    EXPECT_EQ(Stored(c1)->Kind, quantor::ikContent);
    EXPECT_EQ(NormGrid().FocusedColumnIndex(), col::Name);
    EXPECT_TRUE(NormGrid().Editing());
    NormGrid().CancelEditor();
    Check("work content");
    // The step ends with the content focused; in split mode the redo focuses its bill item
    // and then the content's row in the refilled lower list.
    ExpectUndoRedo(before, "增加节点");

    before = Image();
    ASSERT_TRUE(Type(RowOf(c1), col::Name, "挖土"));
    EXPECT_EQ(Stored(c1)->Name, "挖土");
    Check("content named");
    ExpectUndoRedo(before, "节点编辑");

    // A code typed on the work content opens a norm row under it and commits the code.
    before = Image();
    ASSERT_TRUE(Type(RowOf(c1), col::Code, "A1-1"));
    EXPECT_EQ(Man().PendingRow.Get(), nullptr);
    const std::vector<std::string> children = TreeChildren(c1);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children, StoredChildren(c1));
    const std::string r1 = children[0].substr(0, children[0].find('#'));
    EXPECT_EQ(Stored(r1)->Quantity, 12) << "the quantity of the bill item above the content";
    EXPECT_EQ(Cell(c1, col::Code), "") << "the content's code cell is cleared";
    ASSERT_NE(RowOf(r1), nullptr);
    EXPECT_EQ(RowOf(r1)->Parent(), RowOf(c1));
    EXPECT_EQ(SumsOf(r1), (Sums{P(69.30), T(831.60), P(69.30), T(831.60), T(831.60), T(831.60)}));
    Check("norm under the content");
    ExpectUndoRedo(before, "节点编辑 : A1-1");
}

TEST_P(NormEntryFlow, QuantityTypedThenEnterCommitsItAndOpensTheNextBillRow) {
    ASSERT_FALSE(AddNorm("A1-1").empty());
    Click(RowOf(bq));
    const BillImage before = Image();
    Grid().SetFocusedColumnIndex(col::Quantity);
    ASSERT_TRUE(Grid().ShowEditor());
    ASSERT_TRUE(Grid().SetEditingText("10"));
    PressEnter(Grid());
    EXPECT_EQ(Stored(bq)->Quantity, 10);
    TdxTreeListNode* pending = Man().PendingRow.Get();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->GetPrevSibling(), RowOf(bq));
    EXPECT_TRUE(Grid().Editing());
    Check("quantity and the next row");
    Grid().CancelEditor();
    Click(RowOf(bq));
    EXPECT_EQ(Man().PendingRow.Get(), nullptr);
    // The norm item follows the bill item by the ratio of the quantities when quantities
    // are kept in step; either way the bill item's total is its norm item's.
    const std::string r1 = TreeChildren(bq)[0].substr(0, TreeChildren(bq)[0].find('#'));
    EXPECT_EQ(Stored(bq)->Total, Stored(r1)->Total);
    EXPECT_EQ(Stored(root)->Total, Stored(r1)->Total);
    Check("back on the bill item");
    ExpectUndoRedo(before, "节点编辑 : 010101001");
}

TEST_P(NormEntryFlow, CodeThenEnterLandsInTheQuantityCell) {
    const struct Case {
        const char* what;
        int kind;
        const char* code;
    } cases[] = {
        {"norm row", 5, "A1-1"},
        {"bill row", 3, "010103001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Click(RowOf(bq));
        ASSERT_TRUE(AddCommand(c.kind));
        TdxTreeListNode* pending = Man().PendingRow.Get();
        ASSERT_NE(pending, nullptr);
        TdxTreeList& grid = *pending->Owner();
        grid.SetFocusedColumnIndex(col::Code);
        ASSERT_TRUE(grid.ShowEditor());
        ASSERT_TRUE(grid.SetEditingText(c.code));
        PressEnter(grid);
        EXPECT_EQ(Man().PendingRow.Get(), nullptr);
        ASSERT_FALSE(IdOf(pending).empty());
        EXPECT_EQ(grid.FocusedNode(), pending);
        EXPECT_EQ(grid.FocusedColumnIndex(), col::Quantity);
        EXPECT_TRUE(grid.Editing()) << "the new row's quantity opens";
        EXPECT_EQ(Man().FocusedItem, Item(IdOf(pending)));
        grid.CancelEditor();
        Check(c.what);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, NormEntryFlow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Split" : "SingleList"; });

} // namespace
} // namespace editflowtest
