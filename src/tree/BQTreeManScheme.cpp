// Pricing schemes on the tree manager's side: the bill codes a scheme is applied to and the
// direct-entry switch of one row inside an application.
#include "common/Dialogs.h"
#include "iodata/BQItemKind.h"
#include "suite/FeeCalcModule.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

namespace quantor {

namespace {

// Collects bill codes depth first. A kind value below ikBQ means a level above the bills, so such
// nodes are searched further, while a bill ends the descent. A child without an item is skipped
// together with whatever lies under it.
void AddBqCodesBelow(const iodata::TIoMemNode* Node, rtl::TStringList& Codes) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        const iodata::TIoMemNode* child = Node->Child(i);
        const iodata::TBQItem* item = child->Item();
        if (!item) continue;
        if (item->Kind == ikBQ)
            Codes.Add(item->Code);
        else if (item->Kind < ikBQ)
            AddBqCodesBelow(child, Codes);
    }
}

} // namespace

// Appends to Codes without clearing it. A selected bill gives its own code, a row above the bills
// gives the codes of the bills below it, and a row inside a bill gives the code of that bill.
void TBQTreeMan::GetSelectedBqCodes(rtl::TStringList& Codes) const {
    if (!TreeList) return;
    for (TRow* row : TreeList->SelectedNodes()) {
        const TNode* node = NodeOfRow(row);
        const TItem* item = ItemOf(node);
        if (!item) continue;
        if (item->Kind == ikBQ) {
            // Repeats are not filtered here: selecting a division and a bill inside it adds the
            // code twice. ApplySchemeToItem just tests for presence, so that does no harm.
            Codes.Add(item->Code);
        } else if (item->Kind < ikBQ) {
            AddBqCodesBelow(node, Codes);
        } else {
            // Climbs from a row inside a bill to the bill itself. The climb ends at a node without
            // an item or above bill level. Several rows selected under one bill add its code once.
            for (const TNode* up = node->Parent(); up; up = up->Parent()) {
                const TItem* upper = up->Item();
                if (!upper || upper->Kind < ikBQ) break;
                if (upper->Kind == ikBQ) {
                    if (Codes.IndexOf(upper->Code) < 0) Codes.Add(upper->Code);
                    break;
                }
            }
        }
    }
}

// The grid is taken from the row itself, so the caller need not say which one it belongs to. A
// null row or a row without an item is refused before SwitchDirect.
bool TBQTreeMan::SetRowDirect(TRow* Row, bool Direct) {
    if (!Row || !ItemOf(NodeOfRow(Row))) return false;
    return SwitchDirect(Row->Owner(), Row, Direct);
}

} // namespace quantor

namespace quantor {

// What one application carries down the row walk. Level 0 addresses bills and any other value
// branches; Codes is filled for scopes 0 and 1. The struct is initialised by position, so swapping
// two string fields here would still compile and write texts into the wrong columns.
struct TBQTreeMan::TSchemeConditions {
    std::string Code, Name, Characteristics, WorkContents, Unit, Remark;
    int Level = 0;
    int Scope = 0;
    rtl::TStringList Codes;
};

bool TBQTreeMan::ApplySchemeConditions(const std::string& Code, const std::string& Name,
                                       const std::string& Characteristics, const std::string& WorkContents,
                                       const std::string& Unit, const std::string& Remark, int, int,
                                       int Level, std::uint8_t Scope) {
    // A context row with its item is required for every scope, even those that start from the
    // focused or the selected rows.
    TRow* context = ContextRow.Get();
    if (!context || !ContextItem) return false;
    TSchemeConditions c{Code, Name, Characteristics, WorkContents, Unit, Remark, Level, Scope, {}};
    TBQCommandScope command(*this, "应用组价方案");
    switch (Scope) {
    case 0:
        // The codes are gathered before the walk, which then starts at the top row and compares
        // bills with this list.
        GetSelectedBqCodes(c.Codes);
        if (TreeList && TreeList->TopNode()) ApplySchemeToRow(c, TreeList->TopNode(), true);
        break;
    case 1: {
        TRow* branch = FocusedRow.Get();
        // Climbs from the focused row until the kind is ikBranch or lower, so a focused bill leads
        // to the part of the tree that holds it. Without such a row nothing is applied.
        while (branch && KindOfRow(branch) > ikBranch)
            branch = branch->Parent();
        GetSelectedBqCodes(c.Codes);
        if (branch) ApplySchemeToRow(c, branch, true);
        break;
    }
    case 2:
        if (TItem* item = ItemOf(NodeOfRow(context))) ApplySchemeToItem(c, context, item);
        break;
    case 3:
        // No code list is needed: in scope 3 the selection itself decides, and rows above the
        // target level pass the scheme down.
        if (TreeList)
            for (TRow* row : TreeList->SelectedNodes())
                ApplySchemeToRow(c, row, true);
        break;
    default:
        break;
    }
    command.Commit();
    return true;
}

// Walks down until it meets rows of the scheme's level and hands those to ApplySchemeToItem. A
// matching row ends the descent, so a branch inside a matched branch is not reached.
void TBQTreeMan::ApplySchemeToRow(const TSchemeConditions& C, TRow* Row, bool) {
    TItem* item = ItemOf(NodeOfRow(Row));
    // Once a save has failed the whole command is going to be rolled back, so the remaining rows
    // are left alone.
    if (!item || CommandFailed()) return;
    if ((item->Kind == ikBQ && C.Level == 0) || (item->Kind == ikBranch && C.Level == 1)) {
        ApplySchemeToItem(C, Row, item);
        return;
    }
    if ((item->Kind < ikBQ && C.Level == 0) || (item->Kind == ikRoot && C.Level == 1)) {
        // Work on a child may affect the grid's rows. The guard is tested before each step so that
        // the loop does not go on reading a row that has gone.
        treelist::TNodeRef guard(Row);
        for (int i = 0; guard && i < Row->Count(); ++i)
            ApplySchemeToRow(C, Row->Items(i), false);
    }
}

void TBQTreeMan::ApplySchemeToItem(const TSchemeConditions& C, TRow* Row, TItem* Item) {
    if (C.Level == 0) {
        if (Item->Kind != ikBQ) return;
        // Scopes 2 and 3 name their rows directly; the others need the bill's code in the
        // collected list. The code must equal the scheme's as well: with Codes A and B and scheme
        // code B, bill A is listed but still passed over.
        const bool listed = C.Scope == 2 || C.Scope == 3 || C.Codes.IndexOf(Item->Code) >= 0;
        if (!listed || Item->Code != C.Code) {
            // Told in scope 2 alone, where one row was addressed. In a walk over many rows a
            // mismatch is normal and would raise a message per bill.
            if (C.Scope == 2) common::ShowInforMsg("编码不同，不能设置清单条件!");
            return;
        }
        // In tender state 2 the name and characteristics stay as they are, while unit, remark and
        // work contents are still written below.
        if (TenderState != 2) {
            Item->AttrText = C.Characteristics;
            Item->Name = C.Name;
        }
    } else {
        if (Item->Kind != ikBranch) {
            if (C.Scope == 2) common::ShowInforMsg("标准项目(分部)的清单组价方案不能应用在清单上!");
            return;
        }
        // A branch is matched by its name, so the name itself needs no writing.
        if (Item->Name != C.Name) return;
        Item->AttrText = C.Characteristics;
    }
    Item->Unit = C.Unit;
    Item->Remark = C.Remark;
    Item->ContentText = C.WorkContents;
    if (!SaveOrFail(Item)) return;
    DoSyncGuiNode(Row, NodeOfRow(Row));
}

} // namespace quantor

namespace quantor {

namespace {

// The row's item when it has one and Differs says its flag is not already the value.
template <typename F> bool SetRowFlag(TBQTreeMan& Man, TBQTreeMan::TRow* Row, const char* Caption, F Change) {
    TBQTreeMan::TItem* item = ItemOf(NodeOfRow(Row));
    if (!item) return false;
    TBQCommandScope command(Man, Caption);
    // Nothing to change counts as success. The scope then ends without a commit, having written
    // nothing, so no reload follows.
    if (!Change(*item)) return true;
    if (!Man.SaveOrFail(item)) return false;
    Man.DoSyncGuiNode(Row, NodeOfRow(Row));
    return command.Commit();
}

} // namespace

bool TBQTreeMan::SetReadOnlyFlag(TRow* Row, bool Value) {
    return SetRowFlag(*this, Row, "设置只读", [Value](TItem& item) {
        if (item.ReadOnlyFlag == Value) return false;
        item.ReadOnlyFlag = Value;
        return true;
    });
}

bool TBQTreeMan::SetNotCollectFlag(TRow* Row, bool Value) {
    // Taken before the lambda is built, because the recalculation needs the node while SetRowFlag
    // passes on just the item.
    TNode* node = NodeOfRow(Row);
    return SetRowFlag(*this, Row, "设置不汇总", [this, node, Value](TItem& item) {
        if (item.NotCollect == Value) return false;
        item.NotCollect = Value;
        // The sums above the row leave it out (or take it in) at once, not at the next
        // recalculation.
        RecountTree();
        // Runs inside SetRowFlag's command and before its save, so the flag and the recalculated
        // sums form one undo step.
        TNodeList list{node};
        CalcNodeList(list, true, {}, false);
        return true;
    });
}

bool TBQTreeMan::SetSpecialProvisional(TRow* Row, bool Value) {
    return SetRowFlag(*this, Row, "设置专业暂估", [Value](TItem& item) {
        // The field is a number and any non-zero value counts as set: a stored 2 with Value true
        // is left at 2.
        if ((item.SpecialProvisional != 0) == Value) return false;
        item.SpecialProvisional = Value ? 1 : 0;
        return true;
    });
}

bool TBQTreeMan::SetOutPutType(TRow* Row, const std::string& Text) {
    TItem* item = ItemOf(NodeOfRow(Row));
    if (!item || !TreeList) return false;
    // Stays -1 when the column is not a pick column or does not list the text, and is stored like
    // that.
    int index = -1;
    if (const auto* column = TreeList->ColumnAs<treelist::TdxTreeListPickColumn>(bqcol::OutPut))
        index = column->Items.IndexOf(Text);
    bool down = false;
    // Asked before the command opens, so no undo group stands open while the user decides.
    if (item->Kind == ikBranch || item->Kind == ikSubBranch)
        down = common::ShowQueryMsg("是否调整当前分部下所有清单的报表类型?") == common::mrYes;
    TBQCommandScope command(*this, "设置报表类型");
    // The lambda receives itself as an argument in order to recurse. A row that already has the
    // type is not saved again, but its children are still visited when the user agreed.
    const auto set = [&](auto& self, TRow* row, bool children) -> void {
        TItem* it = ItemOf(NodeOfRow(row));
        if (!it || CommandFailed()) return;
        if (it->OutputType != index) {
            it->OutputType = index;
            if (!SaveOrFail(it)) return;
            DoSyncGuiNode(row, NodeOfRow(row));
        }
        if (!children) return;
        for (int i = 0; i < row->Count(); ++i)
            self(self, row->Items(i), true);
    };
    set(set, Row, down);
    return command.Commit();
}

bool TBQTreeMan::SetDirectBqPrice(double Price) {
    TRow* row = FocusedRow.Get();
    if (!row || !TreeList) return false;
    treelist::TNodeRef guard(row);
    TBQCommandScope command(*this, "设置清单单价");
    // The price is accepted on a direct bill only, so the switch comes first. Node and item are
    // read afterwards, once the guard confirms that the row survived.
    SetDirectFlag(false, true, false);
    if (CommandFailed() || !guard) return false;
    TNode* node = NodeOfRow(row);
    TItem* item = ItemOf(node);
    if (item && item->Kind == ikBQ && item->DirectFlag) {
        item->Price = Price;
        if (!SaveOrFail(item)) return false;
        TNodeList list{node};
        CalcNodeList(list, true, {}, false);
        DoSyncGuiNode(row, node);
    }
    return command.Commit();
}

// Trims the text shown in the row at both ends; the item keeps its own text. "\r\n C30 \n" is
// shown as "C30", and a text of blanks alone as an empty cell.
void TBQTreeMan::RefreshAttrText() {
    TRow* row = ContextRow.Get();
    if (!row || !ContextItem) return;
    std::string text = ContextItem->AttrText;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t from = 0;
    while (from < text.size() && blank(text[from]))
        ++from;
    row->SetValues(bqcol::AttrStr, text.substr(from));
}

} // namespace quantor

namespace quantor {

// Hands the current base to the fee module together with an event. The answer arrives in
// OnCalcBaseChosen, so nothing is changed here.
void TBQTreeMan::EditCalcBase(bool InDetailList) {
    if (!FeeIntf) return;
    TGrid* grid = InDetailList ? DetailList : TreeList;
    const TItem* item = grid ? ItemOf(NodeOfRow(grid->FocusedNode())) : nullptr;
    if (!item) return;
    rtl::TEvent<vcl::TComponent*, const std::string&> chosen;
    chosen.Bind(this, &TBQTreeMan::OnCalcBaseChosen);
    FeeIntf->EditCalcBase(item->CalcBase, chosen);
}

void TBQTreeMan::OnCalcBaseChosen(vcl::TComponent*, const std::string& Text) {
    if (!FeeIntf || Text.empty()) return;
    // The grid is determined anew from the keyboard focus, since the event does not carry the
    // InDetailList choice.
    TGrid* grid = DetailList && DetailList->Focused() ? DetailList : TreeList;
    TRow* row = grid ? grid->FocusedNode() : nullptr;
    TNode* node = NodeOfRow(row);
    const TItem* item = ItemOf(node);
    if (!item || !item->DirectFlag) return;
    // Closes the cell editor before the base is written, so its unfinished text is dropped.
    grid->CancelEditor();
    TBQCommandScope command(*this, "修改计算基数");
    if (CommitCalcBase(node, Text)) command.Commit();
}

// Runs the rate the item already holds through ApplyRate again; if that refuses, the scope ends
// uncommitted.
void TBQTreeMan::ReapplyRate() {
    TRow* row = TreeList ? TreeList->FocusedNode() : nullptr;
    TNode* node = NodeOfRow(row);
    const TItem* item = ItemOf(node);
    if (!item) return;
    TBQCommandScope command(*this, "修改费率");
    if (ApplyRate(node, item->Rate)) command.Commit();
}

} // namespace quantor
