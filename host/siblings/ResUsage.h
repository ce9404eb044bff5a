#pragma once
// Sibling 10104: resource usage of norm items.
//
// The usage manager (GetUsageManager; the caller owns it) creates norm items and resource
// rows from the library, sets norm-item quantities and fills a norm item's resource cost
// record:
// - CreateRation: a new norm item (kind 5) in the table, with code, name and unit of the
//   library's norm item, its resources as usage (consumption per unit of the item) and as
//   the unadjusted usage, its base prices; parent, sequence number, sub-type and source
//   library as passed. The quantity comes as the bill states it (displayed units) and is
//   stored per the item's own unit as SetRationQuantity stores it. A code the library lacks still gives an
//   item (named by its code) whose usage holds the non-empty codes of Resources. The item is saved; NewItem
//   receives it and the caller owns it from then on (nothing is created without a table).
// - ReplaceRationResources: a norm item takes code, name, unit, work content, base prices and
//   resources of the library's norm item Code (or, for a code the library lacks, the
//   non-empty codes of Resources; neither: Ok false, nothing changed); with KeepMainRes its
//   main materials and equipment stay in the usage. A resource row becomes the resource
//   Code (library or project). The quantity the bill states stays, kept per the new unit;
//   the cost record is refilled. The item is not saved here.
// - SetRationQuantity: the quantity comes as typed; it is divided by the number its unit
//   begins with ("100m3" → 100) unless QtyInputMode is set, rounded to the quantity
//   decimals and stored when it differs (Changed). The item is not saved here.
// - CreateResItem: a new resource row (kind 6) with the library's name, unit and type of
//   the code (Rec is filled from the library when it comes without a code); its quantity is
//   stored per its unit as a norm item's is. Saved; the caller owns NewItem.
// - FillRatCostRec: for each usage entry, consumption × price, added by resource type
//   (labour, material, machine, main material, equipment) into the first price set, and
//   consumption × library price into the second (norm) set; the differences between the two
//   sets; main material plus equipment into MainEquip. The price of a resource is the
//   project's price (SetResPrice, kept in the project file) when there is one, else the
//   library's; a code neither knows counts as material at price 0. A resource row (kind 6)
//   without usage counts as one unit of its own code. Sums are rounded to the price decimals.
// - UsageChanged (slot 8): the item's resources are registered again, its cost record
//   refilled and the item saved; with Refresh the bound change event (slot 0) gets its ID.
// - FoldProduction (slot 9): the resources of the production norm item (the library's, or
//   Resources when given) enter the pouring item's usage as entries of their own, marked with
//   the production code: consumption × Amount each (× Factor when Amount is 0). Folding the
//   same production again replaces what it folded before; the usage of the produced material
//   ResCode itself stays. The pouring item is then handled as UsageChanged(Item, true).
//   A production code the library lacks (and no Resources) changes nothing.
// The library is the document's or the host's library module (ID 10101) unless Library is set.
// When the document or host has the resource summary (ID 140), the resources of every norm
// item and resource row created or refilled here are registered in it and the usage entries
// carry their summary records' IDs.
#include "siblings/SiblingPrecision.h"
#include "suite/LibraryModule.h"
#include "suite/ResUsageModule.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace treelist {
class TdxTreeList;
}

namespace siblings {

class TResUsageMod;
class TResSumMod;

// What a manager keeps of its module: cleared when the module goes, so that a manager that
// outlives it does nothing.
struct TResUsageLink {
    TResUsageMod* Module = nullptr;
};

class TResUsageMan : public suite::TResUsageManager {
public:
    explicit TResUsageMan(std::shared_ptr<TResUsageLink> Link) : link_(std::move(Link)) {}

    void CreateRation(iodata::TBQItemTable* Table, const std::string& Code, const std::string& ParentID,
                      int Seq, double Quantity, const std::string& Library, iodata::TBQItem*& NewItem,
                      const iodata::TRatResRecArray& Resources, int Reserved, int SubType) override;
    void BeforeRationChange(iodata::TBQItem* Item, bool& Allow) override;
    void ReplaceRationResources(bool& Ok, iodata::TBQItem* Item, const std::string& Code,
                                const iodata::TRatResRecArray& Resources, double Quantity, bool KeepMainRes,
                                int Reserved) override;
    void SetRationQuantity(iodata::TBQItem* Item, bool& Changed, double Quantity) override;
    void FillRatCostRec(iodata::TBQItem* Item, iodata::TRatCostRec& CostRec) override;
    void CreateResItem(iodata::TBQItemTable* Table, const std::string& Code, iodata::TResourceRec& Rec,
                       const std::string& ParentID, int Seq, double Quantity,
                       iodata::TBQItem*& NewItem) override;
    void BindChangeEvent(rtl::TEvent<const rtl::TStringList*> Handler) override {
        changed_ = std::move(Handler);
    }
    void UsageChanged(iodata::TBQItem* Item, bool Refresh) override;
    void FoldProduction(const std::string& ProductionCode, iodata::TBQItem* Pouring, double Factor,
                        const std::string& ResCode, int Kind, double Amount,
                        const iodata::TRatResRecArray& Resources, suite::TSiblingArg A,
                        suite::TSiblingArg B) override;

private:
    TResUsageMod* Module() const { return link_ ? link_->Module : nullptr; }
    std::shared_ptr<TResUsageLink> link_;
    rtl::TEvent<const rtl::TStringList*> changed_;
};

// A resource-usage view. It shows the usage of one item (mode 0: every resource, mode 1:
// main materials and equipment) as lines "code<TAB>name<TAB>unit<TAB>consumption<TAB>price",
// consumptions with the resource-quantity decimals and prices with the price decimals (slots
// 72 and 73), rebuilt by ShowItem and PrepareShow.
//
// The bill module's relays (slots 79-89) change a norm item's usage. Each change registers the
// item's resources in the resource summary (when there is one), refills its cost record,
// saves the item and reports its ID through the usage-changed event (slot 67); a price change
// reports, through the prices-changed event (slot 68), the IDs of the stored items that use
// the resource. A null item, a code the item does not use or a value that is not a finite
// number answer the neutral result (Ok or Allow false, nothing changed); the values and codes
// are told to the user.
// - 79 AddMainResChild: a new main material (or equipment) Code of the project, named after the
//   norm item (" 主材" / " 设备") with the unit of the norm item's unit without its number,
//   price 0, enters the norm item's usage with consumption Factor.
// - 80 AddResToRation: the resource of a resource row enters the norm item's usage with the
//   consumption per unit of the norm item (the row's quantity ÷ the norm item's quantity, the
//   row's quantity when that is 0); a code the norm item already uses is refused.
// - 81 ResQuantityEdit: the resource's consumption := Quantity ÷ the norm item's quantity (the
//   quantity itself when that is 0).
// - 82 ResPriceEdit: the project price of the resource (SetResPrice); Ok when it is written.
// - 83 ResRenamed: a name, specification or unit that differs from the resource's makes a
//   project resource of its own, coded Code + "-1" (the first of "-1", "-2", … that no
//   resource has), of the same type and price, which takes the place of Code in the item's
//   usage; NewCode answers it. Unchanged texts answer Code itself.
// - 84 ResCodeEntered: Res takes the place of Code in the usage; the consumption is kept (a
//   code the usage already holds adds it up). A resource row takes the new code, name and
//   unit too. A resource neither the library nor the project knows becomes a project resource.
// - 85 BeforeDeleteRes: the resource leaves the norm item's usage (and its unadjusted usage);
//   Allow is true when the item is known.
// - 86 AdjustConsumption: factors (labour, material, machine, main material, all resources; a
//   factor of 0 counts as 1) multiply the consumptions by resource type; the all-resources
//   factor multiplies every one.
// - 87 RationCodeApplied and 88 JDZZRationApplied are notifications; 88 answers false (the
//   view takes nothing over).
// - 89 AdjustMortar: every ready-mixed mortar resource (a code from "70010001" to "72450001"
//   not ending in "Y") whose "Y" form the library knows is replaced by that form.
// The popup window calls PrepareShow before showing (the lines are rebuilt) and MayClose on Esc
// or Enter (always true: the view holds no pending edit).
class TResUsageViewImpl : public suite::TResUsageView {
public:
    // Shows the item's usage in a read-only list, tlResUsage: code, name, unit, consumption and
    // price of each resource (main materials and equipment only in mode 1, the popup's).
    explicit TResUsageViewImpl(std::shared_ptr<TResUsageLink> Link);

    void SetMode(int Mode) override { mode_ = Mode; }
    void SetOnUsageChanged(TListEvent Handler) override { usageChanged_ = std::move(Handler); }
    void SetOnPricesChanged(TListEvent Handler) override { pricesChanged_ = std::move(Handler); }
    void SetResQtyDecimals(int Digits) override { qtyDigits_ = Digits; }
    void SetPriceDecimals(int Digits) override { priceDigits_ = Digits; }
    void ShowItem(iodata::TBQItem* Item, iodata::TIoMemNode* Node) override;

    void AddMainResChild(iodata::TBQItem* Ration, const std::string& Code, double Factor, bool IsMainMaterial,
                         bool& Ok) override;
    void AddResToRation(iodata::TBQItem* Ration, iodata::TBQItem* ResItem, bool IsMainMaterial,
                        bool& Ok) override;
    void ResQuantityEdit(iodata::TBQItem* Ration, const std::string& Code, double Quantity,
                         bool& Ok) override;
    void ResPriceEdit(iodata::TBQItem* Item, const std::string& Code, double Price, bool& Ok) override;
    void ResRenamed(iodata::TBQItem* Item, const std::string& Code, const std::string& Name,
                    const std::string& Specification, const std::string& Unit, std::string& NewCode,
                    bool& Ok) override;
    void ResCodeEntered(iodata::TBQItem* Item, const std::string& Code, bool& Ok,
                        const iodata::TResourceRec& Res) override;
    void BeforeDeleteRes(iodata::TBQItem* Ration, const std::string& Code, int Kind, bool& Allow) override;
    void AdjustConsumption(iodata::TBQItem* Ration, const suite::TConsumptionFactors& Factors,
                           bool Flag) override;
    void AdjustMortar(iodata::TBQItem* Item) override;
    void PrepareShow() override;
    bool MayClose() override { return true; }

    int Mode() const { return mode_; }
    iodata::TBQItem* ShownItem() const { return item_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    treelist::TdxTreeList* tlResUsage = nullptr;

private:
    TResUsageMod* Module() const { return link_ ? link_->Module : nullptr; }
    // Registers, prices, saves and reports the item after its usage changed.
    void Changed(iodata::TBQItem& Item);
    void Rebuild();
    void FillList();

    std::shared_ptr<TResUsageLink> link_;
    int mode_ = 0;
    int qtyDigits_ = 3, priceDigits_ = 2;
    iodata::TBQItem* item_ = nullptr;
    std::vector<std::string> lines_;
    TListEvent usageChanged_, pricesChanged_;
};

class TResUsageMod : public suite::TResUsageModule {
public:
    TResUsageMod();
    ~TResUsageMod() override;

    bool Open() override;
    bool Close() override { return true; }

    std::unique_ptr<suite::TResUsageView> CreateUsageForm(int Mode) override;
    std::unique_ptr<suite::TResUsageManager> GetUsageManager() override;
    // The popup's view: mode 1.
    std::unique_ptr<suite::TResUsageView> CreatePopupForm() override;

    // The library used; the document's or host's module 10101 when Library is not set.
    suite::TLibraryModule* FindLibrary();
    suite::TLibraryModule* Library = nullptr;
    // The resource summary of the document or host (module 140); nullptr when absent.
    TResSumMod* FindResSum();

    // Project prices of resources, kept in the project file (one extra-value record). False
    // without a connected project or when the write fails (nothing changes then).
    bool SetResPrice(const std::string& Code, double Price);
    bool ClearResPrice(const std::string& Code);
    // The project's price, else the library's; false when neither knows the code.
    bool GetResPrice(const std::string& Code, double& Price, double& LibPrice, int& ResType);
    // A resource as the library, the project's own resources or the resource summary know it
    // (library types); false when none does.
    bool FindResource(const std::string& Code, iodata::TResourceRec& Rec);
    // A resource of the project that the library lacks (library type); it is registered in
    // the resource summary when there is one. False for an empty code.
    bool AddProjectResource(const iodata::TResourceRec& Rec);

    TPrecision Precision() const { return ReadPrecision(ProjectOptions); }
    int QtyInputMode = 0; // not 0: quantities are entered per library unit

private:
    bool LoadPrices();
    bool SavePrices(const std::map<std::string, double>& Prices);

    std::shared_ptr<TResUsageLink> link_;
    std::map<std::string, double> prices_;
    std::map<std::string, iodata::TResourceRec> ownResources_;
    iodata::TIoModule* loadedFrom_ = nullptr;
};

} // namespace siblings
