// The main window's commands that reorganise the whole bill: merging norm items, sorting by
// the library chapters and renumbering the custom sequences, each one undo step of the
// batch-tool manager; and the renumbering after the numbering options changed.
#include "tbx/TBX.h"
#include "tools/BQSeqNumbering.h"
#include "tools/BQTreeManEx.h"
#include "tree/GuardedCall.h"
#include "ui/BQMainFrm.h"

namespace quantor {

void TBQMainForm::BindSortCommands() {
    btnUniteByCode->OnClick.Bind(this, &TBQMainForm::btnUniteClick);
    btnUniteByName->OnClick.Bind(this, &TBQMainForm::btnUniteClick);
    btnSortBQ->OnClick.Bind(this, &TBQMainForm::btnSortBQClick);
    btnAdjustDefSeq->OnClick.Bind(this, &TBQMainForm::btnAdjustDefSeqClick);
}

void TBQMainForm::btnUniteClick(vcl::TComponent* Sender) {
    const auto* item = dynamic_cast<const tbx::TTBCustomItem*>(Sender);
    if (!TreeManEx || !item) return;
    GuardedCall([&] { TreeManEx->MergeRations(item->Tag == 1); });
}

void TBQMainForm::btnSortBQClick(vcl::TComponent*) {
    if (TreeManEx) GuardedCall([&] { TreeManEx->SortByRuleChapters(); });
}

void TBQMainForm::btnAdjustDefSeqClick(vcl::TComponent*) {
    if (TreeManEx) GuardedCall([&] { TreeManEx->RenumberSequences(); });
}

void TBQMainForm::CheckNumberingOptions(int Phase, const TProjectOptions* Current,
                                        const TProjectOptions* New) {
    if (Phase != 1 || !TreeManEx || !NumberingOptionsDiffer(Current, New)) return;
    GuardedCall([&] { TreeManEx->RenumberSequences(); });
}

} // namespace quantor
