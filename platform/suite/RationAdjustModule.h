#pragma once
// Sibling 10102: norm-item adjustment, and the adjustment view it supplies.
#include <memory>
#include <string>

#include "contract/AppConsts.h"
#include "contract/IntfBaseMod.h"
#include "rtl/Event.h"
#include "suite/SiblingTypes.h"
#include "vcl/Forms.h"

namespace suite {

// The norm-item adjustment view (page 定额调整). Owned by the module that asked for it.
class TRationAdjustView : public vcl::TForm {
public:
    TDetailUndoEvent OnDetailUndo; // set by the main window
    /* 63 */ virtual void SetItem(iodata::TBQItem* Item) { (void)Item; }
    // 65-68: relays of the resource-usage views' events.
    /* 65 */ virtual void RelayUsageA(TSiblingArg A, TSiblingArg B, TSiblingArg C, TSiblingArg D) {
        (void)A, (void)B, (void)C, (void)D;
    }
    /* 66 */ virtual void RelayUsageC(TSiblingArg A, TSiblingArg B, TSiblingArg C) {
        (void)A, (void)B, (void)C;
    }
    /* 67 */ virtual void RelayUsageB(TSiblingArg A, TSiblingArg B, TSiblingArg C) {
        (void)A, (void)B, (void)C;
    }
    /* 68 */ virtual void RelayUsageResource(TSiblingArg A, TSiblingArg B, const iodata::TResourceRec& Res) {
        (void)A, (void)B, (void)Res;
    }
    /* 69 */ virtual void RefreshItem(iodata::TBQItem* Item, bool Force) { (void)Item, (void)Force; }
    /* 70 */ virtual void ApplyAdjust(const std::string& ID, const TAdjustFactors& Factors) {
        (void)ID, (void)Factors;
    }
    /* 71 */ virtual void CancelAdjust(const std::string& ID) { (void)ID; }
    /* 72 */ virtual void RefreshBeforeBatch(iodata::TBQItem* Item) { (void)Item; }
    /* 73 */ virtual bool RationRowShown(iodata::TBQItem* Item, treelist::TdxTreeListNode* Row,
                                         int CodeColumn) {
        (void)Item, (void)Row, (void)CodeColumn;
        return false;
    }
    /* 74 */ virtual void SetReduceRates(iodata::TBQItem* Item, double Rate1, double Rate2) {
        (void)Item, (void)Rate1, (void)Rate2;
    }

    // The usage relay (A, B, C, var Result); stored as code plus object.
    using TUsageRelay = rtl::TEvent<TSiblingArg, TSiblingArg, TSiblingArg, int&>;
    void SetOnUsageRelay(TUsageRelay Handler) { OnUsageRelay = std::move(Handler); }

    TUsageRelay OnUsageRelay;
    rtl::TEvent<> OnRowRefresh;
    rtl::TEvent<const std::string&, bool, bool&> OnReplaceRequest; // (Code, Keep, var Ok)
    rtl::TEvent<> OnRecalc;
    rtl::TEvent<const rtl::TStringList*> OnUsageChanged;
    rtl::TEvent<const rtl::TStringList*> OnPricesChanged;
    rtl::TEvent<const rtl::TStringList*> OnQuantitiesChanged;
    rtl::TEvent<iodata::TBQItem*> OnDeleteRelated;
    rtl::TEvent<iodata::TIoMemNode*, bool> OnRebuildJDZZ; // (Node or nullptr, Flag)
    int Region = 0;
    quantor::TIntfMod* OwnerModule = nullptr;
    bool Flag = false; // the sibling's; the bill module clears it
};

class TRationAdjustModule : public quantor::TIntfBaseMod {
public:
    int GetModuleID() override { return quantor::RationAdjustModuleID; }

    /* 25 */ virtual std::unique_ptr<TRationAdjustView> CreateUsageForm() { return nullptr; }

    quantor::TIntfMod* BQModule = nullptr; // the link back to the bill module
};

} // namespace suite
