/*
 * Builds, prices and edits the resource consumptions held in the bill's items. TResUsageMan
 * creates and refills items, TResUsageViewImpl carries out edits on them, and both reach the
 * module through a shared link that is emptied when the module goes. The module resolves a code in
 * the library, then among the project's own resources, then in the summary, and lays the project's
 * price over the one found. An edit changes the usage first; UsageChanged then binds the entries
 * to the summary, refills the cost record and saves the item, and the view fires its event last.
 */
#include "siblings/ResUsage.h"
#include "treelist/DxTreeList.h"

#include "common/Dialogs.h"
#include "contract/AppRules.h"
#include "iodata/BQItemTable.h"
#include "iodata/ExtraValueTable.h"
#include "iodata/IoModule.h"
#include "rtl/Convert.h"
#include "rtl/StringList.h"

#include <algorithm>
#include <cmath>

#include "siblings/LibraryDatabase.h"
#include "siblings/ResSum.h"

namespace siblings {

namespace {

// Key of the single extra-value record that LoadPrices reads and SavePrices writes; with another
// key, the prices already stored in projects would no longer be found.
constexpr const char* kPricesID = "ResUsage.Prices";

// Fills the item's usage from library resources (entries without a code are skipped).
void SetUsage(iodata::TBQItem& item, const iodata::TRatResRecArray& resources) {
    // Both lists receive the same consumptions: the usage that edits change, and the original
    // usage that consumption edits leave alone. Both are cleared first, so a call replaces and
    // does not append. The record IDs stay empty until RegisterResources binds them.
    auto& usage = item.ResUsage();
    auto& org = item.OrgResUsage();
    usage.Items.clear();
    org.Items.clear();
    for (const auto& r : resources) {
        if (r.Code.empty()) continue;
        usage.Add({}, r.Usage, r.Code);
        org.Add({}, r.Usage, r.Code);
    }
}

void SetBasePrice(iodata::TBQItem& item, const iodata::TRationRec& rec) {
    auto& base = item.BasePrice();
    base.Labour = rec.Labour;
    base.Material = rec.Material;
    base.Machine = rec.Machine;
    base.ManageFees = rec.ManageFees;
}

// A quantity as the bill states it (in displayed units) as the item keeps it: per the
// number its unit begins with ("100m2" → 1/100), unless quantities are entered per library
// unit; rounded to the quantity decimals.
double StoredQuantity(const TResUsageMod* module, const std::string& unit, double quantity) {
    const TPrecision prec = module ? module->Precision() : TPrecision{};
    const bool perLibraryUnit = module && module->QtyInputMode != 0;
    const double factor = perLibraryUnit ? 1.0 : quantor::UnitMultiplier(unit);
    // Example: 250 stated in "100m2" is kept as 250 / 100 = 2.5; with QtyInputMode other than 0 it
    // stays 250. A factor of 0 is not divided by.
    return prec.RoundQty(factor != 0 ? quantity / factor : quantity);
}

// Binds the item's usage entries to the resource summary when there is one.
void RegisterResources(TResUsageMod* module, iodata::TBQItem& item) {
    // Without a summary the entries simply stay unbound; they are still priced by code.
    if (TResSumMod* sum = module ? module->FindResSum() : nullptr) sum->RegisterItemResources(item);
}

// Library resource types of the summary's types.
int LibraryType(const iodata::TResSum& rec) {
    // Either the type number or the flag is enough to recognise main material and equipment.
    // Labour and machine have the same number on both sides, and whatever is left counts as
    // material.
    if (rec.ResType == 10 || rec.IsMainMaterial()) return rtMainMaterial;
    if (rec.ResType == 34 || rec.IsEquipment()) return rtEquipment;
    if (rec.ResType == rtLabour || rec.ResType == rtMachine) return rec.ResType;
    return rtMaterial;
}

// Refills the item's cost record from its usage at the current prices.
void RefillCost(TResUsageMan& manager, iodata::TBQItem& item) {
    iodata::TRatCostRec cost;
    manager.FillRatCostRec(&item, cost);
    // The values pass through unchanged because FillRatCostRec has already rounded them.
    iodata::SyncRatCostRecToCostInfo(item.CostCalc(), cost, [](double v) { return v; });
}

void Fire(const rtl::TEvent<const rtl::TStringList*>& event, const std::vector<std::string>& ids) {
    if (!event) return;
    rtl::TStringList list;
    for (const auto& id : ids)
        list.Add(id);
    // The list lives only for this call, so a handler that needs the IDs later must copy them.
    event(&list);
}

void Tell(const std::string& text) {
    common::ShowInforMsg(text);
}

bool Finite(double v) {
    // Rejects NaN, infinities and magnitudes above 1e12; zero and negative values pass.
    return std::isfinite(v) && std::fabs(v) <= 1e12;
}

// The unit without its leading number ("100m2" → "m2").
std::string BareUnit(const std::string& unit) {
    std::size_t i = 0;
    // Only the leading run of digits and dots goes: in "1000m3" i stops at 4 and "m3" remains,
    // with the digit behind the letter intact.
    while (i < unit.size() && (std::isdigit(static_cast<unsigned char>(unit[i])) || unit[i] == '.'))
        ++i;
    return unit.substr(i);
}

// A ready-mixed mortar resource code.
bool IsMortarCode(const std::string& code) {
    // The bounds are compared as text, which follows numeric order only for codes of eight digits
    // like the bounds themselves. A trailing Y marks the form AdjustMortar switches to, so such a
    // code is left out and a second run does not look for "...YY".
    return !code.empty() && code.back() != 'Y' && code >= "70010001" && code <= "72450001";
}

// Together with ProductionCode this lets FoldProduction find and replace what it added before,
// without touching other entries.
constexpr int kFoldedFlag = 0x100; // a usage entry folded in from a production norm item

} // namespace

// ---- the manager ---------------------------------------------------------------------

void TResUsageMan::CreateRation(iodata::TBQItemTable* Table, const std::string& Code,
                                const std::string& ParentID, int Seq, double Quantity,
                                const std::string& Library, iodata::TBQItem*& NewItem,
                                const iodata::TRatResRecArray& Resources, int Reserved, int SubType) {
    (void)Reserved;
    // NewItem is assigned only after a successful save, so a caller that tests it must set it to
    // nullptr beforehand.
    if (!Table) return;
    auto item = Table->NewItem();
    item->ParentID = ParentID;
    item->Seq = Seq;
    item->Kind = iodata::ikRation;
    item->SubType = SubType;
    item->Code = Code;
    item->LibCode = Code;
    item->Name = Code;
    item->SourceLib = Library;

    iodata::TRationRec rec;
    iodata::TRatResRecArray libRes;
    suite::TLibraryModule* lib = Module() ? Module()->FindLibrary() : nullptr;
    if (lib && !Code.empty()) {
        lib->GetRationRec(Code, rec);
        // An empty rec.Code means the library lacks the norm item; then the caller's Resources are
        // used and the code serves as the name.
        if (!rec.Code.empty()) lib->GetRationResources(Code, libRes);
    }
    if (!rec.Code.empty()) {
        // A pouring norm item of the library stays one unless the caller asked for another kind;
        // so does one whose main materials are chosen in the popup.
        if (SubType == iodata::stNormal &&
            (rec.SubType == iodata::stJDZZ || rec.SubType == iodata::stJDZZAlt ||
             rec.SubType == iodata::stResPopup))
            item->SubType = rec.SubType;
        item->Name = rec.Name;
        item->Unit = rec.Unit;
        item->ContentText = rec.WorkContent;
        // A library name given by the caller wins over the one in the record.
        if (item->SourceLib.empty()) item->SourceLib = rec.Library;
        SetUsage(*item, libRes);
        SetBasePrice(*item, rec);
    } else {
        SetUsage(*item, Resources);
    }
    // Once the unit is known; a super-height reduction item is one lump sum, kept as given.
    const bool reduction = SubType == iodata::stHeightReduce || SubType == iodata::stHeightReduceEx;
    item->Quantity = reduction ? Quantity : StoredQuantity(Module(), item->Unit, Quantity);
    // Done before the save so that the summary record IDs are stored with the item.
    RegisterResources(Module(), *item);
    // The new item's cost record: its consumptions at the current resource prices, so that
    // the fee program prices it right away.
    iodata::TRatCostRec cost;
    FillRatCostRec(item.get(), cost);
    iodata::SyncRatCostRecToCostInfo(item->CostCalc(), cost, [](double v) { return v; });
    if (!item->Save(iodata::saWriteItem)) return; // no item: the data module has said why
    NewItem = item.release();                     // the caller owns it
}

void TResUsageMan::BeforeRationChange(iodata::TBQItem* Item, bool& Allow) {
    (void)Item;
    Allow = true; // the usage lives in the item itself and goes with it
}

void TResUsageMan::ReplaceRationResources(bool& Ok, iodata::TBQItem* Item, const std::string& Code,
                                          const iodata::TRatResRecArray& Resources, double Quantity,
                                          bool KeepMainRes, int Reserved) {
    (void)Reserved;
    // Stays false until the replacement is complete. The early returns all come before the first
    // change, so the item is then as it was. On success the item is changed in memory but not
    // saved here.
    Ok = false;
    TResUsageMod* module = Module();
    if (!Item) return;
    // The quantity the bill states stays; the item keeps it per its new unit.
    const bool perLibraryUnit = module && module->QtyInputMode != 0;
    // Read before Unit is overwritten, because the stated quantity depends on the old unit.
    // Example: 2.5 under "100m2" states 250; under a new unit "10m2" it is kept as 250 / 10 = 25.
    const double oldFactor = perLibraryUnit ? 1.0 : quantor::UnitMultiplier(Item->Unit);
    const double stated = Quantity * (oldFactor != 0 ? oldFactor : 1.0);

    if (Item->Kind == iodata::ikResource) {
        // A resource row becomes the resource of the code.
        iodata::TResourceRec rec;
        if (!module || Code.empty() || !module->FindResource(Code, rec)) return;
        Item->Code = Item->LibCode = rec.Code.empty() ? Code : rec.Code;
        Item->Name = rec.Name.empty() ? Item->Code : rec.Name;
        Item->Unit = rec.Unit;
        Item->ResType = rec.ResType;
        Item->SetQuantity(StoredQuantity(module, Item->Unit, stated));
        Item->ResUsage().Items.clear();
        Item->OrgResUsage().Items.clear();
        // One entry of consumption 1 for the row itself makes quantity × consumption equal to the
        // row's quantity. The original usage stays empty for a resource row.
        Item->ResUsage().Add({}, 1, Item->Code);
        RegisterResources(module, *Item);
        RefillCost(*this, *Item);
        Ok = true;
        return;
    }

    // The caller's resources are only the fallback; the library's list takes their place when it
    // knows the code.
    iodata::TRatResRecArray list = Resources;
    suite::TLibraryModule* lib = module ? module->FindLibrary() : nullptr;
    iodata::TRationRec rec;
    if (lib && !Code.empty()) {
        lib->GetRationRec(Code, rec);
        if (!rec.Code.empty()) lib->GetRationResources(Code, list);
    }
    const bool fromLibrary = !rec.Code.empty();
    bool anyCode = false;
    for (const auto& r : list)
        anyCode = anyCode || !r.Code.empty();
    // With neither a library record nor one coded resource, SetUsage would leave the item without
    // any consumption.
    if (!fromLibrary && !anyCode) return;
    // Main materials and equipment the user added stay when asked to keep them.
    std::vector<iodata::TBQResUsageItem> kept;
    if (KeepMainRes && module) {
        // Copied now because SetUsage clears the list below. Each entry of these two types is
        // taken, whether it came from the norm item or was added later.
        for (const auto& u : Item->ResUsage().Items) {
            double price = 0, libPrice = 0;
            int type = 0;
            module->GetResPrice(u.Code, price, libPrice, type);
            if (type == rtMainMaterial || type == rtEquipment) kept.push_back(u);
        }
    }
    if (fromLibrary) {
        Item->Code = Item->LibCode = rec.Code;
        Item->Name = rec.Name;
        Item->Unit = rec.Unit;
        Item->ContentText = rec.WorkContent;
        SetBasePrice(*Item, rec);
    } else {
        // Outside the library only the codes change; name, unit, work content and base prices
        // remain.
        Item->Code = Item->LibCode = Code;
    }
    Item->SetQuantity(StoredQuantity(module, Item->Unit, stated));
    SetUsage(*Item, list);
    // A resource that the new list already holds keeps the new consumption, and the kept entry is
    // dropped, so this step does not bring a code in twice.
    for (auto& u : kept)
        if (Item->ResUsage().FindCode(u.Code) < 0) Item->ResUsage().Items.push_back(std::move(u));
    RegisterResources(module, *Item);
    RefillCost(*this, *Item);
    Ok = true;
}

void TResUsageMan::SetRationQuantity(iodata::TBQItem* Item, bool& Changed, double Quantity) {
    Changed = false;
    if (!Item) return;
    const double q = StoredQuantity(Module(), Item->Unit, Quantity);
    // Compared after conversion and rounding, so an input that rounds to the stored quantity is no
    // change. The cost record needs no refill, since FillRatCostRec works per unit of the item and
    // does not use its quantity.
    if (q == Item->Quantity) return;
    Item->SetQuantity(q);
    Changed = true;
}

void TResUsageMan::FillRatCostRec(iodata::TBQItem* Item, iodata::TRatCostRec& CostRec) {
    // Reset first, so without an item or module the caller gets an empty record and not leftovers.
    CostRec = iodata::TRatCostRec{};
    TResUsageMod* module = Module();
    if (!Item || !module) return;
    std::vector<iodata::TBQResUsageItem> usage = Item->ResUsage().Items;
    // A resource row without usage is priced as one unit of itself. The entry goes into the local
    // copy only; the item is not changed.
    if (usage.empty() && Item->Kind == iodata::ikResource && !Item->Code.empty()) {
        iodata::TBQResUsageItem self;
        self.Code = Item->Code;
        self.Usage = 1;
        usage.push_back(self);
    }
    for (const auto& u : usage) {
        double price = 0, libPrice = 0;
        int type = rtMaterial;
        if (!module->GetResPrice(u.Code, price, libPrice, type)) type = rtMaterial;
        // One amount at the price in force, one at the library price. Example: consumption 0.5 of
        // labour at 120 against 100 adds 60 to Labour and 50 to NormLabour, which gives a
        // LabourDiff of 10.
        const double a = u.Usage * price;
        const double b = u.Usage * libPrice;
        switch (type) {
        case rtLabour:
            CostRec.Labour += a;
            CostRec.NormLabour += b;
            break;
        case rtMachine:
            CostRec.Machine += a;
            CostRec.NormMachine += b;
            break;
        // Main material and equipment have no norm counterpart, so they yield no price difference.
        case rtMainMaterial:
            CostRec.MainMaterial += a;
            break;
        case rtEquipment:
            CostRec.Equipment += a;
            break;
        default:
            CostRec.Material += a;
            CostRec.NormMaterial += b;
            break;
        }
    }
    const TPrecision prec = module->Precision();
    // The parts are rounded before the sums and differences are formed, so that those agree with
    // the rounded parts. The results are rounded once more to remove the binary remainder of
    // adding and subtracting.
    auto R = [&](double& v) { v = prec.RoundPrice(v); };
    R(CostRec.Labour), R(CostRec.Material), R(CostRec.Machine);
    R(CostRec.NormLabour), R(CostRec.NormMaterial), R(CostRec.NormMachine);
    R(CostRec.MainMaterial), R(CostRec.Equipment);
    CostRec.MainEquip = CostRec.MainMaterial + CostRec.Equipment;
    CostRec.LabourDiff = CostRec.Labour - CostRec.NormLabour;
    CostRec.MaterialDiff = CostRec.Material - CostRec.NormMaterial;
    CostRec.MachineDiff = CostRec.Machine - CostRec.NormMachine;
    R(CostRec.MainEquip), R(CostRec.LabourDiff), R(CostRec.MaterialDiff), R(CostRec.MachineDiff);
}

void TResUsageMan::CreateResItem(iodata::TBQItemTable* Table, const std::string& Code,
                                 iodata::TResourceRec& Rec, const std::string& ParentID, int Seq,
                                 double Quantity, iodata::TBQItem*& NewItem) {
    if (!Table) return;
    TResUsageMod* module = Module();
    // Rec works both ways: when it comes in without a code, it is filled from the library for the
    // caller as well, or at least given the code.
    if (Rec.Code.empty() && module) {
        if (auto* lib = module->FindLibrary()) lib->GetResourceRec(Code, 0, Rec);
        if (Rec.Code.empty()) Rec.Code = Code;
    }
    // A resource the bill makes up itself (a new main material or equipment) becomes a
    // project resource of the name, unit and type it came with.
    iodata::TResourceRec known;
    if (module && !Code.empty() && !Rec.Name.empty() && !module->FindResource(Code, known)) {
        iodata::TResourceRec own = Rec;
        own.Code = Code;
        // The bill's own type constants are translated here, because FindResource hands project
        // resources back with library types.
        if (own.ResType == iodata::rtMainMaterial) own.ResType = rtMainMaterial;
        if (own.ResType == iodata::rtEquipment) own.ResType = rtEquipment;
        module->AddProjectResource(own);
    }
    auto item = Table->NewItem();
    item->ParentID = ParentID;
    item->Seq = Seq;
    item->Kind = iodata::ikResource;
    item->Code = Code;
    item->LibCode = Code;
    item->Name = Rec.Name.empty() ? Code : Rec.Name;
    item->Unit = Rec.Unit;
    item->ResType = Rec.ResType;
    item->Quantity = StoredQuantity(module, item->Unit, Quantity);
    // With this entry the row can be summed, priced and edited in the same way as a norm item's
    // usage.
    item->ResUsage().Add({}, 1, Code);
    RegisterResources(module, *item);
    if (!item->Save(iodata::saWriteItem)) return; // no item: the data module has said why
    NewItem = item.release();                     // the caller owns it
}

void TResUsageMan::UsageChanged(iodata::TBQItem* Item, bool Refresh) {
    if (!Item || !Module()) return;
    // Binding and cost come before the save so that the stored item carries both.
    RegisterResources(Module(), *Item);
    RefillCost(*this, *Item);
    // A refused save has been reported by the data module; the bill reloads what is stored.
    if (!Item->Save(iodata::saWriteItem)) return;
    // The view passes false, since it fires an event of its own.
    if (Refresh) Fire(changed_, {Item->ID});
}

void TResUsageMan::FoldProduction(const std::string& ProductionCode, iodata::TBQItem* Pouring, double Factor,
                                  const std::string& ResCode, int Kind, double Amount,
                                  const iodata::TRatResRecArray& Resources, suite::TSiblingArg A,
                                  suite::TSiblingArg B) {
    (void)Kind, (void)A, (void)B;
    TResUsageMod* module = Module();
    if (!Pouring || !module || ProductionCode.empty()) return;
    // Tested before anything is removed, so invalid numbers leave the earlier fold in place.
    if (!Finite(Factor) || !Finite(Amount)) {
        Tell("制作定额 " + ProductionCode + " 的数量无效，未并入。");
        return;
    }
    iodata::TRatResRecArray list = Resources;
    // Resources handed in by the caller win; the library is asked only when there are none.
    if (list.empty())
        if (auto* lib = module->FindLibrary()) lib->GetRationResources(ProductionCode, list);
    if (list.empty()) return;
    // Amount takes precedence, and 0 means it is not given. Example: with Amount 0 and Factor 1.2,
    // a consumption of 5 is folded in as 6.
    const double scale = Amount != 0 ? Amount : Factor;
    auto& items = Pouring->ResUsage().Items;
    // What this production folded in before goes first.
    std::erase_if(items, [&](const iodata::TBQResUsageItem& u) {
        // Both the flag and the production code must match, so the user's entries and those of
        // other productions stay. ResCode is spared here and skipped when adding. Without this
        // step a repeated fold would count the production twice.
        return (u.Flag & kFoldedFlag) != 0 && u.ProductionCode == ProductionCode && u.Code != ResCode;
    });
    for (const auto& r : list) {
        if (r.Code.empty() || r.Code == ResCode) continue;
        auto& u = Pouring->ResUsage().Add({}, r.Usage * scale, r.Code);
        u.ProductionCode = ProductionCode;
        u.Flag |= kFoldedFlag;
    }
    UsageChanged(Pouring, true);
}

// ---- the module ----------------------------------------------------------------------

TResUsageMod::TResUsageMod() : link_(std::make_shared<TResUsageLink>()) {
    // Views and managers hold the shared link and not the module itself, so they may outlive it.
    link_->Module = this;
}

TResUsageMod::~TResUsageMod() {
    // From here on a remaining view or manager finds no module, which is why their methods test
    // Module() before they use it.
    link_->Module = nullptr;
}

bool TResUsageMod::Open() {
    // Forgetting the source forces LoadPrices to read again; with the same IoModule it would
    // otherwise return at once.
    loadedFrom_ = nullptr;
    prices_.clear();
    return LoadPrices();
}

std::unique_ptr<suite::TResUsageView> TResUsageMod::CreateUsageForm(int Mode) {
    auto view = std::make_unique<TResUsageViewImpl>(link_);
    view->SetMode(Mode);
    return view;
}

std::unique_ptr<suite::TResUsageView> TResUsageMod::CreatePopupForm() {
    auto view = std::make_unique<TResUsageViewImpl>(link_);
    // Mode 1 makes Rebuild list only main materials and equipment.
    view->SetMode(1);
    return view;
}

std::unique_ptr<suite::TResUsageManager> TResUsageMod::GetUsageManager() {
    return std::make_unique<TResUsageMan>(link_);
}

TResSumMod* TResUsageMod::FindResSum() {
    return dynamic_cast<TResSumMod*>(FindModule(quantor::ResSumModuleID));
}

suite::TLibraryModule* TResUsageMod::FindLibrary() {
    if (Library) return Library;
    return dynamic_cast<suite::TLibraryModule*>(FindModule(quantor::LibraryModuleID));
}

bool TResUsageMod::LoadPrices() {
    // loadedFrom_ names the data module that prices_ was read from, so the text is parsed once per
    // project and read again when IoModule changes.
    if (loadedFrom_ == IoModule && IoModule) return true;
    prices_.clear();
    loadedFrom_ = nullptr;
    if (!IoModule || !IoModule->Connected()) return false;
    auto* table = IoModule->GetIoTable<iodata::TExtraValueTable>();
    if (!table) return false;
    if (auto rec = table->Locate(kPricesID)) {
        rtl::TStringList list;
        list.SetText(rec->TextValue);
        for (int i = 0; i < list.Count(); ++i) {
            const std::string name = list.Names(i);
            // Lines without a name or with an unreadable number are dropped, and the next
            // SavePrices writes the text without them.
            if (auto v = rtl::TryStrToFloat(list.ValueFromIndex(i)); v && !name.empty()) prices_[name] = *v;
        }
    }
    // Set only on success, also when the project has no price record yet; a failed attempt is
    // therefore tried again on the next call.
    loadedFrom_ = IoModule;
    return true;
}

bool TResUsageMod::SavePrices(const std::map<std::string, double>& Prices) {
    // Prices is the complete new map, not a change to it: a code left out loses its stored price.
    if (!LoadPrices()) return false;
    auto* table = IoModule->GetIoTable<iodata::TExtraValueTable>();
    auto rec = table->LocateOrNew(kPricesID);
    rtl::TStringList list;
    for (const auto& [code, price] : Prices)
        list.Add(code + "=" + rtl::FloatToStr(price));
    rec->Name = "resource prices";
    rec->TextValue = list.Text();
    if (!rec->Save(iodata::saWrite)) return false;
    // Taken over only after the write, so that memory does not run ahead of the project.
    prices_ = Prices;
    return true;
}

bool TResUsageMod::SetResPrice(const std::string& Code, double Price) {
    // The prices are stored as lines of the form code=price, so an equals sign or line break
    // inside a code would be read back as something else.
    if (Code.empty() || Code.find_first_of("=\r\n") != std::string::npos || !LoadPrices()) return false;
    auto prices = prices_;
    prices[Code] = Price;
    if (!SavePrices(prices)) return false;
    // The summary shows the project's price too (the bill's main-material rows read it there).
    if (TResSumMod* sum = FindResSum(); sum && sum->Table())
        if (iodata::TResSum* rec = sum->Table()->FindCode(Code); rec && rec->PriceInfo.MarketPrice != Price) {
            rec->PriceInfo.MarketPrice = Price;
            // False at this point means that the price list was written but the summary record was
            // not.
            return rec->Save();
        }
    return true;
}

bool TResUsageMod::ClearResPrice(const std::string& Code) {
    if (!LoadPrices()) return false;
    auto prices = prices_;
    // A code without a price of its own is already in the wanted state, so nothing is written.
    if (prices.erase(Code) == 0) return true;
    return SavePrices(prices);
}

bool TResUsageMod::FindResource(const std::string& Code, iodata::TResourceRec& Rec) {
    if (Code.empty()) return false;
    // Work goes on in a local record, and Rec is assigned only on success. ResRenamed relies on
    // this when it fills in an unknown resource itself.
    iodata::TResourceRec rec;
    if (auto* lib = FindLibrary()) lib->GetResourceRec(Code, 0, rec);
    if (rec.Code.empty()) {
        if (auto it = ownResources_.find(Code); it != ownResources_.end()) {
            rec = it->second;
        } else if (TResSumMod* sum = FindResSum(); sum && sum->Table()) {
            if (const iodata::TResSum* known = sum->Table()->FindCode(Code)) {
                rec = known->ToResourceRec();
                // The summary numbers its types differently (10 and 34), while callers compare
                // with the library's constants.
                rec.ResType = LibraryType(*known);
            }
        }
    }
    if (rec.Code.empty()) return false;
    Rec = std::move(rec);
    return true;
}

bool TResUsageMod::AddProjectResource(const iodata::TResourceRec& Rec) {
    if (Rec.Code.empty()) return false;
    // Entered before the summary is tried, so FindResource knows the resource even without a
    // summary; in that case true is returned although nothing was written to the project.
    ownResources_[Rec.Code] = Rec;
    TResSumMod* sum = FindResSum();
    iodata::TResSumTable* table = sum ? sum->Table() : nullptr;
    if (!table || table->FindCode(Rec.Code)) return true;
    iodata::TResourceRec rec = Rec;
    rec.Quantity = 0;
    // The same mapping as SetTypeOf in the summary module, and LibraryType undoes it; the three
    // have to change together.
    if (rec.ResType == rtMainMaterial) {
        rec.ResType = 10;
        rec.Flag |= iodata::rfMainMaterial;
    } else if (rec.ResType == rtEquipment) {
        rec.ResType = 34;
        rec.Flag |= iodata::rfEquipment;
    } else if (rec.ResType == rtLabour) {
        rec.Flag |= iodata::rfLabour;
    }
    return table->AppendByRec(rec, 0) != nullptr;
}

bool TResUsageMod::GetResPrice(const std::string& Code, double& Price, double& LibPrice, int& ResType) {
    // The output arguments are written only as far as something is known, so callers must set them
    // beforehand. For a code known only by its project price, ResType keeps the caller's value.
    bool known = false;
    iodata::TResourceRec rec;
    if (FindResource(Code, rec)) {
        known = true;
        Price = LibPrice = rec.Price;
        ResType = rec.ResType;
    }
    // The result can be ignored: when loading fails, prices_ is left empty and the price of the
    // resource record stands.
    LoadPrices();
    if (auto it = prices_.find(Code); it != prices_.end()) {
        // Example: library price 100 and project price 120 give Price 120 and LibPrice 100.
        // Without a resource record both become 120, so no price difference arises.
        Price = it->second;
        if (!known) LibPrice = it->second;
        known = true;
    }
    return known;
}

} // namespace siblings

// ---- the view -------------------------------------------------------------------------

namespace siblings {

void TResUsageViewImpl::ShowItem(iodata::TBQItem* Item, iodata::TIoMemNode* Node) {
    (void)Node;
    // The view keeps the bare pointer and reads it again in PrepareShow and after edits, so the
    // item must stay alive until another one, or nullptr, is shown.
    item_ = Item;
    Rebuild();
}

void TResUsageViewImpl::PrepareShow() {
    Rebuild();
}

TResUsageViewImpl::TResUsageViewImpl(std::shared_ptr<TResUsageLink> Link) : link_(std::move(Link)) {
    tlResUsage = vcl::Make<treelist::TdxTreeList>(this);
    tlResUsage->Name = "tlResUsage";
    tlResUsage->SetAlign(vcl::alClient);
    tlResUsage->ShowIndicator = false;
    const struct {
        const char* caption;
        int width;
    } columns[] = {{"编码", 90}, {"名称", 200}, {"单位", 50}, {"消耗量", 80}, {"单价", 80}};
    // The column order must match the order of the tab-separated fields that Rebuild writes.
    for (const auto& c : columns) {
        treelist::TdxTreeListColumn* column = tlResUsage->CreateColumn();
        column->SetCaption(c.caption);
        column->SetWidth(c.width);
        column->SetReadOnly(true);
    }
    tlResUsage->SetParent(this);
}

void TResUsageViewImpl::FillList() {
    tlResUsage->Clear();
    for (const std::string& line : lines_) {
        treelist::TdxTreeListNode* row = tlResUsage->Add();
        std::size_t from = 0;
        for (int column = 0; column < tlResUsage->ColumnCount(); ++column) {
            // Each line is cut at its tabs: for "A\tB" column 0 takes one character, from moves to
            // 2, and column 1 takes the rest because no further tab is found.
            const std::size_t tab = line.find('\t', from);
            row->SetValues(column,
                           rtl::Variant(line.substr(from, tab == std::string::npos ? tab : tab - from)));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
    }
}

void TResUsageViewImpl::Rebuild() {
    lines_.clear();
    TResUsageMod* module = Module();
    // The list is emptied here too, so that no rows of a former item remain.
    if (!item_ || !module) {
        FillList();
        return;
    }
    for (const auto& u : item_->ResUsage().Items) {
        iodata::TResourceRec rec;
        const bool known = module->FindResource(u.Code, rec);
        double price = 0, libPrice = 0;
        int type = rtMaterial;
        // A resource unknown everywhere still gets a row in the full list, with its code as name
        // and price 0; as a material it does not appear in mode 1.
        module->GetResPrice(u.Code, price, libPrice, type);
        if (mode_ == 1 && type != rtMainMaterial && type != rtEquipment) continue;
        lines_.push_back(u.Code + "\t" + (known ? rec.Name : u.Code) + "\t" + rec.Unit + "\t" +
                         rtl::FormatFixed(u.Usage, qtyDigits_) + "\t" +
                         rtl::FormatFixed(price, priceDigits_));
    }
    FillList();
}

void TResUsageViewImpl::Changed(iodata::TBQItem& Item) {
    TResUsageMan manager(link_);
    // Refresh is false because the event for this edit is fired on the next line. That event goes
    // out whether or not the save succeeded.
    manager.UsageChanged(&Item, false);
    Fire(usageChanged_, {Item.ID});
    // The edited item need not be the one on display; the list is rebuilt only when it is.
    if (&Item == item_) Rebuild();
}

void TResUsageViewImpl::AddMainResChild(iodata::TBQItem* Ration, const std::string& Code, double Factor,
                                        bool IsMainMaterial, bool& Ok) {
    Ok = false;
    TResUsageMod* module = Module();
    if (!Ration || !module || Code.empty()) return;
    if (!Finite(Factor)) return Tell("主材设备 " + Code + " 的消耗量无效。");
    // FindCode yields one entry, and the edits below address a resource by its code, so a second
    // entry with the same code is refused.
    if (Ration->ResUsage().FindCode(Code) >= 0) return Tell("定额已含有工料机 " + Code + "。");
    iodata::TResourceRec rec;
    if (!module->FindResource(Code, rec)) {
        rec.Code = Code;
        // A resource known nowhere is made up from the norm item: its name with a suffix for the
        // type, and its unit without the number, so "100m2" becomes "m2".
        rec.Name = Ration->Name + (IsMainMaterial ? " 主材" : " 设备");
        rec.Unit = BareUnit(Ration->Unit);
        rec.ResType = IsMainMaterial ? rtMainMaterial : rtEquipment;
        module->AddProjectResource(rec);
    }
    Ration->ResUsage().Add({}, Factor, Code);
    Changed(*Ration);
    Ok = true;
}

void TResUsageViewImpl::AddResToRation(iodata::TBQItem* Ration, iodata::TBQItem* ResItem, bool IsMainMaterial,
                                       bool& Ok) {
    Ok = false;
    TResUsageMod* module = Module();
    if (!Ration || !ResItem || !module || ResItem->Code.empty()) return;
    const std::string& code = ResItem->Code;
    if (Ration->ResUsage().FindCode(code) >= 0) return Tell("定额已含有工料机 " + code + "。");
    iodata::TResourceRec rec;
    if (!module->FindResource(code, rec)) {
        rec.Code = code;
        rec.Name = ResItem->Name.empty() ? code : ResItem->Name;
        rec.Unit = ResItem->Unit;
        // IsMainMaterial decides the type only for a resource not known yet; a known one keeps the
        // type it has.
        rec.ResType = IsMainMaterial ? rtMainMaterial : rtEquipment;
        module->AddProjectResource(rec);
    }
    const double q = Ration->Quantity;
    // The row's total becomes a consumption per unit: 30 on an item of quantity 12 gives 2.5, and
    // 12 × 2.5 is 30 again. With quantity 0 the total itself is taken as the consumption.
    Ration->ResUsage().Add({}, q != 0 ? ResItem->Quantity / q : ResItem->Quantity, code);
    Changed(*Ration);
    Ok = true;
}

void TResUsageViewImpl::ResQuantityEdit(iodata::TBQItem* Ration, const std::string& Code, double Quantity,
                                        bool& Ok) {
    Ok = false;
    if (!Ration || !Module()) return;
    const int i = Ration->ResUsage().FindCode(Code);
    if (i < 0) return Tell("定额不含工料机 " + Code + "。");
    if (!Finite(Quantity)) return Tell("工料机 " + Code + " 的数量无效。");
    const double q = Ration->Quantity;
    // Quantity is the total for the item, while the usage keeps it per unit: 45 on a quantity of
    // 15 is stored as 3.
    Ration->ResUsage().Items[static_cast<std::size_t>(i)].Usage = q != 0 ? Quantity / q : Quantity;
    Changed(*Ration);
    Ok = true;
}

void TResUsageViewImpl::ResPriceEdit(iodata::TBQItem* Item, const std::string& Code, double Price, bool& Ok) {
    Ok = false;
    TResUsageMod* module = Module();
    if (!module || Code.empty()) return;
    if (!Finite(Price)) return Tell("工料机 " + Code + " 的单价无效。");
    // The project price is saved first, since the cost refill below reads it through GetResPrice.
    if (!module->SetResPrice(Code, Price)) return Tell("工料机 " + Code + " 的单价未能保存。");
    Ok = true;
    // The price of the summary record follows.
    if (TResSumMod* sum = module->FindResSum(); sum && sum->Table())
        if (iodata::TResSum* rec = sum->Table()->FindCode(Code); rec && rec->PriceInfo.MarketPrice != Price) {
            rec->PriceInfo.MarketPrice = Price;
            if (!rec->Save()) {
                Ok = false;
                return Tell("工料机 " + Code + " 的市场价未能保存。");
            }
        }
    // LoadAll hands over items that live only inside the callback, so just their IDs are
    // collected. Those items are not recalculated here; pricesChanged_ tells the listener which
    // ones the new price touches.
    std::vector<std::string> ids;
    auto* table = module->IoModule ? module->IoModule->GetIoTable<iodata::TBQItemTable>() : nullptr;
    if (table)
        table->LoadAll([&](std::unique_ptr<iodata::TBQItem> stored) {
            if (stored->ResUsage().FindCode(Code) >= 0 ||
                (stored->Kind == iodata::ikResource && stored->Code == Code))
                ids.push_back(stored->ID);
        });
    if (Item) {
        TResUsageMan manager(link_);
        // Only the item at hand gets its cost record refilled and saved in this method.
        RefillCost(manager, *Item);
        if (!Item->Save(iodata::saWriteItem)) {
            Ok = false;
            return;
        }
        // The edited item is always reported, but not twice when the stored bill named it already.
        if (std::find(ids.begin(), ids.end(), Item->ID) == ids.end()) ids.push_back(Item->ID);
    }
    Fire(pricesChanged_, ids);
    Rebuild();
}

void TResUsageViewImpl::ResRenamed(iodata::TBQItem* Item, const std::string& Code, const std::string& Name,
                                   const std::string& Specification, const std::string& Unit,
                                   std::string& NewCode, bool& Ok) {
    Ok = false;
    TResUsageMod* module = Module();
    if (!Item || !module || Code.empty()) return;
    const int i = Item->ResUsage().FindCode(Code);
    if (i < 0) return Tell("不含工料机 " + Code + "。");
    iodata::TResourceRec rec;
    if (!module->FindResource(Code, rec)) {
        rec.Code = Code;
        rec.Name = Code;
    }
    // Nothing differs, so the code is kept and no project resource is made.
    if (rec.Name == Name && rec.Spec == Specification && rec.Unit == Unit) {
        NewCode = Code;
        Ok = true;
        return;
    }
    std::string code;
    iodata::TResourceRec probe;
    // A renamed resource gets a code of its own, so that other items using the old code keep their
    // name and unit. The first free suffix is taken: with "A-1" and "A-2" known it is "A-3", and
    // the search ends at 999.
    for (int n = 1; n < 1000 && code.empty(); ++n)
        if (!module->FindResource(Code + "-" + std::to_string(n), probe))
            code = Code + "-" + std::to_string(n);
    if (code.empty()) return Tell("工料机 " + Code + " 的补充编码已用完。");
    double price = 0, libPrice = 0;
    int type = rec.ResType;
    module->GetResPrice(Code, price, libPrice, type);
    rec.Code = code;
    rec.Name = Name;
    rec.Spec = Specification;
    rec.Unit = Unit;
    // The price in force moves into the new resource. Example: with library price 100 and project
    // price 120, the new code starts at 120 for both, so the item's amount stays and its price
    // difference becomes 0.
    rec.Price = price;
    module->AddProjectResource(rec);
    Item->ResUsage().Items[static_cast<std::size_t>(i)].Code = code;
    // A resource row carries the code itself as well; LibCode keeps the old one.
    if (Item->Kind == iodata::ikResource && Item->Code == Code) Item->Code = code;
    Changed(*Item);
    NewCode = code;
    Ok = true;
}

void TResUsageViewImpl::ResCodeEntered(iodata::TBQItem* Item, const std::string& Code, bool& Ok,
                                       const iodata::TResourceRec& Res) {
    Ok = false;
    TResUsageMod* module = Module();
    if (!Item || !module || Res.Code.empty()) return;
    auto& usage = Item->ResUsage();
    const int i = usage.FindCode(Code);
    if (i < 0) return Tell("不含工料机 " + Code + "。");
    // When the same code is entered again the usage stays as it is, and only a resource row takes
    // over the data of Res.
    if (Res.Code != Code) {
        iodata::TResourceRec known;
        if (!module->FindResource(Res.Code, known)) module->AddProjectResource(Res);
        const double consumption = usage.Items[static_cast<std::size_t>(i)].Usage;
        if (const int j = usage.FindCode(Res.Code); j >= 0) {
            // The item already uses the new resource, so the two consumptions are merged: 2
            // replaced by a code that stands at 3 leaves one entry of 5. The sum is formed before
            // the deletion, which may shift index j.
            usage.Items[static_cast<std::size_t>(j)].Usage += consumption;
            usage.Delete(static_cast<std::size_t>(i));
        } else {
            usage.Items[static_cast<std::size_t>(i)].Code = Res.Code;
            // The ID still names the former resource, and the summary goes by the ID before the
            // code, so a stale one would count the consumption under the wrong record.
            usage.Items[static_cast<std::size_t>(i)].ResID.clear();
        }
    }
    if (Item->Kind == iodata::ikResource) {
        Item->Code = Item->LibCode = Res.Code;
        if (!Res.Name.empty()) Item->Name = Res.Name;
        Item->Unit = Res.Unit;
        Item->ResType = Res.ResType;
    }
    Changed(*Item);
    Ok = true;
}

void TResUsageViewImpl::BeforeDeleteRes(iodata::TBQItem* Ration, const std::string& Code, int Kind,
                                        bool& Allow) {
    (void)Kind;
    Allow = false;
    if (!Ration || !Module()) return;
    // The removal is carried out here, not merely allowed. A code the item does not contain is
    // allowed as well, without a save or an event.
    Allow = true;
    bool removed = false;
    auto& usage = Ration->ResUsage();
    // Searched anew after each deletion, because the indices shift and a code can occur more than
    // once, for example through a folded production.
    for (int i = usage.FindCode(Code); i >= 0; i = usage.FindCode(Code)) {
        usage.Delete(static_cast<std::size_t>(i));
        removed = true;
    }
    auto& org = Ration->OrgResUsage().Items;
    std::erase_if(org, [&](const iodata::TBQOrgResUsageItem& u) { return u.Code == Code; });
    if (removed) Changed(*Ration);
}

void TResUsageViewImpl::AdjustConsumption(iodata::TBQItem* Ration, const suite::TConsumptionFactors& Factors,
                                          bool Flag) {
    (void)Flag;
    TResUsageMod* module = Module();
    if (!Ration || !module) return;
    auto factor = [&](int index) {
        const double v = Factors.Values[index];
        // A factor of 0, NaN or one beyond the accepted range counts as not given and becomes 1,
        // so this method cannot set a consumption to 0.
        return Finite(v) && v != 0 ? v : 1.0;
    };
    // Entry 4 applies to every type and is multiplied with the type's own factor: labour 1.1 and
    // overall 1.2 turn a consumption of 10 into 13.2.
    const double all = factor(4);
    bool changed = false;
    for (auto& u : Ration->ResUsage().Items) {
        double price = 0, libPrice = 0;
        int type = rtMaterial;
        module->GetResPrice(u.Code, price, libPrice, type);
        double f = all;
        switch (type) {
        case rtLabour:
            f *= factor(0);
            break;
        case rtMachine:
            f *= factor(2);
            break;
        // Main material and equipment share entry 3.
        case rtMainMaterial:
        case rtEquipment:
            f *= factor(3);
            break;
        default:
            f *= factor(1);
            break;
        }
        if (f == 1.0) continue;
        // The factor works on the current consumption and is not recorded, so a second call
        // compounds: 13.2 becomes 17.424.
        u.Usage *= f;
        changed = true;
    }
    if (changed) Changed(*Ration);
}

void TResUsageViewImpl::AdjustMortar(iodata::TBQItem* Item) {
    TResUsageMod* module = Module();
    auto* lib = module ? module->FindLibrary() : nullptr;
    if (!Item || !lib) return;
    bool changed = false;
    for (auto& u : Item->ResUsage().Items) {
        if (!IsMortarCode(u.Code)) continue;
        iodata::TResourceRec rec;
        // Only the library is asked for the Y form; a mortar without one there keeps its code.
        lib->GetResourceRec(u.Code + "Y", 0, rec);
        if (rec.Code.empty()) continue;
        u.Code = rec.Code;
        // Cleared so that the entry is not counted under the former resource; Changed binds it to
        // the record of the new code. The consumption itself stays the same.
        u.ResID.clear();
        changed = true;
    }
    if (changed) Changed(*Item);
}

} // namespace siblings
