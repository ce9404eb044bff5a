#pragma once
// TBqEditMan: the formula bar above the bill grid. It shows the current cell of the focused
// row in its edit box and, where the cell may be edited from the bar, writes the typed value
// into the row's cell and fires OnChanged so that the window commits the row's edit as a typed
// one. The row is held weakly: once it is gone the bar shows and writes nothing.
#include "rtl/Event.h"
#include "treelist/DxTreeListNode.h"
#include "vcl/Keyboard.h"

#include <cstdint>
#include <string>

namespace vcl {
class TEdit;
class TControl;
class TComponent;
} // namespace vcl

namespace quantor {

class TBqEditMan {
public:
    TBqEditMan() = default;
    TBqEditMan(const TBqEditMan&) = delete;
    TBqEditMan& operator=(const TBqEditMan&) = delete;

    vcl::TEdit* EditControl() const { return edit_; }
    // Binds the edit box and takes over its exit, key-down and change events.
    void SetEditControl(vcl::TEdit* Edit);
    // Bind the buttons; their clicks apply and cancel.
    void SetApplyButton(vcl::TControl* Button);
    void SetCancelButton(vcl::TControl* Button);

    // The cell the bar shows: the row (held weakly) and the column's absolute index. Setting
    // the row or the column alone refreshes without committing; SetEditCell first commits a
    // pending edit into the old cell.
    void SetEditNode(treelist::TdxTreeListNode* Row);
    void SetEditColumn(int Column);
    void SetEditCell(treelist::TdxTreeListNode* Row, int Column);
    treelist::TdxTreeListNode* EditNode() const { return row_.Get(); }
    int EditColumn() const { return column_; }
    bool Modified() const { return modified_; }

    void RefreshEditor();
    // Writes the text into the cell when it differs from the cell's value, then OnChanged.
    void CommitEdit();
    void CancelEdit();
    void ApplyClick(vcl::TComponent* Sender);
    void CancelClick(vcl::TComponent* Sender);

    vcl::TControl* ApplyButton = nullptr;  // not owned
    vcl::TControl* CancelButton = nullptr; // not owned
    std::uint8_t TenderState = 0;
    // Fired after a value was written into the row's cell.
    rtl::TEvent<TBqEditMan*> OnChanged;

private:
    void EditExit(vcl::TComponent* Sender);
    void EditKeyDown(vcl::TComponent* Sender, vcl::TKey& Key, vcl::TShiftState Shift);
    void EditChange(vcl::TComponent* Sender);
    void SetButtons(bool Enabled);

    vcl::TEdit* edit_ = nullptr;
    treelist::TNodeRef row_;
    int column_ = 0;
    bool updating_ = false;
    bool modified_ = false;
};

// What the bar shows for a cell of a row and whether it may be edited there (before the bid
// rule), by the kind K, the read-only flag RO and the direct-entry flag DF of the row.
struct TBarCell {
    std::string Text;
    bool Editable = false;
};
TBarCell BarCellOf(int Column, int Kind, bool ReadOnly, bool Direct, const std::string& CellText);

} // namespace quantor
