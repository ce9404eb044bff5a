// Opening and saving the bill: the tree from the table, its file or the standard template,
// the grids, the item focused at the last save.
#include "common/PathUtils.h"
#include "common/StrUtils.h"
#include "frame/AppOption.h"
#include "frame/DbUtils.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/ExtraValueTable.h"
#include "iodata/IoFileTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "iodata/ResSumTable.h"
#include "iodata/StandTree.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"
#include "suite/ProjectVariablesModule.h"
#include "suite/ResUsageModule.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace quantor {

namespace {

constexpr const char* LastFocusedPrefix = "101";
constexpr const char* LastFocusedName = "BQLASTID";
constexpr const char* SchemeFolder = "$APPDIR/Data/Scheme/";
constexpr const char* TemplateExt = ".SBQ";
// Projects written before this version get their special-provisional fields set on opening.
constexpr const char* UpgradeVersion = "10.11.30";

std::string VarText(suite::TProjectVariablesModule* Vars, const std::string& Key) {
    std::string value;
    if (Vars) Vars->GetVarText(Key, value);
    return value;
}

// A template name must stay a plain file name inside the scheme folder.
bool IsPlainFileName(const std::string& Name) {
    return !Name.empty() && Name.find('/') == std::string::npos && Name.find('\\') == std::string::npos &&
           Name.find("..") == std::string::npos && Name.find(':') == std::string::npos;
}

} // namespace

std::string TInstBQ::LastFocusedRecordID() const {
    return LastFocusedPrefix + GetModuleIDText();
}

void TInstBQ::ReadPricingMode(std::uint8_t& Mode, std::uint8_t& State) {
    State = 0;
    Mode = 0;
    if (!ProjectVariablesModule) return;
    if (VarText(ProjectVariablesModule, "WJFBJJYJ").find("定额") != std::string::npos) {
        Mode = 1;
        return;
    }
    const std::string state = VarText(ProjectVariablesModule, "BZZT");
    if (state == "招标")
        State = 1;
    else if (state == "投标")
        State = 2;
}

std::string TInstBQ::TemplateFileName() {
    if (!ProjectVariablesModule) return {};
    const std::string name = rtl::Trim(VarText(ProjectVariablesModule, "WJBZMB"));
    if (!IsPlainFileName(name)) return {};
    return common::ParsePath(SchemeFolder) + name + TemplateExt;
}

bool TInstBQ::OpenResSumTable() {
    auto* table = IoModule ? IoModule->GetIoTable<iodata::TResSumTable>() : nullptr;
    if (!table) return false;
    if (!table->Active()) table->Open();
    return table->Active();
}

bool TInstBQ::OpenBQTable(const std::string& TemplateFile) {
    ItemTable =
        IoModule ? dynamic_cast<iodata::TBQItemTable*>(IoModule->GetIoTable(GetTableClass())) : nullptr;
    if (!ItemTable) return false;
    if (MemTree->ItemTable() != ItemTable) {
        // A tree is bound to its table for life: a new table gets a new tree.
        MemTree = std::make_unique<iodata::TIoMemTreeEx>(ItemTable);
        TreeMan->SetTree(MemTree.get());
    }
    bool built = false;
    if (auto* fileTable = dynamic_cast<iodata::TIoFileTable*>(ItemTable)) {
        if (fileTable->LoadTree(*MemTree)) {
            built = true;
            if (fileTable->DbRowsSuperseded() && IoModule->ClearTableRows(*ItemTable)) DbTableCleared = true;
        } else if (CreateFromTemplate(TemplateFile)) {
            built = true;
            MemTree->SaveTableFile(fileTable->TableFile());
        }
    } else if (ItemTable->RecordCount() > 0) {
        built = MemTree->LoadFromTable();
    } else {
        built = CreateFromTemplate(TemplateFile);
    }
    if (built && !TemplateUsed) UpgradeOldProject();
    return built;
}

bool TInstBQ::CreateFromTemplate(const std::string& TemplateFile) {
    if (!CreateRootItem()) return false;
    if (!MemTree->LoadFromTable()) return false;
    iodata::TIoMemNode* root = MemTree->Top(0);
    if (TemplateFile.empty() || !rtl::FileExists(TemplateFile) || !root || root->HasChildren()) return true;
    iodata::TBQItemStandTree stand;
    if (stand.LoadFromFile(TemplateFile) && iodata::BqStandToBqMemTree(ItemTable, MemTree.get(), &stand, 0))
        TemplateUsed = true;
    return true;
}

void TInstBQ::UpgradeOldProject() {
    if (!IoModule || !MemTree) return;
    const std::string version = ReadProjectVersion(IoModule->FileName(), 1);
    if (common::VersionCheck(version, UpgradeVersion) >= 0) return;
    std::vector<iodata::TIoMemNode*> nodes;
    MemTree->ToList(nodes);
    for (iodata::TIoMemNode* node : nodes)
        if (iodata::TBQItem* item = node->Item()) item->SpecialProvisional = item->DirectFlag ? 1 : 2;
}

std::string TInstBQ::ReadLastFocusedID() {
    auto* table = IoModule ? IoModule->GetIoTable<iodata::TExtraValueTable>() : nullptr;
    if (!table || !table->Open()) return {};
    std::unique_ptr<iodata::TExtraValue> record = table->Locate(LastFocusedRecordID());
    return record ? record->TextValue : std::string();
}

void TInstBQ::SaveLastFocusedID() {
    if (!TreeMan || TreeMan->FocusedID.empty()) return;
    auto* table = IoModule ? IoModule->GetIoTable<iodata::TExtraValueTable>() : nullptr;
    if (!table || !table->Open()) return;
    std::unique_ptr<iodata::TExtraValue> record = table->Locate(LastFocusedRecordID());
    if (record) {
        if (record->TextValue == TreeMan->FocusedID) return;
    } else {
        record = table->Append(LastFocusedRecordID(), LastFocusedName + GetModuleIDText());
        if (!record) return;
    }
    record->TextValue = TreeMan->FocusedID;
    record->Save();
}

bool TInstBQ::Open() {
    TemplateUsed = false;
    if (!TreeMan || !MemTree) return false;

    int resQtyDigits = 4;
    if (ProjectOptions) {
        const TPrecisionOptions* precision = &ProjectOptions->Precision();
        TreeMan->UnitPriceMode = GetPriceCalcUnit(ProjectOptions);
        TreeMan->TotalMode = static_cast<std::uint8_t>(GetPriceCalcTotal(ProjectOptions));
        TreeMan->SetPriceDigits(GetPricePrecision(precision));
        TreeMan->SetTotalDigits(GetTotalPrecision(precision));
        TreeMan->SetQtyDigits(GetQtyPrecision(precision));
        TreeMan->SetRateDigits(GetRatePrecision(precision));
        TreeMan->LockMachPrice = GetResSumMachPrice(ProjectOptions);
        TreeMan->LockHalfPrice = GetResSumHalfPrice(ProjectOptions);
        IncHalf = GetResUsageIncHalf(ProjectOptions);
        resQtyDigits = GetResQtyPrecision(precision);
    } else {
        TreeMan->SetPriceDigits(4);
        TreeMan->SetTotalDigits(3);
        TreeMan->SetQtyDigits(3);
    }
    for (suite::TResUsageView* view : {ResUsageForm.get(), MainResUsageForm.get()}) {
        if (!view) continue;
        view->SetResQtyDecimals(resQtyDigits);
        view->SetPriceDecimals(TreeMan->PriceDigits);
        view->SetTotalDecimals(TreeMan->TotalDigits);
    }

    std::uint8_t mode = 0, state = 0;
    ReadPricingMode(mode, state);
    const std::string templateFile = TemplateFileName();
    TreeMan->SetPricingMode(static_cast<TPricingMode>(mode));
    TreeMan->SetTenderState(static_cast<TTenderState>(state));

    // A second Open rebuilds the grids from the reloaded tree.
    if (TreeMan->Filled) ReleaseTreeRows();

    TBQMainForm* form = MainForm();
    bool result = OpenResSumTable() && OpenBQTable(templateFile) && form && form->LoadTree();
    if (result) {
        form->SetPricingMode(mode);
        TreeMan->LocateNode(ReadLastFocusedID());
    }
    // The template's rows need their figures; only grids that were filled can show them.
    if (TemplateUsed && GridsReady()) TreeMan->CalcAll(false, false, false, false);
    return result;
}

bool TInstBQ::Save() {
    SaveLastFocusedID();
    if (auto* fileTable = dynamic_cast<iodata::TIoFileTable*>(MemTree ? MemTree->ItemTable() : nullptr))
        MemTree->SaveTableFile(fileTable->TableFile());
    return true;
}

} // namespace quantor
