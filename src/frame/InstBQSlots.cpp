// The module object's contract slots that set the bill's modes for the host and the siblings,
// hand out the selection and refresh rows and columns on their request.
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "suite/PricingSchemeModule.h"
#include "suite/ProjectDocument.h"
#include "suite/RationAdjustModule.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "tree/NodeList.h"
#include "ui/BQMainFrm.h"

namespace quantor {

void TInstBQ::SetTenderState(std::uint8_t State) {
    if (TreeMan) TreeMan->SetTenderState(static_cast<TTenderState>(State));
    if (TBQMainForm* form = MainForm()) form->SetTenderState(State);
    // The scheme page offers what the bill now allows, but only while the bill is the page shown.
    if (PricingSchemeModule && Document && Document->ActiveModule == this)
        PricingSchemeModule->BQModuleChanged(this);
}

void TInstBQ::SetRegionCategory(int Category) {
    RegionCategory = Category;
    if (RationAdjustForm) RationAdjustForm->Region = Category;
    if (TreeMan) TreeMan->RegionCategory = Category;
}

bool TInstBQ::GetSelectedOfKind(TNodeList& List, int Kind) {
    List.clear();
    if (!TreeMan) return false;
    TUniqueNodeList selected;
    const bool any = GuardedValue(false, [&] { return TreeMan->GetSelectedOfKind(selected, Kind); });
    List = selected.Items();
    return any;
}

void TInstBQ::RefreshCostSysColumns() {
    if (TBQMainForm* form = MainForm()) GuardedCall([&] { form->RefreshCostSysColumns(); });
}

bool TInstBQ::RefreshNode(const std::string& ID) {
    if (!TreeMan || !TreeMan->Tree) return false;
    iodata::TIoMemNode* node = TreeMan->Tree->FindNode(ID);
    treelist::TdxTreeListNode* row = node ? RowOfNode(node) : nullptr;
    if (!row) return false;
    GuardedCall([&] { TreeMan->DoSyncGuiNode(row, node); });
    return true;
}

} // namespace quantor
