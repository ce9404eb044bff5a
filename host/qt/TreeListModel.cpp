/*
 * Adapts a tree-list grid to Qt's item-model interface. Reads go from an index through NodeOf and
 * ColumnOf to the grid's own row and column objects; edits go the other way, from setData through
 * OpenEditor into the grid's editor. Three pieces of state keep both sides in step: hidden_ masks
 * a row the grid already holds but Qt has not been told of, busy_ counts signal pairs in progress,
 * and updating_ with resetting_ and changed_ gathers what happens inside a grid update. The "about
 * to" callbacks open a Qt notification that their counterparts close, so they must arrive in
 * pairs.
 */
#include "qt/TreeListModel.h"

#include "qt/QtConvert.h"

#include <vector>

namespace qtui {

using treelist::TdxTreeList;
using treelist::TdxTreeListColumn;
using treelist::TdxTreeListNode;

namespace {

// Above this many touched rows an update is shown as one layout change instead of one
// data change per row.
constexpr std::size_t kRowChangeLimit = 256;

// Holds a counter raised for one scope, so that an early exit cannot leave it up. Copying is
// deleted because a second destructor would lower the counter twice.
class TBusy {
public:
    explicit TBusy(int& depth) : depth_(depth) { ++depth_; }
    ~TBusy() { --depth_; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    int& depth_;
};

} // namespace

TTreeListModel::TTreeListModel(TdxTreeList& grid, QObject* parent)
    : QAbstractItemModel(parent), grid_(&grid), columns_(grid.ColumnCount()) {
    grid.AddObserver(this);
}

TTreeListModel::~TTreeListModel() {
    // Detached sets grid_ to null when the grid goes first, so a grid that is gone is not called
    // here.
    if (grid_) grid_->RemoveObserver(this);
}

TdxTreeListNode* TTreeListModel::NodeOf(const QModelIndex& index) const {
    // An index of another model carries a foreign internal pointer, so the model is compared
    // before the cast below.
    if (!grid_ || !index.isValid() || index.model() != this) return nullptr;
    return static_cast<TdxTreeListNode*>(index.internalPointer());
}

TdxTreeListColumn* TTreeListModel::ColumnOf(const QModelIndex& index) const {
    // The bound is columns_, not the grid's own count: a column the grid has but Qt has not been
    // told of stays out of reach.
    if (!grid_ || !index.isValid() || index.column() < 0 || index.column() >= columns_) return nullptr;
    return grid_->Columns(index.column());
}

// Turns a grid index into a model row by closing the gap of the hidden sibling. With the hidden
// row at 2, grid indexes 0, 1 and 3 become rows 0, 1 and 2. The node must not be null.
int TTreeListModel::RowOf(const TdxTreeListNode* node) const {
    int row = node->Index();
    if (hidden_ && hidden_->Parent() == node->Parent() && hidden_->Index() < row) --row;
    return row;
}

// The inverse of NodeOf. A null node gives the invalid index, which is also how parent() answers
// the root for a top-level row.
QModelIndex TTreeListModel::IndexOf(const TdxTreeListNode* node, int column) const {
    if (!grid_ || !node || node == hidden_ || node->Owner() != grid_ || column < 0 || column >= columns_)
        return {};
    return createIndex(RowOf(node), column, const_cast<TdxTreeListNode*>(node));
}

QModelIndex TTreeListModel::index(int row, int column, const QModelIndex& parent) const {
    if (!grid_ || row < 0 || column < 0 || column >= columns_) return {};
    // Children hang under column 0 alone, as is usual for Qt tree models; rowCount keeps the same
    // rule.
    if (parent.isValid() && parent.column() != 0) return {};
    const TdxTreeListNode* p = NodeOf(parent);
    if (parent.isValid() && !p) return {};
    const int count = rowCount(parent);
    if (row >= count) return {};
    int actual = row;
    // The inverse of RowOf. With four grid rows and the hidden one at 2, rowCount is 3; row 1
    // stays 1 and row 2 becomes grid index 3, so the result stays inside the grid's list.
    if (hidden_ && hidden_->Parent() == p && row >= hidden_->Index()) ++actual;
    TdxTreeListNode* node = p ? p->Items(actual) : grid_->Items(actual);
    return createIndex(row, column, node);
}

QModelIndex TTreeListModel::parent(const QModelIndex& child) const {
    const TdxTreeListNode* node = NodeOf(child);
    if (!node) return {};
    return IndexOf(node->Parent(), 0);
}

int TTreeListModel::rowCount(const QModelIndex& parent) const {
    if (!grid_) return 0;
    if (parent.isValid() && parent.column() != 0) return 0;
    const TdxTreeListNode* p = NodeOf(parent);
    if (parent.isValid() && !p) return 0;
    int count = p ? p->Count() : grid_->Count();
    // Until an insertion is announced, Qt must still see the old count.
    if (hidden_ && hidden_->Parent() == p) --count;
    return count;
}

int TTreeListModel::columnCount(const QModelIndex&) const {
    return grid_ ? columns_ : 0;
}

bool TTreeListModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TTreeListModel::data(const QModelIndex& index, int role) const {
    TdxTreeListNode* node = NodeOf(index);
    TdxTreeListColumn* column = ColumnOf(index);
    if (!node || !column) return {};
    // The first group is answered from the row itself and unknown roles leave here, so the
    // custom-draw events below run just for the roles that need the painted look. EditRole takes
    // the stored text, not what a custom draw made of it.
    switch (role) {
    case Qt::EditRole:
        return ToQString(node->Strings(column->Index()));
    case Qt::CheckStateRole:
        return CheckStateOf(node, column);
    case IndicatorRole:
        return IndicatorText(node);
    case Qt::DisplayRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
    case Qt::TextAlignmentRole:
        break;
    default:
        return {};
    }
    // The cell as the grid paints it, after its custom-draw events.
    const treelist::TCustomDrawCellArgs cell = grid_->DrawCell(node, column);
    switch (role) {
    case Qt::DisplayRole:
        return ToQString(cell.Text);
    case Qt::BackgroundRole:
        return ToQColor(cell.Color);
    case Qt::ForegroundRole:
        return ToQColor(cell.Font.Color);
    case Qt::FontRole:
        return ToQFont(cell.Font);
    case Qt::TextAlignmentRole:
        return static_cast<int>(ToQtAlignment(cell.Alignment));
    default:
        break;
    }
    return {};
}

QString TTreeListModel::IndicatorText(TdxTreeListNode* node) const {
    if (!grid_ || !node || node->Owner() != grid_) return {};
    std::string text;
    // The handler fills text in place. If it stays empty, the delegate paints no indicator and
    // reserves no room.
    grid_->OnGetIndicatorText(grid_, node, text);
    return ToQString(text);
}

QVariant TTreeListModel::CheckStateOf(TdxTreeListNode* node, TdxTreeListColumn* column) const {
    // A check column, or a wrapper showing one on this row, shows a check box; so does a
    // wrapper holding a flag on a row where nothing edits it (shown, not changeable).
    const treelist::TColumnKind kind = column->Kind();
    if (kind != treelist::TColumnKind::Check && kind != treelist::TColumnKind::Wrapper) return {};
    const rtl::Variant& value = node->Values(column->Index());
    // For a wrapper the row decides which column edits it, so the check column is asked for per
    // row. Text other than ValueChecked counts as unchecked.
    if (auto* check = dynamic_cast<treelist::TdxTreeListCheckColumn*>(grid_->EditorColumnFor(node, column)))
        return value.AsString() == check->ValueChecked ? Qt::Checked : Qt::Unchecked;
    if (value.IsBool()) return value.AsBool() ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool TTreeListModel::OpenEditor(TdxTreeListNode* node, TdxTreeListColumn* column) {
    if (!grid_ || !node || !column || node->Owner() != grid_) return false;
    if (grid_->Editing() && grid_->EditingNode() == node && grid_->EditingColumn() == column) return true;
    // An editor open on another cell is closed first, which writes its text before the focus
    // moves.
    if (grid_->Editing()) grid_->CloseEditor();
    // Focusing can run handlers that remove the row or the grid. The reference and grid_ are
    // therefore tested before node is used again.
    treelist::TNodeRef ref(node);
    if (grid_->FocusedNode() != node && !grid_->SetFocusedNode(node)) return false;
    if (!ref || !grid_) return false;
    if (grid_->FocusedColumn() != column) grid_->SetFocusedColumn(column);
    // A handler may have sent the focus elsewhere; the editor would then open on the wrong cell.
    if (grid_->FocusedNode() != node || grid_->FocusedColumn() != column) return false;
    return grid_->ShowEditor() && grid_->EditingNode() == node;
}

bool TTreeListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TdxTreeListNode* node = NodeOf(index);
    TdxTreeListColumn* column = ColumnOf(index);
    // Writing while a change is being reported would alter the grid between a begin signal and its
    // end.
    if (!node || !column || Busy()) return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
    if (!OpenEditor(node, column)) return false;
    TdxTreeList& grid = *grid_;
    if (role == Qt::CheckStateRole) {
        auto* check = dynamic_cast<treelist::TdxTreeListCheckColumn*>(
            grid.EditorColumnFor(grid.EditingNode(), grid.EditingColumn()));
        // Each refusal after OpenEditor cancels the editor, so the grid is not left editing a cell
        // nobody shows.
        if (!check || grid.EditorReadOnly()) {
            grid.CancelEditor();
            return false;
        }
        const bool want = value.toInt() == Qt::Checked;
        // Toggles just when the state differs. With the text equal to ValueChecked, asking for
        // checked does nothing and asking for unchecked toggles.
        if ((grid.EditingText() == check->ValueChecked) != want) grid.ToggleEditorCheck();
    } else if (!grid.SetEditingText(ToStdString(value.toString()))) {
        grid.CancelEditor();
        return false;
    }
    grid.CloseEditor();
    return true;
}

Qt::ItemFlags TTreeListModel::flags(const QModelIndex& index) const {
    if (!NodeOf(index)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Whether a cell may be edited is the editing event's to say, when the editor opens.
    if (grid_->Enabled()) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TTreeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!grid_ || orientation != Qt::Horizontal || section < 0 || section >= columns_) return {};
    TdxTreeListColumn* column = grid_->Columns(section);
    switch (role) {
    case Qt::DisplayRole:
        return ToQString(column->Caption());
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignCenter);
    default:
        break;
    }
    return {};
}

// ---------------------------------------------------------------- notifications

void TTreeListModel::Settled(bool reset) {
    // Silent while a change is open, so callers lower busy_ or clear updating_ before they call
    // this.
    if (OnSettled && !Busy()) OnSettled(reset);
}

// Opens one reset for the whole update, however many rows come and go. It runs before a removal
// takes place, and it drops the touched rows because the reset covers them and their pointers may
// soon be stale.
void TTreeListModel::StartReset() {
    if (resetting_) return;
    resetting_ = true;
    changed_.clear();
    beginResetModel();
}

void TTreeListModel::UpdateBegun(TdxTreeList&) {
    updating_ = true;
    resetting_ = false;
    changed_.clear();
}

void TTreeListModel::UpdateEnded(TdxTreeList&) {
    // Cleared first: Busy() would otherwise still hold and Settled below would say nothing.
    updating_ = false;
    const bool reset = resetting_;
    if (resetting_) {
        resetting_ = false;
        endResetModel();
    } else if (changed_.size() > kRowChangeLimit) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    } else {
        for (TdxTreeListNode* node : changed_)
            RowChanged(node);
    }
    // Rows opened, closed or selected inside the update: the view takes their state.
    const bool many = changed_.size() > kRowChangeLimit;
    // Copied and cleared before the callbacks run, since a handler may change the grid and refill
    // changed_. With 256 touched rows each gets its own signal; with 257 there is one layout
    // change and the view is told to take all row state again.
    const std::vector<TdxTreeListNode*> touched(changed_.begin(), changed_.end());
    changed_.clear();
    Settled(reset || many);
    if (!reset && !many && OnNodeState && !Busy())
        for (TdxTreeListNode* node : touched)
            if (grid_ && node->Owner() == grid_) OnNodeState(node);
}

// The grid reports an insertion after the fact, while Qt wants to hear of it before. Hiding the
// row bridges this: inserting at 1 among three rows, Qt counts 3 during beginInsertRows and 4 at
// endInsertRows.
void TTreeListModel::NodeInserted(TdxTreeList&, TdxTreeListNode& node) {
    if (updating_) {
        // The row is already in place: keep it out of sight until the reset has begun.
        hidden_ = &node;
        StartReset();
        hidden_ = nullptr;
        return;
    }
    const QModelIndex parent = IndexOf(node.Parent(), 0);
    const int row = node.Index();
    {
        TBusy busy(busy_);
        hidden_ = &node;
        beginInsertRows(parent, row, row);
        hidden_ = nullptr;
        endInsertRows();
    }
    Settled(false);
}

void TTreeListModel::NodeAboutToBeRemoved(TdxTreeList&, TdxTreeListNode& node) {
    if (updating_) {
        StartReset();
        return;
    }
    // Stays raised until NodeRemoved, which also ends the row removal begun here.
    ++busy_;
    beginRemoveRows(IndexOf(node.Parent(), 0), RowOf(&node), RowOf(&node));
}

void TTreeListModel::NodeRemoved(TdxTreeList&, TdxTreeListNode*, int) {
    // Inside an update the reset is already open, and UpdateEnded closes it.
    if (updating_) return;
    endRemoveRows();
    --busy_;
    Settled(false);
}

void TTreeListModel::NodeAboutToBeMoved(TdxTreeList&, TdxTreeListNode&) {
    if (updating_) {
        StartReset();
        return;
    }
    ++busy_;
    emit layoutAboutToBeChanged();
    // Taken after the signal, so indexes that views made persistent in answer to it are included.
    moving_ = persistentIndexList();
}

void TTreeListModel::NodeMoved(TdxTreeList&, TdxTreeListNode&) {
    if (updating_) return;
    QModelIndexList to;
    to.reserve(moving_.size());
    // The old indexes still carry their row objects, so each is rebuilt from the object's new
    // place: a row moved from 1 to 3 keeps its pointer and gets row 3.
    for (const QModelIndex& from : moving_)
        to.append(IndexOf(NodeOf(from), from.column()));
    changePersistentIndexList(moving_, to);
    moving_.clear();
    emit layoutChanged();
    --busy_;
    Settled(false);
}

void TTreeListModel::AboutToClear(TdxTreeList&) {
    if (updating_) {
        StartReset();
        return;
    }
    ++busy_;
    beginResetModel();
}

void TTreeListModel::Cleared(TdxTreeList&) {
    if (updating_) return;
    endResetModel();
    --busy_;
    Settled(true);
}

void TTreeListModel::RowChanged(TdxTreeListNode* node) {
    const QModelIndex first = IndexOf(node, 0);
    if (!first.isValid() || columns_ == 0) return;
    emit dataChanged(first, first.siblingAtColumn(columns_ - 1));
}

void TTreeListModel::ValueChanged(TdxTreeList&, TdxTreeListNode& node, int column) {
    if (updating_) {
        // The row is noted without its column. Once a reset is pending nothing is noted, as the
        // reset shows the row anyway.
        if (!resetting_) changed_.insert(&node);
        return;
    }
    const QModelIndex cell = IndexOf(&node, column);
    if (cell.isValid()) emit dataChanged(cell, cell);
}

void TTreeListModel::NodeStateChanged(TdxTreeList&, TdxTreeListNode& node) {
    if (updating_) {
        if (!resetting_) changed_.insert(&node);
        return;
    }
    RowChanged(&node); // the selection colours of its cells
    if (OnNodeState && !Busy()) OnNodeState(&node);
}

void TTreeListModel::FocusChanged(TdxTreeList&) {
    if (OnFocus && !Busy()) OnFocus();
}

void TTreeListModel::EditorChanged(TdxTreeList&) {
    if (OnEditor) OnEditor();
}

void TTreeListModel::ColumnsChanged(TdxTreeList& grid) {
    const int count = grid.ColumnCount();
    if (count > columns_) {
        // No insertion may be announced between the begin and end of a reset, so there just the
        // number changes. Otherwise going from 3 to 5 columns announces sections 3 to 4.
        if (resetting_) {
            columns_ = count;
        } else {
            TBusy busy(busy_);
            beginInsertColumns({}, columns_, count - 1);
            columns_ = count;
            endInsertColumns();
        }
    }
    if (columns_ > 0) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    if (OnColumns) OnColumns();
}

void TTreeListModel::Detached(TdxTreeList&) {
    // A reset opened inside an update is reused, not nested. The grid is let go between begin and
    // end, so Qt finds an empty model when the reset ends.
    if (!resetting_) beginResetModel();
    grid_ = nullptr;
    columns_ = 0;
    resetting_ = false;
    updating_ = false;
    changed_.clear();
    endResetModel();
}

} // namespace qtui
