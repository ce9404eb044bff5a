#pragma once
// Undo steps of the bill editor. The data module records the changes of a group and undoes
// or redoes them; these steps then bring the view back: they reload the owning module's tree
// and focus the item the command started on (undo) or ended on (redo).
//
// A step reaches its module only through the contract (TIntfBQ slot 69 Reload) and the
// project document (ActivateModule), so it works for any module of this contract.
#include "iodata/IoUndo.h"
#include "rtl/Event.h"

#include <string>

namespace iodata {
class TIoModule;
}

namespace quantor {

class TIntfBQ;
class TBQTreeMan;

// The data object of a bill group.
class TBQItemUndoData : public iodata::TIoUndoData {
public:
    TBQItemUndoData(TIntfBQ* Owner, std::string IDBefore, std::string IDAfter);

    TIntfBQ* Owner = nullptr; // the module object that owns the tree manager; not owned
    std::string IDBefore;     // item focused in the bill grid when the command started
    std::string IDAfter;      // item focused in the bill grid when the command ended
};

// The data object of a group opened by the main window for an edit on one of its bottom
// pages (resource composition and the like).
class TBQDetailUndoData : public iodata::TIoUndoData {
public:
    // ItemID := the ID of the tree manager's FocusedItem (empty without manager or item).
    TBQDetailUndoData(TIntfBQ* Owner, int PageIndex, const TBQTreeMan* TreeMan);

    TIntfBQ* Owner = nullptr;
    int PageIndex = 0;  // bottom page on which the edit was made (0-4)
    std::string ItemID; // the item focused when the group was closed
    // Set by the main window: opens the bottom pane on PageIndex and checks its menu item.
    rtl::TEvent<int /*PageIndex*/> OnShowPage;
};

// Bill edits: after an undo the owner reloads and focuses IDBefore, after a redo IDAfter;
// then the owner's page is brought to the front.
class TBQItemUndo : public iodata::TIoUndo {
public:
    void BeforePerform(int Kind) override;
    void AfterPerform(int Kind) override;
    void BeforeAddData(const iodata::TIoUndoChange& Change) override;
    void BeforeDeleteData(const iodata::TIoUndoChange& Change) override;
    void BeforeModifyData(const iodata::TIoUndoChange& Change) override;
    bool SeesPackedChanges() const override { return false; } // the hooks add nothing
};

// Bottom-page edits: the owner's page comes to the front, the owner reloads and focuses the
// item that was focused at the edit, then the bottom page is shown again.
class TBQDetailUndo : public iodata::TIoUndo {
public:
    void BeforePerform(int Kind) override;
    void AfterPerform(int Kind) override;
    void BeforeAddData(const iodata::TIoUndoChange& Change) override;
    void BeforeDeleteData(const iodata::TIoUndoChange& Change) override;
    void BeforeModifyData(const iodata::TIoUndoChange& Change) override;
    bool SeesPackedChanges() const override { return false; } // the hooks add nothing
};

// Brings the owner's page to the front through its project document; nothing without
// owner or document.
void ActivateOwnerModule(TIntfBQ* Owner);

// The module object goes away while the data module keeps its steps: every step whose data
// names Owner is removed from the data module's undo and redo lists, and a step being
// performed right now forgets its owner (and the window it would show a page in), so that
// no later undo or redo reaches the freed object. Nothing for a nil Owner.
void ReleaseUndoOwner(iodata::TIoModule& Module, const TIntfBQ* Owner);

} // namespace quantor
