/*
 * Shows the characteristics and the work contents of one item, each as a grid and as a text, and
 * sends what the user edits to the tree manager. A handler copies the typed values, runs the
 * manager's command behind a guard and then shows the stored state again, so a refused edit
 * disappears. item_ can change while a command runs; handlers therefore keep a copy and compare.
 * edited_ tells a cell that was typed in from one that was only opened, and pendingRow_ marks a
 * row without a stored characteristic.
 */
#include "ui/BQAttrFrm.h"

#include "common/Dialogs.h"
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "iodata/IoModule.h"
#include "pages/NxPageControl.h"
#include "rtl/Utf8.h"
#include "tbx/TBX.h"
#include "tree/AttrTexts.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

constexpr const char* kDistillQuery = "是否清除已输入的信息！";
constexpr const char* kDistillContQuery = "是否根据定额抽取全部清单工程内容？";

rtl::Variant Cell(const std::string& s) {
    return rtl::Variant(s);
}

} // namespace

TBQAttrForm::TBQAttrForm() {
    Name = "BQAttrForm";
    SetCaption("特征描述");
    SetBorderStyle(vcl::bsNone);
    SetBounds(0, 0, 260, 480);
    // Creates the controls that the bindings below reach through the form's members, so it has to
    // come first.
    BuildBQAttrFormLayout(*this, *this);

    btnRatRefAttrs->OnClick.Bind(this, &TBQAttrForm::btnRatRefAttrsClick);
    btnDistillAttrSeq->OnClick.Set([this](vcl::TComponent*) { DistillAttrs(true); }, this);
    BtnDistillAttr->OnClick.Set([this](vcl::TComponent*) { DistillAttrs(false); }, this);
    memAtrrCon->OnExit.Bind(this, &TBQAttrForm::memAtrrConExit);

    tlAttr->OnEditing.Bind(this, &TBQAttrForm::tlAttrEditing);
    tlAttr->OnEditChange.Set([this](treelist::TdxTreeList*) { edited_ = true; }, this);
    tlAttr->OnEdited.Bind(this, &TBQAttrForm::tlAttrEdited);
    popmnuAttrTree->OnPopup.Bind(this, &TBQAttrForm::popmnuAttrTreePopup);
    itemAddAttr->OnClick.Bind(this, &TBQAttrForm::itemAddAttrClick);
    itemDelAttr->OnClick.Bind(this, &TBQAttrForm::itemDelAttrClick);

    tlContent->OnEditing.Bind(this, &TBQAttrForm::tlContentEditing);
    tlContent->OnEditChange.Set([this](treelist::TdxTreeList*) { edited_ = true; }, this);
    tlContent->OnEdited.Bind(this, &TBQAttrForm::tlContentEdited);
    memContentStr->OnExit.Bind(this, &TBQAttrForm::memContentStrExit);
    btnRatRefCont->OnClick.Bind(this, &TBQAttrForm::btnRatRefContClick);
    btnDistillCont->OnClick.Bind(this, &TBQAttrForm::btnDistillContClick);

    tlAttrCase->OnDblClick.Bind(this, &TBQAttrForm::tlAttrCaseDblClick);

    // FormCreate
    edited_ = false;
    pcAttrs->SetActivePageIndex(0);
    NxPageControl1->SetActivePageIndex(0);
    NxPageControl2->SetActivePageIndex(0);
    NxPageControl3->SetActivePageIndex(0);
    ApplyReadOnly();
    UpdateItems();
}

// Runs a manager command on the loaded item. True means that the command reported success and that
// the same item is still loaded, so a caller may go on using its copy of the pointer. An exception
// has already been shown by GuardedCall and leaves done at false.
template <typename F> bool TBQAttrForm::RunOnItem(F&& Command) {
    if (!treeMan_ || !item_) return false;
    iodata::TBQItem* item = item_;
    bool done = false;
    GuardedCall([&] { done = Command(*treeMan_, item); });
    return done && item_ == item;
}

// ---------------------------------------------------------------- state

bool TBQAttrForm::Editable() const {
    // Decides for the grids and the cases. The pricing mode plays no part here, unlike in the
    // read-only state of the characteristic text.
    return treeMan_ && item_ && tenderState_ != 2 && item_->Kind != iodata::ikRoot;
}

void TBQAttrForm::SetPricingMode(std::uint8_t mode) {
    pricingMode_ = mode;
    ApplyReadOnly();
}

void TBQAttrForm::SetTenderState(std::uint8_t state) {
    tenderState_ = state;
    ApplyReadOnly();
    UpdateItems();
}

void TBQAttrForm::SetFontSize(int size) {
    fontSize_ = size;
    Font().SetSize(size);
    for (treelist::TdxTreeList* grid : {tlAttr, tlContent, tlAttrCase})
        for (int i = 0; i < grid->ColumnCount(); ++i)
            grid->Columns(i)->Font.Size = size;
    memAttrHint->Font().SetSize(size);
    memAtrrCon->Font().SetSize(size);
}

void TBQAttrForm::LoadItem(iodata::TBQItem* Item) {
    item_ = Item;
    // The marked row belongs to the list of the previous item, which is cleared below.
    pendingRow_.Reset();
    if (!Item) {
        // Nothing is held: the lists below stay as they are, and nothing typed is stored.
        tlAttr->Clear();
        ShowAttrText();
    } else {
        ShowAttrList();
        ShowContents();
    }
    ApplyReadOnly();
    UpdateItems();
}

void TBQAttrForm::ApplyReadOnly() {
    // Without an item there is nothing to store the text in.
    bool readOnly = !item_;
    // Mode 1 locks the text for every item. In mode 0 the item decides: kinds up to ikContent can
    // be edited, except the root and except in tender state 2. In other modes only a missing item
    // locks it.
    if (pricingMode_ == 1) readOnly = true;
    if (pricingMode_ == 0 && item_)
        readOnly = item_->Kind > iodata::ikContent || tenderState_ == 2 || item_->Kind == iodata::ikRoot;
    memAtrrCon->SetReadOnly(readOnly);
    // The contents text ignores the pricing mode and the upper limit on the kind.
    memContentStr->SetReadOnly(tenderState_ == 2 || !item_ || item_->Kind == iodata::ikRoot);
}

void TBQAttrForm::UpdateItems() {
    // The root is not ruled out here, unlike in Editable: these commands stay enabled while it is
    // loaded.
    const bool can = treeMan_ && item_ && tenderState_ != 2;
    btnRatRefAttrs->SetEnabled(can);
    smDistillAttr->SetEnabled(can);
    btnDistillAttrSeq->SetEnabled(can);
    BtnDistillAttr->SetEnabled(can);
    btnRatRefCont->SetEnabled(can);
    btnDistillCont->SetEnabled(can);
}

void TBQAttrForm::ShowAttrText() {
    memAtrrCon->SetText(item_ ? JoinLines(item_->AttrText, false) : std::string());
    // Text put in by the program must not count as typed by the user.
    memAtrrCon->SetModified(false);
}

void TBQAttrForm::ShowAttrList() {
    // Clear below deletes the pending row, so its mark has to go first.
    pendingRow_.Reset();
    {
        // The guard ends with the inner block, so the grid is released before the text is shown.
        treelist::TUpdateGuard update(*tlAttr);
        tlAttr->Clear();
        for (const auto& attr : item_->Attrs().Items) {
            treelist::TdxTreeListNode* row = tlAttr->Add();
            row->SetValues(attrcol::Name, Cell(attr->Name));
            row->SetValues(attrcol::Value, Cell(attr->Value));
            row->SetValues(attrcol::Unit, Cell(attr->Unit));
        }
    }
    ShowAttrText();
}

void TBQAttrForm::ShowContents() {
    {
        treelist::TUpdateGuard update(*tlContent);
        tlContent->Clear();
        const iodata::TBqContentStream& contents = item_->Contents();
        for (std::size_t i = 0; i < contents.GetCount(); ++i) {
            treelist::TdxTreeListNode* row = tlContent->Add();
            // The cell holds the column's own checked or unchecked string; tlContentEdited
            // compares with the same string to read the tick back.
            row->SetValues(contentcol::Check, Cell(contents.Checked(i) ? tlcContentCheck->ValueChecked
                                                                       : tlcContentCheck->ValueUnchecked));
            row->SetValues(contentcol::Name, Cell(contents.Items[i]));
        }
    }
    ShowContentText();
}

void TBQAttrForm::ShowContentText() {
    memContentStr->SetText(item_ ? item_->ContentText : std::string());
    memContentStr->SetModified(false);
}

void TBQAttrForm::SetHintAndRule(const std::string& Hint, const std::string& Rule) {
    memAttrHint->SetText(Hint);
    memRule->SetText(Rule);
}

void TBQAttrForm::SetAttrCases(const std::vector<std::string>* Cases) {
    treelist::TUpdateGuard update(*tlAttrCase);
    tlAttrCase->Clear();
    // Without cases the list stays empty, since it was cleared before this test.
    if (!Cases) return;
    for (const std::string& text : *Cases)
        if (!rtl::Trim(text).empty()) tlAttrCase->Add()->SetValues(0, Cell(JoinLines(text, true)));
}

// Shows the stored texts again and tells the listener. The characteristic grid is rebuilt, whereas
// of the contents only the text is set and the grid keeps its rows.
void TBQAttrForm::RefreshTexts() {
    if (item_) ShowAttrList();
    if (item_) ShowContentText();
    if (item_) OnAttrChanged(item_);
}

// For an item that stays loaded but was changed elsewhere: both grids and texts are rebuilt, and
// no OnAttrChanged is raised.
void TBQAttrForm::Reshow() {
    if (!item_) return;
    ShowAttrList();
    ShowContents();
    ApplyReadOnly();
}

bool TBQAttrForm::CommitAttrText() {
    // Does what leaving the memo would do, for a caller that needs the text stored while the
    // cursor is still in it.
    if (pcAttrs->ActivePage() == sheetAttrMemo) memAtrrConExit(memAtrrCon);
    return true;
}

// ---------------------------------------------------------------- the characteristic text

void TBQAttrForm::memAtrrConExit(vcl::TComponent*) {
    // Only a text the user changed is stored: it is compared with the text as shown (blank
    // lines dropped), and a read-only text (bid state, the root, norm items) is never written.
    if (!item_ || !treeMan_ || !ProjectModule || !ProjectModule->Connected()) return;
    if (memAtrrCon->ReadOnly()) return;
    const std::string typed = memAtrrCon->Text();
    if (typed == JoinLines(item_->AttrText, false)) return;
    iodata::TBQItem* item = item_;
    const bool stored =
        RunOnItem([&](TBQTreeMan& man, iodata::TBQItem* it) { return man.StoreAttrText(it, typed); });
    // Runs after a failed store as well and so brings the stored text back. If item_ has changed
    // meanwhile, the pane belongs to another item and is left alone.
    if (item_ == item) ShowAttrList();
    // stored implies that item is still the loaded one (RunOnItem).
    if (stored) OnAttrChanged(item);
}

void TBQAttrForm::btnRatRefAttrsClick(vcl::TComponent*) {
    if (!item_ || !Node || !treeMan_ || treeMan_->TenderState == 2) return;
    iodata::TBQItem* changed = nullptr;
    // This command works on Node and answers the item it changed; changed stays null when it
    // threw. That item, not item_, is reported below.
    GuardedCall([&] { changed = treeMan_->RefreshAttrTextFromRations(Node); });
    if (item_) ShowAttrList();
    if (changed) OnAttrChanged(changed);
}

void TBQAttrForm::DistillAttrs(bool Numbered) {
    if (!treeMan_ || treeMan_->TenderState == 2 || !item_ || !Node) return;
    const int answer = common::ShowQueryMsg(kDistillQuery, true);
    // Only Cancel stops the command. Yes and No both run it and differ in the second argument:
    // true for Yes, false for No.
    if (answer == common::mrCancel) return;
    GuardedCall([&] { treeMan_->FillAttrTextsFromRations(Numbered, answer == common::mrYes); });
    // The pane's own text may have been filled: shown again, so that leaving it does not
    // write the old text back.
    if (item_) ShowAttrText();
}

// ---------------------------------------------------------------- the characteristic list

void TBQAttrForm::tlAttrEditing(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Row, bool& Allow) {
    // Reset as a cell opens and set by OnEditChange, so tlAttrEdited can ignore a cell that was
    // left without typing.
    edited_ = false;
    Allow = Editable();
    if (!Allow || Sender->FocusedColumn() != tlcAttrValue) return;
    // The value column offers the values the characteristic lists.
    tlcAttrValue->Items.Clear();
    // A row's index is the position of its characteristic, because ShowAttrList adds one row for
    // each in order and a pending row comes last. The pending row has nothing stored behind it and
    // so gets no values.
    if (Row != pendingRow_.Get())
        if (const iodata::TBqAttrItem* attr = item_->Attrs().GetItem(static_cast<std::size_t>(Row->Index())))
            tlcAttrValue->Items.SetText(JoinLines(attr->Values, true));
}

void TBQAttrForm::tlAttrEdited(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Row) {
    if (!edited_ || !item_) return;
    edited_ = false;
    // Everything needed is copied from the row now: ShowAttrList clears the grid, after which Row
    // must not be used.
    const int column = Sender->FocusedColumnIndex();
    const int index = Row->Index();
    const std::string name = Row->Strings(attrcol::Name);
    const std::string value = Row->Strings(attrcol::Value);
    const std::string unit = Row->Strings(attrcol::Unit);
    iodata::TBQItem* item = item_;
    if (Row == pendingRow_.Get()) {
        // Only a name makes the pending row a characteristic; a value or unit waits for it.
        if (column != attrcol::Name || rtl::Trim(name).empty()) return;
        // Value and unit typed before the name go along. With "m" entered as the unit first, that
        // edit returns above and the row stays pending; entering the name then stores both.
        RunOnItem([&](TBQTreeMan& man, iodata::TBQItem* it) { return man.AddAttr(it, name, value, unit); });
    } else {
        RunOnItem([&](TBQTreeMan& man, iodata::TBQItem* it) {
            return man.EditAttr(it, static_cast<std::size_t>(index), column, name, value, unit);
        });
    }
    // A command that was rolled back rebuilt the tree: the main window shows it anew.
    if (item_ != item) return;
    // Shown again as stored (a refused edit puts the cell back).
    ShowAttrList();
    // The index can lie past the end: with two stored characteristics the pending row has index 2,
    // and if adding it is refused only rows 0 and 1 remain. The focus is then not set.
    if (index < tlAttr->Count()) tlAttr->SetFocusedNode(tlAttr->Items(index));
    OnAttrChanged(item);
}

void TBQAttrForm::popmnuAttrTreePopup(vcl::TComponent*) {
    // Uses the read-only state of the memo, so pricing mode 1 hides both entries, as do the kinds
    // above ikBQ.
    const bool suppressed = memAtrrCon->ReadOnly() || !item_ || item_->Kind > iodata::ikBQ;
    itemAddAttr->SetVisible(!suppressed);
    itemDelAttr->SetVisible(!suppressed);
    // One pending row at a time: it has to get a name or be deleted before the next can be added.
    itemAddAttr->SetEnabled(!suppressed && !pendingRow_);
    itemDelAttr->SetEnabled(!suppressed && tlAttr->Count() > 0 && tlAttr->FocusedNode());
}

void TBQAttrForm::itemAddAttrClick(vcl::TComponent*) {
    // Editable comes before the test of Kind because it also makes sure that item_ is set.
    if (pendingRow_ || !Editable() || item_->Kind > iodata::ikBQ) return;
    treelist::TdxTreeListNode* row = tlAttr->Add();
    pendingRow_ = row;
    tlAttr->SetFocusedNode(row);
    // The name is the cell that turns the row into a characteristic, so the cursor starts there.
    tlAttr->SetFocusedColumnIndex(attrcol::Name);
}

void TBQAttrForm::itemDelAttrClick(vcl::TComponent*) {
    treelist::TdxTreeListNode* row = tlAttr->FocusedNode();
    if (!row || !item_) return;
    // A pending row was never stored, so it leaves the grid without a command. The mark is cleared
    // before the row it refers to is deleted.
    if (row == pendingRow_.Get()) {
        pendingRow_.Reset();
        tlAttr->DeleteNode(row);
        return;
    }
    const int index = row->Index();
    iodata::TBQItem* item = item_;
    const bool deleted = RunOnItem([&](TBQTreeMan& man, iodata::TBQItem* it) {
        return man.DeleteAttr(it, static_cast<std::size_t>(index));
    });
    if (!deleted) return; // a refused delete keeps the list and the row
    ShowAttrList();
    // The focus goes to the row that moved up, or to the last one: deleting index 2 of three rows
    // leaves two, and min(2, 1) is 1.
    if (tlAttr->Count() > 0) tlAttr->SetFocusedNode(tlAttr->Items(std::min(index, tlAttr->Count() - 1)));
    OnAttrChanged(item);
}

// ---------------------------------------------------------------- the work contents

void TBQAttrForm::tlContentEditing(treelist::TdxTreeList*, treelist::TdxTreeListNode*, bool& Allow) {
    edited_ = false;
    Allow = Editable();
}

void TBQAttrForm::tlContentEdited(treelist::TdxTreeList* Sender, treelist::TdxTreeListNode* Row) {
    if (!edited_ || !item_) return;
    edited_ = false;
    const int column = Sender->FocusedColumnIndex();
    const int index = Row->Index();
    const bool ticked = Row->Strings(contentcol::Check) == tlcContentCheck->ValueChecked;
    const std::string name = Row->Strings(contentcol::Name);
    // The result is not needed: the list is shown again either way, which puts a refused tick or
    // name back.
    RunOnItem([&](TBQTreeMan& man, iodata::TBQItem* it) {
        return man.EditContent(it, static_cast<std::size_t>(index), column, ticked, name);
    });
    // A test for null is enough, since ShowContents shows whichever item is loaded by now.
    if (!item_) return;
    ShowContents();
    if (index < tlContent->Count()) tlContent->SetFocusedNode(tlContent->Items(index));
}

void TBQAttrForm::memContentStrExit(vcl::TComponent*) {
    if (!item_ || !treeMan_ || !ProjectModule || !ProjectModule->Connected()) return;
    // Compared with the stored text directly, because ShowContentText shows it unaltered; the
    // characteristic text needs JoinLines for this.
    if (memContentStr->ReadOnly() || memContentStr->Text() == item_->ContentText) return;
    const std::string typed = memContentStr->Text();
    iodata::TBQItem* item = item_;
    const bool stored =
        RunOnItem([&](TBQTreeMan& man, iodata::TBQItem* it) { return man.StoreContentText(it, typed); });
    // The grid is rebuilt along with the text, so both show what the item now holds.
    if (item_ == item) ShowContents();
    if (stored) OnAttrChanged(item);
}

void TBQAttrForm::btnRatRefContClick(vcl::TComponent*) {
    if (!item_ || !Node || !treeMan_) return;
    iodata::TBQItem* changed = nullptr;
    GuardedCall([&] { changed = treeMan_->CheckContentsByRations(Node); });
    // Null when the command changed no item or threw; the pane then stays as it is.
    if (!changed) return;
    // The changed item need not be the one shown, so the pane is rebuilt from item_, and only when
    // that is of kind ikBQ.
    if (item_ && item_->Kind == iodata::ikBQ) ShowContents();
    OnAttrChanged(changed);
}

void TBQAttrForm::btnDistillContClick(vcl::TComponent*) {
    if (common::ShowQueryMsg(kDistillContQuery) != common::mrYes) return;
    if (!item_ || !Node || !treeMan_) return;
    // The manager is given neither node nor item, so the fill is not limited to the loaded one;
    // afterwards the pane only brings its own item up to date.
    GuardedCall([&] { treeMan_->FillContentsFromRations(); });
    if (item_ && item_->Kind == iodata::ikBQ) ShowContents();
}

// ---------------------------------------------------------------- the cases

void TBQAttrForm::tlAttrCaseDblClick(treelist::TdxTreeList* Sender) {
    treelist::TdxTreeListNode* row = Sender->FocusedNode();
    if (!row || !Editable()) return;
    // Copied before the command runs, since the list of cases may be filled anew while it does.
    const std::string text = row->Strings(0);
    iodata::TBQItem* item = item_;
    if (!RunOnItem([&](TBQTreeMan& man, iodata::TBQItem* it) { return man.ApplyAttrCase(it, text); })) return;
    // Brings the text page to the front, so the user sees the text that the case changed.
    pcAttrs->SetActivePage(sheetAttrMemo);
    ShowAttrText();
    OnAttrChanged(item);
}

} // namespace quantor
