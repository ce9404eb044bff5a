// The page "子目增加费": fees picked from the catalogue plug-in, edited in the page's grid and
// deleted there, each one detail undo step; the norm item and its bill item's generated fee
// row follow. The catalogue's filters for newly added norm items.
#include "../../props/PropsFixture.h"

#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "tools/BQAddiFeeMan.h"
#include "tree/BQAddiFeeRules.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQAddiFeeFrm.h"
#include "ui/BQMainFrm.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

using propstest::TBillBuilder;
using quantor::afcol::Rate;

// The page belongs to the main form of the builder's module, so the fixture keeps a plain pointer
// and b has to outlive each use of it. The dialog counter lets a test tell a dialog that changed
// nothing from one that did not open.
class AddiFeePageTest : public ::testing::Test {
protected:
    // Clicking N1 has to hand that norm item to the page; the last assertion checks it, because
    // the tests go on to pick, edit and delete through the page alone.
    void SetUp() override {
        b.Open();
        page = b.Module().MainForm()->GetAddiFeeForm();
        ASSERT_NE(page, nullptr);
        page->Man->PluginFolder = std::string(QUANTOR_BIN_DIR) + "/plugins";
        ASSERT_TRUE(b.Click(b.ID("N1")));
        ASSERT_EQ(page->AddiFeeItem(), b.Item(b.ID("N1")));
    }
    // 增加 with the catalogue's dialog answered: the fees' check boxes ticked, then OK (or Cancel).
    void Pick(std::vector<std::string> boxes, bool ok = true) {
        // The runner has to exist before the click, since the modal dialog opens and is answered
        // inside Click(). A missing check box ends only this lambda, before a modal result is set.
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            ++dialogs;
            for (const std::string& name : boxes) {
                auto* box = form.Find<vcl::TCheckBox>(name);
                ASSERT_NE(box, nullptr) << name;
                box->SetChecked(true);
            }
            form.SetModalResult(ok ? vcl::mrOk : vcl::mrCancel);
        });
        ASSERT_TRUE(page->btnAdd->Enabled());
        page->btnAdd->Click();
    }
    // Looks N1 up by its ID on each call, so a check made after an undo reads the item as it is
    // then.
    const iodata::TBQRatAddiFeeStream& Fees() { return b.Item(b.ID("N1"))->RatAddiFee(); }
    // The generated fee row is the first child of B1's last child, and only if that last child
    // bears the fee content's name. Anything else gives nullptr, which the tests read as "no fee
    // row". B1 itself must exist.
    iodata::TIoMemNode* FeeRowOfB1() {
        iodata::TIoMemNode* bill = b.Module().GetMemTree()->FindNode(b.ID("B1"));
        iodata::TIoMemNode* last = bill->LastChild();
        return last && last->Item()->Name == quantor::kAddiFeeContentName ? last->FirstChild() : nullptr;
    }

    TBillBuilder b;
    quantor::TBQAddiFeeForm* page = nullptr;
    int dialogs = 0;
};

TEST_F(AddiFeePageTest, PickedFeesReachTheNormItemAndItsBillItem) {
    EXPECT_FALSE(page->btnDel->Enabled()) << "nothing to delete yet";
    Pick({"chkZJF1", "chkZJF2"});
    EXPECT_TRUE(page->btnDel->Enabled());
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(Fees().Items.size(), 2u);
    EXPECT_EQ(Fees().Items[0].Name, "夜间施工增加费");
    EXPECT_GT(Fees().Items[0].LabourAmount, 0);
    EXPECT_EQ(page->tlView->Count(), 2);
    EXPECT_EQ(page->tlView->Items(0)->Strings(quantor::afcol::Name), "夜间施工增加费");
    ASSERT_NE(FeeRowOfB1(), nullptr);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 组成修改");
    // A single undo has to remove both fees and the generated row of B1, which shows that ticking
    // two boxes and pressing OK is one step.
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(FeeRowOfB1(), nullptr);
    EXPECT_TRUE(b.Item(b.ID("N1"))->RatAddiFee().Items.empty());
}

TEST_F(AddiFeePageTest, PickingAFeeAgainUpdatesIt) {
    Pick({"chkZJF1"});
    Pick({"chkZJF1"});
    // The second pick finds the fee already there and must not append a duplicate, so the count
    // stays 1.
    EXPECT_EQ(Fees().Items.size(), 1u);
}

TEST_F(AddiFeePageTest, ACancelledDialogChangesNothing) {
    const bool couldUndo = b.Io().CanUndo();
    const std::string caption = b.Io().UndoCaption();
    Pick({"chkZJF1"}, false);
    EXPECT_TRUE(Fees().Items.empty());
    EXPECT_EQ(b.Io().CanUndo(), couldUndo);
    EXPECT_EQ(b.Io().UndoCaption(), caption);
}

TEST_F(AddiFeePageTest, EditingTheRateRecomputesAndAnEqualValueIsNoStep) {
    Pick({"chkZJF1"});
    const double before = Fees().Items[0].LabourAmount;
    treelist::TdxTreeListNode* row = page->tlView->Items(0);
    row->SetFocused(true);
    page->tlView->SetFocusedColumnIndex(Rate);
    row->SetValues(Rate, "20");
    // Called directly, with the focused row and column set first, in place of leaving the cell's
    // editor.
    page->Man->CommitFeeCell(page->tlView, row);
    EXPECT_EQ(Fees().Items[0].Rate, 20);
    // Going to 20 doubles the amount only if the picked fee came with rate 10 and the amount is
    // proportional to the rate. The tolerance leaves just over a cent for rounding.
    EXPECT_NEAR(Fees().Items[0].LabourAmount, before * 2, 0.011);
    const std::string caption = b.Io().UndoCaption();
    // The round trip ends with the rate at 20 again, so writing "20" below is an equal value. The
    // row is fetched anew from the list afterwards instead of reusing the earlier pointer.
    ASSERT_TRUE(b.Io().Undo());
    ASSERT_TRUE(b.Io().Redo());
    // The same value again: no step.
    page->tlView->Items(0)->SetFocused(true);
    page->tlView->SetFocusedColumnIndex(Rate);
    page->tlView->Items(0)->SetValues(Rate, "20");
    const bool canRedo = b.Io().CanRedo();
    page->Man->CommitFeeCell(page->tlView, page->tlView->Items(0));
    EXPECT_EQ(b.Io().CanRedo(), canRedo);
    EXPECT_EQ(b.Io().UndoCaption(), caption);
}

TEST_F(AddiFeePageTest, DeletingTheFocusedFee) {
    Pick({"chkZJF1", "chkZJF2"});
    page->tlView->Items(0)->SetFocused(true);
    page->btnDel->Click();
    ASSERT_EQ(Fees().Items.size(), 1u);
    EXPECT_EQ(Fees().Items[0].Code, "ZJF-2");
    EXPECT_EQ(page->tlView->Count(), 1);
    // No row is focused by hand here: after the first deletion the remaining fee must have taken
    // the focus, otherwise this click would delete nothing.
    page->btnDel->Click();
    EXPECT_TRUE(Fees().Items.empty());
    EXPECT_FALSE(page->btnDel->Enabled());
    // A bill item has no fees of its own: the page offers nothing.
    ASSERT_TRUE(b.Click(b.ID("B1")));
    EXPECT_FALSE(page->btnAdd->Enabled());
}

TEST_F(AddiFeePageTest, BaseFromThePopupAsksForARecalculation) {
    Pick({"chkZJF1"});
    page->tlView->Items(0)->SetFocused(true);
    page->tlFormula->Items(1)->SetFocused(true);
    std::string text = "定额人工费";
    bool accept = true;
    // The handler is called as the closing popup would call it. The focused row of the formula
    // list, the second, decides the base; BaseKind 1 is also what BaseFromText gives for this
    // text.
    page->tlcBaseCloseUp(page->tlcBase, text, accept);
    EXPECT_EQ(Fees().Items[0].BaseKind, 1);
    EXPECT_EQ(page->tlView->Items(0)->Strings(quantor::afcol::Base), "定额人工费");
}

TEST_F(AddiFeePageTest, WithoutThePluginNothingHappens) {
    page->Man->PluginFolder = std::string(QUANTOR_BIN_DIR) + "/no-plugins";
    const std::string caption = b.Io().UndoCaption();
    // Pick() still requires the add button to be enabled, so a missing plug-in shows only after
    // the click: the runner is never entered and the counter stays 0.
    Pick({"chkZJF1"});
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(Fees().Items.empty());
    EXPECT_EQ(b.Io().UndoCaption(), caption);
}

TEST(AddiFeeMergeTest, RecordsFitTheirDivisionsAndVolumes) {
    iodata::TAddiFeeRec any, onlyD7, volumes;
    onlyD7.BranchIDs = {"7"};
    volumes.Volumes = {{"建筑", {"土方"}}, {"装饰", {}}};
    struct TCase {
        const iodata::TAddiFeeRec* Rec;
        const char* Division;
        const char* Volume;
        bool Fits;
    };
    // An empty division passes even a record limited to "7", and a record without limits takes
    // anything. For volumes, "建筑;土方" is split at the semicolon: "建筑" lists only 土方, so 砌筑 fails,
    // while "建筑" alone fits. "装饰" has an empty list and accepts 楼地面; "安装" is not named at all and
    // fails.
    const TCase cases[] = {
        {&any, "9", "安装;电气", true},    {&onlyD7, "7", "", true},
        {&onlyD7, "9", "", false},         {&onlyD7, "", "", true},
        {&volumes, "", "建筑;土方", true}, {&volumes, "", "建筑;砌筑", false},
        {&volumes, "", "建筑", true},      {&volumes, "", "装饰;楼地面", true},
        {&volumes, "", "安装", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(quantor::AddiFeeRecFits(*c.Rec, c.Division, c.Volume), c.Fits)
            << c.Division << " " << c.Volume;
    EXPECT_EQ(quantor::BaseFromText("市场人工费"), 0);
    EXPECT_EQ(quantor::BaseFromText("定额人工费"), 1);
    // A text that is neither of the two labour bases gives 2. In the other direction, 7 gives the
    // combined text.
    EXPECT_EQ(quantor::BaseFromText("其他"), 2);
    EXPECT_EQ(quantor::BaseText(7), "定额人工费 + 分部增加人工费");
}

} // namespace
