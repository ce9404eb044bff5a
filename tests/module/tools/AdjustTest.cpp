// Scaling the quantities of the selected rows by a percentage, and the 08-to-10 conversion of
// the bill libraries.
#include "../props/PropsFixture.h"

#include "common/Dialogs.h"
#include "contract/AppRules.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/AdjustRationFrm.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using propstest::TBillBuilder;

// The factor is 1 + percent / 100, so "10" gives 1.1 and "-50" gives 0.5. Exactly -100 is still
// accepted and gives 0, while -150 would turn quantities negative and gives 1. Empty or
// non-numeric text also gives 1, and surrounding blanks are ignored.
TEST(PercentToFactor, PercentagesBelowMinusHundredChangeNothing) {
    const std::vector<std::pair<std::string, double>> cases = {{"0", 1},    {"10", 1.1},   {"100", 2},
                                                               {"-100", 0}, {"-150", 1},   {"", 1},
                                                               {"abc", 1},  {" 50 ", 1.5}, {"-50", 0.5}};
    for (const auto& [text, factor] : cases)
        EXPECT_DOUBLE_EQ(quantor::PercentToFactor(text), factor) << text;
}

// The rows of the named records selected, the first focused.
void Select(TBillBuilder& b, const std::vector<std::string>& Names) {
    // Names must not be empty, as its first entry takes the click. The others are added to the
    // selection afterwards, because the click sets the focus. Naming a record twice just selects
    // the same row again.
    ASSERT_TRUE(b.Click(b.ID(Names.front())));
    for (std::size_t i = 1; i < Names.size(); ++i)
        b.RowOf(b.ID(Names[i]))->SetSelected(true);
}

// Selects a bill item and a norm item of another bill item. The norm item under B1 must be scaled
// along with it, by the factor 2 and not by 4, and one undo must restore both branches.
TEST(AdjustQuantities, SelectedBillsAndNormsAreScaledOnce) {
    TBillBuilder b;
    b.Open();
    // Read before the change, as the expected values are multiples of them.
    const double n1 = b.Item(b.ID("N1"))->Quantity, n3 = b.Item(b.ID("N3"))->Quantity;
    Select(b, {"B1", "N3", "B1"});
    ASSERT_TRUE(b.Module().TreeManEx->AdjustQuantities(&b.Grid(), 2));
    EXPECT_EQ(b.Item(b.ID("B1"))->Quantity, 240);
    EXPECT_DOUBLE_EQ(b.Item(b.ID("N1"))->Quantity, n1 * 2); // through its bill item
    EXPECT_DOUBLE_EQ(b.Item(b.ID("N3"))->Quantity, n3 * 2);
    EXPECT_EQ(b.Item(b.ID("B2"))->Quantity, 35.5); // not selected
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 调整工程量");
    ASSERT_TRUE(b.Io().Undo());
    // The items are fetched by ID again after the undo, which may have reloaded the records.
    EXPECT_EQ(b.Item(b.ID("B1"))->Quantity, 120);
    EXPECT_DOUBLE_EQ(b.Item(b.ID("N3"))->Quantity, n3);
}

// Zero is a valid factor and clears the quantities: D1 itself is selected, and the bill items
// below it go to 0 while those of D2 keep theirs.
TEST(AdjustQuantities, ADivisionScalesEveryBillBelowIt) {
    TBillBuilder b;
    b.Open();
    Select(b, {"D1"});
    ASSERT_TRUE(b.Module().TreeManEx->AdjustQuantities(&b.Grid(), 0));
    EXPECT_EQ(b.Item(b.ID("B1"))->Quantity, 0);
    EXPECT_EQ(b.Item(b.ID("B2"))->Quantity, 0);
    EXPECT_EQ(b.Item(b.ID("B3"))->Quantity, 2.5); // in the other division
}

// The conversion goes over the bill without any selection and replaces the library code when it
// matches exactly. A leading blank is enough to keep the old code, and the user gets one closing
// message.
TEST(ConvertBQ08To10, The08LibrariesBecomeThe10OnesAndOthersStay) {
    TBillBuilder b;
    b.Open();
    b.Item(b.ID("B1"))->SourceLib = "01063";
    b.Item(b.ID("B2"))->SourceLib = " 01063";
    ASSERT_TRUE(b.Module().TreeManEx->ConvertBQ08To10(&b.Grid()));
    EXPECT_EQ(b.Item(b.ID("B1"))->SourceLib, "QDAZ201003");
    EXPECT_EQ(b.Item(b.ID("B2"))->SourceLib, " 01063"); // compared untrimmed
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Information), (std::vector<std::string>{"清单更新完成!"}));
}

// An expression is kept when its value agrees with the quantity and replaced by the quantity when
// it does not. For a norm item the value to agree with depends on the input mode: 1.2 units of
// 100m2 are 120 when typed in m2, and 1.2 when typed per norm unit.
TEST(SyncQuantityExpressions, ExpressionsThatNoLongerGiveTheQuantityBecomeIt) {
    TBillBuilder b;
    b.Open();
    iodata::TBQItem* b1 = b.Item(b.ID("B1"));
    iodata::TBQItem* b2 = b.Item(b.ID("B2"));
    b1->Express().OnlyOneItem(2 * 60, "2*60"); // agrees with 120
    // Disagrees with B2's quantity on purpose, so the synchronisation has something to correct.
    b2->Express().OnlyOneItem(7, "7");         // 35.5 wanted
    iodata::TBQItem* n1 = b.Item(b.ID("N1"));  // 1.2 of 100m2, typed as 120 m2
    n1->Express().OnlyOneItem(1.2);
    ASSERT_TRUE(b.Module().TreeManEx->SyncQuantityExpressions());
    EXPECT_EQ(b1->Express().GetCalcValue(), 120);
    EXPECT_EQ(b2->Express().GetCalcValue(), 35.5);
    EXPECT_EQ(n1->Express().GetCalcValue(), 120);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 同步工程量计算表");
    // In the input mode that types quantities per norm unit the expression holds 1.2.
    quantor::SetQtyInputMode(b.Module().ProjectOptions, 1);
    // The same item now goes from 120 back to 1.2: a change of mode alone makes the expression
    // disagree, although the quantity has not moved.
    ASSERT_TRUE(b.Module().TreeManEx->SyncQuantityExpressions());
    EXPECT_EQ(n1->Express().GetCalcValue(), 1.2);
}

// The consumption handler's calls: the items it got, with the factor record.
struct TConsumptionLog {
    // Item codes in the order of the calls, so the tests can check both the order and that no item
    // comes twice.
    std::vector<std::string> Items;
    // Overwritten by each call, so it shows the factors of the last one.
    suite::TConsumptionFactors Last;
};

// D1 already contains B1, so B1's norm item is reached by two selected rows and must still be
// adjusted once. The factors have to arrive at the handler unchanged.
TEST(AdjustConsumption, NormItemsBelowTheSelectionGetTheFactorsOnce) {
    TBillBuilder b;
    b.Open();
    TConsumptionLog log;
    // Takes the place of the real consumption handler: besides logging, it changes the item and
    // saves it, so the adjustment has a change to record for undo.
    b.Man().OnResRecChanged = [&](iodata::TBQItem* item, const suite::TConsumptionFactors& factors, bool&) {
        log.Items.push_back(item->Code);
        log.Last = factors;
        item->ResUsage().Add({}, factors.Values[0], "00010001");
        b.Man().SaveOrFail(item);
    };
    // A division, a bill item of it and a norm item of another: each norm item once; the
    // main-material row M1 and the fee rows are not consumers of their own.
    Select(b, {"D1", "B1", "N3"});
    suite::TConsumptionFactors factors;
    factors.Values[0] = 1.1;
    factors.Values[1] = 1.015;
    factors.Values[5] = 1;
    ASSERT_TRUE(b.Module().TreeManEx->AdjustConsumption(&b.Grid(), factors));
    // The codes come in tree order, across both divisions.
    EXPECT_EQ(log.Items, (std::vector<std::string>{"A1-1", "A1-2", "A5-82"}));
    EXPECT_EQ(log.Last.Values[0], 1.1);
    EXPECT_EQ(log.Last.Values[1], 1.015);
    EXPECT_EQ(log.Last.Values[5], 1);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 调整消耗量");
}

// Gives the same norm item one excluded subtype after another. With nothing left to adjust, the
// call must return false and never reach the handler.
TEST(AdjustConsumption, RelatedItemsAndHeightReductionsAreNotAdjusted) {
    TBillBuilder b;
    b.Open();
    std::vector<std::string> got;
    b.Man().OnResRecChanged = [&](iodata::TBQItem* item, const suite::TConsumptionFactors&, bool&) {
        got.push_back(item->Code);
    };
    for (const int subType : {int(iodata::stJDZZRelated), int(iodata::stHeightReduce), 31}) {
        b.Item(b.ID("N3"))->SubType = subType;
        // Emptied for each subtype, so a failure is counted against the subtype that caused it.
        got.clear();
        Select(b, {"N3"});
        EXPECT_FALSE(b.Module().TreeManEx->AdjustConsumption(&b.Grid(), {})) << subType;
        EXPECT_TRUE(got.empty()) << subType;
    }
}

// Answering no must leave the resources alone. After a yes, each norm item is looked up in the
// library, and those found have their resources replaced.
TEST(ReextractAllRations, EveryNormItemIsRefilledFromTheLibraryAfterTheQuestion) {
    TBillBuilder b;
    b.Open();
    auto& usage = *b.UsageManager();
    // Drops the calls made while the bill was opened, so the counts below belong to the
    // re-extraction.
    usage.ClearCalls();
    // Queued before the call, because the question is asked and answered inside it.
    b.Dialogs().QueueAnswer(common::mrNo);
    EXPECT_FALSE(b.Module().TreeManEx->ReextractAllRations());
    EXPECT_EQ(usage.CountOf("ReplaceRationResources"), 0);
    EXPECT_EQ(b.Dialogs().Texts(common::TMsgKind::Query),
              (std::vector<std::string>{"是否对当前界面的所有定额进行重提?"}));

    // A code the library no longer knows keeps its resources.
    b.Library().Rations.erase("A1-2");
    b.Dialogs().QueueAnswer(common::mrYes);
    ASSERT_TRUE(b.Module().TreeManEx->ReextractAllRations());
    // Three lookups but two replacements: A1-2 is looked up and not found, so it is skipped, and
    // the run goes on to A5-82.
    EXPECT_EQ(usage.CountOf("ReplaceRationResources"), 2);
    EXPECT_EQ(usage.LastOf("ReplaceRationResources"), "ReplaceRationResources A5-82|drop");
    EXPECT_EQ(b.Library().CountOf("LocateRation"), 3);
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 重提定额消耗量");
    EXPECT_FALSE(b.Man().ProgressDialog->Visible());
}

// Eight norm items leave the progress dialog untouched. Nine give a maximum of 4 and seventeen a
// maximum of 5, so the steps grow with blocks of eight items and not with each item.
TEST(ReextractAllRations, ProgressOnlyForMoreThanEightNormItems) {
    for (const auto& [norms, max] : std::vector<std::pair<int, int>>{{8, 0}, {9, 4}, {17, 5}}) {
        TBillBuilder b(testsupport::TBillKind::Empty);
        for (int i = 0; i < norms; ++i) {
            iodata::TBQItem fields(&b.Items());
            fields.Kind = quantor::ikRation;
            fields.Code = "A1-1";
            fields.Quantity = 1;
            b.AddRecord("N" + std::to_string(i), "root", fields);
        }
        b.Open();
        // Clears the maximum and the title beforehand, so finding them still at 0 and empty proves
        // that the run did not set up the dialog.
        b.Man().ProgressDialog->SetMax(0);
        b.Man().ProgressDialog->SetTitle("");
        b.Dialogs().QueueAnswer(common::mrYes);
        ASSERT_TRUE(b.Module().TreeManEx->ReextractAllRations()) << norms;
        EXPECT_EQ(b.Man().ProgressDialog->Max(), max) << norms;
        EXPECT_EQ(b.Man().ProgressDialog->Title(), max ? "所有定额进行重提..." : "") << norms;
        EXPECT_FALSE(b.Man().ProgressDialog->Visible());
    }
}

// The adjustment view's side of the small-area adjustment: the shown item takes (or loses) a
// conversion entry of the ID, with the labour factor in its factor.
void FakeAdjustmentView(TBillBuilder& b, std::vector<std::string>& Log) {
    // The three handlers share this pointer, and shared ownership keeps it alive after the
    // function returns. It starts out null, so a refresh has to name the item before an apply or
    // cancel uses it. Log is held by reference and must outlive the handlers.
    auto shown = std::make_shared<iodata::TBQItem*>(nullptr);
    quantor::TBQTreeManEx& ex = *b.Module().TreeManEx;
    quantor::TBQTreeMan* man = &b.Man();
    ex.OnRationAdjustRefresh = [shown](iodata::TBQItem* item) { *shown = item; };
    ex.OnApplyRationAdjust = [shown, man, &Log](int id, const suite::TAdjustFactors& f) {
        // The ID is stored as text in the entry's code, which is how the cancel handler finds the
        // entry again.
        iodata::TBQConvItem entry;
        entry.Code = std::to_string(id);
        entry.Factor = f.Values[1];
        (*shown)->ConvList().Items.push_back(entry);
        Log.push_back("apply " + (*shown)->Code);
        man->SaveOrFail(*shown);
    };
    ex.OnCancelRationAdjust = [shown, man, &Log](int id) {
        std::erase_if((*shown)->ConvList().Items,
                      [&](const iodata::TBQConvItem& c) { return c.Code == std::to_string(id); });
        Log.push_back("cancel " + (*shown)->Code);
        man->SaveOrFail(*shown);
    };
}

// Follows the adjustment through apply, undo, redo and cancel. The remembered state must change
// together with the norm items, or the bill would claim an adjustment that its rows no longer
// have.
TEST(SmallAreaAdjust, EveryNormItemTakesItAndTheBillRemembersIt) {
    TBillBuilder b;
    b.Open();
    std::vector<std::string> log;
    FakeAdjustmentView(b, log);
    quantor::TBQTreeManEx& ex = *b.Module().TreeManEx;
    b.Item(b.ID("N2"))->SubType = iodata::stAddiFee; // a fee row: left alone
    ASSERT_TRUE(b.Man().SaveOrFail(b.Item(b.ID("N2"))));
    suite::TAdjustFactors f;
    f.Values[0] = 3;
    f.Values[1] = 1.1;
    // The starting state, without which the later true would prove nothing.
    EXPECT_FALSE(ex.SmallAreaAdjusted(9999998));
    ASSERT_TRUE(ex.ApplySmallAreaAdjust(9999998, f));
    EXPECT_EQ(log, (std::vector<std::string>{"apply A1-1", "apply A5-82"}));
    EXPECT_TRUE(ex.SmallAreaAdjusted(9999998));
    EXPECT_EQ(b.Io().UndoCaption(), "分部分项 - 建筑面积在300m2以下的调整");
    // The state goes back with the undo, as the rows do.
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_FALSE(b.Module().TreeManEx->SmallAreaAdjusted(9999998));
    ASSERT_TRUE(b.Io().Redo());
    EXPECT_TRUE(b.Module().TreeManEx->SmallAreaAdjusted(9999998));
    log.clear();
    // The handlers are installed again, and TreeManEx is fetched from the module instead of
    // through ex, so the cancel does not rely on the object from before the undo and redo.
    FakeAdjustmentView(b, log);
    ASSERT_TRUE(b.Module().TreeManEx->CancelSmallAreaAdjust(9999998));
    EXPECT_EQ(log, (std::vector<std::string>{"cancel A1-1", "cancel A5-82"}));
    EXPECT_FALSE(b.Module().TreeManEx->SmallAreaAdjusted(9999998));
    // The cancel must take the conversion entry out of the item, not just reset the remembered
    // state.
    EXPECT_TRUE(b.Item(b.ID("N1"))->ConvList().Items.empty());
}

// The hidden parts together take 50 off the height and 50 off the width, leaving 184 by 385.
// Hiding a part again must not take its space a second time.
TEST(AdjustRationForm, RowsHideWithTheirSpaceAndPercentsBecomeFactors) {
    quantor::TAdjustRationForm form;
    EXPECT_EQ(form.Caption(), "消耗量调整");
    EXPECT_EQ(form.GetAllFactor(), 1); // "0"
    form.ShowAllRow(false);
    form.ShowDeductOption(false);
    form.ShowMainMaterialRow(false);
    EXPECT_EQ(form.Height(), 234 - 50);
    EXPECT_EQ(form.Width(), 435 - 50);
    EXPECT_FALSE(form.edtAll->Visible());
    EXPECT_FALSE(form.lblMainRes->Visible());
    form.ShowAllRow(false); // once only
    EXPECT_EQ(form.Height(), 234 - 50);
    // The setters write percentages into the edit fields and the getters turn the text back into
    // factors: 10 becomes 1.1 and 1.5 becomes 1.015.
    form.SetLaborPercent(10);
    form.SetMaterialPercent(1.5);
    EXPECT_EQ(form.edtMaterail->Text(), "1.5");
    EXPECT_DOUBLE_EQ(form.GetLaborFactor(), 1.1);
    EXPECT_DOUBLE_EQ(form.GetMaterialFactor(), 1.015);
    form.edtMachine->SetText("-150"); // below -100: no change
    EXPECT_EQ(form.GetMachineFactor(), 1);
    EXPECT_FALSE(form.GetDeductSupplied());
}

} // namespace
