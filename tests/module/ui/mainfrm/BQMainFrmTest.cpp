// The main window's life cycle, docking, style, modes, panes and font steps on the headless model.
#include "ui/BQMainFrm.h"
#include "common/ScriptedDialogService.h"
#include "contract/IntfBQ.h"
#include "frame/AppOption.h"
#include "module/frame/AppDirGuard.h"
#include "pages/NxPageControl.h"
#include "rtl/FileIO.h"
#include "rtl/IniFile.h"
#include "suite/FeeCalcModule.h"
#include "suite/OnlineQuoteModule.h"
#include "suite/RationAdjustModule.h"
#include "suite/ResUsageModule.h"
#include "support/TempDir.h"
#include "tbx/TBX.h"
#include "tools/BqBlockMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQAddiFeeFrm.h"
#include "ui/BQAttrFrm.h"
#include "ui/BQBookMarks.h"
#include "ui/BQLabMatFrm.h"
#include "ui/BQQtyExpressFrm.h"
#include "ui/BQRatBPriceFrm.h"
#include "ui/BqCalcResultFrm.h"
#include "ui/BqEditMan.h"
#include "ui/KvSplitter.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include <stdexcept>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace quantor;

// Builds the main window headlessly and checks it through its public controls, setters and item
// clicks. The fixture makes the form with MakeBQMainForm, then gives it a bare module object,
// options over an in-memory ini store and a module ID; Make can run again inside a test so that a
// new form meets a changed store or marker file. The quotation fakes record what the form asks of
// them, and a watcher built on free notifications tells components the form owns from views it
// merely hosts. Expectations often read layout results such as width and parent, not just the
// setting behind them.
class TFakeBQ : public TIntfBQ {};

// Records which watched components were freed.
class TFreeWatcher : public vcl::TComponent {
public:
    void Watch(vcl::TComponent* c) {
        if (c) c->FreeNotification(this);
    }
    // Keeps only the address of a component being removed, and the tests later compare addresses;
    // the object behind an entry is gone and must not be dereferenced.
    void Notification(vcl::TComponent* c, vcl::TOperation op) override {
        if (op == vcl::TOperation::opRemove) freed.insert(c);
    }
    std::set<const vcl::TComponent*> freed;
};

class TFakeQuoteControl : public suite::TOnlineQuoteControl {
public:
    void SetQuoteEnabled(bool Enabled) override { enabledCalls.push_back(Enabled); }
    std::vector<bool> enabledCalls;
};

class TFakeQuoteModule : public suite::TOnlineQuoteModule {
public:
    // Ownership goes to the caller, while last keeps a plain pointer for the tests. It is valid
    // only as long as the form keeps the control, and the count shows whether a call made a new
    // one.
    std::unique_ptr<suite::TOnlineQuoteControl> CreateQuoteForm() override {
        ++created;
        auto control = std::make_unique<TFakeQuoteControl>();
        last = control.get();
        return control;
    }
    int created = 0;
    TFakeQuoteControl* last = nullptr;
};

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override { Make(); }

    // Can be called again in the middle of a test. The old form is destroyed before the next is
    // built, and store, options and module carry over, so the new form sees what the test has
    // changed in them.
    void Make() {
        made.reset();
        made = MakeBQMainForm();
        form = dynamic_cast<TBQMainForm*>(made.get());
        ASSERT_NE(form, nullptr);
        // FormCreate has already run inside MakeBQMainForm, so it could not read the module or the
        // options; what depends on them has to wait for a later step such as FormShow.
        form->Module = &module;
        module.UserOptions = &options;
        form->SetModuleID(BQModuleID);
    }

    // Order matters from here on. dir comes first because the guard and the store take their paths
    // from it, options points to store, and the form in made is declared after module and options
    // so that it is destroyed before both.
    testsupport::TempDir dir;
    frametest::AppDirGuard appDir{dir.Path()};
    rtl::TMemIniFile store{dir.File("User.ini")};
    TUserOptions options{&store};
    TFakeBQ module;
    std::unique_ptr<TIntfForm> made;
    TBQMainForm* form = nullptr;
};

TEST_F(MainFormTest, MakeBQMainFormIsAFormClass) {
    TFormClass formClass = &MakeBQMainForm;
    std::unique_ptr<TIntfForm> other = formClass();
    ASSERT_NE(dynamic_cast<TBQMainForm*>(other.get()), nullptr);
    EXPECT_NE(static_cast<TBQMainForm*>(other.get())->GetBookMarks(), nullptr); // FormCreate ran
}

TEST_F(MainFormTest, OwnSubFormsAreDockedIntoTheirHosts) {
    struct Row {
        const char* what;
        vcl::TControl* form;
        vcl::TWinControl* host;
    };
    const Row rows[] = {
        {"attr", form->GetAttrForm(), form->pnlAttr},
        {"qty", form->GetQtyExpressForm(), form->tsExpress},
        {"addifee", form->GetAddiFeeForm(), form->tsBQIncFee},
        {"labmat", form->GetLabMatForm(), form->tsLabMat},
        {"ratbprice", form->GetRatBasePriceForm(), form->tsRatBPrice},
        {"calcresult", form->GetCalcResultForm(), form->tsCalcResult},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.form, nullptr);
        EXPECT_EQ(row.form->Parent(), row.host);
        EXPECT_EQ(row.form->HostDockSite(), row.host);
        EXPECT_EQ(row.form->Align(), vcl::alClient);
        EXPECT_TRUE(row.form->Visible());
        // alClient alone would only show that the property was set; equal widths show that the
        // host has really laid the form out.
        EXPECT_EQ(row.form->Width(), row.host->ClientWidth());
    }
    EXPECT_EQ(form->GetAddiFeeForm()->Tag, 4);
    EXPECT_TRUE(form->GetAddiFeeForm()->OnEditBracket.Assigned());
    EXPECT_TRUE(form->GetAddiFeeForm()->OnFeesChanged.Assigned());
    EXPECT_TRUE(form->GetAttrForm()->OnAttrChanged.Assigned());
    EXPECT_TRUE(form->GetQtyExpressForm()->OnExpressChanged.Assigned());
}

TEST_F(MainFormTest, FormCreateSetsUpManagersPanesAndGrids) {
    EXPECT_EQ(form->GetBookMarks()->Count(), 10);
    EXPECT_EQ(form->btnGotoBookmark->Count(), 10);
    // Ten slots share the digit keys 1 to 9 and then 0, so index 0 answers to 1 and index 9 to 0.
    // Setting a mark adds SHIFT to the keys that go to it.
    EXPECT_EQ(form->btnSetBookmark->Items(9)->Hint(), "快捷键: CTRL + SHIFT + 0");
    EXPECT_EQ(form->btnGotoBookmark->Items(0)->Hint(), "快捷键: CTRL + 1");
    EXPECT_EQ(form->GetEditMan()->EditControl(), form->edtExpress);
    EXPECT_FALSE(form->GetBlockMan()->WritePerUnit());
    EXPECT_TRUE(form->GetPriceCopyMan()->WritePerUnit());

    // The characteristics pane starts collapsed.
    EXPECT_TRUE(form->pnlAttr->Visible());
    EXPECT_TRUE(form->sptAttr->Visible());
    EXPECT_FALSE(form->sptAttr->Opened());
    EXPECT_EQ(form->pnlAttr->Width(), 0);

    EXPECT_EQ(form->pgcRation->ActivePageIndex(), 0);
    EXPECT_EQ(form->pgcRatDetail->ActivePageIndex(), 0);
    EXPECT_FALSE(form->tsBQIncFee->TabVisible());
    EXPECT_FALSE(form->tlBQSumType->Visible());
    EXPECT_FALSE(form->tlRationSumType->Visible());

    for (treelist::TdxTreeList* grid : {form->tlBQ, form->tlRation}) {
        SCOPED_TRACE(grid->Name);
        EXPECT_EQ(grid->Options, 0x8D5u);
        EXPECT_EQ(grid->OptionsEx, 0x8000F43Eu);
        EXPECT_FALSE(grid->HideSelection);
        EXPECT_TRUE(grid->HideFocusRect);
        EXPECT_EQ(grid->UpdateDepth(), 0);
    }
    EXPECT_EQ(form->tlBQ->IndicatorWidth, 25);
}

// Debug mode is settled as the form is built, from a file in the application directory, which the
// guard points at dir. That is why the marker is written first and Make is called after it.
TEST_F(MainFormTest, DebugColumnsFollowTheMarkerFile) {
    EXPECT_FALSE(form->GetDebugMode());
    EXPECT_FALSE(form->tlcBQReadOnly->Visible());
    EXPECT_FALSE(form->tlcBQCollect->Visible());
    form->SetupArchColumns();
    EXPECT_FALSE(form->tlcRationCollect->Visible());
    EXPECT_FALSE(form->tlcRationReadOnly->Visible());

    rtl::WriteFileAtomic(dir.File("_Debug.Log"), "");
    Make();
    EXPECT_TRUE(form->GetDebugMode());
    EXPECT_TRUE(form->tlcBQReadOnly->Visible());
    EXPECT_TRUE(form->tlcBQCollect->Visible());
    // The lower list's read-only column is still hidden after creation in debug mode;
    // SetupArchColumns is what brings it out.
    EXPECT_FALSE(form->tlcRationReadOnly->Visible());
    form->SetupArchColumns();
    EXPECT_TRUE(form->tlcRationCollect->Visible());
    EXPECT_TRUE(form->tlcRationReadOnly->Visible());
    // These stay hidden even in debug mode. The casts bring the different column classes to one
    // pointer type, which the braced list needs.
    for (treelist::TdxTreeListColumn* hidden :
         {static_cast<treelist::TdxTreeListColumn*>(form->tlcBqAttrstr),
          static_cast<treelist::TdxTreeListColumn*>(form->tlcBQDecFlag),
          static_cast<treelist::TdxTreeListColumn*>(form->tlcRationAttrStr),
          static_cast<treelist::TdxTreeListColumn*>(form->tlcRationDecFlag), form->tlcRationCodeSeq,
          static_cast<treelist::TdxTreeListColumn*>(form->tlcRationPosKind)})
        EXPECT_FALSE(hidden->Visible()) << hidden->Name;
}

TEST_F(MainFormTest, FormShowClosesTheBottomPaneAndAppliesTheStoredStyle) {
    form->Show();
    EXPECT_FALSE(form->sptBottom->Opened());
    EXPECT_EQ(form->pnlBottom->Height(), 0);
    EXPECT_TRUE(form->IsNewStyle()); // option default
    EXPECT_TRUE(form->sptBottom->Expand());
    EXPECT_EQ(form->pnlBottom->Height(), 320);

    store.WriteBool("GUIStyle", "120", false);
    // The choice is stored per module, under the ID as text. The new form reads it through the
    // same options object and takes it on when it is shown.
    Make();
    form->Show();
    EXPECT_FALSE(form->IsNewStyle());
}

TEST_F(MainFormTest, SetStyleSwitchesTheBottomLayout) {
    int changeNodeCalls = 0;
    // No row has been added to the grid, yet the handler runs once per SetStyle, with no old node;
    // the two calls below give the count of 2.
    form->tlBQ->OnChangeNode = [&](treelist::TdxTreeList*, treelist::TdxTreeListNode* old,
                                   treelist::TdxTreeListNode*) {
        EXPECT_EQ(old, nullptr);
        ++changeNodeCalls;
    };

    form->SetStyle(true);
    EXPECT_TRUE(form->IsNewStyle());
    EXPECT_TRUE(form->pnlRation->Visible());
    EXPECT_FALSE(form->pnlRatDetail->Visible());
    EXPECT_EQ(form->pnlRatDetail->Width(), 0);
    EXPECT_EQ(form->pnlRatDetail->Align(), vcl::alRight);
    EXPECT_FALSE(form->sptRatDetail->Visible());
    EXPECT_FALSE(form->btnRatDesc->Visible());
    EXPECT_FALSE(form->btnBqOnline->Visible());
    EXPECT_FALSE(form->btnBqOnline1->Visible());
    EXPECT_TRUE(form->btnNewStyle->Checked());
    EXPECT_EQ(form->btnRatDetail->Caption(), "<<子目信息");
    EXPECT_EQ(form->pnlRation->Width(), form->pnlDetail->ClientWidth());

    form->SetStyle(false);
    EXPECT_FALSE(form->IsNewStyle());
    EXPECT_FALSE(form->pnlRation->Visible());
    EXPECT_FALSE(form->sptRatDetail->Visible());
    EXPECT_TRUE(form->pnlRatDetail->Visible());
    // In the old style the roles swap: the detail pane fills pnlDetail and pnlRation goes, so
    // there are no two panes for a splitter to divide.
    EXPECT_EQ(form->pnlRatDetail->Align(), vcl::alClient);
    EXPECT_EQ(form->pnlRatDetail->Width(), form->pnlDetail->ClientWidth());
    EXPECT_TRUE(form->btnRatDesc->Visible());
    EXPECT_TRUE(form->btnOldStyle->Checked());
    EXPECT_FALSE(form->btnNewStyle->Checked());
    EXPECT_EQ(changeNodeCalls, 2);
}

TEST_F(MainFormTest, StyleItemsStoreTheChoice) {
    form->btnOldStyle->Click();
    EXPECT_FALSE(form->IsNewStyle());
    // Reads the choice back from the options, not from the form, so a click that switched the
    // layout without storing it would fail here.
    EXPECT_FALSE(GetGUIStyle(&options, BQModuleID));
    form->btnNewStyle->Click();
    EXPECT_TRUE(form->IsNewStyle());
    EXPECT_TRUE(GetGUIStyle(&options, BQModuleID));
}

TEST_F(MainFormTest, PricingModeShowsItsItems) {
    struct Row {
        std::uint8_t mode;
        const char* caption;
        bool billItems; // mode 0 items
    };
    // The state rule as it stands once the scheme commands are built.
    form->btnSaveBQScheme->SetAvailable(true);
    form->btnReadBQScheme->SetAvailable(true);
    for (const Row& row : {Row{1, "定额法", false}, Row{0, "清单法", true}}) {
        SCOPED_TRACE(row.caption);
        form->SetPricingMode(row.mode);
        EXPECT_EQ(form->Caption(), row.caption);
        EXPECT_EQ(form->btnViewToBq->Visible(), row.billItems);
        EXPECT_EQ(form->btnViewToContent->Visible(), row.billItems);
        EXPECT_EQ(form->btnUnite->Visible(), !row.billItems);
        // Enabled stays false for an item that is not available, whatever its state says; the two
        // scheme items were made available above so that the mode decides here.
        EXPECT_EQ(form->btnSaveBQScheme->Enabled(), row.billItems);
        EXPECT_EQ(form->btnReadBQScheme->Enabled(), row.billItems);
        for (TBlockMan* man :
             {static_cast<TBlockMan*>(form->GetBlockMan()), static_cast<TBlockMan*>(form->GetBqSchemeMan()),
              static_cast<TBlockMan*>(form->GetBranchSchemeMan()),
              static_cast<TBlockMan*>(form->GetPriceCopyMan())})
            EXPECT_EQ(man->PricingMode, row.mode);
        EXPECT_EQ(form->GetAttrForm()->PricingMode(), row.mode);
    }
}

TEST_F(MainFormTest, TenderStateReachesTheEditorsAndTheQuotation) {
    TFakeQuoteModule quotes;
    form->SetOnlineQuoteModule(&quotes);
    ASSERT_NE(quotes.last, nullptr);
    // The state 0 comes last, after 1 and 2, so it has to be written and cannot pass as a start
    // value.
    for (std::uint8_t state : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(0)}) {
        SCOPED_TRACE(int(state));
        form->SetTenderState(state);
        EXPECT_EQ(form->GetTenderState(), state);
        EXPECT_EQ(form->GetEditMan()->TenderState, state);
        EXPECT_EQ(form->GetQtyExpressForm()->TenderState(), state);
        EXPECT_EQ(form->GetBlockMan()->TenderState, state);
        EXPECT_EQ(form->GetAttrForm()->TenderState(), state);
        EXPECT_EQ(form->GetBqSchemeMan()->TenderState, 0); // only the block manager follows
        ASSERT_FALSE(quotes.last->enabledCalls.empty());
        // Of the three states, 1 alone switches the quotation off; 2 and 0 leave it on.
        EXPECT_EQ(quotes.last->enabledCalls.back(), state != 1);
    }
}

TEST_F(MainFormTest, FontStepsKeepToTheBoundsOfTheResult) {
    struct Row {
        int start;
        int delta;
        int expected;
    };
    // The bounds 9 and 64 apply to the result, and a step that would leave them is dropped whole,
    // not cut to the bound: 62 + 5 = 67 keeps 62, while 20 + 3 = 23 is taken. Both ends can still
    // be stepped back from, as 64 to 63 and 9 to 10.
    const Row rows[] = {{63, 1, 64}, {64, 1, 64}, {64, -1, 63}, {10, -1, 9},
                        {9, -1, 9},  {9, 1, 10},  {20, 3, 23},  {62, 5, 62}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + " + " + std::to_string(row.delta));
        form->SetFontSize(row.start);
        form->StepFontSize(row.delta);
        EXPECT_EQ(form->tlBQ->Font.Size, row.expected);
        EXPECT_EQ(form->tlBQ->Columns(7)->Font.Size, row.expected);
        EXPECT_EQ(form->GetAttrForm()->FontSize(), row.expected);
        // The stored size has to follow too, and for a refused step it is the size that stays. The
        // default 0 is no expected value, so a missing entry fails.
        EXPECT_EQ(store.ReadInteger("FontSize", "120", 0), row.expected);
    }
}

TEST_F(MainFormTest, BottomSplitterReportsTheBottomHeight) {
    std::vector<int> heights;
    module.OnBottomHeightChanged = [&](vcl::TComponent* sender, int height) {
        EXPECT_EQ(sender, form);
        heights.push_back(height);
    };
    form->Show(); // collapses the bottom pane
    ASSERT_FALSE(heights.empty());
    // The reported height is 8 more than the height of pnlBottom: 0 + 8 when collapsed, 320 + 8 =
    // 328 when expanded.
    EXPECT_EQ(heights.back(), 8);
    form->sptBottom->Expand();
    EXPECT_EQ(heights.back(), 8 + 320);

    // Clearing the handler also drops its reference to heights, a local of this test, before the
    // fixture takes the form down. The next lines then cover a module without a listener and no
    // module at all.
    module.OnBottomHeightChanged.Clear();
    form->sptBottom->Collapse(); // nobody listens: nothing happens
    form->Module = nullptr;
    form->sptBottom->Expand();

    int size = 100;
    bool accept = false;
    form->sptBottomCanResize(form->sptBottom, size, accept);
    EXPECT_TRUE(accept); // no tree manager
}

TEST_F(MainFormTest, OpenBottomPaneOnlyInNewStyle) {
    form->Show();
    form->SetStyle(false);
    form->OpenBottomPane();
    EXPECT_EQ(form->pnlBottom->Height(), 0);
    form->SetStyle(true);
    form->OpenBottomPane();
    EXPECT_EQ(form->pnlBottom->Height(), 320);
}

TEST_F(MainFormTest, OnlineQuotationControlIsMadeOncePerModule) {
    TFakeQuoteModule first, second;
    TFreeWatcher watcher;
    form->SetOnlineQuoteModule(&first);
    form->SetOnlineQuoteModule(&first);
    EXPECT_EQ(first.created, 1);
    TFakeQuoteControl* firstControl = first.last;
    EXPECT_EQ(form->GetOnlineQuoteControl(), firstControl);
    EXPECT_EQ(firstControl->Parent(), form->tsBqOnline);
    EXPECT_EQ(firstControl->Align(), vcl::alClient);
    EXPECT_TRUE(form->btnBqOnline->Visible());
    EXPECT_TRUE(form->btnBqOnline1->Visible());
    EXPECT_TRUE(firstControl->OnCancel.Assigned());
    EXPECT_TRUE(firstControl->OnApplyQuote.Assigned());
    EXPECT_TRUE(firstControl->OnApplyToAll.Assigned());

    // Registered before the module changes, since a notification can only be had from a component
    // that still lives.
    watcher.Watch(firstControl);
    form->SetOnlineQuoteModule(nullptr); // keeps the control
    EXPECT_EQ(form->GetOnlineQuoteControl(), firstControl);
    EXPECT_TRUE(watcher.freed.empty());

    // Passing null above kept the old control; a different module frees it and docks its own in
    // the same page.
    form->SetOnlineQuoteModule(&second);
    EXPECT_EQ(watcher.freed.count(firstControl), 1u);
    EXPECT_EQ(form->GetOnlineQuoteControl(), second.last);
    EXPECT_EQ(second.last->Parent(), form->tsBqOnline);

    second.last->OnCancel(second.last);
    EXPECT_TRUE(form->GetQuoteCancelled());
}

TEST_F(MainFormTest, QuotationControlMovesBetweenItsTwoPages) {
    TFakeQuoteModule quotes;
    form->SetOnlineQuoteModule(&quotes);
    // State 1 makes the value passed on docking false, and the clear removes the calls made so
    // far, so that the counts below cover docking alone.
    form->SetTenderState(1);
    quotes.last->enabledCalls.clear();

    form->btnBqOnline1->Click();
    EXPECT_TRUE(form->btnBqOnline1->Checked());
    EXPECT_EQ(form->pgcRation->ActivePage(), form->tsBqOnline1);
    EXPECT_EQ(quotes.last->Parent(), form->tsBqOnline1);
    EXPECT_EQ(quotes.last->enabledCalls, std::vector<bool>{false});

    form->btnBqOnline->Click();
    EXPECT_EQ(form->pgcRatDetail->ActivePage(), form->tsBqOnline);
    EXPECT_EQ(quotes.last->Parent(), form->tsBqOnline);
    form->btnBqOnline->Click(); // already there: not docked again
    // Two moves gave two calls; the third click finds the control in place and adds none.
    EXPECT_EQ(quotes.last->enabledCalls.size(), 2u);
}

TEST_F(MainFormTest, SiblingViewsAreDockedWithTheirPageIndex) {
    // The views are locals that the form borrows: it docks them and sets handlers but must not
    // free them.
    suite::TResUsageView usage, mainUsage;
    suite::TRationAdjustView adjust;
    suite::TFeeView fees;
    form->DockResUsageForm(&usage);
    form->DockMainResUsageForm(&mainUsage);
    form->DockRationAdjustForm(&adjust);
    form->DockFeeForm(&fees);
    struct Row {
        vcl::TControl* view;
        pages::TNxTabSheet* page;
        int index;
    };
    for (const Row& row : {Row{&usage, form->tsResUseage, 0}, Row{&mainUsage, form->tsResUseageMain, 1},
                           Row{&adjust, form->tsBQConv, 2}, Row{&fees, form->tsBQCost, 3}}) {
        SCOPED_TRACE(row.page->Name);
        EXPECT_EQ(row.view->Parent(), row.page);
        EXPECT_EQ(row.view->Align(), vcl::alClient);
        EXPECT_TRUE(row.view->Visible());
        EXPECT_EQ(row.view->Tag, row.index);
    }
    EXPECT_TRUE(fees.OnRecalcRequest.Assigned());
    // Each detail view opens and closes its undo steps through the window.
    EXPECT_EQ(usage.OnDetailUndo.Object(), form);
    EXPECT_EQ(mainUsage.OnDetailUndo.Object(), form);
    EXPECT_EQ(adjust.OnDetailUndo.Object(), form);
    // The views are the module object's: the window lets them go before it is destroyed.
    form->DockResUsageForm(nullptr);
    EXPECT_EQ(form->GetResUsageForm(), nullptr);
    usage.ManualDock(nullptr);
    mainUsage.ManualDock(nullptr);
}

TEST_F(MainFormTest, DestroyFreesOwnSubFormsAndOnlyUnDocksSiblingViews) {
    TFakeQuoteModule quotes;
    form->SetOnlineQuoteModule(&quotes);
    suite::TRationAdjustView adjust;
    suite::TFeeView fees;
    form->DockRationAdjustForm(&adjust);
    form->DockFeeForm(&fees);

    TFreeWatcher watcher;
    std::vector<vcl::TComponent*> own = {form->GetAttrForm(),          form->GetQtyExpressForm(),
                                         form->GetAddiFeeForm(),       form->GetLabMatForm(),
                                         form->GetRatBasePriceForm(),  form->GetCalcResultForm(),
                                         form->GetOnlineQuoteControl()};
    for (vcl::TComponent* c : own)
        watcher.Watch(c);
    // These two are locals, so a form that freed them would destroy them twice; the watcher shows
    // that it does not.
    watcher.Watch(&adjust);
    watcher.Watch(&fees);

    made.reset();
    form = nullptr;
    // The pointers may dangle by now. The lookup compares addresses, and the name after << is read
    // only when the check fails, that is when no free was reported for c.
    for (vcl::TComponent* c : own)
        EXPECT_EQ(watcher.freed.count(c), 1u) << c->Name;
    EXPECT_EQ(watcher.freed.count(&adjust), 0u);
    EXPECT_EQ(watcher.freed.count(&fees), 0u);
    for (vcl::TControl* view : {static_cast<vcl::TControl*>(&adjust), static_cast<vcl::TControl*>(&fees)}) {
        // Letting go means more than keeping them alive: parent and dock site are cleared so that
        // neither points to a destroyed page, and the view is hidden.
        EXPECT_EQ(view->Parent(), nullptr);
        EXPECT_EQ(view->HostDockSite(), nullptr);
        EXPECT_FALSE(view->Visible());
    }
}

TEST_F(MainFormTest, AttrButtonOpensAndClosesThePane) {
    form->btnBQAttr->Click();
    EXPECT_EQ(form->btnBQAttr->Caption(), ">>特征描述");
    EXPECT_TRUE(form->sptAttr->Opened());
    EXPECT_EQ(form->pnlAttr->Width(), 180);
    form->btnBQAttr->Click();
    EXPECT_EQ(form->btnBQAttr->Caption(), "<<特征描述");
    EXPECT_EQ(form->pnlAttr->Width(), 0);
}

TEST_F(MainFormTest, DetailItemsSelectThePageOfTheirTag) {
    struct Row {
        tbx::TTBXItem* item;
        pages::TNxTabSheet* page;
    };
    const Row rows[] = {{form->btnResUseageMain, form->tsResUseageMain},
                        {form->btnBQConv, form->tsBQConv},
                        {form->btnBQCost, form->tsBQCost},
                        {form->btnBQIncFee, form->tsBQIncFee},
                        {form->btnRatDesc, form->tsRatDesc},
                        {form->btnRatBPrice, form->tsRatBPrice},
                        {form->btnExpress, form->tsExpress},
                        {form->btnResUseage, form->tsResUseage}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item->Name);
        form->btnInfoClick(row.item);
        EXPECT_EQ(form->pgcRatDetail->ActivePage(), row.page);
        EXPECT_TRUE(row.item->Checked());
    }
    // Tag 5 names no item's page; Tag 10 belongs to the quotation item.
    tbx::TTBXItem stray;
    // btnResUseage was the last row above, so its page is the one that must remain when a tag
    // selects nothing.
    for (int tag : {5, 10, 11}) {
        stray.Tag = tag;
        form->btnInfoClick(&stray);
        EXPECT_EQ(form->pgcRatDetail->ActivePage(), form->tsResUseage) << tag;
    }
    // No quotation module is set in this test, so the page stays as it is; with a control present,
    // a click on this item opens tsBqOnline, as QuotationControlMovesBetweenItsTwoPages shows.
    form->btnInfoClick(form->btnBqOnline);
    EXPECT_EQ(form->pgcRatDetail->ActivePage(), form->tsResUseage);
}

TEST_F(MainFormTest, DescriptionStripFollowsItsItem) {
    form->btnRatDesc1->Click();
    EXPECT_TRUE(form->btnRatDesc1->Checked());
    EXPECT_EQ(form->pgcRation->ActivePage(), form->tsRation);
    EXPECT_TRUE(form->pnlRatDesc->Visible());
    EXPECT_TRUE(form->sptRatDesc->Visible());
    EXPECT_EQ(form->sptRatDesc->Top() + form->sptRatDesc->Height(), form->pnlRatDesc->Top());
    form->btnRatDesc1->Click();
    EXPECT_FALSE(form->btnRatDesc1->Checked());
    EXPECT_FALSE(form->pnlRatDesc->Visible());
    EXPECT_FALSE(form->sptRatDesc->Visible());
    form->btnRationCalc->Click();
    EXPECT_TRUE(form->btnRationCalc->Checked());
}

TEST_F(MainFormTest, RatDetailButtonTogglesTheDetailPane) {
    form->SetStyle(true);
    form->btnRatDetail->Click();
    EXPECT_TRUE(form->pnlRatDetail->Visible());
    EXPECT_TRUE(form->sptRatDetail->Visible());
    EXPECT_EQ(form->pnlRatDetail->Width(), form->pnlDetail->Width() / 2);
    EXPECT_EQ(form->btnRatDetail->Caption(), ">>子目信息");
    EXPECT_EQ(form->sptRatDetail->Left() + form->sptRatDetail->Width(), form->pnlRatDetail->Left());
    form->btnRatDetail->Click();
    EXPECT_FALSE(form->pnlRatDetail->Visible());
    EXPECT_EQ(form->btnRatDetail->Caption(), "<<子目信息");
    EXPECT_EQ(form->pnlRation->Align(), vcl::alClient);
}

TEST_F(MainFormTest, SelectPagesChecksBothIndexes) {
    struct Row {
        int bottom, detail;
        bool result;
        int expectBottom, expectDetail;
    };
    // Rows run on one form, so each starts from the pages the one before left. A bottom index out
    // of range refuses the call and changes nothing: {3, 0} keeps 1 and 3 even though detail 0
    // would do. A bad detail index is only ignored, as {2, 99} moves the bottom to 2, keeps detail
    // 3 and still answers true.
    const Row rows[] = {{0, 3, true, 0, 3},  {2, 99, true, 2, 3},  {1, -1, true, 1, 3},
                        {3, 0, false, 1, 3}, {-1, 0, false, 1, 3}, {0, 9, true, 0, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.bottom) + "," + std::to_string(row.detail));
        EXPECT_EQ(form->SelectPages(row.bottom, row.detail), row.result);
        EXPECT_EQ(form->pgcBottom->ActivePageIndex(), row.expectBottom);
        EXPECT_EQ(form->pgcRatDetail->ActivePageIndex(), row.expectDetail);
    }
}

TEST_F(MainFormTest, ResizeKeepsTheCountLabelsAtTheRightEnd) {
    form->SetBounds(0, 0, 1000, 600);
    // The bevel takes the width left before the labels: 120 at 1000, and 0 at 700, where nothing
    // is left, not a negative width.
    EXPECT_EQ(form->bvlTop->Width(), 120);
    form->SetBounds(0, 0, 700, 600);
    EXPECT_EQ(form->bvlTop->Width(), 0);

    form->SetBounds(0, 0, 1189, 659);
    form->SetStyle(true);
    // Makes sure that the panel is wider than the 280 kept for the labels; otherwise the
    // difference below would not be positive.
    ASSERT_GT(form->pnlRation->Width(), 280);
    EXPECT_EQ(form->bvlRation->Width(), form->pnlRation->Width() - 280);
}

TEST_F(MainFormTest, VisibilitySetters) {
    form->SetAddiFeeVisible(true);
    EXPECT_TRUE(form->btnBQIncFee->Visible());
    EXPECT_TRUE(form->tsBQIncFee->TabVisible());
    EXPECT_TRUE(form->GetAddiFeeVisible());
    form->SetAddiFeeVisible(false);
    EXPECT_FALSE(form->btnBQIncFee->Visible());
    EXPECT_FALSE(form->tsBQIncFee->TabVisible());
    form->SetMainResItemsVisible(true);
    EXPECT_TRUE(form->btnAddMainRes->Visible());
    EXPECT_TRUE(form->btnAddMainDevice->Visible());
}

TEST_F(MainFormTest, SettersHandTheirArgumentOn) {
    form->SetModuleID(77);
    EXPECT_EQ(form->GetBlockMan()->ModuleID(), 77);
    EXPECT_EQ(form->GetPriceCopyMan()->ModuleID(), 77);
    EXPECT_EQ(form->GetBookMarks()->ModuleID, 77);
    iodata::TIoModule* project = reinterpret_cast<iodata::TIoModule*>(&store); // only passed on
    form->SetProjectModule(project);
    EXPECT_EQ(form->GetBookMarks()->ProjectModule(), project);
    form->SetProjectModule(nullptr);
    EXPECT_EQ(form->GetBookMarks()->ProjectModule(), nullptr);
}

TEST(SpecialtyTest, PrefixTable) {
    // The match is exact on upper case: GB is known, HB and the lower-case ab are not, and an
    // unknown or empty prefix gives an empty text rather than an error.
    const std::pair<const char*, const char*> rows[] = {
        {"AB", "建筑"}, {"BB", "装饰"}, {"CB", "安装"}, {"DB", "市政"}, {"EB", "园林"},
        {"FB", "公路"}, {"GB", "电力"}, {"HB", ""},     {"ab", ""},     {"", ""}};
    for (const auto& [prefix, specialty] : rows)
        EXPECT_EQ(SpecialtyOfPrefix(prefix), specialty) << prefix;
}

} // namespace

TEST_F(MainFormTest, ItemsWithoutACommandAreDisabledWhateverTheStateSays) {
    // The insert and delete items, supplying the library and summing the labour have their
    // commands; an item whose command is taken away is disabled whatever its state says.
    for (tbx::TTBXItem* item :
         {form->btnAddBranch, form->btnBqDelete, form->btnBqDelete2, form->btnSupplyBQ, form->btnSumLabor})
        EXPECT_TRUE(item->Available()) << item->Name;
    form->btnSumLabor->OnClick = {};
    // Runs after the handler is taken away, since it is this pass that turns an empty OnClick into
    // an unavailable item.
    form->MarkUnbuiltItems();
    for (tbx::TTBXItem* item : {form->btnSumLabor}) {
        SCOPED_TRACE(item->Name);
        EXPECT_FALSE(item->Available());
        item->SetEnabled(true);
        EXPECT_FALSE(item->Enabled());
    }
}

TEST_F(MainFormTest, AnExceptionOfAnItemsCommandBecomesOneMessageAndGoesNoFurther) {
    common::TScriptedDialogService dialogs;
    // Puts the scripted service in place for this scope, so the message is recorded and no dialog
    // waits for an answer. Declared after dialogs, it is destroyed first.
    common::TDialogServiceGuard guard(dialogs);
    form->btnBqDelete->OnClick = [](vcl::TComponent*) { throw std::runtime_error("disk gone"); };
    form->MarkUnbuiltItems();
    ASSERT_TRUE(form->btnBqDelete->Available());
    EXPECT_NO_THROW(form->btnBqDelete->Click());
    const std::vector<std::string> errors = dialogs.Texts(common::TMsgKind::Error);
    // Fatal, because front below needs an element; one entry also shows that the failure was not
    // reported twice.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("disk gone"), std::string::npos) << errors.front();
}
