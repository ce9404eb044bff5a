#pragma once
// Sibling 10102: norm-item adjustment, and its view (page 定额调整).
//
// An adjustment scales a norm item's consumptions by resource type. Its 80-byte factor record
// holds five entries (mode, factor) in Values[0..9] as (Values[2k], Values[2k+1]): labour,
// material, machine, main material, equipment. An entry whose mode is 0 leaves its type
// alone. Each adjustment applied to an item is kept in the item's conversion list (code: the
// adjustment ID, factor text: the ten values), so that applying the same ID again replaces
// it and cancelling takes exactly it back: the consumptions are always the unadjusted
// consumptions (the item's library usage) times the product of the factors of every
// adjustment kept. A resource that is not in the unadjusted usage (one the user added)
// keeps its own consumption as its base. A resource's type comes from the library (module
// 10101); a code the library lacks counts as material.
//
// The view works on the item handed to it last (SetItem, RefreshBeforeBatch). ApplyAdjust
// and CancelAdjust come from the bill module's batch commands, which recalculate the item
// themselves: they change and save the item and fire nothing. The user's own apply
// (ApplyByUser) wraps the change in one detail-undo step and tells the bill module through
// OnUsageChanged (the item's ID) so that it recalculates.
//
// SetReduceRates gives a height-reduction item its labour rate (Rate1) and machine rate
// (Rate2) as fractions; the labour-and-machine rate is cleared then, so that the two apply.
#include "suite/LibraryModule.h"
#include "suite/RationAdjustModule.h"
#include "vcl/CheckLst.h"
#include "vcl/StdCtrls.h"

#include <array>
#include <memory>
#include <string>

namespace siblings {

class TRationAdjustMod;

// Resource-type slots of an adjustment's factors.
enum TAdjustPart { apLabour = 0, apMaterial, apMachine, apMainMaterial, apEquipment, apCount };

struct TRationAdjustLink {
    TRationAdjustMod* Module = nullptr;
};

class TRationAdjustViewImpl : public suite::TRationAdjustView {
public:
    explicit TRationAdjustViewImpl(std::shared_ptr<TRationAdjustLink> Link);

    void SetItem(iodata::TBQItem* Item) override;
    void RelayUsageA(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C,
                     suite::TSiblingArg D) override;
    void RelayUsageC(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C) override;
    void RelayUsageB(suite::TSiblingArg A, suite::TSiblingArg B, suite::TSiblingArg C) override;
    void RelayUsageResource(suite::TSiblingArg A, suite::TSiblingArg B,
                            const iodata::TResourceRec& Res) override;
    // Shows Item again when it is the item shown, or always with Force.
    void RefreshItem(iodata::TBQItem* Item, bool Force) override;
    void ApplyAdjust(const std::string& ID, const suite::TAdjustFactors& Factors) override;
    void CancelAdjust(const std::string& ID) override;
    void RefreshBeforeBatch(iodata::TBQItem* Item) override;
    // True when the item carries adjustments (its row marks them).
    bool RationRowShown(iodata::TBQItem* Item, treelist::TdxTreeListNode* Row, int CodeColumn) override;
    void SetReduceRates(iodata::TBQItem* Item, double Rate1, double Rate2) override;

    // The user's apply and cancel on the shown item: one detail-undo step, then OnUsageChanged.
    bool ApplyByUser(const std::string& ID, const suite::TAdjustFactors& Factors);
    bool CancelByUser(const std::string& ID);

    iodata::TBQItem* Item() const { return item_; }
    // The adjustments listed for the shown item ("ID 调整").
    vcl::TCheckListBox* AdjustList() const { return list_; }
    vcl::TLabel* ItemLabel() const { return label_; }
    // How many usage relays arrived since the item was set (they refresh the list).
    int RelayCount() const { return relays_; }

private:
    // Rewrites the item's usage from its kept adjustments; false without a norm item.
    bool Reapply(iodata::TBQItem& Item);
    bool ChangeByUser(const std::string& ID, const suite::TAdjustFactors* Factors);
    int ResourcePart(const std::string& Code) const;
    void Fill();

    std::shared_ptr<TRationAdjustLink> link_;
    iodata::TBQItem* item_ = nullptr;
    vcl::TLabel* label_ = nullptr;       // owned by the form
    vcl::TCheckListBox* list_ = nullptr; // owned by the form
    int relays_ = 0;
};

class TRationAdjustMod : public suite::TRationAdjustModule {
public:
    TRationAdjustMod();
    ~TRationAdjustMod() override;
    bool Open() override { return true; }
    bool Close() override { return true; }

    std::unique_ptr<suite::TRationAdjustView> CreateUsageForm() override;

    // The library used for resource types; the document's or host's module 10101 unless set.
    suite::TLibraryModule* FindLibrary();
    suite::TLibraryModule* Library = nullptr;

    // The combined factor of each part of the adjustments kept in Item's conversion list.
    static std::array<double, apCount> CombinedFactors(const iodata::TBQItem& Item);
    // Encodes factors as the conversion list keeps them, and back; false on bad text.
    static std::string FactorText(const suite::TAdjustFactors& Factors);
    static bool ParseFactorText(const std::string& Text, suite::TAdjustFactors& Factors);

private:
    std::shared_ptr<TRationAdjustLink> link_;
};

} // namespace siblings
