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

private:
    TResUsageMod* Module() const { return link_ ? link_->Module : nullptr; }
    std::shared_ptr<TResUsageLink> link_;
};

// A resource-usage view: it remembers its mode and the item it shows.
class TResUsageViewImpl : public suite::TResUsageView {
public:
    void SetMode(int Mode) override { mode_ = Mode; }
    void ShowItem(iodata::TBQItem* Item, iodata::TIoMemNode* Node) override {
        item_ = Item;
        (void)Node;
    }
    int Mode() const { return mode_; }
    iodata::TBQItem* ShownItem() const { return item_; }

private:
    int mode_ = 0;
    iodata::TBQItem* item_ = nullptr;
};

class TResUsageMod : public suite::TResUsageModule {
public:
    TResUsageMod();
    ~TResUsageMod() override;

    bool Open() override;
    bool Close() override { return true; }

    std::unique_ptr<suite::TResUsageView> CreateUsageForm(int Mode) override;
    std::unique_ptr<suite::TResUsageManager> GetUsageManager() override;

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

    TPrecision Precision() const { return ReadPrecision(ProjectOptions); }
    int QtyInputMode = 0; // not 0: quantities are entered per library unit

private:
    bool LoadPrices();
    bool SavePrices(const std::map<std::string, double>& Prices);

    std::shared_ptr<TResUsageLink> link_;
    std::map<std::string, double> prices_;
    iodata::TIoModule* loadedFrom_ = nullptr;
};

} // namespace siblings
