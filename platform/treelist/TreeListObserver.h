#pragma once
// What a renderer (or a checker) learns about a grid's changes. Every change is reported
// as it happens, also inside BeginUpdate/EndUpdate; UpdateBegun and UpdateEnded bracket the
// outermost update so that an observer may batch everything in between (for example as one
// model reset). Observers must not change the grid from these calls.
namespace treelist {

class TdxTreeList;
class TdxTreeListNode;

class ITreeListObserver {
public:
    virtual ~ITreeListObserver() = default;

    virtual void UpdateBegun(TdxTreeList&) {}
    virtual void UpdateEnded(TdxTreeList&) {}
    // A new row, already in place and without children.
    virtual void NodeInserted(TdxTreeList&, TdxTreeListNode&) {}
    // The row and its subtree are still in place.
    virtual void NodeAboutToBeRemoved(TdxTreeList&, TdxTreeListNode&) {}
    // The row is gone; parent is nullptr for a top-level row, index its former position.
    virtual void NodeRemoved(TdxTreeList&, TdxTreeListNode* /*parent*/, int /*index*/) {}
    virtual void NodeAboutToBeMoved(TdxTreeList&, TdxTreeListNode&) {}
    virtual void NodeMoved(TdxTreeList&, TdxTreeListNode&) {}
    virtual void AboutToClear(TdxTreeList&) {}
    virtual void Cleared(TdxTreeList&) {}
    virtual void ValueChanged(TdxTreeList&, TdxTreeListNode&, int /*column*/) {}
    // Expanded or selected changed.
    virtual void NodeStateChanged(TdxTreeList&, TdxTreeListNode&) {}
    // Focused row or focused column changed.
    virtual void FocusChanged(TdxTreeList&) {}
    // The in-place editor opened, closed or changed its text.
    virtual void EditorChanged(TdxTreeList&) {}
    // A column was added or one of its shown properties changed.
    virtual void ColumnsChanged(TdxTreeList&) {}
    // The grid is being destroyed; the observer is detached afterwards.
    virtual void Detached(TdxTreeList&) {}
};

} // namespace treelist
