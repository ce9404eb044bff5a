#pragma once
// Fake sibling modules for module tests: fee calculation (150), libraries (10101) and the
// resource summary (140). Each derives from the suite's interface, records every call in
// Calls ("Name arg|arg"), and answers from the scripted fields or handlers below; an
// operation without a script answers like the interface's neutral body.
#include "iodata/Tabletypes.h"
#include "suite/FeeCalcModule.h"
#include "suite/LibraryModule.h"
#include "suite/ResSumModule.h"
#include "suite/ResUsageModule.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class TCallLog {
public:
    std::vector<std::string> Calls;
    void Record(std::string call) { Calls.push_back(std::move(call)); }
    // Calls whose name (the text before the first blank) is `name`.
    int CountOf(const std::string& name) const;
    // The last call named `name`, empty when there is none.
    std::string LastOf(const std::string& name) const;
    void ClearCalls() { Calls.clear(); }
};

class FakeFeeCalc : public suite::TFeeCalcModule, public TCallLog {
public:
    // Fee methods offered by GetCostSysList: (name, ID).
    std::vector<std::pair<std::string, int>> CostSystems;
    std::function<std::unique_ptr<suite::TFeeView>()> MakeFeeForm;
    bool ResolveAnswer = false;
    std::function<bool(iodata::TBQItem*, int)> ResolveHandler; // overrides ResolveAnswer
    std::function<bool(iodata::TBQItem*)> CalcRationHandler;   // else answers false
    std::function<void(iodata::TCostCalcStream*, iodata::TCalcTree*, double, const std::string&)>
        CalcBranchHandler;
    bool ChooseCalcBase = false; // EditCalcBase answers ChosenCalcBase through OnChosen
    std::string ChosenCalcBase;

    std::unique_ptr<suite::TFeeView> CreateFeeForm() override;
    void GetCostSysList(rtl::TStringList& List, int ModuleID) override;
    bool ResolveFeeSystem(iodata::TBQItem* Item, int FeeSystemID, int ModuleID) override;
    bool CalcRationFees(iodata::TBQItem* Item) override;
    void CalcBranchFees(int ModuleID, iodata::TCostCalcStream* CostRec, iodata::TCalcTree* FeeTree, bool Flag,
                        double Total, const std::string& Code) override;
    void EditCalcBase(const std::string& Text,
                      rtl::TEvent<vcl::TComponent*, const std::string&> OnChosen) override;
    void ModuleReloaded(int ModuleID) override;
};

// A fee calculation that prices norm items as a fee program would: per unit, labour "RGF",
// material "CLF" and machine "JXF" from the cost record, management fee "GLF" := ManageRate %
// of their sum and profit "LR" := ProfitRate % of that sum plus the management fee, each
// rounded to PriceDigits; the unit price is the rounded sum of the five lines, the total
// RoundTo(TotalDigits, RoundTo(QtyDigits, quantity) × price). The fee tree is rebuilt with
// one top node per line (per unit, rate 100) and "HJ" holding the total. ResolveFeeSystem
// zeroes the cost amounts of rows of kinds 0 to 4 and of direct-entry rows and answers true.
// The root (CalcBranchFees with an empty code) gets "GCZJ" := its total plus TaxRate %, a
// fee division its "HJ" := its total; both nodes are rewritten, never added to. Every call
// is still recorded; the scripted handlers of FakeFeeCalc are replaced.
class PricingFeeCalc : public FakeFeeCalc {
public:
    PricingFeeCalc();
    double ManageRate = 10;
    double ProfitRate = 5;
    double TaxRate = 3;
    int PriceDigits = 2, TotalDigits = 2, QtyDigits = 3;
};

// The resource-usage side of norm items: per-unit resource costs by norm code (FillRatCostRec)
// and the quantity handler (SetRationQuantity), which stores the quantity it is given divided
// by the unit's multiplier (unless QtyInputMode is not 0) and reports a change. Calls are
// recorded as "FillRatCostRec <ID>" and "SetRationQuantity <ID>|<quantity>".
class FakeResUsage : public suite::TResUsageManager, public TCallLog {
public:
    std::map<std::string, iodata::TRatCostRec> CostsByCode;
    // Materials a norm item uses beyond its library costs (the residue of a price fit), by
    // code: their usage × price adds to the material cost.
    std::map<std::string, double> ExtraMaterialPrices;
    int QtyInputMode = 0;
    bool RefuseQuantity = false; // SetRationQuantity leaves the item alone

    bool RefuseRationChange = false; // BeforeRationChange keeps a norm item from going
    void SetRationQuantity(iodata::TBQItem* Item, bool& Changed, double Quantity) override;
    void FillRatCostRec(iodata::TBQItem* Item, iodata::TRatCostRec& CostRec) override;
    void BeforeRationChange(iodata::TBQItem* Item, bool& Allow) override;
};

class FakeLibrary : public suite::TLibraryModule, public TCallLog {
public:
    std::map<std::string, iodata::TBQRec> BQRecords;                // by library code
    std::map<std::string, iodata::TBQRecArray> ChapterPaths;        // by bill code
    std::map<std::string, iodata::TRatResRecArray> RationResources; // by norm code
    std::map<std::string, iodata::TResourceRec> Resources;          // by resource code
    std::map<std::string, iodata::TBQRec> RationChapters;           // by norm code
    std::map<std::string, iodata::TRationRec> Rations;              // by norm code
    suite::TLibraryIDs BQLibraries, RationLibraries;
    std::string CurrentLibrary, RationLibraryName, ResLibraryName;
    int LibrarySetID = 0;
    suite::TBranchPopup* BranchPopup = nullptr; // not owned
    suite::TRationPopup* RationPopup = nullptr;
    suite::TResSelector* ResSelector = nullptr;
    bool PickResource = false; // SelectResource answers PickedResource
    iodata::TResourceRec PickedResource;
    std::string AttrRule, AttrHint;
    std::map<std::string, iodata::TJDZZRec> Productions; // by produced material's code

    // The production of the material as scripted; AdjustQty is the pouring quantity and
    // ProductionQty the consumed amount when the script leaves them 0.
    bool GetJDZZRec(const std::string& Description, const std::string& ResCode, int ResFlags, double Quantity,
                    double Amount, iodata::TJDZZRec& Rec) override;
    void GetRationRec(const std::string& Code, iodata::TRationRec& Rec) override;
    void GetRationLibraryByCategory(int SetID, int Category, std::string& Name) override;
    void GetBQLibraries(const std::string& Code, suite::TLibraryIDs& Libraries) override;
    void GetRationLibraries(const std::string& Code, suite::TLibraryIDs& Libraries) override;
    void GetCurrentLibrary(std::string& Name) override;
    int GetLibrarySetID() override;
    void GetRationLibraryName(std::string& Name) override;
    void GetRationLibraryOf(const std::string& BQLibrary, std::string& RationLibrary) override;
    void GetResLibraryName(std::string& Name) override;
    void GetBQRecord(const std::string& Code, iodata::TBQRec& Rec) override;
    void GetBQChapterPath(const std::string& Code, iodata::TBQRecArray& Path) override;
    void GetRationResources(const std::string& Code, iodata::TRatResRecArray& Resources) override;
    void GetResourceRec(const std::string& Code, int Kind, iodata::TResourceRec& Rec) override;
    suite::TBranchPopup* GetBranchPopup(const std::string& ProjectGUID) override;
    suite::TRationPopup* GetRationPopup(const std::string& ProjectGUID) override;
    suite::TResSelector* GetResSelector() override;
    void SetCurrentItem(const std::string& ProjectGUID, const std::string& BQLibrary,
                        const std::string& RationLibrary) override;
    void SetCurrentLibrary(const std::string& BQLibrary, const std::string& RationLibrary) override;
    void LocateRation(const std::string& Library, const std::string& Code) override;
    void ShowGuide(int Mode, const std::string& Library, const std::string& Code, int A, int B) override;
    bool SelectResource(iodata::TResourceRec& Rec, const std::string& Code, int A, int B, int C) override;
    void GetAttrGuide(bool IsDivision, const std::string& Code, const std::string& Name, std::string& Rule,
                      std::string& Hint) override;
    void AddToLibrary(int Target, iodata::TBQItem* Item) override;
    void GetRationChapter(const std::string& Code, iodata::TBQRec& Chapter) override;
};

class FakeResSum : public suite::TResSumModule, public TCallLog {
public:
    bool SumAnswer = false;
    bool SumRecalcAll = false;

    bool SumImportedResources(const suite::TResSumRefs& Imported, bool UseResPrice, bool& RecalcAll,
                              int QuantitySlot) override;
    void RegisterPastedResources(int ModuleID, const quantor::TResSumList* BlockResSums,
                                 suite::TResSumRefs& Imported, suite::TCodeMap& CodeMap,
                                 suite::TCodeMap& IDMap, iodata::TBQItem* NewItem, bool& UseResPrice,
                                 bool& Flag, bool& ImportedAny) override;
    void TemplateApplied(bool Flag) override;
    void RefreshResources(const suite::TResSumRefs& ResSums) override;
};

} // namespace testsupport
