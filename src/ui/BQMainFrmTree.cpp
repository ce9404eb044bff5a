// The main window's side of loading the bill and of every focus change: the counts, the
// locate menu, the fee-method columns, the detail pages, the status line, the move state and
// the small events of the docked sub-forms.
#include "common/Dialogs.h"
#include "contract/IntfBQ.h"
#include "frame/AppFuncs.h"
#include "frame/AppOption.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "iodata/IoUndo.h"
#include "pages/NxPageControl.h"
#include "rtl/Convert.h"
#include "rtl/StringList.h"
#include "suite/FeeCalcModule.h"
#include "suite/LibraryModule.h"
#include "suite/PricingSchemeModule.h"
#include "tbx/TBX.h"
#include "tools/BqBlockMan.h"
#include "tree/BQCodeRules.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQUndos.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/BQAddiFeeFrm.h"
#include "ui/BQAttrFrm.h"
#include "ui/BQBookMarks.h"
#include "ui/BQMainFrm.h"
#include "ui/BQQtyExpressFrm.h"
#include "ui/BQRatBPriceFrm.h"
#include "ui/BqCalcResultFrm.h"
#include "ui/BqEditMan.h"
#include "ui/ColumnDlg.h"
#include "ui/KvSplitter.h"
#include "vcl/StdCtrls.h"

#include <iterator>

namespace quantor {

namespace {

// Page indexes of pgcRatDetail.
enum TDetailPage {
    // UpdateDetailPages compares these values with ActivePageIndex, so inserting or moving a page
    // in the control needs the same change here. ShowDetailPage relies on the first five standing
    // in the order of its buttons.
    dpResUsage = 0,
    dpMainRes = 1,
    dpConv = 2,
    dpCost = 3,
    dpIncFee = 4,
    dpRatDesc = 5,
    dpRatBPrice = 6,
    dpCalcResult = 7,
    dpExpress = 8,
    dpOnline = 9,
};

// Drops the top bit of a kind before it is compared: 0x83 & 0x7F gives 3.
constexpr int KindMask = 0x7F;
// A SubType, not a kind. UpdateDetailPages tests it before looking at the kind.
constexpr int FeeItemSubType = 20;

// Null both for a row without a node and for a node without an item, so callers need only one
// check.
iodata::TBQItem* ItemOfRow(const treelist::TdxTreeListNode* Row) {
    iodata::TIoMemNode* node = NodeOfRow(Row);
    return node ? node->Item() : nullptr;
}

// Three fixed decimals, so 12.5 shows as 12.500. The status line uses this for everything but norm
// items, which go through N.
std::string F(double X) {
    return rtl::Format("%.3f", X);
}

std::string N(double X) {
    return FormatNumber(2, false, X);
}

bool PageIn(int Page, std::initializer_list<int> Pages) {
    for (int p : Pages)
        if (p == Page) return true;
    return false;
}

} // namespace

// ---- loading

bool TBQMainForm::LoadTree() {
    // Column settings are loaded before the grids are filled; without a tree manager, mode 0
    // stands in.
    LoadColumnSettings(ModuleID, tlBQ, tlRation, TreeMan ? static_cast<int>(TreeMan->PricingMode) : 0);
    if (TreeMan) TreeMan->OnAttrTextEdited = [this](TBQTreeMan*) { RefreshAttrTexts(); };

    for (treelist::TdxTreeListButtonColumn* column : {tlcBqBase, tlcRationBase}) {
        column->Buttons.clear();
        column->ButtonStyle = treelist::TShowButtonStyle::sbDefault;
    }
    tlcBQCodeBranch->ButtonStyle = treelist::TShowButtonStyle::sbAlways;

    // Comes before FillTree, so that the sync event and the bookmark codes are in place while the
    // rows are being made.
    if (TreeMan && BookMarks) {
        BookMarks->TreeMan = TreeMan;
        BookMarks->LoadBookMarks();
        TreeMan->OnMarkedNodeSync.Bind(BookMarks.get(), &TBQBookMarks::BindBookMarkNode);
        TreeMan->SetBookMarkIDs(BookMarks->GetBookMarkCodes());
    }

    bool result = false;
    if (TreeMan) {
        // The grids are filled in the layout the window shows: the style its OnShow would
        // apply, applied first, so that showing rebuilds nothing. A shown window keeps the
        // style it has.
        if (!Visible()) SetStyle(GetGUIStyle(UserOptions(), ModuleID));
        // NewStyle is read after SetStyle, because applying the style can change it.
        TreeMan->SetSingleList(!NewStyle);
        result = TreeMan->FillTree();
    }
    // These steps read the filled rows and the loaded project. After a failed fill the menu,
    // counts and fee lists stay as they were.
    if (result) {
        BuildLocateMenu();
        UpdateCounts();
        RefreshCostSysColumns();
        if (AttrForm) AttrForm->ProjectModule = ProjectModule;
    }
    // Done even when the fill failed, so no manager keeps a former tree manager or project.
    for (TBlockMan* man : BlockMans()) {
        man->UserOptions = UserOptions();
        man->SetTreeMan(TreeMan);
        man->ProjectModule = ProjectModule;
        // A pasted block or an applied scheme brings only items of libraries the host allows.
        TBQTreeMan* treeMan = TreeMan;
        // The handler keeps its own copy of the tree manager's pointer, so this wiring has to run
        // again when TreeMan is replaced. If the host assigned no query, Allowed keeps the value
        // the block manager passed in.
        man->OnCheckItems.Set(
            [treeMan](bool IsRation, bool& Allowed, const std::string& Code) {
                if (treeMan && treeMan->OnQueryAllowAdd.Assigned())
                    treeMan->OnQueryAllowAdd(IsRation ? 1 : 0, Allowed, Code);
            },
            this);
    }
    return result;
}

void TBQMainForm::UpdateCounts() {
    if (!TreeMan) return;
    lbBillCount->SetCaption("清单：" + std::to_string(TreeMan->BQCount));
    lbRationCount->SetCaption("定额: " + std::to_string(TreeMan->RationCount));
}

// ---- locate menu

void TBQMainForm::SetLocateItem(int Index, treelist::TdxTreeListNode* Row) {
    // An existing entry is reused and a new one is added only where there is none. Since adding
    // appends, callers must go upwards from 0 without gaps.
    tbx::TTBCustomItem* item = btnLocateTo->Items(Index);
    if (!item) {
        item = btnLocateTo->AddNew<tbx::TTBXItem>();
        item->OnClick.Bind(this, &TBQMainForm::LocateItemClick);
    }
    item->SetCaption(Row->Strings(tlcBQName->Index()));
    item->SetBold(true);
    // The Tag is the index into LocateRows and LocateIDs, which must keep the same length and
    // order as the menu.
    item->Tag = Index;
    if (static_cast<int>(LocateRows.size()) <= Index) LocateRows.resize(static_cast<std::size_t>(Index) + 1);
    LocateRows[static_cast<std::size_t>(Index)] = treelist::TNodeRef(Row);
    if (static_cast<int>(LocateIDs.size()) <= Index) LocateIDs.resize(static_cast<std::size_t>(Index) + 1);
    const auto* node = static_cast<const iodata::TIoMemNode*>(Row->Data());
    // Kept beside the row reference so that LocateRowOf can find the division again once its row
    // has been made anew.
    LocateIDs[static_cast<std::size_t>(Index)] = node ? node->ID() : std::string();
}

// Turns a menu entry's Tag into its row. The stored row is used only while it still carries the
// stored ID; otherwise the grid is searched for that ID and the find is remembered. A Tag past the
// end, or an empty ID whose row has gone, gives null.
treelist::TdxTreeListNode* TBQMainForm::LocateRowOf(std::size_t Tag) {
    const std::string id = Tag < LocateIDs.size() ? LocateIDs[Tag] : std::string();
    treelist::TdxTreeListNode* row = Tag < LocateRows.size() ? LocateRows[Tag].Get() : nullptr;
    const auto* node = row ? static_cast<const iodata::TIoMemNode*>(row->Data()) : nullptr;
    if (node && (id.empty() || node->ID() == id)) return row;
    if (id.empty()) return nullptr;
    // The row was made again (a fill, a drag): the division is found by its ID.
    for (row = tlBQ->Count() > 0 ? tlBQ->Items(0) : nullptr; row; row = row->GetNext())
        if (const auto* n = static_cast<const iodata::TIoMemNode*>(row->Data()); n && n->ID() == id) {
            // A non-empty ID shows that Tag lies within LocateIDs, and LocateRows is as long.
            LocateRows[Tag] = treelist::TNodeRef(row);
            return row;
        }
    return nullptr;
}

// Lists only the root's direct children, whatever their kind, whereas RebuildLocateMenu takes
// divisions from every level. An empty grid or a root without children leaves the old menu
// standing.
void TBQMainForm::BuildLocateMenu() {
    if (tlBQ->Count() == 0) return;
    treelist::TdxTreeListNode* root = tlBQ->Items(0);
    if (!root->HasChildren()) return;
    btnLocateTo->Clear();
    LocateRows.clear();
    LocateIDs.clear();
    int index = 0;
    for (int i = 0; i < root->Count(); ++i) {
        treelist::TdxTreeListNode* row = root->Items(i);
        // The index moves on only for rows with a node, so the entries have no gaps: of three
        // children with the middle one lacking data, the others get 0 and 1.
        if (row->Data()) SetLocateItem(index++, row);
    }
}

// Runs each time the menu opens and gathers the divisions of all levels in grid order, then fits
// the existing entries to them instead of clearing the menu.
void TBQMainForm::RebuildLocateMenu() {
    std::vector<treelist::TdxTreeListNode*> rows;
    for (treelist::TdxTreeListNode* row = tlBQ->Count() > 0 ? tlBQ->Items(0) : nullptr; row;
         row = row->GetNext()) {
        const iodata::TBQItem* item = ItemOfRow(row);
        const int kind = item ? (item->Kind & KindMask) : -1;
        if (kind == ikBranch || kind == ikSubBranch) rows.push_back(row);
    }
    // Surplus entries go from the end, so the rest keep their positions: with 5 entries and 3
    // rows, 4 goes first and then 3.
    while (btnLocateTo->Count() > static_cast<int>(rows.size()))
        btnLocateTo->Delete(btnLocateTo->Count() - 1);
    LocateRows.resize(rows.size());
    LocateIDs.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        SetLocateItem(static_cast<int>(i), rows[i]);
}

void TBQMainForm::RefreshLocateCaptions() {
    if (PricingMode == 1) return;
    for (int i = 0; i < btnLocateTo->Count(); ++i) {
        tbx::TTBCustomItem* item = btnLocateTo->Items(i);
        treelist::TdxTreeListNode* row = LocateRowOf(static_cast<std::size_t>(item->Tag));
        // An entry whose division is no longer found keeps its last caption.
        if (row) item->SetCaption(row->Strings(tlcBQName->Index()));
    }
}

void TBQMainForm::LocateItemClick(vcl::TComponent* Sender) {
    auto* item = dynamic_cast<tbx::TTBCustomItem*>(Sender);
    if (!item) return;
    treelist::TdxTreeListNode* row = LocateRowOf(static_cast<std::size_t>(item->Tag));
    if (!row) return;
    tlBQ->ClearSelection();
    row->MakeVisible();
    row->SetSelected(true);
    row->SetFocused(true);
}

void TBQMainForm::btnLocateToPopup(tbx::TTBCustomItem*, bool) {
    RebuildLocateMenu();
}

// ---- fee-method lists

void TBQMainForm::RefreshCostSysColumns() {
    if (!FeeCalcModule) return;
    // The present list is rebuilt from the bill column only to be compared with the module's list,
    // so that unchanged columns are not filled again.
    rtl::TStringList current;
    for (int i = 0; i < tlcBqCostCalcID->Descriptions.Count(); ++i) {
        const int id = rtl::StrToIntDef(tlcBqCostCalcID->Values[i], 0);
        current.Add(tlcBqCostCalcID->Descriptions[i],
                    reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
    }
    rtl::TStringList methods;
    FeeCalcModule->GetCostSysList(methods, ModuleID);
    // Text() holds the names without the attached IDs, so it is a changed name or order that leads
    // to a refill.
    if (methods.Text() == current.Text()) return;
    for (treelist::TdxTreeListImageColumn* column : {tlcBqCostCalcID, tlcRationCostCalcID}) {
        column->ClearEntries();
        for (int i = 0; i < methods.Count(); ++i) {
            // The object slot carries the method's ID as a number; it points to nothing and must
            // not be dereferenced.
            const auto id = reinterpret_cast<std::intptr_t>(methods.Objects(i));
            column->ImageIndexes.Add(std::to_string(i));
            column->Values.Add(std::to_string(id));
            column->Descriptions.Add(methods[i]);
        }
        column->ShowDescription = true;
    }
}

// ---- focus pipeline

void TBQMainForm::FocusedNodeChanged(treelist::TdxTreeList* Grid, treelist::TdxTreeListNode* Row,
                                     iodata::TBQItem* Item) {
    // Without a connected project none of the panels is touched.
    if (!Row || !ProjectModule || !ProjectModule->Connected()) return;
    UpdateDetailPages(Item);

    treelist::TdxTreeList* owner = Row->Owner();
    // CanDelete and the move state depend on which grid the row belongs to, so the row's owner is
    // used here.
    btnBqDelete2->SetEnabled(TreeFilled() && TreeMan->CanDelete(owner));
    UpdateMoveState();

    // In the new style the quantity and fee sheets follow the tree manager's focused item, which
    // need not be the item of this event.
    iodata::TBQItem* sheetItem = NewStyle && TreeMan ? TreeMan->FocusedItem : Item;
    if (QtyExpressForm) QtyExpressForm->SetExpressItem(sheetItem);
    if (AddiFeeForm) {
        AddiFeeForm->SetAddiFeeItem(sheetItem);
        AddiFeeForm->SetProjectModule(ProjectModule);
        AddiFeeForm->SetOwnerModule(Module);
    }

    if (Item && TreeMan && TreeMan->FocusedItem) {
        const bool ration = (TreeMan->FocusedItem->Kind & KindMask) == 5;
        // Any other kind gets an empty text, so the description of the norm item left behind does
        // not linger in the two memos.
        const std::string text = ration ? TreeMan->FocusedItem->Description : std::string();
        memRatDesc->SetText(text);
        memRatDesc1->SetText(text);
        if (ration && RatBasePriceForm) RatBasePriceForm->ShowRatBasePrice(TreeMan->FocusedItem);
    }

    UpdateStatusLine(Item);

    // The edit manager follows only the grid that holds the keyboard focus, so a row change in the
    // other grid does not move it. A column of -1 stands for none.
    if (EditMan && owner && owner->Focused()) {
        EditMan->SetEditNode(Row);
        treelist::TdxTreeListColumn* column = owner->FocusedColumn();
        EditMan->SetEditColumn(column ? column->Index() : -1);
    }

    if (CalcResultForm) CalcResultForm->ShowCalcResult(Item);
    LoadAttrItem(Row, Item);

    // Rows of the detail grid leave the cases alone. LoadAttrCases itself tests neither the module
    // nor the item, so both are tested here.
    if (PricingSchemeModule && Item && Grid == tlBQ) LoadAttrCases(Item);

    if (LibraryModule && Item && (Item->Kind & KindMask) == 3) {
        std::string library;
        LibraryModule->GetCurrentLibrary(library);
        // Switched only when the item comes from another library, and before GetAttrGuide, so that
        // the guide is asked for with the item's own library current.
        if (library != Item->SourceLib) LibraryModule->SetCurrentLibrary(Item->SourceLib, std::string());
        std::string rule, hint;
        LibraryModule->GetAttrGuide(false, Item->Code, Item->Name, rule, hint);
        if (AttrForm) AttrForm->SetHintAndRule(hint, rule);
    }
}

// In the new style the attribute form takes the context item and node. Otherwise it gets the
// nearest item of kind 3 or below, while Node stays that of the focused row: from kind 5 under 4
// under 3, the climb passes 4 and stops at 3. If no such parent exists, the topmost item found is
// loaded.
void TBQMainForm::LoadAttrItem(treelist::TdxTreeListNode* Row, iodata::TBQItem* Item) {
    if (!AttrForm) return;
    if (NewStyle) {
        AttrForm->LoadItem(TreeMan ? TreeMan->ContextItem : nullptr);
        AttrForm->Node = TreeMan ? TreeMan->ContextNode : nullptr;
        return;
    }
    // The nearest item of bill level: the item itself up to a bill item, else up the rows.
    iodata::TBQItem* found = Item;
    if (Item && (Item->Kind & KindMask) > 3) {
        for (treelist::TdxTreeListNode* up = Row->Parent(); up; up = up->Parent()) {
            iodata::TBQItem* item = ItemOfRow(up);
            if (!item) break;
            found = item;
            if ((item->Kind & KindMask) <= 3) break;
        }
    }
    AttrForm->LoadItem(found);
    AttrForm->Node = NodeOfRow(Row);
}

// The caller must have checked PricingSchemeModule and Item, as FocusedNodeChanged and SaveSchemes
// do. Kinds other than division and bill item clear the cases.
void TBQMainForm::LoadAttrCases(iodata::TBQItem* Item) {
    const int kind = Item->Kind & KindMask;
    if (kind != ikBranch && kind != ikBQ) {
        if (AttrForm) AttrForm->SetAttrCases(nullptr);
        return;
    }
    std::string text;
    std::vector<std::string> cases;
    const bool found =
        PricingSchemeModule->GetAttrCases(kind == ikBranch, Item->Code, Item->Name, text, cases);
    // Null means that nothing was found, which differs from a found but empty list. The pointer
    // leads to a local vector and is good only during the call.
    if (AttrForm) AttrForm->SetAttrCases(found ? &cases : nullptr);
}

// Shows the buttons that fit the item, then changes the page only where the open one does not suit
// the kind. That lets a user stay on the same page while moving through similar rows. A null item
// changes nothing.
void TBQMainForm::UpdateDetailPages(iodata::TBQItem* Item) {
    if (!Item) return;
    const int page = pgcRatDetail->ActivePageIndex();
    // Clicking the button, instead of setting the page index, lets its own handler do the
    // switching.
    auto select = [](tbx::TTBCustomItem* item) { item->Click(); };

    if (Item->SubType == FeeItemSubType) {
        for (tbx::TTBCustomItem* item :
             {static_cast<tbx::TTBCustomItem*>(btnResUseage),
              static_cast<tbx::TTBCustomItem*>(btnResUseageMain), static_cast<tbx::TTBCustomItem*>(btnBQConv),
              static_cast<tbx::TTBCustomItem*>(btnBQIncFee), static_cast<tbx::TTBCustomItem*>(btnBqOnline),
              static_cast<tbx::TTBCustomItem*>(btnBqOnline1), static_cast<tbx::TTBCustomItem*>(btnExpress),
              static_cast<tbx::TTBCustomItem*>(btnRatDesc), static_cast<tbx::TTBCustomItem*>(btnRatBPrice)})
            item->SetVisible(false);
        btnBQCost->SetVisible(true);
        // The description and base-price pages may stay open although their buttons are now
        // hidden.
        if (!PageIn(page, {dpRatDesc, dpRatBPrice})) select(btnBQCost);
        return;
    }

    const int kind = Item->Kind & KindMask;
    // Shown again each time, because a fee item or a direct norm item visited earlier may have
    // hidden them.
    btnResUseage->SetVisible(true);
    btnResUseageMain->SetVisible(true);
    btnBQConv->SetVisible(kind == ikRation || kind == ikResource);
    btnBQCost->SetVisible(kind == ikRation || kind == ikResource);
    btnBQIncFee->SetVisible(kind == ikRation && AddiFeeVisible);
    btnRatDesc->SetVisible(kind == ikRation);
    btnRatBPrice->SetVisible(kind == ikRation);
    btnExpress->SetVisible(kind != ikBranch && kind != ikContent);
    // The new style leaves only the second of the two online buttons; both need a bill item and
    // the quotation control.
    btnBqOnline->SetVisible(kind == ikBQ && OnlineQuoteControl && !NewStyle);
    btnBqOnline1->SetVisible(kind == ikBQ && OnlineQuoteControl);

    auto captions = [this](const char* usage, const char* main) {
        btnResUseage->SetCaption(usage);
        btnResUseageMain->SetCaption(main);
    };
    switch (kind) {
    case ikRoot:
        captions("项目工料机", "项目主材设备");
        if (!PageIn(page, {dpResUsage, dpMainRes, dpExpress})) select(btnResUseage);
        break;
    case ikBranch:
    case ikSubBranch:
        captions("分部工料机", "分部主材设备");
        // Unlike the other kinds, a division returns to this page whatever page was open.
        select(btnResUseage);
        break;
    case ikBQ:
        captions("清单工料机", "清单主材设备");
        if (!PageIn(page, {dpResUsage, dpMainRes, dpExpress, dpOnline})) select(btnResUseage);
        break;
    case ikContent:
        captions("工程内容工料机", "工程内容主材设备");
        if (!PageIn(page, {dpResUsage, dpMainRes})) select(btnResUseage);
        break;
    case ikRation:
        // A direct norm item loses the resource, conversion, cost and fee buttons and falls back
        // to its description page.
        if (Item->DirectFlag) {
            for (tbx::TTBCustomItem* item :
                 {static_cast<tbx::TTBCustomItem*>(btnResUseage),
                  static_cast<tbx::TTBCustomItem*>(btnResUseageMain),
                  static_cast<tbx::TTBCustomItem*>(btnBQConv), static_cast<tbx::TTBCustomItem*>(btnBQCost),
                  static_cast<tbx::TTBCustomItem*>(btnBQIncFee)})
                item->SetVisible(false);
            if (!PageIn(page, {dpRatDesc, dpRatBPrice, dpExpress})) select(btnRatDesc);
        } else {
            captions("子目工料机", "子目主材设备");
            // The test is turned round here: only these two pages are left, and every other page
            // stays open.
            if (PageIn(page, {dpCalcResult, dpOnline})) select(btnResUseage);
        }
        break;
    case ikResource:
    case ikMainRes:
        captions("子目工料机", "子目主材设备");
        if (!PageIn(page, {dpResUsage, dpMainRes, dpExpress})) select(btnResUseage);
        break;
    default:
        break;
    }
}

void TBQMainForm::UpdateStatusLine(iodata::TBQItem* Item) {
    if (!Item) {
        lblStatus->SetCaption(std::string());
        return;
    }
    // The code as the code cell shows it.
    const std::string code =
        TreeMan ? DisplayCode(*Item, TreeMan->ShowCodeSerial, TreeMan->ZeroPrefixCodes) : Item->Code;
    const std::string head = "项目编码: " + code;
    switch (Item->Kind & KindMask) {
    case ikRoot:
    case ikBranch:
        lblStatus->SetCaption(head + "  合价:" + F(Item->Total));
        break;
    case ikBQ:
    case ikContent: {
        double labour = 0, material = 0, machine = 0, manage = 0, profit = 0;
        // Reading the cost record can throw, and a focus change must still end with a status line.
        try {
            const iodata::TCostCalcStream& cost = Item->CostCalc();
            labour = cost.Labour;
            material = cost.Material;
            machine = cost.Machine;
            manage = cost.ManageFee;
            profit = cost.Profit;
        } catch (const std::exception&) {
            // an unreadable cost record shows zero amounts
        }
        lblStatus->SetCaption(head + "  单价:" + F(Item->Price) + "  合价:" + F(Item->Total) +
                              "  人工:" + F(labour) + "  材料:" + F(material) + "  机械:" + F(machine) +
                              "  管理费:" + F(manage) + "  利润:" + F(profit));
        break;
    }
    case ikRation: {
        // The amounts come from the event's handler. With none assigned the caption is not set at
        // all.
        if (!TreeMan || !TreeMan->OnFillRatCostRec.Assigned()) break;
        iodata::TRatCostRec rec;
        TreeMan->OnFillRatCostRec(Item, rec);
        double manage = 0;
        try {
            // The management fee is looked up by code in the item's calculation tree. A failure
            // costs only this figure; the others still show.
            manage = Item->CostCalc().CalcTree.GetTotalByCode("GLF");
        } catch (const std::exception&) {
            manage = 0;
        }
        lblStatus->SetCaption(head + "  单价:" + N(Item->Price) + "  合价:" + N(Item->Total) +
                              "  人工:" + N(rec.Labour) + "  材料:" + N(rec.Material) +
                              "  主材:" + N(rec.MainMaterial) + "  设备:" + N(rec.Equipment) +
                              "  机械:" + N(rec.Machine) + "  管理费:" + N(manage));
        break;
    }
    default:
        lblStatus->SetCaption(head + "  单价:" + F(Item->Price) + "  合价:" + F(Item->Total));
        break;
    }
}

// ---- move state

void TBQMainForm::UpdateMoveState() {
    // Any one of the three marks the detail grid as the active one. The editing state is tested as
    // well, because a cell's editor can hold the focus in the grid's place.
    NotifyMoveState(tlRation->Focused() || tlRation->GridHasFocus() ||
                    tlRation->State() == treelist::TTreeListState::Editing);
}

// Packs the allowed moves into bits: 1 up, 2 down, 4 level up, 8 level down. A row that can move
// up and go a level down gives 1 + 8 = 9. Without a tree manager the host receives 0; a Module
// that is no TIntfBQ receives nothing.
void TBQMainForm::NotifyMoveState(bool Detail) {
    auto* module = dynamic_cast<TIntfBQ*>(Module);
    if (!module) return;
    int flags = 0;
    if (TreeMan) {
        if (TreeMan->CanMoveUp(Detail)) flags |= 1;
        if (TreeMan->CanMoveDown(Detail)) flags |= 2;
        if (TreeMan->CanLevelUp(Detail)) flags |= 4;
        if (TreeMan->CanLevelDown(Detail)) flags |= 8;
    }
    module->DoMoveStateChanged(this, flags);
}

// A null grid is still recorded as the active list, but the edit manager and the host are then not
// told.
void TBQMainForm::SetActiveList(treelist::TdxTreeList* Grid) {
    ActiveList = Grid;
    if (!Grid) return;
    if (EditMan) {
        treelist::TdxTreeListColumn* column = Grid->FocusedColumn();
        EditMan->SetEditCell(Grid->FocusedNode(), column ? column->Index() : -1);
    }
    NotifyMoveState(Grid == tlRation);
}

void TBQMainForm::RefreshCurrentInfo() {
    if (!TreeMan || !TreeMan->FocusedItem) return;
    UpdateStatusLine(TreeMan->FocusedItem);
    if (CalcResultForm) CalcResultForm->ShowCalcResult(TreeMan->FocusedItem);
}

// Takes the item away from the sub-forms that FocusedNodeChanged gave it to. It has to run before
// the items are freed, or the forms would be left with dangling pointers.
void TBQMainForm::ReleaseItems() {
    if (QtyExpressForm) QtyExpressForm->SetExpressItem(nullptr);
    if (AddiFeeForm) AddiFeeForm->SetAddiFeeItem(nullptr);
    if (CalcResultForm) CalcResultForm->ShowCalcResult(nullptr);
    if (RatBasePriceForm) RatBasePriceForm->ShowRatBasePrice(nullptr);
    if (AttrForm) {
        AttrForm->LoadItem(nullptr);
        AttrForm->Node = nullptr;
    }
}

// The button starts disabled and stays so for anything but kind 3. Its caption names the action a
// click would take, so a locked item offers the unlocking.
void TBQMainForm::UpdatePriceLockItem(treelist::TdxTreeListNode* Row) {
    constexpr int PriceLockedSubType = 1;
    btnPriceLock->SetEnabled(false);
    const iodata::TBQItem* item = ItemOfRow(Row);
    if (!item || (item->Kind & KindMask) != 3) return;
    btnPriceLock->SetEnabled(true);
    const bool locked = item->SubType == PriceLockedSubType;
    btnPriceLock->SetImageIndex(locked ? 11 : 10);
    btnPriceLock->SetCaption(locked ? "解除清单锁定" : "锁定清单单价");
}

void TBQMainForm::RemoveBookMarksOf(const rtl::TStringList& IDs) {
    if (BookMarks) BookMarks->RemoveBookMarksOf(IDs);
}

// SheetChanged swallows exactly one refresh: the one following an edit made in the quantity sheet
// itself, which already shows the new values. The fee form is passed over in that round too.
void TBQMainForm::RefreshSubForms() {
    if (SheetChanged) {
        SheetChanged = false;
        return;
    }
    if (QtyExpressForm) QtyExpressForm->RefreshExpressions();
    if (AddiFeeForm) AddiFeeForm->RefreshAddiFees();
}

// ---- events of the sub-forms

void TBQMainForm::DoDetailUndo(vcl::TComponent*, int PageIndex, bool Begin, const std::string& Caption) {
    // Called in pairs around an edit on a detail page: with Begin true to open the undo group and
    // with false to close it.
    if (!ProjectModule) return;
    if (Begin) {
        std::string caption = Caption;
        if (caption.empty()) {
            std::string prefix = "分部分项 - ";
            if (TreeMan) TreeMan->GetUndoPrefix(prefix);
            caption = prefix + "组成修改";
        }
        ProjectModule->BeginUndo(iodata::UndoClassOf<TBQDetailUndo>(), ModuleID, caption);
    } else {
        if (!ProjectModule->InUndoGroup()) return; // the begin was refused
        // Read before EndUndo changes the depth; 1 means that this call closes the whole step. An
        // inner group leaves the reload and the message to the outermost end.
        const bool outermost = ProjectModule->UndoDepth() == 1;
        auto data = std::make_unique<TBQDetailUndoData>(dynamic_cast<TIntfBQ*>(Module), PageIndex, TreeMan);
        data->OnShowPage.Bind(this, &TBQMainForm::ShowDetailPage);
        // Copied now because data is moved into EndUndo and is empty afterwards, while the reload
        // still needs the ID.
        const std::string itemID = data->ItemID;
        if (ProjectModule->EndUndo(std::move(data)) || !outermost) return;
        // The page's edit did not go through: the file is as before, and so is the bill.
        const std::string why = ProjectModule->GroupError();
        if (TreeMan) GuardedCall([&] { TreeMan->ReloadAfterRollback(itemID, std::string()); });
        common::ShowErrorMsg("操作未能完成, 所做的修改已撤消" + (why.empty() ? std::string() : "\n" + why));
    }
}

// The lower pane is opened and its detail tab shown even when PageIndex is out of range; only the
// choice of page is then skipped.
void TBQMainForm::ShowDetailPage(int PageIndex) {
    sptBottom->Expand();
    pgcBottom->SetActivePage(tsDetail);
    if (PageIndex < 0 || PageIndex >= pgcRatDetail->PageCount()) return;
    pgcRatDetail->SetActivePageIndex(PageIndex);
    // Stands in the order of pages 0 to 4. Later pages are shown without a button being checked
    // here.
    tbx::TTBCustomItem* const items[] = {btnResUseage, btnResUseageMain, btnBQConv, btnBQCost, btnBQIncFee};
    if (PageIndex < static_cast<int>(std::size(items))) items[PageIndex]->SetChecked(true);
}

void TBQMainForm::AttrChanged(iodata::TBQItem* Item) {
    if (!Item) return;
    if (TreeMan) TreeMan->RefreshAttrText();
    // Changing the width by one and back makes the grid lay out the column again and leaves the
    // width as it was.
    tlcBqAttrstr->SetWidth(tlcBqAttrstr->Width() + 1);
    tlcBqAttrstr->SetWidth(tlcBqAttrstr->Width() - 1);
}

void TBQMainForm::RefreshAttrTexts() {
    if (AttrForm) AttrForm->RefreshTexts();
}

void TBQMainForm::FeeRecalcRequested(bool& Result) {
    Result = TreeMan && TreeMan->CalcCurrent();
}

void TBQMainForm::QuantitySheetChanged(vcl::TComponent*) {
    if (!TreeMan || !TreeMan->FocusedItem) return;
    // Set before the quantity is written, since the update can lead to RefreshSubForms, which
    // would reload the sheet while it is being edited.
    SheetChanged = true;
    double total = 0;
    try {
        total = TreeMan->FocusedItem->Express().Total();
    } catch (const std::exception&) {
        // The quantity stays as it was. The flag has to be cleared, or the next refresh from
        // elsewhere would be swallowed.
        SheetChanged = false;
        return;
    }
    // In force only for this one assignment, so that the sheet's expression is kept when its total
    // becomes the quantity.
    TreeMan->KeepQtyExpr = true;
    TreeMan->SetFocusedQuantity(total);
    TreeMan->KeepQtyExpr = false;
}

void TBQMainForm::AddiFeesChanged(iodata::TBQRatAddiFeeItem*) {
    if (TreeMan) TreeMan->RefreshRatAddiFees();
    if (AddiFeeForm) AddiFeeForm->RefreshAddiFees();
}

// ---- reference columns

void TBQMainForm::tlcBQCodeGetReferenceColumn(treelist::TdxTreeListWrapperColumn*,
                                              treelist::TdxTreeListNode* Row,
                                              treelist::TdxTreeListColumn*& EditorColumn) {
    // EditorColumn is changed only for the kinds listed; otherwise it keeps the value the grid
    // passed in.
    const int kind = KindOfRow(Row);
    if (kind < 0) return;
    switch (kind & KindMask) {
    case ikBranch:
        EditorColumn = tlcBQCodeBranch;
        break;
    case ikBQ:
        EditorColumn = tlcBQCodeBq;
        break;
    case ikContent:
    case ikResource:
        EditorColumn = tlcBQCodeRation;
        break;
    case ikRation:
        // In pricing mode 1 a norm item's code uses the bill item's column. The casts give both
        // branches the same pointer type.
        EditorColumn = PricingMode == 1 ? static_cast<treelist::TdxTreeListColumn*>(tlcBQCodeBq)
                                        : static_cast<treelist::TdxTreeListColumn*>(tlcBQCodeRation);
        break;
    default:
        break;
    }
}

void TBQMainForm::tlcBqLockPriceDisplayGetReferenceColumn(treelist::TdxTreeListWrapperColumn*,
                                                          treelist::TdxTreeListNode* Row,
                                                          treelist::TdxTreeListColumn*& EditorColumn) {
    if (!TreeMan) return;
    const int kind = KindOfRow(Row);
    // Only a bill item that is not direct gets the lock-price column; other rows keep the grid's
    // choice.
    if (kind >= 0 && (kind & KindMask) == ikBQ && !DirectOfRow(Row)) EditorColumn = tlcBqLockPrice;
}

} // namespace quantor
