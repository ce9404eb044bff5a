#pragma once
// TBqEditMan: the formula bar above the bill grid. It holds the bar's edit box and its apply and
// cancel buttons; the bar's editing of a cell comes with the manager's own operations.
#include "rtl/Event.h"
#include "treelist/DxTreeListNode.h"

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
    void SetEditControl(vcl::TEdit* Edit) { edit_ = Edit; }

    // The cell the bar edits: its row (held weakly) and the column's absolute index.
    void SetEditNode(treelist::TdxTreeListNode* Row) { row_ = treelist::TNodeRef(Row); }
    void SetEditColumn(int Column) { column_ = Column; }
    void SetEditCell(treelist::TdxTreeListNode* Row, int Column) {
        SetEditNode(Row);
        SetEditColumn(Column);
    }
    treelist::TdxTreeListNode* EditNode() const { return row_.Get(); }
    int EditColumn() const { return column_; }

    vcl::TControl* ApplyButton = nullptr;  // not owned
    vcl::TControl* CancelButton = nullptr; // not owned
    std::uint8_t TenderState = 0;
    // (sender, row, column index, new text): the bar's text is to be committed to the cell.
    rtl::TEvent<TBqEditMan*, treelist::TdxTreeListNode*, int, const std::string&> OnChanged;

private:
    vcl::TEdit* edit_ = nullptr;
    treelist::TNodeRef row_;
    int column_ = -1;
};

} // namespace quantor
