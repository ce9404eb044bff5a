#pragma once
// TBQMainForm: the module's main window. It holds the bill grid and the lower norm-item list,
// the formula bar, the characteristics pane, the bottom pages with the window's own sub-forms
// and the views that sibling modules supply, the toolbars, the popup menu and the status line.
//
// Life cycle: MakeBQMainForm (a TFormClass) builds the layout and runs FormCreate; Show runs
// FormShow; the destructor runs FormDestroy, which frees the window's own sub-forms and the
// online-quotation control and only un-docks the sibling-made views.
//
// The module object hands the window its siblings, managers and modes through the setters;
// every setter tolerates nullptr.
#include "contract/IntfMod.h"
#include "forms/BQMainFrmLayout.h"
#include "iodata/IoDataFwd.h"
#include "treelist/DxTreeListNode.h"
#include "vcl/Keyboard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rtl {
class TStream;
class TStringList;
} // namespace rtl
namespace suite {
class TBranchPopup;
class TFeeCalcModule;
class TFeeView;
class TLibraryModule;
class TOnlineQuoteControl;
class TOnlineQuoteModule;
class TPricingSchemeModule;
class TRationAdjustView;
class TRationPopup;
class TResSumModule;
class TResUsageView;
} // namespace suite

namespace quantor {

class TBQTreeMan;
class TBQTreeManEx;
class TBQBookMarks;
class TBqEditMan;
class TBlockMan;
class TBlockManForPrice;
class TBQAttrForm;
class TBQLabMatForm;
class TBQRatBPriceForm;
class TBqCalcResultForm;
class TBQQtyExpressForm;
class TBQAddiFeeForm;
class TUserOptions;
class TProjectOptions;

// The specialty of a two-letter code prefix: AB "建筑", BB "装饰", CB "安装", DB "市政",
// EB "园林", FB "公路", GB "电力"; any other prefix gives the empty text.
std::string SpecialtyOfPrefix(const std::string& Prefix);

// The bounds of the grid font size that StepFontSize keeps to.
constexpr int MinGridFontSize = 9;
constexpr int MaxGridFontSize = 64;

class TBQMainForm : public TIntfForm, public TBQMainFormComponents {
public:
    TBQMainForm();
    ~TBQMainForm() override;

    // ---- life cycle (bound to the form's events)
    void FormCreate(vcl::TComponent* Sender);
    void FormShow(vcl::TComponent* Sender);
    void FormDestroy(vcl::TComponent* Sender);
    void FormResize(vcl::TComponent* Sender);
    void pnlRationResize(vcl::TComponent* Sender);

    // ---- setters of the module object
    void SetModuleID(int ID);
    void SetTreeMan(TBQTreeMan* TreeMan);
    TBQTreeManEx* TreeManEx = nullptr; // not owned; written by the module object
    void SetProjectModule(iodata::TIoModule* Module);
    void SetLibraryModule(suite::TLibraryModule* Module);
    void SetSchemeModule(suite::TPricingSchemeModule* Module);
    void SetResSumModule(suite::TResSumModule* Module);
    void SetFeeModule(suite::TFeeCalcModule* Module);
    void DockResUsageForm(suite::TResUsageView* Form);
    void DockMainResUsageForm(suite::TResUsageView* Form);
    void DockRationAdjustForm(suite::TRationAdjustView* Form);
    void DockFeeForm(suite::TFeeView* Form);
    // Nothing when Module is the stored one; nullptr is stored and keeps the old control.
    void SetOnlineQuoteModule(suite::TOnlineQuoteModule* Module);
    void SetPricingMode(std::uint8_t Mode);
    void SetTenderState(std::uint8_t State);
    void SetAddiFeeVisible(bool Value);
    void SetMainResItemsVisible(bool Value);
    void SetupArchColumns();
    // Applies the current size + Delta when the result lies in MinGridFontSize..MaxGridFontSize.
    void StepFontSize(int Delta);
    void SetFontSize(int Size);
    void RefreshLayout();
    void OpenBottomPane();

    // ---- layout style, pages and panes
    void SetStyle(bool Value);
    // False when Bottom is no page of pgcBottom; Detail outside pgcRatDetail's pages is ignored.
    bool SelectPages(int Bottom, int Detail);
    void GetSpecialty(std::string& Text) const;

    void btnBQAttrClick(vcl::TComponent* Sender);
    void btnRatDetailClick(vcl::TComponent* Sender);
    void btnInfoClick(vcl::TComponent* Sender);
    void btnInfo1Click(vcl::TComponent* Sender);
    void btnBqOnlineClick(vcl::TComponent* Sender);
    void btnNewStyleClick(vcl::TComponent* Sender);
    void btnOldStyleClick(vcl::TComponent* Sender);
    void sptBottomMoved(vcl::TComponent* Sender);
    void sptBottomCanResize(vcl::TComponent* Sender, int& NewSize, bool& Accept);

    // ---- menu states and insert commands
    // Shows, hides, enables and disables the popup menu's items (and the toolbar's insert
    // copies) for Grid, the grid the menu opens on; the popup menu and the toolbar's insert
    // submenu run it as they open.
    // Every command item of the window with no command behind it is made unavailable, so it
    // shows disabled and a click on it is refused instead of doing nothing; the others run
    // their command behind an exception guard. Called once the window's commands are bound, and
    // again after binding further ones.
    void MarkUnbuiltItems();
    void UpdatePopupItems(treelist::TdxTreeList* Grid);
    void pmBqPopup(vcl::TComponent* Sender);
    void btnInsertPopup(tbx::TTBCustomItem* Sender, bool FromLink);
    // Each adds its row kind at the current row as one undo step "增加节点".
    void btnAddBranchClick(vcl::TComponent* Sender);
    void btnAddBranchChildClick(vcl::TComponent* Sender);
    void btnAddBqClick(vcl::TComponent* Sender);
    void btnAddBqContentClick(vcl::TComponent* Sender);
    void btnAddRationClick(vcl::TComponent* Sender);
    // The library's work contents of the selected bill items; nothing without the library
    // module or the tree manager.
    void btnAddSysBqContentClick(vcl::TComponent* Sender);
    // ---- reorganising the bill (BQMainFrmSort.cpp)
    // Phase 1 of an option change: renumbers the custom sequences when any of the twelve
    // numbering options differs between Current and New.
    void CheckNumberingOptions(int Phase, const TProjectOptions* Current, const TProjectOptions* New);
    // 定额合并 by code (Tag 0) or by name (Tag 1); 按规则章节排序; 调整序号.
    void btnUniteClick(vcl::TComponent* Sender);
    void btnSortBQClick(vcl::TComponent* Sender);
    void btnSumMBZCClick(vcl::TComponent* Sender);
    void btnPumpingClick(vcl::TComponent* Sender);
    void btnHighwayFeesClick(vcl::TComponent* Sender);
    void btnZZRationClick(vcl::TComponent* Sender);
    // The summary items' states (BQMainFrmSums.cpp); from UpdatePopupItems.
    void UpdateSumItems(bool Loaded);
    void btnExcelClick(vcl::TComponent* Sender);
    void btn08To10Click(vcl::TComponent* Sender);
    void btnAdjustBQClick(vcl::TComponent* Sender);
    void brnReplaceResClick(vcl::TComponent* Sender);
    void btnQuantityCalculatorClick(vcl::TComponent* Sender);
    void btnAdjustRationClick(vcl::TComponent* Sender);
    void btnReplaceAllRationClick(vcl::TComponent* Sender);
    void btnResetLaborClick(vcl::TComponent* Sender);
    void btnAdjust300Click(vcl::TComponent* Sender);
    void btnAdjust300CancelClick(vcl::TComponent* Sender);
    // Apply or cancel of the small-area adjustment, as the bill has it.
    void UpdateSmallAreaItems();
    void btnAdjustDefSeqClick(vcl::TComponent* Sender);
    // ---- standard projects, code serials and view levels (BQMainFrmStand.cpp)
    // 显示至: the bill grid folded to the item's kind (its Tag).
    void btnViewToClick(vcl::TComponent* Sender);
    // The drop-down opens: its items are enabled while a bill is shown.
    void btnViewToPopup(tbx::TTBCustomItem* Sender, bool FromLink);
    // 保存标准项目: the bill written as a template file chosen in the save dialog.
    void btnSaveAsBqStandClick(vcl::TComponent* Sender);
    // 套用标准项目: the tree manager's LoadTemplate, then the counts.
    void btnBqStandLoadClick(vcl::TComponent* Sender);
    // 整理为标准项目: the chosen standard project through the scheme-tidying plug-in, then the
    // counts; nothing when the plug-in is not installed.
    void btnApplySchemeClick(vcl::TComponent* Sender);
    // 重排清单流水号.
    void btnReBillCodeSeqClick(vcl::TComponent* Sender);
    // ---- deleting (BQMainFrmDelete.cpp)
    // Asks (in tender state 2 that only norm items and materials go), then deletes Grid's
    // selected rows as one undo step; nothing for a nil grid or when deleting is not allowed
    // (then nothing is asked).
    void DeleteSelected(treelist::TdxTreeList* Grid);
    // The popup's grid; the grid the tree manager last edited in; the work contents without
    // norm items of the bill.
    void btnBqDeleteClick(vcl::TComponent* Sender);
    void btnBqDelete2Click(vcl::TComponent* Sender);
    void btnDelOtioseContentsClick(vcl::TComponent* Sender);
    // ---- blocks (BQMainFrmBlock.cpp)
    // The grid the popup menu was opened on (the bill grid when none).
    treelist::TdxTreeList* BlockGrid() const;
    // 块复制: Grid's selection into the swap file; a refusal is shown.
    bool CopyBlock(treelist::TdxTreeList* Grid);
    // 块粘贴 (FileName empty: the swap file) or 调用块文件, one undo step; a refused block shows
    // why and leaves no step.
    bool PasteBlock(treelist::TdxTreeList* Grid, const std::string& FileName);
    void btnBlockCopyClick(vcl::TComponent* Sender);
    void btnBlockPasteClick(vcl::TComponent* Sender);
    void btnBlockSaveClick(vcl::TComponent* Sender);
    void btnBlockLoadClick(vcl::TComponent* Sender);
    // ---- pricing schemes (BQMainFrmScheme.cpp)
    // 复制清单组价: the focused bill item's composition per unit into the price swap file.
    bool CopyPriceScheme();
    // 粘贴清单组价: the copied composition applied to the bill items of Mode (0 all divisions,
    // 1 the current division, 2 the current bill item, 3 the selected rows) as one undo step
    // "应用清单组价"; a refusal shows why and leaves no step.
    bool PastePriceScheme(int Mode);
    void btnCopyBQClick(vcl::TComponent* Sender);
    // Asks the scope ("应用范围"), then PastePriceScheme.
    void btnPasteBQClick(vcl::TComponent* Sender);
    void BindSchemeCommands();
    // Host slot 57: the focused bill item's or division's scheme (a norm item stands for its
    // bill item or division) as a block stream in Stream; Item and IsDivision say whose. False,
    // the stream empty and the selection as it was, for any other row.
    bool ExportSchemeStream(rtl::TStream* Stream, iodata::TBQItem*& Item, int& IsDivision);
    // Host slot 58 and the quotations: Stream applied in Mode (see TBlockManForPrice) when the
    // context item fits Scope (0 a bill item, 1 a division, else any); with OwnUndo one undo
    // step Caption. ResolveCostSys and RandomPercent hold for this application only.
    bool ApplySchemeStream(rtl::TStream* Stream, int Scope, int Mode, bool OwnUndo,
                           const std::string& Caption, bool ResolveCostSys, int RandomPercent);
    // Host slot 59: the scheme's conditions (TBQTreeMan::ApplySchemeConditions).
    bool ApplySchemeRecord(const std::string& Code, const std::string& Name,
                           const std::string& Characteristics, const std::string& WorkContents,
                           const std::string& Unit, const std::string& Remark, int UnusedA, int UnusedB,
                           int Level, std::uint8_t Scope);
    // Host slot 60: Stream read by the bill-item or division manager; its block stays owned
    // by the manager. 0 for an empty stream.
    int ReadSchemeStream(int IsDivision, rtl::TStream* Stream, iodata::TIoMemTreeExList*& Tree,
                         TResSumList*& ResSums);
    // 保存组价 (F9): the focused item's scheme, or each selected one's, saved in the scheme
    // library; 调用组价 (F10): the library shows the schemes of the focused item.
    bool SaveSchemes();
    void btnSaveBQSchemeClick(vcl::TComponent* Sender);
    void btnReadBQSchemeClick(vcl::TComponent* Sender);
    // The quotation settings' "RandomPercent", held to 0-99 (0 when not a number).
    int QuoteRandomPercent() const;
    // The quotation of every bill item from the root's row (FromRoot) or the context row on,
    // in grid order, as one undo step "应用在线报价" (Apply; else only the codes are sent).
    // The bill items that could not take their quotation are named in one message at the
    // end; answers how many took one.
    int ApplyQuotesToAll(bool Apply, bool FromRoot);
    // Direct entry on (btnDriect1) or off (btnDriect2) for the selected rows of the grid the
    // popup menu was opened on (the bill grid when it was not), after the user's confirmation.
    void btnDriectClick(vcl::TComponent* Sender);
    // Locks (image 10) or unlocks the unit prices of the selected bill items, one undo step.
    void btnPriceLockClick(vcl::TComponent* Sender);
    // A main material (an equipment) for the focused norm item, one undo step.
    void btnAddMainResClick(vcl::TComponent* Sender);
    void btnAddMainDeviceClick(vcl::TComponent* Sender);
    // ---- fitting prices, ceilings and primary items (BQMainFrmFitting.cpp)
    void BindFittingCommands();
    // 修改清单单价: the focused bill item fitted to the typed price (TBqExactModifyPrice).
    void btnExactModifyBqPriceClick(vcl::TComponent* Sender);
    // 设置主要清单项 › 当前选定: the selected bill items become primary with their price as ceiling.
    void btnGetHighesetPriceClick(vcl::TComponent* Sender);
    // 设置主要清单项 › 批量设置: the rule asked in TVolumeSetForm applied to the whole bill, one
    // undo step "设置主要清单项".
    void btnVolumeSetClick(vcl::TComponent* Sender);
    // 最高限价检查 / 取消最高限价检查: the ceiling check on (Tag 1) or off (Tag -1).
    void btnCheckHighesetPriceClick(vcl::TComponent* Sender);
    // 采用预拌砂浆: after the question, the ready-mixed mortar adjustment.
    void btnPreMatClick(vcl::TComponent* Sender);
    // 读入有效报价文件: the bill priced from another project file (TBQTreeManEx).
    void btnLoadOtherFileClick(vcl::TComponent* Sender);
    // ---- commands that ask first (BQMainFrmDialogs.cpp)
    void BindDialogCommands();
    // 汇总系统调试人工费: enabled while bill items may be edited.
    void UpdateDialogItems(bool Loaded);
    // At a focused bill item, after the question: one undo step in which the selected bill
    // items (the focused one too) become direct-entry items and the focused one takes the
    // labour amount of its division as its quantity.
    void btnSumLaborClick(vcl::TComponent* Sender);
    bool SumCommissioningLabour();
    // The rule, count and ratio 批量设置 starts with: the project's records VOLINDEX, VOLCOUNT
    // and VOLRATIO, else 1, 20 and 0.
    void ReadVolumeSettings(int& Rule, int& Count, double& Ratio);
    // Writes the records whose text differs (inside the running command); true when there is
    // no extra-value table, false when a write failed.
    bool StoreVolumeSettings(int Rule, int Count, double Ratio);
    iodata::TExtraValueTable* VolumeSettingsTable() const;

    // ---- the library items (BQMainFrmSupply.cpp)
    // 添加清单到清单库 (Target 1) / 添加定额到定额库 (Target 2): the focused bill item or norm item,
    // or none, handed to the library module; nothing for a focused row of another kind.
    void SupplyToLibrary(int Target);
    // 统计当前节点数: the bill's rows counted by kind in one message, then the toolbar's counts.
    void ShowNodeCounts();
    // The two library items are enabled while the library module takes the focused item;
    // without the library module 插入系统工程内容 is disabled too.
    void UpdateSupplyItems();

    // ---- host keys
    // A key the host passes on from its document window while the module's page is active
    // (Key: a virtual-key code; Shift: the ssShift, ssAlt and ssCtrl bits). The first row of
    // the key table that matches runs its command and ends the handling: F2 characteristics
    // pane, F3 bottom pane, F4 library guide, F5 the other layout style, Ctrl+Delete delete,
    // Alt+C / Alt+V block copy and paste (only with the focus in the bill grid), Ctrl+Shift+digit
    // and Ctrl+digit set and go to a bookmark, Ctrl+B division, Ctrl+Q bill item, Ctrl+R the
    // library's work contents, Ctrl+M norm item, Insert main material, Ctrl+Insert equipment.
    // Modifiers a row does not name are not looked at. An insert key counts only while its
    // menu item is enabled, as UpdatePopupItems last left it; a disabled one passes the key on
    // to the later rows. The key is never marked as handled.
    void HandleHostKey(vcl::TComponent* Sender, vcl::TKey Key, vcl::TShiftState Shift);

    // ---- events of the sub-forms and the quotation control
    // Begin: opens the undo group of a detail page's edit (Caption, or the undo prefix +
    // "组成修改" when empty); else closes it with the page and the focused item, so that an
    // undo or redo shows that page again and refocuses the item.
    void DoDetailUndo(vcl::TComponent* Sender, int PageIndex, bool Begin, const std::string& Caption);
    // Opens the bottom pane on the detail page PageIndex and checks the page's toolbar item
    // (pages 0-4); an index outside the detail pages only opens the pane.
    void ShowDetailPage(int PageIndex);
    void AttrChanged(iodata::TBQItem* Item);
    // The fee page asks for the focused item to be recalculated.
    void FeeRecalcRequested(bool& Result);
    void QuantitySheetChanged(vcl::TComponent* Sender);
    void AddiFeesChanged(iodata::TBQRatAddiFeeItem* Fee);
    void ApplyOnlineQuote(vcl::TComponent* Sender, rtl::TStream* Quote);
    void ApplyOnlineQuoteToAll(vcl::TComponent* Sender, bool Apply);
    void CancelOnlineQuote(vcl::TComponent* Sender);

    // ---- tree loading, focus and status line
    // Applies the load-time column styles and bookmarks, fills the grids through the tree
    // manager and, when that worked, builds the locate menu, the counts and the fee-method
    // lists; the block managers are bound in either case. Answers the fill result.
    bool LoadTree();
    void UpdateCounts();
    // All divisions and sub-divisions, depth first in tree order (each drop-down).
    void RebuildLocateMenu();
    // Re-reads each locate item's caption from its row, except in the norm method.
    void RefreshLocateCaptions();
    // The focus pipeline; nothing without a row or a connected project module.
    void FocusedNodeChanged(treelist::TdxTreeList* Grid, treelist::TdxTreeListNode* Row,
                            iodata::TBQItem* Item);
    // Which detail pages are offered for the item's kind, their captions and the page kept.
    void UpdateDetailPages(iodata::TBQItem* Item);
    void RefreshCurrentInfo();
    // The tree is about to be rebuilt: the sub-forms let go of the items they show.
    void ReleaseItems();
    // The price-lock item follows Row: enabled for a bill item, captioned and imaged by
    // whether its price is locked; disabled for any other row (nullptr too).
    void UpdatePriceLockItem(treelist::TdxTreeListNode* Row);
    // The bookmarks of these item IDs go (the items were removed).
    void RemoveBookMarksOf(const rtl::TStringList& IDs);
    void RefreshSubForms();
    void SetActiveList(treelist::TdxTreeList* Grid);
    // Rebuilds both fee-method columns when the fee module's list differs from theirs.
    void RefreshCostSysColumns();
    void RefreshAttrTexts();
    // The lower list counts as "detail" while it has the focus or its editor is active.
    void UpdateMoveState();
    // Fires the module's move-state event: bit 0 up, 1 down, 2 promote, 3 demote.
    void NotifyMoveState(bool Detail);
    // The host's move commands: Kind 0 up, 1 down, 2 promote, 3 demote, in the lower list
    // while it counts as "detail". Nothing (false, no undo step) when the move's test
    // refuses; the move state is announced again after a move.
    bool MoveNode(int Kind);
    // The editor column of a code cell (by the row's kind) and of a locked-price cell.
    void tlcBQCodeGetReferenceColumn(treelist::TdxTreeListWrapperColumn* Sender,
                                     treelist::TdxTreeListNode* Row,
                                     treelist::TdxTreeListColumn*& EditorColumn);
    void tlcBqLockPriceDisplayGetReferenceColumn(treelist::TdxTreeListWrapperColumn* Sender,
                                                 treelist::TdxTreeListNode* Row,
                                                 treelist::TdxTreeListColumn*& EditorColumn);
    // The status line's text for an item (empty for nullptr).
    void UpdateStatusLine(iodata::TBQItem* Item);

    // ---- what the module object and the window's handlers read
    int GetModuleID() const { return ModuleID; }
    bool IsNewStyle() const { return NewStyle; }
    std::uint8_t GetPricingMode() const { return PricingMode; }
    std::uint8_t GetTenderState() const { return TenderState; }
    bool GetDebugMode() const { return DebugMode; }
    bool GetAddiFeeVisible() const { return AddiFeeVisible; }
    bool GetQuoteCancelled() const { return QuoteCancelled; }
    TBQTreeMan* GetTreeMan() const { return TreeMan; }
    iodata::TIoModule* GetProjectModule() const { return ProjectModule; }
    suite::TOnlineQuoteModule* GetOnlineQuoteModule() const { return OnlineQuoteModule; }
    TBQBookMarks* GetBookMarks() const { return BookMarks.get(); }
    TBqEditMan* GetEditMan() const { return EditMan.get(); }
    TBlockMan* GetBlockMan() const { return BlockMan.get(); }
    TBlockManForPrice* GetBqSchemeMan() const { return BqSchemeMan.get(); }
    TBlockManForPrice* GetBranchSchemeMan() const { return BranchSchemeMan.get(); }
    TBlockManForPrice* GetPriceCopyMan() const { return PriceCopyMan.get(); }
    TBQAttrForm* GetAttrForm() const { return AttrForm.get(); }
    TBQLabMatForm* GetLabMatForm() const { return LabMatForm.get(); }
    TBQRatBPriceForm* GetRatBasePriceForm() const { return RatBasePriceForm.get(); }
    TBqCalcResultForm* GetCalcResultForm() const { return CalcResultForm.get(); }
    TBQQtyExpressForm* GetQtyExpressForm() const { return QtyExpressForm.get(); }
    TBQAddiFeeForm* GetAddiFeeForm() const { return AddiFeeForm.get(); }
    suite::TOnlineQuoteControl* GetOnlineQuoteControl() const { return OnlineQuoteControl.get(); }
    suite::TResUsageView* GetResUsageForm() const { return ResUsageForm; }
    suite::TResUsageView* GetMainResUsageForm() const { return MainResUsageForm; }
    suite::TRationAdjustView* GetRationAdjustForm() const { return RationAdjustForm; }
    suite::TFeeView* GetFeeForm() const { return FeeForm; }
    treelist::TdxTreeList* GetActiveList() const { return ActiveList; }

    // The debug marker file: "_Debug.Log" in the application folder.
    static std::string DebugMarkerPath();

private:
    void BindEvents();
    void BindCommands();
    // AddNode(Kind) inside the undo group "增加节点"; nothing without a tree manager.
    void AddNodeCommand(int Kind);
    void BindDeleteCommands();
    void BindSortCommands();
    void BindSumCommands(); // BQMainFrmSums.cpp
    void BindBlockCommands();
    void BindStandCommands();
    void BindBatchCommands();
    void BindBookMarkCommands();
    // The find box (BQMainFrmFind.cpp): Enter or "查找" finds the next row holding its text.
    void BindFindCommands();
    void FindNextText();
    void BindWindowCommands();
    void BindSupplyCommands();
    // The rate column's button: the preset rates dialog; the chosen rate goes into the focused
    // bill-grid row's rate cell as a typed edit.
    void ChooseRate();
    // "项目指引" (F4): the library's guide at the focused bill item or norm item.
    void ShowLibraryGuide();
    // ---- the grid cell editors (BQMainFrmEditors.cpp): the library's pickers on the code
    // columns, the buttons, the check columns whose toggles act at once, the report type, and
    // the norm-item description.
    void BindCellEditors();
    void FetchLibraryPopups();
    void BindPickerEvents();
    void BranchPicked(vcl::TComponent* Sender, const std::string& Name, const std::string& Code);
    void RationsPicked(vcl::TComponent* Sender, const iodata::TRatInfoRecArray& Records,
                       const std::string& Text, bool Replace);
    void tlcBQCodeRationInitPopup(treelist::TdxTreeListPopupColumn* Sender, vcl::TWinControl*& Control);
    void PickerCloseUp(treelist::TdxTreeListPopupColumn* Sender, std::string& Text, bool& Accept);
    void CheckToggled(treelist::TdxTreeListCheckColumn* Sender, const std::string& Text, bool Checked);
    void tlcBQOutPutCloseUp(treelist::TdxTreeListPickColumn* Sender, std::string& Text, bool& Accept);
    void memRatDescExit(vcl::TComponent* Sender);
    // The formula bar wrote its text into its row's cell: the row's edit is committed as typed.
    void EditManChanged(TBqEditMan* Sender);
    TUserOptions* UserOptions() const;
    // Docks a form into its host: ManualDock, client-aligned, shown.
    static void DockInto(vcl::TControl* Form, vcl::TWinControl* Host);
    // Hides a sibling view still docked on Page, un-docks it and clears its parent.
    static void UnDockFrom(vcl::TControl* Form, vcl::TWinControl* Page);
    // The four block managers (those that exist).
    std::vector<TBlockMan*> BlockMans() const;

    void BuildLocateMenu();
    void LocateItemClick(vcl::TComponent* Sender);
    // The row of locate item Tag: its row while that still shows the item, else the bill
    // grid's row of the item's ID; nullptr when the grid has none.
    treelist::TdxTreeListNode* LocateRowOf(std::size_t Tag);
    void btnLocateToPopup(tbx::TTBCustomItem* Sender, bool FromLink);
    // Sets the locate item at Index (created when the menu is shorter) to Row.
    void SetLocateItem(int Index, treelist::TdxTreeListNode* Row);
    void LoadAttrCases(iodata::TBQItem* Item);
    // The characteristics pane follows the focused row.
    void LoadAttrItem(treelist::TdxTreeListNode* Row, iodata::TBQItem* Item);

    // What the window asks of the tree manager.
    bool TreeFilled() const;
    void TreeSetSingleList(bool Value);
    std::string TreeCodePrefix() const;
    std::uint8_t TreeTenderState() const;

    int ModuleID = 0;
    bool NewStyle = false;
    std::unique_ptr<TBQBookMarks> BookMarks;
    std::unique_ptr<TBqEditMan> EditMan;
    std::unique_ptr<TBlockMan> BlockMan;
    std::unique_ptr<TBlockManForPrice> BqSchemeMan;
    std::unique_ptr<TBlockManForPrice> BranchSchemeMan;
    std::unique_ptr<TBlockManForPrice> PriceCopyMan;
    suite::TResSumModule* ResSumModule = nullptr;
    suite::TOnlineQuoteModule* OnlineQuoteModule = nullptr;
    bool QuoteCancelled = false;
    TBQTreeMan* TreeMan = nullptr;
    iodata::TIoModule* ProjectModule = nullptr;
    suite::TLibraryModule* LibraryModule = nullptr;
    suite::TPricingSchemeModule* PricingSchemeModule = nullptr;
    suite::TBranchPopup* BranchPopup = nullptr;
    suite::TRationPopup* RationPopup = nullptr;
    std::unique_ptr<TBQAttrForm> AttrForm;
    std::unique_ptr<TBQLabMatForm> LabMatForm;
    suite::TResUsageView* ResUsageForm = nullptr;
    suite::TResUsageView* MainResUsageForm = nullptr;
    std::unique_ptr<TBQRatBPriceForm> RatBasePriceForm;
    std::unique_ptr<TBqCalcResultForm> CalcResultForm;
    std::unique_ptr<TBQQtyExpressForm> QtyExpressForm;
    std::unique_ptr<TBQAddiFeeForm> AddiFeeForm;
    std::unique_ptr<suite::TOnlineQuoteControl> OnlineQuoteControl;
    suite::TRationAdjustView* RationAdjustForm = nullptr;
    std::uint8_t PricingMode = 0;
    suite::TFeeView* FeeForm = nullptr;
    suite::TFeeCalcModule* FeeCalcModule = nullptr;
    treelist::TdxTreeList* ActiveList = nullptr;
    std::uint8_t TenderState = 0;
    bool SheetChanged = false;
    bool DebugMode = false;
    bool AddiFeeVisible = false;
    // The rows of the locate items, by item index (an item's Tag holds its index).
    std::vector<treelist::TNodeRef> LocateRows;
    std::vector<std::string> LocateIDs; // the item ID of each locate item: rows made again are found by it
};

// The window's form class: a new main window, its FormCreate run.
std::unique_ptr<TIntfForm> MakeBQMainForm();

} // namespace quantor
