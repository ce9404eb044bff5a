/*
 * Checks what follows when the focus of the bill window moves: the status line, the detail pages,
 * the cell editors, the sub-forms and the formula bar. One fixture opens an empty bill and hands
 * the window items built in the test, so kinds and amounts can be varied without a matching bill.
 * The other loads a division with a bill item and a norm item, for the checks that compare
 * pointers to real rows, nodes and items. Most tests call the window's handlers directly, so the
 * state these read, such as the tree manager's focused item or the screen's focused control, is
 * set first.
 */
#include "../../frame/module/ModuleFixture.h"

#include "iodata/IoMemTree.h"
#include "pages/NxPageControl.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/BQAddiFeeFrm.h"
#include "ui/BQAttrFrm.h"
#include "ui/BQMainFrm.h"
#include "ui/BQQtyExpressFrm.h"
#include "ui/BQRatBPriceFrm.h"
#include "ui/BqCalcResultFrm.h"
#include "ui/BqEditMan.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace moduletest {
namespace {

// The bill holds no added items, so row 0 of the grid is the root's row, which the tests borrow
// for their events.
class WindowFixture : public ModuleFixture {
protected:
    void SetUp() override {
        CreateAndOpen();
        form = module->MainForm();
        ASSERT_NE(form, nullptr);
    }
    // Returns a free-standing item that belongs to no tree. Fields not set here keep their
    // defaults, and the tests fill in just those that matter to them.
    iodata::TBQItem Item(int kind, const std::string& code) {
        iodata::TBQItem item;
        item.Kind = kind;
        item.Code = code;
        return item;
    }
    // The row is the same in each call; the status text has to come from the item passed with it.
    void Focus(iodata::TBQItem& item) { form->FocusedNodeChanged(form->tlBQ, form->tlBQ->Items(0), &item); }
    quantor::TBQMainForm* form = nullptr;
};

TEST_F(WindowFixture, StatusLineOfADivisionAndABillItemShowsThreeDecimals) {
    iodata::TBQItem division = Item(1, "0101");
    division.Total = 1234.5;
    Focus(division);
    EXPECT_EQ(form->lblStatus->Caption(), "项目编码: 0101  合价:1234.500");

    iodata::TBQItem bill = Item(3, "010101001001");
    bill.Price = 12.5;
    // A zero total of a bill item is printed as 0.000, as are its empty cost parts. The norm
    // item's line below leaves zero parts blank instead.
    bill.Total = 0;
    bill.CostCalc().Labour = 3;
    bill.CostCalc().Profit = 0.25;
    Focus(bill);
    EXPECT_EQ(form->lblStatus->Caption(),
              "项目编码: 010101001001  单价:12.500  合价:0.000  人工:3.000  材料:0.000"
              "  机械:0.000  管理费:0.000  利润:0.250");
}

TEST_F(WindowFixture, StatusLineOfANormItemNeedsTheCostRecordEvent) {
    iodata::TBQItem division = Item(1, "01");
    // Puts a known text on the status line first, so that "unchanged" can be checked for the norm
    // item that follows.
    Focus(division);
    const std::string before = form->lblStatus->Caption();
    iodata::TBQItem ration = Item(5, "A1-1");
    ration.Price = 100;
    ration.Total = 250.126;
    Focus(ration);
    EXPECT_EQ(form->lblStatus->Caption(), before);

    // Only two amounts are filled; the others stay empty and print as a label without a number.
    // Norm items use two decimals, so 250.126 shows as 250.13.
    module->TreeMan->OnFillRatCostRec = [](iodata::TBQItem*, iodata::TRatCostRec& rec) {
        rec.Labour = 40;
        rec.MainMaterial = 1.5;
    };
    Focus(ration);
    EXPECT_EQ(form->lblStatus->Caption(),
              "项目编码: A1-1  单价:100.00  合价:250.13  人工:40.00  材料:  主材:1.50"
              "  设备:  机械:  管理费:");
    form->UpdateStatusLine(nullptr);
    EXPECT_EQ(form->lblStatus->Caption(), "");
}

TEST_F(WindowFixture, DetailPagesFollowTheKindAndKeepTheirPage) {
    // The page after the change depends on the page before it as well as on the kind. A fee item,
    // subtype 20, stays on page 5 but goes from 0 to 3; a bill item stays on 9 but goes from 2 to
    // 0; a direct norm item stays on 8 but goes from 0 to 5. A null caption means that the
    // button's caption is not checked.
    struct Case {
        int kind, subType;
        bool direct;
        int pageBefore, pageAfter;
        const char* usageCaption;
    } cases[] = {
        {5, 20, false, 5, 5, nullptr}, // fee item on 定额说明 stays
        {5, 20, false, 0, 3, nullptr}, // fee item elsewhere: 子目取费
        {4, 0, false, 8, 0, "工程内容工料机"}, {3, 0, false, 9, 9, "清单工料机"},
        {3, 0, false, 2, 0, "清单工料机"},     {5, 0, true, 0, 5, nullptr}, // direct norm item: 定额说明
        {5, 0, true, 8, 8, nullptr},           {5, 0, false, 7, 0, "子目工料机"},
        {1, 0, false, 8, 0, "分部工料机"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.subType) + " from " +
                     std::to_string(c.pageBefore));
        // Set anew for each case, since the page left by the previous case would otherwise decide
        // the result.
        form->pgcRatDetail->SetActivePageIndex(c.pageBefore);
        iodata::TBQItem item = Item(c.kind, "X");
        item.SubType = c.subType;
        item.DirectFlag = c.direct;
        form->UpdateDetailPages(&item);
        EXPECT_EQ(form->pgcRatDetail->ActivePageIndex(), c.pageAfter);
        if (c.usageCaption) {
            EXPECT_EQ(form->btnResUseage->Caption(), c.usageCaption);
        }
        if (c.subType == 20) {
            EXPECT_FALSE(form->btnResUseage->Visible());
            EXPECT_TRUE(form->btnBQCost->Visible());
        }
        if (c.direct) {
            EXPECT_FALSE(form->btnResUseage->Visible());
            EXPECT_FALSE(form->btnBQCost->Visible());
            EXPECT_TRUE(form->btnRatDesc->Visible());
        }
    }
}

TEST_F(WindowFixture, CodeCellsAreEditedThroughTheColumnOfTheirKind) {
    treelist::TdxTreeListNode* row = form->tlBQ->Items(0);
    // The row's item says what the row is; its cells (the root's) are left as they are.
    iodata::TBQItem* item = static_cast<iodata::TIoMemNode*>(row->Data())->Item();
    ASSERT_NE(item, nullptr);
    // The item belongs to the loaded tree and is changed in place, so its kind and flag are kept
    // here and put back at the end.
    const int savedKind = item->Kind;
    const bool savedDirect = item->DirectFlag;
    // A norm item, kind 5, changes its column with the pricing mode: the norm column in mode 0,
    // the bill item's in mode 1. Kind 2 has no editor. 0x83 is 3 with the top bit set and must get
    // the same column as a plain 3.
    struct Case {
        int kind, mode;
        treelist::TdxTreeListColumn* editor;
    } cases[] = {
        {1, 0, form->tlcBQCodeBranch},
        {3, 0, form->tlcBQCodeBq},
        {4, 0, form->tlcBQCodeRation},
        {6, 0, form->tlcBQCodeRation},
        {5, 0, form->tlcBQCodeRation},
        {5, 1, form->tlcBQCodeBq},
        {2, 0, nullptr},
        {0x83, 0, form->tlcBQCodeBq},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Set in each round, so that the one case in mode 1 does not carry over into the next.
        form->SetPricingMode(static_cast<std::uint8_t>(c.mode));
        item->Kind = c.kind;
        // Starts as null, because a handler that leaves the reference alone is how "no editor"
        // shows.
        treelist::TdxTreeListColumn* editor = nullptr;
        form->tlcBQCodeGetReferenceColumn(form->tlcBQCode, row, editor);
        EXPECT_EQ(editor, c.editor);
    }
    // A locked-price cell of a bill item that is not a direct-entry row uses the check column.
    item->Kind = 3;
    item->DirectFlag = false;
    // The cell and the item's flag are given opposite values on purpose. With the item false and
    // the cell true the check column is returned; with both turned round there is none, so the
    // item's flag decides and not the cell.
    row->SetValues(quantor::bqcol::DirectFlag, rtl::Variant(true));
    treelist::TdxTreeListColumn* editor = nullptr;
    form->tlcBqLockPriceDisplayGetReferenceColumn(form->tlcBqLockPriceDisplay, row, editor);
    EXPECT_EQ(editor, form->tlcBqLockPrice);
    item->DirectFlag = true;
    row->SetValues(quantor::bqcol::DirectFlag, rtl::Variant(false));
    editor = nullptr;
    form->tlcBqLockPriceDisplayGetReferenceColumn(form->tlcBqLockPriceDisplay, row, editor);
    EXPECT_EQ(editor, nullptr);
    item->Kind = savedKind;
    item->DirectFlag = savedDirect;
}

TEST_F(WindowFixture, TenderStateAnnouncesTheMoveStateAndPricingModeSwitchesTheCommands) {
    int events = 0;
    module->OnMoveStateChanged = [&events](vcl::TComponent*, int) { ++events; };
    form->SetTenderState(2);
    EXPECT_EQ(form->GetTenderState(), 2);
    EXPECT_EQ(events, 1);
    // Both modes are set one after the other, so the caption and the 定额法 command are seen to
    // change back as well.
    form->SetPricingMode(1);
    EXPECT_EQ(form->Caption(), "定额法");
    EXPECT_TRUE(form->btnUnite->Visible());
    EXPECT_FALSE(form->btnViewToBq->Visible());
    form->SetPricingMode(0);
    EXPECT_EQ(form->Caption(), "清单法");
    EXPECT_FALSE(form->btnUnite->Visible());
}

TEST_F(WindowFixture, CountsAfterLoadingAnEmptyBill) {
    // The two captions differ in punctuation: a full-width colon for the bill items, an ASCII
    // colon and a space for the norm items.
    EXPECT_EQ(form->lbBillCount->Caption(), "清单：0");
    EXPECT_EQ(form->lbRationCount->Caption(), "定额: 0");
}

// A division holding a bill item with one norm item, opened in the window.
class SubFormFixture : public ModuleFixture {
protected:
    void SetUp() override {
        const std::string root = AddItem("0", 0, 0);
        const std::string division = AddItem(root, 1, 1, "土建");
        bill = AddItem(division, 3, 1, "挖土方");
        ration = AddItem(bill, 5, 1, "人工挖土");
        // Stored before the window is created, so that it opens in this style. In the split layout
        // the norm item would have no row in the bill grid and RowOf(ration) would give nullptr.
        StoreWindowStyle(false); // the classic single list: the norm item is a bill-grid row
        CreateAndOpen();
        form = module->MainForm();
        ASSERT_NE(form, nullptr);
    }
    // Compares node pointers, not texts, and looks the node up for each row; nullptr means that
    // the grid has no row for the item.
    treelist::TdxTreeListNode* RowOf(const std::string& id) {
        for (treelist::TdxTreeListNode* row = form->tlBQ->TopNode(); row; row = row->GetNext())
            if (row->Data() == module->GetMemTree()->FindNode(id)) return row;
        return nullptr;
    }
    // The pointer is good only until the tree is reloaded, and the ID must exist in the tree.
    iodata::TBQItem* ItemOf(const std::string& id) { return module->GetMemTree()->FindNode(id)->Item(); }
    void FocusRation() {
        treelist::TdxTreeListNode* row = RowOf(ration);
        ASSERT_NE(row, nullptr);
        // The event is raised by hand, so the tree manager's item is set here too. Both sources
        // then name the norm item, whichever one the window reads.
        module->TreeMan->FocusedItem = ItemOf(ration);
        form->FocusedNodeChanged(form->tlBQ, row, ItemOf(ration));
    }
    std::string bill, ration;
    quantor::TBQMainForm* form = nullptr;
};

TEST_F(SubFormFixture, TheFocusedItemReachesTheSubFormsAndThePaneTakesItsBillItem) {
    FocusRation();
    iodata::TBQItem* item = ItemOf(ration);
    EXPECT_EQ(form->GetQtyExpressForm()->ExpressItem(), item);
    EXPECT_EQ(form->GetAddiFeeForm()->AddiFeeItem(), item);
    EXPECT_EQ(form->GetCalcResultForm()->CalcResultItem(), item);
    EXPECT_EQ(form->GetRatBasePriceForm()->BasePriceItem(), item);
    // The characteristics pane shows the bill item above the norm item, for the row's node.
    EXPECT_EQ(form->GetAttrForm()->Item(), ItemOf(bill));
    EXPECT_EQ(form->GetAttrForm()->Node, module->GetMemTree()->FindNode(ration));

    // In the new style the sheet follows the tree manager's item and the pane its context.
    form->SetStyle(true);
    module->TreeMan->ContextItem = ItemOf(bill);
    module->TreeMan->ContextNode = module->GetMemTree()->FindNode(bill);
    // An empty item passed with the event as a decoy: if the window took the event's item, the
    // quantity sheet would show this one instead of the norm item.
    iodata::TBQItem other;
    module->TreeMan->FocusedItem = item;
    // (The split layout keeps norm items out of the bill grid: the event comes from the
    // bill item's row.)
    form->FocusedNodeChanged(form->tlBQ, RowOf(bill), &other);
    EXPECT_EQ(form->GetQtyExpressForm()->ExpressItem(), item);
    EXPECT_EQ(form->GetAttrForm()->Item(), ItemOf(bill));
    EXPECT_EQ(form->GetAttrForm()->Node, module->GetMemTree()->FindNode(bill));
}

// The tree's items are freed by a reload: a sub-form holds none of the old ones afterwards
// (the focus that follows may hand it an item of the new tree).
TEST_F(SubFormFixture, AReloadTakesTheOldItemsAwayFromTheSubForms) {
    FocusRation();
    // Makes sure that a sub-form really holds an item before the reload; otherwise the checks
    // below could pass with nothing ever handed over.
    ASSERT_NE(form->GetAttrForm()->Item(), nullptr);
    module->Reload(std::string(), std::string(), false);
    // Compares addresses only and never reads through the pointer, which may be one of a freed
    // item. No item at all counts as good; otherwise it must belong to a node of the tree as it is
    // now.
    auto live = [this](const iodata::TBQItem* item) {
        if (!item) return true;
        std::vector<iodata::TIoMemNode*> nodes;
        module->GetMemTree()->ToList(nodes);
        for (iodata::TIoMemNode* node : nodes)
            if (node->Item() == item) return true;
        return false;
    };
    EXPECT_TRUE(live(form->GetQtyExpressForm()->ExpressItem()));
    EXPECT_TRUE(live(form->GetAddiFeeForm()->AddiFeeItem()));
    EXPECT_TRUE(live(form->GetCalcResultForm()->CalcResultItem()));
    EXPECT_TRUE(live(form->GetRatBasePriceForm()->BasePriceItem()));
    EXPECT_TRUE(live(form->GetAttrForm()->Item()));
}

TEST_F(SubFormFixture, TheFormulaBarFollowsTheFocusedGridOnly) {
    quantor::TBqEditMan* bar = form->GetEditMan();
    ASSERT_NE(bar, nullptr);
    FocusRation();
    EXPECT_EQ(bar->EditNode(), nullptr); // the grid does not hold the input focus
    // The column is set before the focus event, since the bar takes over row and column together.
    form->tlBQ->SetFocusedColumnIndex(form->tlcBQName->Index());
    // Names the grid as the focused control directly at the screen, so the window need not be
    // shown for this test.
    vcl::Screen->SetFocusedControl(form->tlBQ);
    FocusRation();
    // The bar must keep the row and column it took over, although the grid has lost the input
    // focus again by the time of the checks.
    vcl::Screen->SetFocusedControl(nullptr);
    EXPECT_EQ(bar->EditNode(), RowOf(ration));
    EXPECT_EQ(bar->EditColumn(), form->tlcBQName->Index());
}

TEST_F(SubFormFixture, AQuantityChangeFromTheSheetItselfDoesNotRefreshTheSheet) {
    int refreshes = 0;
    // The paint requests of the fee page stand for a refresh of the sub-forms and are counted
    // through its change hook.
    form->GetAddiFeeForm()->SetChangeHook([&refreshes](vcl::TComponent&, std::string_view what) {
        if (what == "Paint") ++refreshes;
    });
    form->RefreshSubForms();
    // The count after one ordinary refresh is the mark for the comparisons below.
    const int once = refreshes;
    module->TreeMan->FocusedItem = ItemOf(ration);
    // Marks the next refresh as caused by the sheet. That one is skipped, so the count stays at
    // the mark; the mark is then used up, and the refresh after it paints again.
    form->QuantitySheetChanged(nullptr);
    form->RefreshSubForms(); // consumes the sheet's own change
    EXPECT_EQ(refreshes, once);
    form->RefreshSubForms();
    EXPECT_GT(refreshes, once);
}

} // namespace
} // namespace moduletest
