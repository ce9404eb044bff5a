// The main window's grid cell editors: the library's pickers on the code columns, the
// bill-code and calculation-base buttons, the check columns whose toggles act at once, the
// report-type list and the norm-item description. Each change goes through one command of the
// tree manager; a toggle that acted closes its editor, so the cell is not committed again.
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "iodata/Tabletypes.h"
#include "suite/LibraryModule.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "ui/BQMainFrm.h"
#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

constexpr int KindMask = 0x7F;
constexpr int PickerHeight = 250;
constexpr int PickerWidth = 200;

} // namespace

void TBQMainForm::BindCellEditors() {
    for (treelist::TdxTreeListPopupColumn* column : {tlcBQCodeRation, tlcRationCode})
        column->OnInitPopup.Bind(this, &TBQMainForm::tlcBQCodeRationInitPopup);
    for (treelist::TdxTreeListPopupColumn* column : {tlcBQCodeBranch, tlcBQCodeRation})
        column->OnCloseUp.Bind(this, &TBQMainForm::PickerCloseUp);
    tlcBQCodeBq->OnButtonClick.Set(
        [this](treelist::TdxTreeListButtonColumn*, int) {
            if (LibraryModule) ShowLibraryGuide();
        },
        this);
    tlcBqBase->OnButtonClick.Set(
        [this](treelist::TdxTreeListButtonColumn*, int) {
            if (TreeMan) GuardedCall([&] { TreeMan->EditCalcBase(false); });
        },
        this);
    tlcRationBase->OnButtonClick.Set(
        [this](treelist::TdxTreeListButtonColumn*, int) {
            if (TreeMan) GuardedCall([&] { TreeMan->EditCalcBase(true); });
        },
        this);
    // The lower list's read-only, not-collected and report-type cells act on its own rows.
    for (treelist::TdxTreeListCheckColumn* column :
         {tlcBQReadOnly, tlcBQCollect, tlcBqLockPrice, tlcBQPrimaryBQ, tlcBQOutPutRoad, tlcRationReadOnly,
          tlcRationCollect})
        column->OnToggleClick.Bind(this, &TBQMainForm::CheckToggled);
    for (treelist::TdxTreeListPickColumn* column : {tlcBQOutPut, tlcRationOutPut})
        column->OnCloseUp.Bind(this, &TBQMainForm::tlcBQOutPutCloseUp);
    memRatDesc->OnExit.Bind(this, &TBQMainForm::memRatDescExit);
}

// ---- the pickers

void TBQMainForm::FetchLibraryPopups() {
    if (!LibraryModule || !ProjectModule) return;
    const std::string guid = ProjectModule->ProjectGUID();
    BranchPopup = LibraryModule->GetBranchPopup(guid);
    if (BranchPopup) {
        tlcBQCodeBranch->PopupControl = BranchPopup;
        BranchPopup->SetBounds(0, 0, PickerWidth, PickerHeight);
    }
    RationPopup = LibraryModule->GetRationPopup(guid);
    if (RationPopup) {
        tlcBQCodeRation->PopupControl = RationPopup;
        tlcRationCode->PopupControl = RationPopup;
        RationPopup->SetBounds(0, 0, PickerWidth, PickerHeight);
    }
    BindPickerEvents();
}

void TBQMainForm::BindPickerEvents() {
    if (BranchPopup) BranchPopup->OnPicked.Bind(this, &TBQMainForm::BranchPicked);
    if (RationPopup) RationPopup->OnPicked.Bind(this, &TBQMainForm::RationsPicked);
}

void TBQMainForm::BranchPicked(vcl::TComponent*, const std::string& Name, const std::string&) {
    if (!TreeMan) return;
    bool renamed = false;
    GuardedCall([&] { renamed = TreeMan->ReplaceBranchName(Name); });
    if (renamed && tlBQ->Editing()) tlBQ->CancelEditor();
}

void TBQMainForm::RationsPicked(vcl::TComponent*, const iodata::TRatInfoRecArray& Records,
                                const std::string& Text, bool Replace) {
    if (!Records.empty() && TreeMan) {
        const iodata::TBQItem* focused = TreeMan->FocusedItem;
        GuardedCall([&] {
            // A work content always takes the picked items under it, even when asked to replace.
            if (focused && (focused->Kind & KindMask) != ikContent && Replace)
                TreeMan->ReplaceRation(Records.front().Code, Text, false);
            else
                TreeMan->AddRationRecs(Records, Text);
        });
    }
    // The picked items are in the grid: the code cell's editor (of either list, the lower one
    // shares the picker) has nothing left to write.
    for (treelist::TdxTreeList* grid : {tlBQ, tlRation})
        if (grid && grid->Editing()) grid->CancelEditor();
}

void TBQMainForm::tlcBQCodeRationInitPopup(treelist::TdxTreeListPopupColumn*, vcl::TWinControl*&) {
    if (!TreeMan || !RationPopup || !LibraryModule) return;
    const int kind = TreeMan->GetFocusedKind();
    if (kind != ikContent && kind != ikRation) return;
    RationPopup->SetBounds(0, 0, tlcBQCodeRation->PopupWidth, tlcBQCodeRation->PopupHeight);
    RationPopup->OnPicked.Bind(this, &TBQMainForm::RationsPicked);
    std::string billLibrary, rationLibrary;
    LibraryModule->GetCurrentLibrary(billLibrary);
    LibraryModule->GetRationLibraryOf(billLibrary, rationLibrary);
    RationPopup->SetLibrary(rationLibrary);
    std::string code, text, content;
    if (TreeMan->GetRationPopupContext(code, text, content)) RationPopup->SetContext(code, text, content);
}

void TBQMainForm::PickerCloseUp(treelist::TdxTreeListPopupColumn* Sender, std::string&, bool&) {
    // A picker the user made larger opens at least as large next time.
    const vcl::TWinControl* picker = Sender->PopupControl;
    if (!picker) return;
    Sender->SetPopupMinHeight(picker->Height());
    Sender->SetPopupMinWidth(picker->Width());
}

// ---- the check columns and the report type

void TBQMainForm::CheckToggled(treelist::TdxTreeListCheckColumn* Sender, const std::string&, bool Checked) {
    if (!TreeMan) return;
    treelist::TdxTreeList* grid = Sender->TreeList();
    treelist::TNodeRef row = grid->FocusedNode();
    if (Sender == tlcBqLockPrice || Sender == tlcBQPrimaryBQ || Sender == tlcBQOutPutRoad) {
        grid = tlBQ;
        row = tlBQ->FocusedNode();
    }
    if (!row) return;
    GuardedCall([&] {
        if (Sender == tlcBQReadOnly || Sender == tlcRationReadOnly) {
            TreeMan->SetReadOnlyFlag(row.Get(), Checked);
        } else if (Sender == tlcBQCollect || Sender == tlcRationCollect) {
            TreeMan->SetNotCollectFlag(row.Get(), Checked);
        } else if (Sender == tlcBqLockPrice) {
            TreeMan->LockBqPrice(row.Get(), Checked);
        } else if (Sender == tlcBQPrimaryBQ) {
            // The cell first: the tree manager reads the new state from it.
            row->SetValues(bqcol::PrimaryBQ, rtl::Variant(std::string(Checked ? "True" : "False")));
            TreeMan->TogglePrimaryBq();
        } else if (Sender == tlcBQOutPutRoad) {
            TreeMan->SetSpecialProvisional(row.Get(), Checked);
        }
    });
    // The toggle has acted and the row shows what was stored: nothing is left to commit.
    if (grid->Editing()) grid->CancelEditor();
}

void TBQMainForm::tlcBQOutPutCloseUp(treelist::TdxTreeListPickColumn* Sender, std::string& Text,
                                     bool& Accept) {
    if (!TreeMan || !Accept) return;
    treelist::TdxTreeList* grid = Sender->TreeList();
    treelist::TNodeRef row = grid->FocusedNode();
    if (!row) return;
    GuardedCall([&] { TreeMan->SetOutPutType(row.Get(), Text); });
}

// ---- the norm-item description

void TBQMainForm::memRatDescExit(vcl::TComponent*) {
    // Only a text the user could change and did change is stored, as one step.
    iodata::TBQItem* item = TreeMan ? TreeMan->FocusedItem : nullptr;
    if (!item || memRatDesc->ReadOnly() || memRatDesc->Text() == item->Description) return;
    const std::string text = memRatDesc->Text();
    GuardedCall([&] {
        TBQCommandScope command(*TreeMan, "修改定额说明");
        item->Description = text;
        if (!TreeMan->SaveOrFail(item)) return;
        command.Commit();
    });
    if (TreeMan->FocusedItem) memRatDesc1->SetText(TreeMan->FocusedItem->Description);
}

} // namespace quantor
