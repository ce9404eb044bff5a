// The window's commands that ask first: 汇总系统调试人工费 at a bill item of an installation
// bill, and the settings 批量设置 remembers in the project.
#include "../../props/PropsFixture.h"
#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/ExtraValueTable.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/VolumeSetFrm.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::TBillBuilder;

// The bill as an installation bill ("CB"): the popup offers 汇总系统调试人工费.
void AsInstallation(TBillBuilder& b) {
    // The handler ignores the tree manager and the bill's own data and answers "CB" to every
    // query. Callers install it before the popup opens, because the item's visibility is settled
    // at that moment.
    b.Man().OnGetCodePrefix = [](quantor::TBQTreeMan*, std::string& Prefix) { Prefix = "CB"; };
}

// The popup opened on the bill grid, then the item clicked with the question answered.
// False when the item is hidden or disabled.
bool SumLabor(TBillBuilder& b, int answer) {
    // Opening the popup refreshes the item's state, so Visible and Enabled are meaningful only
    // after this call.
    b.Grid().ContextPopup(0, 0);
    tbx::TTBXItem* item = b.Module().MainForm()->btnSumLabor;
    if (!item->Visible() || !item->Enabled()) return false;
    // The question is asked inside Click, so its answer has to be waiting beforehand. A hidden or
    // disabled item has already returned above and leaves no unused answer in the queue.
    b.Dialogs().QueueAnswer(answer);
    item->Click();
    return true;
}

// Focus and selection play different roles here: the focused bill item receives the division's
// labour as its quantity, while every selected bill item turns direct. Rows of other kinds in the
// selection are passed over.
TEST(SumLabor, TheFocusedBillTakesItsDivisionsLabourAndOnlySelectedBillsTurnDirect) {
    TBillBuilder b;
    b.Open();
    AsInstallation(b);
    // Read before the command runs, since the command removes norm items and could change the
    // division's own figure. The check for a positive value keeps the quantity comparison below
    // from passing on a mere zero.
    const double labour = b.Item(b.ID("D1"))->CostCalc().Labour;
    ASSERT_GT(labour, 0);
    const propstest::TBillImage before = propstest::Image(b);
    // The division and a norm item of another bill item are selected beside two bill items.
    ASSERT_TRUE(b.Click(b.ID("B1")));
    // These rows only join the selection. The click above left the focus on B1, which is why B1
    // and not B2 is expected to take the quantity.
    for (const char* name : {"D1", "B2", "N3"})
        b.RowOf(b.ID(name))->SetSelected(true);
    ASSERT_TRUE(SumLabor(b, common::mrYes));

    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Query).back(), "您确定汇总系统调试人工费?");
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 汇总系统调试人工费");
    const iodata::TBQItem* b1 = b.Item(b.ID("B1"));
    EXPECT_TRUE(b1->DirectFlag);
    // The labour of the whole division D1 lands in B1's quantity. For B2 only the direct flag is
    // checked.
    EXPECT_DOUBLE_EQ(b1->Quantity, labour);
    EXPECT_TRUE(b.Item(b.ID("B2"))->DirectFlag);
    EXPECT_EQ(b.Item(b.ID("N1")), nullptr) << "a direct bill item keeps no norm items";
    // What was selected beside the bill items stays as it was.
    EXPECT_FALSE(b.Item(b.ID("D1"))->DirectFlag);
    EXPECT_FALSE(b.Item(b.ID("N3"))->DirectFlag);
    // X1 was not selected, so it serves as the control: it must still exist with its quantity of
    // 1.
    EXPECT_NE(b.Item(b.ID("X1")), nullptr);
    EXPECT_EQ(b.Item(b.ID("X1"))->Quantity, 1);
    b.CheckGrids("after the sum");

    // A single undo has to bring back the quantity, both flags and the removed norm items, which
    // shows that the command recorded them all as one step.
    ASSERT_TRUE(b.Io().Undo());
    propstest::ExpectSameImage(before, propstest::Image(b), "after undo");
}

// Three conditions stop the command: a focus that is not on a bill item, an answer other than Yes,
// and the bidding state. Each case is checked against the same undo step, so a change recorded by
// any of them would show.
TEST(SumLabor, NothingWithoutABillItemOrAYesAndDisabledWhereBillsAreFixed) {
    TBillBuilder b;
    b.Open();
    AsInstallation(b);
    // Kept as a marker: as long as LastUndoStep returns this same pointer, no new step has been
    // recorded.
    const iodata::TIoUndo* step = b.Io().LastUndoStep();

    ASSERT_TRUE(b.Click(b.ID("N1")));
    // SumLabor returns true because the item is offered at a norm item too. It is the command
    // itself that stops, before it asks anything.
    ASSERT_TRUE(SumLabor(b, common::mrYes));
    EXPECT_TRUE(b.Dialogs().Texts(common::TMsgKind::Query).empty()) << "a norm item is not asked about";
    // The Yes queued for N1 met no question. The next case depends on getting its own No,
    // otherwise B1 would turn direct.
    b.Dialogs().Clear();
    ASSERT_TRUE(b.Click(b.ID("B1")));
    ASSERT_TRUE(SumLabor(b, common::mrNo));
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Query).size(), 1u);
    EXPECT_EQ(b.Io().LastUndoStep(), step);
    EXPECT_FALSE(b.Item(b.ID("B1"))->DirectFlag);

    // The tree manager and the form are told the tender state separately, so a test that bids has
    // to set both.
    b.Man().SetTenderState(quantor::tsBidding);
    b.Module().MainForm()->SetTenderState(2);
    ASSERT_TRUE(b.Click(b.ID("B1")));
    EXPECT_FALSE(SumLabor(b, common::mrYes)) << "bill items are fixed while bidding";
    b.Dialogs().Clear();
    // Calling the handler directly bypasses the disabled item and shows that the command checks
    // the state for itself. The empty log covers messages of every kind, not only questions.
    b.Module().MainForm()->btnSumLaborClick(nullptr);
    EXPECT_TRUE(b.Dialogs().Log().empty());
    EXPECT_EQ(b.Io().LastUndoStep(), step);
}

TEST(SumLabor, OfferedInInstallationBillsOnly) {
    TBillBuilder b;
    b.Open();
    b.Grid().ContextPopup(0, 0);
    EXPECT_FALSE(b.Module().MainForm()->btnSumLabor->Visible());
    AsInstallation(b);
    // The popup has to be opened again, because the new prefix reaches the item's visibility only
    // when the menu opens.
    b.Grid().ContextPopup(0, 0);
    EXPECT_TRUE(b.Module().MainForm()->btnSumLabor->Visible());
}

// ---- 批量设置's remembered settings

struct TShown {
    // Rule holds the name of the checked radio button, such as "rb1". Count and Ratio hold the raw
    // edit texts, so they are compared as strings.
    std::string Rule, Count, Ratio;
};

// 批量设置 with what the form showed recorded and then the rule answered (or cancelled).
TShown VolumeSet(TBillBuilder& b, const char* rule, const char* countEdit, const char* count,
                 const char* ratioEdit, const char* ratio, bool ok = true) {
    TShown shown;
    // The runner stands in for the user while the modal form is up. It must be in place before
    // btnVolumeSet is clicked, and it fills shown by reference from inside that click.
    vcl::TModalRunnerScope runner([&](vcl::TForm& f) {
        // The reference cast throws if any other form comes up, so the lambda never works on the
        // wrong one.
        auto& form = dynamic_cast<quantor::TVolumeSetForm&>(f);
        for (vcl::TRadioButton* rb : {form.rb1, form.rb2, form.rb3, form.rb4})
            if (rb->Checked()) shown.Rule = rb->Name;
        // Which edit counts depends on the checked rule: rb2 reads edtPrice, the other three read
        // edtTotal.
        shown.Count = form.rb2->Checked() ? form.edtPrice->Text() : form.edtTotal->Text();
        // rb2 and rb3 have ratio edits of their own, while rb1 and rb4 share edtRatio1.
        shown.Ratio = form.rb2->Checked()   ? form.edtRatio2->Text()
                      : form.rb3->Checked() ? form.edtRatio3->Text()
                                            : form.edtRatio1->Text();
        // The settings are already recorded at this point, so a cancelled call is a way to look at
        // them without changing anything.
        if (!ok) return form.btnCancel->Click();
        dynamic_cast<vcl::TRadioButton*>(form.FindComponent(rule))->Click();
        // A null edit name leaves that edit as the form filled it, which is how a test changes the
        // rule alone.
        if (countEdit) dynamic_cast<vcl::TEdit*>(form.FindComponent(countEdit))->SetText(count);
        if (ratioEdit) dynamic_cast<vcl::TEdit*>(form.FindComponent(ratioEdit))->SetText(ratio);
        form.btnOK->Click();
    });
    b.Module().MainForm()->btnVolumeSet->Click();
    return shown;
}

// Gives name and text together, for example "VOLINDEX=2", or "none" when the project has no such
// record, so a missing record fails with a readable message.
std::string Stored(TBillBuilder& b, const char* key) {
    auto record = b.Io().GetIoTable<iodata::TExtraValueTable>()->Locate(key);
    return record ? record->Name + "=" + record->TextValue : std::string("none");
}

TEST(VolumeSettings, StartAtOneTwentyZeroAndTheChosenOnesAreKeptWithTheStep) {
    TBillBuilder b;
    b.Open();
    // The result holds what the form showed before it was answered. The checks on first therefore
    // see the starting values, while the stored records already hold the new ones.
    const TShown first = VolumeSet(b, "rb2", "edtPrice", "3", "edtRatio2", "5.5");
    EXPECT_EQ(first.Rule, "rb1");
    EXPECT_EQ(first.Count, "20");
    EXPECT_EQ(first.Ratio, "0");
    EXPECT_EQ(Stored(b, "VOLINDEX"), "VOLINDEX=2");
    EXPECT_EQ(Stored(b, "VOLCOUNT"), "VOLCOUNT=3");
    EXPECT_EQ(Stored(b, "VOLRATIO"), "VOLRATIO=5.5");

    // Only the rule changes here. The form must open with rb2, 3 and 5.5 from the previous call,
    // and afterwards VOLINDEX goes from 2 to 4.
    const TShown second = VolumeSet(b, "rb4", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(second.Rule, "rb2");
    EXPECT_EQ(second.Count, "3");
    EXPECT_EQ(second.Ratio, "5.5");
    EXPECT_EQ(Stored(b, "VOLINDEX"), "VOLINDEX=4");

    // Unchanged settings, a rule that changes no bill item: nothing is written, no step.
    const iodata::TIoUndo* step = b.Io().LastUndoStep();
    VolumeSet(b, "rb4", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(b.Io().LastUndoStep(), step);
    // A cancelled form keeps everything.
    VolumeSet(b, "rb1", nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(b.Io().LastUndoStep(), step);

    // An undo takes the settings back with the flags.
    ASSERT_TRUE(b.Io().Undo());
    // The last recorded step was the change from rb2 to rb4, since the two calls after it added
    // none. Undoing it brings 4 back to 2.
    EXPECT_EQ(Stored(b, "VOLINDEX"), "VOLINDEX=2");
    EXPECT_EQ(VolumeSet(b, "rb4", nullptr, nullptr, nullptr, nullptr, false).Rule, "rb2");
}

TEST(VolumeSettings, TextsThatAreNoNumbersReadAsTheirDefaults) {
    TBillBuilder b;
    b.Open();
    auto* table = b.Io().GetIoTable<iodata::TExtraValueTable>();
    for (const char* key : {"VOLINDEX", "VOLCOUNT", "VOLRATIO"}) {
        // The records exist but hold an unreadable text, which is a different case from the
        // missing records in the test above.
        auto record = table->Append(key, key);
        record->TextValue = "x";
        ASSERT_TRUE(record->Save());
    }
    // None of the defaults is -1, so a setting that ReadVolumeSettings failed to fill in would be
    // noticed.
    int rule = -1, count = -1;
    double ratio = -1;
    b.Module().MainForm()->ReadVolumeSettings(rule, count, ratio);
    EXPECT_EQ(rule, 0);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(ratio, 0);
}

} // namespace

namespace {

// ---- 锁定清单单价 over a selection

TEST(PriceLock, SelectedBillsLockButADirectOneStaysAndTheItemFollowsTheLastRow) {
    TBillBuilder b;
    b.Open();
    ASSERT_TRUE(b.Click(b.ID("B1")));
    // X1 joins the selection as the one item that cannot be locked; it must neither change nor
    // keep B1 and B2 from locking.
    for (const char* name : {"X1", "B2"})
        b.RowOf(b.ID(name))->SetSelected(true);
    quantor::TBQMainForm* form = b.Module().MainForm();
    ASSERT_EQ(form->btnPriceLock->Caption(), "锁定清单单价");
    b.Grid().ContextPopup(0, 0);
    ASSERT_TRUE(form->btnPriceLock->Enabled());
    form->btnPriceLock->Click();

    EXPECT_EQ(b.Item(b.ID("B1"))->SubType, iodata::stPriceLocked);
    EXPECT_EQ(b.Item(b.ID("B2"))->SubType, iodata::stPriceLocked);
    EXPECT_NE(b.Item(b.ID("X1"))->SubType, iodata::stPriceLocked) << "a direct-entry item has no lock";
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 锁定清单单价");
    // The last selected row is a locked bill item: the item now unlocks.
    const treelist::TdxTreeListNode* last = b.Grid().SelectedNodes().back();
    // The caption speaks for the last selected row. Were that row X1, which never locks, the
    // caption check below would be testing something else.
    ASSERT_NE(last, b.RowOf(b.ID("X1")));
    // The popup is not opened again in between, so the command itself has to refresh the caption
    // and the image.
    EXPECT_EQ(form->btnPriceLock->Caption(), "解除清单锁定");
    EXPECT_EQ(form->btnPriceLock->ImageIndex(), 11);
    b.CheckGrids("after the lock");

    form->btnPriceLock->Click();
    EXPECT_NE(b.Item(b.ID("B1"))->SubType, iodata::stPriceLocked);
    EXPECT_EQ(form->btnPriceLock->Caption(), "锁定清单单价");
    // Lock and unlock are separate steps: one undo takes back only the unlocking, so B2 is locked
    // again.
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(b.Item(b.ID("B2"))->SubType, iodata::stPriceLocked);
}

} // namespace

namespace {

// ---- deleting: the question by tender state, none where nothing may go

TEST(DeleteQuestion, TheBidQuestionWhileBiddingAndNoneWhereNothingMayGo) {
    TBillBuilder b;
    b.Open();
    quantor::TBQMainForm* form = b.Module().MainForm();
    const iodata::TIoUndo* step = b.Io().LastUndoStep();

    ASSERT_TRUE(b.Click(b.ID("root")));
    form->DeleteSelected(&b.Grid());
    EXPECT_TRUE(b.Dialogs().Log().empty()) << "the root is not deletable: nothing asked";
    // A null list is accepted and asks nothing.
    form->DeleteSelected(nullptr);
    EXPECT_TRUE(b.Dialogs().Log().empty());

    ASSERT_TRUE(b.Click(b.ID("N2")));
    b.Dialogs().QueueAnswer(common::mrNo);
    form->DeleteSelected(&b.Grid());
    ASSERT_EQ(b.Dialogs().Texts(common::TMsgKind::Query),
              (std::vector<std::string>{"确定要删除当前选中的所有节点吗？"}));
    EXPECT_EQ(b.Io().LastUndoStep(), step) << "answered No";
    EXPECT_NE(b.Item(b.ID("N2")), nullptr);

    b.Dialogs().Clear();
    b.Man().SetTenderState(quantor::tsBidding);
    form->SetTenderState(2);
    ASSERT_TRUE(b.Click(b.ID("N2")));
    b.Dialogs().QueueAnswer(common::mrYes);
    form->DeleteSelected(&b.Grid());
    // The whole list is compared, so the bidding question must replace the ordinary one rather
    // than follow it.
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Query),
              (std::vector<std::string>{
                  "当前处于“投标”状态，只能删除子目(定额/材料)。\r\n你确定要删除选中节点下的所有子目吗?"}));
    EXPECT_EQ(b.Item(b.ID("N2")), nullptr);
    // rfind with position 0 tests only whether the caption starts with this text; the rest of it
    // is left open.
    EXPECT_EQ(b.Io().UndoCaption().rfind("分部分项 - ", 0), 0u);
}

} // namespace
