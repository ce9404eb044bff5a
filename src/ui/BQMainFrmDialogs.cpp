// The main window's commands that ask first: 汇总系统调试人工费 (the commissioning labour of a
// division as the quantity of its commissioning bill item) and the remembered settings of
// 批量设置 (the primary bill items by rule), kept per project in the extra-value table.
#include "common/Dialogs.h"
#include "iodata/ExtraValueTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/Convert.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <vector>

namespace quantor {

namespace {

constexpr const char* kSumLaborQuestion = "您确定汇总系统调试人工费?";
constexpr const char* kSumLaborCaption = "汇总系统调试人工费";

// The keys of the primary-item settings: each record's ID and name.
constexpr const char* kVolumeRuleKey = "VOLINDEX";
constexpr const char* kVolumeCountKey = "VOLCOUNT";
constexpr const char* kVolumeRatioKey = "VOLRATIO";

iodata::TIoMemNode* NodeOfBillRow(const treelist::TdxTreeListNode* Row) {
    auto* node = Row ? static_cast<iodata::TIoMemNode*>(Row->Data()) : nullptr;
    const iodata::TBQItem* item = node ? node->Item() : nullptr;
    return item && item->Kind == ikBQ ? node : nullptr;
}

} // namespace

void TBQMainForm::BindDialogCommands() {
    btnSumLabor->OnClick.Bind(this, &TBQMainForm::btnSumLaborClick);
}

void TBQMainForm::UpdateDialogItems(bool Loaded) {
    // The sum becomes the bill item's quantity: only where bill items may be edited.
    btnSumLabor->SetEnabled(Loaded && TreeMan && TreeMan->CanEditBQs);
}

// ---- 汇总系统调试人工费

void TBQMainForm::btnSumLaborClick(vcl::TComponent*) {
    if (!TreeMan || !tlBQ || !TreeMan->CanEditBQs) return;
    if (!NodeOfBillRow(tlBQ->FocusedNode())) return;
    if (common::ShowQueryMsg(kSumLaborQuestion) != common::mrYes) return;
    GuardedCall([&] { SumCommissioningLabour(); });
}

bool TBQMainForm::SumCommissioningLabour() {
    treelist::TNodeRef focused = tlBQ->FocusedNode();
    iodata::TIoMemNode* node = NodeOfBillRow(focused.Get());
    if (!node) return false;
    // The division's labour as it stands, before its bill items change.
    const iodata::TIoMemNode* parent = node->Parent();
    const iodata::TBQItem* division = parent ? parent->Item() : nullptr;
    const double labour = division ? division->CostCalc().Labour : 0;

    // Only the bill items of the selection (and the focused one) turn to direct entry: a
    // division or norm item selected beside them keeps what it is.
    std::vector<treelist::TNodeRef> rows;
    for (treelist::TdxTreeListNode* row : tlBQ->SelectedNodes())
        if (NodeOfBillRow(row) && row != focused.Get()) rows.emplace_back(row);
    rows.emplace_back(focused);

    TBQCommandScope command(*TreeMan, kSumLaborCaption);
    for (const treelist::TNodeRef& ref : rows) {
        iodata::TIoMemNode* bill = NodeOfBillRow(ref.Get());
        if (!bill || bill->Item()->DirectFlag) continue;
        if (!TreeMan->SetRowDirect(ref.Get(), true)) return false; // rolled back
    }
    // The quantity as if typed into the focused row's quantity cell (the command shows it).
    node = NodeOfBillRow(focused.Get());
    if (!node || !TreeMan->CommitQuantity(node, labour, "", true)) return false; // rolled back
    return command.Commit();
}

// ---- 批量设置: the remembered rule, count and ratio

iodata::TExtraValueTable* TBQMainForm::VolumeSettingsTable() const {
    auto* table = ProjectModule ? ProjectModule->GetIoTable<iodata::TExtraValueTable>() : nullptr;
    return table && table->Open() ? table : nullptr;
}

void TBQMainForm::ReadVolumeSettings(int& Rule, int& Count, double& Ratio) {
    Rule = 1;
    Count = 20;
    Ratio = 0;
    iodata::TExtraValueTable* table = VolumeSettingsTable();
    if (!table) return;
    if (auto record = table->Locate(kVolumeRuleKey)) Rule = rtl::StrToIntDef(record->TextValue, 0);
    if (auto record = table->Locate(kVolumeCountKey)) Count = rtl::StrToIntDef(record->TextValue, 20);
    if (auto record = table->Locate(kVolumeRatioKey)) Ratio = rtl::StrToFloatDef(record->TextValue, 0);
}

bool TBQMainForm::StoreVolumeSettings(int Rule, int Count, double Ratio) {
    iodata::TExtraValueTable* table = VolumeSettingsTable();
    if (!table) return true;
    const std::pair<const char*, std::string> values[] = {
        {kVolumeRuleKey, rtl::FloatToStr(Rule)},
        {kVolumeCountKey, rtl::FloatToStr(Count)},
        {kVolumeRatioKey, rtl::FloatToStr(Ratio)},
    };
    for (const auto& [key, text] : values) {
        std::unique_ptr<iodata::TExtraValue> record = table->Locate(key);
        if (record && record->TextValue == text) continue; // unchanged: nothing written
        if (!record) record = table->Append(key, key);
        if (!record) return false;
        record->TextValue = text;
        if (!record->Save(iodata::saWrite)) return false;
    }
    return true;
}

} // namespace quantor
