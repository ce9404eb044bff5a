/*
 * Restores the bill editor's view after the data module has undone or redone a group of changes.
 * Each AfterPerform lets the base class finish, takes its data object from the step, then has the
 * owning module reload and focus an item by ID. The data objects hold a bare Owner pointer, which
 * ReleaseUndoOwner sets to null when the module goes away, so the steps test it before they use
 * it.
 */
#include "tree/BQUndos.h"

#include "contract/IntfBQ.h"
#include "iodata/IoModule.h"
#include "suite/ProjectDocument.h"
#include "tree/BQTreeMan.h"

#include <utility>

namespace quantor {

TBQItemUndoData::TBQItemUndoData(TIntfBQ* Owner, std::string IDBefore, std::string IDAfter)
    : Owner(Owner), IDBefore(std::move(IDBefore)), IDAfter(std::move(IDAfter)) {}

TBQDetailUndoData::TBQDetailUndoData(TIntfBQ* Owner, int PageIndex, const TBQTreeMan* TreeMan)
    : Owner(Owner), PageIndex(PageIndex) {
    // Only the ID is kept, not the item pointer, so the step does not need the item object to live
    // until the undo.
    if (TreeMan && TreeMan->FocusedItem) ItemID = TreeMan->FocusedItem->ID;
}

void ActivateOwnerModule(TIntfBQ* Owner) {
    if (Owner && Owner->Document) Owner->Document->ActivateModule(Owner->ModuleID);
}

void ReleaseUndoOwner(iodata::TIoModule& Module, const TIntfBQ* Owner) {
    if (!Owner) return;
    // The predicate has a side effect besides its answer: it clears the owner in the data object,
    // which AfterPerform tests before it reloads. Steps of other owners, or with other data,
    // answer false and stay untouched.
    Module.RemoveUndoSteps([Owner](iodata::TIoUndo& Step) {
        if (auto* item = dynamic_cast<TBQItemUndoData*>(Step.Data()); item && item->Owner == Owner) {
            item->Owner = nullptr;
            return true;
        }
        if (auto* detail = dynamic_cast<TBQDetailUndoData*>(Step.Data()); detail && detail->Owner == Owner) {
            detail->Owner = nullptr;
            detail->OnShowPage.Clear();
            return true;
        }
        return false;
    });
}

// ---- TBQItemUndo

void TBQItemUndo::BeforePerform(int Kind) {
    TIoUndo::BeforePerform(Kind);
}

void TBQItemUndo::AfterPerform(int Kind) {
    TIoUndo::AfterPerform(Kind);
    auto* data = dynamic_cast<TBQItemUndoData*>(Data());
    if (!data) return;
    std::string id;
    if (Kind == iodata::pkUndo)
        id = data->IDBefore;
    else if (Kind == iodata::pkRedo)
        id = data->IDAfter;
    // An unknown Kind gets this far with id still empty. Owner is read again after the reload, and
    // ActivateOwnerModule accepts null.
    if (!data->Owner) return;
    data->Owner->Reload(id, Caption(), false);
    ActivateOwnerModule(data->Owner);
}

void TBQItemUndo::BeforeAddData(const iodata::TIoUndoChange& Change) {
    TIoUndo::BeforeAddData(Change);
}

// SeesPackedChanges answers false because these hooks only forward to the base; look at that
// answer again before adding work here.
void TBQItemUndo::BeforeDeleteData(const iodata::TIoUndoChange& Change) {
    TIoUndo::BeforeDeleteData(Change);
}

void TBQItemUndo::BeforeModifyData(const iodata::TIoUndoChange& Change) {
    TIoUndo::BeforeModifyData(Change);
}

// ---- TBQDetailUndo

void TBQDetailUndo::BeforePerform(int Kind) {
    TIoUndo::BeforePerform(Kind);
}

void TBQDetailUndo::AfterPerform(int Kind) {
    TIoUndo::AfterPerform(Kind);
    auto* data = dynamic_cast<TBQDetailUndoData*>(Data());
    if (!data || !data->Owner) return;
    ActivateOwnerModule(data->Owner);
    // The measure-item bill keeps its own table, which this data module does not hold: no
    // recorded change can belong to it, so only the owner reloads.
    data->Owner->Reload(data->ItemID, Caption(), false);
    // The page comes last: the reload focuses rows, and every focus change lets the window
    // pick the page that suits the focused row.
    data->OnShowPage(data->PageIndex);
}

void TBQDetailUndo::BeforeAddData(const iodata::TIoUndoChange& Change) {
    TIoUndo::BeforeAddData(Change);
}

void TBQDetailUndo::BeforeDeleteData(const iodata::TIoUndoChange& Change) {
    TIoUndo::BeforeDeleteData(Change);
}

void TBQDetailUndo::BeforeModifyData(const iodata::TIoUndoChange& Change) {
    TIoUndo::BeforeModifyData(Change);
}

} // namespace quantor
