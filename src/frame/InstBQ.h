#pragma once
// TInstBQ: the module object of the bill-of-quantities module.
//
// It owns the in-memory bill tree and the tree manager, finds the sibling modules, takes the
// views they supply and docks them into the main window, and binds the tree manager's events
// to its own methods. Construction is two steps (see IntfMod.h): the constructor clears the
// fields; AfterConstruction runs the inherited step (which creates the main window), then
// creates the tree and the tree manager and wires them to the window.
//
// Destruction: the window lets go of the tree manager, the sibling views are freed, then the
// tree manager and the tree; the references to both are cleared before the host hears
// OnModuleDestroy, so a handler of that event finds GetMemTree() and TreeMan empty.
#include <memory>
#include <string>

#include "contract/IntfBQ.h"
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
class TdxTreeListNode;
} // namespace treelist

namespace quantor {

class TBQTreeMan;
class TBQMainForm;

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
    // Clears the document's key handler.
    /* 17 */ bool Deactivate() override;
    /* 25 */ void RefreshFocusedItem(treelist::TdxTreeList* Grid) override;
    /* 39 */ iodata::TIoMemTreeEx* GetMemTree() override { return MemTree.get(); }
    // Rebuilds the tree and both grids from the bill table (FromFile: from the bill's table
    // file, when the bill keeps one) and focuses FocusID's row, else the first row; then the
    // counts, the locate menu, the fee view and the fee-calculation sibling follow. After
    // the additional-fee command ("应用子目增加费") the measure-items module reloads too. Undo
    // and redo call it. Answers 1. A failure of the rebuild leaves Filled as it was and goes
    // on to the caller (rtl::EPlatformError for a corrupt table file).
    /* 69 */ int Reload(const std::string& FocusID, const std::string& Caption, bool FromFile) override;

    // --- slots 75-82 ---
    /* 75 */ virtual iodata::TIoTableClass GetTableClass();
    // Appends and saves the root record (parent "0", kind 0, fee system -1). False without
    // a bill table.
    /* 76 */ virtual bool CreateRootItem();
    /* 77 */ virtual void RunPendingRecalc() {}
    /* 78 */ virtual void RelayUsageEventA(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C,
                                           suite::TSiblingArg D) {
        (void)A, (void)B, (void)C, (void)D;
    }
    /* 79 */ virtual void RelayUsageEventB(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C) {
        (void)A, (void)B, (void)C;
    }
    /* 80 */ virtual void RelayUsageEventC(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C) {
        (void)A, (void)B, (void)C;
    }
    /* 81 */ virtual void RelayUsageResource(suite::TSiblingArg A, suite::TSiblingArg B,
                                             const iodata::TResourceRec& Res) {
        (void)A, (void)B, (void)Res;
    }
    /* 82 */ virtual void RelayAdjustConsumption(iodata::TBQItem* Ration,
                                                 const suite::TConsumptionFactors& Factors, bool Flag) {
        (void)Ration, (void)Factors, (void)Flag;
    }

    // The module ID in decimal.
    std::string GetModuleIDText() const;
    // Binds the events of one resource-usage view to the module; nothing for nullptr.
    void BindResUsageForm(suite::TResUsageView* Form);
    // The main window (nullptr when the form could not be created).
    TBQMainForm* MainForm() const;

    // The handler of the tree manager's focus change: the window's focus pipeline, the usage
    // item, the fee view, the quotation control, then the host's OnItemFocused.
    void FocusedNodeChanged(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* OldRow,
                            treelist::TdxTreeListNode* NewRow, iodata::TBQItem* OldItem,
                            iodata::TBQItem* NewItem);

    // --- the steps of Open and Save
    // Mode 0 bill method or 1 norm method; State 0 none, 1 tender, 2 bid.
    void ReadPricingMode(std::uint8_t& Mode, std::uint8_t& State);
    // The standard template named by the project variable "WJBZMB", inside the scheme folder;
    // empty without the sibling, without a name, or for a name that would leave the folder.
    std::string TemplateFileName();
    bool OpenResSumTable();
    bool OpenBQTable(const std::string& TemplateFile);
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
    std::unique_ptr<suite::TFeeView> FeeForm;
    std::unique_ptr<suite::TRationAdjustView> RationAdjustForm;
    std::unique_ptr<suite::TResUsageView> ResUsageForm;
    std::unique_ptr<suite::TResUsageView> MainResUsageForm;
    suite::TResUsageView* PopupResUsageForm = nullptr; // only while the popup is open
    std::unique_ptr<suite::TResUsageManager> ResUsageManager;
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
