#pragma once
// Sibling 140: the project's resource summary.
#include <string>
#include <vector>

#include "contract/AppConsts.h"
#include "contract/AppTypes.h"
#include "contract/IntfUsageParent.h"
#include "suite/SiblingTypes.h"

namespace suite {

// Resource summaries that a caller hands over without giving up ownership.
using TResSumRefs = std::vector<iodata::TResSum*>;

class TResSumModule : public quantor::TIntfUsageParent {
public:
    int GetModuleID() override { return quantor::ResSumModuleID; }

    // Sums the resources registered by RegisterPastedResources; true when something changed.
    /* 33 */ virtual bool SumImportedResources(const TResSumRefs& Imported, bool UseResPrice, bool& RecalcAll,
                                               int QuantitySlot) {
        (void)Imported, (void)UseResPrice, (void)RecalcAll, (void)QuantitySlot;
        return false;
    }
    // Registers the resources of a pasted item in the project's resource summary.
    /* 34 */ virtual void RegisterPastedResources(int ModuleID, const quantor::TResSumList* BlockResSums,
                                                  TResSumRefs& Imported, TCodeMap& CodeMap, TCodeMap& IDMap,
                                                  iodata::TBQItem* NewItem, bool& UseResPrice, bool& Flag,
                                                  bool& ImportedAny) {
        (void)ModuleID, (void)BlockResSums, (void)Imported, (void)CodeMap, (void)IDMap, (void)NewItem;
        (void)UseResPrice, (void)Flag, (void)ImportedAny;
    }
    /* 37 */ virtual void TemplateApplied(bool Flag) { (void)Flag; }
    /* 42 */ virtual void RefreshResources(const TResSumRefs& ResSums) { (void)ResSums; }

    int CollectKind = 0;  // how resources are collected; a batch quotation changes and restores it
    int DirectImport = 0; // 1 while a direct-entry target imports
};

} // namespace suite
