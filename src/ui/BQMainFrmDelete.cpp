// The main window's delete commands: the popup's and the toolbar's delete items, Ctrl+Delete
// and the removal of work contents without norm items, each through the tree manager as one
// undo step.
#include "common/Dialogs.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

namespace quantor {

namespace {

constexpr const char* kBiddingQuery =
    "当前处于“投标”状态，只能删除子目(定额/材料)。\r\n你确定要删除选中节点下的所有子目吗?";
constexpr const char* kDeleteQuery = "确定要删除当前选中的所有节点吗？";

} // namespace

void TBQMainForm::BindDeleteCommands() {
    btnBqDelete->OnClick.Bind(this, &TBQMainForm::btnBqDeleteClick);
    btnBqDelete2->OnClick.Bind(this, &TBQMainForm::btnBqDelete2Click);
    btnDelOtioseContents->OnClick.Bind(this, &TBQMainForm::btnDelOtioseContentsClick);
}

void TBQMainForm::DeleteSelected(treelist::TdxTreeList* Grid) {
    if (!Grid || !TreeMan || !TreeMan->CanDelete(Grid)) return;
    if (common::ShowQueryMsg(TenderState == 2 ? kBiddingQuery : kDeleteQuery) != common::mrYes) return;
    GuardedCall([&] { TreeMan->DeleteSelected(Grid); });
}

void TBQMainForm::btnBqDeleteClick(vcl::TComponent*) {
    DeleteSelected(dynamic_cast<treelist::TdxTreeList*>(pmBq->PopupComponent()));
}

void TBQMainForm::btnBqDelete2Click(vcl::TComponent*) {
    DeleteSelected(TreeMan && TreeMan->DetailEditing ? tlRation : tlBQ);
}

void TBQMainForm::btnDelOtioseContentsClick(vcl::TComponent*) {
    if (!TreeMan) return;
    GuardedCall([&] { TreeMan->DelOtioseContents(NewStyle ? tlRation : tlBQ); });
}

} // namespace quantor
