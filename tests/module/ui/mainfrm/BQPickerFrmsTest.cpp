// The two small pickers: the range of primary bill items and the scope of a saved price scheme.
#include "ui/BQPickerFrms.h"

#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using quantor::TVolumeSetForm;

// Runs ExecuteVolumeSet with a runner that checks and fills the form.
bool RunPicker(int& mode, int& count, double& ratio, const std::function<void(TVolumeSetForm&)>& fill,
               bool ok) {
    // While the scope object lives, showing the form modally calls this function instead of
    // waiting for a user. It runs inside ExecuteVolumeSet, after the form has been loaded from
    // mode, count and ratio, so fill sees the opening state and its edits are what gets read back.
    vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
        auto* picker = dynamic_cast<TVolumeSetForm*>(&form);
        ASSERT_NE(picker, nullptr);
        fill(*picker);
        form.SetModalResult(ok ? vcl::mrOk : vcl::mrCancel);
    });
    return quantor::ExecuteVolumeSet(mode, count, ratio);
}

TEST(VolumeSet, OpensOnTheChoiceAndAnswersTheNewOne) {
    int mode = 1, count = 15;
    double ratio = 5;
    EXPECT_TRUE(RunPicker(
        mode, count, ratio,
        [](TVolumeSetForm& f) {
            EXPECT_TRUE(f.rb1->Checked());
            EXPECT_EQ(f.edtTotal->Text(), "15");
            EXPECT_EQ(f.edtRatio1->Text(), "5");
            EXPECT_TRUE(f.edtTotal->Enabled());
            EXPECT_FALSE(f.edtPrice->Enabled());
            f.edtTotal->UserEdit("");
        },
        true));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(count, 0) << "an empty count reads 0";
    EXPECT_EQ(ratio, 5);

    EXPECT_TRUE(RunPicker(
        mode, count, ratio,
        [](TVolumeSetForm& f) {
            f.rb2->Click();
            EXPECT_TRUE(f.edtPrice->Enabled());
            EXPECT_FALSE(f.edtTotal->Enabled());
            f.edtPrice->UserEdit("8");
            // Text that is no number reads as ratio 0, just as the emptied count read 0 above.
            f.edtRatio2->UserEdit("x");
        },
        true));
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(ratio, 0);

    mode = 4;
    EXPECT_FALSE(RunPicker(
        mode, count, ratio, [](TVolumeSetForm& f) { f.rb3->Click(); }, false));
    EXPECT_EQ(mode, 4) << "cancel changes nothing";
}

TEST(KindSelect, TheScopeIsTheCheckedButtonConfirmedOnlyByOk) {
    auto form = vcl::MakeForm<quantor::TKindSelectForm>();
    // The scope goes by the buttons: 2 as the form opens, 1 for rbBranch, 3 for rbSelected.
    EXPECT_EQ(form->GetScope(), 2);
    form->rbBranch->Click();
    EXPECT_EQ(form->GetScope(), 1);
    // Closing leaves the changed scope readable but unconfirmed, so a caller has to ask Confirmed
    // before it uses GetScope.
    form->Close(); // the close box
    EXPECT_FALSE(form->Confirmed());
    form->rbSelected->Click();
    form->btnOk->Click();
    EXPECT_TRUE(form->Confirmed());
    EXPECT_EQ(form->GetScope(), 3);
    // The same form is used again: a later cancel takes back the earlier OK.
    form->btnCancel->Click();
    EXPECT_FALSE(form->Confirmed());
}

} // namespace
