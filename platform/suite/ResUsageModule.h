/*
 * Declares the contract through which a bill module works with resource usage: a module object
 * acts as factory, its views show and edit an item's resources, and a manager creates and changes
 * the records behind them. The factories pass ownership on by unique_ptr; the receiver then sets
 * handlers, flags and the owner link, and hands items in through ShowItem. The bodies here are
 * neutral: they discard their arguments, leave reference results as the caller set them, and
 * return 0, false or nullptr. Callers therefore initialise Ok, Allow, Changed and NewItem before a
 * call.
 */
#pragma once
// Sibling 10104: resource usage, its views and its manager.
#include <memory>
#include <string>

#include "contract/AppConsts.h"
#include "contract/IntfBaseMod.h"
#include "rtl/Event.h"
#include "suite/SiblingTypes.h"
#include "vcl/Forms.h"

namespace suite {

// A resource-usage view (mode 0: the norm item's resources, mode 1: main materials and
// equipment). Owned by the module that asked for it.
class TResUsageView : public vcl::TForm {
public:
    using TUsageEvent = rtl::TEvent<TSiblingArg, TSiblingArg, TSiblingArg>;
    using TListEvent = rtl::TEvent<const rtl::TStringList*>;

    /* 61 */ virtual void SetMode(int Mode) { (void)Mode; }
    // 62-70: the nine settable events.
    /* 62 */ virtual void
    SetOnUsageA(rtl::TEvent<TSiblingArg, TSiblingArg, TSiblingArg, TSiblingArg> Handler) {
        (void)Handler;
    }
    /* 63 */ virtual void SetOnUsageC(TUsageEvent Handler) { (void)Handler; }
    /* 64 */ virtual void SetOnUsageB(TUsageEvent Handler) { (void)Handler; }
    /* 65 */ virtual void
    SetOnUsageResource(rtl::TEvent<TSiblingArg, TSiblingArg, const iodata::TResourceRec&> Handler) {
        (void)Handler;
    }
    /* 66 */ virtual void SetOnRecalc(rtl::TEvent<> Handler) { (void)Handler; }
    /* 67 */ virtual void SetOnUsageChanged(TListEvent Handler) { (void)Handler; }
    /* 68 */ virtual void SetOnPricesChanged(TListEvent Handler) { (void)Handler; }
    /* 69 */ virtual void SetOnQuantitiesChanged(TListEvent Handler) { (void)Handler; }
    /* 70 */ virtual void SetOnResync(rtl::TEvent<> Handler) { (void)Handler; }
    // Takes the value that the mode-0 view exposes in SharedValue.
    /* 71 */ virtual void TakeSharedValue(TSiblingArg Value) { (void)Value; }
    /* 72 */ virtual void SetResQtyDecimals(int Digits) { (void)Digits; }
    /* 73 */ virtual void SetPriceDecimals(int Digits) { (void)Digits; }
    /* 74 */ virtual void SetTotalDecimals(int Digits) { (void)Digits; }
    /* 75 */ virtual void SetPopup(int Popup) { (void)Popup; }
    /* 77 */ virtual void ShowItem(iodata::TBQItem* Item, iodata::TIoMemNode* Node) {
        (void)Item, (void)Node;
    }
    // 78-89: relays of the bill module.
    /* 78 */ virtual int RelayUsage(TSiblingArg A, TSiblingArg B, TSiblingArg C) {
        (void)A, (void)B, (void)C;
        // The result returns by value, whereas TRationAdjustView::TUsageRelay delivers it through
        // an int&. A handler that joins the two has to copy this value into that reference.
        return 0;
    }
    /* 79 */ virtual void AddMainResChild(iodata::TBQItem* Ration, const std::string& Code, double Factor,
                                          bool IsMainMaterial, bool& Ok) {
        (void)Ration, (void)Code, (void)Factor, (void)IsMainMaterial, (void)Ok;
    }
    /* 80 */ virtual void AddResToRation(iodata::TBQItem* Ration, iodata::TBQItem* ResItem,
                                         bool IsMainMaterial, bool& Ok) {
        (void)Ration, (void)ResItem, (void)IsMainMaterial, (void)Ok;
    }
    /* 81 */ virtual void ResQuantityEdit(iodata::TBQItem* Ration, const std::string& Code, double Quantity,
                                          bool& Ok) {
        (void)Ration, (void)Code, (void)Quantity, (void)Ok;
    }
    /* 82 */ virtual void ResPriceEdit(iodata::TBQItem* Item, const std::string& Code, double Price,
                                       bool& Ok) {
        (void)Item, (void)Code, (void)Price, (void)Ok;
    }
    /* 83 */ virtual void ResRenamed(iodata::TBQItem* Item, const std::string& Code, const std::string& Name,
                                     const std::string& Specification, const std::string& Unit,
                                     std::string& NewCode, bool& Ok) {
        (void)Item, (void)Code, (void)Name, (void)Specification, (void)Unit, (void)NewCode, (void)Ok;
    }
    /* 84 */ virtual void ResCodeEntered(iodata::TBQItem* Item, const std::string& Code, bool& Ok,
                                         const iodata::TResourceRec& Res) {
        (void)Item, (void)Code, (void)Ok, (void)Res;
    }
    /* 85 */ virtual void BeforeDeleteRes(iodata::TBQItem* Ration, const std::string& Code, int Kind,
                                          bool& Allow) {
        (void)Ration, (void)Code, (void)Kind, (void)Allow;
    }
    /* 86 */ virtual void AdjustConsumption(iodata::TBQItem* Ration, const TConsumptionFactors& Factors,
                                            bool Flag) {
        (void)Ration, (void)Factors, (void)Flag;
    }
    /* 87 */ virtual void RationCodeApplied(iodata::TBQItem* Item, treelist::TdxTreeListNode* Row, int Mode,
                                            const std::string& Code, int CodeColumn) {
        (void)Item, (void)Row, (void)Mode, (void)Code, (void)CodeColumn;
    }
    /* 88 */ virtual bool JDZZRationApplied(iodata::TBQItem* Item, treelist::TdxTreeListNode* Row,
                                            int CodeColumn) {
        (void)Item, (void)Row, (void)CodeColumn;
        // This outcome is a return value, unlike the neighbouring relays that report through a
        // bool& Ok, so there is no flag for the caller to preset.
        return false;
    }
    /* 89 */ virtual void AdjustMortar(iodata::TBQItem* Item) { (void)Item; }
    // The popup window's calls: before showing, and whether Esc or Enter may close it.
    virtual void PrepareShow() {}
    // The neutral answer refuses, so a view that should close on Esc or Enter has to override
    // this.
    virtual bool MayClose() { return false; }

    // Handler fields the bill module sets.
    rtl::TEvent<iodata::TBQItem*> OnDeleteRelated;
    // Carries a list where OnDeleteRelated carries one item. The pointer is const, so a handler
    // can read the list but not change it through this argument. Being a plain field, it keeps an
    // assigned handler without an override, while the neutral setters of slots 62-70 drop theirs.
    TListEvent OnDeleteRelatedByIds;
    // Has the same signature as TRationAdjustView::OnRebuildJDZZ, so one handler can serve both
    // views. It has to test Node before using it, because nullptr is a valid argument.
    rtl::TEvent<iodata::TIoMemNode*, bool> OnRebuildJDZZ; // (Node or nullptr, Flag)
    // TFeeView and TRationAdjustView declare this event with the same type, so one handler fits
    // the three views, but it has to be assigned to each view object separately.
    TDetailUndoEvent OnDetailUndo;                        // set by the main window
    // Nothing here copies the value across: the code that owns the views reads it from the mode-0
    // view and passes it to TakeSharedValue of another. A view given the value before the mode-0
    // view has set it receives the initial 0, and a later change has to be passed on again.
    TSiblingArg SharedValue = 0;                          // exposed by the mode-0 view for the others
    // A plain link that this class does not free. It is nullptr until assigned, so code that runs
    // between creation and assignment cannot rely on it, and the module has to outlive its use
    // through the view.
    quantor::TIntfMod* OwnerModule = nullptr;
    // Separate from the Flag argument of AdjustConsumption and from the bool passed by
    // OnRebuildJDZZ; setting this field does not affect either.
    bool Flag = false; // the sibling's; the bill module clears it
};

// The resource-usage manager: creates norm items and resource rows and keeps their usage.
class TResUsageManager {
public:
    // Has to stay virtual: GetUsageManager returns a derived manager as
    // unique_ptr<TResUsageManager>, which deletes it through this base type. Without a virtual
    // destructor that deletion would be undefined behaviour.
    virtual ~TResUsageManager() = default;

    /* 0 */ virtual void BindChangeEvent(rtl::TEvent<const rtl::TStringList*> Handler) { (void)Handler; }
    // Creates a norm item's record; NewItem stays nullptr when nothing is created.
    /* 2 */ virtual void CreateRation(iodata::TBQItemTable* Table, const std::string& Code,
                                      const std::string& ParentID, int Seq, double Quantity,
                                      const std::string& Library, iodata::TBQItem*& NewItem,
                                      const iodata::TRatResRecArray& Resources, int Reserved, int SubType) {
        (void)Table, (void)Code, (void)ParentID, (void)Seq, (void)Quantity, (void)Library, (void)NewItem;
        (void)Resources, (void)Reserved, (void)SubType;
    }
    /* 3 */ virtual void BeforeRationChange(iodata::TBQItem* Item, bool& Allow) { (void)Item, (void)Allow; }
    /* 4 */ virtual void ReplaceRationResources(bool& Ok, iodata::TBQItem* Item, const std::string& Code,
                                                const iodata::TRatResRecArray& Resources, double Quantity,
                                                bool KeepMainRes, int Reserved) {
        (void)Ok, (void)Item, (void)Code, (void)Resources, (void)Quantity, (void)KeepMainRes, (void)Reserved;
    }
    /* 5 */ virtual void SetRationQuantity(iodata::TBQItem* Item, bool& Changed, double Quantity) {
        (void)Item, (void)Changed, (void)Quantity;
    }
    /* 6 */ virtual void FillRatCostRec(iodata::TBQItem* Item, iodata::TRatCostRec& CostRec) {
        (void)Item, (void)CostRec;
    }
    /* 7 */ virtual void CreateResItem(iodata::TBQItemTable* Table, const std::string& Code,
                                       iodata::TResourceRec& Rec, const std::string& ParentID, int Seq,
                                       double Quantity, iodata::TBQItem*& NewItem) {
        (void)Table, (void)Code, (void)Rec, (void)ParentID, (void)Seq, (void)Quantity, (void)NewItem;
    }
    /* 8 */ virtual void UsageChanged(iodata::TBQItem* Item, bool Refresh) { (void)Item, (void)Refresh; }
    // Folds a production into a pouring norm item.
    /* 9 */ virtual void FoldProduction(const std::string& ProductionCode, iodata::TBQItem* Pouring,
                                        double Factor, const std::string& ResCode, int Kind, double Amount,
                                        const iodata::TRatResRecArray& Resources, TSiblingArg A,
                                        TSiblingArg B) {
        (void)ProductionCode, (void)Pouring, (void)Factor, (void)ResCode, (void)Kind, (void)Amount,
            (void)Resources;
        (void)A, (void)B;
    }

    // Independent of the field of the same name in the views. The manager is a separate object, so
    // its link has to be assigned as well, and like theirs it does not own the module.
    quantor::TIntfMod* OwnerModule = nullptr;
    // Clearing the flag of a view leaves this one unchanged, so the manager needs its own reset.
    bool Flag = false; // the sibling's; the bill module clears it
};

// Keeps no reference to what its factories return: the unique_ptr results belong to the caller,
// and destroying one of them is the caller's decision.
class TResUsageModule : public quantor::TIntfBaseMod {
public:
    // TModuleHost and TProjectDocument search by the ModuleID field and do not call this method,
    // so the field has to hold the same number for the module to be found under it.
    int GetModuleID() override { return quantor::ResUsageModuleID; }

    /* 25 */ virtual std::unique_ptr<TResUsageView> CreateUsageForm(int Mode) {
        (void)Mode;
        // Callers have to test for nullptr before setting handlers or calling SetMode, since the
        // neutral module supplies no view for mode 0 or mode 1. The same holds for GetUsageManager
        // and CreatePopupForm.
        return nullptr;
    }
    /* 26 */ virtual std::unique_ptr<TResUsageManager> GetUsageManager() { return nullptr; }
    // The temporary view of the 材设处理 popup; the popup window takes it over.
    /* 27 */ virtual std::unique_ptr<TResUsageView> CreatePopupForm() { return nullptr; }
};

} // namespace suite
