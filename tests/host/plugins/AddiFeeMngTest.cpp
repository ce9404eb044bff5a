// The additional-fee catalogue plug-in as the bill module loads it: its catalogue read into
// fee records, the dialog's choice answered only when confirmed, batch use answering the fees
// marked for it, an unknown mode refused.
#include "suite/AddiFeeMng.h"
#include "common/PluginLoader.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Members are destroyed in reverse order, so the plugin handle declared last goes before the
// loader it came from. Objects made in a test body go earlier still.
class AddiFeeMngTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = loader.Load<TAddiFeeMngTable>(suite::kAddiFeeMngName, suite::kAddiFeeMngEntry,
                                               suite::kAddiFeeMngVersion);
        // A fatal failure in SetUp keeps the test body from running, so the tests use plugin
        // without checking it again.
        ASSERT_TRUE(plugin) << loader.LastError();
    }
    using TObject = std::unique_ptr<suite::TAddiFeeMng, void (*)(suite::TAddiFeeMng*)>;
    // The object goes back through the plug-in's own Destroy, not through delete on this side. A
    // null from Create never reaches Destroy, because unique_ptr skips its deleter for null.
    TObject Make(std::uint8_t mode) { return TObject(plugin->Create(mode), plugin->Destroy); }

    common::TPluginLoader loader{std::string(QUANTOR_BIN_DIR) + "/plugins"};
    common::TPlugin<TAddiFeeMngTable> plugin;
};

TEST_F(AddiFeeMngTest, TheDialogOffersTheCatalogueAndAnswersTheTickedFees) {
    TObject mng = Make(suite::kAddiFeeInteractive);
    ASSERT_NE(mng, nullptr);
    EXPECT_EQ(mng->Mode(), 0);
    std::vector<std::string> captions;
    // The callback plays the user while the dialog is modal. An ASSERT inside it leaves only the
    // callback, not the test.
    vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
        EXPECT_EQ(form.Caption(), "选择子目增加费");
        for (const char* name : {"chkZJF1", "chkZJF2", "chkZJF3", "chkZJF0"}) {
            auto* box = form.Find<vcl::TCheckBox>(name);
            ASSERT_NE(box, nullptr) << name;
            captions.push_back(box->Caption());
        }
        // Ticked as 3, then 1, yet the fees are expected as ZJF-1, then ZJF-3: the order of
        // ticking must not show in the answer.
        form.Find<vcl::TCheckBox>("chkZJF3")->SetChecked(true);
        form.Find<vcl::TCheckBox>("chkZJF1")->SetChecked(true);
        form.SetModalResult(vcl::mrOk);
    });
    mng->ShowSelection();
    ASSERT_TRUE(mng->Accepted());
    EXPECT_EQ(captions.front(), "夜间施工增加费");
    iodata::TAddiFeeRecArray fees;
    mng->GetFees(fees);
    ASSERT_EQ(fees.size(), 2u);
    EXPECT_EQ(fees[0].Code, "ZJF-1");
    EXPECT_EQ(fees[0].Rate, 10);
    EXPECT_EQ(fees[0].LabourRate, 50);
    EXPECT_EQ(fees[0].MaterialRate, 30);
    EXPECT_EQ(fees[0].MachineRate, 20);
    EXPECT_TRUE(fees[0].Volumes.empty());
    EXPECT_EQ(fees[1].Code, "ZJF-3");
    EXPECT_EQ(fees[1].BaseKind, 1);
    ASSERT_EQ(fees[1].Volumes.size(), 1u);
    EXPECT_EQ(fees[1].Volumes[0].Volume, "建筑");
    EXPECT_EQ(fees[1].Volumes[0].Chapters, (std::vector<std::string>{"土方", "桩基"}));
    mng->Finish();
}

TEST_F(AddiFeeMngTest, ACancelledDialogIsNotAccepted) {
    TObject mng = Make(suite::kAddiFeeInteractive);
    vcl::TModalRunnerScope runner([](vcl::TForm& form) {
        // The tick comes before the cancel, so an empty answer shows that the choice was dropped,
        // not that none was made.
        form.Find<vcl::TCheckBox>("chkZJF1")->SetChecked(true);
        form.SetModalResult(vcl::mrCancel);
    });
    mng->ShowSelection();
    EXPECT_FALSE(mng->Accepted());
    iodata::TAddiFeeRecArray fees;
    mng->GetFees(fees);
    EXPECT_TRUE(fees.empty());
}

TEST_F(AddiFeeMngTest, BatchUseAnswersOnlyTheMarkedFeesAndAnUnknownModeNone) {
    TObject batch = Make(suite::kAddiFeeBatch);
    ASSERT_NE(batch, nullptr);
    // Starting with one blank record shows that GetFees replaces what the array held instead of
    // adding to it.
    iodata::TAddiFeeRecArray fees{iodata::TAddiFeeRec{}};
    batch->GetFees(fees);
    EXPECT_TRUE(fees.empty()); // the shipped catalogue marks none
    EXPECT_EQ(Make(7), nullptr);
}

} // namespace
