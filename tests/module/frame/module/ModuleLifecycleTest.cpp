/*
 * Builds the module object stage by stage and checks what each stage leaves behind: creation joins
 * the window and the tree manager, Initialize picks up the siblings from the document and docks
 * their views, and destruction lets go of all of it. The fake siblings hand out views and a
 * manager whose destructors add to one shared counter, which shows how many the module really
 * freed. Siblings are added before CreateAndInit, because the tests expect them to be bound by the
 * time Initialize returns. The last test listens to the destroy event to see the state of the
 * window at that moment.
 */
#include "ModuleFixture.h"

#include "pages/NxPageControl.h"
#include "suite/FeeCalcModule.h"
#include "suite/LibraryModule.h"
#include "suite/RationAdjustModule.h"
#include "suite/ResUsageModule.h"
#include "support/FakeSiblings.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace moduletest {
namespace {

// Kept outside the views because the module owns and destroys them, so afterwards there is no view
// left to ask.
int viewsFreed = 0;

// Remembers the mode it was created with, which tells the usage view (0) from the main-resource
// view (1) once both are held by the module.
class CountedUsageView : public suite::TResUsageView {
public:
    explicit CountedUsageView(int mode) : Mode(mode) {}
    ~CountedUsageView() override { ++viewsFreed; }
    int Mode;
    int ResQtyDigits = -1, PriceDigits = -1, TotalDigits = -1;
    void SetResQtyDecimals(int d) override { ResQtyDigits = d; }
    void SetPriceDecimals(int d) override { PriceDigits = d; }
    void SetTotalDecimals(int d) override { TotalDigits = d; }
};

class CountedManager : public suite::TResUsageManager {
public:
    ~CountedManager() override { ++viewsFreed; }
};

class FakeResUsage : public suite::TResUsageModule {
public:
    std::unique_ptr<suite::TResUsageView> CreateUsageForm(int Mode) override {
        auto view = std::make_unique<CountedUsageView>(Mode);
        // Starts as true so that finding it false after Initialize proves the module cleared it,
        // rather than left a default alone.
        view->Flag = true;
        return view;
    }
    std::unique_ptr<suite::TResUsageManager> GetUsageManager() override {
        auto manager = std::make_unique<CountedManager>();
        // Raised for the same reason as on the views: the test expects the module to lower it.
        manager->Flag = true;
        return manager;
    }
};

class CountedAdjustView : public suite::TRationAdjustView {
public:
    ~CountedAdjustView() override { ++viewsFreed; }
};

class FakeRationAdjust : public suite::TRationAdjustModule {
public:
    // Counts requests for the view; it must still be 1 after the module is gone, so neither start
    // nor teardown asks twice.
    int Created = 0;
    std::unique_ptr<suite::TRationAdjustView> CreateUsageForm() override {
        ++Created;
        return std::make_unique<CountedAdjustView>();
    }
};

class CountedFeeView : public suite::TFeeView {
public:
    ~CountedFeeView() override { ++viewsFreed; }
};

TEST_F(ModuleFixture, CreationWiresTheWindowAndTheEditionSwitches) {
    quantor::TInstBqArch& m = Create();
    ASSERT_NE(m.MainForm(), nullptr);
    ASSERT_NE(m.TreeMan, nullptr);
    ASSERT_NE(m.GetMemTree(), nullptr);
    EXPECT_EQ(m.ModuleID, 120);
    EXPECT_EQ(m.MainForm()->GetModuleID(), 120);
    EXPECT_EQ(m.MainForm()->GetTreeMan(), m.TreeMan.get());
    EXPECT_EQ(m.TreeMan->Owner, &m);
    EXPECT_EQ(m.TreeMan->Tree, m.GetMemTree());
    // The edition's switches and window settings.
    EXPECT_FALSE(m.TreeMan->CheckDupBqCode);
    EXPECT_TRUE(m.TreeMan->ShowCodeSerial);
    EXPECT_TRUE(m.TreeMan->ZeroPrefixCodes);
    EXPECT_TRUE(m.TreeMan->InheritCostSys);
    EXPECT_TRUE(m.TreeMan->KeepAddiFeeLast);
    EXPECT_TRUE(m.MainForm()->GetAddiFeeVisible());
    EXPECT_FALSE(m.MainForm()->btnViewToRoot->Visible());
    EXPECT_TRUE(m.MainForm()->btnAddMainRes->Visible());
    EXPECT_TRUE(m.TreeMan->OnFocusedItemChange.Assigned());
    EXPECT_TRUE(m.TreeMan->OnQueryAllowAdd.Assigned());
}

// The document's list holds just the module itself here, so each lookup comes back empty. The tree
// manager must still get its grids, memo, project and options.
TEST_F(ModuleFixture, InitializeWithoutAnySiblingStillBindsTheTreeManager) {
    quantor::TInstBqArch& m = CreateAndInit();
    EXPECT_EQ(m.LibraryModule, nullptr);
    EXPECT_EQ(m.ProjectVariablesModule, nullptr);
    EXPECT_EQ(m.FeeForm, nullptr);
    EXPECT_EQ(m.ResUsageForm, nullptr);
    EXPECT_EQ(m.TreeMan->TreeList, m.MainForm()->tlBQ);
    EXPECT_EQ(m.TreeMan->DetailList, m.MainForm()->tlRation);
    EXPECT_EQ(m.TreeMan->DescMemo, m.MainForm()->memRatDesc1);
    EXPECT_EQ(m.TreeMan->IoModule, &io);
    EXPECT_EQ(m.TreeMan->ModuleOptions, userOptions.get());
    EXPECT_EQ(m.MainForm()->GetProjectModule(), &io);
    // Nothing is stored for the caption in this test, so this is the default text.
    EXPECT_EQ(m.TreeMan->RootCaption, "单位工程");
}

// The entry name under RootCaption is the module's ID. A caption stored at 122 leaves the default
// in place; one stored at 120 replaces it.
TEST_F(ModuleFixture, RootCaptionComesFromTheModulesOwnKey) {
    userStore.WriteString("RootCaption", "122", "措施项目");
    CreateAndInit();
    EXPECT_EQ(module->TreeMan->RootCaption, "单位工程");
    // Must come before the next Create, which would otherwise destroy this module while its
    // pointer is still in the document's list. A new module is needed because the caption is
    // checked as Initialize leaves it.
    FreeModule();
    userStore.WriteString("RootCaption", "120", "一号楼");
    CreateAndInit();
    EXPECT_EQ(module->TreeMan->RootCaption, "一号楼");
}

TEST_F(ModuleFixture, InitializeTakesDocksAndBindsTheSiblingViews) {
    // Views freed by an earlier test in the same process would otherwise be counted here.
    viewsFreed = 0;
    auto* usage = AddSibling<FakeResUsage>();
    auto* adjust = AddSibling<FakeRationAdjust>();
    auto* fee = AddSibling<testsupport::FakeFeeCalc>();
    // The fee fake gets its view from this function, so the fee view is counted like the others.
    fee->MakeFeeForm = [] { return std::make_unique<CountedFeeView>(); };
    auto* library = AddSibling<testsupport::FakeLibrary>();
    auto* vars = AddSibling<FakeProjectVars>();
    quantor::TInstBqArch& m = CreateAndInit();

    EXPECT_EQ(m.ResUsageModule, usage);
    EXPECT_EQ(m.LibraryModule, library);
    EXPECT_EQ(m.ProjectVariablesModule, vars);
    EXPECT_EQ(m.TreeMan->LibraryIntf, library);
    EXPECT_EQ(m.TreeMan->FeeIntf, fee);
    ASSERT_NE(m.ResUsageForm, nullptr);
    ASSERT_NE(m.MainResUsageForm, nullptr);
    // The downcast relies on FakeResUsage having made both views.
    EXPECT_EQ(static_cast<CountedUsageView*>(m.ResUsageForm.get())->Mode, 0);
    EXPECT_EQ(static_cast<CountedUsageView*>(m.MainResUsageForm.get())->Mode, 1);
    EXPECT_FALSE(m.ResUsageForm->Flag);
    EXPECT_EQ(m.ResUsageForm->OwnerModule, &m);
    ASSERT_NE(m.ResUsageManager, nullptr);
    EXPECT_FALSE(m.ResUsageManager->Flag);
    EXPECT_EQ(m.ResUsageManager->OwnerModule, &m);
    EXPECT_TRUE(m.TreeMan->OnFillRatCostRec.Assigned());
    EXPECT_TRUE(m.ResUsageForm->OnDeleteRelated.Assigned());
    EXPECT_EQ(adjust->BQModule, &m);
    ASSERT_NE(m.RationAdjustForm, nullptr);
    EXPECT_EQ(m.RationAdjustForm->OwnerModule, &m);
    ASSERT_NE(m.FeeForm, nullptr);
    EXPECT_EQ(m.FeeForm->ModuleID, 120);
    // Docked into the window's pages.
    EXPECT_EQ(m.MainForm()->GetResUsageForm(), m.ResUsageForm.get());
    EXPECT_EQ(m.MainForm()->GetMainResUsageForm(), m.MainResUsageForm.get());
    EXPECT_EQ(m.MainForm()->GetRationAdjustForm(), m.RationAdjustForm.get());
    EXPECT_EQ(m.MainForm()->GetFeeForm(), m.FeeForm.get());
    EXPECT_EQ(m.ResUsageForm->Parent(), static_cast<vcl::TWinControl*>(m.MainForm()->tsResUseage));
    EXPECT_EQ(m.FeeForm->Parent(), static_cast<vcl::TWinControl*>(m.MainForm()->tsBQCost));

    // Destruction frees the six owned objects once each and never a sibling.
    FreeModule();
    // two usage views, the manager, the adjustment view and the fee view
    EXPECT_EQ(viewsFreed, 5);
    // The fixture holds the siblings apart from the module, so this one can still be read after
    // FreeModule.
    EXPECT_EQ(adjust->Created, 1);
}

TEST_F(ModuleFixture, InitializeKeepsASiblingThatWasAlreadySet) {
    AddSibling<testsupport::FakeLibrary>();
    testsupport::FakeLibrary preset;
    quantor::TInstBqArch& m = Create();
    // Set between Create and Initialize, so the registered library competes with it. Initialize
    // may fill this field only when it is empty, and the tree manager must get the same preset
    // one.
    m.LibraryModule = &preset;
    m.Initialize();
    EXPECT_EQ(m.LibraryModule, &preset);
    EXPECT_EQ(m.TreeMan->LibraryIntf, &preset);
}

// When the host hears OnModuleDestroy only the contract's part of the object is left; the
// window it can still reach has let go of the tree manager and holds no rows of the tree.
TEST_F(ModuleFixture, OnModuleDestroyFindsTheWindowDetachedFromTheTree) {
    // Gives the bill grid at least one row, so that a count of 0 later means it was emptied.
    AddItem("0", 0, 0);
    CreateAndOpen();
    ASSERT_GT(module->MainForm()->tlBQ->Count(), 0);
    struct Probe {
        // The starting values are the opposite of what is expected. If the event never fires, or
        // the form is not the main window, the checks fail instead of passing unnoticed.
        bool windowHadTreeMan = true;
        int rows = -1, detailRows = -1;
        void Destroyed(quantor::TIntfMod* m) {
            auto* form = dynamic_cast<quantor::TBQMainForm*>(m->Form.get());
            if (!form) return;
            windowHadTreeMan = form->GetTreeMan() != nullptr;
            rows = form->tlBQ->Count();
            detailRows = form->tlRation->Count();
        }
    } probe;
    // The probe is a local, so the module has to be freed inside the test body while the probe
    // still exists.
    module->OnModuleDestroy.Bind(&probe, &Probe::Destroyed);
    FreeModule();
    EXPECT_FALSE(probe.windowHadTreeMan);
    EXPECT_EQ(probe.rows, 0);
    EXPECT_EQ(probe.detailRows, 0);
}

} // namespace
} // namespace moduletest
