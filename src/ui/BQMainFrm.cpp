/*
 * Builds the bill window, docks its detail forms into the bottom pages and keeps panes, toolbars
 * and modes in step. The constructor creates the controls and binds their events, FormCreate makes
 * the managers and sub-forms, and FormShow applies the saved layout style; the module object then
 * feeds in siblings and modes through setters, which store a value and pass it to whichever
 * helpers exist. Toolbar clicks are told apart by the item's Tag and switch pages whose tabs are
 * hidden. Owned sub-forms are freed in FormDestroy, while views lent by sibling modules are held
 * as plain pointers. The two layout styles share the same controls, so SetStyle must set
 * visibility, alignment and captions for both directions.
 */
#include "ui/BQMainFrm.h"

#include "common/PathUtils.h"
#include "contract/IntfBQ.h"
#include "frame/AppOption.h"
#include "pages/NxPageControl.h"
#include "rtl/FileIO.h"
#include "suite/FeeCalcModule.h"
#include "suite/LibraryModule.h"
#include "suite/OnlineQuoteModule.h"
#include "suite/RationAdjustModule.h"
#include "suite/ResUsageModule.h"
#include "tbx/TBX.h"
#include "tools/BqBlockMan.h"
#include "tree/BQTreeMan.h"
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
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <algorithm>

namespace quantor {

namespace {

constexpr int BookMarkCount = 10;
// Option bits of the two grids, as the window sets them at creation.
constexpr std::uint32_t GridOptions = 0x8D5;
constexpr std::uint32_t GridOptionsEx = 0x8000F43E;
constexpr int GridIndicatorWidth = 25;
// The bottom pane's height when it is first opened.
constexpr int BottomPaneHeight = 320;
// Room the toolbar keeps left of the spacer bevel before the count labels.
constexpr int TopToolbarFixedWidth = 880;
// Width held back from the spacer bevel of the norm-item toolbar; pnlRationResize takes the level
// check box off as well while that shows.
constexpr int RationToolbarFixedWidth = 280;

// These two captions double as the pane's state: btnBQAttrClick compares the button's text with
// AttrOpenCaption to choose between expanding and collapsing, so a caption set elsewhere also
// changes what the next click does.
const char* const AttrOpenCaption = ">>特征描述";
const char* const AttrClosedCaption = "<<特征描述";
// Display text only: btnRatDetailClick decides by the pane's visibility, not by the caption.
const char* const RatDetailOpenCaption = ">>子目信息";
const char* const RatDetailClosedCaption = "<<子目信息";

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

std::string SpecialtyOfPrefix(const std::string& Prefix) {
    static const struct {
        const char* prefix;
        const char* specialty;
    } table[] = {{"AB", "建筑"}, {"BB", "装饰"}, {"CB", "安装"}, {"DB", "市政"},
                 {"EB", "园林"}, {"FB", "公路"}, {"GB", "电力"}};
    // The whole prefix is compared, case included: "AB" gives 建筑, while "ab" or "AB01" falls
    // through to the empty text.
    for (const auto& row : table)
        if (Prefix == row.prefix) return row.specialty;
    return {};
}

std::unique_ptr<TIntfForm> MakeBQMainForm() {
    auto form = std::make_unique<TBQMainForm>();
    // Runs FormCreate through the OnCreate event bound in the constructor. It has to follow
    // construction, because FormCreate docks sub-forms into controls the constructor builds.
    form->AfterConstruction();
    return form;
}

TBQMainForm::TBQMainForm() {
    // The window is both the form and the holder of the component pointers, hence the same object
    // twice. The layout comes first because BindEvents dereferences those pointers.
    BuildBQMainFormLayout(*this, *this);
    BindEvents();
}

TBQMainForm::~TBQMainForm() {
    // FormDestroy runs from here, while the members of this class are still alive for it to
    // release.
    BeforeDestruction();
    // The components go with the base class, after this part of the window: none of their
    // events may reach it any more.
    OnResize.Clear();
    OnShow.Clear();
    pnlRation->OnResize.Clear();
    sptBottom->OnMoved.Clear();
    sptBottom->OnCanResize.Clear();
}

std::string TBQMainForm::DebugMarkerPath() {
    return rtl::JoinPath(common::AppFolder(), "_Debug.Log");
}

void TBQMainForm::BindEvents() {
    OnCreate.Bind(this, &TBQMainForm::FormCreate);
    OnShow.Bind(this, &TBQMainForm::FormShow);
    OnDestroy.Bind(this, &TBQMainForm::FormDestroy);
    OnResize.Bind(this, &TBQMainForm::FormResize);
    pnlRation->OnResize.Bind(this, &TBQMainForm::pnlRationResize);

    btnBQAttr->OnClick.Bind(this, &TBQMainForm::btnBQAttrClick);
    btnRatDetail->OnClick.Bind(this, &TBQMainForm::btnRatDetailClick);
    // One handler serves these eight items; btnInfoClick picks the page from the item's Tag, so a
    // new item needs a Tag that its switch knows.
    for (tbx::TTBXItem* item : {btnResUseage, btnResUseageMain, btnBQConv, btnBQCost, btnBQIncFee, btnRatDesc,
                                btnRatBPrice, btnExpress})
        item->OnClick.Bind(this, &TBQMainForm::btnInfoClick);
    btnRationCalc->OnClick.Bind(this, &TBQMainForm::btnInfo1Click);
    btnRatDesc1->OnClick.Bind(this, &TBQMainForm::btnInfo1Click);
    btnBqOnline->OnClick.Bind(this, &TBQMainForm::btnBqOnlineClick);
    btnBqOnline1->OnClick.Bind(this, &TBQMainForm::btnBqOnlineClick);
    btnNewStyle->OnClick.Bind(this, &TBQMainForm::btnNewStyleClick);
    btnOldStyle->OnClick.Bind(this, &TBQMainForm::btnOldStyleClick);
    sptBottom->OnMoved.Bind(this, &TBQMainForm::sptBottomMoved);
    sptBottom->OnCanResize.Bind(this, &TBQMainForm::sptBottomCanResize);
    btnLocateTo->OnPopup.Bind(this, &TBQMainForm::btnLocateToPopup);
    tlcBQCode->OnGetReferenceColumn.Bind(this, &TBQMainForm::tlcBQCodeGetReferenceColumn);
    tlcBqLockPriceDisplay->OnGetReferenceColumn.Bind(this,
                                                     &TBQMainForm::tlcBqLockPriceDisplayGetReferenceColumn);
    BindCommands();
    // Comes after BindCommands, since an item still without a command at this point is made
    // unavailable.
    MarkUnbuiltItems();
}

TUserOptions* TBQMainForm::UserOptions() const {
    // The cast gives nullptr for a missing module as well as for one of another type, so the style
    // and font-size calls that take this result can be handed nullptr.
    auto* module = dynamic_cast<TIntfBaseMod*>(Module);
    return module ? module->UserOptions : nullptr;
}

void TBQMainForm::DockInto(vcl::TControl* Form, vcl::TWinControl* Host) {
    if (!Form || !Host) return;
    Form->ManualDock(Host);
    Form->SetAlign(vcl::alClient);
    Form->Show();
}

void TBQMainForm::UnDockFrom(vcl::TControl* Form, vcl::TWinControl* Page) {
    // An empty page means the view is no longer docked here, and it is left untouched.
    if (!Form || !Page || Page->ControlCount() == 0) return;
    Form->Hide();
    Form->ManualDock(nullptr);
    // Takes the view out of this window's control tree, so that it does not go down with the page:
    // it belongs to the sibling module.
    Form->SetParent(nullptr);
}

std::vector<TBlockMan*> TBQMainForm::BlockMans() const {
    // Before FormCreate and after FormDestroy the list is empty, which lets the setters loop over
    // it without testing each manager.
    std::vector<TBlockMan*> result;
    for (TBlockMan* man :
         {static_cast<TBlockMan*>(BlockMan.get()), static_cast<TBlockMan*>(BqSchemeMan.get()),
          static_cast<TBlockMan*>(BranchSchemeMan.get()), static_cast<TBlockMan*>(PriceCopyMan.get())})
        if (man) result.push_back(man);
    return result;
}

// ---- what the window asks of the tree manager
// The tree manager is reached through these few calls only; without one they answer the
// neutral values (no filled tree, no code prefix).

bool TBQMainForm::TreeFilled() const {
    return TreeMan && TreeMan->Filled;
}

void TBQMainForm::TreeSetSingleList(bool Value) {
    if (TreeMan) TreeMan->SetSingleList(Value);
}

std::string TBQMainForm::TreeCodePrefix() const {
    std::string prefix;
    // The handler fills prefix by reference; with no tree manager or no handler it stays empty,
    // and the specialty is then empty too.
    if (TreeMan && TreeMan->OnGetCodePrefix.Assigned()) TreeMan->OnGetCodePrefix(TreeMan, prefix);
    return prefix;
}

std::uint8_t TBQMainForm::TreeTenderState() const {
    // This is the tree manager's own state, read separately from the window's TenderState member;
    // 0 stands for a missing manager.
    return TreeMan ? static_cast<std::uint8_t>(TreeMan->TenderState) : 0;
}

// ---- life cycle

void TBQMainForm::FormCreate(vcl::TComponent*) {
    TreeMan = nullptr;
    SheetChanged = false;
    OnlineQuoteModule = nullptr;
    OnlineQuoteControl.reset();
    QuoteCancelled = false;
    // The marker file is looked for once, here; creating or removing it later has no effect on an
    // open window. The flag decides whether the read-only and collect columns show, here and in
    // SetupArchColumns.
    DebugMode = rtl::FileExists(DebugMarkerPath());

    BlockMan = std::make_unique<TBlockMan>(0);
    BqSchemeMan = std::make_unique<TBlockManForPrice>(0);
    BranchSchemeMan = std::make_unique<TBlockManForPrice>(0);
    PriceCopyMan = std::make_unique<TBlockManForPrice>(0);
    BookMarks = std::make_unique<TBQBookMarks>(BookMarkCount);
    BookMarks->GUITree = tlBQ;
    BookMarks->BookMarkMenu = mnuBookMark;
    BookMarks->GotoBookMarkMenu = btnGotoBookmark;
    BookMarks->SetupBookMarkMenu = btnSetBookmark;
    BookMarks->ClearBookMarksItem = ItemClearBookMarks;
    BookMarks->DelBookMarkItem = ItemDelBookMark;
    BookMarks->BuildBookMarkMenus();
    // Hands over the ID known so far; SetModuleID passes on a later one.
    BookMarks->ModuleID = ModuleID;
    EditMan = std::make_unique<TBqEditMan>();
    EditMan->SetEditControl(edtExpress);
    EditMan->SetApplyButton(btnApplyExpress);
    EditMan->SetCancelButton(btnCancelExpress);
    EditMan->OnChanged.Bind(this, &TBQMainForm::EditManChanged);
    EditMan->TenderState = TenderState;

    // From here on the window's own sub-forms are made, bound and docked one by one. They are
    // created without a tree manager; SetTreeMan supplies it to the forms that take one.
    AttrForm = std::make_unique<TBQAttrForm>();
    AttrForm->OnAttrChanged.Bind(this, &TBQMainForm::AttrChanged);
    DockInto(AttrForm.get(), pnlAttr);
    QtyExpressForm = std::make_unique<TBQQtyExpressForm>();
    QtyExpressForm->OnExpressChanged.Bind(this, &TBQMainForm::QuantitySheetChanged);
    DockInto(QtyExpressForm.get(), tsExpress);
    AddiFeeForm = std::make_unique<TBQAddiFeeForm>();
    AddiFeeForm->OnFeesChanged.Bind(this, &TBQMainForm::AddiFeesChanged);
    // Tag holds the form's page index within pgcRatDetail, the numbering ShowDetailPage uses. The
    // sibling views get theirs in the same way when they are docked.
    AddiFeeForm->Tag = tsBQIncFee->PageIndex();
    AddiFeeForm->OnEditBracket.Bind(this, &TBQMainForm::DoDetailUndo);
    DockInto(AddiFeeForm.get(), tsBQIncFee);
    LabMatForm = std::make_unique<TBQLabMatForm>();
    DockInto(LabMatForm.get(), tsLabMat);
    RatBasePriceForm = std::make_unique<TBQRatBPriceForm>();
    DockInto(RatBasePriceForm.get(), tsRatBPrice);
    CalcResultForm = std::make_unique<TBqCalcResultForm>();
    DockInto(CalcResultForm.get(), tsCalcResult);

    // With the tabs hidden, pages change only through code such as the toolbar handlers or
    // SelectPages.
    pgcBottom->SetShowTabs(false);
    pgcRation->SetShowTabs(false);
    pgcRatDetail->SetShowTabs(false);
    pgcRation->SetActivePageIndex(0);
    pgcRatDetail->SetActivePageIndex(0);
    pnlAttr->Show();
    sptAttr->Show();
    // The pane and its splitter are shown first and then collapsed, because btnBQAttrClick merely
    // expands or collapses the splitter and does not make either of them visible.
    sptAttr->Collapse();
    {
        // The lock is held by this local until the block ends, so the bill grid takes the whole
        // group of settings under one update.
        auto update = tlBQ->LockUpdate();
        tlBQ->HideSelection = false;
        tlBQ->HideFocusRect = true;
        tlBQ->IndicatorWidth = GridIndicatorWidth;
        tlBQ->Options = GridOptions;
        tlBQ->OptionsEx = GridOptionsEx;
        // The lower list copies the bill grid's settings, so these lines must stay after the
        // assignments to tlBQ.
        tlRation->Options = tlBQ->Options;
        tlRation->OptionsEx = tlBQ->OptionsEx;
        tlRation->HideSelection = tlBQ->HideSelection;
        tlRation->HideFocusRect = tlBQ->HideFocusRect;
    }
    tlcBQReadOnly->SetVisible(DebugMode);
    tlcBQCollect->SetVisible(DebugMode);

    // The fee page stays unavailable until SetAddiFeeVisible(true) shows its tab and its toolbar
    // item together.
    tsBQIncFee->SetTabVisible(false);
    tlBQSumType->SetVisible(false);
    tlRationSumType->SetVisible(false);
}

void TBQMainForm::FormShow(vcl::TComponent*) {
    // The height is set before the collapse so that the pane has a size to reopen to.
    pnlBottom->SetHeight(BottomPaneHeight);
    sptBottom->Collapse();
    // The specialty needs the tree manager, which FormCreate clears, so this waits for the show.
    // Prefix "CB" gives 安装 and hides the column; "AB" gives 建筑 and leaves it; without a tree
    // manager the text is empty and the column is left as well.
    std::string specialty;
    GetSpecialty(specialty);
    if (Contains(specialty, "安装") || Contains(specialty, "市政") || Contains(specialty, "园林"))
        tlcBQDecFlag->SetVisible(false);
    SetStyle(GetGUIStyle(UserOptions(), ModuleID));
}

void TBQMainForm::FormDestroy(vcl::TComponent*) {
    // The helpers go first, while the grids, menus and edit controls handed to them in FormCreate
    // still exist.
    BookMarks.reset();
    EditMan.reset();
    BlockMan.reset();
    BqSchemeMan.reset();
    BranchSchemeMan.reset();
    PriceCopyMan.reset();

    AttrForm.reset();
    QtyExpressForm.reset();
    AddiFeeForm.reset();
    LabMatForm.reset();
    RatBasePriceForm.reset();
    CalcResultForm.reset();
    OnlineQuoteControl.reset();

    if (RationAdjustForm) UnDockFrom(RationAdjustForm, tsBQConv);
    if (FeeForm) UnDockFrom(FeeForm, tsBQCost);
}

void TBQMainForm::FormResize(vcl::TComponent*) {
    // The bevel takes the width left over, which pushes the count labels to the right: at a window
    // width of 1200 it gets 320, and at 800 it gets 0 instead of a negative width.
    if (bvlTop) bvlTop->SetWidth(std::max(0, Width() - TopToolbarFixedWidth));
    if (NewStyle && pnlRatDetail && pnlDetail) {
        const int half = pnlDetail->Width() / 2;
        // Only widens, and only past a tolerance of 15. With pnlDetail 1000 wide, half is 500: a
        // detail pane of 480 becomes 500, while 490, or one dragged wider than half, is kept.
        if (pnlRatDetail->Width() < half - 15) pnlRatDetail->SetWidth(half);
    }
}

void TBQMainForm::pnlRationResize(vcl::TComponent*) {
    // For a panel 700 wide this leaves 420, or 320 when a level check box of width 100 is showing;
    // a narrow panel ends at 0.
    int width = pnlRation->Width() - RationToolbarFixedWidth;
    if (ckbRationLev->Visible()) width -= ckbRationLev->Width();
    bvlRation->SetWidth(std::max(0, width));
}

// ---- setters

void TBQMainForm::SetModuleID(int ID) {
    // The ID also selects which saved layout style and font size are read and written, so it
    // should be set before the window is shown.
    ModuleID = ID;
    for (TBlockMan* man : BlockMans())
        man->SetModuleID(ID);
    if (BookMarks) BookMarks->ModuleID = ID;
}

void TBQMainForm::SetTreeMan(TBQTreeMan* Value) {
    TreeMan = Value;
    if (AttrForm) AttrForm->SetTreeMan(Value);
    if (QtyExpressForm) QtyExpressForm->SetTreeMan(Value);
    if (BlockMan) BlockMan->SetTreeMan(Value);
    // Pasted norm items that came with child rows get their main-material rows in step.
    if (BlockMan && Value)
        BlockMan->OnRationsPasted.Set(
            [Value](const rtl::TStringList& IDs, int) { Value->SyncMainResByIDs(IDs); }, Value);
    // Every bill item and norm item of a block is offered to the module object's library
    // permission before the paste.
    if (BlockMan && Value)
        BlockMan->OnCheckItems.Set(
            [Value](bool IsRation, bool& Allowed, const std::string& LibCode) {
                // Without an owner the caller's value of Allowed stands unchanged.
                if (Value->Owner) Value->Owner->CanAddLibraryItem(IsRation, Allowed, LibCode);
            },
            Value);
}

void TBQMainForm::SetProjectModule(iodata::TIoModule* Module) {
    if (Module == ProjectModule) return;
    ProjectModule = Module;
    if (BookMarks) BookMarks->SetProjectModule(Module);
}

void TBQMainForm::SetLibraryModule(suite::TLibraryModule* Module) {
    if (Module == LibraryModule) return;
    LibraryModule = Module;
    // Runs on a real change only, nullptr included. The pickers' events are bound later, in
    // RefreshLayout, since that also needs the tree manager.
    FetchLibraryPopups();
}

void TBQMainForm::SetSchemeModule(suite::TPricingSchemeModule* Module) {
    if (Module != PricingSchemeModule) PricingSchemeModule = Module;
}

void TBQMainForm::SetResSumModule(suite::TResSumModule* Module) {
    ResSumModule = Module;
    for (TBlockMan* man : BlockMans())
        man->SetResSumModule(Module);
}

void TBQMainForm::SetFeeModule(suite::TFeeCalcModule* Module) {
    FeeCalcModule = Module;
}

void TBQMainForm::DockResUsageForm(suite::TResUsageView* Form) {
    ResUsageForm = Form;
    // nullptr is stored and ends the call; the other docking setters below follow the same
    // pattern.
    if (!Form) return;
    DockInto(Form, tsResUseage);
    Form->Tag = tsResUseage->PageIndex();
    Form->OnDetailUndo.Bind(this, &TBQMainForm::DoDetailUndo);
}

void TBQMainForm::DockMainResUsageForm(suite::TResUsageView* Form) {
    MainResUsageForm = Form;
    if (!Form) return;
    DockInto(Form, tsResUseageMain);
    Form->Tag = tsResUseageMain->PageIndex();
    Form->OnDetailUndo.Bind(this, &TBQMainForm::DoDetailUndo);
}

void TBQMainForm::DockRationAdjustForm(suite::TRationAdjustView* Form) {
    RationAdjustForm = Form;
    if (!Form) return;
    DockInto(Form, tsBQConv);
    Form->Tag = tsBQConv->PageIndex();
    Form->OnDetailUndo.Bind(this, &TBQMainForm::DoDetailUndo);
}

void TBQMainForm::DockFeeForm(suite::TFeeView* Form) {
    FeeForm = Form;
    if (!Form) return;
    DockInto(Form, tsBQCost);
    Form->Tag = tsBQCost->PageIndex();
    Form->OnRecalcRequest.Bind(this, &TBQMainForm::FeeRecalcRequested);
}

void TBQMainForm::SetOnlineQuoteModule(suite::TOnlineQuoteModule* Module) {
    if (Module == OnlineQuoteModule) return;
    OnlineQuoteModule = Module;
    if (!Module) return;
    // The previous control is destroyed before its successor is requested, so two never exist side
    // by side.
    OnlineQuoteControl.reset();
    OnlineQuoteControl = Module->CreateQuoteForm();
    // When the module supplies no control it stays stored, but the two quotation buttons keep
    // their present visibility.
    if (!OnlineQuoteControl) return;
    OnlineQuoteControl->OnApplyQuote.Bind(this, &TBQMainForm::ApplyOnlineQuote);
    OnlineQuoteControl->OnApplyToAll.Bind(this, &TBQMainForm::ApplyOnlineQuoteToAll);
    OnlineQuoteControl->OnCancel.Bind(this, &TBQMainForm::CancelOnlineQuote);
    DockInto(OnlineQuoteControl.get(), tsBqOnline);
    // SetStyle(true) hides both buttons again, so their final state depends on which call comes
    // last.
    btnBqOnline->SetVisible(true);
    btnBqOnline1->SetVisible(true);
}

// Mode 1 is the norm method and 0 the bill method. The view-to and scheme items go with 0 and the
// merge item with 1; the block managers and the characteristics form receive the same value.
void TBQMainForm::SetPricingMode(std::uint8_t Mode) {
    PricingMode = Mode;
    SetCaption(Mode == 1 ? "定额法" : "清单法");
    btnViewToBq->SetVisible(Mode == 0);
    btnViewToContent->SetVisible(Mode == 0);
    btnUnite->SetVisible(Mode == 1);
    btnSaveBQScheme->SetEnabled(Mode == 0);
    btnReadBQScheme->SetEnabled(Mode == 0);
    for (TBlockMan* man : BlockMans())
        man->PricingMode = Mode;
    if (AttrForm) AttrForm->SetPricingMode(Mode);
}

void TBQMainForm::SetTenderState(std::uint8_t State) {
    // Kept in the window too, because FormCreate passes it to the formula bar's manager and
    // btnBqOnlineClick consults it when it moves the quotation control.
    TenderState = State;
    if (EditMan) EditMan->TenderState = State;
    if (QtyExpressForm) QtyExpressForm->SetTenderState(State);
    if (BlockMan) BlockMan->TenderState = State;
    if (AttrForm) AttrForm->SetTenderState(State);
    if (OnlineQuoteControl) OnlineQuoteControl->SetQuoteEnabled(State != 1);
    // Announces the moves for the bill grid, not for the lower list, as the new state may change
    // what is permitted.
    NotifyMoveState(false);
}

void TBQMainForm::SetAddiFeeVisible(bool Value) {
    btnBQIncFee->SetVisible(Value);
    tsBQIncFee->SetTabVisible(Value);
    AddiFeeVisible = Value;
}

void TBQMainForm::SetMainResItemsVisible(bool Value) {
    btnAddMainRes->SetVisible(Value);
    btnAddMainDevice->SetVisible(Value);
}

void TBQMainForm::SetupArchColumns() {
    for (treelist::TdxTreeListColumn* column :
         {static_cast<treelist::TdxTreeListColumn*>(tlcBqAttrstr),
          static_cast<treelist::TdxTreeListColumn*>(tlcBQDecFlag),
          static_cast<treelist::TdxTreeListColumn*>(tlcRationAttrStr),
          static_cast<treelist::TdxTreeListColumn*>(tlcRationDecFlag), tlcRationCodeSeq,
          static_cast<treelist::TdxTreeListColumn*>(tlcRationPosKind)})
        column->SetVisible(false);
    tlcRationCollect->SetVisible(DebugMode);
    tlcRationReadOnly->SetVisible(DebugMode);
}

void TBQMainForm::StepFontSize(int Delta) {
    const int size = tlBQ->Font.Size + Delta;
    // A step beyond the bounds is dropped, not clamped: from 63 a Delta of 2 gives 65 and the size
    // stays 63.
    if (size >= MinGridFontSize && size <= MaxGridFontSize) SetFontSize(size);
}

void TBQMainForm::SetFontSize(int Size) {
    tlBQ->Font.Size = Size;
    // Each column carries its own font, so setting the grid's alone is not enough. This method
    // checks no bounds; StepFontSize does that for its callers.
    for (int i = 0; i < tlBQ->ColumnCount(); ++i)
        tlBQ->Columns(i)->Font.Size = Size;
    tlBQ->Invalidate();
    SaveFontSize(UserOptions(), ModuleID, Size);
    if (AttrForm) AttrForm->SetFontSize(Size);
}

void TBQMainForm::RefreshLayout() {
    // One pixel up and one down leaves the height unchanged but makes the pane go through two size
    // changes, so its contents are laid out afresh.
    pnlBottom->SetHeight(pnlBottom->Height() + 1);
    pnlBottom->SetHeight(pnlBottom->Height() - 1);
    if (LibraryModule && TreeMan) BindPickerEvents();
    UpdateMoveState();
}

void TBQMainForm::OpenBottomPane() {
    // A height under 10 counts as collapsed. In the old style the call does nothing.
    if (NewStyle && pnlBottom->Height() < 10) sptBottom->Expand();
}

// ---- style, pages and panes

void TBQMainForm::SetStyle(bool Value) {
    // Set before anything else, because the size changes below can reach FormResize and the tree
    // call further down reads it.
    NewStyle = Value;
    if (Value) {
        pnlRation->Show();
        sptRatDetail->Show();
        pnlRatDetail->SetAlign(vcl::alRight);
        btnRatDesc->SetVisible(false);
        btnNewStyle->SetChecked(true);
        btnBqOnline->SetVisible(false);
        btnBqOnline1->SetVisible(false);
        btnRatDetail->SetCaption(RatDetailClosedCaption);
        // The new style starts with the detail pane closed. Width 0 also tells btnRatDetailClick
        // to give it half of the available room at the first opening, unless FormResize has
        // widened it by then.
        pnlRatDetail->SetWidth(0);
        pnlRatDetail->Hide();
        // Aligned controls are ordered by position, so the splitter is placed just past the right
        // edge of the list.
        sptRatDetail->SetLeft(pnlRation->Left() + pnlRation->Width() + 1);
        sptRatDetail->Hide();
        sptRatDetail->SetOpened(false);
    } else {
        pnlRation->Hide();
        sptRatDetail->Hide();
        pnlRatDetail->Show();
        pnlRatDetail->SetAlign(vcl::alClient);
        btnRatDesc->SetVisible(true);
        btnOldStyle->SetChecked(true);
    }
    // The old style hides the lower list and asks for a single list in the tree; the new style
    // asks for the opposite. An unfilled tree is not told.
    if (TreeMan && TreeFilled()) TreeSetSingleList(!NewStyle);
    pnlBottom->Repaint();
    // The focused row has not changed, so the event is raised by hand, with no previous row, to
    // let its handlers bring the rearranged panes up to date.
    if (tlBQ->OnChangeNode.Assigned()) tlBQ->OnChangeNode(tlBQ, nullptr, tlBQ->FocusedNode());
}

bool TBQMainForm::SelectPages(int Bottom, int Detail) {
    // Tested before either control is touched, so a false result leaves both pages as they were. A
    // Detail of -1 changes the bottom page and keeps the detail page.
    if (Bottom < 0 || Bottom >= pgcBottom->PageCount()) return false;
    pgcBottom->SetActivePageIndex(Bottom);
    if (Detail >= 0 && Detail < pgcRatDetail->PageCount()) pgcRatDetail->SetActivePageIndex(Detail);
    return true;
}

void TBQMainForm::GetSpecialty(std::string& Text) const {
    Text.clear();
    if (!TreeMan) return;
    Text = SpecialtyOfPrefix(TreeCodePrefix());
}

void TBQMainForm::btnBQAttrClick(vcl::TComponent*) {
    if (btnBQAttr->Caption() != AttrOpenCaption) {
        btnBQAttr->SetCaption(AttrOpenCaption);
        sptAttr->Expand();
    } else {
        btnBQAttr->SetCaption(AttrClosedCaption);
        sptAttr->Collapse();
    }
}

void TBQMainForm::btnRatDetailClick(vcl::TComponent*) {
    const bool show = !pnlRatDetail->Visible();
    pnlRatDetail->SetVisible(show);
    sptRatDetail->SetVisible(show);
    if (show) {
        // A width the pane already has is kept; a pane at 0 gets half, such as 450 of 900. This
        // precedes the splitter's placement, which relies on the pane's left edge.
        if (pnlRatDetail->Width() <= 0) pnlRatDetail->SetWidth(pnlDetail->Width() / 2);
        btnRatDetail->SetCaption(RatDetailOpenCaption);
        sptRatDetail->SetLeft(pnlRatDetail->Left() - sptRatDetail->Width());
    } else {
        btnRatDetail->SetCaption(RatDetailClosedCaption);
        pnlRation->SetAlign(vcl::alClient);
    }
}

void TBQMainForm::btnInfoClick(vcl::TComponent* Sender) {
    auto* item = dynamic_cast<tbx::TTBCustomItem*>(Sender);
    if (!item) return;
    pages::TNxTabSheet* page = nullptr;
    // Tag 5 has no page and, like any unknown value, returns before the item is checked, so the
    // checked item and the visible page stay matched.
    switch (item->Tag) {
    case 0:
        page = tsResUseage;
        break;
    case 1:
        page = tsResUseageMain;
        break;
    case 2:
        page = tsBQConv;
        break;
    case 3:
        page = tsBQCost;
        break;
    case 4:
        page = tsBQIncFee;
        break;
    case 6:
        page = tsRatDesc;
        break;
    case 7:
        page = tsRatBPrice;
        break;
    case 8:
        page = tsCalcResult;
        break;
    case 9:
        page = tsExpress;
        break;
    default:
        return;
    }
    item->SetChecked(true);
    pgcRatDetail->SetActivePage(page);
}

void TBQMainForm::btnInfo1Click(vcl::TComponent* Sender) {
    auto* item = dynamic_cast<tbx::TTBCustomItem*>(Sender);
    if (!item) return;
    // Tag 1 works as a switch for the description pane, turning its check mark over at each click;
    // Tag 0 just stays checked and brings up the list page.
    if (item->Tag == 1)
        item->SetChecked(!item->Checked());
    else if (item->Tag == 0)
        item->SetChecked(true);
    pgcRation->SetActivePage(tsRation);
    if (item->Tag != 1) return;
    if (item->Checked()) {
        pnlRatDesc->Show();
        sptRatDesc->Show();
        // Puts the splitter directly above the pane: a pane at 400 and a splitter 5 high give 395.
        sptRatDesc->SetTop(pnlRatDesc->Top() - sptRatDesc->Height());
    } else {
        pnlRatDesc->Hide();
        sptRatDesc->Hide();
    }
}

void TBQMainForm::btnBqOnlineClick(vcl::TComponent* Sender) {
    auto* item = dynamic_cast<tbx::TTBCustomItem*>(Sender);
    if (!item) return;
    item->SetChecked(true);
    pages::TNxTabSheet* page = nullptr;
    if (item->Tag == 0) {
        page = tsBqOnline1;
        pgcRation->SetActivePage(page);
    } else {
        page = tsBqOnline;
        pgcRatDetail->SetActivePage(page);
    }
    // One quotation control serves both pages and moves to the page being opened; if it is already
    // there, docking is skipped. Tender state 1 leaves it disabled after the move.
    if (OnlineQuoteControl && OnlineQuoteControl->Parent() != page) {
        OnlineQuoteControl->SetQuoteEnabled(TenderState != 1);
        DockInto(OnlineQuoteControl.get(), page);
    }
}

void TBQMainForm::btnNewStyleClick(vcl::TComponent*) {
    SetStyle(true);
    // Stored under the module ID, from where FormShow restores the style the next time.
    SaveGUIStyle(UserOptions(), ModuleID, true);
    btnNewStyle->SetChecked(true);
}

void TBQMainForm::btnOldStyleClick(vcl::TComponent*) {
    SetStyle(false);
    SaveGUIStyle(UserOptions(), ModuleID, false);
    btnOldStyle->SetChecked(true);
}

void TBQMainForm::sptBottomMoved(vcl::TComponent*) {
    auto* module = dynamic_cast<TIntfBQ*>(Module);
    if (!module || !module->OnBottomHeightChanged.Assigned()) return;
    // Reports the splitter and the pane together, so a splitter 6 high over a pane of 320 gives
    // 326. Nothing is sent when the module is of another type or has no listener.
    module->OnBottomHeightChanged(this, sptBottom->GetHeight() + pnlBottom->Height());
}

void TBQMainForm::sptBottomCanResize(vcl::TComponent*, int&, bool& Accept) {
    // Tender state 1 refuses the drag. Without a tree manager the state reads 0 and resizing is
    // allowed.
    Accept = TreeTenderState() != 1;
}

// ---- events of the quotation control

// ApplyOnlineQuote and ApplyOnlineQuoteToAll: BQMainFrmScheme.cpp.

void TBQMainForm::CancelOnlineQuote(vcl::TComponent*) {
    // Raises a flag and stops nothing by itself; other code reads it through GetQuoteCancelled,
    // and FormCreate starts it as false.
    QuoteCancelled = true;
}

} // namespace quantor
