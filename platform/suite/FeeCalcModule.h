#pragma once
// Sibling 150: fee calculation, and the item fee view it supplies.
#include <memory>
#include <string>

#include "contract/AppConsts.h"
#include "contract/IntfUsageParent.h"
#include "rtl/Event.h"
#include "suite/SiblingTypes.h"
#include "vcl/Forms.h"

namespace suite {

// The item fee view (page 子目取费). Owned by the module that asked for it.
class TFeeView : public vcl::TForm {
public:
    TDetailUndoEvent OnDetailUndo; // set by the main window
    // The item whose fees are shown; nullptr for none.
    /* 61 */ virtual void SetFeeItem(iodata::TBQItem* Item) { (void)Item; }
    /* 63 */ virtual void Refresh() {}

    rtl::TEvent<bool&> OnRecalcRequest; // (var Result)
    int ModuleID = 0;
};

class TFeeCalcModule : public quantor::TIntfUsageParent {
public:
    int GetModuleID() override { return quantor::FeeCalcModuleID; }

    /* 29 */ virtual std::unique_ptr<TFeeView> CreateFeeForm() { return nullptr; }
    // Fee-method names (text) with their IDs (object) for the grid's fee-method columns.
    /* 30 */ virtual void GetCostSysList(rtl::TStringList& List, int ModuleID) { (void)List, (void)ModuleID; }
    // May change the fee-system ID held in the item's cost record.
    /* 31 */ virtual bool ResolveFeeSystem(iodata::TBQItem* Item, int FeeSystemID, int ModuleID) {
        (void)Item, (void)FeeSystemID, (void)ModuleID;
        return false;
    }
    // Fills a norm item's price, total, cost record and fee tree.
    /* 32 */ virtual bool CalcRationFees(iodata::TBQItem* Item) {
        (void)Item;
        return false;
    }
    // Fee lines of a fee division, or of the root with an empty Code; updates CostRec in place.
    /* 36 */ virtual void CalcBranchFees(int ModuleID, iodata::TCostCalcStream* CostRec,
                                         iodata::TCalcTree* FeeTree, bool Flag, double Total,
                                         const std::string& Code) {
        (void)ModuleID, (void)CostRec, (void)FeeTree, (void)Flag, (void)Total, (void)Code;
    }
    // Opens the calculation-base editor on Text; the chosen text comes back through OnChosen.
    /* 41 */ virtual void EditCalcBase(const std::string& Text,
                                       rtl::TEvent<vcl::TComponent*, const std::string&> OnChosen) {
        (void)Text, (void)OnChosen;
    }
    /* 45 */ virtual void ModuleReloaded(int ModuleID) { (void)ModuleID; }
};

} // namespace suite
