/*
 * Shows a tree-list grid in a QTreeView and keeps the two in step. Grid changes arrive through the
 * model's callbacks and are copied by the Sync methods; user input goes to the grid, and the view
 * then takes over whatever state the grid settled on. The syncing_ counter marks state being
 * copied, so that it is not taken for user input. Cells are painted and edited by delegates picked
 * by column kind, which read the grid's drawn cell and feed its editor. Row dragging runs through
 * the mouse handlers, and a peer class places the view in the surrounding control tree.
 */
#include "qt/TreeListView.h"

#include "qt/ImageIcons.h"
#include "qt/PeerKinds.h"
#include "qt/PeerTree.h"
#include "qt/QtConvert.h"
#include "vcl/Forms.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>

namespace qtui {

using treelist::TColumnKind;
using treelist::TdxTreeList;
using treelist::TdxTreeListColumn;
using treelist::TdxTreeListNode;

namespace {

// Raises a counter for one scope. It is a counter and not a flag because scopes nest: SyncColumns
// holds one while FitColumns takes another, and a flag would drop when the inner scope ended.
class TSyncScope {
public:
    explicit TSyncScope(int& depth) : depth_(depth) { ++depth_; }
    ~TSyncScope() { --depth_; }
    TSyncScope(const TSyncScope&) = delete;
    TSyncScope& operator=(const TSyncScope&) = delete;

private:
    int& depth_;
};

// The line edit inside a composite editor (buttons, popups).
QLineEdit* LineOf(QWidget* editor) {
    // A plain line edit is its own answer. For a composite the child is found by the name "text",
    // which TextWithButtons gives it. Memos, combos without such a child and a null editor give
    // null.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line;
    return editor ? editor->findChild<QLineEdit*>(QStringLiteral("text")) : nullptr;
}

// Reads the text to write to the cell. A combo item's data goes before its caption: an image item
// with value "2" and caption "Done" gives "2", while a pick item has no data and gives its
// caption.
QString EditorText(QWidget* editor) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) return memo->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QVariant value = combo->currentData();
        return value.isValid() ? value.toString() : combo->currentText();
    }
    if (QLineEdit* line = LineOf(editor)) return line->text();
    return {};
}

// The reverse of EditorText, with the same preference: item data is searched first, then captions.
// Text that matches no item is taken by an editable combo; a fixed list keeps its current item.
void SetEditorText(QWidget* editor, const QString& text) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(text);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        int i = combo->findData(text);
        if (i < 0) i = combo->findText(text);
        if (i >= 0)
            combo->setCurrentIndex(i);
        else if (combo->isEditable())
            combo->setEditText(text);
        return;
    }
    if (QLineEdit* line = LineOf(editor)) line->setText(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TTreeListView

TTreeListView::TTreeListView(TdxTreeList& grid, TPeerTree* tree, QWidget* parent)
    : QTreeView(parent), model_(new TTreeListModel(grid, this)), tree_(tree) {
    // The order must follow the numeric values of TColumnKind, because DelegateFor uses the kind
    // as the index. The list must also be filled before SyncColumns below asks it for delegates.
    delegates_.push_back(std::make_unique<TPlainDelegate>(*this));   // Plain
    delegates_.push_back(std::make_unique<TMemoDelegate>(*this));    // Memo
    delegates_.push_back(std::make_unique<TCheckDelegate>(*this));   // Check
    delegates_.push_back(std::make_unique<TButtonDelegate>(*this));  // Button
    delegates_.push_back(std::make_unique<TWrapperDelegate>(*this)); // Wrapper
    delegates_.push_back(std::make_unique<TImageDelegate>(*this));   // Image
    delegates_.push_back(std::make_unique<TPickDelegate>(*this));    // Pick
    delegates_.push_back(std::make_unique<TPopupDelegate>(*this));   // Popup
    setModel(model_);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A key typed on the current cell opens its editor with that key, as a spreadsheet does:
    // also in the moment before a click's delayed editor opens.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    clickEdit_.setSingleShot(true);
    connect(&clickEdit_, &QTimer::timeout, this, [this] {
        // The wait is long enough for another editor to open or the current cell to change. The
        // editor opens just if the clicked cell is still the current one.
        if (state() != QAbstractItemView::EditingState && clickIndex_.isValid() &&
            clickIndex_ == currentIndex())
            edit(clickIndex_);
    });
    setTabKeyNavigation(true);
    setAllColumnsShowFocus(false);
    // Rows rebuilt (a reload after an undo, say) keep the place the user scrolled to.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { resetScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()); });
    model_->OnSettled = [this](bool reset) {
        if (reset) {
            SyncFromGrid();
            // The layout is forced now because scroll bars clamp to their range: the reopened rows
            // must be counted before the saved positions are put back. Bringing the current cell
            // into sight comes last and may move the view again.
            doItemsLayout();
            // Once shown, the columns keep their widths: a reload (an undo, say) must not
            // make them jump.
            if (!fitted_) FitColumns();
            horizontalScrollBar()->setValue(resetScroll_.x());
            verticalScrollBar()->setValue(resetScroll_.y());
            if (currentIndex().isValid()) scrollTo(currentIndex());
        } else {
            SyncFocus();
        }
    };
    model_->OnNodeState = [this](TdxTreeListNode* node) { SyncNode(node); };
    model_->OnFocus = [this] { SyncFocus(); };
    model_->OnColumns = [this] { SyncColumns(); };
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        TdxTreeListNode* node = model_->NodeOf(index);
        // The view has opened the row already. If the grid has it open too, the change came from
        // there and is not sent back.
        if (Quiet() || !node || node->Expanded()) return;
        // Expanding runs events that may remove the row, so the reference is asked before the node
        // is used again.
        treelist::TNodeRef ref(node);
        node->Expand(false);
        if (ref) SyncNode(node); // refused by the expanding event
        InputDone();
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        TdxTreeListNode* node = model_->NodeOf(index);
        if (Quiet() || !node || !node->Expanded()) return;
        treelist::TNodeRef ref(node);
        // The mirror of the expanded handler: a refused collapse makes SyncNode open the row
        // again.
        node->Collapse(false);
        if (ref) SyncNode(node);
        InputDone();
    });
    connect(this, &QAbstractItemView::clicked, this, [this] {
        if (TdxTreeList* g = Grid()) g->Click();
        InputDone();
    });
    connect(header(), &QHeaderView::sectionResized, this, [this](int index, int, int width) {
        // Widths set by SyncColumns and FitColumns fall inside a sync scope and end here. The
        // others enter userSized_, which keeps FitColumns off that column.
        if (syncing_ != 0) return;
        userSized_.insert(index);
        // Only a width the user gave with the mouse is his to keep (not one of a layout).
        // The stretched last column follows the others: its width is nobody's choice.
        if (headerPressed_ && OnUserResized && !IsStretchedSection(index)) OnUserResized(index, width);
    });
    // Mouse presses on a header arrive at its viewport, so the filter that keeps headerPressed_
    // sits there and not on the header.
    header()->viewport()->installEventFilter(this);
    SyncColumns();
    SyncFromGrid();
}

TTreeListView::~TTreeListView() {
    // A drag still running ends without a drop (the other views may be gone already).
    if (dragging_ && Grid()) Grid()->EndDrag(nullptr, -1, -1);
    // The model is a child of this view and is destroyed by the base destructor, after this
    // class's members are gone. Its callbacks capture this, so they are emptied first.
    model_->OnSettled = nullptr;
    model_->OnNodeState = nullptr;
    model_->OnFocus = nullptr;
    model_->OnColumns = nullptr;
    setModel(nullptr);
}

// A kind beyond the list falls back to the first entry, the plain delegate.
TCellDelegate* TTreeListView::DelegateFor(TColumnKind kind) const {
    const auto i = static_cast<std::size_t>(kind);
    return i < delegates_.size() ? delegates_[i].get() : delegates_.front().get();
}

void TTreeListView::InputDone() {
    if (tree_) tree_->InputDone();
}

QWidget* TTreeListView::CellEditor() const {
    if (state() != QAbstractItemView::EditingState) return nullptr;
    // Editors are the viewport's children; closed ones are hidden until they are deleted.
    for (QWidget* w : viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isHidden()) return w;
    return nullptr;
}

void TTreeListView::DropEditor() {
    // closeEditor turns the revert hint into an Escape for the grid. The raised counter holds that
    // key back, because code closed the editor and not the user.
    TSyncScope byCode(closingByCode_);
    if (QWidget* editor = CellEditor()) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    if (TdxTreeList* g = Grid(); g && g->Editing()) g->CancelEditor();
}

void TTreeListView::CommitEditor() {
    if (QWidget* editor = CellEditor()) {
        // Writes through the delegate's setModelData, which ends in the grid closing its own
        // editor. NoHint sends no key, so a caller such as keyPressEvent can send its own.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Takes header, selection mode, delegates, visibility and widths from the grid. The final fit then
// replaces widths that still have the default value.
void TTreeListView::SyncColumns() {
    TdxTreeList* g = Grid();
    if (!g) return;
    TSyncScope scope(syncing_);
    header()->setVisible(g->ShowHeader);
    setSelectionMode(g->MultiSelect ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
    // The model's count is the bound, since the header has sections just for columns announced to
    // Qt.
    for (int i = 0; i < model_->columnCount(); ++i) {
        TdxTreeListColumn* column = g->Columns(i);
        setItemDelegateForColumn(i, DelegateFor(column->Kind()));
        setColumnHidden(i, !column->Visible());
        header()->resizeSection(i, column->Width());
    }
    FitColumns();
}

namespace {
// The width a column has until the module gives it one.
constexpr int DefaultColumnWidth = 100;
constexpr int MinFitWidth = 28;
// A long name or description wraps to this width rather than pushing the totals off screen.
constexpr int MaxFitWidth = 260;
} // namespace

// Fits columns still at the default width to the wider of caption and cells, leaving out hidden
// ones and those in userSized_. A wider hint of 90 gives 96, 10 gives 16 and is raised to 28, and
// 300 gives 306 and is cut to 260.
void TTreeListView::FitColumns() {
    TdxTreeList* g = Grid();
    if (!g) return;
    TSyncScope scope(syncing_);
    for (int i = 0; i < model_->columnCount(); ++i) {
        TdxTreeListColumn* column = g->Columns(i);
        if (!column->Visible() || column->Width() != DefaultColumnWidth || userSized_.count(i)) continue;
        const int fit = std::max(header()->sectionSizeHint(i), sizeHintForColumn(i)) + 6;
        header()->resizeSection(i, std::clamp(fit, MinFitWidth, MaxFitWidth));
    }
}

void TTreeListView::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    // The fit runs at the first showing. Until then each model reset fits again; afterwards the
    // reset handler leaves the widths alone.
    if (fitted_) return;
    fitted_ = true;
    FitColumns();
}

// Copies one row's expansion and selection, touching just what differs, so a row already in step
// causes no signals. A row the model cannot index is passed over.
void TTreeListView::SyncNode(TdxTreeListNode* node) {
    const QModelIndex index = model_->IndexOf(node);
    if (!index.isValid() || Quiet()) return;
    TSyncScope scope(syncing_);
    if (isExpanded(index) != node->Expanded()) setExpanded(index, node->Expanded());
    QItemSelectionModel* sel = selectionModel();
    if (sel->isSelected(index) != node->Selected())
        sel->select(index, (node->Selected() ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                               QItemSelectionModel::Rows);
}

// Descends into open rows and leaves those under a closed one alone, so the cost follows the rows
// on show and not the size of the tree. setExpanded emits signals, so the caller holds the sync
// scope.
void TTreeListView::SyncExpansion(const QModelIndex& parent) {
    const int rows = model_->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model_->index(r, 0, parent);
        TdxTreeListNode* node = model_->NodeOf(index);
        if (!node || !node->HasChildren()) continue;
        setExpanded(index, node->Expanded());
        if (node->Expanded()) SyncExpansion(index);
    }
}

void TTreeListView::SyncFocus() {
    TdxTreeList* g = Grid();
    if (!g || Quiet()) return;
    TSyncScope scope(syncing_);
    // A grid without a focused column reports a negative index, which IndexOf would refuse; column
    // 0 keeps the current row visible.
    const int column = std::max(0, g->FocusedColumnIndex());
    const QModelIndex current = model_->IndexOf(g->FocusedNode(), column);
    // NoUpdate moves the current cell without changing the selection, which SyncNode and
    // SyncFromGrid look after. If no row has the focus, the index is invalid and the current cell
    // is cleared.
    if (current != currentIndex()) selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void TTreeListView::SyncFromGrid() {
    TdxTreeList* g = Grid();
    if (!g || Quiet()) return;
    {
        TSyncScope scope(syncing_);
        SyncExpansion({});
        // The rows are gathered first and applied in one step that replaces the old selection, so
        // there is one selection change and not one per row. The scope ends before SyncFocus,
        // which tests Quiet() and opens its own.
        QItemSelection selection;
        for (TdxTreeListNode* node : g->SelectedNodes()) {
            const QModelIndex index = model_->IndexOf(node);
            if (index.isValid()) selection.select(index, index);
        }
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    SyncFocus();
}

// Passes a move of the current cell on to the grid, row first and then column. The column follows
// only when the grid really focused that row.
void TTreeListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    TdxTreeList* g = Grid();
    if (!g || Quiet()) return;
    TdxTreeListNode* node = model_->NodeOf(current);
    if (!node) return;
    bool refused = false;
    if (g->FocusedNode() != node) refused = !g->SetFocusedNode(node);
    // Focusing runs handlers that may take the grid away, so Grid() is asked again before g is
    // used.
    if (!refused && Grid() && g->FocusedNode() == node && g->FocusedColumnIndex() != current.column())
        g->SetFocusedColumnIndex(current.column());
    // A refusal (or a handler moving the focus elsewhere) shows the grid's focus again.
    if (Grid()) SyncFocus();
    InputDone();
}

void TTreeListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    if (!Grid() || Quiet()) return;
    TSyncScope scope(syncing_);
    // Deselected rows go first, so the grid does not hold the old and the new row together in
    // passing. Selection covers whole rows and lists an index per column; column 0 stands for the
    // row, so each is set once.
    for (const QModelIndex& index : deselected.indexes())
        if (TdxTreeListNode* node = model_->NodeOf(index); node && index.column() == 0)
            node->SetSelected(false);
    for (const QModelIndex& index : selected.indexes())
        if (TdxTreeListNode* node = model_->NodeOf(index); node && index.column() == 0)
            node->SetSelected(true);
}

bool TTreeListView::event(QEvent* event) {
    // Tab moves between the grid's cells, not out of the grid.
    if (event->type() == QEvent::KeyPress && Grid()) {
        // QWidget::event may spend Tab on moving the keyboard focus before keyPressEvent sees it,
        // so the key is handed over directly. Qt reports Shift+Tab as Backtab.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTreeView::event(event);
}

bool TTreeListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header()->viewport()) {
        // The second press of a double click arrives as its own event type and has to count as a
        // press too. The filter just watches; the event goes on below.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            headerPressed_ = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            headerPressed_ = false;
    }
    return QTreeView::eventFilter(watched, event);
}

// Goes by visual order, so the indicator stays at the left edge when columns are moved or hidden.
// With nothing visible it gives -1, which matches no cell.
int TTreeListView::IndicatorColumn() const {
    const QHeaderView* h = header();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical)) return logical;
    }
    return -1;
}

// The stretched section is the last visible one in visual order: with columns 0, 1, 2 in that
// order and 2 hidden, it is 1.
bool TTreeListView::IsStretchedSection(int index) const {
    if (!header()->stretchLastSection()) return false;
    for (int visual = header()->count() - 1; visual >= 0; --visual) {
        const int logical = header()->logicalIndex(visual);
        if (!header()->isSectionHidden(logical)) return logical == index;
    }
    return false;
}

int TTreeListView::PageRows() const {
    // With no row to measure, the font's height stands in, and the outer limit keeps the division
    // below from meeting zero.
    const int row = std::max(1, sizeHintForRow(0) > 0 ? sizeHintForRow(0) : fontMetrics().height());
    // One row fewer than fits, so a row stays in sight when paging: a height of 200 with rows of
    // 20 gives 9. The result is at least 1.
    return std::max(1, viewport()->height() / row - 1);
}

// Lets the grid act on a key and then brings the view after it: focus, selection, scrolling and an
// editor the grid opened. Keys held back by an open cell editor come here after that editor is
// closed.
void TTreeListView::GridKey(int key, Qt::KeyboardModifiers modifiers) {
    TdxTreeList* g = Grid();
    if (!g) return;
    vcl::TShiftState shift = ToShiftState(modifiers);
    if (key == vcl::VK_TAB && (modifiers & Qt::ShiftModifier)) shift |= vcl::ssShift;
    // Remembered by reference because the key's handler may remove the row that had the focus.
    const treelist::TNodeRef before(g->FocusedNode());
    g->HandleKey(key, shift, PageRows());
    // The handler may also have taken the grid away, so it is asked for again and g is not used
    // after the call.
    if (Grid()) {
        SyncFocus();
        // The selection follows a row the keys moved to, as a click selects it.
        if (Grid()->FocusedNode() && before.Get() != Grid()->FocusedNode() && currentIndex().isValid())
            selectionModel()->select(currentIndex(),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (currentIndex().isValid()) scrollTo(currentIndex());
        // The key's handler opened the grid's editor (Enter going on to the next cell): show it.
        if (Grid()->Editing() && state() != QAbstractItemView::EditingState && currentIndex().isValid() &&
            Grid()->EditingNode() == model_->NodeOf(currentIndex()))
            edit(currentIndex());
    }
    InputDone();
}

// Offers a key in a fixed order: Esc for a running drag, the open cell editor, the grid's own
// keys, its KeyDown event, its KeyPress event, and at last QTreeView. The first taker ends the
// chain.
void TTreeListView::keyPressEvent(QKeyEvent* event) {
    if (dragging_ && event->key() == Qt::Key_Escape) {
        pressed_ = false;
        EndDragging(false, QPoint(), event->modifiers());
        event->accept();
        return;
    }
    // A key typed during the wait after a click replaces that click's delayed editor.
    clickEdit_.stop();
    TdxTreeList* g = Grid();
    if (!g) return;
    // Backtab becomes the Tab key; the Shift in its modifiers keeps the direction.
    const vcl::TKey vk = event->key() == Qt::Key_Backtab ? vcl::VK_TAB : ToVirtualKey(event->key());
    if (state() == QAbstractItemView::EditingState) {
        // Enter, Esc and Tab close the editor through its delegate, which then hands them on
        // to the grid (closeEditor).
        if (vk == vcl::VK_RETURN || vk == vcl::VK_ESCAPE || vk == vcl::VK_TAB) {
            event->accept();
            return;
        }
        // Keys the editor left (Up, Down, pages): the cell is written, then the grid moves.
        if (vk != 0 && TdxTreeList::IsGridKey(vk)) {
            // The order matters: once the grid has moved, the text would belong to a cell that is
            // no longer the current one.
            CommitEditor();
            GridKey(vk, event->modifiers());
            event->accept();
            return;
        }
        QTreeView::keyPressEvent(event);
        return;
    }
    if (vk != 0 && TdxTreeList::IsGridKey(vk)) {
        GridKey(vk, event->modifiers());
        event->accept();
        return;
    }
    // A result of 0 means that a handler used the key up; KeyPress below answers the same way.
    if (vk != 0 && g->KeyDown(vk, ToShiftState(event->modifiers())) == 0) {
        event->accept();
        InputDone();
        return;
    }
    if (!event->text().isEmpty() && Grid()) {
        const QString text = event->text();
        // Read as a whole code point, so a character that takes two UTF-16 units is not split.
        char32_t ch = text.toUcs4().value(0);
        if (g->KeyPress(ch) == 0) {
            event->accept();
            InputDone();
            return;
        }
    }
    // A character nobody used reaches QTreeView, whose AnyKeyPressed trigger opens the cell editor
    // with it. The grid is checked again because the handlers above may have removed it.
    if (Grid()) QTreeView::keyPressEvent(event);
}

void TTreeListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab, Enter and Esc in an editor (written or dropped already) then do on the grid what
    // they do there: Tab moves to the next cell, Enter and Esc go to the grid's key handler.
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    switch (hint) {
    case QAbstractItemDelegate::EditNextItem:
        key = vcl::VK_TAB;
        break;
    case QAbstractItemDelegate::EditPreviousItem:
        key = vcl::VK_TAB;
        modifiers = Qt::ShiftModifier;
        break;
    case QAbstractItemDelegate::SubmitModelCache:
        key = vcl::VK_RETURN;
        break;
    case QAbstractItemDelegate::RevertModelCache:
        key = vcl::VK_ESCAPE;
        break;
    default:
        break;
    }
    // The base class gets no hint, or Qt would move to another cell by itself as well. The editor
    // is closed before the key is sent, since GridKey may open the next one and does so just when
    // none is open. Shift+Tab, for example, arrives as EditPreviousItem and goes out as Tab with
    // Shift.
    QTreeView::closeEditor(editor, key != 0 ? QAbstractItemDelegate::NoHint : hint);
    if (key != 0 && Grid() && closingByCode_ == 0) GridKey(key, modifiers);
}

void TTreeListView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    // Coming back from a cell editor the grid still counts as focused, so entering is not reported
    // twice.
    if (TdxTreeList* g = Grid(); g && !g->GridHasFocus()) {
        g->EnterGrid();
        viewport()->update();
    }
}

void TTreeListView::focusOutEvent(QFocusEvent* event) {
    clickEdit_.stop();
    QTreeView::focusOutEvent(event);
    QWidget* now = QApplication::focusWidget();
    if (now && isAncestorOf(now)) return; // into the cell editor
    if (TdxTreeList* g = Grid(); g && g->GridHasFocus()) {
        g->ExitGrid();
        // The frame around the current cell depends on the grid's focus, so the rows are painted
        // anew.
        viewport()->update();
    }
}

void TTreeListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click of the pair may have started the delayed editor; the double click opens one
    // itself.
    clickEdit_.stop();
    QTreeView::mouseDoubleClickEvent(event);
    if (TdxTreeList* g = Grid()) g->DblClick();
    InputDone();
}

void TTreeListView::contextMenuEvent(QContextMenuEvent* event) {
    TdxTreeList* g = Grid();
    // The grid's own menu is tried first, then the one it has as a general control; without
    // either, QTreeView handles the event.
    auto* menu = g ? dynamic_cast<vcl::TPopupMenuBase*>(g->PopupMenu) : nullptr;
    if (!menu && g) menu = g->vcl::TControl::PopupMenu();
    if (!menu) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    if (tree_) tree_->WatchPopup(menu);
    // Set before the menu opens, so its handlers can tell which control it was opened for.
    menu->SetPopupComponent(g);
    menu->Popup(event->globalPos().x(), event->globalPos().y());
    event->accept();
    InputDone();
}

// ---------------------------------------------------------------------------------------------
// Dragging rows

namespace {

// The keyboard state the module reads during a drop, for the drop's length.
class TDropKeys {
public:
    explicit TDropKeys(Qt::KeyboardModifiers modifiers) {
        if (!vcl::Application) return;
        // The earlier state is kept and put back by the destructor. set_ records that there was an
        // application to read it from, so nothing is restored that was not saved.
        saved_ = vcl::Application->KeyboardState();
        vcl::Application->SetKeyboardState(ToShiftState(modifiers));
        set_ = true;
    }
    ~TDropKeys() {
        if (set_ && vcl::Application) vcl::Application->SetKeyboardState(saved_);
    }
    TDropKeys(const TDropKeys&) = delete;
    TDropKeys& operator=(const TDropKeys&) = delete;

private:
    vcl::TShiftState saved_ = 0;
    bool set_ = false;
};

} // namespace

void TTreeListView::mousePressEvent(QMouseEvent* event) {
    // Another button pressed during a drag is swallowed, so it cannot change the selection under
    // the dragged rows.
    if (dragging_) {
        event->accept();
        return;
    }
    TdxTreeList* g = Grid();
    // This arms a drag without starting one; mouseMoveEvent starts it once the pointer has gone
    // far enough.
    pressed_ = g && event->button() == Qt::LeftButton && g->DragMode == treelist::TDragMode::dmAutomatic &&
               model_->NodeOf(indexAt(event->position().toPoint())) != nullptr;
    pressPos_ = event->position().toPoint();
    clickEdit_.stop();
    const QModelIndex at = indexAt(pressPos_);
    // Must be worked out before QTreeView handles the press, which makes the pressed cell current:
    // asked afterwards, a first click would look like a click on the current cell.
    pressedCurrent_ = event->button() == Qt::LeftButton && at.isValid() && at == currentIndex() &&
                      selectionModel()->isSelected(at);
    QTreeView::mousePressEvent(event);
}

void TTreeListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint local = event->position().toPoint();
    if (pressed_ && !dragging_ &&
        (local - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        TdxTreeList* g = Grid();
        // A drag does not start while a cell is being edited, so the editor keeps its text.
        // Disarming it lets later moves go to QTreeView again.
        if (!g || state() == QAbstractItemView::EditingState) {
            pressed_ = false;
        } else {
            dragging_ = true;
            g->BeginDrag();
        }
    }
    if (!dragging_) {
        // With a drag armed but not begun, moves are kept from QTreeView, which would read them as
        // selecting across rows.
        if (!pressed_) QTreeView::mouseMoveEvent(event);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        // The button went up where this view did not see it (a popup took the mouse).
        pressed_ = false;
        EndDragging(false, QPoint(), event->modifiers());
        event->accept();
        return;
    }
    bool over = false;
    const bool accepted = DragTo(viewport()->mapToGlobal(local), over);
    viewport()->setCursor(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    event->accept();
}

void TTreeListView::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    if (!dragging_) {
        QTreeView::mouseReleaseEvent(event);
        const QModelIndex at = indexAt(event->position().toPoint());
        // The first click on a cell just selects it; a click on the cell that is already current
        // and selected asks for the editor. Waiting for the double-click interval leaves time for
        // a second click to cancel it.
        if (pressedCurrent_ && event->button() == Qt::LeftButton && at.isValid() && at == currentIndex() &&
            state() != QAbstractItemView::EditingState) {
            clickIndex_ = at;
            clickEdit_.start(QApplication::doubleClickInterval());
        }
        pressedCurrent_ = false;
        return;
    }
    pressedCurrent_ = false;
    // The left button drops; letting go of another one ends the drag without a drop.
    EndDragging(event->button() == Qt::LeftButton, viewport()->mapToGlobal(event->position().toPoint()),
                event->modifiers());
    event->accept();
}

// Searches the whole window, so rows can be dragged from one grid to another. The viewport is
// tested and not the view, which leaves out header and scroll bars.
TTreeListView* TTreeListView::ViewAt(const QPoint& global) const {
    for (TTreeListView* view : window()->findChildren<TTreeListView*>()) {
        if (!view->isVisible() || !view->Grid()) continue;
        if (view->viewport()->rect().contains(view->viewport()->mapFromGlobal(global))) return view;
    }
    return nullptr;
}

// Turns a viewport point into the grid's own coordinates. A y of -1 means no row is there, and an
// x left of the viewport becomes 0.
QPoint TTreeListView::GridPointAt(const QPoint& local) {
    TdxTreeList* g = Grid();
    const int x = std::max(0, local.x());
    TdxTreeListNode* node = g ? model_->NodeOf(indexAt(local)) : nullptr;
    if (!node) return {x, -1};
    // The grid counts rows from its top visible row: the row at the top of the viewport.
    if (TdxTreeListNode* top = model_->NodeOf(indexAt(QPoint(0, 0)))) g->SetTopVisibleNode(top);
    const int y = g->NodeTop(node);
    // The middle of the row, wherever in it the pointer is: a top of 40 with a row height of 20
    // gives 50.
    return {x, y < 0 ? -1 : y + std::max(0, g->DefaultRowHeight / 2)};
}

// Reports the pointer to the grid under it and returns whether that grid accepts the rows. A
// change of view sends a leave to the old one before the new one gets its enter; a refused enter
// gets no move in the same call. over tells whether there is a view at all, accepted or not.
bool TTreeListView::DragTo(const QPoint& global, bool& over) {
    TTreeListView* view = ViewAt(global);
    if (view != target_) LeaveTarget();
    over = view != nullptr;
    if (!view) return false;
    const QPoint at = view->GridPointAt(view->viewport()->mapFromGlobal(global));
    TdxTreeList* g = view->Grid();
    if (view != target_) {
        target_ = view;
        if (!g->DragOver(Grid(), at.x(), at.y(), treelist::TDragState::dsDragEnter)) return false;
    }
    return g->DragOver(Grid(), at.x(), at.y(), treelist::TDragState::dsDragMove);
}

void TTreeListView::LeaveTarget() {
    TTreeListView* view = target_;
    // Cleared before the event goes out, so a handler that leads back here finds no target and no
    // second leave is sent.
    target_ = nullptr;
    if (view && view->Grid()) view->Grid()->DragOver(Grid(), -1, -1, treelist::TDragState::dsDragLeave);
}

// Ends a drag by drop or by cancelling. The target is asked once more at the release point and
// gets the drop just if it accepts; otherwise it gets a leave.
void TTreeListView::EndDragging(bool drop, const QPoint& global, Qt::KeyboardModifiers modifiers) {
    dragging_ = false;
    viewport()->unsetCursor();
    setState(QAbstractItemView::NoState);
    bool over = false;
    const bool accepted = drop && DragTo(global, over);
    // Held weakly, because the drop's handler may close the target view before the source hears of
    // the end.
    QPointer<TTreeListView> view = accepted ? target_ : QPointer<TTreeListView>();
    QPoint at(-1, -1);
    if (accepted) {
        at = view->GridPointAt(view->viewport()->mapFromGlobal(global));
        // The modifier keys are in place while DragDrop runs and go back at the end of this block.
        TDropKeys keys(modifiers);
        view->Grid()->DragDrop(Grid(), at.x(), at.y());
    } else {
        LeaveTarget();
    }
    target_ = nullptr;
    // The source grid hears of the end in both cases; a null target with -1, -1 tells it that
    // nothing was dropped.
    if (TdxTreeList* g = Grid()) g->EndDrag(view && view->Grid() ? view->Grid() : nullptr, at.x(), at.y());
    InputDone();
}

// ---------------------------------------------------------------------------------------------
// Delegates

void TCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // Paints in layers: background, grid lines, focus frame, indicator, then check box or text,
    // then what a derived delegate adds. Colours, font and text come from the grid's drawn cell,
    // so custom-draw events decide them.
    TTreeListModel* model = view_.ListModel();
    TdxTreeListNode* node = model->NodeOf(index);
    TdxTreeListColumn* column = model->ColumnOf(index);
    TdxTreeList* grid = model->Grid();
    if (!grid || !node || !column) return;
    const treelist::TCustomDrawCellArgs cell = grid->DrawCell(node, column);
    // The custom draw has painted the whole cell itself. This leaves before save(), so no
    // restore() is owed.
    if (cell.Done) return;
    painter->save();
    const QRect r = option.rect;
    const QColor back = ToQColor(cell.Color);
    if (back.isValid()) painter->fillRect(r, back);
    if (grid->ShowGrid) {
        // The lines along the bottom and the right edge, as a one-pixel pen draws them.
        const QColor line(0xC0, 0xC0, 0xC0);
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
    }
    if (cell.Focused && !grid->HideFocusRect) {
        painter->setPen(QPen(ToQColor(treelist::clBlack), 1, Qt::DotLine));
        // A one-pixel outline reaches one pixel beyond its rectangle's size, so it is drawn a
        // pixel smaller.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    } else if (cell.Focused && grid->GridHasFocus()) {
        // The current cell, framed over whatever colours a custom draw gave its row: the
        // cell the keys edit must show.
        const bool dark = back.isValid() && back.lightness() < 128;
        painter->setPen(QPen(dark ? QColor(Qt::white) : QColor(0x00, 0x55, 0xCC), 2));
        painter->drawRect(r.adjusted(1, 1, -1, -1));
    }
    const int indicator = PaintIndicator(*painter, r, index);
    // A flag shows as a check box in place of its text ("True", "False").
    if (const QVariant state = model->data(index, Qt::CheckStateRole); state.isValid()) {
        PaintCheckBox(*painter, r.adjusted(indicator, 0, 0, 0), state.toInt() == Qt::Checked);
    } else {
        // The first line of the text, laid out once and kept for the next paints.
        TCellTextCache& texts = view_.TextCache();
        painter->setFont(texts.Font(cell.Font));
        painter->setPen(ToQColor(cell.Font.Color));
        // The left inset adds up: 3 plus an indicator of 12 gives 15, and 3 plus an image indent
        // of 18 gives 21. The right side keeps 3.
        texts.Draw(*painter, r.adjusted(3 + indicator + TextIndent(option, cell), 0, -3, 0),
                   ToQtAlignment(cell.Alignment), cell.Font, cell.Text);
    }
    PaintExtra(*painter, option, cell);
    painter->restore();
}

// Returns the width it used so that paint can move the content right, or 0 when nothing is drawn.
// A text 8 wide gives 12. The painter is saved because the bold red font must not reach the cell's
// text.
int TCellDelegate::PaintIndicator(QPainter& p, const QRect& rect, const QModelIndex& index) const {
    if (index.column() != view_.IndicatorColumn()) return 0;
    const QString text = view_.ListModel()->IndicatorText(view_.ListModel()->NodeOf(index));
    if (text.isEmpty()) return 0;
    p.save();
    p.setPen(QColor(0xC0, 0x00, 0x00));
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + 4;
    p.drawText(QRect(rect.left() + 2, rect.top(), width, rect.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
    return width;
}

// Opens the grid's editor first and builds a widget for it afterwards. If the grid refuses, null
// tells Qt that no editor opens.
QWidget* TCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const {
    TTreeListModel* model = view_.ListModel();
    TdxTreeListNode* node = model->NodeOf(index);
    TdxTreeListColumn* column = model->ColumnOf(index);
    if (!model->OpenEditor(node, column)) return nullptr;
    TdxTreeList& grid = *model->Grid();
    // On a wrapper column this is the column that edits this row, and it decides the kind of
    // widget.
    TdxTreeListColumn* editorColumn = grid.EditorColumnFor(node, column);
    QWidget* editor = nullptr;
    // A cell that cannot be changed gets a read-only line, so its text can still be selected and
    // copied.
    if (grid.EditorReadOnly() || !editorColumn) {
        auto* line = new QLineEdit(parent);
        line->setReadOnly(true);
        editor = line;
    } else {
        editor = MakeEditor(parent, *editorColumn);
    }
    editor->setFont(ToQFont(column->Font));
    if (QLineEdit* line = LineOf(editor)) {
        // textEdited reports typing and not setText, so filling the editor does not write back to
        // the grid. Making the line the context ends the connection with the editor.
        QObject::connect(line, &QLineEdit::textEdited, line, [model](const QString& text) {
            if (TdxTreeList* g = model->Grid()) g->SetEditingText(ToStdString(text));
        });
    }
    return editor;
}

QWidget* TCellDelegate::MakeEditor(QWidget* parent, TdxTreeListColumn&) const {
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    return line;
}

void TCellDelegate::setEditorData(QWidget* editor, const QModelIndex&) const {
    TdxTreeList* grid = view_.ListModel()->Grid();
    if (!grid || !grid->Editing()) return;
    // The text comes from the grid's open editor and not from the cell, as the two may already
    // differ.
    const QString text = FromCrLf(grid->EditingText());
    // Setting equal text again would still move the cursor, so it is left out.
    if (EditorText(editor) != text) SetEditorText(editor, text);
}

void TCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    TdxTreeList* grid = view_.ListModel()->Grid();
    if (!grid || !grid->Editing()) return;
    if (grid->EditorReadOnly()) {
        grid->CancelEditor();
        return;
    }
    // The grid's editor is already open on this cell, so setData uses it as it is, hands the text
    // over and closes it. Line ends go back to CR LF, the reverse of what setEditorData did.
    model->setData(index, QString::fromStdString(ToCrLf(EditorText(editor))), Qt::EditRole);
    view_.InputDone();
}

void TCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Closed without a commit (Esc, focus lost to nothing): the grid's editor is dropped.
    if (TdxTreeList* grid = view_.ListModel()->Grid(); grid && grid->Editing()) grid->CancelEditor();
    QStyledItemDelegate::destroyEditor(editor, index);
}

QWidget* TMemoDelegate::MakeEditor(QWidget* parent, TdxTreeListColumn&) const {
    auto* memo = new QPlainTextEdit(parent);
    memo->setFrameShape(QFrame::NoFrame);
    TTreeListModel* model = view_.ListModel();
    // createEditor connects line edits, and a memo has none, so it reports its own changes. The
    // signal carries no text, hence the read from the memo.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, model] {
        if (TdxTreeList* g = model->Grid(); g && g->Editing()) g->SetEditingText(ToCrLf(memo->toPlainText()));
    });
    return memo;
}

// A click or the space bar changes the check in place, without an editor widget. The change goes
// through setData with the check role, which opens and closes the grid's editor, so its editing
// event can still refuse.
bool TCheckDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    const bool click = event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                       option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    const bool space =
        event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    if (!click && !space) return QStyledItemDelegate::editorEvent(event, model, option, index);
    const bool checked = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    view_.InputDone();
    // The event counts as used up, so the view does not go on to open an editor for it.
    return true;
}

void TCellDelegate::PaintCheckBox(QPainter& p, const QRect& rect, bool checked) {
    // At most 13 pixels, with 2 left above and below: a row of 15 gives 11, and one of 4 or less
    // draws nothing.
    const int side = std::min(13, rect.height() - 4);
    if (side <= 0) return;
    const QRect box(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2, side,
                    side);
    p.fillRect(box, Qt::white);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (checked) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(box.left() + 3, box.center().y(), box.center().x() - 1, box.bottom() - 3);
        p.drawLine(box.center().x() - 1, box.bottom() - 3, box.right() - 2, box.top() + 3);
    }
}

namespace {

// A text with buttons to its right; the text is the child named "text".
QWidget* TextWithButtons(QWidget* parent, int buttons, const QString& glyph,
                         const std::function<void(int)>& onClick) {
    auto* box = new QWidget(parent);
    // Without a filled background the cell's painted text would show between the parts.
    box->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new QLineEdit(box);
    // LineOf finds the text part by this name; under another name the text would be neither filled
    // nor written.
    line->setObjectName(QStringLiteral("text"));
    line->setFrame(false);
    layout->addWidget(line);
    for (int i = 0; i < buttons; ++i) {
        auto* b = new QToolButton(box);
        b->setText(glyph);
        b->setObjectName(QStringLiteral("button%1").arg(i));
        // The handler gets the button's position from the left, counted from 0.
        QObject::connect(b, &QToolButton::clicked, b, [onClick, i] { onClick(i); });
        layout->addWidget(b);
    }
    // Qt gives the focus to the editor widget itself, here the box; the proxy passes it on to the
    // text.
    box->setFocusProxy(line);
    return box;
}

} // namespace

QWidget* TButtonDelegate::MakeEditor(QWidget* parent, TdxTreeListColumn& column) const {
    auto* buttons = dynamic_cast<treelist::TdxTreeListButtonColumn*>(&column);
    // A column of another class gives no buttons, which leaves a plain text editor.
    const int count = buttons ? static_cast<int>(buttons->Buttons.size()) : 0;
    TTreeListModel* model = view_.ListModel();
    TTreeListView* view = &view_;
    QWidget* editor = TextWithButtons(parent, count, QStringLiteral("…"), [model, view](int i) {
        TdxTreeList* g = model->Grid();
        if (!g || !g->Editing()) return;
        g->ClickEditorButton(i);
        view->InputDone();
    });
    // The handler of a button may change the editor's text: show it.
    QLineEdit* line = LineOf(editor);
    // Connected after the handler above, and Qt calls slots in the order of connection, so the
    // text is read when the button's handler is done.
    for (QToolButton* b : editor->findChildren<QToolButton*>())
        QObject::connect(b, &QToolButton::clicked, line, [model, line] {
            if (TdxTreeList* g = model->Grid(); g && g->Editing()) line->setText(FromCrLf(g->EditingText()));
        });
    return editor;
}

QWidget* TPopupDelegate::MakeEditor(QWidget* parent, TdxTreeListColumn& column) const {
    auto* popupColumn = dynamic_cast<treelist::TdxTreeListPopupColumn*>(&column);
    TTreeListModel* model = view_.ListModel();
    TTreeListView* view = &view_;
    // The button's own callback stays empty, because the real handler below needs the finished
    // editor and its line.
    QWidget* editor = TextWithButtons(parent, 1, QStringLiteral("▼"), [](int) {});
    QLineEdit* line = LineOf(editor);
    QToolButton* drop = editor->findChild<QToolButton*>();
    QObject::connect(drop, &QToolButton::clicked, editor, [model, view, line, popupColumn, editor] {
        TdxTreeList* g = model->Grid();
        // The grid is asked before anything is shown; a refused drop-down ends here.
        if (!g || !g->Editing() || !g->DropDownEditor()) return;
        vcl::TWinControl* control = popupColumn ? popupColumn->PopupControl : nullptr;
        // With no control to show, the drop-down closes at once with the current text, so the
        // closing event still runs and may supply a new text.
        if (!control) {
            g->CloseUpEditor(g->EditingText(), true);
            line->setText(FromCrLf(g->EditingText()));
            return;
        }
        // The popup control is shown by a peer tree of its own inside a popup frame; closing
        // the frame closes the drop-down with the editor's text, which OnCloseUp may change.
        auto* frame = new QFrame(editor, Qt::Popup);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setFrameShape(QFrame::Box);
        // Shared so that the handler below can hold it: its copy is the last one and keeps the
        // popup's peers alive while the frame is open.
        auto tree = std::make_shared<TPeerTree>(*control, frame);
        // A width of 0 follows the editor, and the minimum applies afterwards: an editor of 120
        // with a minimum of 150 gives 150.
        const int w = popupColumn->PopupWidth > 0 ? popupColumn->PopupWidth : editor->width();
        frame->resize(std::max(w, popupColumn->PopupMinWidth),
                      std::max(popupColumn->PopupHeight, popupColumn->PopupMinHeight));
        control->SetBounds(0, 0, frame->width(), frame->height());
        QObject::connect(frame, &QObject::destroyed, line, [tree, model, line]() mutable {
            // The popup's peers go before the grid's closing event runs. That event may change the
            // text, so the line is filled from the grid again.
            tree.reset();
            TdxTreeList* grid = model->Grid();
            if (!grid || !grid->Editing()) return;
            grid->CloseUpEditor(grid->EditingText(), true);
            line->setText(FromCrLf(grid->EditingText()));
        });
        frame->move(editor->mapToGlobal(QPoint(0, editor->height())));
        frame->show();
        view->InputDone();
    });
    return editor;
}

QWidget* TPickDelegate::MakeEditor(QWidget* parent, TdxTreeListColumn& column) const {
    auto* pick = dynamic_cast<treelist::TdxTreeListPickColumn*>(&column);
    auto* combo = new QComboBox(parent);
    // A column that is not a pick column gets an editable box without items.
    combo->setEditable(!pick || !pick->DropDownListStyle);
    if (pick) {
        for (int i = 0; i < pick->Items.Count(); ++i)
            combo->addItem(ToQString(pick->Items[i]));
        combo->setMaxVisibleItems(std::max(1, pick->DropDownRows));
    }
    TTreeListModel* model = view_.ListModel();
    // activated comes from a choice of the user and not from setCurrentIndex, so the correction
    // below does not start this again. The grid sees the choice as a drop-down opened and closed,
    // and the closing event may replace the text.
    QObject::connect(combo, &QComboBox::activated, combo, [model, combo](int i) {
        TdxTreeList* g = model->Grid();
        if (!g || !g->Editing()) return;
        g->DropDownEditor();
        g->CloseUpEditor(ToStdString(combo->itemText(i)), true);
        const QString now = FromCrLf(g->EditingText());
        if (combo->currentText() != now) {
            const int found = combo->findText(now);
            if (found >= 0)
                combo->setCurrentIndex(found);
            else if (combo->isEditable())
                combo->setEditText(now);
        }
    });
    if (combo->isEditable()) {
        // Typed text goes to the grid as it changes, so its editor is current even if no list item
        // is picked.
        QObject::connect(combo, &QComboBox::editTextChanged, combo, [model](const QString& text) {
            if (TdxTreeList* g = model->Grid(); g && g->Editing()) g->SetEditingText(ToStdString(text));
        });
    }
    return combo;
}

QWidget* TImageDelegate::MakeEditor(QWidget* parent, TdxTreeListColumn& column) const {
    auto* image = dynamic_cast<treelist::TdxTreeListImageColumn*>(&column);
    auto* combo = new QComboBox(parent);
    if (image) {
        for (int i = 0; i < image->Values.Count(); ++i) {
            const std::string description =
                i < image->Descriptions.Count() ? image->Descriptions[i] : std::string();
            const QString value = ToQString(image->Values[i]);
            const QPixmap picture = ColumnImage(image->ImageIndexOf(image->Values[i]), 16);
            // The value travels as item data behind the caption, where EditorText and the handler
            // below pick it up.
            combo->addItem(QIcon(picture), description.empty() ? value : ToQString(description), value);
        }
    }
    TTreeListModel* model = view_.ListModel();
    QObject::connect(combo, &QComboBox::activated, combo, [model, combo](int i) {
        if (TdxTreeList* g = model->Grid(); g && g->Editing())
            g->SetEditingText(ToStdString(combo->itemData(i).toString()));
    });
    return combo;
}

// Goes by the row's stored text, not the drawn one, so a custom draw that changes the text keeps
// the picture. It gives -1 for another kind of column or when there is no row.
int TImageDelegate::ImageIndexOf(const treelist::TCustomDrawCellArgs& cell) {
    auto* image = dynamic_cast<treelist::TdxTreeListImageColumn*>(cell.Column);
    if (!image || !cell.Node) return -1;
    return image->ImageIndexOf(cell.Node->Strings(image->Index()));
}

// At most 16 pixels, with 2 left above and below: a row of 18 gives 14, and a very low one gives
// 0, not a negative side.
int TImageDelegate::ImageSide(const QStyleOptionViewItem& option) {
    return std::max(0, std::min(16, option.rect.height() - 4));
}

// The text starts after the picture plus a gap of 2, so a picture of 16 indents by 18; without one
// the text stays at the left.
int TImageDelegate::TextIndent(const QStyleOptionViewItem& option,
                               const treelist::TCustomDrawCellArgs& cell) const {
    return ImageIndexOf(cell) >= 0 ? ImageSide(option) + 2 : 0;
}

void TImageDelegate::PaintExtra(QPainter& p, const QStyleOptionViewItem& option,
                                const treelist::TCustomDrawCellArgs& cell) const {
    const int index = ImageIndexOf(cell);
    const int side = ImageSide(option);
    if (index < 0 || side <= 0) return;
    const QPixmap image = ColumnImage(index, side);
    p.drawPixmap(option.rect.left() + 2, option.rect.top() + (option.rect.height() - side) / 2, image);
}

QWidget* TWrapperDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    // Just the making of the widget is passed on. Filling, writing and closing stay with the
    // inherited methods, which go by the widget's type and so fit what the other delegate made.
    return For(index)->createEditor(parent, option, index);
}

bool TWrapperDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    TCellDelegate* target = For(index);
    // Passing the event to itself would never end.
    if (target == this) return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Called through the base class because editorEvent is public there and protected in
    // QStyledItemDelegate.
    return static_cast<QAbstractItemDelegate*>(target)->editorEvent(event, model, option, index);
}

// Finds the delegate for one row of a wrapper column, since rows of the same column may be edited
// by different kinds. No target, or another wrapper, gives the plain delegate, so the forwarding
// stops after one step.
TCellDelegate* TWrapperDelegate::For(const QModelIndex& index) const {
    TTreeListModel* model = view_.ListModel();
    TdxTreeList* grid = model->Grid();
    TdxTreeListColumn* column = model->ColumnOf(index);
    TdxTreeListColumn* target =
        grid && column ? grid->EditorColumnFor(model->NodeOf(index), column) : nullptr;
    if (!target || target->Kind() == TColumnKind::Wrapper) return view_.DelegateFor(TColumnKind::Plain);
    return view_.DelegateFor(target->Kind());
}

// ---------------------------------------------------------------------------------------------
// The grid's peer

namespace {

// Ties the grid's view to the general peer handling: it creates the view, attaches it as the
// peer's widget and extends the base class's repaint and look updates to the rows.
class TGridPeer : public TControlPeer {
public:
    TGridPeer(TPeerTree& tree, TdxTreeList& model, QWidget* parent) : TControlPeer(tree, model) {
        view_ = new TTreeListView(model, &tree, parent);
        view_->setObjectName(ToQString(model.Name));
        Attach(view_);
    }

    // A repaint the module asks for (a bookmark set, say) reaches the rows, not only the frame.
    void Changed(std::string_view what) override {
        TControlPeer::Changed(what);
        if (what == "Paint") view_->viewport()->update();
    }

protected:
    void SyncLook() override {
        TControlPeer::SyncLook();
        // Runs after the base class, so the grid's own font is the one that stays. The grid is
        // reached through the view, which gives null once it is gone.
        if (TdxTreeList* g = view_->Grid()) view_->setFont(ToQFont(g->Font));
    }

private:
    TTreeListView* view_;
};

} // namespace

// Answers null for a control that is not a tree-list grid, which tells the caller that no peer was
// made.
std::unique_ptr<TControlPeer> MakeGridPeer(TPeerTree& tree, vcl::TControl& m, QWidget* parent) {
    if (auto* grid = dynamic_cast<TdxTreeList*>(&m)) return std::make_unique<TGridPeer>(tree, *grid, parent);
    return nullptr;
}

} // namespace qtui
