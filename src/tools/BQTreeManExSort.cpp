// Reorganising the bill: sorting the items into the chapters of the libraries, renumbering
// the custom sequences, and merging norm items of equal code or name. Each is one command of
// the tree manager (one undo step; rolled back whole when a write fails).
#include "common/Dialogs.h"
#include "contract/AppRules.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "suite/LibraryModule.h"
#include "tools/BQChapterGroups.h"
#include "tools/BQSeqNumbering.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;

constexpr const char* kNothingToMerge = "没有可以合并的定额";
constexpr const char* kSortQuery = "重排将删除当前所有分部,是否继续?";
// Norm items of this sub-type and above are generated rows (fee and reduction items).
constexpr int kFirstGeneratedSubType = 20;

bool IsDivision(int Kind) {
    return Kind == ikBranch || Kind == ikSubBranch;
}

// ---- the walk of the chapter sort

struct TSortWalk {
    bool RationMode = false;
    std::vector<TNode*> Divisions; // level-1 divisions: their records go
    // The nodes that move into the new divisions, in tree order; Other: without a lookup,
    // into the catch-all group (rows a removed division held that are no items to sort).
    struct TMove {
        TNode* Node;
        bool Other;
    };
    std::vector<TMove> Moves;
    std::vector<TNode*> ToRoot; // resource rows of removed divisions (norm method)
};

// A division of level 1 that is no direct-entry row, or the root: descended into.
bool IsContainer(const TItem& Item) {
    return Item.Kind == ikRoot || (Item.Kind == ikBranch && !Item.DirectFlag);
}

bool IsItemToSort(const TItem& Item, bool RationMode) {
    // A direct-entry division holds its own figures: it moves as an item instead of going.
    if (Item.Kind == ikBranch) return Item.DirectFlag;
    return RationMode ? Item.Kind >= ikSubBranch && Item.Kind <= ikRation
                      : Item.Kind == ikSubBranch || Item.Kind == ikBQ;
}

void CollectForSort(TNode* Container, TSortWalk& Walk) {
    const bool removed = KindOf(Container) == ikBranch;
    for (std::size_t i = 0; i < Container->Count(); ++i) {
        TNode* child = Container->Child(i);
        const TItem* item = ItemOf(child);
        if (!item) continue;
        if (IsContainer(*item)) {
            if (item->Kind == ikBranch) Walk.Divisions.push_back(child);
            CollectForSort(child, Walk);
        } else if (IsItemToSort(*item, Walk.RationMode)) {
            Walk.Moves.push_back({child, false});
        } else if (removed && Walk.RationMode && item->Kind == ikResource) {
            Walk.ToRoot.push_back(child);
        } else if (removed) {
            // Nothing may stay behind under a division whose record goes.
            Walk.Moves.push_back({child, true});
        }
    }
}

// The library module's current libraries, set back when the sort ends.
class TLibraryRestore {
public:
    explicit TLibraryRestore(suite::TLibraryModule& Lib) : lib_(Lib) {
        lib_.GetCurrentLibrary(bq_);
        lib_.GetRationLibraryName(ration_);
    }
    ~TLibraryRestore() {
        try {
            lib_.SetCurrentLibrary(bq_, ration_);
        } catch (...) {
            // The library keeps the last one switched to.
        }
    }
    TLibraryRestore(const TLibraryRestore&) = delete;
    TLibraryRestore& operator=(const TLibraryRestore&) = delete;
    const std::string& BQLibrary() const { return bq_; }

private:
    suite::TLibraryModule& lib_;
    std::string bq_, ration_;
};

void GroupItems(suite::TLibraryModule& Lib, const TSortWalk& Walk, std::string Current,
                TChapterGroups& Groups) {
    std::string switched;
    for (const TSortWalk::TMove& move : Walk.Moves) {
        const TItem* item = move.Node->Item();
        if (move.Other || item->SourceLib.empty()) {
            Groups.AddOther(Current, move.Node);
            continue;
        }
        Current = item->SourceLib;
        if (Current != switched) {
            if (Walk.RationMode)
                Lib.SetCurrentLibrary({}, Current);
            else
                Lib.SetCurrentLibrary(Current, {});
            switched = Current;
        }
        if (Walk.RationMode) {
            iodata::TBQRec chapter;
            Lib.GetRationChapter(item->Code, chapter);
            if (chapter.Name.empty())
                Groups.AddOther(Current, move.Node);
            else
                Groups.Add(Current, chapter.Code, chapter.Name, chapter.LibOrder, move.Node);
        } else {
            iodata::TBQRecArray path;
            Lib.GetBQChapterPath(item->Code, path);
            if (path.size() < 2)
                Groups.AddOther(Current, move.Node);
            else
                Groups.Add(Current, path[1].Code, path[1].Name, path[1].LibOrder, move.Node);
        }
    }
}

// ---- renumbering

class TRenumberWalk {
public:
    TRenumberWalk(TBQTreeMan& Man, TSeqNumberer& Numberer) : man_(Man), numberer_(Numberer) {}

    // Numbers Node and what is below it; false when a save failed (the command then fails).
    bool Number(const std::string& ParentText, int Index, TNode* Node) {
        TItem* item = Node->Item();
        if (!item) return true;
        std::string text;
        bool shown = true;
        if (IsDivision(item->Kind)) {
            if (numberer_.SkipsDivision(Node->Level())) return true;
            text = numberer_.DivisionText(ParentText, Index, item->DefSeq);
            shown = numberer_.ShowsDivision();
        } else if (item->Kind == ikBQ) {
            const TNode* parent = Node->Parent();
            const TItem* parentItem = ItemOf(parent);
            text = numberer_.BillText(
                parentItem && IsDivision(parentItem->Kind) ? parentItem->DefSeq : std::string(), Index);
            shown = numberer_.ShowsBill();
        }
        if (text != item->DefSeq) {
            item->DefSeq = text;
            if (!man_.SaveOrFail(item)) return false;
        }
        if (treelist::TdxTreeListNode* row = RowOfNode(Node))
            row->SetValues(bqcol::DefSeq, shown ? text : std::string());
        for (std::size_t i = 0; i < Node->Count(); ++i)
            if (!Number(item->DefSeq, static_cast<int>(i) + 1, Node->Child(i))) return false;
        return true;
    }

private:
    TBQTreeMan& man_;
    TSeqNumberer& numberer_;
};

// ---- merging

struct TUniteInfo {
    std::string Key;
    std::vector<TNode*> Nodes;
};

void CollectRations(TNode* Node, bool ByName, std::vector<TUniteInfo>& Groups,
                    std::unordered_map<std::string, std::size_t>& Index) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        TNode* child = Node->Child(i);
        const TItem* item = ItemOf(child);
        if (!item) continue;
        if (item->Kind <= ikContent) {
            CollectRations(child, ByName, Groups, Index);
        } else if (item->Kind == ikRation && item->SubType < kFirstGeneratedSubType) {
            // By name only norm items of one unit are the same norm item.
            std::string key = ByName ? item->Name + '\n' + item->Unit : item->Code;
            auto [at, added] = Index.emplace(key, Groups.size());
            if (added) Groups.push_back({std::move(key), {}});
            Groups[at->second].Nodes.push_back(child);
        }
    }
}

} // namespace

bool TBQTreeManEx::SortByRuleChapters() {
    TBQTreeMan* man = TreeMan;
    suite::TLibraryModule* lib = man ? man->LibraryIntf : nullptr;
    if (!lib || !man->Tree) return false;
    if (common::ShowQueryMsg(kSortQuery) != common::mrYes) return false;
    TBQCommandScope cmd(*man, "按规则章节排序清单");
    TItem* root = man->GetRootItem();
    iodata::TBQItemTable* table = man->ItemTable ? man->ItemTable : man->Tree->ItemTable();
    if (!root || !table) return false;

    TSortWalk walk;
    walk.RationMode = man->PricingMode == pmRation;
    for (std::size_t i = 0; i < man->Tree->TopCount(); ++i)
        if (TNode* top = man->Tree->Top(i); top && top->Item() && IsContainer(*top->Item()))
            CollectForSort(top, walk);

    TChapterGroups chapters;
    {
        TLibraryRestore restore(*lib);
        GroupItems(*lib, walk, restore.BQLibrary(), chapters);
    }
    std::vector<TBranchInfo>& groups = chapters.Finish();

    // What stays under the root keeps its order, after the new divisions.
    std::unordered_set<const TNode*> leaving(walk.Divisions.begin(), walk.Divisions.end());
    for (const TSortWalk::TMove& move : walk.Moves)
        leaving.insert(move.Node);
    std::vector<TItem*> staying;
    if (TNode* rootNode = man->GetRootIoNode())
        for (std::size_t i = 0; i < rootNode->Count(); ++i)
            if (TNode* child = rootNode->Child(i); !leaving.count(child) && child->Item())
                staying.push_back(child->Item());
    for (TNode* node : walk.ToRoot) {
        node->Item()->ParentID = root->ID;
        staying.push_back(node->Item());
    }

    for (TNode* node : walk.Divisions)
        if (!table->Delete(*node->Item())) {
            man->FailCommand({});
            return false;
        }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        std::unique_ptr<TItem> division = table->NewItem();
        division->Seq = static_cast<int>(i);
        division->ParentID = root->ID;
        division->Kind = ikBranch;
        division->Name = groups[i].Name;
        division->CostSysID = 0;
        division->CostCalc().SetCostSysID(0);
        man->ResolveCostSysID(division.get(), false);
        if (!man->SaveOrFail(division.get())) return false;
        int seq = 0;
        for (TNode* node : groups[i].Nodes) {
            TItem* item = node->Item();
            item->ParentID = division->ID;
            item->Seq = seq++;
            if (!man->SaveOrFail(item)) return false;
        }
    }
    int seq = static_cast<int>(groups.size());
    for (TItem* item : staying) {
        item->Seq = seq++;
        if (!man->SaveOrFail(item)) return false;
    }

    // The tree comes back from the table, as the records now stand.
    if (OnReload)
        OnReload(cmd.BeforeID(), std::string(), false);
    else
        man->ReloadAfterRollback(cmd.BeforeID(), std::string());
    man->CalcAll(false, false, false, false);
    return cmd.Commit();
}

bool TBQTreeManEx::RenumberSequences() {
    TBQTreeMan* man = TreeMan;
    TNode* root = man && man->Options ? man->GetRootIoNode() : nullptr;
    if (!root) return false;
    TBQCommandScope cmd(*man, "调整序号");
    TSeqNumberer numberer(ReadNumberingOptions(man->Options));
    std::optional<treelist::TUpdateGuard> billUpdate, detailUpdate;
    if (man->TreeList) billUpdate.emplace(*man->TreeList);
    if (man->DetailList) detailUpdate.emplace(*man->DetailList);
    TRenumberWalk walk(*man, numberer);
    for (std::size_t i = 0; i < root->Count(); ++i)
        if (!walk.Number(std::string(), static_cast<int>(i) + 1, root->Child(i))) return false;
    return cmd.Commit();
}

bool TBQTreeManEx::MergeRations(bool ByName) {
    TBQTreeMan* man = TreeMan;
    TNode* root = man ? man->GetRootIoNode() : nullptr;
    if (!root) return false;
    TBQCommandScope cmd(*man, "定额合并");
    std::vector<TUniteInfo> groups;
    std::unordered_map<std::string, std::size_t> index;
    CollectRations(root, ByName, groups, index);

    TNodeList duplicates;
    for (TUniteInfo& group : groups) {
        if (group.Nodes.size() < 2) continue;
        TNode* firstNode = group.Nodes.front();
        TItem* first = firstNode->Item();
        double others = 0;
        for (std::size_t i = 1; i < group.Nodes.size(); ++i) {
            others += group.Nodes[i]->Item()->Quantity;
            duplicates.push_back(group.Nodes[i]);
        }
        if (others == 0) continue;
        const double before = first->Quantity;
        const double factor = man->QtyUnitFactor(first);
        const double typed = RoundTo(man->QtyDigits, (before + others) * factor);
        const double stored = factor != 0 ? RoundTo(man->QtyDigits, typed / factor) : typed;
        man->SetItemQuantity(first, typed, false, std::string());
        if (stored != before && first->Quantity == before) {
            // The duplicates go only once their quantity is in the first one.
            cmd.Fail("定额 " + first->Code + " 的工程量不能修改, 无法合并");
            return false;
        }
        man->SyncMainResRows(firstNode, first);
        man->MarkChanged(first);
    }
    if (duplicates.empty()) {
        common::ShowInforMsg(kNothingToMerge);
        return cmd.Commit();
    }
    if (!man->DeleteNodes(man->TreeList, duplicates, false)) {
        cmd.Fail({});
        return false;
    }
    man->CalcAll(false, false, true, false);
    return cmd.Commit();
}

} // namespace quantor
