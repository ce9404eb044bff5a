#pragma once
// Sibling 140: the project's resource summary.
//
// The summary is the project's resource-summary table (iodata::TResSumTable): one record per
// resource the bill uses, with its prices and the quantity each module uses (one slot per
// module, quantor::ModuleResIndex). Resources come from the library (sibling 10101, or
// Library when set); a code the library lacks is registered as a material at price 0, named
// by its code. Library types map to the summary's types: 1 labour, 2 material, 3 machine,
// 10 main material, 34 equipment, with the matching flag bits.
//
// - RegisterResource / RegisterItemResources: a resource, or every usage entry of an item,
//   gets its summary record (registered when missing); the entries then carry the record's
//   ID. The item itself is not saved.
// - Summarize: recomputes one slot of the summary from the bill as stored in the project:
//   each norm item (kind 5 to 8, not of the fee sub-types from 20 on, not flagged
//   NotCollect) adds quantity × consumption to each of its resources; a resource row without
//   usage adds its own quantity. Records no item uses get 0. Entries whose resource is not
//   in the summary are registered first. Only records whose quantity changed are written.
// - Pasted items (slot 34): each usage entry of the new item is bound to a project record:
//   the block's record of the entry (by ID, else by code) is matched with the project's
//   record of the same code; a code the project lacks gets a new record made from the
//   block's (quantities cleared), listed in Imported. With UseResPrice set, an existing
//   record whose price differs from the block's is listed in Imported too and takes the
//   block's price group when the paste is summed. IDMap (block record ID → project ID) and
//   CodeMap (block code → project code) carry the decisions across the items of one paste.
//   An entry the block does not know is bound to the library's resource of its code. The
//   Boolean after UseResPrice is not used.
// - Summing a paste (slot 33): applies the prices the paste took (the resource-usage sibling
//   10104, when present, gets the new project price too, so that the cost records follow),
//   then Summarize for the slot. RecalcAll is set when a price changed. False (nothing
//   changed) without a project or when a write fails.
// - TemplateApplied (slot 37) and RefreshResources (slot 42) re-summarize the bill module's
//   slot; RefreshResources writes only the records it was given (records of another table
//   are passed over).
//
// Writes go through the project's data module and so join the undo group the caller has
// open. Errors are reported through the data module (LastError); operations answer false or
// nullptr.
#include "iodata/ResSumTable.h"
#include "suite/LibraryModule.h"
#include "suite/ResSumModule.h"

#include <map>
#include <set>
#include <string>

namespace siblings {

class TResSumMod : public suite::TResSumModule {
public:
    TResSumMod();
    ~TResSumMod() override;

    // Opens the project's summary table; false without a connected project or when the
    // table does not open.
    bool Open() override;
    // Forgets the prices of a paste that was never summed.
    bool Close() override;

    bool SumImportedResources(const suite::TResSumRefs& Imported, bool UseResPrice, bool& RecalcAll,
                              int QuantitySlot) override;
    void RegisterPastedResources(int ModuleID, const quantor::TResSumList* BlockResSums,
                                 suite::TResSumRefs& Imported, suite::TCodeMap& CodeMap,
                                 suite::TCodeMap& IDMap, iodata::TBQItem* NewItem, bool& UseResPrice,
                                 bool& Flag, bool& ImportedAny) override;
    void TemplateApplied(bool Flag) override;
    void RefreshResources(const suite::TResSumRefs& ResSums) override;

    // The project's summary table, opened; nullptr without a connected project.
    iodata::TResSumTable* Table() const;
    // The library used; the document's or host's module 10101 when Library is not set.
    suite::TLibraryModule* FindLibrary();
    suite::TLibraryModule* Library = nullptr;

    iodata::TResSum* RegisterResource(const std::string& Code);
    bool RegisterItemResources(iodata::TBQItem& Item);
    // Slot: 0 .. iodata::kResQtySlots - 1; false for another slot.
    bool Summarize(int Slot);

    // How often a template was reported applied (slot 37).
    int TemplatesApplied() const { return templatesApplied_; }

private:
    // Only: when not null, the records that may be written.
    bool SummarizeSlot(int Slot, const std::set<const iodata::TResSum*>* Only);
    iodata::TResSum* ImportBlockRecord(const iodata::TResSum& Block, bool UseResPrice,
                                       suite::TResSumRefs& Imported, suite::TCodeMap& CodeMap,
                                       bool& ImportedAny);
    bool ApplyPrice(iodata::TResSum& Rec, const iodata::TResPriceInfo& Price);

    std::map<std::string, iodata::TResPriceInfo> pendingPrices_; // by project record ID
    int templatesApplied_ = 0;
};

} // namespace siblings
