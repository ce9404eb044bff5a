// Replacing a norm item (or a resource row) in place by another library item: its row,
// position, quantity and parent stay; code, name, resources and prices are refilled by the
// resource-usage side. Its main materials and equipment may be kept through the change.
#include "common/Dialogs.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/ResSumTable.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <memory>
#include <optional>
#include <vector>

namespace quantor {

namespace {

constexpr const char* ReplaceCaption = "替换定额";
constexpr const char* KeepQuestion = "是否保留原主材设备？";
constexpr const char* KeepCaption = "询问";

bool IsPouringItem(const iodata::TBQItem* Item) {
    return Item && (Item->SubType == iodata::stJDZZ || Item->SubType == iodata::stJDZZAlt);
}

} // namespace

// What a main-material or equipment row of the replaced norm item leaves behind, to be put
// back when the user keeps it: the row, its summary record, its consumption and unadjusted
// entry. The copies carry no record key, so none of them is ever saved as itself.
struct TBQTreeMan::TKeptMainRes {
    std::unique_ptr<TItem> Row;
    std::unique_ptr<iodata::TResSum> Summary;
    std::optional<double> Usage;
    std::optional<iodata::TBQOrgResUsageItem> OrgEntry;
};

std::vector<TBQTreeMan::TKeptMainRes> TBQTreeMan::CopyMainResRows(TNode* Node, TItem* Item) {
    std::vector<TKeptMainRes> kept;
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        const TItem* child = Node->Child(i)->Item();
        if (!child || (child->Kind != ikResource && child->Kind != ikMainRes)) continue;
        TKeptMainRes copy;
        copy.Row = child->Clone();
        copy.Row->ID.clear();
        if (ResSumTable)
            if (const iodata::TResSum* res = ResSumTable->FindCode(child->Code)) {
                copy.Summary = res->Clone();
                copy.Summary->ID.clear();
            }
        const int used = Item->ResUsage().FindCode(child->Code);
        if (used >= 0) {
            copy.Usage = Item->ResUsage().Items[static_cast<std::size_t>(used)].Usage;
            const int org = Item->OrgResUsage().FindCode(child->Code);
            if (org >= 0) copy.OrgEntry = Item->OrgResUsage().Items[static_cast<std::size_t>(org)];
        }
        kept.push_back(std::move(copy));
    }
    return kept;
}

bool TBQTreeMan::ReplaceRation(const std::string& Code, const std::string& Library, bool KeepMainRes) {
    return ReplaceRowItem(FocusedRow.Get(), Code, Library, KeepMainRes);
}

bool TBQTreeMan::ReplaceRowItem(TRow* Row, const std::string& Code, const std::string& Library,
                                bool KeepMainRes) {
    TGrid* grid = SingleList ? TreeList : DetailList;
    // A cell being typed into is committed first (not while a commit is what calls us).
    if (grid && grid->Editing() && !InCommand()) grid->CloseEditor();
    std::string library = Library;
    if (library.empty()) NormalizeRationCode(Code, library);

    TNode* node = NodeOf(Row);
    TItem* item = node ? node->Item() : nullptr;
    if (!item || (item->Kind != ikRation && item->Kind != ikResource)) return false;

    TBQCommandScope command(*this, Code.empty() ? std::string(ReplaceCaption)
                                                : std::string(ReplaceCaption) + " : " + Code);
    std::vector<TKeptMainRes> kept;
    if (item->Kind == ikRation) kept = CopyMainResRows(node, item);
    const bool keep =
        !kept.empty() && common::ShowQueryMsg(KeepQuestion, false, KeepCaption) == common::mrYes;

    bool allow = true;
    OnQueryAllowAdd(1, allow, std::string());
    if (!allow || !OnReplaceRation.Assigned()) return false;

    const bool pouring = IsPouringItem(item);
    // A pouring item's saved usage copy (its unadjusted usage) is empty while it is refilled.
    iodata::TBQOrgResUsageStream savedCopy;
    if (pouring) {
        OnBeforeReplaceJDZZ(item);
        savedCopy = item->OrgResUsage();
        item->OrgResUsage().Items.clear();
    }
    const iodata::TRatResRecArray resources(1);
    bool ok = false;
    OnReplaceRation(ok, item, Code, resources, item->Quantity, KeepMainRes, 0);
    // Refused: the item, its rows and its resources stay; the group holds no change.
    if (!ok) {
        if (pouring) item->OrgResUsage() = savedCopy;
        return false;
    }

    TColumn* codeColumn =
        TreeList && bqcol::Code < TreeList->ColumnCount() ? TreeList->Columns(bqcol::Code) : nullptr;
    bool rebuilt = false;
    TNode* lastRelated = nullptr;
    {
        item->SourceLib = library;
        SyncMainResRows(node, item);
        TRow* row = RowOfNode(node);
        FillRow(row, item);
        OnRationCodeApplied(item, row, 0, std::string(), codeColumn);
        FireRationType2Event(node, item);
        FireRationEvent(node, item);

        if (pouring) {
            int seq = item->Seq + 1;
            T_RatInfoRec rec;
            rec.JDZZItem = item;
            rec.JDZZRow = row;
            rec.JDZZNode = node;
            TRationInsertPos pos;
            pos.ParentNode = node->Parent();
            pos.ParentRow = row ? row->Parent() : nullptr;
            pos.BeforeRow = row ? row->GetNextSibling() : nullptr;
            pos.AfterNode = node;
            JDZZNodes.clear();
            JDZZCodes.Clear();
            std::string text;
            lastRelated = RebuildRelatedRations(row ? row->Owner() : grid, rec, pos, seq, text);
            rebuilt = lastRelated != nullptr;
            if (GetJDZZKind(Options) == 2) OnJDZZRationApplied(item, row, codeColumn);
        }

        if (pouring) {
            iodata::TBQOrgResUsageStream& copy = item->OrgResUsage();
            copy.Items.clear();
            for (const iodata::TBQResUsageItem& usage : item->ResUsage().Items)
                copy.Add(usage.ResID, usage.Usage, usage.Code);
        }
        if (!SaveOrFail(item)) return false;
        TNodeList own{node};
        CalcNodeList(own, true, {}, false);
        if (TNode* parent = node->Parent()) {
            TNodeList related{parent};
            CollectRelatedRations(node, related);
            CalcNodeList(related, true, {}, false);
        }
        if (keep)
            for (TKeptMainRes& copy : kept)
                if (!RestoreMainRes(node, copy)) return false;
    }
    if (TRow* row = RowOfNode(node); row && TreeList && row->Owner() == TreeList) {
        TreeList->ClearSelection();
        row->SetSelected(true);
        row->SetFocused(true);
        TreeChangeNode(TreeList, nullptr, row);
    }
    if (rebuilt)
        if (TNode* next = lastRelated->NextSibling()) RenumberSiblings(next);
    return command.Commit();
}

bool TBQTreeMan::RestoreMainRes(TNode* Node, TKeptMainRes& Copy) {
    TItem* item = Node->Item();
    TRow* row = RowOfNode(Node);
    const std::string code = Copy.Row->Code;
    const bool equipment = Copy.Row->ResType == rtEquipment;
    // A resource that cannot go back (the new item has it, or the resource side refuses) is
    // skipped; the others are restored.
    if (!AddResToRation(Copy.Row.get(), row, equipment)) return true;
    const int used = item->ResUsage().FindCode(code);
    if (used < 0) return true;
    if (Copy.Summary && ResSumTable)
        if (iodata::TResSum* res = ResSumTable->FindCode(code)) {
            res->Name = Copy.Summary->Name;
            res->Spec = Copy.Summary->Spec;
            res->Unit = Copy.Summary->Unit;
            res->Label = Copy.Summary->Label;
            res->PriceInfo = Copy.Summary->PriceInfo;
            if (!res->Save()) {
                FailCommand({});
                return false;
            }
        }
    // The consumption it had, not one derived back from the row's rounded quantity.
    iodata::TBQResUsageItem& entry = item->ResUsage().Items[static_cast<std::size_t>(used)];
    if (Copy.Usage) entry.Usage = *Copy.Usage;
    if (Copy.OrgEntry && item->OrgResUsage().FindCode(code) < 0)
        item->OrgResUsage().Items.push_back(*Copy.OrgEntry);
    // The resource side prices the usage again, the rows follow it.
    OnResUsageChanged(item);
    if (!SaveOrFail(item)) return false;
    SyncMainResRows(Node, item);
    RecalcNode(Node);
    return !CommandFailed();
}

// ---------------------------------------------------------------------------------------
// Events of an added or replaced norm item

void TBQTreeMan::FireRationType2Event(TNode* Node, TItem* Item) {
    if (!Node || !Item || Item->Kind != ikRation || Item->SubType != iodata::stResPopup) return;
    TColumn* codeColumn =
        TreeList && bqcol::Code < TreeList->ColumnCount() ? TreeList->Columns(bqcol::Code) : nullptr;
    OnProcessRationRes(Node, RowOfNode(Node), codeColumn, std::string(), 0);
}

void TBQTreeMan::FireRationEvent(TNode* Node, TItem* Item) {
    if (!Node || !Item || Item->Kind != ikRation) return;
    TColumn* codeColumn =
        TreeList && bqcol::Code < TreeList->ColumnCount() ? TreeList->Columns(bqcol::Code) : nullptr;
    OnRationRowShown(Item, RowOfNode(Node), codeColumn);
}

} // namespace quantor
