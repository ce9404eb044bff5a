// TBQTreeMan: cell commits. The edited cell of a row goes, inside one undo group, to the
// commit of its column; this file holds the dispatcher, the code cells (bill codes, norm and
// resource codes, the pending norm-item row of a work content) and the text and flag cells.
// Quantities, prices, rates, fee methods and reference codes are in BQTreeManCommitQty.cpp.
#include "common/Dialogs.h"
#include "frame/AppFuncs.h"
#include "iodata/BQItemTable.h"
#include "iodata/ResSumTable.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"
#include "suite/LibraryModule.h"
#include "tree/BQColumns.h"
#include "tree/BQCommitRules.h"
#include "tree/BQTreeMan.h"

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;

// Null for a null node, for a node without a parent and for a parent that carries no item, so
// callers test the result.
TItem* ParentItemOf(const TNode* node) {
    const TNode* parent = node ? node->Parent() : nullptr;
    return parent ? parent->Item() : nullptr;
}

// Whether the node's subtree (the node excluded) holds a super-height reduction item.
bool HoldsHeightReduction(const TNode* node) {
    // The null test sits in the loop condition, so a null node simply yields false. The search
    // goes depth first and stops at the first hit.
    for (std::size_t i = 0; node && i < node->Count(); ++i) {
        const TNode* child = node->Child(i);
        const TItem* item = child->Item();
        if (item && (item->SubType == iodata::stHeightReduce || item->SubType == iodata::stHeightReduceEx))
            return true;
        if (HoldsHeightReduction(child)) return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Dispatcher

bool TBQTreeMan::ApplyCellEdit(TRow* Row) {
    TGrid* grid = Row ? Row->Owner() : nullptr;
    if (!grid || grid->Destroying()) return false;
    // The column comes from the grid's focus, not from the caller, so focus must still be on the
    // edited cell when this runs.
    const int column = grid->FocusedColumnIndex();
    if (column < 0) return false;

    // Both IDs of the step are the item focused when the edit ends.
    TBQCommandScope undo(*this, CellEditCaption(CommitCellText(Row, bqcol::Code)), false);
    // The pending row is handled before the switch because CommitTarget refuses it. Only its code
    // cell creates something; an edit in another column just closes the undo group.
    if (Row == PendingRow.Get()) {
        if (column != bqcol::Code) return undo.Commit();
        // An empty or unreadable kind cell becomes -1, which matches neither branch, so nothing is
        // created.
        const int kind = rtl::StrToIntDef(CommitCellText(Row, bqcol::Kind), -1);
        if (kind == ikBQ)
            CommitNewBQ(true);
        else if (kind == ikRation || kind == ikResource)
            CommitNewRation(CommitCellText(Row, bqcol::Code), true);
        return undo.Commit();
    }

    switch (column) {
    case bqcol::DefSeq:
        CommitDefSeqCell(Row);
        break;
    case bqcol::Code:
        CommitCodeCell(Row);
        break;
    case bqcol::DecFlag:
        CommitDecFlagCell(Row);
        break;
    case bqcol::Name:
        CommitNameCell(Row);
        break;
    case bqcol::AttrStr:
        CommitAttrCell(Row);
        break;
    case bqcol::Unit:
        CommitUnitCell(Row);
        break;
    case bqcol::Quantity:
        CommitQuantityCell(Row, true);
        break;
    case bqcol::CalcBase:
        CommitCalcBaseCell(Row);
        break;
    case bqcol::Price:
        CommitPriceCell(Row);
        break;
    case bqcol::HighestPrice:
        CommitCeilingCell(Row);
        break;
    case bqcol::Rate:
        EditRate(Row);
        break;
    case bqcol::PrimaryBQ:
        EditPrimaryBQ(Row);
        break;
    case bqcol::CostCalcID:
        EditCostSysID(Row);
        break;
    case bqcol::RefCode:
        CommitRefCodeCell(Row);
        break;
    case bqcol::Remark:
        EditRemark(Row);
        break;
    case bqcol::CodeSeq:
        EditCodeSeq(Row);
        break;
    case bqcol::PosKind:
        EditPosKind(Row);
        break;
    case bqcol::SumType:
        EditSumType(Row);
        break;
    default:
        break; // columns without a commit change nothing
    }
    return undo.Commit();
}

// Common gate of the cell commits: both outputs are cleared first, and a null row or the pending
// row is refused. A commit that gets false returns without touching an item.
bool TBQTreeMan::CommitTarget(TRow* Row, TNode*& Node, TItem*& Item) {
    Node = nullptr;
    Item = nullptr;
    if (!Row || Row == PendingRow.Get()) return false;
    return GetNodeItem(Row, Node, Item);
}

// Wraps a single node for CalcNodeList. A null node still makes the call, with an empty list.
void TBQTreeMan::RecalcNode(TNode* Node) {
    TNodeList list;
    if (Node) list.push_back(Node);
    CalcNodeList(list, true, {}, false);
}

// ---------------------------------------------------------------------------------------
// Code cells

void TBQTreeMan::CommitCodeCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    const std::string typed = CommitCellText(Row, bqcol::Code);
    const std::string text = rtl::Trim(typed);

    // Tested before the kind, so a direct item of any kind stores the text exactly as typed, outer
    // spaces included, in both code fields. The branches below work with the trimmed text.
    if (item->DirectFlag) {
        item->Code = typed;
        item->LibCode = typed;
        SaveOrFail(item);
        return;
    }
    switch (item->Kind) {
    case ikBranch:
        item->Code = text;
        item->LibCode = text;
        SaveOrFail(item);
        RefreshCodeColumns(Row, item);
        break;
    case ikBQ:
        // CommitBqCode returns true when the item has changed. This save is what stores an emptied
        // code, since that path only clears the fields in memory.
        if (CommitBqCode(Row)) SaveOrFail(item);
        break;
    case ikContent:
        // The typed code is not stored in the work content. Its cell goes back to the item's own
        // code, and the text becomes the code of a new norm-item row beneath it.
        RefreshCodeColumns(Row, item);
        if (!text.empty()) OpenRationRowUnder(Row, text);
        break;
    case ikRation:
    case ikResource: {
        if (text.empty()) {
            RefreshCodeColumns(Row, item);
            break;
        }
        std::string library;
        if (LibraryIntf) {
            if (item->Kind == ikResource)
                LibraryIntf->GetResLibraryName(library);
            else
                LibraryIntf->GetRationLibraryName(library);
        }
        // The typed text stands in the cell while the replacement is tried; if it fails, the cell
        // is set back to the code the item still has.
        if (!ReplaceRation(text, library, false)) RefreshCodeColumns(Row, item);
        break;
    }
    case ikMainRes:
        CommitMainResCode(Row, node, item, text);
        break;
    default:
        RefreshCodeColumns(Row, item);
        break;
    }
}

// Builds a temporary row in the grid and hands its code straight to CommitNewRation. The row has
// no item of its own at this point, which is why it is tracked through PendingRow.
void TBQTreeMan::OpenRationRowUnder(TRow* ContentRow, const std::string& Code) {
    TGrid* grid = ContentRow->Owner();
    TRow* row = ContentRow->AddChild();
    row->SetValues(bqcol::Code, Code);
    // ApplyCellEdit reads this cell again to choose between CommitNewBQ and CommitNewRation if the
    // code is edited while the row is pending.
    row->SetValues(bqcol::Kind, static_cast<int>(ikRation));
    row->SetValues(bqcol::KindStr, std::string("定额"));
    // Set before selection and focus move to the row, so an edit ending on it from here on takes
    // the pending path.
    PendingRow = row;
    row->MakeVisible();
    grid->ClearSelection();
    row->SetSelected(true);
    row->SetFocused(true);
    CommitNewRation(Code, true);
}

// Finds a record for the typed code in the resource summary first, then in the library, and
// otherwise builds one from the current item. The item's own code is not changed here;
// OnResCodeEntered receives the old code and the new record.
void TBQTreeMan::CommitMainResCode(TRow* Row, TNode* Node, TItem* Item, const std::string& Text) {
    if (Text.empty()) {
        RefreshCodeColumns(Row, Item);
        return;
    }
    TItem* ration = ParentItemOf(Node);
    const std::string oldCode = Item->Code;
    // The old type is needed only for a code found nowhere. It stays main material when the
    // summary has no entry for the old code.
    int oldType = rtMainMaterial;
    if (ResSumTable && ResSumTable->LocateCode(oldCode) && ResSumTable->Current())
        oldType = ResSumTable->Current()->ResType;

    iodata::TResourceRec rec;
    bool known = false;
    if (ResSumTable) {
        if (const iodata::TResSum* sum = ResSumTable->FindCode(Text)) {
            rec = sum->ToResourceRec();
            known = true;
        }
    }
    if (!known && LibraryIntf) {
        LibraryIntf->GetResourceRec(Text, 0, rec);
        // An empty Code in the record means the library has no such resource.
        known = !rec.Code.empty();
    }
    if (!known) {
        rec = iodata::TResourceRec();
        rec.Code = Text;
        rec.Name = Item->Name;
        rec.Unit = Item->Unit;
        const double factor = ration ? UnitMultiplier(ration->Unit) : 0;
        // The item's quantity is scaled by the multiplier of the norm item's unit: 2.5 with a
        // multiplier of 10 gives 25. Without a norm item, or with a multiplier of 0, it stays 2.5.
        rec.Quantity = factor != 0 ? Item->Quantity * factor : Item->Quantity;
        rec.ResType = oldType;
    }
    // The handler replaces the resource and refreshes the row; until then the row shows
    // the code its item holds.
    RefreshCodeColumns(Row, Item);
    // A resource without an owning norm item cannot be passed on, so the edit ends with the old
    // code back in the row.
    if (!ration) return;
    bool ok = false;
    OnResCodeEntered(this, ration, oldCode, rec, ok);
}

// Returns true only when the item took a new or an empty code. On the other paths past the kind
// check the code columns are refreshed, so the typed text does not linger.
bool TBQTreeMan::CommitBqCode(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return false;
    std::string text = rtl::Trim(CommitCellText(Row, bqcol::Code));
    // With TypeBqCode set an empty code is rejected; without it, emptying the cell clears both
    // code fields further down.
    if (TypeBqCode && text.empty()) {
        RefreshCodeColumns(Row, item);
        return false;
    }
    // Text "0101" becomes "000101". This runs before the comparison with the current code and
    // before the library lookup, so both see the lengthened form.
    if (ZeroPrefixCodes && text.starts_with('0')) text = "00" + text;
    if (item->Kind != ikBQ) return false;

    if (text.empty()) {
        item->Code.clear();
        item->LibCode.clear();
        RefreshCodeColumns(Row, item);
        return true;
    }
    if (text == BqCodeOf(*item)) {
        RefreshCodeColumns(Row, item);
        return false;
    }
    const bool applied = ApplyBqCode(text, item);
    if (applied) {
        // The name and unit may have come from the library record, so their cells are filled again
        // from the item.
        SetCell(Row, bqcol::Name, item->Name);
        SetCell(Row, bqcol::Unit, item->Unit);
    }
    RefreshCodeColumns(Row, item);
    return applied;
}

// Every refusal comes before the first write to the item, so a denied or cancelled code leaves it
// as it was. After that the fields are set together and saved once.
bool TBQTreeMan::ApplyBqCode(const std::string& Code, TItem* Item) {
    if (!Item || rtl::Trim(Code).empty()) return false;
    bool allow = true;
    OnQueryAllowAdd(0, allow, std::string());
    if (!allow) return false;

    iodata::TBQRec rec;
    if (LibraryIntf) LibraryIntf->GetBQRecord(Code, rec);
    // An empty Code marks a record that was not found, and the user decides whether to go on.
    if (rec.Code.empty()) {
        if (common::ShowQueryMsg("清单编号不存在, 继续吗?") != common::mrYes) return false;
        // A code of the user's own: the item keeps the name and unit it has.
        rec.Code = Code;
        rec.Name = Item->Name;
        rec.Unit = Item->Unit;
    }
    // The old serial belongs to the old code. It is dropped first, and a new one is requested only
    // after LibCode holds the new code, because NextBqCodeSeq is given that code.
    if (ShowCodeSerial) Item->CodeSeq = 0;
    Item->LibCode = rec.Code;
    std::string library;
    if (LibraryIntf) LibraryIntf->GetCurrentLibrary(library);
    Item->SourceLib = library;
    // LibCode keeps the library's key while Code takes the display form, falling back to the key
    // when the record has none.
    Item->Code = rec.ShowCode.empty() ? rec.Code : rec.ShowCode;
    Item->Name = rec.Name;
    Item->Unit = rec.Unit;
    Item->PosKind = 3;
    if (ShowCodeSerial) Item->CodeSeq = NextBqCodeSeq(Item->LibCode, Item->Kind);
    return SaveOrFail(Item);
}

// ---------------------------------------------------------------------------------------
// Text and flag cells

void TBQTreeMan::CommitDefSeqCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    const std::string text = CommitCellText(Row, bqcol::DefSeq);
    if (text == item->DefSeq) return;
    item->DefSeq = text;
    SaveOrFail(item);
}

void TBQTreeMan::CommitDecFlagCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    // Only norm items can change this flag. For other kinds the cell is reset to what the item
    // reports, and nothing is saved.
    if (item->Kind != ikRation) {
        SetCell(Row, bqcol::DecFlag, item->GetIncFeeFlag());
        return;
    }
    const bool value = CommitCellText(Row, bqcol::DecFlag) == bqcol::CheckedText;
    if (value == item->IncFeeFlag) return;
    item->IncFeeFlag = value;
    SaveOrFail(item);

    TNode* parent = node->Parent();
    if (!parent) return;
    // The reduction items that depend on the flag sit under the bill item (or division)
    // that owns the norm item.
    TNode* owner = parent;
    // A parent of kind ikContent or above is still below the owner, so the search starts one level
    // higher. If there is no higher node, the parent itself is searched.
    if (parent->Item() && parent->Item()->Kind >= ikContent && parent->Parent()) owner = parent->Parent();
    if (HoldsHeightReduction(owner)) RecalcNode(parent);
}

void TBQTreeMan::CommitNameCell(TRow* Row) {
    CommitNameOrUnit(Row, bqcol::Name, &TItem::Name);
}

void TBQTreeMan::CommitUnitCell(TRow* Row) {
    CommitNameOrUnit(Row, bqcol::Unit, &TItem::Unit);
}

// Shared by the name and unit cells; Field picks the member. For resource rows the new text is
// provisional until OnResRenamed accepts it.
void TBQTreeMan::CommitNameOrUnit(TRow* Row, int Column, std::string TItem::*Field) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    const std::string typed = CommitCellText(Row, Column);
    if (typed == item->*Field) return;
    const std::string old = item->*Field;
    // Written before the handler runs, because the name and unit passed to it are read from the
    // item.
    item->*Field = typed;

    const bool resourceRow = item->Kind == ikResource || item->Kind == ikMainRes;
    if (resourceRow && OnResRenamed) {
        // A main resource is reported through the norm item that owns it, a plain resource row as
        // itself. Without an owner, ok stays false and the edit is rolled back.
        TItem* target = item->Kind == ikMainRes ? ParentItemOf(node) : item;
        bool ok = false;
        if (target) {
            std::string name, spec, newCode;
            SplitResName(item->Name, name, spec);
            OnResRenamed(target, item->Code, name, spec, item->Unit, newCode, ok);
            // The handler may answer a rename with a different code. It goes into both code fields
            // and the row before the save, so name and code are stored together.
            if (ok && !newCode.empty()) {
                item->Code = newCode;
                item->LibCode = newCode;
                RefreshCodeColumns(Row, item);
            }
        }
        if (ok) {
            SaveOrFail(item);
        } else {
            // The resource side keeps the old name or unit: so do the item and the cell.
            item->*Field = old;
            SetCell(Row, Column, old);
        }
    } else {
        SaveOrFail(item);
    }
    // A branch is never a resource row, so its name has not been rolled back when the handler is
    // told.
    if (Column == bqcol::Name && item->Kind == ikBranch) OnBranchRenamed(this, Row);
}

void TBQTreeMan::CommitAttrCell(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    item->AttrText = CommitCellText(Row, bqcol::AttrStr);
    SaveOrFail(item);
    // Raised after the save, and also when the text is the same as before, since this commit makes
    // no comparison.
    OnAttrTextEdited(this);
}

void TBQTreeMan::EditPrimaryBQ(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    // Upper or lower case does not matter, but surrounding spaces do: text other than "true", an
    // empty cell included, clears the flag.
    item->PrimaryBQ = rtl::AsciiUpper(CommitCellText(Row, bqcol::PrimaryBQ)) == "TRUE";
    SaveOrFail(item);
}

void TBQTreeMan::EditRemark(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    item->Remark = CommitCellText(Row, bqcol::Remark);
    SaveOrFail(item);
}

void TBQTreeMan::EditCodeSeq(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    // Text that is not a number gives 0, and ReBillCodeSeq passes over a serial of 0 unless
    // RenumberZeroSerial is set.
    item->CodeSeq = rtl::StrToIntDef(rtl::Trim(CommitCellText(Row, bqcol::CodeSeq)), 0);
    RefreshCodeColumns(Row, item);
    SaveOrFail(item);
}

void TBQTreeMan::EditPosKind(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    // Unreadable text becomes -2, the same value PosKindOf returns for a row without an item.
    item->PosKind = rtl::StrToIntDef(rtl::Trim(CommitCellText(Row, bqcol::PosKind)), -2);
    SaveOrFail(item);
}

void TBQTreeMan::EditSumType(TRow* Row) {
    TNode* node = nullptr;
    TItem* item = nullptr;
    if (!CommitTarget(Row, node, item)) return;
    // Unreadable or empty text falls back to 0 and is saved like a typed 0.
    item->SumType = rtl::StrToIntDef(rtl::Trim(CommitCellText(Row, bqcol::SumType)), 0);
    SaveOrFail(item);
}

} // namespace quantor
