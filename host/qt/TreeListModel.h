#pragma once
// A Qt item model over a tree-list grid. Values are read from the grid's rows on demand (the
// row objects are the indexes' internal pointers); the grid's change notifications become Qt's
// insert, remove, move, reset and data-changed signals. Changes made between the grid's
// outermost BeginUpdate and EndUpdate are shown at the EndUpdate: as one model reset when rows
// were inserted, removed, moved or cleared, otherwise as data changes of the touched rows.
//
// Editing through setData runs the grid's own protocol: the row and column are focused, the
// editing event is asked (ShowEditor), the text goes through the editor and CloseEditor writes
// the cell and fires the edited event. An editor already open on that cell is used as it is.
#include "treelist/DxTreeList.h"

#include <QAbstractItemModel>

#include <functional>
#include <unordered_set>

namespace qtui {

class TTreeListModel : public QAbstractItemModel, private treelist::ITreeListObserver {
public:
    // The model watches the grid until either goes; a grid destroyed first leaves an empty model.
    explicit TTreeListModel(treelist::TdxTreeList& grid, QObject* parent = nullptr);
    ~TTreeListModel() override;

    treelist::TdxTreeList* Grid() const { return grid_; }
    // The row of an index (nullptr for the root or an invalid index) and the index of a row.
    treelist::TdxTreeListNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const treelist::TdxTreeListNode* node, int column = 0) const;
    treelist::TdxTreeListColumn* ColumnOf(const QModelIndex& index) const;
    // True while a change is being reported (between a begin and its end signal) or the grid's
    // update is open: views must not write back into the grid meanwhile.
    bool Busy() const { return busy_ > 0 || updating_; }

    // The text of a row's indicator (a bookmark's glyph, say), as the grid's OnGetIndicatorText
    // gives it; every cell of the row answers it under this role, the view shows it once.
    static constexpr int IndicatorRole = Qt::UserRole + 1;
    QString IndicatorText(treelist::TdxTreeListNode* node) const;

    // Called once the model matches the grid again after a structural change or an update;
    // `reset` says the view lost its row state (expansion, selection) and must take it from
    // the grid again.
    std::function<void(bool reset)> OnSettled;
    // Called for row state (expanded, selected) and focus changes reported outside an update.
    std::function<void(treelist::TdxTreeListNode*)> OnNodeState;
    std::function<void()> OnFocus;
    std::function<void()> OnEditor;
    std::function<void()> OnColumns;

    // Opens the grid's editor on a cell: focuses row and column, asks the editing event.
    // False when refused; true also when the editor already was open on that cell.
    bool OpenEditor(treelist::TdxTreeListNode* node, treelist::TdxTreeListColumn* column);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // ITreeListObserver
    void UpdateBegun(treelist::TdxTreeList&) override;
    void UpdateEnded(treelist::TdxTreeList&) override;
    void NodeInserted(treelist::TdxTreeList&, treelist::TdxTreeListNode& node) override;
    void NodeAboutToBeRemoved(treelist::TdxTreeList&, treelist::TdxTreeListNode& node) override;
    void NodeRemoved(treelist::TdxTreeList&, treelist::TdxTreeListNode* parent, int index) override;
    void NodeAboutToBeMoved(treelist::TdxTreeList&, treelist::TdxTreeListNode& node) override;
    void NodeMoved(treelist::TdxTreeList&, treelist::TdxTreeListNode& node) override;
    void AboutToClear(treelist::TdxTreeList&) override;
    void Cleared(treelist::TdxTreeList&) override;
    void ValueChanged(treelist::TdxTreeList&, treelist::TdxTreeListNode& node, int column) override;
    void NodeStateChanged(treelist::TdxTreeList&, treelist::TdxTreeListNode& node) override;
    void FocusChanged(treelist::TdxTreeList&) override;
    void EditorChanged(treelist::TdxTreeList&) override;
    void ColumnsChanged(treelist::TdxTreeList&) override;
    void Detached(treelist::TdxTreeList&) override;

    // Qt::Checked or Qt::Unchecked for a cell shown as a check box, nothing for other cells.
    QVariant CheckStateOf(treelist::TdxTreeListNode* node, treelist::TdxTreeListColumn* column) const;
    // Row of a node among its siblings as the model shows it (a row being announced is hidden).
    int RowOf(const treelist::TdxTreeListNode* node) const;
    void StartReset();
    void RowChanged(treelist::TdxTreeListNode* node);
    void Settled(bool reset);

    treelist::TdxTreeList* grid_;
    int columns_ = 0;                                   // columns announced to Qt
    const treelist::TdxTreeListNode* hidden_ = nullptr; // inserted, not yet announced
    int busy_ = 0;
    bool updating_ = false;
    bool resetting_ = false;
    std::unordered_set<treelist::TdxTreeListNode*> changed_; // rows touched inside an update
    QModelIndexList moving_;
};

} // namespace qtui
