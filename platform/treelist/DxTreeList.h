#pragma once
// The headless tree-list grid: rows with per-column values, columns of several editor
// kinds, focus, multi-selection, an in-place editor, drag state and the grid's events.
//
// Events fire synchronously, for changes made by code exactly as for the user's. Handlers
// may change the grid, also delete the rows they were passed: the grid touches no row after
// an event without checking that it still lives.
//
// Errors: an index outside its range (rows, columns, selection, cells) and an insert or
// delete given a row of another grid raise rtl::EPlatformError. Other operations given a
// row or column of another grid refuse quietly (false, or nothing changes). Unbalanced
// EndUpdate is refused.
#include "rtl/Event.h"
#include "treelist/DxTreeListColumn.h"
#include "treelist/DxTreeListNode.h"
#include "treelist/TreeListObserver.h"
#include "treelist/TreeListTypes.h"
#include "vcl/Controls.h"

#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace treelist {

// Arguments of the custom-draw events: the handler may change Text, Color, Font and
// Alignment; Done says it painted the cell itself.
struct TCustomDrawCellArgs {
    TdxTreeListNode* Node = nullptr;
    TdxTreeListColumn* Column = nullptr;
    bool Selected = false;
    bool Focused = false;
    bool NewItemRow = false;
    std::string Text;
    TColor Color = clWindow;
    TFontInfo Font;
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool Done = false;
};

struct TdxTreeListBand {
    std::string Caption;
    int Width = 0;
    bool Visible = true;
};

class TdxTreeList;

// Holds one BeginUpdate until it leaves its scope.
class TUpdateGuard {
public:
    explicit TUpdateGuard(TdxTreeList& grid);
    ~TUpdateGuard();
    TUpdateGuard(TUpdateGuard&& other) noexcept : grid_(other.grid_) { other.grid_ = nullptr; }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(TUpdateGuard&&) = delete;

private:
    TdxTreeList* grid_;
};

class TdxTreeList : public vcl::TWinControl {
public:
    explicit TdxTreeList(vcl::TComponent* owner);
    ~TdxTreeList() override;

    // ---- columns
    template <typename T = TdxTreeListColumn> T* CreateColumn(std::string name = {}) {
        static_assert(std::is_base_of_v<TdxTreeListColumn, T>);
        auto column = std::make_unique<T>(TColumnKey{}, this, ColumnCount());
        T* result = column.get();
        result->Name = std::move(name);
        AdoptColumn(std::move(column));
        return result;
    }
    int ColumnCount() const noexcept { return static_cast<int>(columns_.size()); }
    // Raises for an index outside 0..ColumnCount-1.
    TdxTreeListColumn* Columns(int index) const;
    // nullptr when the index is out of range or the column is of another kind.
    template <typename T> T* ColumnAs(int index) const {
        return index >= 0 && index < ColumnCount() ? dynamic_cast<T*>(columns_[index].get()) : nullptr;
    }
    TdxTreeListColumn* ColumnByName(const std::string& name) const;
    std::vector<TdxTreeListColumn*> ColumnsOfKind(TColumnKind kind) const;
    // The column whose editor edits the cell: a wrapper's reference column, else the column.
    TdxTreeListColumn* EditorColumnFor(TdxTreeListNode* node, TdxTreeListColumn* column);
    std::vector<TdxTreeListBand> Bands;

    // ---- rows
    TdxTreeListNode* Add();
    TdxTreeListNode* AddFirst();
    // New top-level row before `before` (a top-level row); nullptr appends.
    TdxTreeListNode* Insert(TdxTreeListNode* before);
    // New row before `before`, under before's parent.
    TdxTreeListNode* InsertBefore(TdxTreeListNode* before);
    // Deletes the row with its subtree (O(subtree)).
    void DeleteNode(TdxTreeListNode* node);
    // Deletes every row (O(rows)).
    void Clear();
    void ClearNodes() { Clear(); }

    int Count() const noexcept { return root_->Count(); }
    TdxTreeListNode* Items(int index) const { return root_->Items(index); }
    int AbsoluteCount() const noexcept { return totalCount_; }
    // Row number `index` in the pre-order of all rows, nullptr outside.
    TdxTreeListNode* AbsoluteItems(int index) const;
    // The first top-level row.
    TdxTreeListNode* TopNode() const noexcept { return root_->GetFirstChild(); }
    TdxTreeListNode* LastNode() const noexcept;
    void FullExpand();
    void FullCollapse();

    // ---- focus and selection
    TdxTreeListNode* FocusedNode() const noexcept { return focused_; }
    // Runs the changing event (which may refuse: false), then moves the focus and runs the
    // changed event with the old and new rows. An open editor is committed first. A row
    // of another grid is refused.
    bool SetFocusedNode(TdxTreeListNode* node);
    TdxTreeListColumn* FocusedColumn() const;
    int FocusedColumnIndex() const noexcept { return focusedColumn_; }
    // Fires the column-changed event when the column changes; -1 or nullptr clears it.
    void SetFocusedColumn(TdxTreeListColumn* column);
    void SetFocusedColumnIndex(int index);

    bool MultiSelect = true;
    int SelectionCount() const noexcept { return static_cast<int>(selection_.size()); }
    // Selected rows in the order they were selected.
    TdxTreeListNode* Selections(int index) const;
    std::vector<TdxTreeListNode*> SelectedNodes() const;
    void ClearSelection();
    void SelectAll();

    // The input focus of the window system, as the renderer reports it: EnterGrid fires
    // the enter event, ExitGrid commits an open editor and fires the exit event.
    bool GridHasFocus() const noexcept { return hasFocus_; }
    void EnterGrid();
    void ExitGrid();

    // ---- bulk update
    void BeginUpdate();
    // False, and nothing changes, without a matching BeginUpdate.
    bool EndUpdate();
    int UpdateDepth() const noexcept { return updateDepth_; }
    bool IsUpdating() const noexcept { return updateDepth_ > 0; }
    [[nodiscard]] TUpdateGuard LockUpdate() { return TUpdateGuard(*this); }

    // ---- in-place editor (on the focused row and column)
    // Fires the editing event (Allow starts True); false when refused or without a focused
    // row or column. The editor is read-only when the cell's column is read-only after
    // the editing event.
    bool ShowEditor();
    bool Editing() const noexcept { return editing_; }
    TdxTreeListNode* EditingNode() const noexcept { return editing_ ? editNode_.Get() : nullptr; }
    TdxTreeListColumn* EditingColumn() const;
    bool EditorReadOnly() const noexcept { return editReadOnly_; }
    const std::string& EditingText() const noexcept { return editText_; }
    // The user types: replaces the text and fires the edit-change event; false when no
    // editor is open or it is read-only.
    bool SetEditingText(std::string text);
    // Commits: a changed text is written into the cell (validate event first), then the
    // edited event fires. False when no editor was open.
    bool CloseEditor();
    bool HideEditor() { return CloseEditor(); }
    // Drops the editor without writing and without the edited event.
    void CancelEditor();
    // Editor widgets: the check box, the buttons and the drop-downs of pick and popup columns.
    bool ToggleEditorCheck();
    bool ClickEditorButton(int button = 0);
    bool DropDownEditor();
    // Closes the drop-down; an accepted choice becomes the editor's text.
    bool CloseUpEditor(std::string chosen, bool accept = true);
    TTreeListState State() const noexcept;

    // ---- drag and drop
    // Fires the start-drag event; the drag runs unless DragObject is set to a refusal by
    // the caller's protocol (the grid itself never refuses).
    void BeginDrag();
    bool Dragging() const noexcept { return dragging_; }
    // Target side: fires drag over; Accept starts True and is False without a handler.
    bool DragOver(vcl::TComponent* source, int x, int y, TDragState state);
    void DragDrop(vcl::TComponent* source, int x, int y);
    // Source side: ends the drag and fires the end-drag event.
    void EndDrag(vcl::TComponent* target, int x, int y);

    // ---- geometry: visible rows stacked from TopVisibleNode below the header
    int DefaultRowHeight = 20;
    int HeaderHeight = 20;
    bool ShowHeader = true;
    int ClientHeight = 0; // 0: unbounded, nothing scrolls down
    TdxTreeListNode* TopVisibleNode() const;
    void SetTopVisibleNode(TdxTreeListNode* node);
    // The row under a point of the client area, nullptr when there is none.
    TdxTreeListNode* GetNodeAt(int x, int y) const;
    // Top edge of a row in client coordinates, -1 when it is hidden or scrolled out above.
    int NodeTop(const TdxTreeListNode* node) const;
    std::vector<TdxTreeListNode*> VisibleNodes() const;

    // ---- drawing
    // The cell as it is painted: its text, colours, font and alignment after the column's
    // and the grid's custom-draw events.
    TCustomDrawCellArgs DrawCell(TdxTreeListNode* node, TdxTreeListColumn* column);
    // The row's image after the get-image-index event.
    int RowImageIndex(TdxTreeListNode* node);

    // ---- user actions the renderer forwards
    // Returns the key after the key-down event (0 when a handler swallowed it).
    int KeyDown(int key, TShiftState shift);
    char32_t KeyPress(char32_t key);
    // A key as the user presses it on the grid: the key-down event first. A key the event
    // leaves, and that moved neither the focus nor the editor, then does what the grid does
    // with it: Enter and Tab commit an open editor, Esc drops it; Up, Down, Home, End, PgUp
    // and PgDn move the focused row among the visible rows (a page is `pageRows` rows, else
    // what ClientHeight holds, else one); Left, Right and Tab (Shift+Tab back) move the
    // focused column to the next visible one, and stop at the first and the last. With Ctrl
    // or Alt held nothing moves. Returns the key after the key-down event (0 when a handler
    // swallowed it).
    int HandleKey(int key, TShiftState shift, int pageRows = 0);
    // True for the keys HandleKey moves or edits with: the renderer leaves them to the grid.
    static bool IsGridKey(int key) noexcept;
    using vcl::TWinControl::KeyDown;
    using vcl::TWinControl::KeyPress;
    void Click() override;
    void DblClick() override;

    // ---- options kept for the renderer
    TFontInfo Font;
    TColor Color = clWindow;
    bool HideSelection = false;
    bool HideFocusRect = false;
    bool ShowGrid = true;
    bool ShowIndicator = true;
    bool ShowBands = false;
    int IndicatorWidth = 12;
    std::uint32_t Options = 0;
    std::uint32_t OptionsEx = 0;
    TDragMode DragMode = TDragMode::dmManual;
    vcl::TComponent* PopupMenu = nullptr; // not owned

    // ---- observers (not owned; an observer removes itself before it dies)
    void AddObserver(ITreeListObserver* observer);
    void RemoveObserver(ITreeListObserver* observer);

    // ---- events
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*, TdxTreeListColumn*> OnChangeColumn;
    rtl::TEvent<TdxTreeList*, TCustomDrawCellArgs&> OnCustomDrawCell;
    rtl::TEvent<TdxTreeList*, int&, TShiftState> OnKeyDown;
    rtl::TEvent<TdxTreeList*, char32_t&> OnKeyPress;
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*, bool&> OnEditing;
    rtl::TEvent<TdxTreeList*> OnEditChange;
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*> OnEditValidate;
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*> OnEdited;
    rtl::TEvent<TdxTreeList*> OnEnter;
    rtl::TEvent<TdxTreeList*> OnExit;
    rtl::TEvent<TdxTreeList*, void*&> OnStartDrag;
    rtl::TEvent<TdxTreeList*, vcl::TComponent*, int, int, TDragState, bool&> OnDragOver;
    rtl::TEvent<TdxTreeList*, vcl::TComponent*, int, int> OnDragDrop;
    rtl::TEvent<TdxTreeList*, vcl::TComponent*, int, int> OnEndDrag;
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*> OnCollapsed;
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*> OnExpanded;
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*, bool&> OnCollapsing;
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*, bool&> OnExpanding;
    rtl::TEvent<TdxTreeList*> OnClick;
    rtl::TEvent<TdxTreeList*> OnDblClick;
    // (grid, old row, new row, var allow) before the focus moves
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*, TdxTreeListNode*, bool&> OnChanging;
    // (grid, old row, new row) after the focus moved; old is nullptr when it was deleted
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*, TdxTreeListNode*> OnChangeNode;
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*, int&> OnGetImageIndex;
    // The text a row's indicator cell shows (a bookmark's glyph); empty by default.
    rtl::TEvent<TdxTreeList*, TdxTreeListNode*, std::string&> OnGetIndicatorText;

private:
    friend class TdxTreeListNode;
    friend class TdxTreeListColumn;
    using TChildren = TdxTreeListNode::TChildren;

    void AdoptColumn(std::unique_ptr<TdxTreeListColumn> column);
    TdxTreeListNode* InsertNode(TdxTreeListNode* parent, TChildren::iterator position);
    void StructureChanged(TdxTreeListNode* parent) noexcept;
    void EnsureAbsoluteIndexes() const;
    void SetNodeSelected(TdxTreeListNode* node, bool value);
    void SetNodeExpanded(TdxTreeListNode* node, bool value, bool recurse);
    void MakeNodeVisible(TdxTreeListNode* node);
    // Neighbours in the order of the visible rows (from a visible row); nullptr at the ends.
    TdxTreeListNode* NextVisible(const TdxTreeListNode* n) const noexcept;
    TdxTreeListNode* PrevVisible(const TdxTreeListNode* n) const noexcept;
    // True when visible row a comes before visible row b.
    bool VisiblyBefore(const TdxTreeListNode* a, const TdxTreeListNode* b) const;
    bool MoveNode(TdxTreeListNode* node, TdxTreeListNode* destination, TNodeAttachMode mode);
    void ValueWritten(TdxTreeListNode* node, int column);
    std::uint64_t writeStamps_ = 0; // last stamp handed to a row whose cell changed
    void DeleteChildrenOf(TdxTreeListNode* node);
    void FocusLostToDeletion(TdxTreeListNode* replacement);
    void DefaultKey(int key, TShiftState shift, int pageRows);
    void MoveFocusedRow(int key, int pageRows);
    static void DestroySubtree(std::shared_ptr<TdxTreeListNode> node);

    template <typename F> void Notify(F&& call) {
        if (observers_.empty()) return;
        auto observers = observers_; // an observer may detach itself
        for (ITreeListObserver* o : observers)
            call(*o);
    }

    std::shared_ptr<TdxTreeListNode> root_;
    int totalCount_ = 0;
    unsigned generation_ = 1;
    mutable unsigned indexedGeneration_ = 0;
    mutable std::vector<TdxTreeListNode*> absoluteOrder_;

    std::vector<std::unique_ptr<TdxTreeListColumn>> columns_;

    TdxTreeListNode* focused_ = nullptr; // kept alive: deletion moves it
    int focusedColumn_ = -1;
    bool focusEventPending_ = false; // focus moved by a deletion inside an update
    std::list<TdxTreeListNode*> selection_;
    mutable std::vector<TdxTreeListNode*> selectionIndex_;
    mutable bool selectionIndexValid_ = false;
    bool hasFocus_ = false;

    int updateDepth_ = 0;

    bool editing_ = false;
    TNodeRef editNode_;
    int editColumn_ = -1;
    std::string editText_;
    bool editModified_ = false;
    bool editReadOnly_ = false;
    bool editDropped_ = false;

    bool dragging_ = false;
    TNodeRef topVisible_;

    std::vector<ITreeListObserver*> observers_;
};

// Drags the source grid's selection onto the target grid at (x, y) as the mouse would:
// start, drag over, drop when accepted, end. True when the drop was accepted.
bool DragAndDrop(TdxTreeList& source, TdxTreeList& target, int x, int y);

} // namespace treelist
