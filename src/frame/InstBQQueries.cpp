// The module object's answers to what the host and the siblings ask of the bill.
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "ui/BQMainFrm.h"

namespace quantor {

std::uint8_t TInstBQ::GetPricingMode() {
    return TreeMan ? static_cast<std::uint8_t>(TreeMan->PricingMode) : 0;
}

std::uint8_t TInstBQ::GetTenderState() {
    return TreeMan ? static_cast<std::uint8_t>(TreeMan->TenderState) : 0;
}

iodata::TIoMemNode* TInstBQ::GetRootNode() {
    return MemTree && MemTree->TopCount() > 0 ? MemTree->Top(0) : nullptr;
}

iodata::TIoMemNode* TInstBQ::FindNode(const std::string& ID) {
    return MemTree ? MemTree->FindNode(ID) : nullptr;
}

double TInstBQ::GetVarValue(const std::string& Name) {
    return TreeMan ? TreeMan->GetVarValueByName(Name) : 0.0;
}

iodata::TIoMemNode* TInstBQ::GetFocusedOfKind(int Kind) {
    return TreeMan ? TreeMan->GetFocusedOfKind(Kind) : nullptr;
}

bool TInstBQ::SelectPages(int Bottom, int Detail) {
    TBQMainForm* form = MainForm();
    return form && form->SelectPages(Bottom, Detail);
}

void TInstBQ::RecalcItems(const iodata::TIntegerDynArray& IDs) {
    if (!TreeMan || !IDs.empty()) return;
    // One step of its own, or a part of the host's when the host has one open; a failed
    // write takes the whole recalculation back.
    GuardedCall([&] {
        TBQCommandScope command(*TreeMan, "重新计算");
        if (TreeMan->CalcAll(false, true, true, false)) command.Commit();
    });
}

iodata::TCostCalcStream* TInstBQ::GetRootCostCalc() {
    iodata::TBQItem* root = TreeMan ? TreeMan->GetRootItem() : nullptr;
    return root ? &root->CostCalc() : nullptr;
}

void TInstBQ::FocusItemByID(const std::string& ID) {
    if (TreeMan) GuardedCall([&] { TreeMan->LocateNode(ID); });
}

} // namespace quantor
