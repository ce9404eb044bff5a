/*
 * Mirrors an in-memory data tree into the rows of a tree-list grid and routes the grid's events to
 * virtual handlers. FillTree drives it: it binds the events, clears the grid, lets AddNodeRows
 * walk the tree, then announces the first row as focused. Each new row passes through
 * DoSyncGuiNode, which a subclass extends to fill cells. Filled records that a build came from a
 * loaded tree and turns later FillTree calls into no-ops.
 */
#include "tree/DxTreeMan.h"

namespace quantor {

using treelist::TdxTreeList;
using treelist::TdxTreeListColumn;
using treelist::TdxTreeListNode;

TDxTreeManBase::TDxTreeManBase(iodata::TIoMemTree* Tree, treelist::TdxTreeList* Grid)
    : Tree(Tree), TreeList(Grid), Filled(false) {}

TDxTreeManBase::~TDxTreeManBase() = default;

// Empty bodies let a subclass override just the handlers it needs. Flags passed by reference, such
// as Allow and Accept, keep the value the caller gave them.
void TDxTreeManBase::TreeChangeColumn(TdxTreeList*, TdxTreeListNode*, TdxTreeListColumn*) {}
void TDxTreeManBase::TreeCustomDrawCell(TdxTreeList*, treelist::TCustomDrawCellArgs&) {}
void TDxTreeManBase::TreeKeyDown(TdxTreeList*, int&, treelist::TShiftState) {}
void TDxTreeManBase::TreeKeyPress(TdxTreeList*, char32_t&) {}
void TDxTreeManBase::TreeEditing(TdxTreeList*, TdxTreeListNode*, bool&) {}
void TDxTreeManBase::TreeEditChange(TdxTreeList*) {}
void TDxTreeManBase::TreeEditValidate(TdxTreeList*, TdxTreeListNode*) {}
void TDxTreeManBase::TreeEdited(TdxTreeList*, TdxTreeListNode*) {}
void TDxTreeManBase::TreeEnter(TdxTreeList*) {}
void TDxTreeManBase::TreeExit(TdxTreeList*) {}
void TDxTreeManBase::TreeStartDrag(TdxTreeList*, void*&) {}
void TDxTreeManBase::TreeDragOver(TdxTreeList*, vcl::TComponent*, int, int, treelist::TDragState, bool&) {}
void TDxTreeManBase::TreeDragDrop(TdxTreeList*, vcl::TComponent*, int, int) {}
void TDxTreeManBase::TreeEndDrag(TdxTreeList*, vcl::TComponent*, int, int) {}
void TDxTreeManBase::TreeCollapsed(TdxTreeList*, TdxTreeListNode*) {}
void TDxTreeManBase::TreeExpanded(TdxTreeList*, TdxTreeListNode*) {}
void TDxTreeManBase::TreeCollapsing(TdxTreeList*, TdxTreeListNode*, bool&) {}
void TDxTreeManBase::TreeExpanding(TdxTreeList*, TdxTreeListNode*, bool&) {}
void TDxTreeManBase::TreeClick(TdxTreeList*) {}
void TDxTreeManBase::TreeDblClick(TdxTreeList*) {}
void TDxTreeManBase::TreeChangeNode(TdxTreeList*, TdxTreeListNode*, TdxTreeListNode*) {}

void TDxTreeManBase::DoSyncGuiNode(TdxTreeListNode* GridNode, iodata::TIoMemNode* MemNode) {
    OnSyncGuiNode(this, GridNode, MemNode);
}

bool TDxTreeManBase::AcceptNode(iodata::TIoMemNode*) {
    return true;
}

// The bound member pointers name virtual methods, so the call resolves to the subclass override
// when the event fires. Each binding captures this as a bare pointer, so the manager must live as
// long as the grid can still fire these events.
void TDxTreeManBase::HookEvents() {
    TdxTreeList* g = TreeList;
    if (!g) return;
    using B = TDxTreeManBase;
    BindGuarded(g->OnChangeColumn, static_cast<B*>(this), &B::TreeChangeColumn);
    BindGuarded(g->OnCustomDrawCell, static_cast<B*>(this), &B::TreeCustomDrawCell);
    BindGuarded(g->OnKeyDown, static_cast<B*>(this), &B::TreeKeyDown);
    BindGuarded(g->OnKeyPress, static_cast<B*>(this), &B::TreeKeyPress);
    BindGuarded(g->OnEditing, static_cast<B*>(this), &B::TreeEditing);
    BindGuarded(g->OnEditChange, static_cast<B*>(this), &B::TreeEditChange);
    BindGuarded(g->OnEditValidate, static_cast<B*>(this), &B::TreeEditValidate);
    BindGuarded(g->OnEdited, static_cast<B*>(this), &B::TreeEdited);
    BindGuarded(g->OnEnter, static_cast<B*>(this), &B::TreeEnter);
    BindGuarded(g->OnExit, static_cast<B*>(this), &B::TreeExit);
    BindGuarded(g->OnStartDrag, static_cast<B*>(this), &B::TreeStartDrag);
    BindGuarded(g->OnDragOver, static_cast<B*>(this), &B::TreeDragOver);
    BindGuarded(g->OnDragDrop, static_cast<B*>(this), &B::TreeDragDrop);
    BindGuarded(g->OnEndDrag, static_cast<B*>(this), &B::TreeEndDrag);
    BindGuarded(g->OnCollapsed, static_cast<B*>(this), &B::TreeCollapsed);
    BindGuarded(g->OnExpanded, static_cast<B*>(this), &B::TreeExpanded);
    BindGuarded(g->OnCollapsing, static_cast<B*>(this), &B::TreeCollapsing);
    BindGuarded(g->OnExpanding, static_cast<B*>(this), &B::TreeExpanding);
    BindGuarded(g->OnClick, static_cast<B*>(this), &B::TreeClick);
    BindGuarded(g->OnDblClick, static_cast<B*>(this), &B::TreeDblClick);
    BindGuarded(g->OnChangeNode, static_cast<B*>(this), &B::TreeChangeNode);
}

// A null ParentRow makes a top-level row. The row is created and filled before its children are
// visited, so a handler already sees the parent row in place when a child is filled.
void TDxTreeManBase::AddNodeRows(TdxTreeListNode* ParentRow, iodata::TIoMemNode* Node) {
    if (!AcceptNode(Node)) return;
    TdxTreeListNode* row = ParentRow ? ParentRow->AddChild() : TreeList->Add();
    treelist::TNodeRef guard(row);
    try {
        DoSyncGuiNode(row, Node);
    } catch (...) {
        // One row that cannot be filled must not stop the build; it stays as far as it got.
    }
    if (!guard) return; // a handler removed the row
    for (std::size_t i = 0; i < Node->Count(); ++i)
        AddNodeRows(row, Node->Child(i));
}

bool TDxTreeManBase::FillTree() {
    if (Filled || !Tree || !TreeList) return Filled;
    // Binding comes before the build so that the focus event fired below reaches this manager's
    // TreeChangeNode.
    HookEvents();
    TreeList->Clear();
    {
        // The update lock ends with this block, so the focus event and the expansion run after it
        // is released.
        auto update = TreeList->LockUpdate();
        for (std::size_t i = 0; i < Tree->TopCount(); ++i)
            AddNodeRows(nullptr, Tree->Top(i));
    }
    if (TreeList->Count() > 0 && TreeList->OnChangeNode.Assigned())
        TreeList->OnChangeNode(TreeList, nullptr, TreeList->Items(0));
    // A stale tree leaves Filled false although rows were built; the next FillTree then clears
    // them and builds again. The row count is read once more because the focus handler may have
    // changed the rows.
    Filled = TreeIsLoaded();
    if (Filled && TreeList->Count() > 0) TreeList->Items(0)->Expand(false);
    return Filled;
}

// Swaps the pointer only: rows and Filled stay as they are. FillTree returns at once while Filled
// is true, so rows for the new tree need Filled reset first.
void TDxTreeManBase::SetTree(iodata::TIoMemTree* Value) {
    Tree = Value;
}

bool TDxTreeManBase::TreeIsLoaded() const {
    return Tree && !Tree->Stale();
}

} // namespace quantor
