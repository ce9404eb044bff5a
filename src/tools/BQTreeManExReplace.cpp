// Replacing one material by another in many norm items at once: the resource-usage side
// makes each change (OnResCodeEntered); this walk chooses the norm items, refreshes their
// rows and recalculates.
#include "common/Dialogs.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "rtl/Utf8.h"
#include "suite/LibraryModule.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"

#include <unordered_set>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;

// Norm items below a node, each once (fee rows, sub-type 20 and above, left out).
void CollectRations(TNode* Node, std::vector<TNode*>& List, std::unordered_set<const TNode*>& Seen) {
    const TItem* item = Node ? Node->Item() : nullptr;
    if (!item) return;
    if (item->Kind <= ikContent) {
        for (std::size_t i = 0; i < Node->Count(); ++i)
            CollectRations(Node->Child(i), List, Seen);
    } else if (item->Kind == ikRation && item->SubType < iodata::stAddiFee && Seen.insert(Node).second) {
        List.push_back(Node);
    }
}

} // namespace

iodata::TResourceRec TBQTreeManEx::ResourceRecOf(const std::string& Code) const {
    iodata::TResourceRec rec;
    TBQTreeMan* man = TreeMan;
    if (!man || Code.empty()) return rec;
    if (man->ResSumTable)
        if (const iodata::TResSum* sum = man->ResSumTable->FindCode(Code)) return sum->ToResourceRec();
    if (man->LibraryIntf) man->LibraryIntf->GetResourceRec(Code, 0, rec);
    return rec;
}

bool TBQTreeManEx::ReplaceResourceInNodes(const std::vector<iodata::TIoMemNode*>& Nodes,
                                          const std::string& OldCode, const iodata::TResourceRec& NewRes) {
    TBQTreeMan* man = TreeMan;
    if (!man || OldCode.empty()) return false;
    std::vector<TNode*> rations;
    std::unordered_set<const TNode*> seen;
    for (TNode* node : Nodes)
        CollectRations(node, rations, seen);
    TNodeList changed;
    for (TNode* node : rations) {
        TItem* item = node->Item();
        const iodata::TBQResUsageItem* usage = nullptr;
        for (const iodata::TBQResUsageItem& entry : item->ResUsage().Items) {
            const iodata::TResSum* res = man->UsageRecord(entry);
            if (res ? res->Code == OldCode : entry.Code == OldCode) {
                usage = &entry;
                break;
            }
        }
        if (!usage) continue;
        iodata::TResourceRec rec = NewRes;
        rec.Quantity = usage->Usage;
        man->OnRefreshUsageView(item);
        bool ok = false;
        if (man->OnResCodeEntered) man->OnResCodeEntered(man, item, OldCode, rec, ok);
        if (man->CommandFailed()) return false;
        if (!ok) continue;
        man->SyncMainResRows(node, item);
        if (treelist::TdxTreeListNode* row = RowOfNode(node)) man->DoSyncGuiNode(row, node);
        changed.push_back(node);
    }
    if (changed.empty()) return false;
    man->CalcNodeList(changed, true, {}, false);
    return true;
}

bool TBQTreeManEx::ReplaceMaterial(treelist::TdxTreeList* Grid, const std::string& OldCode,
                                   const std::string& NewCode) {
    TBQTreeMan* man = TreeMan;
    if (!man || !Grid) return false;
    std::vector<TNode*> nodes;
    for (int i = 0; i < Grid->SelectionCount(); ++i)
        if (TNode* node = NodeOfRow(Grid->Selections(i))) nodes.push_back(node);
    TBQCommandScope cmd(*man, "批量材料替换");
    const bool replaced =
        ReplaceResourceInNodes(nodes, rtl::Trim(OldCode), ResourceRecOf(rtl::Trim(NewCode)));
    if (!cmd.Commit()) return false;
    if (replaced) common::ShowInforMsg("材料批量替换完成!");
    return replaced;
}

} // namespace quantor
