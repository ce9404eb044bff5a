/*
 * Extends the base bill module: creation, start, opening and activation run the inherited step
 * first and then add this edition's settings. Creation sets the tree manager's switches and binds
 * two of its events to this object, one passing changed fees to the measure-items module, the
 * other handing an added item to the window's fee page. The region category is read from a project
 * variable on opening and again on activation, then spread through SetRegionCategory.
 */
#include "frame/InstBqArch.h"

#include "contract/AppConsts.h"
#include "iodata/Tabletypes.h"
#include "suite/ProjectVariablesModule.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "ui/BQAddiFeeFrm.h"
#include "ui/BQMainFrm.h"

namespace quantor {

TInstBqArch::TInstBqArch() = default;
TInstBqArch::~TInstBqArch() = default;

void TInstBqArch::AfterConstruction() {
    TInstBQ::AfterConstruction();
    ArchValue = 0;
    if (TreeMan) {
        TreeMan->AskUnknownBqCode = true;
        TreeMan->CheckDupBqCode = false;
        TreeMan->TypeBqCode = true;
        TreeMan->ShowCodeSerial = true;
        TreeMan->BoldDirect = true;
        TreeMan->ZeroPrefixCodes = true;
        TreeMan->InheritCostSys = true;
        TreeMan->KeepAddiFeeLast = true;
        TreeMan->KeepReduceLast = true;
        // Both handlers are bound to this object, so the tree manager must raise neither event
        // once the object is destroyed.
        TreeMan->OnRatAddiFeesChanged.Bind(this, &TInstBqArch::ForwardAddiFees);
        TreeMan->OnRationAdded.Bind(this, &TInstBqArch::ApplyAddiFeeBatch);
    }
    if (TBQMainForm* form = MainForm()) {
        form->SetMainResItemsVisible(true);
        form->SetupArchColumns();
        form->SetAddiFeeVisible(true);
        form->btnViewToRoot->SetVisible(false);
    }
}

int TInstBqArch::Initialize() {
    const int result = TInstBQ::Initialize();
    // Fills only an empty caption, so one set earlier is kept.
    if (TreeMan && TreeMan->RootCaption.empty()) TreeMan->RootCaption = "单位工程";
    return result;
}

iodata::TIoTableClass TInstBqArch::GetTableClass() {
    return TInstBQ::GetTableClass();
}

int TInstBqArch::ReadRegionCategory() {
    if (!ProjectVariablesModule) return 0;
    std::string text;
    ProjectVariablesModule->GetVarText("DQLB", text);
    static const char* const names[] = {"一类地区", "二类地区", "三类地区", "四类地区"};
    // The text must match exactly: "三类地区" is found at i = 2 and gives 3, while the same text with
    // a trailing space gives 0.
    for (int i = 0; i < 4; ++i)
        if (text == names[i]) return i + 1;
    return 0;
}

void TInstBqArch::ForwardAddiFees(TBQTreeMan*, const iodata::TAddiFeeRecArray* Fees) {
    auto* measure = dynamic_cast<TIntfBQ*>(FindModule(MeasureItemsModuleID));
    if (!measure || measure == this) return;
    // No records: none are in force any more.
    measure->ApplyAddiFees(Fees ? *Fees : iodata::TAddiFeeRecArray());
}

void TInstBqArch::ApplyAddiFeeBatch(TBQTreeMan*, const std::string& DivisionID, iodata::TBQItem* NewItem) {
    TBQMainForm* form = MainForm();
    if (TBQAddiFeeForm* page = form ? form->GetAddiFeeForm() : nullptr)
        page->ApplyAddiFeeBatch(this, DivisionID, NewItem);
}

bool TInstBqArch::Open() {
    const bool result = TInstBQ::Open();
    if (result) {
        const int category = ReadRegionCategory();
        if (TreeMan) TreeMan->RegionCategory = category;
        SetRegionCategory(category);
    }
    return result;
}

bool TInstBqArch::Activate() {
    const bool result = TInstBQ::Activate();
    // Unlike in Open, a missing project-variables sibling leaves the current category alone;
    // reading it anyway would reset it to 0.
    if (result && ProjectVariablesModule) SetRegionCategory(ReadRegionCategory());
    return result;
}

bool TInstBqArch::AddBQItems(const iodata::TBQRecArray& Items, const std::string& Text, bool All,
                             std::intptr_t Ignored) {
    // An empty list goes to the inherited operation, which also keeps back() below from running on
    // no elements.
    if (All || Items.empty()) return TInstBQ::AddBQItems(Items, Text, All, Ignored);
    if (!TreeMan) return false;
    const iodata::TBQRecArray last{Items.back()};
    return GuardedValue(false, [&] { return TreeMan->AddBqRecs(last, Text); });
}

} // namespace quantor
