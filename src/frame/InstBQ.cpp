/*
 * Builds, wires and takes down the objects behind one bill module. AfterConstruction makes the
 * tree and its managers and binds the events that need no sibling; Initialize then looks up the
 * siblings, takes their views and adds the bindings that depend on them. Initialize uses TreeMan
 * without testing it, so it has to run after AfterConstruction. Edits in the grids reach this
 * object as tree manager events, requests from the docked views arrive through callbacks, and both
 * are passed on to whichever part has to follow. The links between the parts are raw pointers, so
 * the destructor frees the users before what they use.
 */
#include "frame/InstBQ.h"

#include "contract/AppConsts.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "suite/FeeCalcModule.h"
#include "suite/LibraryModule.h"
#include "suite/OnlineQuoteModule.h"
#include "suite/PricingSchemeModule.h"
#include "suite/ProjectDocument.h"
#include "suite/ProjectVariablesModule.h"
#include "suite/RationAdjustModule.h"
#include "suite/ResSumModule.h"
#include "suite/ResUsageModule.h"
#include "tools/BQTreeManEx.h"
#include "tools/BQ_JDZZMan.h"
#include "tree/BQTreeMan.h"
#include "common/Dialogs.h"
#include "tree/BQUndos.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace quantor {

namespace {

// Stands in when the user options give an empty root caption for this module.
constexpr const char* DefaultRootCaption = "单位工程";

// A sibling of the expected class, or nullptr (also when the ID answers another class).
template <typename T> T* FindSibling(TIntfMod& Self, int ID) {
    return dynamic_cast<T*>(Self.FindModule(ID));
}

// Empties a grid the tree manager filled and drops every grid event bound to the manager,
// so that nothing the window does while it goes down reaches a freed manager.
void ReleaseGrid(treelist::TdxTreeList* Grid, const void* Manager) {
    // Does nothing without a manager, so a module that never got as far as creating one leaves the
    // window's grids alone.
    if (!Grid || !Manager) return;
    // The grid is emptied while the manager still exists; the destructor frees the manager only
    // after this function has returned.
    Grid->Clear();
    auto drop = [Manager](auto& event) {
        // The bound object decides: a handler that belongs to something else, such as the window,
        // stays in place.
        if (event.Object() == Manager) event.Clear();
    };
    drop(Grid->OnChangeColumn), drop(Grid->OnCustomDrawCell), drop(Grid->OnKeyDown), drop(Grid->OnKeyPress);
    drop(Grid->OnEditing), drop(Grid->OnEditChange), drop(Grid->OnEditValidate), drop(Grid->OnEdited);
    drop(Grid->OnEnter), drop(Grid->OnExit), drop(Grid->OnStartDrag), drop(Grid->OnDragOver);
    drop(Grid->OnDragDrop), drop(Grid->OnEndDrag), drop(Grid->OnCollapsed), drop(Grid->OnExpanded);
    drop(Grid->OnCollapsing), drop(Grid->OnExpanding), drop(Grid->OnClick), drop(Grid->OnDblClick);
    drop(Grid->OnChangeNode);
}

} // namespace

TInstBQ::TInstBQ() = default;

TInstBQ::~TInstBQ() {
    // The data module outlives this object and keeps the undo steps that name it.
    if (IoModule) ReleaseUndoOwner(*IoModule, this);
    // Initialize leaves a handler that is already set alone, so OnLog may belong to another
    // object. Only this object's own binding is removed.
    if (IoModule && IoModule->OnLog.Object() == this) IoModule->OnLog.Clear();
    if (TBQMainForm* form = MainForm()) {
        // The window holds plain pointers to both managers and outlives them, so it has to forget
        // them before they are freed.
        form->SetTreeMan(nullptr);
        form->TreeManEx = nullptr;
    }
    // The views go first: they may still point at items of the tree.
    RationAdjustForm.reset();
    FeeForm.reset();
    ResUsageForm.reset();
    MainResUsageForm.reset();
    ResUsageManager.reset();
    // This pointer does not own its view, so it is only cleared.
    PopupResUsageForm = nullptr;
    // The tree manager's grids belong to the window, which lives until ~TIntfMod: the
    // manager goes before the tree it shows, and both before OnModuleDestroy fires.
    if (TBQMainForm* form = MainForm()) {
        ReleaseGrid(form->tlBQ, TreeMan.get());
        ReleaseGrid(form->tlRation, TreeMan.get());
    }
    // The batch-tool manager and the pouring manager both keep a raw pointer to TreeMan, so they
    // are freed before it.
    TreeManEx.reset();
    JDZZMan.reset();
    TreeMan.reset();
    MemTree.reset();
    // The table belongs to the data module; only the reference is dropped.
    ItemTable = nullptr;
}

void TInstBQ::DataModuleLog(const std::string& Message) {
    // A message that arrives during an undo group or a command is dropped here, not kept for
    // later. Either condition alone is enough.
    if ((IoModule && IoModule->InUndoGroup()) || (TreeMan && TreeMan->InCommand())) return;
    GuardedCall([&] { common::ShowErrorMsg(Message); });
}

TFormClass TInstBQ::GetFormClass() {
    return &MakeBQMainForm;
}

// Answers nullptr both when there is no form and when the form is of another class, so callers
// have to test the result.
TBQMainForm* TInstBQ::MainForm() const {
    return dynamic_cast<TBQMainForm*>(Form.get());
}

void TInstBQ::AfterConstruction() {
    // The inherited step has to come first: it creates the window that MainForm() looks for below.
    TIntfBQ::AfterConstruction();
    PendingRecalc = 0;
    TemplateAppliedFlag = false;
    UseSecondTemplate = 0;
    RegionCategory = 0;
    CalcOptionsChanged = false;
    TBQMainForm* form = MainForm();
    if (form) form->SetModuleID(ModuleID);

    // The tree is created before the tree manager, which is handed a plain pointer to it;
    // ownership stays with this object.
    MemTree = std::make_unique<iodata::TIoMemTreeEx>(nullptr);
    TreeMan = std::make_unique<TBQTreeMan>(MemTree.get(), nullptr, this);

    // Slot handlers go through the virtual table, so a derived class's override is called.
    TBQTreeMan& man = *TreeMan;
    man.OnFocusedItemChange.Bind(this, &TInstBQ::FocusedNodeChanged);
    man.OnTopBranchAdded.Bind(this, &TInstBQ::TopBranchAdded);
    man.OnTreeChanged.Bind(this, &TInstBQ::TreeChanged);
    man.OnBranchRenamed.Bind(this, &TInstBQ::BranchRenamed);
    man.OnNodesChanged.Bind(this, &TInstBQ::NodesChanged);
    man.OnQueryRationSameLevel.Bind(this, &TInstBQ::QueryRationSameLevel);
    man.OnQuantityChanged.Bind(this, &TInstBQ::QuantityChanged);
    man.OnResUsageChanged.Bind(this, &TInstBQ::ResUsageChanged);
    man.OnTreeClick.Bind(this, &TInstBQ::TreeClicked);
    man.OnCostSysChanged.Bind(this, &TInstBQ::CostSysChanged);
    man.OnGetCodePrefix.Bind(this, &TInstBQ::SpecialtyPrefix);
    man.OnTemplateApplied.Bind(this, &TInstBQ::TemplateApplied);
    man.OnBeforeApplyTemplate.Bind(this, &TInstBQ::BeforeApplyTemplate);
    man.OnRebuildRelatedRations.Bind(this, &TInstBQ::RebuildRelatedRations);
    man.OnCollectRelatedRations.Bind(this, &TInstBQ::CollectRelatedRations);
    man.OnRefreshUsageView = [this](iodata::TBQItem* Item) { SetUsageItem(Item); };
    // What is 1 for a norm library, which gives IsRation true; any other value, such as 0, asks
    // about the bill libraries. The answer comes back through Allow.
    man.OnQueryAllowAdd = [this](int What, bool& Allow, const std::string& Code) {
        CanAddLibraryItem(What == 1, Allow, Code);
    };
    man.OnBeforeReplaceJDZZ = [this](iodata::TBQItem* Item) { DeleteRelatedRations(Item); };

    TreeManEx = std::make_unique<TBQTreeManEx>();
    TreeManEx->TreeMan = TreeMan.get();
    // A lambda is used because Reload answers an int, which this event has no use for. The call is
    // still virtual.
    TreeManEx->OnReload = [this](const std::string& ID, const std::string& Caption, bool FromFile) {
        Reload(ID, Caption, FromFile);
    };
    TreeManEx->OnApplyRationAdjust.Bind(this, &TInstBQ::ApplyRationAdjust);
    TreeManEx->OnCancelRationAdjust.Bind(this, &TInstBQ::CancelRationAdjust);
    TreeManEx->OnRationAdjustRefresh.Bind(this, &TInstBQ::RationAdjustRefresh);
    TreeManEx->OnDeleteRelatedRations = [this](const rtl::TStringList* IDs) {
        DeleteRelatedRationsByIds(IDs);
    };
    // The sender is ignored: this manager and the pouring manager below both end in the same
    // CountsChanged().
    TreeManEx->OnCountsChanged = [this](TBQTreeManEx*) { CountsChanged(); };

    if (form) {
        // The window gets the managers this early without any sibling known; Initialize hands it
        // the tree manager a second time once the siblings are set.
        form->SetTreeMan(TreeMan.get());
        form->TreeManEx = TreeManEx.get();
        form->SetAddiFeeVisible(false);
    }

    JDZZMan = std::make_unique<TBQ_JDZZMan>();
    JDZZMan->TreeMan = TreeMan.get();
    JDZZMan->OnFoldProduction.Bind(this, &TInstBQ::FoldProduction);
    JDZZMan->OnCountsChanged = [this](TBQ_JDZZMan*) { CountsChanged(); };
}

// Sibling fields, views and the usage manager are filled only while they are still null. A
// repeated call therefore keeps what an earlier one found, tries again for what was missing, and
// makes the bindings anew.
int TInstBQ::Initialize() {
    // What the data module reports reaches the user: at once, or, while a command runs, as
    // the one message its scope shows when it rolls back.
    if (IoModule && !IoModule->OnLog) IoModule->OnLog.Bind(this, &TInstBQ::DataModuleLog);
    if (!RationAdjustModule)
        RationAdjustModule = FindSibling<suite::TRationAdjustModule>(*this, RationAdjustModuleID);
    if (!LibraryModule) LibraryModule = FindSibling<suite::TLibraryModule>(*this, LibraryModuleID);
    if (!PricingSchemeModule)
        PricingSchemeModule = FindSibling<suite::TPricingSchemeModule>(*this, PricingSchemeModuleID);
    // Kept as the base module type, so there is no class check: whatever module answers this ID is
    // accepted.
    if (!MeasureLinkedModule) MeasureLinkedModule = FindModule(MeasureLinkedModuleID);
    if (!FeeCalcModule) FeeCalcModule = FindSibling<suite::TFeeCalcModule>(*this, FeeCalcModuleID);
    if (!ResUsageModule) ResUsageModule = FindSibling<suite::TResUsageModule>(*this, ResUsageModuleID);
    if (!ProjectVariablesModule)
        ProjectVariablesModule = FindSibling<suite::TProjectVariablesModule>(*this, ProjectVariablesModuleID);
    if (!ResSumModule) ResSumModule = FindSibling<suite::TResSumModule>(*this, ResSumModuleID);

    if (ResUsageModule) {
        if (!ResUsageForm) ResUsageForm = ResUsageModule->CreateUsageForm(0);
        if (!MainResUsageForm) MainResUsageForm = ResUsageModule->CreateUsageForm(1);
        if (!ResUsageManager) ResUsageManager = ResUsageModule->GetUsageManager();
        if (ResUsageManager) {
            ResUsageManager->BindChangeEvent(
                [this](const rtl::TStringList* IDs) { RationUsageChanged(IDs); });
            ResUsageManager->Flag = false;
            ResUsageManager->OwnerModule = this;
        }
        // Either view may be null, since the sibling can fail to supply one; the loop then passes
        // over it.
        for (suite::TResUsageView* view : {ResUsageForm.get(), MainResUsageForm.get()}) {
            if (!view) continue;
            view->Flag = false;
            view->OwnerModule = this;
        }
    }

    if (RationAdjustModule) {
        if (!RationAdjustForm) RationAdjustForm = RationAdjustModule->CreateUsageForm();
        if (suite::TRationAdjustView* view = RationAdjustForm.get()) {
            // This is the way from the norm-adjustment view to the resource-usage views. The
            // opposite way is set up in BindResUsageForm, whose relays lead to the norm-adjustment
            // view.
            view->SetOnUsageRelay([this](suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C,
                                         int& Result) { RelayUsageToResForms(A, B, C, Result); });
            view->OnRowRefresh = [this] {
                if (TreeMan) TreeMan->RefreshCurrentRow();
            };
            view->OnReplaceRequest.Bind(this, &TInstBQ::ReplaceRationRequest);
            view->OnRecalc = [this] { RecalcFocusedItem(); };
            view->OnUsageChanged = [this](const rtl::TStringList* IDs) { RationUsageChanged(IDs); };
            view->OnPricesChanged = [this](const rtl::TStringList* IDs) { ResourcePricesChanged(IDs); };
            view->OnQuantitiesChanged = [this](const rtl::TStringList* IDs) { ReapplyQuantities(IDs); };
            view->OnDeleteRelated = [this](iodata::TBQItem* Item) { DeleteRelatedRations(Item); };
            view->OnRebuildJDZZ.Bind(this, &TInstBQ::RebuildJDZZRation);
            view->Flag = false;
            view->OwnerModule = this;
        }
        RationAdjustModule->BQModule = this;
    }

    // Missing siblings are handed over as nullptr too, so the tree manager has to cope with each
    // of these being absent.
    TreeMan->SetIoModule(IoModule);
    TreeMan->SetLibraryIntf(LibraryModule);
    TreeMan->SetFeeIntf(FeeCalcModule);
    TreeMan->SetResSumModule(ResSumModule);

    if (FeeCalcModule) {
        if (!FeeForm) FeeForm = FeeCalcModule->CreateFeeForm();
        if (FeeForm) FeeForm->ModuleID = ModuleID;
    }

    if (TBQMainForm* form = MainForm()) {
        form->SetProjectModule(IoModule);
        form->SetLibraryModule(LibraryModule);
        form->SetSchemeModule(PricingSchemeModule);
        form->SetResSumModule(ResSumModule);
        // The class can serve more than one module ID; only the instance with BQModuleID connects
        // its window to the online quotation sibling.
        if (ModuleID == BQModuleID)
            form->SetOnlineQuoteModule(FindSibling<suite::TOnlineQuoteModule>(*this, OnlineQuoteModuleID));
        // Docking passes plain pointers that may be null. The views stay owned by this object,
        // which frees them while the window still exists.
        form->DockRationAdjustForm(RationAdjustForm.get());
        form->DockResUsageForm(ResUsageForm.get());
        form->DockMainResUsageForm(MainResUsageForm.get());
        if (FeeCalcModule) {
            form->SetFeeModule(FeeCalcModule);
            // The window binds the fee view's recalculation request to its own handler.
            form->DockFeeForm(FeeForm.get());
        }
        // Given again although AfterConstruction already did so; by now the window has its modules
        // and docked views.
        form->SetTreeMan(TreeMan.get());

        TreeMan->SetOptions(ProjectOptions);
        TreeMan->ModuleOptions = UserOptions;
        TreeMan->TreeList = form->tlBQ;
        TreeMan->SetDetailTreeList(form->tlRation);
        TreeMan->SetDescMemo(form->memRatDesc1);
    } else {
        // Without a window the options are still set, but no grid is assigned. GridsReady()
        // answers False as long as TreeList is null.
        TreeMan->SetOptions(ProjectOptions);
        TreeMan->ModuleOptions = UserOptions;
    }
    // The tree is attached last, when the tree manager already has its siblings, its options and,
    // with a window, its grids.
    TreeMan->SetTree(MemTree.get());

    BindResUsageForm(ResUsageForm.get());
    BindResUsageForm(MainResUsageForm.get());

    // The handlers in this block are bound only when the usage manager exists, because creating,
    // replacing and costing norm items relies on the resource-usage sibling.
    if (ResUsageManager) {
        TreeMan->OnCreateRation.Bind(this, &TInstBQ::CreateRation);
        TreeMan->OnRationCodeApplied.Bind(this, &TInstBQ::RationCodeApplied);
        TreeMan->OnJDZZRationApplied.Bind(this, &TInstBQ::JDZZRationApplied);
        TreeMan->OnAdjustMortar.Bind(this, &TInstBQ::AdjustMortar);
        TreeMan->OnProcessRationRes.Bind(this, &TInstBQ::ShowResPopup);
        TreeMan->OnMortarNodeAdjusted.Bind(this, &TInstBQ::MortarNodeAdjusted);
        TreeMan->OnReplaceRation.Bind(this, &TInstBQ::ReplaceRationRes);
        // The lambdas below capture this raw pointer, not the owning field. They are valid only
        // while the same manager lives, so replacing ResUsageManager would mean binding them
        // again.
        suite::TResUsageManager* manager = ResUsageManager.get();
        TreeMan->OnBeforeRationChange = [manager](iodata::TBQItem* Item, bool& Allow) {
            manager->BeforeRationChange(Item, Allow);
        };
        TreeMan->OnSetRationQuantity = [manager](iodata::TBQItem* Item, bool& Changed, double Quantity) {
            manager->SetRationQuantity(Item, Changed, Quantity);
        };
        TreeMan->OnFillRatCostRec = [manager](iodata::TBQItem* Item, iodata::TRatCostRec& Rec) {
            manager->FillRatCostRec(Item, Rec);
        };
        TreeMan->OnCreateResItem = [manager](iodata::TBQItemTable* Table, const std::string& Code,
                                             iodata::TResourceRec& Rec, const std::string& ParentID, int Seq,
                                             double Quantity, std::unique_ptr<iodata::TBQItem>& NewItem) {
            // The manager hands the new record over; the caller owns it from here on.
            iodata::TBQItem* created = nullptr;
            manager->CreateResItem(Table, Code, Rec, ParentID, Seq, Quantity, created);
            // Whatever NewItem held before is freed. If the manager created nothing, created is
            // still null and the caller receives an empty pointer.
            NewItem.reset(created);
        };
    }
    // From here on the bindings are made with or without the usage manager; their handlers test
    // for the view or sibling they need.
    TreeMan->OnRationRowShown.Bind(this, &TInstBQ::RationRowShown);
    TreeMan->OnSetReduceRates.Bind(this, &TInstBQ::SetReduceRates);
    TreeMan->OnAddMainResChild.Bind(this, &TInstBQ::AddMainResChild);
    TreeMan->OnAddResToRation.Bind(this, &TInstBQ::AddResToRation);
    TreeMan->OnResQuantityEdit.Bind(this, &TInstBQ::ResQuantityEdit);
    TreeMan->OnResPriceEdit.Bind(this, &TInstBQ::ResPriceEdit);
    TreeMan->OnResCodeEntered.Bind(this, &TInstBQ::ResCodeEntered);
    TreeMan->OnBeforeDeleteRes.Bind(this, &TInstBQ::BeforeDeleteRes);
    TreeMan->OnResRenamed.Bind(this, &TInstBQ::ResRenamed);
    // The relay takes Flag by value, so although the event passes a reference, nothing on this
    // path changes the caller's variable.
    TreeMan->OnResRecChanged = [this](iodata::TBQItem* Item, const suite::TConsumptionFactors& Factors,
                                      bool& Flag) { RelayAdjustConsumption(Item, Factors, Flag); };

    TreeMan->RootCaption = GetRootCaption(UserOptions, ModuleID);
    if (TreeMan->RootCaption.empty()) TreeMan->RootCaption = DefaultRootCaption;
    if (TreeManEx) TreeManEx->ProjectInfoModule = ProjectVariablesModule;
    return 1;
}

// Gives one view its three kinds of callback: usage events relayed to the norm-adjustment view,
// recalculation and refresh requests handled through the tree manager, and requests about related
// norm items. The callbacks capture this object, so a bound view must not outlive it; the
// destructor frees both views that Initialize binds.
void TInstBQ::BindResUsageForm(suite::TResUsageView* View) {
    if (!View) return;
    using suite::TSiblingArg;
    View->SetOnUsageA(
        [this](TSiblingArg A, TSiblingArg B, TSiblingArg C, TSiblingArg D) { RelayUsageEventA(A, B, C, D); });
    View->SetOnUsageC([this](TSiblingArg A, TSiblingArg B, TSiblingArg C) { RelayUsageEventC(A, B, C); });
    View->SetOnUsageB([this](TSiblingArg A, TSiblingArg B, TSiblingArg C) { RelayUsageEventB(A, B, C); });
    View->SetOnUsageResource([this](TSiblingArg A, TSiblingArg B, const iodata::TResourceRec& Res) {
        RelayUsageResource(A, B, Res);
    });
    View->SetOnRecalc([this] { RecalcFocusedItem(); });
    View->SetOnUsageChanged([this](const rtl::TStringList* IDs) { RationUsageChanged(IDs); });
    View->SetOnPricesChanged([this](const rtl::TStringList* IDs) { ResourcePricesChanged(IDs); });
    View->SetOnQuantitiesChanged([this](const rtl::TStringList* IDs) { ReapplyQuantities(IDs); });
    View->SetOnResync([this] {
        if (TreeMan) TreeMan->ResyncCurrentRow();
    });
    View->OnDeleteRelated = [this](iodata::TBQItem* Item) { DeleteRelatedRations(Item); };
    View->OnDeleteRelatedByIds = [this](const rtl::TStringList* IDs) { DeleteRelatedRationsByIds(IDs); };
    View->OnRebuildJDZZ.Bind(this, &TInstBQ::RebuildJDZZRation);
}

iodata::TIoTableClass TInstBQ::GetTableClass() {
    return iodata::TIoTableClass::BQItem;
}

bool TInstBQ::CreateRootItem() {
    if (!ItemTable) return false;
    // The record lives only for this call: Save() writes it to the table and the pointer then
    // frees it. The tree therefore gets its root by reading the table, not from this object.
    std::unique_ptr<iodata::TBQItem> root = ItemTable->NewItem();
    if (!root) return false;
    root->ParentID = "0";
    root->Kind = ikRoot;
    root->CostSysID = -1;
    root->DefCostSysID = -1;
    root->Seq = 0;
    // The stored name stays empty; the caption for the root is kept apart, in the tree manager's
    // RootCaption.
    root->Name.clear();
    return root->Save();
}

void TInstBQ::RunPendingRecalc() {
    // Only the value 1 counts as pending. Without a tree manager the request is kept, not dropped.
    if (PendingRecalc != 1 || !TreeMan) return;
    TreeMan->CalcAll(false, true, true, false);
    // Cleared only after CalcAll has returned, so an exception leaves the recalculation pending
    // for the next call.
    PendingRecalc = 0;
}

bool TInstBQ::GridsReady() const {
    // All three are needed: Filled is false while the rows are released for a rebuild, and
    // TreeList is null when there is no window.
    return TreeMan && TreeMan->Filled && TreeMan->TreeList;
}

// Nothing is released on closing; the tree, the managers and the views stay until the destructor
// runs.
bool TInstBQ::Close() {
    return true;
}

bool TInstBQ::Deactivate() {
    // Undoes the binding made when the page was activated. Otherwise key strokes would still reach
    // this module's HostKeyDown while another page is current.
    if (Document) Document->OnModuleKeyDown.Clear();
    return true;
}

std::string TInstBQ::GetModuleIDText() const {
    return std::to_string(ModuleID);
}

} // namespace quantor
