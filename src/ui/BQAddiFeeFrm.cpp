/*
 * Lays out a grid of fees with an add and a delete button, and leaves the work on the fees to the
 * manager in Man. Finished cell edits go from the grid straight to the manager, while clicks and
 * the choice of a base pass through the form. The manager's events come back through FeeChanged
 * and EditBracket, which hand them on to the form's own listeners. The enabled state of the
 * buttons is derived from the item and the focused row, so UpdateButtons has to run after either
 * changes.
 */
#include "ui/BQAddiFeeFrm.h"

#include "forms/FormLayout.h"
#include "iodata/BQItemTable.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace quantor {

TBQAddiFeeForm::TBQAddiFeeForm() {
    Name = "BQAddiFeeForm";
    SetCaption("子目增加费");
    SetBorderStyle(vcl::bsNone);
    SetBounds(0, 0, 966, 322);

    pnlRight = PlaceButtonColumn(*this, {{&btnAdd, "btnAdd", "增加"}, {&btnDel, "btnDel", "删除"}});
    btnAdd->OnClick.Bind(this, &TBQAddiFeeForm::btnAddClick);
    btnDel->OnClick.Bind(this, &TBQAddiFeeForm::btnDelClick);

    tlFormula = vcl::Make<treelist::TdxTreeList>(this);
    tlFormula->Name = "tlFormula";
    // Stays hidden on the page itself: it is the popup of the base column, with one row for each
    // text from BaseTexts.
    tlFormula->SetVisible(false);
    tlFormula->SetParent(this);
    AddColumn(*tlFormula, "tlFormulaText", "", 200, true);
    int count = 0;
    const char* const* texts = BaseTexts(count);
    for (int i = 0; i < count; ++i)
        tlFormula->Add()->SetValues(0, texts[i]);
    tlFormula->OnDblClick.Bind(this, &TBQAddiFeeForm::tlFormulaDblClick);

    tlView = vcl::Make<treelist::TdxTreeList>(this);
    tlView->Name = "tlView";
    tlView->SetAlign(vcl::alClient);
    tlView->ShowGrid = true;
    tlView->HideSelection = false;
    tlView->SetParent(this);
    tlcName = AddColumn(*tlView, "tlcName", "名称", 286, true);
    tlcBase = AddColumn<treelist::TdxTreeListPopupColumn>(*tlView, "tlcBase", "计算基础", 94, true);
    tlcBase->PopupControl = tlFormula;
    tlcBase->OnCloseUp.Bind(this, &TBQAddiFeeForm::tlcBaseCloseUp);
    tlcCoefficientType =
        AddColumn<treelist::TdxTreeListImageColumn>(*tlView, "tlcCoefficientType", "系数类型", 80, false);
    // A stored value finds its image and description by position, so the three lists must keep one
    // order: "0" is 子目系数 and "1" is 综合系数.
    for (const char* value : {"0", "1"}) {
        tlcCoefficientType->ImageIndexes.Add(value);
        tlcCoefficientType->Values.Add(value);
    }
    tlcCoefficientType->Descriptions.Add("子目系数");
    tlcCoefficientType->Descriptions.Add("综合系数");
    tlcCoefficientType->ShowDescription = true;
    tlcRate = AddColumn(*tlView, "tlcRate", "系数(%)", 80, true);
    tlcRGFRate = AddColumn(*tlView, "tlcRGFRate", "人工费占(%)", 101, false);
    tlcCLFRate = AddColumn(*tlView, "tlcCLFRate", "材料费占(%)", 101, false);
    tlcJXFRate = AddColumn(*tlView, "tlcJXFRate", "机械费占(%)", 91, false);
    tlcRGF = AddColumn(*tlView, "tlcRGF", "人工费", 96, true);
    tlcCLF = AddColumn(*tlView, "tlcCLF", "材料费", 77, false);
    tlcJXF = AddColumn(*tlView, "tlcJXF", "机械费", 76, false);

    // Made after the grid it works on. tlView's OnEdited is bound to this very object, so
    // replacing Man later would need a new binding.
    Man = std::make_unique<TBQAddiFeeMan>(this);
    Man->Grid = tlView;
    Man->OnFeeChanged.Bind(this, &TBQAddiFeeForm::FeeChanged);
    Man->OnEditBracket.Bind(this, &TBQAddiFeeForm::EditBracket);
    tlView->OnEdited.Bind(Man.get(), &TBQAddiFeeMan::CommitFeeCell);
    tlView->OnChangeNode.Bind(this, &TBQAddiFeeForm::FocusedFeeChanged);
    UpdateButtons();
}

TBQAddiFeeForm::~TBQAddiFeeForm() = default;

void TBQAddiFeeForm::SetAddiFeeItem(iodata::TBQItem* Item) {
    // The item has to be set before the manager shows its fees.
    Man->Item = Item;
    Man->ShowAddiFees();
    UpdateButtons();
}

void TBQAddiFeeForm::RefreshAddiFees() {
    Man->ShowAddiFees();
    UpdateButtons();
    Invalidate();
}

void TBQAddiFeeForm::UpdateButtons() {
    // The tests run from left to right, so a missing manager or item ends them before Kind is
    // read. Only an item of kind 5 with a subtype below stAddiFee can take fees.
    const bool item = Man && Man->Item && Man->Item->Kind == 5 && Man->Item->SubType < iodata::stAddiFee;
    btnAdd->SetEnabled(item);
    // 删除 needs a fee to delete: the focused row's.
    btnDel->SetEnabled(item && Man->FeeOfRow(tlView->FocusedNode()));
}

void TBQAddiFeeForm::FocusedFeeChanged(treelist::TdxTreeList*, treelist::TdxTreeListNode*,
                                       treelist::TdxTreeListNode*) {
    UpdateButtons();
}

void TBQAddiFeeForm::btnAddClick(vcl::TComponent*) {
    // The command may change the rows and with them the focused fee, on which the delete button
    // depends.
    Man->SelectAddiFees();
    UpdateButtons();
}

void TBQAddiFeeForm::btnDelClick(vcl::TComponent*) {
    Man->DeleteAddiFee();
    UpdateButtons();
}

void TBQAddiFeeForm::tlcBaseCloseUp(treelist::TdxTreeListPopupColumn*, std::string& Text, bool& Accept) {
    tlView->CloseEditor();
    // The row focused in the popup wins over the Text passed in; without one, Text stays as it
    // came.
    if (treelist::TdxTreeListNode* chosen = tlFormula->FocusedNode()) Text = chosen->Strings(0);
    treelist::TdxTreeListNode* row = tlView->FocusedNode();
    if (!row) return;
    // The text goes through the cell, and the manager is given what the cell then holds.
    row->SetValues(afcol::Base, Text);
    Accept = false; // the manager writes the cell from the fee
    Man->SetAddiFeeBase(row->Strings(afcol::Base));
}

void TBQAddiFeeForm::tlFormulaDblClick(treelist::TdxTreeList*) {
    // Only moves the focus from the popup list to the grid; the chosen text is taken over in
    // tlcBaseCloseUp.
    tlView->SetFocus();
}

void TBQAddiFeeForm::FeeChanged(iodata::TBQRatAddiFeeItem* Fee) {
    if (OnFeesChanged) OnFeesChanged(Fee);
}

void TBQAddiFeeForm::EditBracket(vcl::TComponent*, int, bool Begin, const std::string& Caption) {
    // The manager's sender and number are replaced by the form and its Tag, so the listener learns
    // which page is being edited.
    if (OnEditBracket) OnEditBracket(Man.get() ? this : nullptr, Tag, Begin, Caption);
}

} // namespace quantor
