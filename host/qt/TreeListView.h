#pragma once
// The Qt view of a tree-list grid: a QTreeView over TTreeListModel with one delegate per column
// kind. Focus, selection and expansion follow the grid both ways; keys and clicks reach the
// grid's own entries first; cells are painted as the grid's DrawCell says.
//
// Rows of a grid whose DragMode is automatic are dragged with the mouse: a press on a row and
// a move past the start drag distance begin the grid's drag; while the button is held, the
// grid view under the mouse (this one or another of the same window) is asked whether the
// rows may land on the row under it, and the release drops them there when it accepts (with
// Ctrl held, the keyboard state says so). Escape cancels a drag.
#include "qt/CellTextCache.h"
#include "qt/TreeListModel.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace qtui {

class TPeerTree;
class TCellDelegate;

class TTreeListView : public QTreeView {
public:
    // `tree` (may be null) shows popup controls of popup columns and receives InputDone.
    TTreeListView(treelist::TdxTreeList& grid, TPeerTree* tree, QWidget* parent = nullptr);
    ~TTreeListView() override;

    treelist::TdxTreeList* Grid() const { return model_->Grid(); }
    TTreeListModel* ListModel() const { return model_; }
    TPeerTree* Tree() const { return tree_; }
    // Takes focus, selection and expansion from the grid; columns from its columns.
    void SyncFromGrid();
    void SyncColumns();
    // Sizes each column the module left at the default width to its header and the rows
    // shown, within bounds; a width the module set, or the user dragged, is kept.
    void FitColumns();
    void SyncFocus();
    void InputDone();
    // The open cell editor's widget (nullptr when no cell is being edited).
    QWidget* CellEditor() const;
    // Closes an open cell editor without writing it (before an undo, say).
    void DropEditor();
    // Closes an open cell editor, writing its text as Enter does (before a save).
    void CommitEditor();
    // The column whose cells show the rows' indicator texts: the first one shown, -1 for none.
    int IndicatorColumn() const;
    // The cells' laid-out texts, kept between paints.
    TCellTextCache& TextCache() const { return texts_; }
    // Called with the column's index and width when the user gives a column a width.
    std::function<void(int column, int width)> OnUserResized;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // ---- dragging rows
    // The grid view of this window under a global point, nullptr when none.
    TTreeListView* ViewAt(const QPoint& global) const;
    // The grid's client coordinates of the row under a point of this view's viewport:
    // (x, -1) when there is no row there.
    QPoint GridPointAt(const QPoint& local);
    // Asks the view under `global` whether the drag may land there; leaves a view it left.
    bool DragTo(const QPoint& global, bool& over);
    void EndDragging(bool drop, const QPoint& global, Qt::KeyboardModifiers modifiers);
    void LeaveTarget();

    void SyncNode(treelist::TdxTreeListNode* node);
    // Rows a page key moves: the rows the viewport shows.
    int PageRows() const;
    // The last shown column, which the header stretches to the view's width.
    bool IsStretchedSection(int index) const;
    // A key of the grid's own (arrows, Tab, Home, End, pages, Enter, Esc) given to the grid.
    void GridKey(int key, Qt::KeyboardModifiers modifiers);
    friend class TWrapperDelegate;
    TCellDelegate* DelegateFor(treelist::TColumnKind kind) const;
    void SyncExpansion(const QModelIndex& parent);
    bool Quiet() const { return syncing_ > 0 || model_->Busy(); }

    TTreeListModel* model_;
    TPeerTree* tree_;
    int syncing_ = 0;
    bool fitted_ = false;                                   // sized to the rows once shown
    std::set<int> userSized_;                               // columns the user gave a width
    std::vector<std::unique_ptr<TCellDelegate>> delegates_; // by column kind
    mutable TCellTextCache texts_;

    // A click on the current cell opens its editor once no double click follows; a key
    // typed meanwhile opens it at once with that key instead.
    QTimer clickEdit_;
    QPersistentModelIndex clickIndex_;
    bool pressedCurrent_ = false; // the press was on the current, selected cell
    QPoint resetScroll_;          // the scroll position when the rows were last rebuilt
    int closingByCode_ = 0;       // an editor closed by the window, not by a key
    bool headerPressed_ = false;  // a mouse button is down on the header: the user sizes

    bool pressed_ = false;  // left button down on a row
    bool dragging_ = false; // the grid's drag runs
    QPoint pressPos_;
    QPointer<TTreeListView> target_; // the view the drag is over
};

// The delegates: painting from DrawCell, editing through the grid's editor.
class TCellDelegate : public QStyledItemDelegate {
public:
    explicit TCellDelegate(TTreeListView& view) : QStyledItemDelegate(nullptr), view_(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    // The editor widget for an open grid editor (never read-only here).
    virtual QWidget* MakeEditor(QWidget* parent, treelist::TdxTreeListColumn& column) const;
    static void PaintCheckBox(QPainter& p, const QRect& rect, bool checked);
    // Draws the row's indicator text at the left of the indicator column's cell; the pixels
    // it takes (0 when there is none).
    int PaintIndicator(QPainter& p, const QRect& rect, const QModelIndex& index) const;
    // Extra painting over the cell's text (buttons, images).
    virtual void PaintExtra(QPainter&, const QStyleOptionViewItem&,
                            const treelist::TCustomDrawCellArgs&) const {}
    // Pixels kept free left of the text (for an image).
    virtual int TextIndent(const QStyleOptionViewItem&, const treelist::TCustomDrawCellArgs&) const {
        return 0;
    }
    TTreeListView& view_;
};

class TPlainDelegate : public TCellDelegate {
public:
    using TCellDelegate::TCellDelegate;
};

class TMemoDelegate : public TCellDelegate {
public:
    using TCellDelegate::TCellDelegate;

protected:
    QWidget* MakeEditor(QWidget* parent, treelist::TdxTreeListColumn& column) const override;
};

// Check cells toggle on a click or the space key, without an editor widget.
class TCheckDelegate : public TCellDelegate {
public:
    using TCellDelegate::TCellDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return nullptr;
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// A text with the column's buttons; a button click is the grid's ClickEditorButton.
class TButtonDelegate : public TCellDelegate {
public:
    using TCellDelegate::TCellDelegate;

protected:
    QWidget* MakeEditor(QWidget* parent, treelist::TdxTreeListColumn& column) const override;
};

// A combo box of the column's items; the choice goes through the grid's drop-down protocol.
class TPickDelegate : public TCellDelegate {
public:
    using TCellDelegate::TCellDelegate;

protected:
    QWidget* MakeEditor(QWidget* parent, treelist::TdxTreeListColumn& column) const override;
};

// A text with a drop-down button that shows the column's popup control.
class TPopupDelegate : public TButtonDelegate {
public:
    using TButtonDelegate::TButtonDelegate;

protected:
    QWidget* MakeEditor(QWidget* parent, treelist::TdxTreeListColumn& column) const override;
};

// The entry's image left of its text; values chosen from the column's list by their
// descriptions.
class TImageDelegate : public TCellDelegate {
public:
    using TCellDelegate::TCellDelegate;

protected:
    QWidget* MakeEditor(QWidget* parent, treelist::TdxTreeListColumn& column) const override;
    void PaintExtra(QPainter& p, const QStyleOptionViewItem& option,
                    const treelist::TCustomDrawCellArgs& cell) const override;
    int TextIndent(const QStyleOptionViewItem& option,
                   const treelist::TCustomDrawCellArgs& cell) const override;

private:
    static int ImageIndexOf(const treelist::TCustomDrawCellArgs& cell);
    static int ImageSide(const QStyleOptionViewItem& option);
};

// Edits each row with the delegate of the column the grid names for it.
class TWrapperDelegate : public TCellDelegate {
public:
    using TCellDelegate::TCellDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    TCellDelegate* For(const QModelIndex& index) const;
};

} // namespace qtui
