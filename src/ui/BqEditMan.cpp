/*
 * Links one edit box and two buttons to a single grid cell, named by a weak row handle and a
 * column. RefreshEditor copies the cell into the box and decides whether it may be typed in.
 * Typing sets modified_ and enables the buttons; Enter, leaving the box, the apply button or a
 * move through SetEditCell commits. CommitEdit writes only a real difference, fires OnChanged and
 * refreshes. The updating_ flag tells the refresh's own text change from typing.
 */
#include "ui/BqEditMan.h"

#include "frame/AppFuncs.h"
#include "rtl/Convert.h"
#include "rtl/Variant.h"
#include "tree/BQColumns.h"
#include "treelist/DxTreeList.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

std::string CellText(const treelist::TdxTreeListNode* Row, int Column) {
    if (!Row || Column < 0 || Column >= Row->Owner()->ColumnCount()) return {};
    return Row->Strings(Column);
}

std::string KindName(int Kind) {
    switch (Kind) {
    case 1:
    case 2:
        return "分部";
    case 3:
        return "清单";
    case 4:
        return "工程内容";
    case 5:
        return "定额(子目)";
    case 6:
        return "材料";
    case 7:
        return "子定额";
    default:
        return {};
    }
}

} // namespace

TBarCell BarCellOf(int Column, int K, bool RO, bool DF, const std::string& Text) {
    switch (Column) {
    case 0:
        return {Text, true};
    case 1:
        return {Text, K != 0};
    case 2:
        return {KindName(K), false};
    case 4:
        return {K >= 5 ? AdjustMarkText(rtl::StrToIntDef(Text, 0)) : std::string(), false};
    case 7: {
        // A cell that cannot be edited here also hides its text, unlike columns 12 and 15, which
        // show theirs read-only.
        const bool e = K != 0 && !RO;
        return {e ? Text : std::string(), e};
    }
    case 9: {
        const bool e = K >= 1 && K != 4 && !RO;
        return {e ? Text : std::string(), e};
    }
    case 10: {
        // A division has no quantity of its own: shown empty and read-only.
        const bool e = K >= 3 && K != 4;
        return {e ? Text : std::string(), e};
    }
    case 11:
        return {Text, DF && K <= 3};
    case 12:
    case 15:
        return {Text, false};
    case 18:
        return {Text, true};
    case 25:
        return {Text, K != 0};
    case 26:
        return {Text, K == 3};
    default:
        return {};
    }
}

void TBqEditMan::SetEditControl(vcl::TEdit* Edit) {
    edit_ = Edit;
    if (!edit_) return;
    edit_->OnExit.Bind(this, &TBqEditMan::EditExit);
    edit_->OnKeyDown.Bind(this, &TBqEditMan::EditKeyDown);
    edit_->OnChange.Bind(this, &TBqEditMan::EditChange);
    edit_->OnEnter.Set([](vcl::TComponent*) {}, this);
}

void TBqEditMan::SetApplyButton(vcl::TControl* Button) {
    ApplyButton = Button;
    if (Button) Button->OnClick.Bind(this, &TBqEditMan::ApplyClick);
}

void TBqEditMan::SetCancelButton(vcl::TControl* Button) {
    CancelButton = Button;
    if (Button) Button->OnClick.Bind(this, &TBqEditMan::CancelClick);
}

void TBqEditMan::SetEditNode(treelist::TdxTreeListNode* Row) {
    // The second test lets a null Row through when the old handle is not Empty(), so a handle to a
    // vanished row is still replaced.
    if (row_.Get() == Row && (Row || row_.Empty())) return;
    row_ = treelist::TNodeRef(Row);
    RefreshEditor();
}

void TBqEditMan::SetEditColumn(int Column) {
    if (Column == column_) return;
    column_ = Column;
    RefreshEditor();
}

void TBqEditMan::SetEditCell(treelist::TdxTreeListNode* Row, int Column) {
    if (row_.Get() == Row && Column == column_) return;
    // Must come before the two assignments: CommitEdit writes to row_ and column_, which still
    // name the old cell.
    if (modified_) CommitEdit();
    row_ = treelist::TNodeRef(Row);
    column_ = Column;
    RefreshEditor();
}

void TBqEditMan::SetButtons(bool Enabled) {
    if (ApplyButton) ApplyButton->SetEnabled(Enabled);
    if (CancelButton) CancelButton->SetEnabled(Enabled);
}

void TBqEditMan::RefreshEditor() {
    treelist::TdxTreeListNode* row = row_.Get();
    if (!row) return;
    modified_ = false;
    // The cast keeps the kind in 0..255; an empty or unreadable cell gives 0.
    const int kind = static_cast<std::uint8_t>(rtl::StrToIntDef(CellText(row, bqcol::Kind), 0));
    const bool ro = CellText(row, bqcol::ReadOnly) == "True";
    const bool df = CellText(row, bqcol::DirectFlag) == "True";
    TBarCell cell = BarCellOf(column_, kind, ro, df, CellText(row, column_));
    if (edit_) {
        updating_ = true;
        edit_->SetText(cell.Text);
        updating_ = false;
    }
    // This can only take editing away: with TenderState 2 a kind 3 row is locked, and a kind 5 row
    // keeps what BarCellOf allowed.
    if (cell.Editable && TenderState == 2) cell.Editable = kind >= 4;
    if (edit_) {
        edit_->SetEnabled(cell.Editable);
        edit_->SetReadOnly(!cell.Editable);
        edit_->SetColor(cell.Editable ? vcl::clWindow : vcl::clInfoBk);
    }
    SetButtons(false);
}

void TBqEditMan::EditChange(vcl::TComponent*) {
    if (updating_) return;
    modified_ = true;
    SetButtons(true);
}

void TBqEditMan::EditKeyDown(vcl::TComponent*, vcl::TKey& Key, vcl::TShiftState) {
    if (Key == vcl::VK_RETURN) CommitEdit();
}

void TBqEditMan::EditExit(vcl::TComponent*) {
    if (modified_) CommitEdit();
}

void TBqEditMan::CommitEdit() {
    // Cleared first, so that leaving the box while OnChanged runs does not commit a second time.
    modified_ = false;
    treelist::TdxTreeListNode* row = row_.Get();
    if (!row || !edit_) return;
    const std::string text = edit_->Text();
    const std::string old = CellText(row, column_);
    bool write = false;
    switch (column_) {
    case bqcol::DefSeq:
    case bqcol::Code:
    case bqcol::Name:
    case bqcol::Unit:
    case bqcol::CalcBase:
    case bqcol::RefCode:
    case bqcol::Remark:
        write = old != text;
        break;
    case bqcol::Quantity:
        // Compared as numbers, so "2" against "2.0" is no change; empty and unreadable texts count
        // as equal.
        write = rtl::StrToFloatDef(old, -1) != rtl::StrToFloatDef(text, -1);
        break;
    case bqcol::CodeSeq:
        // Here unreadable text counts as 0, so an empty cell and "0" are the same.
        write = rtl::StrToIntDef(old, 0) != rtl::StrToIntDef(text, 0);
        break;
    default:
        break;
    }
    if (!write) return;
    row->SetValues(column_, rtl::Variant(text));
    OnChanged(this);
    // Reads the cell again through the weak handle, since the OnChanged handler may have altered
    // the value or removed the row.
    RefreshEditor();
}

void TBqEditMan::CancelEdit() {
    modified_ = false;
    if (row_) RefreshEditor();
}

void TBqEditMan::ApplyClick(vcl::TComponent*) {
    CommitEdit();
    // CommitEdit returns without a refresh when nothing differs, so the buttons are disabled here.
    SetButtons(false);
}

void TBqEditMan::CancelClick(vcl::TComponent*) {
    CancelEdit();
    SetButtons(false);
}

} // namespace quantor
