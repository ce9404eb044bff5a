#pragma once
// TIntfBQ: the bill-of-quantities contract (slots 29-74). The host and the sibling modules call
// these on the module with ID 120; the bill module calls some of them on module 122.
//
// Pointer arguments may be nullptr; list arguments given as pointers may be nullptr too.
#include <cstdint>
#include <string>

#include "contract/AppConsts.h"
#include "contract/IntfUsageParent.h"

namespace rtl {
class TStream;
class TStringList;
} // namespace rtl

namespace quantor {

class TIntfBQ : public TIntfUsageParent {
public:
    /* 0 */ int GetModuleID() override { return BQModuleID; }

    // --- slots 29-74 ---
    /* 29 */ virtual std::uint8_t GetPricingMode() { return 0; }
    /* 30 */ virtual void SetPricingMode(std::uint8_t Mode) { (void)Mode; }
    /* 31 */ virtual std::uint8_t GetTenderState() { return 0; }
    /* 32 */ virtual void SetTenderState(std::uint8_t State) { (void)State; }
    /* 33 */ virtual void SetRegionCategory(int Category) { RegionCategory = Category; }
    /* 34 */ virtual iodata::TIoMemNode* GetRootNode() { return nullptr; }
    /* 35 */ virtual iodata::TIoMemNode* FindNode(const std::string& ID) {
        (void)ID;
        return nullptr;
    }
    /* 36 */ virtual double GetVarValue(const std::string& Name) {
        (void)Name;
        return 0.0;
    }
    /* 37 */ virtual iodata::TIoMemNode* GetFocusedOfKind(int Kind) {
        (void)Kind;
        return nullptr;
    }
    /* 38 */ virtual bool GetSelectedOfKind(TNodeList& List, int Kind) {
        (void)List, (void)Kind;
        return false;
    }
    /* 39 */ virtual iodata::TIoMemTreeEx* GetMemTree() { return nullptr; }
    /* 40 */ virtual bool SelectPages(int Bottom, int Detail) {
        (void)Bottom, (void)Detail;
        return false;
    }
    // The fourth argument is the host's and ignored.
    /* 41 */ virtual bool AddBQItems(const iodata::TBQRecArray& Items, const std::string& Text, bool All,
                                     std::intptr_t Ignored) {
        (void)Items, (void)Text, (void)All, (void)Ignored;
        return false;
    }
    /* 42 */ virtual bool AddBranch(const std::string& Name) {
        (void)Name;
        return false;
    }
    /* 43 */ virtual bool AddOrReplaceRations(const iodata::TRatInfoRecArray& Rations,
                                              const std::string& Text, bool Replace) {
        (void)Rations, (void)Text, (void)Replace;
        return false;
    }
    /* 44 */ virtual bool AddOrReplaceResources(const iodata::TResourceRecArray& Resources,
                                                const std::string& Text, bool Replace) {
        (void)Resources, (void)Text, (void)Replace;
        return false;
    }
    /* 45 */ virtual void RecalcFocusedItem() {}
    /* 46 */ virtual void RecalcItems(const iodata::TIntegerDynArray& IDs) { (void)IDs; }
    /* 47 */ virtual bool Recalculate(bool TotalsOnly, bool A, bool B) {
        (void)TotalsOnly, (void)A, (void)B;
        return false;
    }
    /* 48 */ virtual void SumFormworkSupport() {}
    /* 49 */ virtual void SumPumpingSurcharge() {}
    /* 50 */ virtual iodata::TCostCalcStream* GetRootCostCalc() { return nullptr; }
    /* 51 */ virtual void RationUsageChanged(const rtl::TStringList* IDs) { (void)IDs; }
    /* 52 */ virtual void ResourcePricesChanged(const rtl::TStringList* IDs) { (void)IDs; }
    /* 53 */ virtual void ReapplyQuantities(const rtl::TStringList* IDs) { (void)IDs; }
    /* 54 */ virtual void DeleteRelatedRations(iodata::TBQItem* Item) { (void)Item; }
    /* 55 */ virtual void DeleteRelatedRationsByIds(const rtl::TStringList* IDs) { (void)IDs; }
    /* 56 */ virtual bool WriteBlock(rtl::TStream* Stream, iodata::TIoMemTree* Tree,
                                     const TResSumList* ResSums) {
        (void)Stream, (void)Tree, (void)ResSums;
        return false;
    }
    // The second argument is the host's and ignored.
    /* 57 */ virtual bool ExportSchemeStream(rtl::TStream* Stream, std::intptr_t Ignored) {
        (void)Stream, (void)Ignored;
        return false;
    }
    /* 58 */ virtual bool ApplySchemeStream(rtl::TStream* Stream, int Scope, int Kind, std::uint8_t Mode) {
        (void)Stream, (void)Scope, (void)Kind, (void)Mode;
        return false;
    }
    // Scheme conditions: six texts, two integers that are not used, Level and Scope.
    /* 59 */ virtual int ApplySchemeRecord(const std::string& Code, const std::string& Name,
                                           const std::string& Characteristics,
                                           const std::string& WorkContents, const std::string& Unit,
                                           const std::string& Remark, int UnusedA, int UnusedB, int Level,
                                           std::uint8_t Scope) {
        (void)Code, (void)Name, (void)Characteristics, (void)WorkContents, (void)Unit, (void)Remark;
        (void)UnusedA, (void)UnusedB, (void)Level, (void)Scope;
        return 0;
    }
    // Tree and ResSums stay owned by the module that answers them.
    /* 60 */ virtual int ReadSchemeStream(int Kind, rtl::TStream* Stream, iodata::TIoMemTreeExList*& Tree,
                                          TResSumList*& ResSums) {
        (void)Kind, (void)Stream, (void)Tree, (void)ResSums;
        return 0;
    }
    /* 61 */ virtual void SetFocusedBQPrice(double Price) { (void)Price; }
    /* 62 */ virtual int ReservedG() { return 0; }
    /* 63 */ virtual bool AddComponentBQ(const iodata::TEMRec& Rec) {
        (void)Rec;
        return false;
    }
    /* 64 */ virtual void RefreshCostSysColumns() {}
    /* 65 */ virtual void ApplyAddiFees(const iodata::TAddiFeeRecArray& Fees) { (void)Fees; }
    /* 66 */ virtual void ApplyHeightReduce(int Scope, bool UseSecondSet, bool RemoveOnly,
                                            const std::string& Code, const iodata::TRatResRecArray& Resources,
                                            double Rate1, double Rate2) {
        (void)Scope, (void)UseSecondSet, (void)RemoveOnly, (void)Code, (void)Resources, (void)Rate1,
            (void)Rate2;
    }
    // The neutral body leaves Allowed as it was.
    /* 67 */ virtual void CanAddLibraryItem(bool IsRation, bool& Allowed, const std::string& Code) {
        (void)IsRation, (void)Allowed, (void)Code;
    }
    /* 68 */ virtual void FocusItemByID(const std::string& ID) { (void)ID; }
    /* 69 */ virtual int Reload(const std::string& FocusID, const std::string& Caption, bool FromFile) {
        (void)FocusID, (void)Caption, (void)FromFile;
        return 0;
    }
    /* 70 */ virtual bool RefreshNode(const std::string& ID) {
        (void)ID;
        return false;
    }
    /* 71 */ virtual bool ReplaceResource(const std::string& Code, const iodata::TResourceRec& Res) {
        (void)Code, (void)Res;
        return true;
    }
    /* 72 */ virtual void ReextractRations() {}
    /* 73 */ virtual bool ClearPrices(int Mode) {
        (void)Mode;
        return false;
    }
    /* 74 */ virtual void ApplyContingencyRates() {}

    // Fires OnMoveStateChanged (Sender, Flags) when it is set. Flags: bit 0 the focused row can
    // move up, bit 1 down, bit 2 promote, bit 3 demote.
    void DoMoveStateChanged(vcl::TComponent* Sender, int Flags) { OnMoveStateChanged(Sender, Flags); }

    // --- fields ---
    int RegionCategory = 0;      // 1-4, 0 when the project names none
    bool DbTableCleared = false; // the bill came from its table file and the database copy was emptied
    // After the focused bill row changed; Kind is the item's kind byte, 1 when Item is nullptr.
    rtl::TEvent<TIntfMod*, iodata::TBQItem*, int> OnItemFocused;
    // Sender: the main window; Height: splitter height + bottom panel height.
    rtl::TEvent<vcl::TComponent*, int> OnBottomHeightChanged;
    rtl::TEvent<vcl::TComponent*, int> OnMoveStateChanged;
};

} // namespace quantor
