// The module object's answers to the siblings that insert into the bill, replace its norm
// items, or tell it that usages, prices or quantities changed (the library pickers, the
// norm-adjustment view, the resource-usage views).
#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "frame/InstBqArch.h"
#include "rtl/StringList.h"
#include "suite/FeeCalcModule.h"
#include "suite/LibraryModule.h"
#include "suite/ModuleHost.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "ui/BQAddiFeeFrm.h"
#include "ui/BQMainFrm.h"

namespace quantor {

namespace {

// Receives the siblings' requests to insert or replace norm items and their notices of changed
// prices or quantities, and runs them on TreeMan inside guarded calls. Resource inserts are first
// turned into norm-item records and then take the norm-item path. Where views are refreshed, this
// follows the tree's work, because they show the figures it has just calculated.
constexpr std::size_t PriceChangeListLimit = 500;
constexpr const char* ProvisionalMessage = "此处不能插入暂估价材料！";

} // namespace

// ---- slots 42-45

bool TInstBQ::AddBranch(const std::string& Name) {
    if (!TreeMan) return false;
    return GuardedValue(false, [&] { return TreeMan->AddBranchNamed(Name); });
}

bool TInstBQ::AddOrReplaceRations(const iodata::TRatInfoRecArray& Rations, const std::string& Text,
                                  bool Replace) {
    // Replacing reads only the first record's code and ignores the rest, so an empty list must be
    // turned away before front() is called.
    if (!TreeMan || Rations.empty()) return false;
    const bool done = GuardedValue(false, [&] {
        return Replace ? TreeMan->ReplaceRation(Rations.front().Code, Text, false)
                       : TreeMan->AddRationRecs(Rations, Text);
    });
    if (done)
        if (TBQMainForm* form = MainForm()) form->OpenBottomPane();
    return done;
}

bool TInstBQ::AddOrReplaceResources(const iodata::TResourceRecArray& Resources, const std::string& Text,
                                    bool Replace) {
    iodata::TRatInfoRecArray rations(Resources.size());
    bool provisional = false;
    // Only the code is carried over. One resource without a code or a name refuses the whole
    // batch: if the second of three has no name, none is inserted.
    for (std::size_t i = 0; i < Resources.size(); ++i) {
        rations[i].Code = Resources[i].Code;
        provisional = provisional || Resources[i].Code.empty() || Resources[i].Name.empty();
    }
    if (provisional) {
        common::ShowInforMsg(ProvisionalMessage);
        return false;
    }
    return AddOrReplaceRations(rations, Text, Replace);
}

void TInstBQ::RecalcFocusedItem() {
    if (!TreeMan) return;
    GuardedCall([&] { TreeMan->RefreshRatAddiFees(); });
    if (FeeForm) FeeForm->Refresh();
    if (TBQMainForm* form = MainForm()) form->RefreshCurrentInfo();
}

// ---- slots 52, 53 and 67

void TInstBQ::ResourcePricesChanged(const rtl::TStringList* IDs) {
    // An option change is pending: its recalculation comes with it.
    if (CalcOptionsChanged || !TreeMan) return;
    // A null list is handled as an empty one. Up to 500 IDs go to the targeted calculation; with
    // 501 the whole bill is recalculated instead.
    const rtl::TStringList none;
    const rtl::TStringList& ids = IDs ? *IDs : none;
    GuardedCall([&] {
        if (static_cast<std::size_t>(ids.Count()) <= PriceChangeListLimit)
            TreeMan->CalcForPriceChange(ids);
        else
            TreeMan->CalcAll(false, false, true, false);
    });
    if (FeeForm) FeeForm->Refresh();
    if (TBQMainForm* form = MainForm()) {
        form->RefreshCurrentInfo();
        if (TBQAddiFeeForm* page = form->GetAddiFeeForm()) page->RefreshAddiFees();
    }
    if (TreeMan->FocusedItem && ResUsageForm) RefreshResUsageForms(TreeMan->FocusedNode);
}

// Unlike ResourcePricesChanged, a null list here means that nothing is done.
void TInstBQ::ReapplyQuantities(const rtl::TStringList* IDs) {
    if (TreeMan && IDs) GuardedCall([&] { TreeMan->ReapplyQuantities(*IDs); });
}

void TInstBQ::CanAddLibraryItem(bool IsRation, bool& Allowed, const std::string& Code) {
    // Permission is the default: without a library module or a host to ask, the item may be added.
    Allowed = true;
    if (!LibraryModule || !Host) return;
    suite::TLibraryIDs libraries;
    if (IsRation)
        LibraryModule->GetRationLibraries(Code, libraries);
    else
        LibraryModule->GetBQLibraries(Code, libraries);
    Allowed = Host->IsLibraryAllowed(libraries);
}

// ---- the norm-adjustment view's replace request

void TInstBQ::ReplaceRationRequest(const std::string& Code, bool Keep, bool& Ok) {
    // Without a tree, Ok keeps the value the caller gave it.
    if (!TreeMan) return;
    Ok = GuardedValue(false, [&] { return TreeMan->ReplaceRation(Code, std::string(), Keep); });
}

} // namespace quantor
