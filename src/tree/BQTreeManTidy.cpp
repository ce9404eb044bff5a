// 整理为标准项目: the bill items tidied against a standard project by the scheme-tidying
// plug-in, its changes written as one undo step.
#include "common/Dialogs.h"
#include "common/PluginLoader.h"
#include "suite/ApplyScheme.h"
#include "tree/BQTreeMan.h"

#include <string>
#include <vector>

namespace quantor {

namespace {

using TNode = TBQTreeMan::TNode;
using TItem = TBQTreeMan::TItem;

// The bill items in tree order; divisions and chapters are searched below.
void CollectBills(const iodata::TIoMemTree* Tree, const TNode* Parent, std::vector<TNode*>& Bills) {
    // A null Parent starts at the top nodes of the tree, and a null tree yields no bills.
    const std::size_t count = Parent ? Parent->Count() : (Tree ? Tree->TopCount() : 0);
    for (std::size_t i = 0; i < count; ++i) {
        TNode* node = Parent ? Parent->Child(i) : Tree->Top(i);
        const TItem* item = node ? node->Item() : nullptr;
        if (!item) continue;
        if (item->Kind == iodata::ikBQ)
            Bills.push_back(node);
        else if (item->Kind < iodata::ikBQ && node->HasChildren())
            CollectBills(Tree, node, Bills);
    }
}

// One reported change. The strings are copies, because the callback's pointers need not outlive
// the call; Index is a position in the list handed to the module.
struct TTidyChange {
    std::size_t Index;
    std::string Name;
    std::string Unit;
};

// Collects the answers during the module's call, to be applied after it has returned. Count is the
// exclusive upper bound for an index: with 3 bills, 0 to 2 are accepted.
struct TTidyChanges {
    std::size_t Count = 0;
    std::vector<TTidyChange> Changes;
};

void OnTidyChange(void* Context, int Index, const char* Name, const char* Unit) {
    auto* changes = static_cast<TTidyChanges*>(Context);
    // A change of an item the module did not hand over is ignored.
    if (!changes || Index < 0 || static_cast<std::size_t>(Index) >= changes->Count) return;
    // A null text becomes an empty one. An index reported twice is kept twice; the later entry
    // wins when applied.
    changes->Changes.push_back({static_cast<std::size_t>(Index), Name ? Name : "", Unit ? Unit : ""});
}

} // namespace

// Answers -1 without a grid, tree or usable plug-in, 0 when nothing was applied, otherwise the
// number of changes reported, which counts a bill twice if it was reported twice.
int TBQTreeMan::TidyToStandProject(const std::string& FileName, const std::string& PluginFolder) {
    if (!TreeList || !Tree) return -1;
    common::TPluginLoader loader(PluginFolder.empty() ? common::TPluginLoader::DefaultFolder()
                                                      : PluginFolder);
    loader.Quiet = true;
    const common::TPlugin<TApplySchemeTable> plugin = loader.Load<TApplySchemeTable>(
        suite::kApplySchemeName, suite::kApplySchemeEntry, suite::kApplySchemeVersion);
    if (!plugin || !plugin->Tidy) return -1;

    std::vector<TNode*> nodes;
    CollectBills(Tree, nullptr, nodes);
    // The entries point into the items' own strings, so no item may be altered until Tidy has
    // returned. They follow the order of nodes, which lets one index serve both lists.
    std::vector<TApplySchemeBill> bills;
    bills.reserve(nodes.size());
    for (const TNode* node : nodes) {
        const TItem* item = node->Item();
        const std::string& code = item->LibCode.empty() ? item->Code : item->LibCode;
        bills.push_back({item->Kind, code.c_str(), item->Name.c_str(), item->Unit.c_str()});
    }
    TTidyChanges changes;
    // Must be set before the call: with Count at 0 the callback would discard every change.
    changes.Count = bills.size();
    const int answer = plugin->Tidy(bills.data(), static_cast<int>(bills.size()), FileName.c_str(),
                                    static_cast<int>(PricingMode), &OnTidyChange, &changes);
    if (answer < 0) {
        common::ShowErrorMsg("不能整理为标准项目 " + FileName);
        return 0;
    }
    if (changes.Changes.empty()) return 0;

    bool result = false;
    {
        // The inner block ends the command and the grid's update lock before the row is made
        // visible and the listeners are told.
        TBQCommandScope cmd(*this, "应用标准项目");
        treelist::TUpdateGuard update(*TreeList);
        for (const TTidyChange& change : changes.Changes) {
            TItem* item = nodes[change.Index]->Item();
            item->Name = change.Name;
            item->Unit = change.Unit;
            // Leaving here destroys the uncommitted scope, which rolls back the bills already
            // saved.
            if (!SaveOrFail(item)) return 0;
        }
        // The bill is shown again from the tree.
        ReleaseRows();
        PendingRow.Reset();
        Filled = false;
        // ReleaseRows has emptied the grid and nulled the focused, context and root pointers, so
        // the rows are rebuilt before CalcAll. Its results are saved inside this command and are
        // undone with the names and units.
        FillTree();
        LocateRoot();
        CalcAll(false, false, false, false);
        result = cmd.Commit();
    }
    if (!result) return 0;
    if (TRow* top = TreeList->TopNode()) top->MakeVisible();
    OnTreeChanged(this);
    return static_cast<int>(changes.Changes.size());
}

} // namespace quantor
