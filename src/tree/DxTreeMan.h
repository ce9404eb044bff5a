#pragma once
// The base of the tree managers: binds an in-memory data tree to one tree-list grid.
//
// The manager owns neither the tree nor the grid. It mirrors the data tree into grid rows,
// links every row to its data node (the row's data pointer) and every data node back to its
// row (the node's row link), and routes the grid's events to its own virtual handlers, so a
// subclass only overrides handlers. The handlers are declared in the grid's event order
// (slots 0-20), followed by the row filling, the node filter, the event binding and the
// grid build.
#include "iodata/IoMemTree.h"
#include "rtl/Event.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"

namespace quantor {

class TDxTreeManBase {
public:
    // Stores both; nothing is built (Filled stays false). Either may be nullptr.
    TDxTreeManBase(iodata::TIoMemTree* Tree, treelist::TdxTreeList* Grid);
    virtual ~TDxTreeManBase();
    TDxTreeManBase(const TDxTreeManBase&) = delete;
    TDxTreeManBase& operator=(const TDxTreeManBase&) = delete;

    iodata::TIoMemTree* Tree = nullptr;        // not owned
    treelist::TdxTreeList* TreeList = nullptr; // not owned
    bool Filled = false;                       // the grid was built once from a loaded tree
    // (Sender, GridNode, MemNode), fired by the base DoSyncGuiNode.
    rtl::TEvent<TDxTreeManBase*, treelist::TdxTreeListNode*, iodata::TIoMemNode*> OnSyncGuiNode;
    // (Sender grid, OldRow, NewRow, OldItem, NewItem), fired by the subclass when the focused
    // row changes.
    rtl::TEvent<treelist::TdxTreeList*, treelist::TdxTreeListNode*, treelist::TdxTreeListNode*,
                iodata::TBQItem*, iodata::TBQItem*>
        OnFocusedItemChange;

    // ---- grid event handlers (empty in the base)
    /* 0 */ virtual void TreeChangeColumn(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Node,
                                          treelist::TdxTreeListColumn* Column);
    /* 1 */ virtual void TreeCustomDrawCell(treelist::TdxTreeList* Sender,
                                            treelist::TCustomDrawCellArgs& Args);
    /* 2 */ virtual void TreeKeyDown(treelist::TdxTreeList* Sender, int& Key, treelist::TShiftState Shift);
    /* 3 */ virtual void TreeKeyPress(treelist::TdxTreeList* Sender, char32_t& Key);
    /* 4 */ virtual void TreeEditing(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Node,
                                     bool& Allow);
    /* 5 */ virtual void TreeEditChange(treelist::TdxTreeList* Sender);
    /* 6 */ virtual void TreeEditValidate(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Node);
    /* 7 */ virtual void TreeEdited(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Node);
    /* 8 */ virtual void TreeEnter(treelist::TdxTreeList* Sender);
    /* 9 */ virtual void TreeExit(treelist::TdxTreeList* Sender);
    /* 10 */ virtual void TreeStartDrag(treelist::TdxTreeList* Sender, void*& DragObject);
    /* 11 */ virtual void TreeDragOver(treelist::TdxTreeList* Sender, vcl::TComponent* Source, int X, int Y,
                                       treelist::TDragState State, bool& Accept);
    /* 12 */ virtual void TreeDragDrop(treelist::TdxTreeList* Sender, vcl::TComponent* Source, int X, int Y);
    /* 13 */ virtual void TreeEndDrag(treelist::TdxTreeList* Sender, vcl::TComponent* Target, int X, int Y);
    /* 14 */ virtual void TreeCollapsed(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Node);
    /* 15 */ virtual void TreeExpanded(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Node);
    /* 16 */ virtual void TreeCollapsing(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Node,
                                         bool& Allow);
    /* 17 */ virtual void TreeExpanding(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Node,
                                        bool& Allow);
    /* 18 */ virtual void TreeClick(treelist::TdxTreeList* Sender);
    /* 19 */ virtual void TreeDblClick(treelist::TdxTreeList* Sender);
    /* 20 */ virtual void TreeChangeNode(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* OldNode,
                                         treelist::TdxTreeListNode* Node);

    // Fills one row from its data node; the base fires OnSyncGuiNode. Overrides call the base
    // first.
    /* 21 */ virtual void DoSyncGuiNode(treelist::TdxTreeListNode* GridNode, iodata::TIoMemNode* MemNode);
    // May the node get a row while the grid is built? The base accepts every node.
    /* 22 */ virtual bool AcceptNode(iodata::TIoMemNode* MemNode);
    // Binds the 21 grid events of TreeList to the handlers above (so an override is what the
    // grid calls), replacing whatever was bound before. Nothing without a grid.
    /* 24 */ virtual void HookEvents();
    // Builds the grid once from the tree: hooks the events, clears the rows, adds the accepted
    // nodes depth first in child order (a refused node hides its subtree; an exception while
    // one row is filled is swallowed and its children are still added), fires the grid's
    // focused-row-changed event for the first row, then Filled := whether the tree is loaded,
    // and when it is, the first row is expanded one level. Does nothing when already Filled
    // or without tree or grid. Returns Filled.
    /* 25 */ virtual bool FillTree();

    // Replaces the bound data tree.
    void SetTree(iodata::TIoMemTree* Value);

    // Binds a grid event to a handler of Man as its object (Event.Object() is Man), through
    // GuardedCall: an exception of the handler goes no further than the event.
    template <typename T, typename... P, typename... A>
    static void BindGuarded(rtl::TEvent<A...>& Event, T* Man, void (T::*Method)(P...)) {
        Event.Set([Man, Method](A... Args) { GuardedCall([&] { (Man->*Method)(Args...); }); }, Man);
    }

protected:
    // Whether the bound tree holds a loaded bill; a tree whose table rows were rewritten
    // underneath it (an undo or redo not yet reloaded) is not.
    virtual bool TreeIsLoaded() const;

private:
    void AddNodeRows(treelist::TdxTreeListNode* ParentRow, iodata::TIoMemNode* Node);
};

class TDxTreeMan : public TDxTreeManBase {
public:
    using TDxTreeManBase::TDxTreeManBase;
};

} // namespace quantor
