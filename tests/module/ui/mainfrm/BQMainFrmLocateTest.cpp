// The locate menu, the fee-method lists and the move-state announcement of the main window
// over a loaded bill.
#include "../../frame/module/ModuleFixture.h"

#include "iodata/IoMemTree.h"
#include "support/FakeSiblings.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/BQMainFrm.h"

namespace moduletest {
namespace {

// root
//   d1 土建
//     s1 基础   (sub-division)
//       b1 挖土方
//   d2 安装
class LocateFixture : public ModuleFixture {
protected:
    void SetUp() override {
        root = AddItem("0", 0, 0);
        d1 = AddItem(root, 1, 1, "土建");
        s1 = AddItem(d1, 2, 1, "基础");
        AddItem(s1, 3, 1, "挖土方");
        d2 = AddItem(root, 1, 2, "安装");
        fee = AddSibling<testsupport::FakeFeeCalc>();
        fee->CostSystems = {{"建筑工程", 3}, {"装饰工程", 7}};
        CreateAndOpen();
        form = module->MainForm();
        form->tlBQ->FullExpand();
    }
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (int i = 0; i < form->btnLocateTo->Count(); ++i)
            captions.push_back(form->btnLocateTo->Items(i)->Caption());
        return captions;
    }
    treelist::TdxTreeListNode* RowOf(const std::string& id) {
        for (treelist::TdxTreeListNode* row = form->tlBQ->TopNode(); row; row = row->GetNext())
            if (row->Data() == module->GetMemTree()->FindNode(id)) return row;
        return nullptr;
    }
    using Names = std::vector<std::string>;
    std::string root, d1, s1, d2;
    testsupport::FakeFeeCalc* fee = nullptr;
    quantor::TBQMainForm* form = nullptr;
};

TEST_F(LocateFixture, TheMenuListsTheRootsChildrenAfterLoadAndEveryDivisionOnDropDown) {
    EXPECT_EQ(Captions(), (Names{"土建", "安装"}));
    EXPECT_TRUE(form->btnLocateTo->Items(0)->Bold());
    form->RebuildLocateMenu();
    EXPECT_EQ(Captions(), (Names{"土建", "基础", "安装"}));

    // Clicking an item focuses its row alone.
    form->btnLocateTo->Items(1)->Click();
    EXPECT_EQ(form->tlBQ->FocusedNode(), RowOf(s1));
    EXPECT_EQ(form->tlBQ->SelectionCount(), 1);

    // A division that went away shrinks the menu at the next rebuild.
    RowOf(s1)->Delete();
    form->RebuildLocateMenu();
    EXPECT_EQ(Captions(), (Names{"土建", "安装"}));
}

// The grid filled again (new rows): a locate item still finds its division, by its item ID.
TEST_F(LocateFixture, AnItemFindsItsDivisionAfterTheRowsWereMadeAgain) {
    ASSERT_EQ(Captions(), (Names{"土建", "安装"}));
    ASSERT_TRUE(module->MainForm()->GetTreeMan()->FillTree());
    form->tlBQ->FullExpand();
    form->btnLocateTo->Items(1)->Click();
    ASSERT_NE(RowOf(d2), nullptr);
    EXPECT_EQ(form->tlBQ->FocusedNode(), RowOf(d2));
}

TEST_F(LocateFixture, CaptionsFollowRenamedDivisionsExceptInTheNormMethod) {
    RowOf(d2)->SetValues(form->tlcBQName->Index(), rtl::Variant(std::string("电气")));
    form->SetPricingMode(1);
    form->RefreshLocateCaptions();
    EXPECT_EQ(Captions(), (Names{"土建", "安装"}));
    form->SetPricingMode(0);
    form->RefreshLocateCaptions();
    EXPECT_EQ(Captions(), (Names{"土建", "电气"}));
}

TEST_F(LocateFixture, FeeMethodListsAreRebuiltOnlyWhenTheNamesChange) {
    for (treelist::TdxTreeListImageColumn* column : {form->tlcBqCostCalcID, form->tlcRationCostCalcID}) {
        EXPECT_EQ(column->Descriptions.Text(), "建筑工程\n装饰工程\n");
        EXPECT_EQ(column->Values.Text(), "3\n7\n");
        EXPECT_EQ(column->ImageIndexes.Text(), "0\n1\n");
        EXPECT_TRUE(column->ShowDescription);
    }
    // The same names leave the lists alone, even with other IDs.
    fee->CostSystems = {{"建筑工程", 4}, {"装饰工程", 8}};
    form->RefreshCostSysColumns();
    EXPECT_EQ(form->tlcBqCostCalcID->Values.Text(), "3\n7\n");
    fee->CostSystems = {{"市政工程", 9}};
    form->RefreshCostSysColumns();
    EXPECT_EQ(form->tlcBqCostCalcID->Descriptions.Text(), "市政工程\n");
    EXPECT_EQ(form->tlcRationCostCalcID->Values.Text(), "9\n");
}

TEST_F(LocateFixture, TheMoveStateIsAnnouncedForTheGridThatWasClicked) {
    std::vector<int> flags;
    module->OnMoveStateChanged = [&flags](vcl::TComponent*, int f) { flags.push_back(f); };
    module->TreeMan->OnTreeClick(form->tlRation);
    EXPECT_EQ(form->GetActiveList(), form->tlRation);
    module->TreeMan->OnTreeClick(nullptr);
    EXPECT_EQ(form->GetActiveList(), nullptr);
    EXPECT_EQ(flags.size(), 1u); // no grid, no announcement
}

} // namespace
} // namespace moduletest
