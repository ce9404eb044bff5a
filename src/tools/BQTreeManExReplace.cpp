// Replacing one material by another in many norm items at once: the resource-usage side
// makes each change (OnResCodeEntered); this walk chooses the norm items, refreshes their
// rows and recalculates.
#include "common/Dialogs.h"
#include "frame/AppFuncs.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "rtl/Utf8.h"
#include "suite/LibraryModule.h"
#include "suite/ResSumModule.h"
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

// The labour of the earthwork norm items: the plain labour code becomes the earthwork one.
const std::string kPlainLabour = "0001001";
const std::string kEarthworkLabour = "0001003";
// Resource-summary records of labour whose price follows the earthwork labour.
constexpr int kFlaggedLabour = 0x10;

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

// OldCode replaced by NewRes in one norm item at the consumption of its first usage of the
// code, by the resource-usage side; its row synced and the node listed when it took it.
// False when the command failed.
static bool ReplaceInRation(TBQTreeMan& Man, TNode* Node, const std::string& OldCode,
                            const iodata::TResourceRec& NewRes, TNodeList& Changed) {
    TItem* item = Node->Item();
    const iodata::TBQResUsageItem* usage = nullptr;
    for (const iodata::TBQResUsageItem& entry : item->ResUsage().Items) {
        const iodata::TResSum* res = Man.UsageRecord(entry);
        if (res ? res->Code == OldCode : entry.Code == OldCode) {
            usage = &entry;
            break;
        }
    }
    if (!usage) return true;
    iodata::TResourceRec rec = NewRes;
    rec.Quantity = usage->Usage;
    Man.OnRefreshUsageView(item);
    bool ok = false;
    if (Man.OnResCodeEntered) Man.OnResCodeEntered(&Man, item, OldCode, rec, ok);
    if (Man.CommandFailed()) return false;
    if (!ok) return true;
    Man.SyncMainResRows(Node, item);
    if (treelist::TdxTreeListNode* row = RowOfNode(Node)) Man.DoSyncGuiNode(row, Node);
    Changed.push_back(Node);
    return !Man.CommandFailed();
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
    for (TNode* node : rations)
        if (!ReplaceInRation(*man, node, OldCode, NewRes, changed)) return false;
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

bool TBQTreeManEx::ResetEarthworkLabour() {
    TBQTreeMan* man = TreeMan;
    TNode* root = man ? man->GetRootIoNode() : nullptr;
    if (!root) return false;
    TBQCommandScope cmd(*man, "重提土方工");
    // The earthwork labour: the project's when its summary has it, else the library's at the
    // labour price of the options.
    iodata::TResourceRec labour;
    if (const iodata::TResSum* sum =
            man->ResSumTable ? man->ResSumTable->FindCode(kEarthworkLabour) : nullptr) {
        labour = sum->ToResourceRec();
    } else {
        if (man->LibraryIntf) man->LibraryIntf->GetResourceRec(kEarthworkLabour, 0, labour);
        labour.Price = GetLaborPrice(man->ModuleOptions);
    }
    std::vector<TNode*> nodes;
    root->AscLevelToList(nodes);
    TNodeList changed;
    suite::TResSumRefs flagged;
    std::unordered_set<const iodata::TResSum*> seen;
    for (TNode* node : nodes) {
        TItem* item = node->Item();
        if (!item || item->Kind != ikRation || !IsEarthworkRation(item->Code)) continue;
        for (const iodata::TBQResUsageItem& entry : item->ResUsage().Items)
            if (iodata::TResSum* res = man->UsageRecord(entry))
                if ((res->Flags & kFlaggedLabour) != 0 && seen.insert(res).second) flagged.push_back(res);
        if (!ReplaceInRation(*man, node, kPlainLabour, labour, changed)) return false;
    }
    if (!changed.empty() || !flagged.empty()) {
        if (man->ResSumModule) man->ResSumModule->RefreshResources(flagged);
        man->CalcAll(false, false, true, false);
    }
    if (!cmd.Commit()) return false;
    if (!changed.empty()) common::ShowInforMsg("重提土方工完成!");
    return !changed.empty();
}

} // namespace quantor
