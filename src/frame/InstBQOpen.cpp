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
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"
#include "suite/ProjectVariablesModule.h"
#include "suite/ResUsageModule.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// What the database holds that the tree just read from the table file lacks: rows the file
// lacks or holds otherwise, and the IDs of items deleted since the file was written that
// the file still holds. The database copy is emptied whenever the file has been read, so
// everything found there now was written after that: edits of a session that ended without
// a Save. False (Changes unchanged) when the database cannot be read.
struct TNewerChanges {
    std::vector<std::unique_ptr<iodata::TBQItem>> Rows;
    std::unordered_set<std::string> Deleted;
    bool Empty() const { return Rows.empty() && Deleted.empty(); }
};

bool CollectNewerChanges(iodata::TIoFileTable& Table, const iodata::TIoMemTree& Tree,
                         TNewerChanges& Changes) {
    TNewerChanges newer;
    try {
        Table.LoadAll([&](std::unique_ptr<iodata::TBQItem> row) {
            const iodata::TIoMemNode* node = Tree.FindNode(row->ID);
            if (!node || !node->Item() || !node->Item()->SameData(*row)) newer.Rows.push_back(std::move(row));
        });
        for (std::string& id : Table.DeletedIDs())
            if (Tree.FindNode(id)) newer.Deleted.insert(std::move(id));
    } catch (const rtl::EPlatformError& e) {
        Table.Module().Fail(std::string("cannot read the bill rows: ") + e.what());
        return false;
    }
    Changes = std::move(newer);
    return true;
}

// Rebuilds the tree from its own items with the changed rows put in place of the items of
// the same ID, the others added, and the deleted items left out. A row wins over a deletion
// of its ID (it was written again after).
void MergeChanges(iodata::TIoMemTreeEx& Tree, TNewerChanges Changes) {
    std::vector<iodata::TIoMemNode*> nodes;
    Tree.ToList(nodes);
    std::unordered_map<std::string, std::unique_ptr<iodata::TBQItem>> byID;
    for (auto& row : Changes.Rows) {
        std::string id = row->ID;
        byID[id] = std::move(row);
    }
    std::vector<std::unique_ptr<iodata::TBQItem>> items;
    items.reserve(nodes.size() + byID.size());
    for (iodata::TIoMemNode* node : nodes) {
        auto found = byID.find(node->ID());
        if (found == byID.end() && Changes.Deleted.count(node->ID())) continue;
        if (found != byID.end()) {
            items.push_back(std::move(found->second));
            byID.erase(found);
        } else if (node->Item()) {
            std::unique_ptr<iodata::TBQItem> own = node->ReleaseItem();
            items.push_back(own ? std::move(own) : node->Item()->Clone());
        }
    }
    for (auto& [id, row] : byID)
        items.push_back(std::move(row));
    Tree.LoadFromItems(std::move(items));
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
        built = LoadFileTableTree(*fileTable, TemplateFile);
    } else if (ItemTable->RecordCount() > 0) {
        built = MemTree->LoadFromTable();
    } else {
        built = CreateFromTemplate(TemplateFile);
    }
    if (built && !TemplateUsed) UpgradeOldProject();
    return built;
}

bool TInstBQ::LoadFileTableTree(iodata::TIoFileTable& Table, const std::string& TemplateFile) {
    if (Table.LoadTree(*MemTree)) {
        if (!Table.DbRowsSuperseded()) return true;
        TNewerChanges newer;
        if (!CollectNewerChanges(Table, *MemTree, newer)) return true;
        if (!newer.Empty()) {
            // The database holds edits the file has not seen: they win, and the file takes
            // them before the rows may go.
            MergeChanges(*MemTree, std::move(newer));
            if (!Table.SaveTree(*MemTree)) return true;
        }
        if (IoModule->ClearTableRows(Table)) DbTableCleared = true;
        return true;
    }
    // A file that is there but cannot be read is the user's bill: it is never replaced.
    if (Table.FileExists()) return false;
    if (Table.RecordCount() > 0) {
        // The bill moved into a table file: its rows are the bill, and the file starts from them.
        if (!MemTree->LoadFromTable()) return false;
        if (!Table.SaveTree(*MemTree)) {
            // The rows stay the bill until a file holds them: a failed write loses nothing.
        }
        return true;
    }
    if (!CreateFromTemplate(TemplateFile)) return false;
    if (!Table.SaveTree(*MemTree)) {
        // The template's bill is in the rows as well; the file follows at the next save.
    }
    return true;
}

void TInstBQ::LoadFileTableRows(iodata::TIoFileTable& Table) {
    if (!Table.FileExists()) {
        MemTree->LoadFromTable();
        return;
    }
    MemTree->LoadTreeFromFile(Table.TableFile());
    TNewerChanges newer;
    if (CollectNewerChanges(Table, *MemTree, newer) && !newer.Empty())
        MergeChanges(*MemTree, std::move(newer));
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
    // Only a convenience for the next open; the data module reports a failure.
    if (!record->Save()) return;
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
        NotifyLibraryModule();
    }
    // The template's rows need their figures; only grids that were filled can show them.
    if (TemplateUsed && GridsReady()) TreeMan->CalcAll(false, false, false, false);
    if (TreeManEx) TreeManEx->Host = Host;
    return result;
}

bool TInstBQ::Save() {
    SaveLastFocusedID();
    if (auto* fileTable = dynamic_cast<iodata::TIoFileTable*>(MemTree ? MemTree->ItemTable() : nullptr))
        return fileTable->SaveTree(*MemTree);
    return true;
}

} // namespace quantor
