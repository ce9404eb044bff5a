#include "support/FakeSiblings.h"

#include "frame/AppFuncs.h"
#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "rtl/StringList.h"

namespace testsupport {

namespace {
std::string B(bool v) {
    return v ? "1" : "0";
}
std::string I(long long v) {
    return rtl::IntToStr(v);
}
// A null item is logged as "nil", so a call without an item can be recorded and told from one with
// an empty ID.
std::string ItemID(const iodata::TBQItem* item) {
    return item ? item->ID : std::string("nil");
}
// A call logged without arguments has no space; find then gives npos and substr returns the whole
// line, so "GetResSelector" matches too.
std::string NameOf(const std::string& call) {
    return call.substr(0, call.find(' '));
}
} // namespace

// Names are compared whole: asking for "GetRationLibrary" does not count calls of
// GetRationLibraryOf.
int TCallLog::CountOf(const std::string& name) const {
    int n = 0;
    for (const std::string& c : Calls)
        if (NameOf(c) == name) ++n;
    return n;
}

// Searches back from the end of Calls and returns the full line with its arguments, or an empty
// string when no line has that name.
std::string TCallLog::LastOf(const std::string& name) const {
    for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
        if (NameOf(*it) == name) return *it;
    return {};
}

// ---- fee calculation

std::unique_ptr<suite::TFeeView> FakeFeeCalc::CreateFeeForm() {
    Record("CreateFeeForm");
    return MakeFeeForm ? MakeFeeForm() : nullptr;
}

void FakeFeeCalc::GetCostSysList(rtl::TStringList& List, int ModuleID) {
    Record("GetCostSysList " + I(ModuleID));
    // The number itself is stored in the object pointer. Code reading the list must cast it back
    // and must not dereference or free it.
    for (const auto& [name, id] : CostSystems)
        List.Add(name, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
}

bool FakeFeeCalc::ResolveFeeSystem(iodata::TBQItem* Item, int FeeSystemID, int ModuleID) {
    Record("ResolveFeeSystem " + ItemID(Item) + "|" + I(FeeSystemID) + "|" + I(ModuleID));
    // A handler takes precedence over ResolveAnswer. It is not given ModuleID, which appears only
    // in the log.
    return ResolveHandler ? ResolveHandler(Item, FeeSystemID) : ResolveAnswer;
}

bool FakeFeeCalc::CalcRationFees(iodata::TBQItem* Item) {
    Record("CalcRationFees " + ItemID(Item));
    return CalcRationHandler ? CalcRationHandler(Item) : false;
}

void FakeFeeCalc::CalcBranchFees(int ModuleID, iodata::TCostCalcStream* CostRec, iodata::TCalcTree* FeeTree,
                                 bool Flag, double Total, const std::string& Code) {
    Record("CalcBranchFees " + I(ModuleID) + "|" + B(Flag) + "|" + rtl::FloatToStr(Total) + "|" + Code);
    // ModuleID and Flag do not reach the handler; a test that cares about them has to look at the
    // log.
    if (CalcBranchHandler) CalcBranchHandler(CostRec, FeeTree, Total, Code);
}

void FakeFeeCalc::EditCalcBase(const std::string& Text,
                               rtl::TEvent<vcl::TComponent*, const std::string&> OnChosen) {
    Record("EditCalcBase " + Text);
    // The callback runs before EditCalcBase returns, with a null sender. Without ChooseCalcBase it
    // is not called at all.
    if (ChooseCalcBase) OnChosen(nullptr, ChosenCalcBase);
}

void FakeFeeCalc::ModuleReloaded(int ModuleID) {
    Record("ModuleReloaded " + I(ModuleID));
}

// ---- pricing fee calculation

PricingFeeCalc::PricingFeeCalc() {
    // Costs are zeroed for kinds below 5 and for direct-entry items; other items keep theirs. The
    // answer is true even for a null item.
    ResolveHandler = [](iodata::TBQItem* item, int) {
        if (item && (item->Kind < 5 || item->DirectFlag)) item->CostCalc().Zero();
        return true;
    };
    // Captures this, so a copied handler would go on using the rates and digits of the object that
    // was constructed here.
    CalcRationHandler = [this](iodata::TBQItem* item) {
        if (!item) return false;
        auto& cost = item->CostCalc();
        auto price = [this](double v) { return quantor::RoundTo(PriceDigits, v); };
        // Each part is rounded before it is added, so the unit price agrees with the lines written
        // below. With two price digits and both rates at 10, costs of 10, 20 and 5 give direct 35,
        // GLF 3.5, LR 3.85 and a unit price of 42.35.
        const double rgf = price(cost.Labour), clf = price(cost.Material), jxf = price(cost.Machine);
        const double direct = rgf + clf + jxf;
        const double glf = price(direct * ManageRate / 100);
        const double lr = price((direct + glf) * ProfitRate / 100);
        const double unitPrice = price(direct + glf + lr);
        item->SetPrice(unitPrice);
        // The total uses the rounded quantity, but the item's own quantity is left as it is. At
        // 42.35 a quantity of 1.2 gives 50.82.
        item->Total = quantor::RoundTo(TotalDigits, quantor::RoundTo(QtyDigits, item->Quantity) * unitPrice);
        // Without clearing, a second calculation of the same item would add the lines again.
        cost.CalcTree.Clear();
        const std::pair<const char*, double> lines[] = {
            {"RGF", rgf}, {"CLF", clf}, {"JXF", jxf}, {"GLF", glf}, {"LR", lr}};
        for (const auto& [code, value] : lines) {
            iodata::TCalcNode* node = cost.CalcTree.AddTop(code, code);
            node->Rate = 100;
            node->Value = value;
        }
        // Unlike the five lines above, which are per unit, this one holds the total for the whole
        // quantity.
        cost.CalcTree.AddTop("HJ", "合计")->Value = item->Total;
        return true;
    };
    // An empty code selects the GCZJ line, which includes tax; otherwise HJ takes the plain total.
    // With TaxRate 9, a total of 1000 gives 1090 or 1000. The result goes into the record's own
    // CalcTree, not the tree passed as an argument.
    CalcBranchHandler = [this](iodata::TCostCalcStream* cost, iodata::TCalcTree*, double total,
                               const std::string& code) {
        if (!cost) return;
        const char* line = code.empty() ? "GCZJ" : "HJ";
        iodata::TCalcNode* node = cost->CalcTree.FindByCode(line);
        // An existing line is reused, so recalculating replaces its value instead of adding a
        // duplicate.
        if (!node) node = cost->CalcTree.AddTop(line, line);
        node->Value = quantor::RoundTo(TotalDigits, code.empty() ? total * (1 + TaxRate / 100) : total);
    };
}

// ---- resource usage

void FakeResUsage::SetRationQuantity(iodata::TBQItem* Item, bool& Changed, double Quantity) {
    Record("SetRationQuantity " + ItemID(Item) + "|" + rtl::FloatToStr(Quantity));
    // On this path Changed keeps the value the caller gave it.
    if (!Item || RefuseQuantity) return;
    // With QtyInputMode 0 the quantity is divided by the unit's multiplier: 120 with a multiplier
    // of 100 is stored as 1.2. Other modes store it as entered, and a zero multiplier is not
    // divided by.
    const double factor = QtyInputMode != 0 ? 1 : quantor::UnitMultiplier(Item->Unit);
    const double perUnit = factor != 0 ? Quantity / factor : Quantity;
    // Must be compared before SetQuantity, or the old value would be gone.
    Changed = perUnit != Item->Quantity;
    Item->SetQuantity(perUnit);
}

// A code not in CostsByCode leaves the caller's record in place, and the extra material is added
// on top of it. A usage of 2 at an extra price of 3 adds 6 to Material.
void FakeResUsage::FillRatCostRec(iodata::TBQItem* Item, iodata::TRatCostRec& CostRec) {
    Record("FillRatCostRec " + ItemID(Item));
    if (!Item) return;
    auto found = CostsByCode.find(Item->Code);
    if (found != CostsByCode.end()) CostRec = found->second;
    for (const iodata::TBQResUsageItem& use : Item->ResUsage().Items)
        if (auto extra = ExtraMaterialPrices.find(use.Code); extra != ExtraMaterialPrices.end())
            CostRec.Material += use.Usage * extra->second;
}

void FakeResUsage::BeforeRationChange(iodata::TBQItem* Item, bool& Allow) {
    Record("BeforeRationChange " + ItemID(Item));
    Allow = !RefuseRationChange;
}

// ---- libraries

void FakeLibrary::GetRationLibraryByCategory(int SetID, int Category, std::string& Name) {
    Record("GetRationLibraryByCategory " + I(SetID) + "|" + I(Category));
    // An empty preset leaves the caller's Name untouched, so a default set before the call
    // survives. The other library name getters follow the same rule.
    if (!RationLibraryName.empty()) Name = RationLibraryName;
}

void FakeLibrary::GetBQLibraries(const std::string& Code, suite::TLibraryIDs& Libraries) {
    Record("GetBQLibraries " + Code);
    // The list is replaced whatever the code, even by an empty one.
    Libraries = BQLibraries;
}

void FakeLibrary::GetRationLibraries(const std::string& Code, suite::TLibraryIDs& Libraries) {
    Record("GetRationLibraries " + Code);
    Libraries = RationLibraries;
}

void FakeLibrary::GetCurrentLibrary(std::string& Name) {
    Record("GetCurrentLibrary");
    if (!CurrentLibrary.empty()) Name = CurrentLibrary;
}

int FakeLibrary::GetLibrarySetID() {
    Record("GetLibrarySetID");
    return LibrarySetID;
}

void FakeLibrary::GetRationLibraryName(std::string& Name) {
    Record("GetRationLibraryName");
    if (!RationLibraryName.empty()) Name = RationLibraryName;
}

void FakeLibrary::GetRationLibraryOf(const std::string& BQLibrary, std::string& RationLibrary) {
    Record("GetRationLibraryOf " + BQLibrary);
    if (!RationLibraryName.empty()) RationLibrary = RationLibraryName;
}

void FakeLibrary::GetResLibraryName(std::string& Name) {
    Record("GetResLibraryName");
    if (!ResLibraryName.empty()) Name = ResLibraryName;
}

void FakeLibrary::GetBQRecord(const std::string& Code, iodata::TBQRec& Rec) {
    Record("GetBQRecord " + Code);
    // An unknown code leaves Rec as the caller passed it, unlike GetRationRec, which resets it.
    if (auto it = BQRecords.find(Code); it != BQRecords.end()) Rec = it->second;
}

void FakeLibrary::GetBQChapterPath(const std::string& Code, iodata::TBQRecArray& Path) {
    Record("GetBQChapterPath " + Code);
    if (auto it = ChapterPaths.find(Code); it != ChapterPaths.end()) Path = it->second;
}

void FakeLibrary::GetRationResources(const std::string& Code, iodata::TRatResRecArray& List) {
    Record("GetRationResources " + Code);
    if (auto it = RationResources.find(Code); it != RationResources.end()) List = it->second;
}

bool FakeLibrary::GetJDZZRec(const std::string& Description, const std::string& ResCode, int, double Quantity,
                             double Amount, iodata::TJDZZRec& Rec) {
    Record("GetJDZZRec " + ResCode + "|" + Description);
    auto found = Productions.find(ResCode);
    if (found == Productions.end()) return false;
    Rec = found->second;
    // A zero in the preset record means that the call supplies the value: Quantity fills AdjustQty
    // and Amount fills ProductionQty. Nonzero presets win.
    if (Rec.AdjustQty == 0) Rec.AdjustQty = Quantity;
    if (Rec.ProductionQty == 0) Rec.ProductionQty = Amount;
    return true;
}

void FakeLibrary::GetRationRec(const std::string& Code, iodata::TRationRec& Rec) {
    Record("GetRationRec " + Code);
    auto found = Rations.find(Code);
    // An unknown code yields a default record, so nothing from an earlier lookup remains in Rec.
    Rec = found == Rations.end() ? iodata::TRationRec{} : found->second;
}

void FakeLibrary::GetResourceRec(const std::string& Code, int Kind, iodata::TResourceRec& Rec) {
    Record("GetResourceRec " + Code + "|" + I(Kind));
    // The lookup goes by code alone; Kind is only logged.
    if (auto it = Resources.find(Code); it != Resources.end()) Rec = it->second;
}

suite::TBranchPopup* FakeLibrary::GetBranchPopup(const std::string& ProjectGUID) {
    Record("GetBranchPopup " + ProjectGUID);
    return BranchPopup;
}

suite::TRationPopup* FakeLibrary::GetRationPopup(const std::string& ProjectGUID) {
    Record("GetRationPopup " + ProjectGUID);
    return RationPopup;
}

suite::TResSelector* FakeLibrary::GetResSelector() {
    Record("GetResSelector");
    return ResSelector;
}

void FakeLibrary::SetCurrentItem(const std::string& ProjectGUID, const std::string& BQLibrary,
                                 const std::string& RationLibrary) {
    Record("SetCurrentItem " + ProjectGUID + "|" + BQLibrary + "|" + RationLibrary);
}

// Only logged: CurrentLibrary, which GetCurrentLibrary answers from, does not follow this call.
void FakeLibrary::SetCurrentLibrary(const std::string& BQLibrary, const std::string& RationLibrary) {
    Record("SetCurrentLibrary " + BQLibrary + "|" + RationLibrary);
}

void FakeLibrary::LocateRation(const std::string& Library, const std::string& Code) {
    Record("LocateRation " + Library + "|" + Code);
}

void FakeLibrary::ShowGuide(int Mode, const std::string& Library, const std::string& Code, int A, int Bv) {
    Record("ShowGuide " + I(Mode) + "|" + Library + "|" + Code + "|" + I(A) + "|" + I(Bv));
}

bool FakeLibrary::SelectResource(iodata::TResourceRec& Rec, const std::string& Code, int A, int Bv, int C) {
    Record("SelectResource " + Code + "|" + I(A) + "|" + I(Bv) + "|" + I(C));
    // Without a pick Rec stays unchanged, so the caller must go by the result.
    if (!PickResource) return false;
    Rec = PickedResource;
    return true;
}

void FakeLibrary::GetAttrGuide(bool IsDivision, const std::string& Code, const std::string& Name,
                               std::string& Rule, std::string& Hint) {
    Record("GetAttrGuide " + B(IsDivision) + "|" + Code + "|" + Name);
    // Rule and hint are independent; either one may be replaced while the other keeps the caller's
    // text.
    if (!AttrRule.empty()) Rule = AttrRule;
    if (!AttrHint.empty()) Hint = AttrHint;
}

void FakeLibrary::AddToLibrary(int Target, iodata::TBQItem* Item) {
    Record("AddToLibrary " + I(Target) + "|" + ItemID(Item));
}

void FakeLibrary::GetRationChapter(const std::string& Code, iodata::TBQRec& Chapter) {
    Record("GetRationChapter " + Code);
    if (auto it = RationChapters.find(Code); it != RationChapters.end()) Chapter = it->second;
}

// ---- resource summary

bool FakeResSum::SumImportedResources(const suite::TResSumRefs& Imported, bool UseResPrice, bool& RecalcAll,
                                      int QuantitySlot) {
    Record("SumImportedResources " + I(static_cast<long long>(Imported.size())) + "|" + B(UseResPrice) + "|" +
           I(QuantitySlot));
    // RecalcAll is set even when the answer is false.
    RecalcAll = SumRecalcAll;
    return SumAnswer;
}

void FakeResSum::RegisterPastedResources(int ModuleID, const quantor::TResSumList*, suite::TResSumRefs&,
                                         suite::TCodeMap&, suite::TCodeMap&, iodata::TBQItem* NewItem, bool&,
                                         bool&, bool&) {
    // The lists, maps and flags passed by reference are left as they came; only the module and the
    // new item's ID are noted.
    Record("RegisterPastedResources " + I(ModuleID) + "|" + ItemID(NewItem));
}

void FakeResSum::TemplateApplied(bool Flag) {
    Record("TemplateApplied " + B(Flag));
}

void FakeResSum::RefreshResources(const suite::TResSumRefs& ResSums) {
    // Only the number of resources is logged, not which ones they are.
    Record("RefreshResources " + I(static_cast<long long>(ResSums.size())));
}

} // namespace testsupport
