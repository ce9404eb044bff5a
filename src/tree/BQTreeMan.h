#pragma once
// TBQTreeMan: the bill editor's engine. Binds the bill tree to the bill grid (TreeList) and
// to the lower norm-item list (DetailList), holds the editor's switches and modes, formats
// and rounds every number the grids show, makes codes, and reaches the module object, the
// main window and the sibling modules only through its events.
//
// Implementation by concern: BQTreeMan.cpp (construction, fields, setters, modes, formats,
// codes, lookups), BQTreeManDisplay.cpp (row filling, refreshes, painting).
#include "common/ProcessDialog.h"
#include "contract/AppTypes.h"
#include "iodata/IoDataFwd.h"
#include "iodata/IoMemTree.h"
#include "iodata/Tabletypes.h"
#include "rtl/Event.h"
#include "rtl/StringList.h"
#include "suite/SiblingTypes.h"
#include "tree/BQCalcRules.h"
#include "tree/BQChildSums.h"
#include "tree/BQTypes.h"
#include "tree/CostParser.h"
#include "tree/DxTreeMan.h"
#include "tree/HashedStringList.h"
#include "tree/NodeList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility> // undo groups
#include <vector>

namespace vcl {
class TMemo;
}
namespace suite {
class TLibraryModule;
class TFeeCalcModule;
class TResSumModule;
class TResSelector;
} // namespace suite

namespace quantor {

class TInstBQ;
// --- undo groups ---
class TIntfBQ;
// --- end undo groups ---
class TUserOptions;
class TProjectOptions;

// Where a new node goes: parent data node, the sibling after which it goes (none: last, or
// first with AtStart), the parent grid row, the grid row before which the new row goes, and
// the new sequence number.
struct TRationInsertPos {
    iodata::TIoMemNode* ParentNode = nullptr;
    iodata::TIoMemNode* AfterNode = nullptr;
    bool AtStart = false;
    treelist::TdxTreeListNode* ParentRow = nullptr;
    treelist::TdxTreeListNode* BeforeRow = nullptr;
    int Seq = 0;
    // An existing row to fill instead of inserting a new one (the pending row).
    treelist::TdxTreeListNode* TargetRow = nullptr;
};

// A norm item to add: the library code, its extra text, its norm library, whether it is a
// related norm item of a pouring/production item, its quantity; the pouring side fills the
// rest (the pouring item with its row and node, and the produced material's usage entry
// whose related-item ID receives the new item's ID).
struct T_RatInfoRec {
    std::string Code;
    std::string Text;
    std::string Library;
    bool IsRelated = false;
    double Quantity = 0;
    iodata::TBQItem* JDZZItem = nullptr;
    treelist::TdxTreeListNode* JDZZRow = nullptr;
    iodata::TIoMemNode* JDZZNode = nullptr;
    std::string* RelatedTarget = nullptr;
};

// What OnBqAdded reports.
struct TBqAddedRec {
    std::string ID;
};

class TBQTreeMan : public TDxTreeMan {
public:
    using TRow = treelist::TdxTreeListNode;
    using TGrid = treelist::TdxTreeList;
    using TColumn = treelist::TdxTreeListColumn;
    using TItem = iodata::TBQItem;
    using TNode = iodata::TIoMemNode;

    // Inherited create, then the defaults of the fields below (digits 2, 2, 3 and their
    // formats); creates the progress dialog, the lists and the two parsers, binding the
    // calculation-base parser's events to GetVarValue, GetRangeValue and AdjustNumberValue.
    // Owner: the module object, reached through the contract only.
    TBQTreeMan(iodata::TIoMemTree* Tree, TGrid* Grid, TIntfBQ* Owner = nullptr);
    ~TBQTreeMan() override;

    // ---- fields, in declaration order
    TIntfBQ* Owner = nullptr;
    TUserOptions* ModuleOptions = nullptr;
    TProjectOptions* Options = nullptr;
    rtl::TEvent<TBQTreeMan*, const std::string& /*DivisionID*/, TItem* /*NewItem*/> OnRationAdded;
    rtl::TEvent<TItem*> OnAdjustMortar;
    // (MemNode, GridRow, CodeColumn, Text, 0)
    rtl::TEvent<TNode*, TRow*, TColumn*, const std::string&, int> OnProcessRationRes;
    // (What: 0 bill item, 1 norm item; var Allow; Code)
    rtl::TEvent<int, bool&, const std::string&> OnQueryAllowAdd;
    rtl::TEvent<const TBqAddedRec&> OnBqAdded;
    rtl::TEvent<TItem*, double /*Rate1*/, double /*Rate2*/> OnSetReduceRates;
    bool KeepQtyExpr = false;
    bool MarkJDZZCheck = false;
    // (Grid, Rec, Position, var Seq, var CodeText, var Node)
    rtl::TEvent<TGrid*, const T_RatInfoRec&, const TRationInsertPos&, int&, std::string&, TNode*&>
        OnRebuildRelatedRations;
    rtl::TEvent<TNode*, TNodeList&> OnCollectRelatedRations;
    rtl::TEvent<TItem*> OnBeforeReplaceJDZZ;
    rtl::TEvent<TItem*, TRow*, TColumn*> OnJDZZRationApplied;
    TGrid* DetailList = nullptr;
    vcl::TMemo* DescMemo = nullptr;
    std::unique_ptr<common::TProcessDialog> ProgressDialog;
    suite::TLibraryModule* LibraryIntf = nullptr;
    suite::TResSelector* PopupSelector = nullptr;
    suite::TFeeCalcModule* FeeIntf = nullptr;
    suite::TResSumModule* ResSumModule = nullptr;
    iodata::TIoModule* IoModule = nullptr;
    iodata::TBQItemTable* ItemTable = nullptr;
    iodata::TResSumTable* ResSumTable = nullptr;
    bool DragActive = false;
    std::unique_ptr<TCostParser> Parser;
    std::unique_ptr<TCostParser> QtyParser;
    std::string CalcBaseOwnerID;
    TUniqueNodeList RefItems;
    TUniqueNodeList CalcBaseItems;
    TUniqueNodeList NotCollectItems;
    TNode* RootNode = nullptr;
    treelist::TNodeRef RootRow;
    TItem* RootItem = nullptr;
    TNode* ContextNode = nullptr;
    treelist::TNodeRef ContextRow;
    TItem* ContextItem = nullptr;
    TNode* FocusedNode = nullptr;
    treelist::TNodeRef FocusedRow;
    TItem* FocusedItem = nullptr;
    std::string FocusedID;
    TItem* CalcBaseOwner = nullptr;
    treelist::TNodeRef LastFindRow;
    treelist::TNodeRef PendingRow;
    bool CellEdited = false;
    std::string RootCaption = "单位工程";
    bool CheckDupBqCode = true;
    bool TypeBqCode = true;
    bool ShowCodeSerial = false;
    bool RenumberZeroSerial = true;
    bool AllowDrag = true;
    bool BoldDirect = true;
    bool AutoJDZZ = true;
    int PriceDigits = 0;
    int TotalDigits = 0;
    int QtyDigits = 0;
    int RateDigits = 0;
    bool NoRounding = false;
    std::string PriceFormat, TotalFormat, QtyFormat, RateFormat;
    int UnitPriceMode = 0;
    int LockMachPrice = 0;
    int LockHalfPrice = 0;
    std::uint8_t TotalMode = 0;
    TTenderState TenderState = tsNone;
    TPricingMode PricingMode = pmBQ;
    int RegionCategory = 0;
    bool SingleList = true;
    bool RationUnderBranch = false;
    bool CanEditBranches = true;
    bool CanEditBQs = true;
    bool CanEditRations = true;
    bool AskUnknownBqCode = true;
    bool MainResAsChild = true;
    bool MainResAsXHL = true;
    bool ZeroPrefixCodes = false;
    bool AddLibContents = true;
    bool InheritCostSys = false;
    bool CalcBaseToTotal = false;
    bool KeepAddiFeeLast = false;
    bool KeepReduceLast = true;
    // A division or the root with at least this many children keeps its sums per child
    // (BQChildSums.h), so that an edit of one child does not re-sum all the others; 0: never.
    std::size_t WideSumsFrom = 128;
    THashedStringList BookMarkIDs;
    iodata::TCalcTree RefFeeTree;
    rtl::TEvent<TBQTreeMan*, const rtl::TStringList& /*IDs*/> OnNodesChanged;
    rtl::TEvent<TBQTreeMan*, int /*MarkIndex*/, TRow*> OnMarkedNodeSync;
    rtl::TEvent<TBQTreeMan*, bool& /*Result*/> OnQueryRationSameLevel;
    rtl::TEvent<TBQTreeMan*, TRow*> OnBranchRenamed;
    rtl::TEvent<TBQTreeMan*> OnTopBranchAdded;
    rtl::TEvent<TGrid*> OnTreeClick;
    rtl::TEvent<TBQTreeMan*> OnCostSysChanged;
    rtl::TEvent<TRow*> OnQuantityChanged;
    rtl::TEvent<TNode*> OnMortarNodeAdjusted;
    int RootCount = 0, BranchCount = 0, BQCount = 0, ContentCount = 0, RationCount = 0;
    bool DetailEditing = false;
    bool Busy = false;
    rtl::TEvent<TBQTreeMan*> OnTreeChanged;
    std::uint8_t DragKind = 0;
    TNodeList DragNodes;
    std::vector<TRow*> DragRows;
    bool DragFromDetail = false;
    // (ItemTable, Code, ParentID, Seq, Quantity, Library, var NewItem, Resources, 0, SubType)
    rtl::TEvent<iodata::TBQItemTable*, const std::string&, const std::string&, int, double,
                const std::string&, std::unique_ptr<TItem>&, const iodata::TRatResRecArray&, int, int>
        OnCreateRation;
    rtl::TEvent<TItem*, bool& /*Allow*/> OnBeforeRationChange;
    rtl::TEvent<TItem*, bool& /*Changed*/, double /*Quantity*/> OnSetRationQuantity;
    rtl::TEvent<TItem*, iodata::TRatCostRec&> OnFillRatCostRec;
    // (var Ok, Item, Code, Resources, Quantity, KeepMainRes, 0)
    rtl::TEvent<bool&, TItem*, const std::string&, const iodata::TRatResRecArray&, double, bool, int>
        OnReplaceRation;
    // (ItemTable, Code, var Rec, ParentID, Seq, Quantity, var NewItem)
    rtl::TEvent<iodata::TBQItemTable*, const std::string&, iodata::TResourceRec&, const std::string&, int,
                double, std::unique_ptr<TItem>&>
        OnCreateResItem;
    rtl::TEvent<TItem*> OnRefreshUsageView;
    // (Item, GridRow, Mode 0 or 1, Code, CodeColumn)
    rtl::TEvent<TItem*, TRow*, int, const std::string&, TColumn*> OnRationCodeApplied;
    rtl::TEvent<TItem*, TRow*, TColumn*> OnRationRowShown;
    // (Sender, RationItem, Code, Factor, IsMainMaterial, var Ok)
    rtl::TEvent<TBQTreeMan*, TItem*, const std::string&, double, bool, bool&> OnAddMainResChild;
    // (Sender, RationItem, ResItem, IsMainMaterial, var Ok)
    rtl::TEvent<TBQTreeMan*, TItem*, TItem*, bool, bool&> OnAddResToRation;
    // (Sender, RationItem, Code, Quantity, var Ok)
    rtl::TEvent<TBQTreeMan*, TItem*, const std::string&, double, bool&> OnResQuantityEdit;
    // (Sender, Item, Code, Price, var Ok)
    rtl::TEvent<TBQTreeMan*, TItem*, const std::string&, double, bool&> OnResPriceEdit;
    rtl::TEvent<TItem*, const suite::TConsumptionFactors&, bool&> OnResRecChanged;
    // (Sender, Item, Code, ResourceRec, var Ok)
    rtl::TEvent<TBQTreeMan*, TItem*, const std::string&, const iodata::TResourceRec&, bool&> OnResCodeEntered;
    // (Sender, RationItem, Code, 1, var Allow)
    rtl::TEvent<TBQTreeMan*, TItem*, const std::string&, int, bool&> OnBeforeDeleteRes;
    // (Item, Code, Name, Specification, Unit, var NewCode, var Ok)
    rtl::TEvent<TItem*, const std::string&, const std::string&, const std::string&, const std::string&,
                std::string&, bool&>
        OnResRenamed;
    rtl::TEvent<TBQTreeMan*, std::string& /*Prefix*/> OnGetCodePrefix;
    rtl::TEvent<TBQTreeMan*> OnTemplateApplied;
    rtl::TEvent<TBQTreeMan*> OnBeforeApplyTemplate;
    rtl::TEvent<TBQTreeMan*> OnAttrTextEdited;
    rtl::TEvent<TItem*> OnResUsageChanged;
    // (Sender, the "ZJF-0" add-fee records now in force, or nullptr)
    rtl::TEvent<TBQTreeMan*, const iodata::TAddiFeeRecArray*> OnRatAddiFeesChanged;
    bool CheckHighestPrice = false;
    rtl::TStringList JDZZRefIDs;
    TNodeList JDZZNodes;
    rtl::TStringList JDZZCodes;

    // ---- binding (the module object calls these after construction)
    void SetIoModule(iodata::TIoModule* Module) { IoModule = Module; }
    void SetLibraryIntf(suite::TLibraryModule* Module) { LibraryIntf = Module; }
    void SetFeeIntf(suite::TFeeCalcModule* Module) { FeeIntf = Module; }
    void SetResSumModule(suite::TResSumModule* Module) { ResSumModule = Module; }
    // Stores the project options; MainResAsChild and MainResAsXHL follow them (not with nullptr).
    void SetOptions(TProjectOptions* ProjectOptions);
    // The lower norm-item list. Its click, editing, edit-change, edited, exit, enter,
    // custom-draw, focused-row-changed, start-drag, drag-over (RationListDragOver), drop and
    // key-down events are bound to the manager; nothing is bound for nullptr.
    void SetDetailTreeList(TGrid* Grid);
    void SetDescMemo(vcl::TMemo* Memo) { DescMemo = Memo; }
    // Base build; once filled: the bill table of the tree, the resource-summary table of the
    // data module, the root and the counters.
    /* 25 */ bool FillTree() override;

    // ---- modes
    // Mode 1 (定额法) locks bill items and allows norm items under divisions; any other mode
    // reapplies the tender state.
    void SetPricingMode(TPricingMode Mode);
    // 0: everything editable (bill items only in the bill method); 1 (招标): the divisions
    // collapse, norm items are locked; 2 (投标): divisions and bill items are locked. Other
    // values keep the permissions.
    void SetTenderState(TTenderState State);
    void SetSingleList(bool Value);
    void SetCheckHighestPrice(bool Value);
    void SetJDZZCheckMark(bool Value);
    // "浇捣制作定额完整性检查": JDZZRefIDs := the related norm items' IDs that the pouring
    // norm items (sub-types 9, 10) of the bill hold in their usages, each once. Changes no
    // item (BQTreeManJDZZ.cpp).
    void CheckJDZZRations();
    // Store the count and rebuild the format ("%.Nf") when the count changes; no row is
    // refreshed.
    void SetPriceDigits(int N);
    void SetTotalDigits(int N);
    void SetQtyDigits(int N);
    void SetRateDigits(int N);
    static std::string MakeFloatFormat(int Digits);

    // ---- numbers
    // Empty text for exactly 0, else the kind's format applied to X (locale-free). A format
    // other than "%.Nf" or empty raises rtl::EPlatformError, except in FormatPrice, which
    // answers "0" for any formatting failure.
    std::string FormatPrice(double X) const;
    std::string FormatTotal(double X) const;
    std::string FormatQty(double X) const;
    std::string FormatRate(double X) const;
    // X itself with NoRounding, else RoundTo with the kind's digits.
    double RoundPrice(double X) const;
    double RoundTotal(double X) const;
    // RoundTotal as a value the roll-up's loops call without an indirection.
    TTotalRounding TotalRounding() const { return {TotalDigits, NoRounding}; }
    double RoundQty(double X) const;
    double RoundRate(double X) const;
    void RoundTotalTo(double& Out, double X) const { Out = RoundTotal(X); }
    // UnitPriceMode 0: Value; 1: RoundPrice(Value / Quantity) for Quantity > 0, else 0;
    // other modes 0.
    double DerivePrice(double Quantity, double Value) const;

    // ---- codes and captions
    std::string NewDirectCode(int Kind) const;
    int NextBqCodeSeq(const std::string& Code, int Kind) const;
    // A new main-material ("ZC") or equipment ("SB") code from the resource-summary table;
    // empty without the table.
    std::string NewResourceCode(bool IsEquipment);
    void KindCaption(int Kind, int ResType, bool IsDirect, std::string& Text) const;

    // ---- root and lookups
    // The first top-level row of the bill grid whose data node is the project root.
    void LocateRoot();
    TRow* GetRootDxNode();
    TNode* GetRootIoNode();
    TItem* GetRootItem();
    // List := every selected row of Grid in selection order, each followed by its
    // descendants in pre-order; each row once.
    static void CollectSelectedWithChildren(TGrid* Grid, std::vector<TRow*>& List);
    // The node itself or its nearest ancestor of the kind; nullptr once a lower kind or the
    // top is reached.
    static TNode* FindAncestorOfKind(TNode* Node, int Kind);
    // Kind of FocusedItem; for the pending row the kind in its kind cell; -1 with neither.
    int GetFocusedKind() const;

    // --- undo groups ---
    // Every command that changes the bill runs as one undo group of the data module; its step
    // (TBQItemUndo) reloads the owner and refocuses the item after an undo or redo. Groups
    // opened while one is open join it (the outermost caption and IDs win); a group that
    // changed nothing leaves no step. Commands run in a TBQCommandScope (below).

    // The module object as the undo steps reach it, through the contract: UndoOwner when
    // set, else Owner.
    TIntfBQ* UndoOwner = nullptr;
    TIntfBQ* GetUndoOwner() const;
    // "分部分项 - ", the start of every caption.
    void GetUndoPrefix(std::string& Text) const;
    std::string GetUndoPrefix() const;
    // Module ID of the undo owner; 0 without one.
    int GetOwnerModuleID() const;
    // ID of the row's data node; empty for a nil row or a row without node.
    static void GetNodeID(const TRow* Row, std::string& ID);
    // GetNodeID of the grid's focused row; empty for a nil grid or no focused row.
    static void GetFocusedID(const TGrid* Grid, std::string& ID);
    // Opens a group of class TBQItemUndo captioned prefix + Caption. False (nothing opened)
    // without a data module or when the data module refuses (read-only, undo running).
    bool BeginUndo(const std::string& Caption);
    // ID := the bill grid's focused item, then BeginUndo; the caller passes ID to EndUndo.
    bool BeginUndoFocused(const std::string& Caption, std::string& ID);
    // Closes the group with a TBQItemUndoData; an empty BeforeID or AfterID stands for the
    // item focused in the bill grid now. False when no group is open or the commit failed
    // (the data module keeps the message). Commands use TBQCommandScope instead.
    [[nodiscard]] bool EndUndo(const std::string& BeforeID, const std::string& AfterID);
    // Closes the group without commit (see TIoModule::CancelUndo).
    bool CancelUndo();

    // A command of TBQCommandScope is running.
    bool InCommand() const { return commandDepth_ > 0; }
    // Saves the item; a failed save (or a nil item) fails the running command, whose scope
    // then rolls it back. Outside a command the data module reports the failure. Answers
    // whether the item was saved.
    bool SaveOrFail(TItem* Item);
    // Fails the running command with the message the user is shown (the first one counts;
    // empty: the data module's last failure); outside a command the message is shown at once.
    void FailCommand(const std::string& Message);
    bool CommandFailed() const { return commandFailed_; }
    // Brings the tree and both grids back to what the file holds after a command was rolled
    // back, focusing FocusID: through the undo owner's Reload (as after an undo), or here
    // when there is no owner. Caption is the command's full caption.
    void ReloadAfterRollback(const std::string& FocusID, const std::string& Caption);
    // The rows go before the tree is rebuilt under them: both grids emptied, the focused,
    // context and root links dropped, the counters 0, Filled := false.
    void ReleaseRows();
    // --- end undo groups ---

    // --- find and locate ---
    // Next row of the bill grid, in pre-order after LastFindRow (from the top when it is
    // empty), whose code or name cell, work content, characteristics text or one of whose
    // characteristic entries holds Text (case-sensitive, whole characters). A hit is made
    // visible, becomes the only selected row, is focused and becomes LastFindRow. Without a
    // hit LastFindRow is cleared and "已经找到结尾，没有找到要查找的节点" is shown, so the next
    // search starts from the top. An empty Text matches nothing. Answers whether a row was
    // found.
    bool FindText(const std::string& Text);
    // The next search starts from the top.
    void ResetFind() { LastFindRow.Reset(); }
    // FocusedID := ID; focuses the row of that item, or of its nearest ancestor that has a
    // row in the bill grid; with an empty or unknown ID the first row. Nothing without a
    // bill grid.
    void LocateNode(const std::string& ID);
    // The focused bill row's node reduced to its division (Kind 1) or bill item (Kind 2);
    // any other Kind: the node itself, but nullptr for the project root.
    TNode* GetFocusedOfKind(int Kind);
    // The selected bill rows' nodes, once each in selection order, reduced to divisions
    // (Kind 1) or bill items (Kind 0 and 2; nodes without one are left out); other kinds
    // keep the nodes. Answers whether List is not empty.
    bool GetSelectedOfKind(TUniqueNodeList& List, int Kind);
    // --- end find and locate ---

    // --- cell commits ---
    // Each commit reads the edited cell back from the row, stores the value in the row's item,
    // saves it and recalculates what changed. A refused or failed commit rewrites the cell
    // from the item, so the grid never shows a value the item does not hold. The commits
    // work on rows with a data node and an item; without one (and on the pending row) they
    // do nothing.

    // Code cell. Direct-entry rows and divisions take the text; bill items go through
    // CommitBqCode; a code typed on a work content opens a pending norm-item row under it;
    // norm items and resource rows are replaced (ReplaceRation); a main-material row offers
    // the resource of the code to OnResCodeEntered.
    void CommitCodeCell(TRow* Row);
    // The typed bill code of the row's bill item through ApplyBqCode. False when refused,
    // failed or unchanged; an empty code (allowed only without TypeBqCode) clears the code.
    bool CommitBqCode(TRow* Row);
    // Gives Item the library record of Code (asking "清单编号不存在, 继续吗?" when the library
    // does not know it) and saves it. False when Code is blank, the add is refused, the
    // question is declined or the save fails. A code the library does not know keeps the
    // item's name and unit.
    bool ApplyBqCode(const std::string& Code, TItem* Item);
    void CommitDefSeqCell(TRow* Row);
    void CommitDecFlagCell(TRow* Row);
    // Name and unit. A resource row whose new name or unit the resource side refuses
    // (OnResRenamed) keeps its old value, in the item and in the cell.
    void CommitNameCell(TRow* Row);
    void CommitUnitCell(TRow* Row);
    void CommitAttrCell(TRow* Row);
    // The numeric cells (quantity, calculation base, price, ceiling, rate) are read by their
    // grid handler (…Cell, EditRate): the typed text is read whole (ReadQuantityText with
    // QtyParser, ReadNumberText, the calculation-base parser); a text that is not read, or a
    // value beyond kMaxCellValue, is refused with a message naming the cell, the cell shows the
    // item's value again and nothing is stored. A read value goes to the command, which takes
    // the node and the value and never reads a cell. A command refuses (message, false,
    // nothing stored) a value beyond kMaxCellValue, or one whose total would be.
    //
    // Quantity cell: the read value through CommitQuantity.
    void CommitQuantityCell(TRow* Row, bool KeepExpr);
    // New quantity of the node's item, typed as Value (ExprText: the expression it came from,
    // or empty). A value that stores as the quantity the item already has changes nothing.
    // Bill items scale their norm items (ApplyBqQuantity); clearing a bill item with children
    // asks twice. False when refused or declined.
    bool CommitQuantity(TNode* Node, double Value, const std::string& ExprText, bool KeepExpr);
    // New quantity of a bill item: with the project option QtySync its norm items follow by
    // Ratio; with KeepExpr its quantity expression becomes ExprText (or the bare quantity);
    // then the bill item and everything that changed is recalculated.
    void ApplyBqQuantity(TNode* Node, bool KeepExpr, const std::string& ExprText, double Ratio);
    // A norm item's quantity through SetItemQuantity; a change rebuilds its main-material rows
    // and refreshes its value cells. Always false.
    bool SetRationQuantity(TNode* Node, const std::string& ExprText, double Quantity);
    // For Unit "公路公里", after a yes to the question, every division of that unit gets the
    // quantity (saved in branch-quantity mode).
    void SetRoadKmQuantity(const std::string& Unit, double Quantity);
    // Calculation base: the upper-cased text through CommitCalcBase.
    void CommitCalcBaseCell(TRow* Row);
    // A direct-entry row's calculation base := Text (trimmed, upper-cased, full-width number
    // characters as ASCII). A base the parser does not read whole is refused with its
    // "语法错误"; an empty base zeroes the quantity.
    bool CommitCalcBase(TNode* Node, const std::string& Text);
    void CommitPriceCell(TRow* Row);
    bool CommitPrice(TNode* Node, double Value);
    void CommitCeilingCell(TRow* Row);
    bool CommitCeiling(TNode* Node, double Value);
    void EditRate(TRow* Row);
    bool ApplyRate(TNode* Node, double Value);
    void EditPrimaryBQ(TRow* Row);
    // Fee method: with InheritCostSys a division or bill item hands it to its subtree. Every
    // item that took the new method is saved and recalculated.
    void EditCostSysID(TRow* Row);
    // Reference code. Rows whose calculation base names the old or the new code are
    // recalculated.
    void CommitRefCodeCell(TRow* Row);
    void EditRemark(TRow* Row);
    void EditCodeSeq(TRow* Row);
    void EditPosKind(TRow* Row);
    void EditSumType(TRow* Row);
    // Replaces FocusedItem (a norm item or resource row) by the library item of Code, in
    // place, as one undo step "替换定额 : Code": row, position, quantity and parent stay, the
    // resource-usage side (OnReplaceRation) refills code, name, unit, resources and prices.
    // An empty Library is the norm library of the code. A norm item's main-material and
    // equipment rows may be kept ("是否保留原主材设备？"): their resources go back into the
    // new item with the consumption and summary record they had; a resource that cannot go
    // back is skipped. False (nothing changed) for any other row, when the add is refused,
    // without a handler, or when the handler does not replace the item.
    virtual bool ReplaceRation(const std::string& Code, const std::string& Library, bool KeepMainRes);
    // ReplaceRation of the item of Row (the focused row or not).
    bool ReplaceRowItem(TRow* Row, const std::string& Code, const std::string& Library, bool KeepMainRes);

protected:
    struct TKeptMainRes;
    // Detached copies of the kind-6 and kind-8 children of a norm item.
    std::vector<TKeptMainRes> CopyMainResRows(TNode* Node, TItem* Item);
    // One kept row's resource back into the norm item; false when the command failed.
    bool RestoreMainRes(TNode* Node, TKeptMainRes& Copy);

public:
protected:
    // The row's node and item when the row is a committed row with an item (not the pending
    // row).
    bool CommitTarget(TRow* Row, TNode*& Node, TItem*& Item);
    // The node through CalcNodeList (second pass on).
    void RecalcNode(TNode* Node);
    // A pending norm-item row with the code under a work-content row, focused and committed.
    void OpenRationRowUnder(TRow* ContentRow, const std::string& Code);
    void CommitMainResCode(TRow* Row, TNode* Node, TItem* Item, const std::string& Text);
    void CommitNameOrUnit(TRow* Row, int Column, std::string TItem::*Field);
    void CommitMainResQuantity(TNode* Node, TItem* Item, double Old, double Value);
    // One norm item of a bill item whose quantity changed by Ratio: scaled, or queued (as
    // QueueNode) when it is recomputed rather than scaled.
    void ScaleRationQuantity(TNode* Node, double Ratio, bool UnderBill, TNode* QueueNode, TNodeList& Queue);
    void ShowQuantity(TRow* Row, const TItem* Item);
    // The quantity a typed value is stored as on the item.
    double StoredQuantityOf(const TItem& Item, double Value) const;
    // Typed units per stored unit of a norm item (its unit factor; 1 for a factor of 0).
    double DisplayUnitFactor(const TItem& Item) const;

public:
    // --- end cell commits ---

    // --- new rows and library inserts ---
    // The norm library of a typed norm code: by the code's category within the library
    // sibling's current library set when both are known, else the sibling's current norm
    // library. Library is only written when the sibling answers; a caller that wants the
    // sibling's answer alone passes it empty.
    void NormalizeRationCode(const std::string& Code, std::string& Library);

    // Bill items from library records at the focused row, or into the pending bill row; a
    // first record that is a division (or has no code) adds only a division of its name.
    // One undo group. False with no record, in the bidding state, with no position, or when
    // a pending norm-item row waits; true once a position was found, even when every
    // record was refused by OnQueryAllowAdd.
    bool AddBqRecs(const iodata::TBQRecArray& Recs, const std::string& Library);
    // Norm items from library records at the current norm position, in one undo group; false
    // in the inviting state (tsInviting).
    bool AddRationRecs(const iodata::TRatInfoRecArray& Recs, const std::string& Library);
    // The work of AddRationRecs without an undo group. A record whose work-content name
    // matches a content of the bill item goes into that content; others keep before the
    // generated rows. With a pending norm-item row only the first code is committed into it.
    bool AddRations(const iodata::TRatInfoRecArray& Recs, const std::string& Library);
    // One norm item made by OnCreateRation at Pos (into Pos.TargetRow when given); Seq is
    // raised by one for the added item. nullptr when Pos has no parent item, the add is
    // refused or the handler makes nothing.
    TNode* AddRationRec(TGrid* Grid, const T_RatInfoRec& Rec, const TRationInsertPos& Pos, int& Seq,
                        const std::string& CodeText);
    // The node OnRebuildRelatedRations sets; nullptr when the event is unset.
    TNode* RebuildRelatedRations(TGrid* Grid, const T_RatInfoRec& Rec, const TRationInsertPos& Pos, int& Seq,
                                 std::string& Text);
    // Work contents of the names appended under the bill item of BqRow (after every other
    // child). Rows: under BqRow in single-list mode; at the top of the lower list in split
    // mode with ShowInLowerList. False when nothing was added (no row, no name, no table, or
    // BqRow is not a bill item).
    bool AddWorkContents(iodata::TBQItemTable* Table, TRow* BqRow, const std::vector<std::string>& Names,
                         bool ShowInLowerList);
    // A resource row made by OnCreateResItem, after AfterNode under ParentNode; its row goes
    // before BeforeRow under ParentRow, else at Grid's top level, else none. ParentItem is
    // not consulted. nullptr when the handler is unset or makes nothing.
    TItem* AddResByRec(TGrid* Grid, TRow* ParentRow, TRow* BeforeRow, TNode* ParentNode, TNode* AfterNode,
                       TItem* ParentItem, int& Seq, iodata::TResourceRec& Rec, const std::string& Library);
    // The library's work contents of every selected bill item (a selected work content
    // stands for its bill item; each bill item once), in one undo group.
    bool AddSysBqContents();
    // A division named Name beside the focused row's division (one undo group). False for an
    // empty name, with a pending row, without a focused row or in the bidding state.
    bool AddBranchNamed(const std::string& Name);
    // Renames the focused division; false when the focused item is not a division.
    bool ReplaceBranchName(const std::string& Name);
    // The level-1 ancestor of Node (its top division), the root when Node's parent is the
    // root, nullptr when Node has no parent.
    static TNode* GetTopBranch(TNode* Node);
    // Whether a child of Row's data node has the library code.
    static bool ChildCodeExists(const std::string& Code, const TRow* Row);

    // One library bill record as a new bill item after AfterNode under ParentNode (its row
    // before BeforeRow), numbered Seq; nullptr when no item was made.
    TNode* AddBqRecAt(const iodata::TBQRec& Rec, const std::string& Library, TRow* ParentRow, TRow* BeforeRow,
                      TNode* ParentNode, TNode* AfterNode, int Seq);
    // The pending bill row becomes the bill item of the record.
    bool FillPendingBq(const iodata::TBQRec& Rec, const std::string& Library);

    // Pouring/production and main-material steps of an added norm item; empty here, given
    // their bodies with the pouring and main-material rows.
    virtual void RebuildJDZZRation(TNode* Node, bool ClearLists);
    virtual void FireRationType2Event(TNode* Node, TItem* Item);
    virtual void FireRationEvent(TNode* Node, TItem* Item);
    // --- end new rows and library inserts ---

    // ---- row display
    /* 1 */ void TreeCustomDrawCell(TGrid* Sender, treelist::TCustomDrawCellArgs& Args) override;
    /* 21 */ void DoSyncGuiNode(TRow* GridNode, TNode* MemNode) override;
    // Single-list mode: every node; split mode: root, divisions and bill items only.
    /* 22 */ bool AcceptNode(TNode* MemNode) override;
    // Writes every column of the row from the item; nothing for a nil row or item. While the
    // grid is being built (Filled false) the row's kind is counted too.
    void FillRow(TRow* Row, TItem* Item);
    void RefreshCodeColumns(TRow* Row, TItem* Item);
    void RefreshCostColumns(TRow* Row, TItem* Item);
    void RefreshCurrentRow();
    // Figure of a cost column of the item (its fee tree first; "RGF", "CLF", "JXF" from the
    // norm-method set in pricing mode 1); 0 for an unknown code, a nil item or an unreadable
    // cost record.
    double GetCostValue(const std::string& Code, const TItem* Item) const;
    // "不输出", or the report-type pick list's entry at Index.
    void OutputCaption(int Index, std::string& Text) const;

    // ---- lists and counters
    // Empties the lower list, unlinking the data nodes of its rows.
    bool ClearDetailList();
    // Re-adds (Show) or drops the rows below bill-item level in the bill grid.
    virtual bool RebuildLowerLevels(bool Show);
    void SetBookMarkIDs(const std::string& Text) { BookMarkIDs.SetText(Text); }
    // Counters to 0 and the three relation lists rebuilt from the whole tree.
    void RecountTree();
    void Recount() { RecountTree(); }
    void ClearCounters();
    void CountKind(int Kind);
    void RegisterSpecialItem(TNode* Node, TItem* Item);

    // ---- calculation hooks
    /* 26 */ virtual bool CalcNotCollectItems();
    /* 27 */ virtual void GetVarValue(double& Value, bool& Continue, const std::string& Name);
    /* 28 */ virtual void GetRangeValue(double& Value, int Low, int High);
    /* 29 */ virtual void AdjustNumberValue(double& Value, const std::string& Text);

    // --- editing: operations shared by the grid handlers, the cell commits, the new-row
    // entry, the library inserts and the insertion rules ---
    // Grid handlers (bill grid through HookEvents, lower list through SetDetailTreeList).
    void TreeChangeColumn(TGrid* Sender, TRow* Node, TColumn* Column) override;
    void TreeKeyDown(TGrid* Sender, int& Key, treelist::TShiftState Shift) override;
    void TreeEditing(TGrid* Sender, TRow* Node, bool& Allow) override;
    void TreeEditChange(TGrid* Sender) override;
    void TreeEdited(TGrid* Sender, TRow* Node) override;
    void TreeEnter(TGrid* Sender) override;
    void TreeExit(TGrid* Sender) override;
    void TreeExpanding(TGrid* Sender, TRow* Node, bool& Allow) override;
    void TreeClick(TGrid* Sender) override;
    void TreeChangeNode(TGrid* Sender, TRow* OldNode, TRow* Node) override;
    // Drag over the lower list: only rows dragged within it land there.
    virtual void RationListDragOver(TGrid* Sender, vcl::TComponent* Source, int X, int Y,
                                    treelist::TDragState State, bool& Accept);
    // Rebuilds the lower list for FocusedItem: empty in single-list mode, with nothing
    // focused, while norm items may not be edited, and for anything but a bill item (a
    // division or the root too when norm items hang under divisions). The first row is
    // selected and every row expanded.
    void FillDetailList();
    // Rebuilds the child rows of Row from its data node. The bill grid in split mode keeps
    // only root, divisions and bill items; elsewhere every child gets a row.
    void FillChildren(TRow* Row);

    // New-row entry: commit the pending bill row / norm-item row; drop or commit it when
    // it is left.
    bool CommitNewBQ(bool Announce);
    bool CommitNewRation(const std::string& Code, bool Announce);
    void CancelNewRow();

    // Sequence numbers and positions.
    void RenumberSiblings(TNode* Node);
    int NextChildSeq(const TNode* Node) const;
    void RenumberFromFeeRows(TNode* Parent);
    bool GetBqInsertPos(TRow*& ParentRow, TRow*& BeforeRow, TNode*& AfterNode, int& Seq, bool Beside);
    bool GetRationInsertPos(TRow*& ParentRow, TRow*& BeforeRow, TNode*& ParentNode, TNode*& AfterNode,
                            int& Seq, int Value = 0, const std::string& Text = {});
    bool FindContentForRation(TNode* Node, const std::string& ContentName, TRow*& ParentRow, TRow*& BeforeRow,
                              TNode*& ParentNode, TNode*& AfterNode, int& Seq, bool& AtStart);
    // Adding rows: kinds 1 division, 2 sub-division, 3 bill item, 4 work content, 5 a
    // pending norm-item row.
    bool AddNode(int Kind, const std::string& Name, bool IsChapter);
    // A bill-item record built from a library record; not saved.
    std::unique_ptr<TItem> NewBqItem(iodata::TBQItemTable* Table, TItem* ParentItem,
                                     const iodata::TBQRec& Rec, const std::string& Library, bool WithSerial);
    void FocusNode(TRow* Row);
    // --- end editing ---

    // --- insertion rules ---
    // Every structural insert asks three things first: may a row of this kind go at the
    // current row (the focused row in single-list mode, the context row in split mode), where
    // does it go (parent node, the sibling after which the node goes, parent row, the row
    // before which the new row goes) and which sequence number it gets. Siblings keep
    // strictly increasing sequence numbers; generated rows (fee rows of sub-type 20,
    // reduction rows of sub-types 30 and 31) stay after every other child while
    // KeepAddiFeeLast or KeepReduceLast is set. Every position operation answers false when
    // nothing may go there; the outputs are then meaningless.

    // Moves a position before ParentNode's first generated child: AfterNode := the child
    // before it, BeforeRow := its row, Seq := that child's number + 1; when the generated
    // child is the first one: AfterNode := nullptr, AtStart := true, Seq := 0. Nothing when
    // neither flag is set, when there is no generated child, or when AfterNode lies before
    // the first generated child already. ParentRow is not consulted.
    void KeepBeforeFeeRows(TRow* ParentRow, TRow*& BeforeRow, TNode* ParentNode, TNode*& AfterNode, int& Seq,
                           bool& AtStart);
    // A new division at the bill grid's focused row: appended under the root, right after a
    // division, right after the division that holds a bill item (or after a bill item that
    // sits directly under the root). Beside is not consulted.
    bool GetBranchInsertPos(TRow*& ParentRow, TRow*& BeforeRow, TNode*& AfterNode, int& Seq, bool Beside);
    // A new work content at FocusedItem: appended to a bill item, after a work content, after
    // a norm item or resource row (after its work content when it sits in one); the fee-row
    // rule applies. ParentRow is nullptr in split mode (the lower list's top level).
    bool GetContentInsertPos(TRow*& ParentRow, TRow*& BeforeRow, TNode*& ParentNode, TNode*& AfterNode,
                             int& Seq, bool& AtStart);
    // Split mode: does a norm item go beside a work content rather than into it? Asks
    // OnQueryRationSameLevel; false without a handler.
    bool QueryRationSameLevel();

    // Permission tests of the add commands (the window enables its buttons with them).
    bool CanAddBranch();
    bool CanAddBranchChild();
    bool CanAddBq();
    bool CanAddBqContent();
    bool CanAddSysBqContent();
    bool CanAddRation();
    // Direct-entry state of Grid's focused row: 1 direct-entry, 0 not, -1 not applicable (no
    // focused row, a kind other than 1, 3, 5, 6, or a generated row).
    int GetDirectState(TGrid* Grid);
    bool CanInsertDirect(TGrid* Grid);
    bool CanAddMainRes(TGrid* Grid);

    // A direct-entry row ("UBZJF"/"URZJF" code, quantity 1) of the kind that fits the
    // focused row, in the bill grid (single-list mode) or the lower list; one undo group.
    bool InsertDirect(TGrid* Grid);
    // A division record built from a library record; nullptr for an empty (trimmed) name or
    // without a table. Not saved.
    std::unique_ptr<TItem> NewBranchItem(iodata::TBQItemTable* Table, TItem* ParentItem,
                                         const iodata::TBQRec& Rec, const std::string& Library);
    // Creates, saves and shows a division or bill item from a library record at the position
    // (divisions only in pricing mode 1). Answers the new row; nullptr when the record's kind
    // fits neither or the record was not saved.
    TRow* NewBqNode(TRow* ParentRow, TRow* BeforeRow, TNode* ParentNode, TNode* AfterNode,
                    iodata::TBQItemTable* Table, const iodata::TBQRec& Rec, const std::string& Library,
                    bool WithSerial);

protected:
    // AddNode without its command scope.
    bool AddNodeOfKind(int Kind, const std::string& Name, bool IsChapter);
    // The steps of AddNode by kind, given the current row (row, node, item) and its parent.
    bool AddBranchRow(TRow* Row, TNode* Node, TItem* Item, TNode* ParentNode, TItem* ParentItem,
                      const std::string& Name, bool IsChapter);
    bool AddSubBranchRow(TRow* Row, TNode* Node, TItem* Item, const std::string& Name);
    bool AddBqRow(const std::string& Name);
    bool AddContentRow();
    bool AddPendingRationRow();

public:
    // --- end insertion rules ---

    // --- deleting ---
    // The delete command: with a pending row only the focus moves to the row before it (after
    // it, else the root); otherwise the data nodes of Grid's selected rows go through
    // DeleteNodes as one undo step "删除选择". Answers whether the rows went.
    bool DeleteSelected(TGrid* Grid);
    // Asks, then deletes every work content without children below the root (reached through
    // rows of kinds below 4) as one undo step. False when not answered Yes.
    bool DelOtioseContents(TGrid* Grid);
    // Deletes the nodes with their subtrees, deepest first (a node listed with an ancestor
    // goes with it). Without Forced a listed generated fee or reduction row refuses the whole
    // call with a message. The project root never goes; in tender state 2 divisions and bill
    // items stay (their other descendants go). Tells the resource-usage side, recalculates
    // what is left, focuses the row before the last one deleted (else its parent), and reports
    // the deleted IDs (OnNodesChanged; a last line "1" when a top division went). A record
    // the file refuses to delete fails the running command.
    bool DeleteNodes(TGrid* Grid, const TNodeList& Nodes, bool Forced);
    // Deletes every descendant of Node (Node stays); the deleted nodes leave RecalcList and
    // the calculation-base rows that referred to them join it. A norm item or resource row
    // the resource-usage side refuses (OnBeforeRationChange) refuses the whole call before
    // anything is deleted; a record the file refuses fails the running command. False then.
    bool DeleteChildren(TNode* Node, TNodeList& RecalcList);
    // --- end deleting ---

    // --- record chains, standard projects and component items ---
    // The first node of kind Kind, depth first over the top nodes in order, whose name
    // (exact) or library code is the one given; nodes of a smaller kind are searched below,
    // larger kinds are not entered. FindNodeByCode starts at StartNode's children when given.
    TNode* FindNodeByName(const std::string& Name, int Kind) const;
    TNode* FindNodeByCode(TNode* StartNode, const std::string& Code, int Kind) const;
    // One library record under ParentRow: a child of the same name is reused (a bill item
    // with a follower becomes a division), else a new row goes in by library order. nullptr
    // with ErrMsg set when nothing may go under ParentRow (or the reused bill item).
    TRow* InsertBQRec(TRow* ParentRow, iodata::TBQRec Rec, std::string& ErrMsg, const std::string& Library,
                      bool HasFollower);
    // A chain of records with levels from StartRow: a record of a higher level than the one
    // before goes under it, any other beside it. Stops at the first record that cannot be
    // placed, failing the running command with the reason. True when every record went in.
    bool InsertBQRecs(TRow* StartRow, const iodata::TBQRecArray& Recs, const std::string& Library);
    // The host's standard-project picker: the chain under the root, one undo step "从标准项目中增加"
    // (nothing stays when a record is refused). False in the bidding state of the bill method.
    bool AddFromStandProject(const iodata::TBQRecArray& Recs, const std::string& Library);
    // Replaces the whole bill below the root by the template, renumbers the code serials and
    // recalculates: one undo step "套用标准项目". False without grid, tree or root, or when the
    // template could not be written (nothing changed then).
    bool ApplyStandTree(const iodata::TBQItemStandTree& StandTree);
    // Asks, lets the user pick a template file (*.sbq) in the standard-project folder, and
    // applies it. A file that is not a standard project, is truncated or of a newer format is
    // refused with a message before anything changes. True when a template was applied.
    bool LoadTemplate();
    // The standard-project folder ("$APPDIR/费用文件/标准项目", expanded) and its dialog filter.
    static std::string StandProjectFolder();
    static const char* const StandProjectFilter;
    // Writes the bill (its divisions, bill items and work contents) as a template file; false
    // with a message when there is nothing to save or the file could not be written.
    bool SaveStandTree(const std::string& FileName);
    // 整理为标准项目: the scheme-tidying plug-in ("ApplyScheme" of PluginFolder, the application
    // folder's "plugins" when empty) tidies the bill items against the standard project
    // FileName; its changes are written as one undo step "应用标准项目", the bill reloaded and
    // recalculated. Answers the number of bill items changed; -1 when the plug-in cannot be
    // loaded (nothing happens); 0 with a message when the standard project cannot be read.
    int TidyToStandProject(const std::string& FileName, const std::string& PluginFolder = {});
    // A component's bill item ("组件清单", found by the component name or made under the root),
    // with an optional work content and the component's resource rows, all carrying the
    // component key; one undo step, recalculated up to the root. The rows go into the bill
    // grid in the classic layout; in the two-grid layout the lower list shows them when the
    // bill item is the current one.
    bool AddComponentBq(const iodata::TEMRec& Rec);
    // --- end record chains, standard projects and component items ---

    // --- code serials and view levels ---
    // Renumbers the code serials of the bill items in ascending level order, per library code
    // (items without one share a count and take the code prefix as their code); direct-entry
    // items keep theirs, and so do serials 0 unless RenumberZeroSerial. Each changed item is
    // saved with the code it shows. One undo step "重排清单流水号" (joins a running command).
    // Nothing in the bidding state; false when the command failed.
    bool ReBillCodeSeq();
    // Folds the bill grid so that the rows of one kind show (0: the first row's children;
    // 1 divisions, 3 bill items, 4 work contents, 5 norm items, 6 main materials and
    // equipment); 2, 7 and above 8 change nothing. False for an empty grid.
    bool ViewToKind(int Kind);
    // Opens the bill grid down to a chapter level (0: the first row's children; 1 to 4: rows
    // of chapter kind up to -1, 0, 1, 2; 5: everything). False for an empty grid.
    bool ViewToPosLevel(int Level);
    // --- end code serials and view levels ---

    // --- direct entry and price lock ---
    // Switches the selected rows of the lower list (InLowerList) or the bill grid to direct
    // entry (Direct) or back. The selection is first reduced to its rows of the smallest kind.
    // With Direct and Ask the user confirms once for all rows. Each row that changes is one
    // undo step: to direct entry its descendants go (a refusal of the resource-usage side
    // keeps the row as it was), its fee method and cost record are cleared and a bill item
    // loses its price lock; back to ordinary its price and total are cleared and a norm item
    // is refilled from its library. The pending row only takes the flag. Always true.
    bool SetDirectFlag(bool InLowerList, bool Direct, bool Ask);
    // Locks (sub-type 1) or unlocks a bill item's unit price, one undo step. True and nothing
    // done for anything but a bill item that is not a direct-entry row; false when the
    // command failed (the lock is then not kept).
    bool LockBqPrice(TRow* Row, bool Lock);
    // ---- price ceilings, primary items, ready-mixed mortar (BQTreeManPrimary.cpp)
    // The bill items of Grid's selection (a division or the root stands for the bill items
    // below it) take the price ceiling := their unit price and the primary flag (Value), or
    // lose both; one undo step "提取为最高限价". False when nothing was selected or it failed.
    bool SetHighestPrice(TGrid* Grid, bool Value);
    // The primary flag the focused bill row's cell shows applied to every selected row (not
    // in tender state 2).
    bool TogglePrimaryBq();
    // Rule 1: the N largest totals, 2: the N largest unit prices, 3: all bill items, 4: none
    // become primary with the ceiling (Ratio / 100 + 1) × unit price; the others lose flag
    // and ceiling. Rules 1 and 2 need N > 0; another rule does nothing. The caller holds the
    // command scope. False when nothing was done or a write failed.
    bool SetPrimaryBqRange(int Rule, int N, double Ratio);
    // Every norm item using ready-mixed mortar handed to the resource-usage side
    // (OnAdjustMortar), then recomputed; one undo step "预拌砂浆调整". Answers how many.
    int AdjustPreMixMortar();
    // Some resource of the norm item is ready-mixed mortar (IsSpecialResCode).
    bool HasMortarResource(const TItem& Item) const;
    // The positive number a unit text starts with ("100m3" gives 100); 1 otherwise.
    static double UnitFactor(const std::string& Unit);
    // Factor := the number the unit starts with, Rest := the unit after it; a unit that does
    // not start with a number, or is a bare number, gives 1 and the whole text. Always true.
    static bool SplitUnit(const std::string& Unit, std::string& Rest, double& Factor);
    // The quantity typed into the focused row's quantity cell and committed like a typed
    // value; false without a focused row.
    bool SetFocusedQuantity(double Quantity);
    // The fee-system number a resolved item stores.
    virtual int DefaultCostSysId(int ID) const { return ID; }
    // Column 4's text for the item's conversion flags.
    static std::string ConvFlagCaption(int Flags);

protected:
    // One row switched (SetDirectFlag step 4); false when it was refused or failed.
    bool SwitchDirect(TGrid* Grid, TRow* Row, bool Direct);

public:
    // --- end direct entry and price lock ---

    // --- pricing schemes, scheme conditions and row flags (BQTreeManScheme.cpp) ---
    // The codes of the bill items of the bill grid's selected rows: a bill item its own, the
    // root or a division those of every bill item below it, a row below a bill item that bill
    // item's (once).
    void GetSelectedBqCodes(rtl::TStringList& Codes) const;
    // One row switched to direct entry or back inside the running command (as SetDirectFlag
    // does for each row, without asking); false when refused or failed.
    bool SetRowDirect(TRow* Row, bool Direct);
    // The conditions of a scheme (name, characteristics, work contents, unit, remark) written
    // into the bill items of code Code (Level 0) or the top divisions named Name (Level 1):
    // Scope 0 in the whole bill, 1 in the focused row's division (under modes 0 and 1 only bill
    // items whose code is a selected one's), 2 the context row alone, 3 the selected rows.
    // In bid state name and characteristics stay. One undo step; false without a context row.
    bool ApplySchemeConditions(const std::string& Code, const std::string& Name,
                               const std::string& Characteristics, const std::string& WorkContents,
                               const std::string& Unit, const std::string& Remark, int Unused1, int Unused2,
                               int Level, std::uint8_t Scope);

    // Row flags, each one undo step; nothing when the row has no item or the value is the one
    // it has. The report type is the index of Text in column 33's pick list (-1 absent); on a
    // division the question whether its bill items follow, answered Yes, passes it down.
    bool SetReadOnlyFlag(TRow* Row, bool Value);
    bool SetNotCollectFlag(TRow* Row, bool Value);
    bool SetOutPutType(TRow* Row, const std::string& Text);
    bool SetSpecialProvisional(TRow* Row, bool Value);
    // The focused bill item's unit price typed as a direct-entry price: the selected rows
    // become direct-entry rows without asking, the price is kept; one undo step.
    bool SetDirectBqPrice(double Price);
    // Column 8 of the context row shows its item's characteristics again (trimmed).
    void RefreshAttrText();
    // The fee module's calculation-base editor on the focused row's item (of the lower list
    // with InDetailList, else of the bill grid); its answer comes to OnCalcBaseChosen, which
    // gives the focused direct-entry row (of the list that has the input focus) that base.
    void EditCalcBase(bool InDetailList);
    void OnCalcBaseChosen(vcl::TComponent* Sender, const std::string& Text);
    // The bill grid's focused row takes its rate again (as when the rate cell is committed).
    void ReapplyRate();

private:
    struct TSchemeConditions;
    void ApplySchemeToRow(const TSchemeConditions& C, TRow* Row, bool Start);
    void ApplySchemeToItem(const TSchemeConditions& C, TRow* Row, TItem* Item);

public:
    // --- end pricing schemes ---

    // --- main-material rows ---
    // A norm item's main materials and equipment shown as kind-8 rows below it, kept in step
    // with its resource usage; a resource row takes the code, unit and name of its resource.
    // A usage entry's record is the one bound to it, else the summary's of its code; an entry
    // with neither is skipped, and the rows of its code stay.
    // SyncMainResRows is declared with the recalculation's hooks below.
    // SyncMainResRows for every norm item or resource row whose ID is in IDs, deepest first.
    void SyncMainResByIDs(const rtl::TStringList& IDs);
    // The first kind-8 child of Node with the code; nullptr when there is none.
    static TNode* FindMainResRow(TNode* Node, const std::string& Code);
    // Whether a usage entry of the item stands for a resource of the code.
    bool RationHasRes(TItem* Item, const std::string& Code);
    // A new main material (equipment with IsEquipment) of a fresh "ZC" ("SB") code for the
    // focused norm item (a focused main-material row stands for its norm item): with
    // MainResAsChild handed to the resource-usage side, whose new row below the norm item is
    // then focused (false); else a resource row made by OnCreateResItem right after the norm
    // item, focused (true). False without both handlers or a norm item.
    bool AddMainRes(bool IsEquipment);
    // The same for the norm item of RationNode, whether or not a grid row shows it; answers
    // the new main-material node (nullptr when none was made).
    TNode* AddMainResTo(TNode* RationNode, bool IsEquipment);
    // ResItem's resource enters the usage of RationRow's norm item through OnAddResToRation,
    // its quantity scaled by the norm item's unit factor; false without the handler or when
    // the norm item already uses the code.
    bool AddResToRation(TItem* ResItem, TRow* RationRow, bool IsEquipment);

    // The resource-summary record of a usage entry (see above).
    iodata::TResSum* UsageRecord(const iodata::TBQResUsageItem& Entry) const;

protected:
    // Removes a kind-8 child from the file, the tree and the grid; false when the table
    // refused (the command then fails).
    bool DropMainResRow(TNode* Child);

public:
    // --- end main-material rows ---

    // --- additional fees and super-height reduction ---
    // Generated rows: the fee rows (sub-type 20) in the work content "子目增加费" of a bill
    // item (under the norm method directly under the node rolled up) hold, per fee code, the
    // sums of the additional fees of the norm items below; a reduction row (sub-type 30 or
    // 31) holds its rates times the sums of the included norm items (BQTreeManAddiFee.cpp).
    // The roll-up rebuilds both (SumNode) while KeepAddiFeeLast and KeepReduceLast are set.

    // Gives every ordinary norm item of the bill the requests that reach it (by volume and by
    // division), replacing the fees it had; an empty array removes every fee. One undo step
    // "应用子目增加费"; the root row is focused afterwards. OnRatAddiFeesChanged reports the
    // last "ZJF-0" request (nullptr when there is none). False when the command failed.
    bool ApplyAddiFees(const iodata::TAddiFeeRecArray& Recs);
    // Removes the reduction rows in the scope (0 the whole bill, 1 the focused row's
    // division, 2 its bill item; the norm method always works on the whole bill) and, unless
    // RemoveOnly, gives every bill item of the scope with included norm items a new one of
    // Code (made by OnCreateRation; sub-type 31 with UseSecondSet, else 30). Rate1 and Rate2
    // go to OnSetReduceRates when they differ. One undo step "应用超高降效"; false when
    // nothing was focused, no scope was found or the command failed.
    bool ApplyHeightReduce(int Scope, bool UseSecondSet, bool RemoveOnly, const std::string& Code,
                           const iodata::TRatResRecArray& Resources, double Rate1, double Rate2);

protected:
    struct TAddiFeeApply;
    void ApplyAddiFeesToBranch(TNode* Division, const iodata::TAddiFeeRecArray& Recs, TAddiFeeApply& Apply);
    void ApplyAddiFeeToList(const std::vector<TNode*>& List, const iodata::TAddiFeeRec& Rec, bool ClearFirst,
                            TAddiFeeApply& Apply);
    // Clears the fees of the norm items of the list; each changed item and its bill item go
    // to Apply's recalculation.
    void ClearAddiFees(const std::vector<TNode*>& List, TAddiFeeApply& Apply);
    bool ApplyHeightReduceToBQ(TNode* Node, bool UseSecondSet, const std::string& Code,
                               const iodata::TRatResRecArray& Resources, double Rate1, double Rate2);
    void RemoveHeightReduce(TNode* Node);
    // A generated row's record, node and row go; false when the file refused (the command
    // then fails). The row's node leaves the three relation lists.
    bool DropGeneratedNode(TNode* Node);
    // The grid row of a node just placed under Parent in the data tree, at the matching
    // place: under Parent's row (single list, or in the lower list), at the top of the
    // lower list when it shows Parent's children, else none.
    TRow* AddRowForNode(TNode* Node);
    // A new item placed under Parent after After (first with AtStart), saved, with its node
    // and row; nullptr when the save failed.
    TNode* PlaceNewItem(TNode* Parent, TNode* After, bool AtStart, std::unique_ptr<TItem> Item);

public:
    // --- end additional fees and super-height reduction ---

    // --- module object hooks ---
    // Operations the module object and the main window call whose bodies come with the
    // editing code; until then they answer neutrally (see frame/InstBQTreeHooks.cpp).
    void RefreshRatAddiFees();
    bool CanDelete(TGrid* Grid);
    bool CanMoveUp(bool Detail);
    bool CanMoveDown(bool Detail);
    bool CanLevelUp(bool Detail);
    bool CanLevelDown(bool Detail);

    // --- moving ---
    // Up and down: the focused row of the bill grid (InLowerList: of the lower list, in the
    // two-grid layout) trades places and sequence numbers with its previous or next sibling
    // row. Promote: each selected row goes right after its parent, among the parent's
    // siblings; demote: each selected row becomes the last child of its previous sibling
    // row. Each is one undo step; false (and no step) when nothing could move. The project
    // root never moves.
    bool MoveUp(bool InLowerList);
    bool MoveDown(bool InLowerList);
    bool LevelUp(bool InLowerList);
    bool LevelDown(bool InLowerList);
    // The focused item (single list) or the context item (two grids) is a division or a
    // bill item, and no pending row is open.
    bool CanSaveBqScheme();
    // A bill item with at least one work content among its children.
    bool HasWorkContent(TNode* Node) const;
    // Where the norm-code picker opens: the bill item's library code, the typed code and the
    // work content; false for anything but a work content or a norm item.
    bool GetRationPopupContext(std::string& BQCode, std::string& CodeText, std::string& ContentName);

    // --- drag and drop ---
    void TreeStartDrag(TGrid* Sender, void*& DragObject) override;
    void TreeDragOver(TGrid* Sender, vcl::TComponent* Source, int X, int Y, treelist::TDragState State,
                      bool& Accept) override;
    void TreeDragDrop(TGrid* Sender, vcl::TComponent* Source, int X, int Y) override;

private:
    TGrid* MoveGrid(bool InLowerList) const;
    bool GetMoveNeighbour(bool InLowerList, bool Up, TRow*& Row, TRow*& Neighbour);
    bool CanMoveStep(bool InLowerList, bool Up);
    bool MoveStep(bool InLowerList, bool Up);
    bool CanLevelUpRow(TRow* Row, bool InLowerList) const;
    bool CanLevelDownRow(TRow* Row) const;
    // What one row's promotion or demotion did; Failed ends the command (rolled back).
    enum class TLevelStep { Skipped, Moved, Failed };
    // The selected rows of the move grid, in grid order, each handed to Step as one undo step
    // Caption; the last moved row is focused, then the queued nodes are recalculated. False
    // when no row moved or the command failed.
    bool LevelSelected(bool InLowerList, const std::string& Caption,
                       const std::function<TLevelStep(TRow* Row, bool Lower, TNodeList& Calc)>& Step);
    // A dragged row (or a row below one) is under the target.
    bool TargetInDrag(const TNode* Target) const;
    bool DropInto(TGrid* Sender, TRow* Target, bool FromOtherGrid);

public:
    // --- recalculation ---
    // The recalculation reads and writes the data tree only: every node is computed from its
    // children, whether or not a grid row shows it. What it changes is collected (MarkChanged)
    // and the rows that show those items are refreshed once, when the outermost
    // TBQRefreshScope ends (every recalculation entry point opens one), or by
    // RefreshChangedRows.
    void MarkChanged(const TItem* Item);
    // Every item changed (the whole tree was recalculated): the refresh walks the tree
    // instead of a collection of IDs.
    void MarkAllChanged();
    // Refreshes the value cells of every collected item that has a row now (bill grid or
    // lower list), each once, and empties the collection; answers how many rows it refreshed.
    // Items that went away or have no row are skipped.
    int RefreshChangedRows();
    // The items changed since the last refresh: every one when AllItemsChanged, else those
    // of ChangedItemIDs.
    bool AllItemsChanged() const { return allChanged_; }
    const std::unordered_set<std::string>& ChangedItemIDs() const { return changedIDs_; }
    // Progress of a recalculation: (Kind, Count).
    using TCalcProgress = rtl::TEvent<int, int>;

    // Recomputes the listed nodes deepest first (ties top to bottom), queueing each parent
    // that is not a top node and every calculation-base row that refers to a recomputed row,
    // then rolls the root up (Mode 2); with SecondPass every calculation-base row once more.
    // The list is consumed. False (nothing touched) for an empty list.
    bool CalcNodeList(TNodeList& List, bool SecondPass, const TCalcProgress& OnProgress, bool ResolveCostSys);
    // Bottom-up roll-up of one node. Mode 0: the node only; 1: also its ancestors of depth 1
    // and more; 2: all ancestors up to the root (which then gets its project-level fees).
    // Every node is summed from its children in the data tree, whether a grid shows it or
    // not; the item is marked changed (MarkChanged), no row is written.
    void SumNode(TNode* Node, int Mode, bool Save);
    // One child of the bill item or work content B into the sums T and P (quantity Q of B).
    // Index: B's fee tree, which the child's fee lines merge into.
    void SumChildren(TNode* Child, TItem* B, double Q, double& T, double& P, TCalcTreeIndex& Index);
    // The collected direct children of a division or the root into T.
    void SumDirectChildren(TNode* Node, TItem* D, double& T, TCalcTreeIndex& Index);
    // Parent's cost amounts += child's (× the child's quantity for kinds 5 and above).
    void AddCostOf(TItem* Parent, const TItem* Child);
    // Fee-tree merge (BQCalcRules.h) with the tree manager's total rounding.
    void AddCalcTree(iodata::TCalcTree& Dest, const iodata::TCalcTree& Source, double Factor);
    void AddCalcTreeNodes(iodata::TCalcTree& DestTree, iodata::TCalcNode& Dest,
                          const iodata::TCalcNode& Source, double Factor);
    // Total of a direct-entry row from quantity and price (or rate); answers the save result
    // when Save, else true; false for nullptr.
    bool CalcDirectItem(TItem* Item, bool Save);
    // The "AndShow" steps compute the item and mark it changed; its row (Row is not
    // consulted: the item's own row, if any) is refreshed when the views are told.
    bool CalcDirectItemAndShow(TItem* Item, TRow* Row, bool Save);
    // Quantity := the value of the calculation base, then CalcDirectItemAndShow.
    void CalcBaseItem(TItem* Item, TRow* Row, bool Save);
    // The value of the item's calculation base ("MAX(a,b)" takes the larger argument).
    bool EvalCalcBase(TItem* Item, double& Value);
    double GetVarValueByName(const std::string& Name);
    // Appends the not yet queued calculation-base rows whose ID is in the item's relation
    // list; answers how many.
    int CollectRelations(TItem* Item, TNodeList& List);
    // Every calculation-base row once more, then the root.
    void CalcAllRelations();
    void CollectRelatedRations(TNode* Node, TNodeList& List);
    // The focused node through CalcNodeList (second pass on); true.
    bool CalcCurrent();

    // Norm items and resource rows through the fee-calculation sibling: false (nothing done)
    // without one, else its answer.
    bool CalcRation(TItem* Item, bool FillCostRec, bool ResolveCostSys);
    bool CalcRationAndShow(TRow* Row, TItem* Item, bool ResolveCostSys);
    bool ResolveCostSysID(TItem* Item, bool Recalc);
    bool ApplyCostSys(TItem* Item, bool Recalc, bool Resolve);
    // Super-height reduction items: one price set stands in for the other during the fee
    // calculation and is restored afterwards.
    struct TPriceSet {
        double Labour = 0, Material = 0, Machine = 0;
    };
    void SwapPriceSet(TItem* Item, TPriceSet& Saved);
    void RestorePriceSet(TItem* Item, const TPriceSet& Saved);
    void SelectRationPrice(TItem* Item);
    void CalcRatAddiFees(TItem* Item);

    // Whole-tree recalculation (always true); the progress dialog shows for more than 100
    // records, or 30 and more with DialogFrom30.
    bool CalcAll(bool SyncMainRes, bool ResolveCostSys, bool DialogFrom30, bool RecalcExpressions);
    // The root rolled up again; false without a root node.
    bool CalcTotals();
    void GetStatText(std::string& Text);
    // The only way a norm item's quantity changes: through OnSetRationQuantity. True when the
    // handler changed it and the item was recomputed.
    bool SetItemQuantity(TItem* Item, double Quantity, bool KeepExpr, const std::string& ExprText);
    void ReapplyQuantities(const rtl::TStringList& IDs);
    void CalcForPriceChange(const rtl::TStringList& IDs);
    void PriceChangeProgress(int Kind, int Count);
    // When PriceChangeProgress last drew the position (steady clock, ms); -1: not yet.
    std::int64_t priceProgressDrawn_ = -1;
    bool GetNodeItem(TRow* Row, TNode*& Node, TItem*& Item);
    bool GetEditContext(TRow* Row, TGrid*& Grid, bool& Direct, std::uint8_t& Kind, int& Column, TItem*& Item);
    bool CommitNodeEdit(TRow* Row);
    void ResyncCurrentRow();
    bool IsBusy() const { return Busy; }
    // Unit factor of a quantity: 1 when the quantity input mode is not 0, else the unit's
    // multiplier.
    double QtyUnitFactor(const TItem* Item) const;
    // Module ID of the owning module object as the fee module is told it; 0 without one.
    int FeeOwnerModuleID() const;

    // Operations of the row builders that the recalculation calls; empty until those land.
    virtual void SyncMainResRows(TNode* Node, TItem* Item);
    virtual void CalcHeightReduce(TNode* Node, bool WholeTree);
    virtual void UpdateRatAddiFeeNode(TNode* Node, bool WholeTree);
    virtual void FocusNodeByID(const std::string& ID);
    virtual bool ApplyCellEdit(TRow* Row);
    // --- end of recalculation ---

private:
    // The kept sums of the wide divisions (WideSumsFrom), by node.
    std::unordered_map<const TNode*, std::unique_ptr<TBQChildSums>> childSums_;
    // The kept sums of a node with WideSumsFrom children or more (made when missing), its
    // children's items in Children; nullptr for a narrower node.
    TBQChildSums* WideSumsOf(const TNode* Node, std::vector<const TItem*>& Children);
    // KeepsStoredFigures, through the kept sums for a wide node.
    bool KeepsStoredFiguresOf(const TNode* Node);
    friend class TBQRefreshScope;
    std::unordered_set<std::string> changedIDs_;
    bool allChanged_ = false;
    int refreshHolds_ = 0;
    // What RefreshCostColumns last wrote into a row: the item, the figures it formatted and
    // the row's write stamp after it. A refresh skips a row that still shows the same
    // figures of the same item, written by nobody since, in the same formats.
    struct TShownFigures {
        const TRow* Row = nullptr; // the row whose OwnerSlot is this record's place + 1
        const TItem* Item = nullptr;
        std::uint64_t Stamp = 0;
        int Columns = 0;
        std::array<double, 12> Figures{};
    };
    std::vector<TShownFigures> shown_;
    const TShownFigures* ShownOf(const TRow* Row) const;
    std::string shownFormats_;
    std::array<double, 12> ShownFiguresOf(const TItem* Item) const;
    bool RowShows(const TRow* Row, const TItem* Item, const std::array<double, 12>& Figures) const;

protected:
    static TNode* NodeOf(const TRow* Row);
    // Writes a cell when the row's grid has the column (the lower list has fewer).
    static void SetCell(TRow* Row, int Column, rtl::Variant Value);

public:
    // --- characteristic texts ---
    // Every bill item's characteristic text made of the names of its norm items (numbered "1、"
    // with Numbered, counted per bill item); without Overwrite only blank texts are filled.
    // One undo step "提取全部定额名称刷新项目特征"; nothing in bid state. False when nothing ran.
    bool FillAttrTextsFromRations(bool Numbered, bool Overwrite);
    // The characteristic text of the bill item of Node (Node or the first bill item above it)
    // made of its norm items' names, numbered. One undo step; nothing in bid state. The item
    // changed, or nullptr.
    TItem* RefreshAttrTextFromRations(TNode* Node);
    // Item's characteristic text as typed: trimmed; an emptied text clears every
    // characteristic's value. One undo step "项目特征修改". False when refused or failed.
    bool StoreAttrText(TItem* Item, const std::string& Text);
    // --- end characteristic texts ---

    // --- characteristic and work-content lists (BQTreeManAttrEdit.cpp) ---
    // Each is one undo step on Item and answers false when refused (bid state, the root, an
    // index outside the list, nothing to change) or when the write failed. Item's row shows
    // its characteristic text again.
    // A characteristic added by the user (flag 1): the trimmed name (not blank), value and
    // unit; the text := the list's text, trimmed. Only up to bill items. "项目特征修改".
    bool AddAttr(TItem* Item, const std::string& Name, const std::string& Value, const std::string& Unit);
    // Characteristic Index edited in a cell of Column: 0 the name; 1 the value (when it
    // differs; the name and unit as the row shows them go along); 2 the unit (when it
    // differs). The text := the list's text (trimmed after a name or unit). "项目特征修改".
    bool EditAttr(TItem* Item, std::size_t Index, int Column, const std::string& Name,
                  const std::string& Value, const std::string& Unit);
    // Characteristic Index deleted; the text := the list's text. "项目特征删除".
    bool DeleteAttr(TItem* Item, std::size_t Index);
    // The characteristic text := a case's text. "引用特征案例".
    bool ApplyAttrCase(TItem* Item, const std::string& Text);
    // Work content Index ticked (Column 0) or renamed (Column 1), when that differs; the
    // work-content text := the ticked entries, trimmed. "工程内容修改".
    bool EditContent(TItem* Item, std::size_t Index, int Column, bool Ticked, const std::string& Name);
    // The work-content text as typed (trimmed); every tick cleared. "工程内容修改".
    bool StoreContentText(TItem* Item, const std::string& Text);
    // The work contents of the bill item of Node (Node or the first bill item above it)
    // ticked where a work-content row of that name has rows under it, the others not; its
    // text := the ticked entries. "根据定额名称刷新清单工程内容". The bill item, or nullptr.
    TItem* CheckContentsByRations(TNode* Node);
    // The same for every bill item. "根据定额抽取全部清单工程内容"; false when nothing ran.
    bool FillContentsFromRations();
    // --- end characteristic and work-content lists ---

private:
    void FillAttrTexts(TNode* Node, bool Numbered, bool Overwrite);
    bool CanEditAttrsOf(const TItem* Item) const;
    bool SaveAttrItem(TItem* Item);
    bool TickContents(TNode* Bill);
    void FillContents(TNode* Node);
    // --- undo groups ---
    friend class TBQCommandScope;
    int commandDepth_ = 0;
    bool commandFailed_ = false;
    std::string commandError_;
    // --- end undo groups ---
};

// Holds the refresh of changed rows for a scope: when the outermost scope of a tree manager
// ends (also by an exception), the rows of the items changed within are refreshed once.
class TBQRefreshScope {
public:
    explicit TBQRefreshScope(TBQTreeMan& Man);
    ~TBQRefreshScope();
    TBQRefreshScope(const TBQRefreshScope&) = delete;
    TBQRefreshScope& operator=(const TBQRefreshScope&) = delete;

private:
    TBQTreeMan& man_;
};

// --- undo groups ---
// One command of the tree manager: one undo group, one SQLite transaction, one step. Opened
// on construction (BeginUndoFocused, or BeginUndo without Focused); the command ends it with
// Commit once it has done all it meant to. Anything else rolls it back: leaving the scope
// without Commit (a refusal, an early return, an exception), a write that failed (SaveOrFail,
// or any failure the data module reported while the group was open), Fail, or a commit that
// did not go through. A rolled back command leaves the file as it was and no step; the
// outermost scope then rebuilds the tree and both grids from the file (ReloadAfterRollback)
// unless nothing was written, and, when the command failed, shows one message saying why
// (an exception is shown by the boundary that catches it, see GuardedCall). Scopes opened
// inside a command join it; an inner one that fails fails the whole command. The rows of the
// items the command changed are refreshed once, after it committed or rolled back.
//
//     TBQCommandScope cmd(*this, "修改名称");
//     item->Name = Name;
//     if (!SaveOrFail(item)) return false; // rolled back, memory restored, message shown
//     RecalcNode(node);
//     return cmd.Commit();
class TBQCommandScope {
public:
    // Focused: remember the focused item as the before-ID (BeginUndoFocused).
    TBQCommandScope(TBQTreeMan& Man, const std::string& Caption, bool Focused = true);
    ~TBQCommandScope();
    TBQCommandScope(const TBQCommandScope&) = delete;
    TBQCommandScope& operator=(const TBQCommandScope&) = delete;

    // The group is open (false without a data module, read-only, or while an undo runs; the
    // command then writes nothing undoable, and Commit answers whether nothing failed).
    bool Opened() const { return opened_; }
    const std::string& BeforeID() const { return beforeID_; }
    // The item to focus after an undo, for a command that does not start on the focused row.
    void SetBeforeID(std::string ID) { beforeID_ = std::move(ID); }
    // The item to focus after a redo; empty (the default): the item focused at the end.
    void SetAfterID(std::string ID) { afterID_ = std::move(ID); }
    // Fails the command with the reason the user is shown; it will not commit.
    void Fail(const std::string& Message);
    // Ends the command: commits unless it failed, else rolls back as above. True when the
    // command's changes stay (for an inner scope: when the command is still sound). Later
    // calls answer false and do nothing.
    bool Commit();

private:
    bool End(bool Commit);
    TBQTreeMan& man_;
    TBQRefreshScope refresh_; // outlives the commit or the rollback
    std::string caption_;
    bool opened_ = false;
    bool ended_ = false;
    bool outermost_ = false; // the command's first scope, which opened the group
    int uncaught_ = 0;
    std::size_t changesAtOpen_ = 0;
    std::string beforeID_, afterID_;
};
// --- end undo groups ---

// "%.Nf" applied to X in the C locale; the empty format gives the empty text. Raises
// rtl::EPlatformError for any other format.
std::string ApplyFloatFormat(const std::string& Format, double X);

} // namespace quantor
