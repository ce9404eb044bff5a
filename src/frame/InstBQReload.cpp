// Reloading the bill: after an undo or redo, and after commands that rewrite the table
// underneath the tree.
#include "contract/AppConsts.h"
#include "frame/InstBQ.h"
#include "iodata/IoFileTable.h"
#include "iodata/IoMemTree.h"
#include "suite/FeeCalcModule.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQAttrFrm.h"
#include "ui/BQMainFrm.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quantor {

namespace {

// The caption of the additional-fee command, after the undo prefix: its changes reach the
// measure-item bill too.
constexpr const char* AddiFeeCaption = "应用子目增加费";

treelist::TdxTreeListNode* FindRow(treelist::TdxTreeList& Grid, const iodata::TIoMemNode* Node) {
    if (!Node) return nullptr;
    for (treelist::TdxTreeListNode* row = Grid.TopNode(); row; row = row->GetNext())
        if (row->Data() == Node) return row;
    return nullptr;
}

void FocusRow(treelist::TdxTreeList& Grid, treelist::TdxTreeListNode* Row) {
    Grid.ClearSelection();
    Row->MakeVisible();
    Row->SetSelected(true);
    Row->SetFocused(true);
}

// What the user sees of the bill grid that a reload must not take away: which branches are
// open, the focused column and the top row shown. Rows are known by their items' IDs.
struct TGridView {
    std::unordered_map<std::string, bool> Expanded;
    int FocusedColumn = -1;
    std::string TopID;
};

std::string RowID(const treelist::TdxTreeListNode* Row) {
    const auto* node = Row ? static_cast<const iodata::TIoMemNode*>(Row->Data()) : nullptr;
    return node ? node->ID() : std::string();
}

TGridView SaveGridView(const treelist::TdxTreeList& Grid) {
    TGridView view;
    for (treelist::TdxTreeListNode* row = Grid.TopNode(); row; row = row->GetNext())
        if (row->HasChildren())
            if (std::string id = RowID(row); !id.empty()) view.Expanded[id] = row->Expanded();
    view.FocusedColumn = Grid.FocusedColumnIndex();
    view.TopID = RowID(Grid.TopVisibleNode());
    return view;
}

void RestoreGridView(treelist::TdxTreeList& Grid, const TGridView& View) {
    {
        auto update = Grid.LockUpdate();
        for (treelist::TdxTreeListNode* row = Grid.TopNode(); row; row = row->GetNext()) {
            if (!row->HasChildren()) continue;
            const auto it = View.Expanded.find(RowID(row));
            if (it == View.Expanded.end() || it->second == row->Expanded()) continue;
            if (it->second)
                row->Expand(false);
            else
                row->Collapse(false);
        }
    }
    if (!View.TopID.empty())
        for (treelist::TdxTreeListNode* row = Grid.TopNode(); row; row = row->GetNext())
            if (RowID(row) == View.TopID) {
                Grid.SetTopVisibleNode(row);
                break;
            }
}

void RestoreFocusedColumn(treelist::TdxTreeList& Grid, int Column) {
    if (Column >= 0 && Column < Grid.ColumnCount() && Grid.Columns(Column)->Visible() &&
        Grid.FocusedColumnIndex() != Column)
        Grid.SetFocusedColumnIndex(Column);
}

} // namespace

void TInstBQ::ReleaseTreeRows() {
    if (!TreeMan) return;
    if (TBQMainForm* form = MainForm()) form->ReleaseItems();
    TreeMan->ReleaseRows();
}

bool TInstBQ::ReloadRestoredItems() {
    iodata::TBQItemTable* table = MemTree->ItemTable();
    if (!MemTree->Stale() || !table || dynamic_cast<iodata::TIoFileTable*>(table) || !TreeMan->Filled)
        return false;
    std::unordered_set<std::string> seen;
    std::vector<std::pair<iodata::TIoMemNode*, std::unique_ptr<iodata::TBQItem>>> fresh;
    for (const std::string& id : MemTree->RestoredIDs()) {
        if (!seen.insert(id).second) continue;
        iodata::TIoMemNode* node = MemTree->FindNode(id);
        if (!node || !node->Item()) return false;
        std::unique_ptr<iodata::TBQItem> stored = table->LoadItem(id);
        if (!stored || stored->ParentID != node->Item()->ParentID || stored->Seq != node->Item()->Seq)
            return false; // a row came, went or moved: the tree is rebuilt
        fresh.emplace_back(node, std::move(stored));
    }
    if (fresh.empty()) return false;
    for (auto& [node, item] : fresh) {
        *node->Item() = std::move(*item);
        TreeMan->FillRow(RowOfNode(node), node->Item());
    }
    MemTree->RestoredRowsReloaded();
    return true;
}

int TInstBQ::Reload(const std::string& FocusID, const std::string& Caption, bool FromFile) {
    if (!TreeMan || !MemTree) return 1;
    treelist::TdxTreeList* grid = TreeMan->TreeList;
    const TGridView shown = grid ? SaveGridView(*grid) : TGridView();
    if (!FromFile && ReloadRestoredItems()) {
        if (FeeForm) FeeForm->SetFeeItem(nullptr);
        FocusAfterReload(FocusID, Caption);
        if (grid) RestoreFocusedColumn(*grid, shown.FocusedColumn);
        return 1;
    }
    if (grid && grid->Count() > 0) grid->Items(0)->SetFocused(true);
    if (FeeForm) FeeForm->SetFeeItem(nullptr);

    // The rows point into the tree: they go before the tree is rebuilt.
    const bool wasFilled = TreeMan->Filled;
    ReleaseTreeRows();
    try {
        auto* fileTable = dynamic_cast<iodata::TIoFileTable*>(MemTree->ItemTable());
        if (FromFile && fileTable)
            MemTree->LoadTreeFromFile(fileTable->TableFile());
        else if (fileTable)
            LoadFileTableRows(*fileTable);
        else
            MemTree->LoadFromTable();

        TreeMan->Filled = false;
        TreeMan->FillTree();
        TreeMan->Filled = true;
    } catch (...) {
        TreeMan->Filled = wasFilled;
        throw;
    }
    // Open branches stay open and closed ones closed; the focused row is shown after.
    if (grid) RestoreGridView(*grid, shown);
    FocusAfterReload(FocusID, Caption);
    if (grid) RestoreFocusedColumn(*grid, shown.FocusedColumn);
    return 1;
}

void TInstBQ::FocusAfterReload(const std::string& FocusID, const std::string& Caption) {
    treelist::TdxTreeList* grid = TreeMan->TreeList;
    if (grid) {
        // The step's item, or (for a row of the lower list) its nearest ancestor in the bill
        // grid; focusing that refills the lower list, where the item's own row then gets
        // the focus.
        iodata::TIoMemNode* target = FocusID.empty() ? nullptr : MemTree->FindNode(FocusID);
        iodata::TIoMemNode* node = target;
        treelist::TdxTreeListNode* row = nullptr;
        while (node && !(row = FindRow(*grid, node)))
            node = node->Parent();
        if (row) {
            FocusRow(*grid, row);
            treelist::TdxTreeList* detail = TreeMan->DetailList;
            if (node != target && detail)
                if (treelist::TdxTreeListNode* lower = FindRow(*detail, target)) FocusRow(*detail, lower);
        } else if (grid->Count() > 0) {
            FocusRow(*grid, grid->Items(0));
        }
    }

    TreeMan->RecountTree();
    if (TBQMainForm* form = MainForm()) {
        form->RebuildLocateMenu();
        form->UpdateCounts();
        // The restored items kept their objects: the pane shows what they hold now.
        if (TBQAttrForm* pane = form->GetAttrForm()) pane->Reshow();
    }
    if (FeeForm) FeeForm->SetFeeItem(TreeMan->FocusedItem);
    if (FeeCalcModule) FeeCalcModule->ModuleReloaded(ModuleID);

    if (Caption == TreeMan->GetUndoPrefix() + AddiFeeCaption)
        if (auto* measure = dynamic_cast<TIntfBQ*>(FindModule(MeasureItemsModuleID)))
            if (measure != this) measure->Reload(std::string(), std::string(), false);
}

} // namespace quantor
