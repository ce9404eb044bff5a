#pragma once
// TInstBQ: the module object of the bill-of-quantities module.
//
// It owns the in-memory bill tree and the tree manager, finds the sibling modules, takes the
// views they supply and docks them into the main window, and binds the tree manager's events
// to its own methods. Construction is two steps (see IntfMod.h): the constructor clears the
// fields; AfterConstruction runs the inherited step (which creates the main window), then
// creates the tree and the tree manager and wires them to the window.
//
// The batch-tool manager and the pouring/production manager are made with the tree manager;
// their events and the tree manager's reach the window and the sibling views through the
// relays (InstBQRelays.cpp).
//
// Destruction: the window lets go of the tree manager, the sibling views are freed, then the
// two managers, the tree manager and the tree; the references to both are cleared before the host hears
// OnModuleDestroy, so a handler of that event finds GetMemTree() and TreeMan empty.
#include <memory>
#include <string>

#include "contract/IntfBQ.h"
#include "iodata/IoDataFwd.h"
#include "iodata/IoTable.h"
#include "suite/SiblingTypes.h"

namespace suite {
class TFeeCalcModule;
class TFeeView;
class TLibraryModule;
class TPricingSchemeModule;
class TProjectVariablesModule;
class TRationAdjustModule;
class TRationAdjustView;
class TResSumModule;
class TResUsageManager;
class TResUsageModule;
class TResUsageView;
} // namespace suite

namespace treelist {
class TdxTreeList;
class TdxTreeListColumn;
class TdxTreeListNode;
} // namespace treelist

namespace quantor {

class TBQTreeMan;
class TBQTreeManEx;
class TBQ_JDZZMan;
class TBQMainForm;
struct T_RatInfoRec;
struct TRationInsertPos;

class TInstBQ : public TIntfBQ {
public:
    TInstBQ();
    ~TInstBQ() override;

    /* 3 */ TFormClass GetFormClass() override;
    /* 4 */ void AfterConstruction() override;
    // Finds the siblings still unknown, takes and binds their views, docks them and gives
    // the tree manager its grids, options and siblings. Every sibling may be missing.
    // Answers 1.
    /* 5 */ int Initialize() override;
    // Builds the tree and the grids from the project's bill (see InstBQOpen.cpp). False when
    // the resource summary or the bill table is missing or cannot be opened, or the grids
    // cannot be filled.
    /* 10 */ bool Open() override;
    // Records the focused item and writes the table file of a file-table bill. Always true.
    /* 11 */ bool Save() override;
    /* 12 */ bool Close() override;
    // The page became current: the pricing-scheme sibling and the library sibling hear of it,
    // the pricing mode and tender state are read again and applied, the resource-usage views
    // show the focused item, and the document's key strokes come to HostKeyDown. True.
    /* 16 */ bool Activate() override;
    // Clears the document's key handler.
    /* 17 */ bool Deactivate() override;
    // The host's text commands, trimmed and compared without regard to ASCII case: "MOVEUP",
    // "MOVEDOWN", "MOVELEFT", "MOVERIGHT" and "CALC" answer 1. Any other text does nothing and
    // answers 0, and so does every command without the main window or the tree manager.
    /* 18 */ int ExecCommand(const std::string& Cmd, std::intptr_t ArgA, std::intptr_t ArgB) override;
    // A full recalculation is running.
    /* 21 */ bool IsBusy() override;
    // Phase 0 notes whether the calculation options differ from those last applied; phase 1
    // applies them to the tree manager and the resource-usage views, and recalculates the
    // whole bill once when phase 0 found a difference. Other phases do nothing.
    /* 22 */ void OptionsChanged(int Phase, TProjectOptions* Options) override;
    // The main window's grid font by Delta points (within its bounds).
    /* 23 */ void ChangeFontSize(int Delta) override;
    // Focuses the bill grid's first row (display order, collapsed rows included) whose item
    // has Obj's ID, expanding its ancestors. False for nullptr, for an object that is not a
    // bill item, without the window, and when no row shows that item.
    /* 24 */ bool LocateObject(std::intptr_t Ignored, iodata::TIoObject* Obj) override;
    /* 25 */ void RefreshFocusedItem(treelist::TdxTreeList* Grid) override;
    // The norm-adjustment view shows Item (its slot 63), when the view exists.
    /* 26 */ void SetUsageItem(iodata::TBQItem* Item) override;
    /* 27 */ void RefreshUsageItem(iodata::TBQItem* Item) override;
    /* 28 */ void ResourceChanged(vcl::TComponent* Sender, iodata::TBQItem* Item, const std::string& Code,
                                  const iodata::TResourceRec& Res, bool& Ok) override;
    // Only while the data module is connected: the tree manager, then the window, take Mode.
    /* 30 */ void SetPricingMode(std::uint8_t Mode) override;
    /* 39 */ iodata::TIoMemTreeEx* GetMemTree() override { return MemTree.get(); }
    // A division named Name beside the focused row's division (the tree manager's
    // AddBranchNamed).
    /* 42 */ bool AddBranch(const std::string& Name) override;
    // Replace: the focused norm item replaced by the first record's code from the library
    // Text, its main materials not kept by the resource side; otherwise the records added at
    // the current norm position. When that was done the bottom pane opens. False for no
    // records.
    /* 43 */ bool AddOrReplaceRations(const iodata::TRatInfoRecArray& Rations, const std::string& Text,
                                      bool Replace) override;
    // As slot 43 with the resources' codes; a record without code or name (a provisional
    // material) refuses them all with "此处不能插入暂估价材料！".
    /* 44 */ bool AddOrReplaceResources(const iodata::TResourceRecArray& Resources, const std::string& Text,
                                        bool Replace) override;
    // The focused norm item recalculated and its "ZJF-0" fees reported (the tree manager's
    // RefreshRatAddiFees), then the fee view and the window's current-row information.
    /* 45 */ void RecalcFocusedItem() override;
    // The host's standard-project picker: the records as a chain of levels through the tree
    // manager's AddFromStandProject (one undo step). False for no records.
    /* 41 */ bool AddBQItems(const iodata::TBQRecArray& Items, const std::string& Text, bool All,
                             std::intptr_t Ignored) override;
    // TotalsOnly: the root rolled up again; otherwise the whole bill (SyncMainRes B,
    // ResolveCostSys A). One command "重新计算" (a part of the host's step when the host has
    // one open); a failed write takes it all back. False without the tree manager, and as the
    // recalculation answers.
    /* 47 */ bool Recalculate(bool TotalsOnly, bool A, bool B) override;
    // ---- queries of the bill for the host and the siblings (InstBQQueries.cpp)
    /* 29 */ std::uint8_t GetPricingMode() override;
    /* 31 */ std::uint8_t GetTenderState() override;
    // The first top-level node of the tree; nil when it is empty.
    /* 34 */ iodata::TIoMemNode* GetRootNode() override;
    /* 35 */ iodata::TIoMemNode* FindNode(const std::string& ID) override;
    // The value of a calculation variable (the tree manager's GetVarValueByName).
    /* 36 */ double GetVarValue(const std::string& Name) override;
    /* 37 */ iodata::TIoMemNode* GetFocusedOfKind(int Kind) override;
    /* 40 */ bool SelectPages(int Bottom, int Detail) override;
    // Nil or empty IDs: the whole bill recalculated, one command "重新计算"; a list of IDs: nothing.
    /* 46 */ void RecalcItems(const iodata::TIntegerDynArray& IDs) override;
    // The root item's fee-result stream; nil without a root item.
    /* 50 */ iodata::TCostCalcStream* GetRootCostCalc() override;
    // The row of the item, or of its nearest ancestor that has one; an empty ID the first row.
    /* 68 */ void FocusItemByID(const std::string& ID) override;
    // The usage of the listed norm items changed: their main-material rows follow, then the
    // fee view and the window's current-row information.
    /* 51 */ void RationUsageChanged(const rtl::TStringList* IDs) override;
    // Nothing while an option change is pending. Up to 500 IDs: the listed norm items are
    // recalculated, more: the whole bill; then the fee view, the window's current-row
    // information and additional-fee page, and the resource-usage views follow.
    /* 52 */ void ResourcePricesChanged(const rtl::TStringList* IDs) override;
    /* 53 */ void ReapplyQuantities(const rtl::TStringList* IDs) override;
    // Allowed := the host allows the libraries of Code (norm libraries when IsRation, bill
    // libraries otherwise); true without the library sibling or the host.
    /* 67 */ void CanAddLibraryItem(bool IsRation, bool& Allowed, const std::string& Code) override;
    // Rebuilds the tree and both grids from the bill table (FromFile: from the bill's table
    // file, when the bill keeps one) and focuses FocusID's row, else the first row; then the
    // counts, the locate menu, the fee view and the fee-calculation sibling follow. After
    // the additional-fee command ("应用子目增加费") the measure-items module reloads too. Undo
    // and redo call it. Answers 1. A failure of the rebuild leaves Filled as it was and goes
    // on to the caller (rtl::EPlatformError for a corrupt table file).
    // A temporary block manager (of the project's data module) writes Tree and ResSums to
    // Stream as a block stream; false when one of them is nil (InstBQBlock.cpp). The window's
    // swap files stay: only the manager that wrote a swap file deletes it.
    /* 56 */ bool WriteBlock(rtl::TStream* Stream, iodata::TIoMemTree* Tree,
                             const TResSumList* ResSums) override;
    // Pricing schemes (InstBQScheme.cpp): 57 the focused item's scheme into Stream; 58 a
    // scheme stream applied (Kind must be 1 or 2; one undo step "应用组价方案"); 59 a scheme's
    // conditions (refused while bidding, tender states 1 and 2); 60 a scheme stream read by the
    // window's scheme manager; 61 the focused bill item's price as a direct-entry price.
    /* 57 */ bool ExportSchemeStream(rtl::TStream* Stream, std::intptr_t Ignored) override;
    /* 58 */ bool ApplySchemeStream(rtl::TStream* Stream, int Scope, int Kind, std::uint8_t Mode) override;
    /* 59 */ int ApplySchemeRecord(const std::string& Code, const std::string& Name,
                                   const std::string& Characteristics, const std::string& WorkContents,
                                   const std::string& Unit, const std::string& Remark, int UnusedA,
                                   int UnusedB, int Level, std::uint8_t Scope) override;
    /* 60 */ int ReadSchemeStream(int Kind, rtl::TStream* Stream, iodata::TIoMemTreeExList*& Tree,
                                  TResSumList*& ResSums) override;
    /* 61 */ void SetFocusedBQPrice(double Price) override;
    // The fee requests to every norm item as one undo step "应用子目增加费" (the tree
    // manager's ApplyAddiFees); the additional-fee page shows the focused item again.
    /* 65 */ void ApplyAddiFees(const iodata::TAddiFeeRecArray& Fees) override;
    // Nothing for a blank Code unless RemoveOnly; otherwise the tree manager's
    // ApplyHeightReduce with the arguments as they came.
    /* 66 */ void ApplyHeightReduce(int Scope, bool UseSecondSet, bool RemoveOnly, const std::string& Code,
                                    const iodata::TRatResRecArray& Resources, double Rate1,
                                    double Rate2) override;
    /* 69 */ int Reload(const std::string& FocusID, const std::string& Caption, bool FromFile) override;
    // Mode 1: bill items keep their rows with price and total 0, every row below them in the
    // bill grid is deleted; mode 2: bill items and the rows below them in the bill grid get
    // price and total 0, those below also quantity 0. Divisions and the root stay as they are.
    // The grid is then rebuilt (mode 0 and other modes change nothing but that). False for
    // mode 3, without the tree manager and without a root row.
    // A component's bill item with its work content and resource rows (AddComponentBq).
    /* 63 */ bool AddComponentBQ(const iodata::TEMRec& Rec) override;
    // Replaces the material Code by Res in every norm item of the bill, one undo step (joining
    // the host's group when one is open); a record of a code only is completed from the
    // resource summary or the library.
    /* 71 */ bool ReplaceResource(const std::string& Code, const iodata::TResourceRec& Res) override;
    /* 72 */ void ReextractRations() override;
    /* 73 */ bool ClearPrices(int Mode) override;

    // --- modes, the selection and refreshes for the host and the siblings (InstBQSlots.cpp)
    // The tree manager, then the window, take State; the pricing-scheme sibling hears of it
    // while this module's page is the document's active one.
    /* 32 */ void SetTenderState(std::uint8_t State) override;
    // The field, the norm-adjustment view's region and the tree manager's category.
    /* 33 */ void SetRegionCategory(int Category) override;
    // List := the selected rows' nodes, each replaced by its enclosing node of Kind (1 the
    // division; 0 and 2 the bill item; otherwise the node itself), each node once. False
    // when that leaves none.
    /* 38 */ bool GetSelectedOfKind(TNodeList& List, int Kind) override;
    // The window's two fee-method columns follow the fee module's list.
    /* 64 */ void RefreshCostSysColumns() override;
    // The row of the item ID shows its item again; false without such a node or row.
    /* 70 */ bool RefreshNode(const std::string& ID) override;

    // --- summary sums, highway fees and pouring items (InstBQPouring.cpp) ---
    // The bill grid's formwork-support sum and the pumping surcharge by the norm codes,
    // both without questions (the batch-tool manager's SumFormworkSupport and
    // SumPumpingSurcharge).
    /* 48 */ void SumFormworkSupport() override;
    /* 49 */ void SumPumpingSurcharge() override;
    // The related norm items of a pouring item, or those of the listed IDs, deleted (the
    // pouring manager's DeleteRelatedRations and DeleteRelatedRationsByIds).
    /* 54 */ void DeleteRelatedRations(iodata::TBQItem* Item) override;
    /* 55 */ void DeleteRelatedRationsByIds(const rtl::TStringList* IDs) override;
    // The rates of the items "JBYBF" and "SCF" from the project variables.
    /* 74 */ void ApplyContingencyRates() override;

    // --- slots 75-82 ---
    /* 75 */ virtual iodata::TIoTableClass GetTableClass();
    // Appends and saves the root record (parent "0", kind 0, fee system -1). False without
    // a bill table.
    /* 76 */ virtual bool CreateRootItem();
    // The full recalculation an option change left pending (PendingRecalc 1), once.
    /* 77 */ virtual void RunPendingRecalc();
    // 78-81: the resource-usage views' events, to the norm-adjustment view (slots 65, 67, 66
    // and 68); nothing without that view.
    /* 78 */ virtual void RelayUsageEventA(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C,
                                           suite::TSiblingArg D);
    /* 79 */ virtual void RelayUsageEventB(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C);
    /* 80 */ virtual void RelayUsageEventC(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C);
    /* 81 */ virtual void RelayUsageResource(suite::TSiblingArg A, suite::TSiblingArg B,
                                             const iodata::TResourceRec& Res);
    // The tree manager's changed consumption factors, to the resource-usage view (slot 86).
    /* 82 */ virtual void RelayAdjustConsumption(iodata::TBQItem* Ration,
                                                 const suite::TConsumptionFactors& Factors, bool Flag);

    // The module ID in decimal.
    std::string GetModuleIDText() const;
    // The data module's OnLog: the message through the dialog service, unless a command is
    // running (its scope shows the reason once when it fails).
    void DataModuleLog(const std::string& Message);
    // Binds the events of one resource-usage view to the module; nothing for nullptr.
    void BindResUsageForm(suite::TResUsageView* Form);
    // The main window (nullptr when the form could not be created).
    TBQMainForm* MainForm() const;
    // The document's key event while the module is active: to the main window's host keys.
    void HostKeyDown(vcl::TComponent* Sender, std::uint16_t& Key, std::uint16_t Shift);
    // "CALC": the host recalculates every module of the project with its interaction off;
    // the fee view then shows the focused item again. Nothing without the tree manager.
    void RunCalcCommand();
    // The calculation options of the project differ from those last applied.
    bool CalcOptionsDiffer() const;

    // The handler of the tree manager's focus change: the window's focus pipeline, the usage
    // item, the fee view, the quotation control, then the host's OnItemFocused.
    void FocusedNodeChanged(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* OldRow,
                            treelist::TdxTreeListNode* NewRow, iodata::TBQItem* OldItem,
                            iodata::TBQItem* NewItem);

    // --- relays of the tree manager's events (each tests its target; a missing view,
    // manager, sibling or window makes it do nothing, or answer what it was handed)
    // Both resource-usage views show Node (nil: nothing); their failures are swallowed.
    void RefreshResUsageForms(iodata::TIoMemNode* Node);
    // The library sibling follows the focused item's library.
    void NotifyLibraryModule();
    void TreeClicked(treelist::TdxTreeList* Grid);
    void TopBranchAdded(TBQTreeMan* Sender);
    void BranchRenamed(TBQTreeMan* Sender, treelist::TdxTreeListNode* Row);
    void TreeChanged(TBQTreeMan* Sender);
    // IDs of removed items; a last line "1" says a top-level division went away.
    void NodesChanged(TBQTreeMan* Sender, const rtl::TStringList& IDs);
    void QuantityChanged(treelist::TdxTreeListNode* Row);
    void QueryRationSameLevel(TBQTreeMan* Sender, bool& Result);
    void CostSysChanged(TBQTreeMan* Sender);
    // The code prefix of the project's specialty (project variable "WJJJYJZY").
    void SpecialtyPrefix(TBQTreeMan* Sender, std::string& Prefix);
    void BeforeApplyTemplate(TBQTreeMan* Sender);
    void TemplateApplied(TBQTreeMan* Sender);
    void ResUsageChanged(iodata::TBQItem* Item);
    void RebuildRelatedRations(treelist::TdxTreeList* Grid, const T_RatInfoRec& Context,
                               const TRationInsertPos& Position, int& Seq, std::string& Text,
                               iodata::TIoMemNode*& Node);
    void CollectRelatedRations(iodata::TIoMemNode* Node, TNodeList& List);
    void CreateRation(iodata::TBQItemTable* Table, const std::string& Code, const std::string& ParentID,
                      int Seq, double Quantity, const std::string& Library,
                      std::unique_ptr<iodata::TBQItem>& NewItem, const iodata::TRatResRecArray& Resources,
                      int Reserved, int SubType);
    void ReplaceRationRes(bool& Ok, iodata::TBQItem* Item, const std::string& Code,
                          const iodata::TRatResRecArray& Resources, double Quantity, bool KeepMainRes,
                          int Reserved);
    void RationCodeApplied(iodata::TBQItem* Item, treelist::TdxTreeListNode* Row, int Mode,
                           const std::string& Code, treelist::TdxTreeListColumn* Column);
    void JDZZRationApplied(iodata::TBQItem* Item, treelist::TdxTreeListNode* Row,
                           treelist::TdxTreeListColumn* Column);
    void RationRowShown(iodata::TBQItem* Item, treelist::TdxTreeListNode* Row,
                        treelist::TdxTreeListColumn* Column);
    void SetReduceRates(iodata::TBQItem* Item, double Rate1, double Rate2);
    void AdjustMortar(iodata::TBQItem* Item);
    void MortarNodeAdjusted(iodata::TIoMemNode* Node);
    // The 材设处理 popup of a norm-item row (option PopupHalf, with the resource-usage view):
    // the sibling's popup view shows the row's item in a popup at the cell's bottom-left
    // corner, modally; afterwards the views show the focused item again.
    void ShowResPopup(iodata::TIoMemNode* Node, treelist::TdxTreeListNode* Row,
                      treelist::TdxTreeListColumn* Column, const std::string& Text, int Mode);
    void AddMainResChild(TBQTreeMan* Sender, iodata::TBQItem* Ration, const std::string& Code, double Factor,
                         bool IsMainMaterial, bool& Ok);
    void AddResToRation(TBQTreeMan* Sender, iodata::TBQItem* Ration, iodata::TBQItem* ResItem,
                        bool IsMainMaterial, bool& Ok);
    void ResQuantityEdit(TBQTreeMan* Sender, iodata::TBQItem* Ration, const std::string& Code,
                         double Quantity, bool& Ok);
    void ResPriceEdit(TBQTreeMan* Sender, iodata::TBQItem* Item, const std::string& Code, double Price,
                      bool& Ok);
    void ResCodeEntered(TBQTreeMan* Sender, iodata::TBQItem* Item, const std::string& Code,
                        const iodata::TResourceRec& Res, bool& Ok);
    void BeforeDeleteRes(TBQTreeMan* Sender, iodata::TBQItem* Ration, const std::string& Code, int Kind,
                         bool& Allow);
    void ResRenamed(iodata::TBQItem* Item, const std::string& Code, const std::string& Name,
                    const std::string& Specification, const std::string& Unit, std::string& NewCode,
                    bool& Ok);
    // --- relays of the batch-tool and pouring managers' events
    void ApplyRationAdjust(int AdjustID, const suite::TAdjustFactors& Factors);
    void CancelRationAdjust(int AdjustID);
    void RationAdjustRefresh(iodata::TBQItem* Item);
    void CountsChanged();
    void FoldProduction(const std::string& Code, iodata::TBQItem* Pouring, double Factor,
                        const std::string& ResCode, int Flag, double Quantity,
                        const iodata::TRatResRecArray& Resources);
    // --- relays of the sibling views' events
    // Slot 78 of every resource-usage view (the popup's while it is open); the popup's answer
    // while it is open, else the main-resource view's.
    void RelayUsageToResForms(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C, int& Result);
    // The norm-adjustment view asks for the focused norm item to be replaced: Ok := the tree
    // manager's ReplaceRation (Code, its norm library, Keep).
    void ReplaceRationRequest(const std::string& Code, bool Keep, bool& Ok);
    // Pouring re-application asked for by a view: the pouring item Node (nil: the focused
    // node) has its related norm items built again, one command "浇捣制作定额".
    void RebuildJDZZRation(iodata::TIoMemNode* Node, bool Flag);

    // --- the steps of Open and Save
    // Mode 0 bill method or 1 norm method; State 0 none, 1 tender, 2 bid.
    void ReadPricingMode(std::uint8_t& Mode, std::uint8_t& State);
    // The standard template named by the project variable "WJBZMB", inside the scheme folder;
    // empty without the sibling, without a name, or for a name that would leave the folder.
    std::string TemplateFileName();
    bool OpenResSumTable();
    bool OpenBQTable(const std::string& TemplateFile);
    // A bill kept in its table file: the file, with newer rows of the bill table put in and
    // the rows then emptied; without a file the table's rows, else the template; the file is
    // written from a tree built from rows or the template. False when nothing could be
    // built, and for a file that exists but cannot be read (it is left as it is).
    bool LoadFileTableTree(iodata::TIoFileTable& Table, const std::string& TemplateFile);
    // The bill of a file table as it stands now: the file with the rows of the bill table put
    // in (they are what changed since the file was read; an undo that took a row away brings
    // back the file's copy); without a file, the rows. Throws rtl::EPlatformError for a
    // corrupt file.
    void LoadFileTableRows(iodata::TIoFileTable& Table);
    // After an undo or redo that only rewrote items in place (no row added, deleted or moved):
    // reads those items again and refreshes their rows. False (nothing changed) otherwise.
    bool ReloadRestoredItems();
    // The end of a reload: the focus on the step's item, the counts, the fee view and the
    // siblings told.
    void FocusAfterReload(const std::string& FocusID, const std::string& Caption);
    bool CreateFromTemplate(const std::string& TemplateFile);
    void UpgradeOldProject();
    std::string ReadLastFocusedID();
    void SaveLastFocusedID();
    // "101" + module ID: the extra-value record of the item focused at the last save.
    std::string LastFocusedRecordID() const;

    // --- fields ---
    TIntfMod* MeasureLinkedModule = nullptr;
    suite::TRationAdjustModule* RationAdjustModule = nullptr;
    suite::TLibraryModule* LibraryModule = nullptr;
    suite::TPricingSchemeModule* PricingSchemeModule = nullptr;
    suite::TFeeCalcModule* FeeCalcModule = nullptr;
    suite::TResSumModule* ResSumModule = nullptr;
    suite::TResUsageModule* ResUsageModule = nullptr;
    suite::TProjectVariablesModule* ProjectVariablesModule = nullptr;
    std::unique_ptr<iodata::TIoMemTreeEx> MemTree;
    std::unique_ptr<TBQTreeMan> TreeMan;
    std::unique_ptr<TBQTreeManEx> TreeManEx;
    std::unique_ptr<suite::TFeeView> FeeForm;
    std::unique_ptr<suite::TRationAdjustView> RationAdjustForm;
    std::unique_ptr<suite::TResUsageView> ResUsageForm;
    std::unique_ptr<suite::TResUsageView> MainResUsageForm;
    suite::TResUsageView* PopupResUsageForm = nullptr; // only while the popup is open
    std::unique_ptr<suite::TResUsageManager> ResUsageManager;
    std::unique_ptr<TBQ_JDZZMan> JDZZMan;
    int PendingRecalc = 0;
    bool TemplateAppliedFlag = false;
    int UseSecondTemplate = 0;
    iodata::TBQItemTable* ItemTable = nullptr; // the data module's; set by Open
    int IncHalf = 0;
    bool CalcOptionsChanged = false;
    // Set by the Open that built the bill from the standard template.
    bool TemplateUsed = false;

protected:
    // The grids are filled and recalculation may run on them.
    bool GridsReady() const;
    // Empties both grids and drops the tree manager's links into the tree, so the tree can
    // be rebuilt under them; Filled := false.
    void ReleaseTreeRows();
};

} // namespace quantor
