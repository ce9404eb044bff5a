#include "siblings/ResUsage.h"

#include "contract/AppRules.h"
#include "iodata/BQItemTable.h"
#include "iodata/ExtraValueTable.h"
#include "iodata/IoModule.h"
#include "rtl/Convert.h"
#include "rtl/StringList.h"

#include "siblings/LibraryDatabase.h"
#include "siblings/ResSum.h"

namespace siblings {

namespace {

constexpr const char* kPricesID = "ResUsage.Prices";

// Fills the item's usage from library resources (entries without a code are skipped).
void SetUsage(iodata::TBQItem& item, const iodata::TRatResRecArray& resources) {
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
    return prec.RoundQty(factor != 0 ? quantity / factor : quantity);
}

// Binds the item's usage entries to the resource summary when there is one.
void RegisterResources(TResUsageMod* module, iodata::TBQItem& item) {
    if (TResSumMod* sum = module ? module->FindResSum() : nullptr) sum->RegisterItemResources(item);
}

} // namespace

// ---- the manager ---------------------------------------------------------------------

void TResUsageMan::CreateRation(iodata::TBQItemTable* Table, const std::string& Code,
                                const std::string& ParentID, int Seq, double Quantity,
                                const std::string& Library, iodata::TBQItem*& NewItem,
                                const iodata::TRatResRecArray& Resources, int Reserved, int SubType) {
    (void)Reserved;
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
        if (!rec.Code.empty()) lib->GetRationResources(Code, libRes);
    }
    if (!rec.Code.empty()) {
        item->Name = rec.Name;
        item->Unit = rec.Unit;
        item->ContentText = rec.WorkContent;
        if (item->SourceLib.empty()) item->SourceLib = rec.Library;
        SetUsage(*item, libRes);
        SetBasePrice(*item, rec);
    } else {
        SetUsage(*item, Resources);
    }
    item->Quantity = StoredQuantity(Module(), item->Unit, Quantity); // once the unit is known
    RegisterResources(Module(), *item);
    // The new item's cost record: its consumptions at the current resource prices, so that
    // the fee program prices it right away.
    iodata::TRatCostRec cost;
    FillRatCostRec(item.get(), cost);
    iodata::SyncRatCostRecToCostInfo(item->CostCalc(), cost, [](double v) { return v; });
    if (!item->Save(iodata::saWriteItem)) return; // no item: the data module has said why
    NewItem = item.release(); // the caller owns it
}

void TResUsageMan::BeforeRationChange(iodata::TBQItem* Item, bool& Allow) {
    (void)Item;
    Allow = true; // the usage lives in the item itself and goes with it
}

void TResUsageMan::ReplaceRationResources(bool& Ok, iodata::TBQItem* Item, const std::string& Code,
                                          const iodata::TRatResRecArray& Resources, double Quantity,
                                          bool KeepMainRes, int Reserved) {
    (void)Quantity, (void)Reserved;
    Ok = false;
    if (!Item) return;
    iodata::TRatResRecArray list = Resources;
    suite::TLibraryModule* lib = Module() ? Module()->FindLibrary() : nullptr;
    bool fromLibrary = false;
    if (lib && !Code.empty()) {
        iodata::TRationRec rec;
        lib->GetRationRec(Code, rec);
        if (!rec.Code.empty()) {
            lib->GetRationResources(Code, list);
            SetBasePrice(*Item, rec);
            fromLibrary = true;
        }
    }
    if (!fromLibrary && Resources.empty()) return;
    // Main materials and equipment the user added stay when asked to keep them.
    std::vector<iodata::TBQResUsageItem> kept;
    if (KeepMainRes && Module()) {
        for (const auto& u : Item->ResUsage().Items) {
            double price = 0, libPrice = 0;
            int type = 0;
            Module()->GetResPrice(u.Code, price, libPrice, type);
            if (type == rtMainMaterial || type == rtEquipment) kept.push_back(u);
        }
    }
    SetUsage(*Item, list);
    for (auto& u : kept)
        if (Item->ResUsage().FindCode(u.Code) < 0) Item->ResUsage().Items.push_back(std::move(u));
    RegisterResources(Module(), *Item);
    Ok = true;
}

void TResUsageMan::SetRationQuantity(iodata::TBQItem* Item, bool& Changed, double Quantity) {
    Changed = false;
    if (!Item) return;
    const double q = StoredQuantity(Module(), Item->Unit, Quantity);
    if (q == Item->Quantity) return;
    Item->SetQuantity(q);
    Changed = true;
}

void TResUsageMan::FillRatCostRec(iodata::TBQItem* Item, iodata::TRatCostRec& CostRec) {
    CostRec = iodata::TRatCostRec{};
    TResUsageMod* module = Module();
    if (!Item || !module) return;
    std::vector<iodata::TBQResUsageItem> usage = Item->ResUsage().Items;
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
    if (Rec.Code.empty() && module) {
        if (auto* lib = module->FindLibrary()) lib->GetResourceRec(Code, 0, Rec);
        if (Rec.Code.empty()) Rec.Code = Code;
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
    item->ResUsage().Add({}, 1, Code);
    RegisterResources(module, *item);
    if (!item->Save(iodata::saWriteItem)) return; // no item: the data module has said why
    NewItem = item.release(); // the caller owns it
}

// ---- the module ----------------------------------------------------------------------

TResUsageMod::TResUsageMod() : link_(std::make_shared<TResUsageLink>()) {
    link_->Module = this;
}

TResUsageMod::~TResUsageMod() {
    link_->Module = nullptr;
}

bool TResUsageMod::Open() {
    loadedFrom_ = nullptr;
    prices_.clear();
    return LoadPrices();
}

std::unique_ptr<suite::TResUsageView> TResUsageMod::CreateUsageForm(int Mode) {
    auto view = std::make_unique<TResUsageViewImpl>();
    view->SetMode(Mode);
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
            if (auto v = rtl::TryStrToFloat(list.ValueFromIndex(i)); v && !name.empty()) prices_[name] = *v;
        }
    }
    loadedFrom_ = IoModule;
    return true;
}

bool TResUsageMod::SavePrices(const std::map<std::string, double>& Prices) {
    if (!LoadPrices()) return false;
    auto* table = IoModule->GetIoTable<iodata::TExtraValueTable>();
    auto rec = table->LocateOrNew(kPricesID);
    rtl::TStringList list;
    for (const auto& [code, price] : Prices)
        list.Add(code + "=" + rtl::FloatToStr(price));
    rec->Name = "resource prices";
    rec->TextValue = list.Text();
    if (!rec->Save(iodata::saWrite)) return false;
    prices_ = Prices;
    return true;
}

bool TResUsageMod::SetResPrice(const std::string& Code, double Price) {
    if (Code.empty() || Code.find_first_of("=\r\n") != std::string::npos || !LoadPrices()) return false;
    auto prices = prices_;
    prices[Code] = Price;
    return SavePrices(prices);
}

bool TResUsageMod::ClearResPrice(const std::string& Code) {
    if (!LoadPrices()) return false;
    auto prices = prices_;
    if (prices.erase(Code) == 0) return true;
    return SavePrices(prices);
}

bool TResUsageMod::GetResPrice(const std::string& Code, double& Price, double& LibPrice, int& ResType) {
    bool known = false;
    iodata::TResourceRec rec;
    if (auto* lib = FindLibrary(); lib && !Code.empty()) lib->GetResourceRec(Code, 0, rec);
    if (!rec.Code.empty()) {
        known = true;
        Price = LibPrice = rec.Price;
        ResType = rec.ResType;
    }
    LoadPrices();
    if (auto it = prices_.find(Code); it != prices_.end()) {
        Price = it->second;
        if (!known) LibPrice = it->second;
        known = true;
    }
    return known;
}

} // namespace siblings
