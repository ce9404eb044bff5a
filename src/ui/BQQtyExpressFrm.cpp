/*
 * Shows the quantity expressions of one item as editable rows and writes changes back to that
 * item's stream. SetExpressItem picks the item and ShowExpressions rebuilds the rows from the
 * stream, so row i stands for Items[i]. An added row exists in the list alone until its first
 * accepted cell edit stores it. Edits, deletions and file imports follow one course: open a
 * TSheetCommand, change the stream, save the item, notify through OnExpressChanged where the
 * quantity is concerned, then commit. pendingRow_ and edited_ carry the state between the list's
 * events and those steps.
 */
#include "ui/BQQtyExpressFrm.h"

#include "common/Dialogs.h"
#include "common/FileUtils.h"
#include "common/PathUtils.h"
#include "forms/FormLayout.h"
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "rtl/Convert.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"
#include "tools/QtyExpressFile.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "treelist/DxTreeListNode.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <optional>

namespace quantor {

namespace {

bool KindHasSheet(int Kind) {
    return Kind == iodata::ikBQ || Kind == iodata::ikRation || Kind == iodata::ikResource;
}

// The sheet's command: one undo step of the tree manager when the sheet has one.
class TSheetCommand {
public:
    // Without a tree manager no scope is opened; the sheet still works, but its changes form no
    // undo step.
    TSheetCommand(TBQTreeMan* Man, const char* Caption) {
        if (Man) scope_.emplace(*Man, Caption);
    }
    // With a manager the save goes through it; without one the item writes itself. Item must not
    // be null.
    bool Save(TBQTreeMan* Man, iodata::TBQItem* Item) {
        return Man ? Man->SaveOrFail(Item) : Item->Save(iodata::saWriteItem);
    }
    // With no scope there is nothing to close, so this answers true and the caller's result rests
    // on Save alone.
    bool Commit() { return scope_ ? scope_->Commit() : true; }

private:
    std::optional<TBQCommandScope> scope_;
};

} // namespace

TBQQtyExpressForm::TBQQtyExpressForm() {
    Name = "BQQtyExpressForm";
    SetCaption("工程量计算表");
    SetBorderStyle(vcl::bsNone);
    SetBounds(0, 0, 966, 322);

    // The button members are passed by address and filled in here, so their handlers can be bound
    // only afterwards.
    pnlRight = PlaceButtonColumn(*this, {{&btnAdd, "btnAdd", "增加"},
                                         {&btnDel, "btnDel", "删除"},
                                         {&btnSave, "btnSave", "保存"},
                                         {&btnOpen, "btnOpen", "调用"}});
    btnAdd->OnClick.Bind(this, &TBQQtyExpressForm::btnAddClick);
    btnDel->OnClick.Bind(this, &TBQQtyExpressForm::btnDelClick);
    btnSave->OnClick.Bind(this, &TBQQtyExpressForm::btnSaveClick);
    btnOpen->OnClick.Bind(this, &TBQQtyExpressForm::btnOpenClick);

    tlQty = vcl::Make<treelist::TdxTreeList>(this);
    tlQty->Name = "tlQty";
    tlQty->SetAlign(vcl::alClient);
    tlQty->MultiSelect = true;
    tlQty->ShowGrid = true;
    tlQty->HideSelection = false;
    tlQty->SetParent(this);
    tlcQtyNo = AddColumn(*tlQty, "tlcQtyNo", "序号", 40, true);
    tlcQtyPaperNo = AddColumn(*tlQty, "tlcQtyPaperNo", "图纸信息", 120, true);
    tlcQtyPaperName = AddColumn(*tlQty, "tlcQtyPaperName", "图纸名称", 120, false);
    tlcQtyPaperPos = AddColumn(*tlQty, "tlcQtyPaperPos", "位置", 100, false);
    tlcQtyExpress = AddColumn(*tlQty, "tlcQtyExpress", "计算式", 360, true);
    tlcQtyQty = AddColumn(*tlQty, "tlcQtyQty", "工程量", 100, true);
    tlcQtyRemark = AddColumn(*tlQty, "tlcQtyRemark", "备注", 160, true);
    tlQty->OnEditing.Bind(this, &TBQQtyExpressForm::tlQtyEditing);
    tlQty->OnEditChange.Bind(this, &TBQQtyExpressForm::tlQtyEditChange);
    tlQty->OnEdited.Bind(this, &TBQQtyExpressForm::tlQtyEdited);
    tlQty->OnChangeNode.Bind(this, &TBQQtyExpressForm::tlQtyChangeNode);
    // Comes last because it reaches ShowExpressions and UpdateButtons, which use the list and all
    // four buttons.
    SetExpressItem(nullptr);
}

TBQQtyExpressForm::~TBQQtyExpressForm() = default;

bool TBQQtyExpressForm::HasSheet() const {
    return expressItem_ && KindHasSheet(expressItem_->Kind);
}

// Adding, and so deleting, is refused for a bill item while bidding.
bool TBQQtyExpressForm::CanAdd() const {
    return HasSheet() && !(expressItem_->Kind == iodata::ikBQ && tenderState_ == tsBidding);
}

void TBQQtyExpressForm::SetTenderState(std::uint8_t state) {
    tenderState_ = state;
    UpdateButtons();
}

// An item of a kind without a sheet is treated like no item: the list is emptied and the buttons
// go grey. The pointer is kept, not a copy, so the item must outlive its stay here or be replaced
// by another call.
void TBQQtyExpressForm::SetExpressItem(iodata::TBQItem* Item) {
    pendingRow_ = nullptr;
    expressItem_ = Item && KindHasSheet(Item->Kind) ? Item : nullptr;
    ShowExpressions();
}

// Counts stored expressions; a pending row is left out.
int TBQQtyExpressForm::ExpressionCount() const {
    return HasSheet() ? static_cast<int>(expressItem_->Express().GetCount()) : 0;
}

// A zero value is shown as an empty cell, not as "0".
void TBQQtyExpressForm::ShowRowValue(treelist::TdxTreeListNode* Row, double Value) {
    Row->SetValues(qtycol::Qty,
                   Value != 0 ? rtl::Variant(rtl::FloatToStr(Value)) : rtl::Variant(std::string()));
}

// Rebuilding discards a pending row. Its pointer is cleared first because Clear removes the node
// it refers to.
void TBQQtyExpressForm::ShowExpressions() {
    pendingRow_ = nullptr;
    {
        // The inner block ends the update lock before the focus is set below.
        auto update = tlQty->LockUpdate();
        tlQty->Clear();
        if (HasSheet()) {
            const auto& items = expressItem_->Express().Items;
            for (std::size_t i = 0; i < items.size(); ++i) {
                const iodata::TBQExpressItem& e = items[i];
                treelist::TdxTreeListNode* row = tlQty->Add();
                row->SetValues(qtycol::No, static_cast<int>(i + 1));
                row->SetValues(qtycol::PaperNo, e.PaperNo);
                row->SetValues(qtycol::PaperName, e.PaperName);
                row->SetValues(qtycol::PaperPos, e.PaperPos);
                row->SetValues(qtycol::Express, e.Express);
                ShowRowValue(row, e.Value);
                row->SetValues(qtycol::Remark, e.Remark);
            }
        }
    }
    // The last expression is focused, a single one too (so that it can be typed over at once).
    if (tlQty->Count() > 0) tlQty->SetFocusedNode(tlQty->LastNode());
    UpdateButtons();
}

void TBQQtyExpressForm::UpdateButtons() {
    const bool bill = HasSheet() && expressItem_->Kind == iodata::ikBQ;
    const bool bidding = treeMan_ && treeMan_->TenderState == tsBidding;
    btnOpen->SetEnabled(!HasSheet() ? false : !(bill && bidding));
    btnAdd->SetEnabled(CanAdd());
    // Deleting needs a focused row as well, which is why tlQtyChangeNode calls this method again.
    btnDel->SetEnabled(CanAdd() && tlQty->FocusedNode() != nullptr);
    btnSave->SetEnabled(ExpressionCount() > 0);
}

void TBQQtyExpressForm::FireChanged() {
    if (OnExpressChanged) OnExpressChanged(this);
}

// Allows one pending row at a time and leaves the item's stream untouched. The number is read
// after the row is added: with three rows present the new one gets 4. SetCellText later turns the
// row into an expression.
bool TBQQtyExpressForm::AddExpression() {
    if (pendingRow_ || !CanAdd()) return false;
    pendingRow_ = tlQty->Add();
    pendingRow_->SetValues(qtycol::No, tlQty->Count());
    tlQty->SetFocusedNode(pendingRow_);
    UpdateButtons();
    return true;
}

// Stores one cell and answers whether the change was saved and committed. It serves both stored
// rows and the pending one, which becomes a stored expression here whichever editable column is
// filled first.
bool TBQQtyExpressForm::SetCellText(treelist::TdxTreeListNode* Row, int Col, const std::string& Text) {
    // The range test relies on the order of the qtycol values: No lies below the editable columns,
    // Remark is the last, and Qty is excluded because it is calculated.
    if (!Row || !HasSheet() || Col <= qtycol::No || Col == qtycol::Qty || Col > qtycol::Remark) return false;
    // While bidding, a bill item's expression is closed to edits, but its paper and remark cells
    // can still be changed.
    if (Col == qtycol::Express && expressItem_->Kind == iodata::ikBQ && tenderState_ == tsBidding)
        return false;
    iodata::TBQExpressStream& list = expressItem_->Express();
    const int index = Row->Index();
    const bool pending = Row == pendingRow_;
    // A stored row must have a matching item. The pending row is exempt because its index lies one
    // past the end: with three expressions it is row 3, and the valid indexes are 0 to 2.
    if (!pending && (index < 0 || static_cast<std::size_t>(index) >= list.GetCount())) return false;

    TSheetCommand command(treeMan_, "增加工程量表达式");
    // For the pending row the new item is appended, which gives it the same index as the row. The
    // reference points into the stream, so nothing may be added or removed while it is in use.
    iodata::TBQExpressItem& e = pending ? list.Add() : list.Items[static_cast<std::size_t>(index)];
    const std::string value = rtl::Trim(Text);
    switch (Col) {
    case qtycol::PaperNo:
        e.PaperNo = value;
        break;
    case qtycol::PaperName:
        e.PaperName = value;
        break;
    case qtycol::PaperPos:
        e.PaperPos = value;
        break;
    case qtycol::Express:
        e.Express = value;
        break;
    default:
        e.Remark = value;
        break;
    }
    // The trimmed text is written back, so the cell shows exactly what was stored.
    Row->SetValues(Col, value);
    if (Col == qtycol::Express) {
        (void)e.Calc(); // a text that does not evaluate keeps its value
        // The value is taken right after this expression's own calculation and before the whole
        // list is recalculated.
        const double shown = e.Value;
        (void)list.Calc();
        ShowRowValue(Row, shown);
    }
    // When the save fails the command is still closed, and the rows are rebuilt from the stream so
    // that the list does not go on showing the rejected edit. The rebuild also drops the pending
    // row.
    if (!command.Save(treeMan_, expressItem_)) {
        (void)command.Commit();
        ShowExpressions();
        return false;
    }
    // The row now has its own item, so AddExpression may start another one.
    if (pending) pendingRow_ = nullptr;
    // Paper and remark texts do not affect the quantity and raise no event. The event comes before
    // Commit, so its handler runs while the command is still open.
    if (Col == qtycol::Express) FireChanged();
    const bool kept = command.Commit();
    if (!kept) ShowExpressions();
    UpdateButtons();
    return kept;
}

// Deletes the focused row. A pending row just disappears, with no command, save or event, since
// the stream never held it.
bool TBQQtyExpressForm::DeleteExpression() {
    treelist::TdxTreeListNode* row = tlQty->FocusedNode();
    if (!row || !CanAdd()) return false;
    // This must precede the count test: with one stored expression and a pending row the count is
    // 1, and removing the pending row would be refused.
    if (row == pendingRow_) {
        tlQty->DeleteNode(row);
        pendingRow_ = nullptr;
        UpdateButtons();
        return true;
    }
    iodata::TBQExpressStream& list = expressItem_->Express();
    // Expressions are counted, not rows: a pending row is not one.
    if (list.GetCount() < 2) {
        common::ShowInforMsg("计算表达式不能清空，至少要保留有一行！");
        return false;
    }
    const int index = row->Index();
    if (index < 0 || static_cast<std::size_t>(index) >= list.GetCount()) return false;
    TSheetCommand command(treeMan_, "删除工程量表达式");
    if (!list.Delete(&list.Items[static_cast<std::size_t>(index)])) return false;
    (void)list.Calc();
    bool saved = command.Save(treeMan_, expressItem_);
    if (saved) {
        // A total of zero would clear the quantity of whoever listens, so the user is asked first.
        // Answering no withholds the event, but the expression stays deleted.
        if (list.Total() == 0) {
            if (common::ShowQueryMsg("计算表达式结果为0，是否清空子目工程量?") == common::mrYes)
                FireChanged();
        } else {
            FireChanged();
        }
    }
    // Commit stands on the left of && so that it runs even after a failed save; the other way
    // round it would be skipped.
    saved = command.Commit() && saved;
    ShowExpressions();
    return saved;
}

// Creates the folder when needed, so both file dialogs have an existing place to start in.
std::string TBQQtyExpressForm::ExpressFileFolder() {
    const std::string folder = common::ParsePath("$AppDir/../我的工程") + "/工程量表达式";
    common::ForceFolders(folder);
    return folder;
}

// Writes the selected expressions, or all of them when nothing is selected. A pending row is
// passed over, having no item to copy.
bool TBQQtyExpressForm::SaveExpressFile() {
    if (ExpressionCount() == 0) return false;
    const iodata::TBQExpressStream& all = expressItem_->Express();
    iodata::TBQExpressStream chosen;
    for (treelist::TdxTreeListNode* row : tlQty->SelectedNodes()) {
        const int index = row->Index();
        if (row != pendingRow_ && index >= 0 && static_cast<std::size_t>(index) < all.GetCount())
            chosen.Items.push_back(all.Items[static_cast<std::size_t>(index)]);
    }
    const iodata::TBQExpressStream& list = tlQty->SelectionCount() > 0 ? chosen : all;
    // The variable goes in as a name suggested from the item's code and comes back as the path the
    // user chose.
    std::string path = ExpressFileName(expressItem_->Code);
    if (!common::ExecSaveDlg("*.QEXS", kExpressFileExt, ExpressFileFolder(), path)) return false;
    // Any answer but yes ends the save and leaves the existing file as it is.
    if (rtl::FileExists(path) && common::ShowQueryMsg(path + "，已存在是否覆盖？") != common::mrYes)
        return false;
    std::string error;
    if (!WriteExpressFile(path, list, error)) {
        common::ShowErrorMsg(error);
        return false;
    }
    return true;
}

// Appends the expressions of a file to the item's own. The button's state serves as the permission
// test, so the bidding rule in UpdateButtons also holds for direct calls.
bool TBQQtyExpressForm::OpenExpressFile() {
    if (!HasSheet() || !btnOpen->Enabled()) return false;
    std::string path;
    if (!common::ExecOpenDlg("*.QEXS", kExpressFileExt, ExpressFileFolder(), path)) return false;
    bool added = false;
    if (rtl::FileExists(path)) {
        iodata::TBQExpressStream read;
        std::string error;
        if (!ReadExpressFile(path, read, error)) {
            common::ShowErrorMsg(error);
        } else if (read.GetCount() > 0) {
            TSheetCommand command(treeMan_, "调用工程量表达式");
            iodata::TBQExpressStream& list = expressItem_->Express();
            // Existing expressions stay in front: three in the sheet and two in the file make
            // five. The result of Calc is ignored, so an expression that does not evaluate is
            // added too.
            for (iodata::TBQExpressItem& e : read.Items) {
                (void)e.Calc();
                list.Items.push_back(e);
            }
            (void)list.Calc();
            added = command.Save(treeMan_, expressItem_);
            if (added) FireChanged();
            // As in DeleteExpression, Commit comes first so that the command is closed even when
            // the save failed.
            added = command.Commit() && added;
        }
    }
    // The rows are rebuilt on every path past the dialog, after a read error too, so a pending row
    // is lost even if nothing was added.
    ShowExpressions();
    return added;
}

// Decides whether the cell editor may open, by the same column and bidding rules that SetCellText
// applies, so the user cannot type a text that would then be refused. Clearing edited_ marks the
// start of a new edit.
void TBQQtyExpressForm::tlQtyEditing(treelist::TdxTreeList*, treelist::TdxTreeListNode*, bool& Allow) {
    edited_ = false;
    const int col = tlQty->FocusedColumnIndex();
    Allow = HasSheet() && col > qtycol::No && col != qtycol::Qty;
    if (Allow && col == qtycol::Express)
        Allow = !(tenderState_ == tsBidding && expressItem_->Kind == iodata::ikBQ);
}

void TBQQtyExpressForm::tlQtyEditChange(treelist::TdxTreeList*) {
    edited_ = true;
}

// Stores the cell only if something was typed. Without this test, opening and leaving a cell of
// the pending row would store an empty expression. The flag is cleared before SetCellText, so one
// edit is not stored twice.
void TBQQtyExpressForm::tlQtyEdited(treelist::TdxTreeList*, treelist::TdxTreeListNode* Row) {
    if (!edited_) return;
    edited_ = false;
    const int col = tlQty->FocusedColumnIndex();
    (void)SetCellText(Row, col, Row ? Row->Strings(col) : std::string());
}

void TBQQtyExpressForm::tlQtyChangeNode(treelist::TdxTreeList*, treelist::TdxTreeListNode*,
                                        treelist::TdxTreeListNode*) {
    UpdateButtons();
}

void TBQQtyExpressForm::btnAddClick(vcl::TComponent*) {
    (void)AddExpression();
}
void TBQQtyExpressForm::btnDelClick(vcl::TComponent*) {
    (void)DeleteExpression();
}
void TBQQtyExpressForm::btnSaveClick(vcl::TComponent*) {
    (void)SaveExpressFile();
}
void TBQQtyExpressForm::btnOpenClick(vcl::TComponent*) {
    (void)OpenExpressFile();
}

} // namespace quantor
