// TBQTreeMan: the pending row. A bill or norm code typed into the one row that has a kind
// but no data node yet creates the item and turns the row into an ordinary row; leaving the
// row commits a bill row that can be committed and drops everything else.
#include "common/Dialogs.h"
#include "frame/AppFuncs.h"
#include "frame/AppOption.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"
#include "suite/LibraryModule.h"
#include "tree/BQColumns.h"
#include "tree/BQCommitRules.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

namespace quantor {

namespace {

using TRow = TBQTreeMan::TRow;
using TNode = TBQTreeMan::TNode;

bool IsChecked(const TRow* Row, int Column) {
    return Row && Column < Row->Owner()->ColumnCount() && Row->Strings(Column) == bqcol::CheckedText;
}

std::string Cell(const TRow* Row, int Column) {
    return Row && Column < Row->Owner()->ColumnCount() ? Row->Strings(Column) : std::string();
}

int KindCell(const TRow* Row) {
    return rtl::StrToIntDef(Cell(Row, bqcol::Kind), -1);
}

// The data node of the nearest sibling row before Row that has one under Parent.
TNode* PrevSiblingNode(const TRow* Row, const TNode* Parent) {
    TNode* node = NodeOfRow(Row ? Row->GetPrevSibling() : nullptr);
    return node && node->Parent() == Parent ? node : nullptr;
}

TNode* NextSiblingNode(const TRow* Row, const TNode* Parent) {
    TNode* node = NodeOfRow(Row ? Row->GetNextSibling() : nullptr);
    return node && node->Parent() == Parent ? node : nullptr;
}

// A new child of Parent placed where Row stands among its sibling rows: after the node of
// the previous row, first when only a following row has a node, else last. The data tree
// then keeps the order the grid shows.
TNode* AddNodeAtRow(TNode* Parent, const TRow* Row, const std::string& ID) {
    if (TNode* prev = PrevSiblingNode(Row, Parent)) return Parent->Add(prev, ID);
    return Parent->Add(nullptr, ID, NextSiblingNode(Row, Parent) != nullptr);
}

} // namespace

void TBQTreeMan::NormalizeRationCode(const std::string& Code, std::string& Library) {
    if (!LibraryIntf) return;
    const int category = CodeCategory(Code);
    if (category >= 0) {
        const int set = LibraryIntf->GetLibrarySetID();
        if (set > 0) LibraryIntf->GetRationLibraryByCategory(set, category, Library);
    }
    if (Library.empty()) LibraryIntf->GetRationLibraryName(Library);
}

// ---------------------------------------------------------------------------------------
// Bill row

bool TBQTreeMan::CommitNewBQ(bool Announce) {
    TRow* row = PendingRow.Get();
    if (!row || rtl::Trim(Cell(row, bqcol::Code)).empty() || !ItemTable || IsChecked(row, bqcol::DirectFlag))
        return false;
    TRow* parentRow = row->Parent();
    TNode* parentNode = NodeOfRow(parentRow);
    TItem* parentItem = parentNode ? parentNode->Item() : nullptr;
    if (!parentItem) return false;

    const std::string typed = Cell(row, bqcol::Code);
    std::string code = typed;
    // A code typed under a division continues the division's code.
    if (!ZeroPrefixCodes && parentRow->Parent()) code = Cell(parentRow, bqcol::Code) + code;

    double quantity = 1;
    std::string remark, attrText;
    bool withSerial = true;
    if (ZeroPrefixCodes && code.starts_with("0")) code = "00" + code;

    iodata::TBQRec rec;
    std::string bqLibrary;
    if (LibraryIntf) {
        LibraryIntf->GetBQRecord(code, rec);
        LibraryIntf->GetCurrentLibrary(bqLibrary);
    }

    if (rec.Code.empty()) {
        bqLibrary.clear();
        if (AskUnknownBqCode) {
            if (common::ShowQueryMsg("清单编号不存在, 继续吗?") != common::mrYes) {
                SetCell(row, bqcol::Code, std::string());
                return false;
            }
            // The user's own bill item: what was typed in the row before the code.
            withSerial = false;
            rec.Code = code;
            rec.Name = Cell(row, bqcol::Name);
            rec.Unit = Cell(row, bqcol::Unit);
            quantity = rtl::TryStrToFloat(rtl::Trim(Cell(row, bqcol::Quantity))).value_or(1);
            remark = Cell(row, bqcol::Remark);
            attrText = Cell(row, bqcol::AttrStr);
        } else {
            rec.Code = typed;
        }
    } else if (CheckDupBqCode && ChildCodeExists(rec.Code, parentRow)) {
        common::ShowInforMsg("已经存在相同编号的清单了!");
        SetCell(row, bqcol::Code, std::string());
        return false;
    }

    std::unique_ptr<TItem> created = NewBqItem(ItemTable, parentItem, rec, bqLibrary, withSerial);
    if (!created) return false;
    TItem* item = created.get();
    item->ParentID = parentItem->ID;
    item->Quantity = quantity;
    item->Express().OnlyOneItem(quantity);
    item->Remark = remark;
    item->AttrText = attrText;
    if (!SaveOrFail(item)) return false;

    TNode* node = AddNodeAtRow(parentNode, row, item->ID);
    if (!node) return false;
    node->SetItem(std::move(created));
    row->SetData(node);
    DoSyncGuiNode(row, node);
    RenumberSiblings(node);
    if (TNode* next = node->NextSibling()) RenumberSiblings(next);
    PendingRow.Reset();

    if (Announce) {
        FocusedItem = ContextItem = item;
        FocusedNode = ContextNode = node;
        FocusedRow = ContextRow = row;
        OnFocusedItemChange(row->Owner(), nullptr, row, nullptr, item);
        if (!rec.WorkContents.empty() && AddLibContents && GetOutputContent(Options))
            AddWorkContents(ItemTable, row, rec.WorkContents, true);
    }
    CountKind(ikBQ);
    OnTreeChanged(this);
    return true;
}

// ---------------------------------------------------------------------------------------
// Norm-item row

bool TBQTreeMan::CommitNewRation(const std::string& Code, bool) {
    TRow* row = PendingRow.Get();
    if (rtl::Trim(Code).empty() || !row || KindCell(row) != ikRation || IsChecked(row, bqcol::DirectFlag))
        return false;
    TGrid* grid = row->Owner();

    // The row's parent row holds the parent node; a row at the top of the lower list hangs
    // below the context row (the bill item or division the list shows).
    TRationInsertPos pos;
    pos.ParentRow = row->Parent();
    pos.ParentNode = pos.ParentRow ? NodeOfRow(pos.ParentRow) : (SingleList ? nullptr : ContextNode);
    if (!pos.ParentNode || !pos.ParentNode->Item()) return false;
    pos.BeforeRow = row->GetNextSibling();
    pos.AfterNode = PrevSiblingNode(row, pos.ParentNode);
    pos.AtStart = !pos.AfterNode && NextSiblingNode(row, pos.ParentNode);
    pos.TargetRow = row;
    int seq = pos.AfterNode && pos.AfterNode->Item() ? pos.AfterNode->Item()->Seq + 1
                                                     : NextChildSeq(pos.ParentNode);

    // The quantity of the bill item the norm item belongs to.
    TNode* owner = pos.ParentNode;
    if (owner->Item()->Kind == ikContent && owner->Parent()) owner = owner->Parent();
    const TItem* ownerItem = owner->Item();
    T_RatInfoRec rec;
    rec.Code = Code;
    rec.Quantity = ownerItem && ownerItem->Kind == ikBQ ? ownerItem->Quantity : 1;
    NormalizeRationCode(Code, rec.Library);
    JDZZNodes.clear();
    JDZZCodes.Clear();

    TNode* node = AddRationRec(grid, rec, pos, seq, Code);
    if (!node) return false;
    PendingRow.Reset();
    TItem* item = node->Item();

    TRow* newRow = static_cast<TRow*>(node->GridRow);
    if (newRow) {
        TGrid* rowGrid = newRow->Owner();
        if (newRow->Focused()) {
            TreeChangeNode(rowGrid, nullptr, newRow);
        } else {
            rowGrid->ClearSelection();
            newRow->MakeVisible();
            newRow->SetSelected(true);
            newRow->SetFocused(true);
            DoSyncGuiNode(newRow, node);
            if (!(!SingleList && rowGrid == DetailList && DetailList->AbsoluteCount() == 1)) {
                FocusedNode = nullptr;
                FocusedItem = nullptr;
            }
            TreeChangeNode(rowGrid, nullptr, newRow);
        }
    }

    TNodeList list{node->Parent()};
    CalcNodeList(list, false, {}, false);
    SyncMainResRows(node, item);
    if (item && (item->SubType == iodata::stJDZZ || item->SubType == iodata::stJDZZAlt)) {
        TNodeList related{node->Parent()};
        CollectRelatedRations(node, related);
        CalcNodeList(related, false, {}, false);
    }
    if (TNode* next = node->NextSibling()) RenumberSiblings(next);
    OnTreeChanged(this);
    return false;
}

void TBQTreeMan::CancelNewRow() {
    TRow* row = PendingRow.Get();
    if (!row) return;
    if (KindCell(row) == ikBQ) {
        // A bill item committed by leaving its row is a step of its own, like the code cell's.
        TBQCommandScope undo(*this, CellEditCaption(Cell(row, bqcol::Code)), false);
        // No group while an undo or redo runs (its reload leaves the row): nothing is written
        // then, the row only goes.
        if ((undo.Opened() || !IoModule) && CommitNewBQ(false)) {
            undo.Commit();
            return;
        }
    }
    // The committing attempt may have dropped the row already.
    if ((row = PendingRow.Get())) {
        PendingRow.Reset();
        row->Delete();
    }
}

} // namespace quantor
