// The module object relays the tree manager's events to the views and the manager that the
// sibling modules supply, and the views' events back; every sibling may be missing.
#include "ModuleFixture.h"

#include "iodata/IoMemTree.h"
#include "rtl/IniFile.h"
#include "rtl/StringList.h"
#include "suite/FeeCalcModule.h"
#include "suite/LibraryModule.h"
#include "suite/MeasureItemsModule.h"
#include "suite/RationAdjustModule.h"
#include "suite/ResUsageModule.h"
#include "support/FakeSiblings.h"
#include "tbx/TBX.h"
#include "tools/BQTreeManEx.h"
#include "tools/BQ_JDZZMan.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/PopupCSCLFrm.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <stdexcept>

namespace moduletest {
namespace {

using suite::TSiblingArg;
using testsupport::TCallLog;

// Turns a null item into the text "nil", so a call that passes null is logged and can be compared
// like any other.
std::string Id(const iodata::TBQItem* Item) {
    return Item ? Item->ID : std::string("nil");
}

// Serves as both the usage view and the main-resource view. Each call becomes one line of text,
// the method name followed by the item's ID and the arguments of interest, so a test can compare
// order and content at once.
class LogUsageView : public suite::TResUsageView, public TCallLog {
public:
    // What RelayUsage returns; tests give the two views different numbers to see whose answer is
    // used.
    int Answer = 0;
    // Keeps the handler the module installs, so a test can raise the event as the view would.
    rtl::TEvent<TSiblingArg, TSiblingArg, TSiblingArg, TSiblingArg> UsageA;
    void SetOnUsageA(rtl::TEvent<TSiblingArg, TSiblingArg, TSiblingArg, TSiblingArg> H) override {
        UsageA = H;
    }
    void ShowItem(iodata::TBQItem* Item, iodata::TIoMemNode*) override { Record("ShowItem " + Id(Item)); }
    void TakeSharedValue(TSiblingArg V) override { Record("TakeSharedValue " + std::to_string(V)); }
    int RelayUsage(TSiblingArg A, TSiblingArg, TSiblingArg) override {
        Record("RelayUsage " + std::to_string(A));
        return Answer;
    }
    void ResQuantityEdit(iodata::TBQItem* R, const std::string& Code, double, bool& Ok) override {
        Record("ResQuantityEdit " + Id(R) + "|" + Code);
        // The tests pass false in, so a true coming back shows that the answer travelled through
        // the module to the caller.
        Ok = true;
    }
    void ResPriceEdit(iodata::TBQItem* I, const std::string& Code, double, bool& Ok) override {
        Record("ResPriceEdit " + Id(I) + "|" + Code);
        Ok = true;
    }
    void ResRenamed(iodata::TBQItem* I, const std::string& Code, const std::string&, const std::string&,
                    const std::string&, std::string& NewCode, bool& Ok) override {
        Record("ResRenamed " + Id(I) + "|" + Code);
        // A code that can only have been made here: "R4" comes back as "R4-1".
        NewCode = Code + "-1";
        Ok = true;
    }
    void ResCodeEntered(iodata::TBQItem* I, const std::string& Code, bool& Ok,
                        const iodata::TResourceRec&) override {
        Record("ResCodeEntered " + Id(I) + "|" + Code);
        Ok = true;
    }
    void AdjustConsumption(iodata::TBQItem* R, const suite::TConsumptionFactors& F, bool) override {
        // Logs just the factor at index 5, cut to a whole number so that 7 reads "7" and not
        // "7.000000".
        Record("AdjustConsumption " + Id(R) + "|" + std::to_string(static_cast<int>(F.Values[5])));
    }
    void RationCodeApplied(iodata::TBQItem* I, treelist::TdxTreeListNode*, int, const std::string& Code,
                           int) override {
        Record("RationCodeApplied " + Id(I) + "|" + Code);
    }
};

class LogManager : public suite::TResUsageManager, public TCallLog {
public:
    void CreateRation(iodata::TBQItemTable* Table, const std::string& Code, const std::string& ParentID, int,
                      double, const std::string&, iodata::TBQItem*& NewItem, const iodata::TRatResRecArray&,
                      int, int) override {
        Record("CreateRation " + Code + "|" + ParentID);
        // The reference hands out a raw pointer, so the new item belongs to whoever receives it;
        // the tree manager's event passes it on to the test in a unique_ptr.
        NewItem = new iodata::TBQItem(Table);
        NewItem->Code = Code;
    }
    void SetRationQuantity(iodata::TBQItem* Item, bool& Changed, double) override {
        Record("SetRationQuantity " + Id(Item));
        Changed = true;
    }
    void UsageChanged(iodata::TBQItem* Item, bool) override { Record("UsageChanged " + Id(Item)); }
};

// The popup's view: records what it is told and whether it is gone.
class LogPopupView : public LogUsageView {
public:
    // The flag lives in the sibling, not in the view, because it is read after the view has been
    // destroyed.
    explicit LogPopupView(bool& Freed) : freed_(Freed) {}
    ~LogPopupView() override { freed_ = true; }
    void SetMode(int Mode) override { Record("SetMode " + std::to_string(Mode)); }
    void SetPopup(int Popup) override { Record("SetPopup " + std::to_string(Popup)); }
    void SetResQtyDecimals(int Digits) override { Record("SetResQtyDecimals " + std::to_string(Digits)); }
    void PrepareShow() override { Record("PrepareShow"); }
    bool MayClose() override { return AllowClose; }
    bool AllowClose = true;

private:
    bool& freed_;
};

// Hands ownership of its views and manager to the module and keeps plain pointers for the tests.
// Those pointers are good only as long as the module holds the objects.
class LogResUsage : public suite::TResUsageModule {
public:
    std::vector<LogUsageView*> Views;
    LogManager* Manager = nullptr;
    LogPopupView* Popup = nullptr; // while it lives
    int PopupsMade = 0;
    bool PopupFreed = false;
    std::unique_ptr<suite::TResUsageView> CreatePopupForm() override {
        ++PopupsMade;
        // Cleared before the view is made, so a true left by an earlier popup cannot be taken for
        // this one's.
        PopupFreed = false;
        auto view = std::make_unique<LogPopupView>(PopupFreed);
        Popup = view.get();
        return view;
    }
    std::unique_ptr<suite::TResUsageView> CreateUsageForm(int) override {
        auto view = std::make_unique<LogUsageView>();
        // The mode is ignored, so the order of the requests tells the views apart: RelayFixture
        // reads the first as the usage view and the second as the main-resource view.
        Views.push_back(view.get());
        return view;
    }
    std::unique_ptr<suite::TResUsageManager> GetUsageManager() override {
        auto manager = std::make_unique<LogManager>();
        Manager = manager.get();
        return manager;
    }
};

class LogAdjustView : public suite::TRationAdjustView, public TCallLog {
public:
    void SetItem(iodata::TBQItem* Item) override { Record("SetItem " + Id(Item)); }
    // Logs the first and last arguments, enough to show a wrong order: the call (1, 2, 3, 4) gives
    // "RelayUsageA 1|4".
    void RelayUsageA(TSiblingArg A, TSiblingArg, TSiblingArg, TSiblingArg D) override {
        Record("RelayUsageA " + std::to_string(A) + "|" + std::to_string(D));
    }
    void ApplyAdjust(const std::string& ID, const suite::TAdjustFactors&) override {
        Record("ApplyAdjust " + ID);
    }
    void SetReduceRates(iodata::TBQItem* Item, double R1, double) override {
        Record("SetReduceRates " + Id(Item) + "|" + std::to_string(static_cast<int>(R1)));
    }
};

class LogRationAdjust : public suite::TRationAdjustModule {
public:
    LogAdjustView* View = nullptr;
    std::unique_ptr<suite::TRationAdjustView> CreateUsageForm() override {
        auto view = std::make_unique<LogAdjustView>();
        View = view.get();
        return view;
    }
};

class LogFeeView : public suite::TFeeView, public TCallLog {
public:
    void SetFeeItem(iodata::TBQItem* Item) override { Record("SetFeeItem " + Id(Item)); }
};

// The sibling pointers stay null when the bill is opened without siblings, so UsageView and
// MainView may be used only after OpenWithSiblings(true).
class RelayFixture : public ModuleFixture {
protected:
    // A bill of a root, a bill item and a work content, opened with every sibling present
    // (or with none).
    void OpenWithSiblings(bool Siblings) {
        // Saved from the top down, because each record needs the ID of its parent.
        root = AddItem("0", 0, 0);
        bill = AddItem(root, 3, 1, "挖土方");
        content = AddItem(bill, 4, 1, "挖");
        if (Siblings) {
            usage = AddSibling<LogResUsage>();
            adjust = AddSibling<LogRationAdjust>();
            auto* fee = AddSibling<testsupport::FakeFeeCalc>();
            // Runs when the module asks for its fee view and notes the pointer on the way, since
            // the module owns the view from then on.
            fee->MakeFeeForm = [this] {
                auto view = std::make_unique<LogFeeView>();
                feeView = view.get();
                return view;
            };
        }
        // Has to be stored before Open, which fills the grids by it. With two grids the work
        // content would not be a row of the bill grid, and RowOf could not find it.
        StoreWindowStyle(false); // the classic single list: work contents are bill-grid rows
        CreateAndOpen();
        // Borrowed from the module; it must not be used after FreeModule.
        man = module->TreeMan.get();
        if (Siblings) {
            // UsageView and MainView index into this list, so both views have to exist.
            ASSERT_EQ(usage->Views.size(), 2u);
            // Opening the bill may already have shown items in the views. The logs are emptied so
            // that a test sees just the calls it causes itself.
            for (LogUsageView* view : usage->Views)
                view->ClearCalls();
            adjust->View->ClearCalls();
            feeView->ClearCalls();
        }
    }
    // The ID must be in the tree, since the node found is used without a check.
    iodata::TBQItem* ItemOf(const std::string& id) { return module->GetMemTree()->FindNode(id)->Item(); }
    // Finds the row through the node pointer it carries as data, and gives null when no row of the
    // bill grid belongs to that node.
    treelist::TdxTreeListNode* RowOf(const std::string& id) {
        treelist::TdxTreeList* grid = module->MainForm()->tlBQ;
        for (treelist::TdxTreeListNode* row = grid->TopNode(); row; row = row->GetNext())
            if (row->Data() == module->GetMemTree()->FindNode(id)) return row;
        return nullptr;
    }
    // The tree manager's focus as its grid handler leaves it, then the module's focus relay.
    void Focus(const std::string& id) {
        treelist::TdxTreeListNode* row = RowOf(id);
        ASSERT_NE(row, nullptr);
        // Row, node and item are set together before the relay runs, so that handlers reading the
        // focus from the tree manager find all three in agreement with the event.
        man->FocusedRow = treelist::TNodeRef(row);
        man->FocusedNode = module->GetMemTree()->FindNode(id);
        man->FocusedItem = ItemOf(id);
        module->FocusedNodeChanged(module->MainForm()->tlBQ, nullptr, row, nullptr, ItemOf(id));
    }
    LogUsageView& UsageView() { return *usage->Views[0]; }
    LogUsageView& MainView() { return *usage->Views[1]; }

    std::string root, bill, content;
    LogResUsage* usage = nullptr;
    LogRationAdjust* adjust = nullptr;
    LogFeeView* feeView = nullptr;
    quantor::TBQTreeMan* man = nullptr;
};

// Fires the tree manager's resource events and follows each one to the view and back. The flag is
// set to false again before each call that answers through it, so an earlier true cannot hide a
// lost answer.
TEST_F(RelayFixture, ResourceEditsReachTheUsageViewAndItsAnswerComesBack) {
    OpenWithSiblings(true);
    iodata::TBQItem* item = ItemOf(bill);
    bool ok = false;
    man->OnResQuantityEdit(man, item, "R1", 2.5, ok);
    EXPECT_TRUE(ok);
    ok = false;
    man->OnResPriceEdit(man, item, "R2", 3, ok);
    EXPECT_TRUE(ok);
    ok = false;
    man->OnResCodeEntered(man, item, "R3", iodata::TResourceRec(), ok);
    EXPECT_TRUE(ok);
    ok = false;
    std::string newCode;
    man->OnResRenamed(item, "R4", "水泥", "", "t", newCode, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(newCode, "R4-1");
    suite::TConsumptionFactors factors;
    // An arbitrary value at the index that the view logs; it must show up as the 7 at the end of
    // the last expected call.
    factors.Values[5] = 7;
    bool flag = true;
    man->OnResRecChanged(item, factors, flag);
    EXPECT_EQ(UsageView().Calls,
              (std::vector<std::string>{"ResQuantityEdit " + bill + "|R1", "ResPriceEdit " + bill + "|R2",
                                        "ResCodeEntered " + bill + "|R3", "ResRenamed " + bill + "|R4",
                                        "AdjustConsumption " + bill + "|7"}));
    // The main-resource view is not the target of these.
    EXPECT_TRUE(MainView().Calls.empty());
}

// Runs the three events that the usage manager answers, checking both what it was told and what it
// gave back.
TEST_F(RelayFixture, NormItemsAreCreatedAndCountedByTheUsageManager) {
    OpenWithSiblings(true);
    std::unique_ptr<iodata::TBQItem> created;
    man->OnCreateRation(&Items(), "A1-1", bill, 2, 1.0, "", created, iodata::TRatResRecArray(), 0, 0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Code, "A1-1");
    bool changed = false;
    man->OnSetRationQuantity(ItemOf(content), changed, 4);
    EXPECT_TRUE(changed);
    man->OnResUsageChanged(ItemOf(bill));
    // A null item must stop in the module: the expected calls hold no "UsageChanged nil".
    man->OnResUsageChanged(nullptr);
    EXPECT_EQ(usage->Manager->Calls,
              (std::vector<std::string>{"CreateRation A1-1|" + bill, "SetRationQuantity " + content,
                                        "UsageChanged " + bill}));
}

TEST_F(RelayFixture, QuantityAndFeeSystemChangesRefreshTheViewsOfTheFocusedItem) {
    OpenWithSiblings(true);
    Focus(bill);
    // Focusing has itself filled the views, so the logs are emptied to leave only what the
    // quantity change causes.
    feeView->ClearCalls();
    UsageView().ClearCalls();
    MainView().ClearCalls();
    man->OnQuantityChanged(man->FocusedRow.Get());
    EXPECT_EQ(feeView->Calls, (std::vector<std::string>{"SetFeeItem " + bill}));
    // Compares the last call only, so the number of refreshes is left open while the item finally
    // shown is fixed.
    EXPECT_EQ(UsageView().LastOf("ShowItem"), "ShowItem " + bill);
    EXPECT_EQ(MainView().LastOf("ShowItem"), "ShowItem " + bill);
    feeView->ClearCalls();
    // The row has not changed, yet the fee view must be given the focused item again.
    man->OnCostSysChanged(man);
    EXPECT_EQ(feeView->Calls, (std::vector<std::string>{"SetFeeItem " + bill}));
}

TEST_F(RelayFixture, FocusingAWorkContentHidesItFromTheFeeViewOnly) {
    OpenWithSiblings(true);
    struct Probe {
        std::vector<std::string> Seen;
        void Focused(quantor::TIntfMod*, iodata::TBQItem* Item, int Kind) {
            Seen.push_back(Id(Item) + "|" + std::to_string(Kind));
        }
    } probe;
    // The listener receives the item together with its kind, so focusing the work content, saved
    // with kind 4, ends in "|4".
    module->OnItemFocused.Bind(&probe, &Probe::Focused);
    // The lock item's state rule, as it stands once the lock command is built.
    module->MainForm()->btnPriceLock->SetAvailable(true);
    Focus(content);
    // The fee view is told nil for a work content, so it does not go on showing the item focused
    // before. The adjustment and usage views get the content itself.
    EXPECT_EQ(feeView->LastOf("SetFeeItem"), "SetFeeItem nil");
    EXPECT_EQ(adjust->View->LastOf("SetItem"), "SetItem " + content);
    EXPECT_EQ(UsageView().LastOf("ShowItem"), "ShowItem " + content);
    ASSERT_FALSE(probe.Seen.empty());
    EXPECT_EQ(probe.Seen.back(), content + "|4");
    EXPECT_FALSE(module->MainForm()->btnPriceLock->Enabled());

    // A bill item offers its price lock, by whether it is locked.
    Focus(bill);
    EXPECT_TRUE(module->MainForm()->btnPriceLock->Enabled());
    EXPECT_EQ(module->MainForm()->btnPriceLock->Caption(), "锁定清单单价");
    // Marks the bill item as locked. The button takes its caption on focus, so the same row is
    // focused again before the new text is checked.
    ItemOf(bill)->SubType = 1;
    Focus(bill);
    EXPECT_EQ(module->MainForm()->btnPriceLock->Caption(), "解除清单锁定");
    EXPECT_EQ(module->MainForm()->btnPriceLock->ImageIndex(), 11);
}

TEST_F(RelayFixture, ARowWithoutNodeGivesTheFeeViewTheEventsItemButNotTheAdjustmentView) {
    OpenWithSiblings(true);
    // A row added straight to the grid has no tree node behind it, so the item can come only from
    // the event's argument.
    treelist::TdxTreeListNode* bare = module->MainForm()->tlBQ->Add();
    iodata::TBQItem* item = ItemOf(bill);
    module->FocusedNodeChanged(module->MainForm()->tlBQ, nullptr, bare, nullptr, item);
    EXPECT_EQ(feeView->Calls, (std::vector<std::string>{"SetFeeItem " + bill}));
    // The adjustment view depends on the row's node, so without one it is not called at all, not
    // even with null.
    EXPECT_EQ(adjust->View->CountOf("SetItem"), 0);
    // No row at all: nothing.
    feeView->ClearCalls();
    module->FocusedNodeChanged(module->MainForm()->tlBQ, nullptr, nullptr, nullptr, item);
    EXPECT_TRUE(feeView->Calls.empty());
}

TEST_F(RelayFixture, TheNormItemPopupRelaysNeedTheOption) {
    rtl::TMemIniFile store;
    // Must be in place before the module is created, because Create copies the plain pointer into
    // it.
    projectOptions = std::make_unique<quantor::TProjectOptions>(&store);
    OpenWithSiblings(true);
    iodata::TBQItem* item = ItemOf(bill);
    // Nothing is stored yet, so this call shows that the option counts as on by default.
    man->OnRationCodeApplied(item, nullptr, 0, "A1-1", nullptr);
    EXPECT_EQ(UsageView().CountOf("RationCodeApplied"), 1);
    // Changed while the module is open: the option is read at each event, so the next call is
    // dropped and the count stays at 1.
    store.WriteInteger("PopupHalf", "Value", 0);
    man->OnRationCodeApplied(item, nullptr, 0, "A1-2", nullptr);
    EXPECT_EQ(UsageView().CountOf("RationCodeApplied"), 1);
    // The code prefix switch of the tree manager gates it too.
    store.WriteInteger("PopupHalf", "Value", 1);
    // The option is on again here, so this switch alone is what holds the call back.
    man->ZeroPrefixCodes = false;
    man->OnRationCodeApplied(item, nullptr, 0, "A1-3", nullptr);
    EXPECT_EQ(UsageView().CountOf("RationCodeApplied"), 1);
}

// Covers both directions: an event of the usage view reaches the adjustment view, and a request
// from the adjustment view reaches both usage views.
TEST_F(RelayFixture, UsageViewEventsGoToTheAdjustmentViewAndItsRelayToTheUsageViews) {
    OpenWithSiblings(true);
    UsageView().UsageA(1, 2, 3, 4);
    EXPECT_EQ(adjust->View->Calls, (std::vector<std::string>{"RelayUsageA 1|4"}));
    // Two different answers show which one is returned. Both views are called with 6, and the 9 of
    // the main-resource view is the result rather than the 5.
    UsageView().Answer = 5;
    MainView().Answer = 9;
    int result = 0;
    adjust->View->OnUsageRelay(6, 0, 0, result);
    EXPECT_EQ(result, 9); // the main-resource view answers while no popup is open
    EXPECT_EQ(UsageView().Calls, (std::vector<std::string>{"RelayUsage 6"}));
    EXPECT_EQ(MainView().Calls, (std::vector<std::string>{"RelayUsage 6"}));
}

// Both helper managers must work on the module's own tree manager, and their events must arrive at
// the adjustment view and the window's counters.
TEST_F(RelayFixture, BatchAndPouringManagersAreWiredToTheModuleAndTheWindow) {
    OpenWithSiblings(true);
    ASSERT_NE(module->TreeManEx, nullptr);
    ASSERT_NE(module->JDZZMan, nullptr);
    EXPECT_EQ(module->TreeManEx->TreeMan, man);
    EXPECT_EQ(module->JDZZMan->TreeMan, man);
    EXPECT_EQ(module->MainForm()->TreeManEx, module->TreeManEx.get());
    EXPECT_EQ(module->TreeManEx->Host, &host);
    // The ID goes in as the number 12 and reaches the view as the text "12".
    module->TreeManEx->OnApplyRationAdjust(12, suite::TAdjustFactors());
    EXPECT_EQ(adjust->View->LastOf("ApplyAdjust"), "ApplyAdjust 12");

    // The counters follow a batch command's change.
    module->MainForm()->lbBillCount->SetCaption("");
    module->TreeManEx->OnCountsChanged(module->TreeManEx.get());
    EXPECT_EQ(module->MainForm()->lbBillCount->Caption(), "清单：1");
    module->MainForm()->lbBillCount->SetCaption("");
    module->JDZZMan->OnCountsChanged(module->JDZZMan.get());
    EXPECT_EQ(module->MainForm()->lbBillCount->Caption(), "清单：1");
}

// The last line of the list works as the signal. With "7" alone the shortened menu keeps its
// single entry; with "7" and then "1" it is built anew from the two divisions.
TEST_F(RelayFixture, RemovedDivisionsRebuildTheLocateMenuOnlyWhenTheLastLineSaysSo) {
    const std::string r = AddItem("0", 0, 0);
    AddItem(r, 1, 1, "土建");
    AddItem(r, 1, 2, "安装");
    CreateAndOpen();
    // Set by hand, because this test opens its own bill without going through OpenWithSiblings.
    man = module->TreeMan.get();
    tbx::TTBCustomItem* menu = module->MainForm()->btnLocateTo;
    ASSERT_EQ(menu->Count(), 2);
    menu->Delete(1); // stands for a menu that no longer matches the grid
    rtl::TStringList ids;
    ids.Add("7");
    man->OnNodesChanged(man, ids);
    EXPECT_EQ(menu->Count(), 1);
    ids.Add("1");
    man->OnNodesChanged(man, ids);
    EXPECT_EQ(menu->Count(), 2);
}

// Fires the relays with no sibling registered. None may crash, and values passed by reference must
// come back as they went in.
TEST_F(RelayFixture, EveryRelayToleratesMissingSiblings) {
    OpenWithSiblings(false);
    iodata::TBQItem* item = ItemOf(bill);
    bool ok = false;
    man->OnResQuantityEdit(man, item, "R1", 1, ok);
    man->OnResPriceEdit(man, item, "R1", 1, ok);
    man->OnResCodeEntered(man, item, "R1", iodata::TResourceRec(), ok);
    // A recognisable text, so a relay that clears or overwrites the code without a view to ask is
    // noticed.
    std::string newCode = "kept";
    man->OnResRenamed(item, "R1", "", "", "", newCode, ok);
    man->OnAddMainResChild(man, item, "R1", 1, true, ok);
    man->OnBeforeDeleteRes(man, item, "R1", 1, ok);
    // Checked once for all the calls above: nobody was there to answer, so the flag must still be
    // false.
    EXPECT_FALSE(ok);
    EXPECT_EQ(newCode, "kept");
    bool flag = false;
    man->OnResRecChanged(item, suite::TConsumptionFactors(), flag);
    man->OnQuantityChanged(man->FocusedRow.Get());
    man->OnCostSysChanged(man);
    man->OnResUsageChanged(item);
    man->OnSetReduceRates(item, 1, 2);
    man->OnTemplateApplied(man);
    module->SetUsageItem(item);
    module->RefreshUsageItem(item);
    module->TreeManEx->OnApplyRationAdjust(1, suite::TAdjustFactors());
    module->TreeManEx->OnCancelRationAdjust(1);
    module->TreeManEx->OnRationAdjustRefresh(item);
    module->JDZZMan->OnFoldProduction("P", item, 1, "R", 1, 1, iodata::TRatResRecArray());
    // Without the manager no norm item is made and the manager's own events stay unbound.
    EXPECT_FALSE(man->OnCreateRation.Assigned());
    EXPECT_FALSE(man->OnSetRationQuantity.Assigned());
    // Starts as true and must end equal to the window's check box, which answers this question
    // without any sibling.
    bool same = true;
    man->OnQueryRationSameLevel(man, same);
    EXPECT_EQ(same, module->MainForm()->ckbRationLev->Checked());
    // Focusing must also work without views; the status line then shows an empty code and zero for
    // each amount, with three decimals.
    Focus(content);
    EXPECT_EQ(module->MainForm()->lblStatus->Caption(),
              "项目编码:   单价:0.000  合价:0.000  人工:0.000  材料:0.000"
              "  机械:0.000  管理费:0.000  利润:0.000");
}

// A list arrives as it is, and a null pointer arrives as an empty list, so the two calls log the
// sizes 2 and 0.
TEST_F(RelayFixture, ChangedAdditionalFeesGoToTheMeasureItemsModule) {
    struct Measure : suite::TMeasureItemsModule {
        std::vector<std::size_t> Received;
        void ApplyAddiFees(const iodata::TAddiFeeRecArray& Fees) override { Received.push_back(Fees.size()); }
    };
    OpenWithSiblings(false);
    man->OnRatAddiFeesChanged(man, nullptr); // no measure-items module: nothing to tell
    // Added after the module was opened and still reached, so this sibling is looked up when the
    // event fires and not just during Initialize.
    auto* measure = AddSibling<Measure>();
    iodata::TAddiFeeRecArray fees(2);
    man->OnRatAddiFeesChanged(man, &fees);
    man->OnRatAddiFeesChanged(man, nullptr);
    EXPECT_EQ(measure->Received, (std::vector<std::size_t>{2, 0}));
}

// A specialty that matches replaces the prefix. The name with a trailing space does not match, so
// the caller's own prefix survives.
TEST_F(RelayFixture, TheSpecialtyGivesTheCodePrefixOnlyOnAnExactMatch) {
    auto* vars = AddSibling<FakeProjectVars>();
    CreateAndInit();
    man = module->TreeMan.get();
    const std::pair<const char*, const char*> cases[] = {
        {"建筑", "AB"},
        {"电力", "GB"},
        {"建筑 ", "ZZ"},
        {"", "ZZ"},
    };
    for (const auto& [specialty, expected] : cases) {
        SCOPED_TRACE(specialty);
        // Changed between events without a new Initialize, so the module has to ask the project
        // variables each time.
        vars->Vars["WJJJYJZY"] = specialty;
        // A prefix that no specialty in the table gives; finding it afterwards means the handler
        // left the value alone.
        std::string prefix = "ZZ";
        man->OnGetCodePrefix(man, prefix);
        EXPECT_EQ(prefix, expected);
    }
}

// ---- the 材设处理 popup of a norm-item row

class ResPopup : public RelayFixture {
protected:
    // Opens the bill with options that the tests can switch through the store, and focuses the
    // bill item. The popup is mostly asked for the work content, so the popup's item and the
    // focused item can be told apart.
    void SetUp() override {
        projectOptions = std::make_unique<quantor::TProjectOptions>(&store);
        OpenWithSiblings(true);
        // The work content is a child row, so its parent has to be open for the row to be on show
        // and have a cell to open at.
        module->MainForm()->tlBQ->FullExpand();
        Focus(bill);
        // Drops the calls made by focusing, so what is logged later comes from the popup.
        for (LogUsageView* view : usage->Views)
            view->ClearCalls();
    }
    // The tree manager asks for the popup of the row of id, at its code cell.
    void Ask(const std::string& id) {
        treelist::TdxTreeList* grid = module->MainForm()->tlBQ;
        man->OnProcessRationRes(module->GetMemTree()->FindNode(id), RowOf(id),
                                grid->Columns(quantor::bqcol::Code), std::string(), 0);
    }
    rtl::TMemIniFile store;
};

TEST_F(ResPopup, ShowsTheRowsItemInTheSiblingsPopupViewModallyThenFreesIt) {
    int shown = 0;
    quantor::TPopupCSCLForm* popup = nullptr;
    // The callback takes the place of the user while the form is modal. Its checks therefore see
    // the popup open, and the checks after Ask see it closed.
    vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
        ++shown;
        popup = dynamic_cast<quantor::TPopupCSCLForm*>(&form);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(form.Caption(), "材设处理");
        EXPECT_EQ(popup->stCaption->Caption(), "材设处理");
        EXPECT_EQ(popup->stCaption->Hint(), "材设处理");
        EXPECT_EQ(popup->Width(), 540);
        EXPECT_EQ(popup->Height(), 130);
        // The view is the popup's, docked into its panel, and the module's popup view while open;
        // it takes the project's resource-quantity digits (4 unless set).
        ASSERT_NE(usage->Popup, nullptr);
        EXPECT_EQ(popup->Editor(), usage->Popup);
        EXPECT_EQ(usage->Popup->HostDockSite(), popup->Panel1);
        EXPECT_EQ(module->PopupResUsageForm, usage->Popup);
        // The whole list is compared, so the order counts: mode, popup state, shared value and
        // digits are set before the item is shown, and PrepareShow comes last.
        EXPECT_EQ(usage->Popup->Calls,
                  (std::vector<std::string>{"SetMode 1", "SetPopup 1", "TakeSharedValue 0",
                                            "SetResQtyDecimals 4", "ShowItem " + content, "PrepareShow"}));
        EXPECT_EQ(usage->Popup->OwnerModule, module.get());
        // While it is open the popup's view answers the usage relay.
        usage->Popup->Answer = 7;
        // With 7 in the popup's view and 9 in the main-resource view, a result of 7 shows that the
        // open popup takes precedence.
        MainView().Answer = 9;
        int result = 0;
        adjust->View->OnUsageRelay(1, 0, 0, result);
        EXPECT_EQ(result, 7);
        // Ends the modal state, as a button of the form would.
        form.SetModalResult(vcl::mrOk);
    });
    Ask(content);
    // Guards the checks inside the callback, which would be skipped silently if no form were
    // shown.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(usage->PopupFreed);
    EXPECT_EQ(module->PopupResUsageForm, nullptr);
    // Afterwards both views show the focused item again.
    EXPECT_EQ(UsageView().LastOf("ShowItem"), "ShowItem " + bill);
    EXPECT_EQ(MainView().LastOf("ShowItem"), "ShowItem " + bill);
}

TEST_F(ResPopup, OpensBelowTheCellOfItsRow) {
    std::vector<vcl::TRect> cells;
    std::vector<vcl::TPoint> corners;
    vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
        auto& popup = dynamic_cast<quantor::TPopupCSCLForm&>(form);
        cells.push_back(popup.CellRect());
        // Position and cell are copied out because the form is gone once Ask returns.
        corners.push_back({form.Left(), form.Top()});
    });
    Ask(bill);
    Ask(content);
    ASSERT_EQ(cells.size(), 2u);
    // The work content is the row right below the bill item, so the two cells must lie exactly one
    // default row height apart.
    const int rowHeight = module->MainForm()->tlBQ->DefaultRowHeight;
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(corners[i].X, cells[i].Left);
        EXPECT_EQ(corners[i].Y, cells[i].Top);
    }
    // The next row's popup opens one row lower, at the same column.
    EXPECT_EQ(cells[1].Top - cells[0].Top, rowHeight);
    EXPECT_EQ(cells[1].Left, cells[0].Left);
}

// Either condition alone must suppress the popup: the option switched off, or the option on but no
// node to take an item from.
TEST_F(ResPopup, IsLeftOutWithoutTheOptionTheUsageViewOrAnItem) {
    int shown = 0;
    vcl::TModalRunnerScope runner([&](vcl::TForm&) { ++shown; });
    store.WriteInteger("PopupHalf", "Value", 0);
    Ask(content);
    store.WriteInteger("PopupHalf", "Value", 1);
    man->OnProcessRationRes(nullptr, RowOf(content), nullptr, std::string(), 0);
    EXPECT_EQ(shown, 0);
    // Not even a view may be requested from the sibling, so the conditions are tested before
    // anything is created.
    EXPECT_EQ(usage->PopupsMade, 0);
}

TEST_F(ResPopup, AFailingPopupStillFreesItsViewAndRefreshesTheViews) {
    // Fails from within the modal state, when the view is already docked and known to the module.
    vcl::TModalRunnerScope runner([&](vcl::TForm&) { throw std::runtime_error("the editor failed"); });
    // The error must reach the caller, and the cleanup checked below must have happened on its way
    // out: the view freed, the module's pointer to it cleared, and the focused item shown again.
    EXPECT_THROW(Ask(content), std::runtime_error);
    EXPECT_TRUE(usage->PopupFreed);
    EXPECT_EQ(module->PopupResUsageForm, nullptr);
    EXPECT_EQ(UsageView().LastOf("ShowItem"), "ShowItem " + bill);
}

} // namespace
} // namespace moduletest
