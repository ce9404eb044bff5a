// The main window's own dialogs: the column settings, the library guide and the preset rates of
// the rate column.
#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "rtl/Variant.h"
#include "suite/LibraryModule.h"
#include "tbx/TBX.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/AppRateFrm.h"
#include "ui/BQMainFrm.h"
#include "ui/ColumnDlg.h"

namespace quantor {

void TBQMainForm::BindWindowCommands() {
    btnShowColumn->OnClick.Set(
        [this](vcl::TComponent*) {
            ShowColumnDialog(ModuleID, tlBQ, tlRation, TreeMan && TreeMan->InheritCostSys, PricingMode);
        },
        this);
    btnDirector->OnClick.Set([this](vcl::TComponent*) { ShowLibraryGuide(); }, this);
    tlcBqRate->OnButtonClick.Set([this](treelist::TdxTreeListButtonColumn*, int) { ChooseRate(); }, this);
}

void TBQMainForm::ShowLibraryGuide() {
    if (!LibraryModule || !TreeMan) return;
    const int kind = TreeMan->GetFocusedKind();
    // Kind 5 opens the guide in mode 1, kind 6 in mode 2 and the rest in mode 0.
    const int mode = kind == 5 ? 1 : kind == 6 ? 2 : 0;
    const iodata::TBQItem* item = TreeMan->FocusedItem;
    // Library and code go along for kinds 3 and 5 alone, so a focused row of kind 6 opens mode 2
    // with empty strings, as does a missing item.
    const bool coded = item && (kind == 3 || kind == 5);
    LibraryModule->ShowGuide(mode, coded ? item->SourceLib : std::string(),
                             coded ? item->Code : std::string(), 0, 1);
}

void TBQMainForm::ChooseRate() {
    treelist::TNodeRef row = tlBQ->FocusedNode();
    if (!row || !TreeMan) return;
    auto form = vcl::MakeForm<TAppRateForm>();
    form->ShowModal();
    // The row is tested again because the modal dialog has run since the first test.
    if (!form->Chosen() || !row) return;
    const double rate = form->GetSelectedRate();
    // CommitNodeEdit receives the row but neither a column nor a value, so the rate column is
    // focused and the cell text written before it is called.
    tlBQ->SetFocusedColumnIndex(bqcol::Rate);
    row->SetValues(bqcol::Rate, rtl::Variant(rtl::FloatToStr(rate)));
    GuardedCall([&] { TreeMan->CommitNodeEdit(row.Get()); });
}

} // namespace quantor
