// The module object's relays: the tree manager, the batch-tool manager and the pouring
// manager fire events; the module object hands each one to the main window, to the views the
// sibling modules supplied, or to the host. Every relay tests its target first.
#include "contract/AppConsts.h"
#include "frame/AppOption.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/StringList.h"
#include "suite/FeeCalcModule.h"
#include "suite/LibraryModule.h"
#include "suite/OnlineQuoteModule.h"
#include "suite/ProjectVariablesModule.h"
#include "suite/RationAdjustModule.h"
#include "suite/ResSumModule.h"
#include "suite/ResUsageModule.h"
#include "tools/BQ_JDZZMan.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/BQMainFrm.h"
#include "ui/PopupCSCLFrm.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

// Passes events from the managers and sibling views to whichever view, window or manager handles
// them. A focus change fans out furthest: the usage views, the main window, the adjustment and fee
// views and finally the host's event receive the new item. Targets may be absent, and then results
// passed by reference mostly keep the caller's value. The resource popup is the one view created
// here; while it is open, PopupResUsageForm points to it and its answer to a relayed usage event
// takes precedence.
constexpr int KindMask = 0x7F;

// The cast is unchecked, so a row passed here must hold a TIoMemNode pointer, or null, in its
// Data.
iodata::TIoMemNode* NodeOfRow(treelist::TdxTreeListNode* Row) {
    return Row ? static_cast<iodata::TIoMemNode*>(Row->Data()) : nullptr;
}

// Views receive column positions as plain numbers; -1 stands for no column.
int ColumnIndex(const treelist::TdxTreeListColumn* Column) {
    return Column ? Column->Index() : -1;
}

} // namespace

// ---- focus

void TInstBQ::FocusedNodeChanged(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* OldRow,
                                 treelist::TdxTreeListNode* NewRow, iodata::TBQItem* OldItem,
                                 iodata::TBQItem* NewItem) {
    (void)OldRow, (void)OldItem;
    // Losing the focused row without gaining another changes nothing: the views keep what they
    // show and the host is not told.
    if (!NewRow) return;
    iodata::TIoMemNode* node = NodeOfRow(NewRow);
    if (TBQMainForm* form = MainForm()) form->UpdatePriceLockItem(NewRow);
    RefreshResUsageForms(node);
    if (TBQMainForm* form = MainForm()) form->FocusedNodeChanged(Sender, NewRow, NewItem);
    // A row without a node leaves the adjustment view on its previous item, while a node without
    // an item passes null to it.
    if (node) SetUsageItem(node->Item());
    // The mask drops bit 7 before kinds are compared, so 0x84 & 0x7F gives 4 and counts as kind 4.
    // For that kind, as for no item, the fee view is emptied by passing null.
    if (FeeForm) FeeForm->SetFeeItem(!NewItem || (NewItem->Kind & KindMask) == 4 ? nullptr : NewItem);
    if (NewItem && (NewItem->Kind & KindMask) == 3) {
        if (TBQMainForm* form = MainForm())
            if (suite::TOnlineQuoteControl* quote = form->GetOnlineQuoteControl())
                quote->SetBillItem(NewItem->Code, NewItem->ID);
    }
    // The host gets the kind unmasked, with bit 7 still in it. Without an item it gets null and
    // kind 1.
    if (NewItem)
        OnItemFocused(this, NewItem, NewItem->Kind);
    else
        OnItemFocused(this, nullptr, 1);
}

// Replays the focus change for the item already focused, with no old row or item, so that all
// views take it again. If the focused row is gone, FocusedNodeChanged returns at once.
void TInstBQ::RefreshFocusedItem(treelist::TdxTreeList* Grid) {
    if (TreeMan && TreeMan->FocusedItem)
        FocusedNodeChanged(Grid, nullptr, TreeMan->FocusedRow.Get(), nullptr, TreeMan->FocusedItem);
}

void TInstBQ::RefreshResUsageForms(iodata::TIoMemNode* Node) {
    // A failing view must not break a focus change.
    if (ResUsageForm) {
        // Each view has its own try block, so an exception from the first does not keep the second
        // from being updated.
        try {
            ResUsageForm->ShowItem(Node ? Node->Item() : nullptr, Node);
        } catch (...) {
        }
    }
    if (MainResUsageForm) {
        try {
            // The shared value is read after the first view has shown its item, so the
            // main-material view gets the value as that step left it, or 0 when there is no first
            // view. Keep this order.
            MainResUsageForm->TakeSharedValue(ResUsageForm ? ResUsageForm->SharedValue : 0);
            MainResUsageForm->ShowItem(TreeMan ? TreeMan->FocusedItem : nullptr, Node);
        } catch (...) {
        }
    }
}

// Reads the focused item, so Open calls it only after it has restored the last focus.
void TInstBQ::NotifyLibraryModule() {
    if (!LibraryModule || !TreeMan || !TreeMan->FocusedItem) return;
    const iodata::TBQItem* item = TreeMan->FocusedItem;
    const int kind = item->Kind & KindMask;
    const std::string guid = IoModule ? IoModule->ProjectGUID() : std::string();
    // The item's source library goes in the second argument for kinds from ikBranch to ikContent,
    // and in the third for norm items; the other argument stays empty. Other kinds leave the
    // library module as it was. The range test depends on the order of the kind constants.
    if (kind >= ikBranch && kind <= ikContent)
        LibraryModule->SetCurrentItem(guid, item->SourceLib, std::string());
    else if (kind == ikRation)
        LibraryModule->SetCurrentItem(guid, std::string(), item->SourceLib);
}

// ---- slots 26-28 and 78-82

void TInstBQ::SetUsageItem(iodata::TBQItem* Item) {
    if (RationAdjustForm) RationAdjustForm->SetItem(Item);
}

void TInstBQ::RefreshUsageItem(iodata::TBQItem* Item) {
    if (RationAdjustForm) RationAdjustForm->RefreshItem(Item, true);
}

// Joins the path of codes entered in the tree, so both sources are handled by ResCodeEntered.
void TInstBQ::ResourceChanged(vcl::TComponent*, iodata::TBQItem* Item, const std::string& Code,
                              const iodata::TResourceRec& Res, bool& Ok) {
    ResCodeEntered(TreeMan.get(), Item, Code, Res, Ok);
}

void TInstBQ::RelayUsageEventA(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C,
                               suite::TSiblingArg D) {
    if (RationAdjustForm) RationAdjustForm->RelayUsageA(A, B, C, D);
}

void TInstBQ::RelayUsageEventB(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C) {
    if (RationAdjustForm) RationAdjustForm->RelayUsageB(A, B, C);
}

void TInstBQ::RelayUsageEventC(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C) {
    if (RationAdjustForm) RationAdjustForm->RelayUsageC(A, B, C);
}

void TInstBQ::RelayUsageResource(suite::TSiblingArg A, suite::TSiblingArg B,
                                 const iodata::TResourceRec& Res) {
    if (!RationAdjustForm) return;
    // The view works from a local copy, so changes made to the caller's record while the call runs
    // do not reach it.
    const iodata::TResourceRec copy = Res;
    RationAdjustForm->RelayUsageResource(A, B, copy);
}

void TInstBQ::RelayAdjustConsumption(iodata::TBQItem* Ration, const suite::TConsumptionFactors& Factors,
                                     bool Flag) {
    if (!ResUsageForm) return;
    const suite::TConsumptionFactors copy = Factors;
    ResUsageForm->AdjustConsumption(Ration, copy, Flag);
}

// ---- the window

void TInstBQ::TreeClicked(treelist::TdxTreeList* Grid) {
    if (TBQMainForm* form = MainForm()) form->SetActiveList(Grid);
}

void TInstBQ::TopBranchAdded(TBQTreeMan*) {
    if (TBQMainForm* form = MainForm()) form->RebuildLocateMenu();
}

void TInstBQ::BranchRenamed(TBQTreeMan*, treelist::TdxTreeListNode*) {
    if (TBQMainForm* form = MainForm()) form->RefreshLocateCaptions();
}

void TInstBQ::TreeChanged(TBQTreeMan*) {
    if (TBQMainForm* form = MainForm()) form->UpdateCounts();
}

void TInstBQ::CountsChanged() {
    if (TBQMainForm* form = MainForm()) form->UpdateCounts();
}

void TInstBQ::NodesChanged(TBQTreeMan*, const rtl::TStringList& IDs) {
    TBQMainForm* form = MainForm();
    if (!form) return;
    // A final "1" is taken as a signal to rebuild the locate menu, not as an item ID. The list
    // \"17\", \"23\", \"1\" rebuilds the menu and then removes the bookmarks of 17 and 23 only.
    // The copy is needed because the caller's list is const.
    rtl::TStringList ids = IDs;
    if (ids.Count() > 0 && ids[ids.Count() - 1] == "1") {
        ids.Delete(ids.Count() - 1);
        form->RebuildLocateMenu();
    }
    form->RemoveBookMarksOf(ids);
    form->UpdateCounts();
}

void TInstBQ::QuantityChanged(treelist::TdxTreeListNode*) {
    if (!FeeForm) return;
    if (TBQMainForm* form = MainForm()) {
        form->RefreshCurrentInfo();
        form->RefreshSubForms();
    }
    // The views are given the focused item, not the row whose quantity changed, which is why the
    // row parameter has no name. Without a tree they get null.
    iodata::TBQItem* item = TreeMan ? TreeMan->FocusedItem : nullptr;
    iodata::TIoMemNode* node = TreeMan ? TreeMan->FocusedNode : nullptr;
    for (suite::TResUsageView* view : {ResUsageForm.get(), MainResUsageForm.get()})
        if (view) view->ShowItem(item, node);
    FeeForm->SetFeeItem(item);
}

// A missing window or check box counts as unchecked, so Result is assigned in every case.
void TInstBQ::QueryRationSameLevel(TBQTreeMan*, bool& Result) {
    TBQMainForm* form = MainForm();
    Result = form && form->ckbRationLev && form->ckbRationLev->Checked();
}

void TInstBQ::CostSysChanged(TBQTreeMan*) {
    if (FeeForm && TreeMan && TreeMan->FocusedItem) FeeForm->SetFeeItem(TreeMan->FocusedItem);
}

void TInstBQ::SpecialtyPrefix(TBQTreeMan*, std::string& Prefix) {
    // The name must match a table entry exactly: "安装" gives "CB", while a longer text that merely
    // contains it gives nothing. Without a match, or without the variables module, Prefix keeps
    // the caller's value.
    std::string specialty;
    if (auto* vars = dynamic_cast<suite::TProjectVariablesModule*>(FindModule(ProjectVariablesModuleID)))
        vars->GetVarText("WJJJYJZY", specialty);
    static const std::pair<const char*, const char*> prefixes[] = {
        {"建筑", "AB"}, {"装饰", "BB"}, {"安装", "CB"}, {"市政", "DB"},
        {"园林", "EB"}, {"公路", "FB"}, {"电力", "GB"},
    };
    for (const auto& [name, prefix] : prefixes)
        if (specialty == name) {
            Prefix = prefix;
            return;
        }
}

void TInstBQ::BeforeApplyTemplate(TBQTreeMan*) {
    if (ResSumModule) ResSumModule->TemplateApplied(TemplateAppliedFlag);
}

void TInstBQ::TemplateApplied(TBQTreeMan*) {
    if (ResSumModule) ResSumModule->TemplateApplied(TemplateAppliedFlag);
}

// ---- norm items and resources

void TInstBQ::ResUsageChanged(iodata::TBQItem* Item) {
    if (ResUsageManager && Item) ResUsageManager->UsageChanged(Item, true);
}

// Node is an in-out argument: without a pouring manager it keeps the caller's value, otherwise it
// is overwritten with the manager's result, null included.
void TInstBQ::RebuildRelatedRations(treelist::TdxTreeList* Grid, const T_RatInfoRec& Context,
                                    const TRationInsertPos& Position, int& Seq, std::string& Text,
                                    iodata::TIoMemNode*& Node) {
    if (JDZZMan) Node = JDZZMan->BuildRelatedRations(Grid, Context, Text, Seq, Position);
}

void TInstBQ::CollectRelatedRations(iodata::TIoMemNode* Node, TNodeList& List) {
    if (JDZZMan) JDZZMan->UpdateRelatedRations(Node, List);
}

void TInstBQ::CreateRation(iodata::TBQItemTable* Table, const std::string& Code, const std::string& ParentID,
                           int Seq, double Quantity, const std::string& Library,
                           std::unique_ptr<iodata::TBQItem>& NewItem,
                           const iodata::TRatResRecArray& Resources, int Reserved, int SubType) {
    // Emptied first, so that without a manager the caller sees no record instead of one left from
    // an earlier call.
    NewItem.reset();
    if (!ResUsageManager) return;
    // The manager hands the new record over; the caller owns it from here on.
    iodata::TBQItem* created = nullptr;
    // The manager fills a raw pointer, which has to be put into NewItem straight after the call,
    // or the record would have no owner. If the pointer stays null, NewItem stays empty.
    ResUsageManager->CreateRation(Table, Code, ParentID, Seq, Quantity, Library, created, Resources, Reserved,
                                  SubType);
    NewItem.reset(created);
}

void TInstBQ::ReplaceRationRes(bool& Ok, iodata::TBQItem* Item, const std::string& Code,
                               const iodata::TRatResRecArray& Resources, double Quantity, bool KeepMainRes,
                               int Reserved) {
    if (ResUsageManager)
        ResUsageManager->ReplaceRationResources(Ok, Item, Code, Resources, Quantity, KeepMainRes, Reserved);
}

void TInstBQ::RationCodeApplied(iodata::TBQItem* Item, treelist::TdxTreeListNode* Row, int Mode,
                                const std::string& Code, treelist::TdxTreeListColumn* Column) {
    // Two settings must agree here: the popup option and the tree's ZeroPrefixCodes.
    // JDZZRationApplied depends on the popup option alone.
    if (!GetPopupHalf(ProjectOptions) || !TreeMan || !TreeMan->ZeroPrefixCodes || !Item || !ResUsageForm)
        return;
    ResUsageForm->RationCodeApplied(Item, Row, Mode, Code, ColumnIndex(Column));
}

void TInstBQ::JDZZRationApplied(iodata::TBQItem* Item, treelist::TdxTreeListNode* Row,
                                treelist::TdxTreeListColumn* Column) {
    if (!GetPopupHalf(ProjectOptions) || !Item || !ResUsageForm) return;
    ResUsageForm->JDZZRationApplied(Item, Row, ColumnIndex(Column));
}

void TInstBQ::RationRowShown(iodata::TBQItem* Item, treelist::TdxTreeListNode* Row,
                             treelist::TdxTreeListColumn* Column) {
    if (!GetPopupHalf(ProjectOptions) || !Item || !RationAdjustForm) return;
    RationAdjustForm->RationRowShown(Item, Row, ColumnIndex(Column));
}

void TInstBQ::SetReduceRates(iodata::TBQItem* Item, double Rate1, double Rate2) {
    if (RationAdjustForm) RationAdjustForm->SetReduceRates(Item, Rate1, Rate2);
}

void TInstBQ::AdjustMortar(iodata::TBQItem* Item) {
    if (Item && ResUsageForm) ResUsageForm->AdjustMortar(Item);
}

void TInstBQ::MortarNodeAdjusted(iodata::TIoMemNode* Node) {
    // Every node of the bill tree carries its item, so each counts as an extended node.
    if (!Node) return;
    // Updates only the usage and adjustment views. The main window, the fee view and the host are
    // left out, because the focus itself has not moved.
    RefreshResUsageForms(Node);
    SetUsageItem(Node->Item());
}

namespace {

// The control's top-left corner on the screen: its own and its parents' positions added up
// (a form's position is on the screen).
vcl::TPoint ScreenOrigin(const vcl::TControl* Control) {
    // Each position is relative to the parent, so the sum up the chain gives screen coordinates. A
    // grid at (5, 5) on a panel at (10, 20) in a form at (100, 80) starts at (115, 105).
    vcl::TPoint origin;
    for (const vcl::TControl* c = Control; c; c = c->Parent()) {
        origin.X += c->Left();
        origin.Y += c->Top();
    }
    return origin;
}

// The cell of Row and Column on the screen; the grid's first row when the row is not shown,
// the row's first cell without a column.
vcl::TRect CellScreenRect(treelist::TdxTreeListNode* Row, treelist::TdxTreeListColumn* Column) {
    treelist::TdxTreeList* grid = Row ? Row->Owner() : nullptr;
    if (!grid) return {};
    const vcl::TPoint origin = ScreenOrigin(grid);
    // Cells start to the right of the indicator column when it is shown.
    int left = grid->ShowIndicator ? grid->IndicatorWidth : 0;
    int width = 0;
    // Adds up the widths of the visible columns before the wanted one. With an indicator of 12 and
    // visible columns of 40, 60 and 80, the third starts at 112 and is 80 wide. Hidden columns
    // take no space; if the wanted column is itself hidden, the result lies after the last visible
    // column with width 0.
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        const treelist::TdxTreeListColumn* column = grid->Columns(i);
        if (!column->Visible()) continue;
        if (!Column || column == Column) {
            width = column->Width();
            break;
        }
        left += column->Width();
    }
    int top = grid->NodeTop(Row);
    // A negative top means the row is not on display. The rectangle then falls back to the place
    // just below the header, or to the grid's top edge without one.
    if (top < 0) top = grid->ShowHeader ? grid->HeaderHeight : 0;
    return vcl::Rect(origin.X + left, origin.Y + top, origin.X + left + width,
                     origin.Y + top + grid->DefaultRowHeight);
}

} // namespace

// Opens a temporary usage view for one node below the cell given by Row and Column. The view is
// set up like the permanent ones, handed to the popup form and dropped when the method ends.
// Besides the popup option it needs an existing ResUsageForm, because the shared value is taken
// from there.
void TInstBQ::ShowResPopup(iodata::TIoMemNode* Node, treelist::TdxTreeListNode* Row,
                           treelist::TdxTreeListColumn* Column, const std::string&, int) {
    if (!GetPopupHalf(ProjectOptions) || !Node || !Node->Item() || !ResUsageForm || !ResUsageModule) return;
    // The unique_ptr owns the view until HostEditor takes it, so a failure during the setup still
    // frees it. The raw pointer serves for the setup and for PopupResUsageForm.
    std::unique_ptr<suite::TResUsageView> created = ResUsageModule->CreatePopupForm();
    if (!created) return;
    suite::TResUsageView* view = created.get();
    vcl::TFormPtr<TPopupCSCLForm> popup = vcl::MakeForm<TPopupCSCLForm>();
    // From here on RelayUsageToResForms also reaches the popup's view and returns that view's
    // answer.
    PopupResUsageForm = view;
    // Afterwards, also when the popup failed: the views show the focused item again and the
    // popup goes with its view.
    struct TPopupEnd {
        // Holds references, so the guard must be declared after popup: locals are destroyed in
        // reverse order, and the form is then still there when the guard runs.
        TInstBQ& Module;
        vcl::TFormPtr<TPopupCSCLForm>& Popup;
        // Runs on normal return and during an exception alike, so nothing may be thrown out of it;
        // RefreshResUsageForms catches what the views throw. PopupResUsageForm is cleared before
        // the form is released, otherwise a usage event during the release could reach a view that
        // is being destroyed.
        ~TPopupEnd() {
            if (Module.TreeMan && Module.TreeMan->FocusedItem && Module.ResUsageForm)
                Module.RefreshResUsageForms(Module.TreeMan->FocusedNode);
            Module.PopupResUsageForm = nullptr;
            Popup.reset();
        }
    } end{*this, popup};

    view->SetMode(1);
    view->SetPopup(1);
    view->TakeSharedValue(ResUsageForm->SharedValue);
    view->Flag = false;
    view->OwnerModule = this;
    // The view's events are connected before it shows an item, so whatever it fires while loading
    // already finds its handlers.
    BindResUsageForm(view);
    // The digits are set before ShowItem, so the first display already uses the project's
    // precision. Without project options the view keeps its own settings.
    if (ProjectOptions) {
        const TPrecisionOptions* precision = PrecisionOf(ProjectOptions);
        view->SetResQtyDecimals(GetResQtyPrecision(precision));
        view->SetPriceDecimals(GetPricePrecision(precision));
        view->SetTotalDecimals(GetTotalPrecision(precision));
    }
    view->ShowItem(Node->Item(), Node);
    // Ownership passes to the popup here; created is empty afterwards and the view lives as long
    // as the form.
    popup->HostEditor(std::move(created));

    const vcl::TRect cell = CellScreenRect(Row, Column);
    // The rectangle passed on is the cell moved down by its own height: a cell from 200 to 220
    // gives 220 to 240 with the same left and right edges. The form is released once ShowAt has
    // returned, so the user's work in it has to take place within that call.
    popup->ShowAt("材设处理", vcl::Rect(cell.Left, cell.Bottom, cell.Right, cell.Bottom + cell.Height()));
}

// Without a usage view Ok is not written, so the caller's initial value decides the outcome. The
// resource relays that follow treat their results in the same way.
void TInstBQ::AddMainResChild(TBQTreeMan*, iodata::TBQItem* Ration, const std::string& Code, double Factor,
                              bool IsMainMaterial, bool& Ok) {
    if (ResUsageForm) ResUsageForm->AddMainResChild(Ration, Code, Factor, IsMainMaterial, Ok);
}

void TInstBQ::AddResToRation(TBQTreeMan*, iodata::TBQItem* Ration, iodata::TBQItem* ResItem,
                             bool IsMainMaterial, bool& Ok) {
    if (ResUsageForm) ResUsageForm->AddResToRation(Ration, ResItem, IsMainMaterial, Ok);
}

void TInstBQ::ResQuantityEdit(TBQTreeMan*, iodata::TBQItem* Ration, const std::string& Code, double Quantity,
                              bool& Ok) {
    if (ResUsageForm) ResUsageForm->ResQuantityEdit(Ration, Code, Quantity, Ok);
}

void TInstBQ::ResPriceEdit(TBQTreeMan*, iodata::TBQItem* Item, const std::string& Code, double Price,
                           bool& Ok) {
    if (ResUsageForm) ResUsageForm->ResPriceEdit(Item, Code, Price, Ok);
}

void TInstBQ::ResCodeEntered(TBQTreeMan*, iodata::TBQItem* Item, const std::string& Code,
                             const iodata::TResourceRec& Res, bool& Ok) {
    if (!ResUsageForm) return;
    // The copy keeps the record stable for the view, even if handling the new code alters the one
    // that Res refers to.
    const iodata::TResourceRec copy = Res;
    ResUsageForm->ResCodeEntered(Item, Code, Ok, copy);
}

// Allow is only passed through: when no view is there to object, the caller's own value stands.
void TInstBQ::BeforeDeleteRes(TBQTreeMan*, iodata::TBQItem* Ration, const std::string& Code, int Kind,
                              bool& Allow) {
    if (ResUsageForm) ResUsageForm->BeforeDeleteRes(Ration, Code, Kind, Allow);
}

void TInstBQ::ResRenamed(iodata::TBQItem* Item, const std::string& Code, const std::string& Name,
                         const std::string& Specification, const std::string& Unit, std::string& NewCode,
                         bool& Ok) {
    if (ResUsageForm) ResUsageForm->ResRenamed(Item, Code, Name, Specification, Unit, NewCode, Ok);
}

// ---- batch-tool and pouring managers

void TInstBQ::ApplyRationAdjust(int AdjustID, const suite::TAdjustFactors& Factors) {
    if (!RationAdjustForm) return;
    const suite::TAdjustFactors copy = Factors;
    // The view identifies adjustments by text, so 12 is passed as "12". CancelRationAdjust
    // converts the number in the same way, which lets it name the same adjustment.
    RationAdjustForm->ApplyAdjust(std::to_string(AdjustID), copy);
}

void TInstBQ::CancelRationAdjust(int AdjustID) {
    if (RationAdjustForm) RationAdjustForm->CancelAdjust(std::to_string(AdjustID));
}

void TInstBQ::RationAdjustRefresh(iodata::TBQItem* Item) {
    if (RationAdjustForm) RationAdjustForm->RefreshBeforeBatch(Item);
}

void TInstBQ::FoldProduction(const std::string& Code, iodata::TBQItem* Pouring, double Factor,
                             const std::string& ResCode, int Flag, double Quantity,
                             const iodata::TRatResRecArray& Resources) {
    if (ResUsageManager)
        ResUsageManager->FoldProduction(Code, Pouring, Factor, ResCode, Flag, Quantity, Resources, 0, 0);
}

// ---- sibling views

void TInstBQ::RelayUsageToResForms(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C,
                                   int& Result) {
    // All views present receive the event, but only one answer is returned: the popup's if it is
    // open, otherwise the main-material view's. If these return 5 and 2, Result is 5, and 2 once
    // the popup has closed. The first view's answer is dropped, and with neither of the other two
    // Result is left alone.
    if (ResUsageForm) ResUsageForm->RelayUsage(A, B, C);
    int main = 0;
    if (MainResUsageForm) main = MainResUsageForm->RelayUsage(A, B, C);
    if (PopupResUsageForm)
        Result = PopupResUsageForm->RelayUsage(A, B, C);
    else if (MainResUsageForm)
        Result = main;
}

void TInstBQ::RebuildJDZZRation(iodata::TIoMemNode* Node, bool Flag) {
    if (!TreeMan) return;
    // A view that names no item means the one the user is on.
    if (!Node) Node = TreeMan->FocusedNode;
    if (!Node) return;
    GuardedCall([&] {
        // Groups the rebuild into one command. Commit is reached only if the rebuild returns
        // normally; an exception leaves the scope uncommitted and is then dealt with by
        // GuardedCall.
        TBQCommandScope cmd(*TreeMan, "浇捣制作定额");
        TreeMan->RebuildJDZZRation(Node, Flag);
        cmd.Commit();
    });
}

} // namespace quantor
