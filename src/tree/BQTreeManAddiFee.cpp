// TBQTreeMan: the generated rows. Additional-fee rows sum the additional fees of the norm
// items below a bill item per fee code; a super-height reduction row takes its rates times
// the labour and machine of the included norm items. The roll-up rebuilds both; the two
// commands attach fee requests to norm items and create or remove reduction rows.
#include "iodata/BQItemTable.h"
#include "tools/BqRelationUtil.h"
#include "tree/BQAddiFeeRules.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <algorithm>
#include <unordered_set>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;
using TRow = treelist::TdxTreeListNode;

// Captions of the two commands: applying additional fees to norm items, and applying the
// super-height reduction.
constexpr const char* kAddiFeeCaption = "应用子目增加费";
constexpr const char* kHeightReduceCaption = "应用超高降效";

// Reduction rows come in two subtypes, one for each rate set that ApplyHeightReduce can be asked
// for. Both are treated alike in the calculation and on removal.
bool IsReduceItem(const TItem* Item) {
    return Item && Item->Kind == ikRation &&
           (Item->SubType == iodata::stHeightReduce || Item->SubType == iodata::stHeightReduceEx);
}

bool IsFeeItem(const TItem* Item) {
    return Item && Item->Kind == ikRation && Item->SubType == iodata::stAddiFee;
}

// The container is recognised by kind and name, not by its subtype, so the name given in
// UpdateRatAddiFeeNode has to stay this same constant.
bool IsFeeContainer(const TItem* Item) {
    return Item && Item->Kind == ikContent && Item->Name == kAddiFeeContentName;
}

// Ordinary norm items take fee requests: not direct entry, not generated.
bool TakesFees(const TItem* Item) {
    return Item && Item->Kind == ikRation && !Item->DirectFlag && Item->SubType < iodata::stAddiFee;
}

// Norm items whose labour and machine a reduction row reduces.
bool IsIncluded(const TItem* Item) {
    // Generated fee rows are not ruled out here, so their labour and machine count if their flag
    // is set. Reduction rows are ruled out, or a row would reduce its own result.
    return Item && Item->Kind == ikRation && !Item->DirectFlag && Item->GetIncFeeFlag() &&
           !IsReduceItem(Item);
}

// Appends the node and then its subtree, parents before children and siblings in order. The list
// is a snapshot, so callers can change the tree while walking it as long as they don't touch
// deleted nodes.
void PreOrder(TNode* Node, std::vector<TNode*>& List) {
    List.push_back(Node);
    for (std::size_t i = 0; i < Node->Count(); ++i)
        PreOrder(Node->Child(i), List);
}

// The IDs of the divisions (kinds 1 and 2) that enclose the node, nearest first.
std::vector<std::string> DivisionIDsOf(const TNode* Node) {
    // The walk starts at the parent, so a division passed in is not in its own result;
    // DivisionIDsWithin below does include it.
    std::vector<std::string> ids;
    for (const TNode* p = Node ? Node->Parent() : nullptr; p; p = p->Parent()) {
        const int kind = KindOf(p);
        if (kind == ikBranch || kind == ikSubBranch) ids.push_back(p->ID());
    }
    return ids;
}

// The division IDs within a top division, the division itself included.
std::vector<std::string> DivisionIDsWithin(TNode* Division) {
    std::vector<TNode*> nodes;
    PreOrder(Division, nodes);
    std::vector<std::string> ids;
    for (TNode* n : nodes)
        if (const int kind = KindOf(n); kind == ikBranch || kind == ikSubBranch) ids.push_back(n->ID());
    return ids;
}

// An empty list on either side gives false. A caller for whom no IDs means no restriction has to
// test for that itself, as ApplyAddiFeesToBranch does.
bool AnyIn(const std::vector<std::string>& List, const std::vector<std::string>& IDs) {
    for (const std::string& id : IDs)
        if (std::find(List.begin(), List.end(), id) != List.end()) return true;
    return false;
}

// The bill item of a norm item: its parent, or the parent's parent when that is a work content.
TNode* BillOf(TNode* Ration) {
    // A norm item placed straight under a division gives that division, so the result is the node
    // whose total the norm item feeds, not necessarily a bill item.
    TNode* parent = Ration ? Ration->Parent() : nullptr;
    if (KindOf(parent) == ikContent && parent->Parent()) return parent->Parent();
    return parent;
}

// The calculated-values-only save switch off for a scope: the generated rows are written whole.
class TFullSave {
public:
    // The earlier state is remembered and put back on leaving, also on an early return, so scopes
    // can be nested. A nil table is accepted and does nothing.
    explicit TFullSave(iodata::TBQItemTable* Table) : table_(Table), was_(Table && Table->OnlyCalcSave()) {
        if (table_) table_->SetOnlyCalcSave(false);
    }
    ~TFullSave() {
        if (table_) table_->SetOnlyCalcSave(was_);
    }
    // Copying is ruled out because a second object would put the switch back a second time, at the
    // wrong moment.
    TFullSave(const TFullSave&) = delete;
    TFullSave& operator=(const TFullSave&) = delete;

private:
    iodata::TBQItemTable* table_;
    bool was_;
};

// The record is zeroed first so that no amount of an earlier calculation survives. The current and
// the norm amounts get the same totals, since a generated row has no separate norm price.
void FillFromRelation(iodata::TCostCalcStream& Cost, const TBqRelationItem& Entry) {
    Cost.Zero();
    Cost.Labour = Cost.NormLabour = Entry.LabourTotal;
    Cost.Material = Cost.NormMaterial = Entry.MaterialTotal;
    Cost.Machine = Cost.NormMachine = Entry.MachineTotal;
}

// The fee charged on the other fees has no row of its own. Both the update and the creation of
// rows ask this, so an old row with that code is dropped and no new one is made.
bool ProducesRow(const TBqRelationItem& Entry) {
    return Entry.Code != kFeeOnFeesCode;
}

} // namespace

// The changed nodes of one ApplyAddiFees, each once, in the order met.
struct TBQTreeMan::TAddiFeeApply {
    TNodeList Changed;
    std::unordered_set<TNode*> Seen;
    // BillOf can return nil, which is ignored here. The set answers whether a node is already
    // listed, while the vector keeps the order for CalcNodeList.
    void Add(TNode* Node) {
        if (Node && Seen.insert(Node).second) Changed.push_back(Node);
    }
};

// ---------------------------------------------------------------------------------------
// Rows of generated items

TBQTreeMan::TRow* TBQTreeMan::AddRowForNode(TNode* Node) {
    // Shows a node that is already in the tree. Nil means its parent is not on display at the
    // moment, which is no failure: the node is there and simply has no row.
    TNode* parent = Node ? Node->Parent() : nullptr;
    if (!parent) return nullptr;
    TRow* parentRow = RowOfNode(parent);
    TGrid* grid = nullptr;
    if (parentRow && (SingleList || parentRow->Owner() == DetailList)) {
        grid = parentRow->Owner();
    } else if (!SingleList && DetailList) {
        // The lower list shows the children of one bill item (or division) at its top level.
        TRow* first = DetailList->Count() > 0 ? DetailList->Items(0) : nullptr;
        // The parent of the first row's node tells whose children the lower list shows. An empty
        // list can't tell, so the parent is compared with the focused and the context node
        // instead.
        const bool shows = first ? NodeOfRow(first) && NodeOfRow(first)->Parent() == parent
                                 : parent == FocusedNode || parent == ContextNode;
        if (!shows) return nullptr;
        grid = DetailList;
        parentRow = nullptr;
    } else {
        return nullptr;
    }
    TRow* row = nullptr;
    // Looks for the nearest following sibling that has a row in this grid and goes before it. With
    // siblings A, new, B, C where B has no row, the new row goes before C. If none is found, it
    // goes last.
    for (TNode* next = Node->NextSibling(); next && !row; next = next->NextSibling())
        if (TRow* before = RowOfNode(next); before && before->Owner() == grid)
            row = parentRow ? parentRow->InsertChild(before) : grid->Insert(before);
    if (!row) row = parentRow ? parentRow->AddChild() : grid->Add();
    DoSyncGuiNode(row, Node);
    return row;
}

// Saves a finished item, places it in the tree, counts it and shows it if its parent is on
// display. It takes ownership of the item. Nil means it was not placed, and the callers stop
// there.
TBQTreeMan::TNode* TBQTreeMan::PlaceNewItem(TNode* Parent, TNode* After, bool AtStart,
                                            std::unique_ptr<TItem> Item) {
    if (!SaveOrFail(Item.get())) return nullptr;
    TNode* node = Parent->Add(After, Item->ID, AtStart);
    if (!node) return nullptr;
    // The kind is read before the item moves into the node, because the pointer is empty
    // afterwards.
    const int kind = Item->Kind;
    node->SetItem(std::move(Item));
    CountKind(kind);
    AddRowForNode(node);
    MarkChanged(node->Item());
    return node;
}

// Removes a generated node with its subtree from table, lists, counters, grid and tree. The table
// comes first: if the delete fails the command is marked failed and the tree is still untouched.
// After true the node pointer must not be used again.
bool TBQTreeMan::DropGeneratedNode(TNode* Node) {
    TItem* item = Node->Item();
    if (item && (!ItemTable || !ItemTable->Delete(*item))) {
        FailCommand({});
        return false;
    }
    // The subtree is collected while it still exists; the steps below use it to find what else
    // points into it.
    std::vector<TNode*> gone;
    PreOrder(Node, gone);
    const std::unordered_set<TNode*> goneSet(gone.begin(), gone.end());
    // These lists hold plain node pointers, which would dangle after the delete. A list is rebuilt
    // only if it holds one of the nodes, and the kept entries stay in order.
    for (TUniqueNodeList* list : {&RefItems, &CalcBaseItems, &NotCollectItems}) {
        bool hit = false;
        for (TNode* n : *list)
            hit = hit || goneSet.count(n) > 0;
        if (!hit) continue;
        TUniqueNodeList kept;
        for (TNode* n : *list)
            if (!goneSet.count(n)) kept.Add(n);
        *list = std::move(kept);
    }
    // The counters are taken back for each node of the subtree, not just the top one. Resources
    // count with the norm items, and a counter stops at 0.
    for (TNode* n : gone) {
        const int kind = KindOf(n);
        int* counter = kind == ikContent                        ? &ContentCount
                       : kind == ikRation || kind == ikResource ? &RationCount
                                                                : nullptr;
        if (counter && *counter > 0) --*counter;
    }
    // Node and item are cleared in pairs, so that no item pointer outlives its node. A caller that
    // wants the focus elsewhere has to arrange it.
    if (ContextNode && goneSet.count(ContextNode)) ContextNode = nullptr, ContextItem = nullptr;
    if (FocusedNode && goneSet.count(FocusedNode)) FocusedNode = nullptr, FocusedItem = nullptr;
    if (TRow* row = RowOfNode(Node)) {
        // The link is cut before the row goes. The row is deleted only if it still belongs to this
        // node, since a row may have been given other data in the meantime.
        Node->GridRow = nullptr;
        if (row->Data() == Node && row->Owner()) row->Owner()->DeleteNode(row);
    }
    Tree->DeleteNode(Node);
    return true;
}

// ---------------------------------------------------------------------------------------
// The roll-up's generators

void TBQTreeMan::UpdateRatAddiFeeNode(TNode* Node, bool WholeTree) {
    // Brings the fee rows below one node in line with the fee requests of its norm items: sums the
    // requests per fee code, updates or drops the rows there are, creates those that lack, and
    // removes a container left empty.
    TItem* nodeItem = ItemOf(Node);
    if (!nodeItem || !ItemTable || !Tree) return;
    // In bill-item pricing the fee rows belong to the individual bill items, so a whole-tree run
    // makes none.
    if (WholeTree && PricingMode == pmBQ) return;
    TFullSave fullSave(ItemTable);

    TBqAddiRelations relations;
    TNode* container = nullptr;
    std::vector<TNode*> feeRows;
    std::vector<TNode*> nodes;
    Node->AscLevelToList(nodes, true);
    for (TNode* n : nodes) {
        TItem* item = n->Item();
        if (!item) continue;
        if (IsFeeContainer(item)) {
            // On a whole-tree run deeper containers and fee rows belong to other nodes, so only
            // direct children are taken as this node's own.
            if (!WholeTree || n->Parent() == Node) container = n;
        } else if (IsFeeItem(item)) {
            if (!WholeTree || n->Parent() == Node) feeRows.push_back(n);
        } else if (item->Kind == ikRation && !item->RatAddiFee().Items.empty()) {
            // Requests are summed from the whole subtree, whereas generated rows are sorted out
            // above and can't feed the sums they come from.
            relations.AddItemFees(item);
        }
    }

    TRow* refocus = nullptr;
    for (TNode* row : feeRows) {
        TItem* item = row->Item();
        // A row whose code no longer occurs among the requests has nothing left to show and is
        // dropped.
        TBqRelationItem* entry = relations.Find(item->Code);
        if (!entry || !ProducesRow(*entry)) {
            if (TRow* shown = RowOfNode(row); shown && shown == FocusedRow.Get())
                refocus = RowOfNode(row->Parent());
            if (!DropGeneratedNode(row)) return;
            continue;
        }
        FillFromRelation(item->CostCalc(), *entry);
        CalcRationAndShow(RowOfNode(row), item, false);
        if (!SaveOrFail(item)) return;
        // Marks the fee as served, so that the loop further down creates rows only for the codes
        // that have none yet.
        entry->Used = true;
    }

    bool wantsRows = false;
    for (const auto& entry : relations.List)
        wantsRows = wantsRows || (ProducesRow(*entry) && !entry->Used);
    if (wantsRows) {
        if (PricingMode == pmRation) {
            // In norm-item pricing there is no container: the fee rows go straight under the node
            // itself.
            container = Node;
        } else if (!container) {
            // The container goes after the ordinary children, before trailing reduction rows.
            TNode* after = Node->LastChild();
            while (after && IsReduceItem(after->Item()))
                after = after->PrevSibling();
            std::unique_ptr<TItem> created = ItemTable->NewItem();
            created->Kind = ikContent;
            created->SubType = iodata::stAddiFee;
            created->Name = kAddiFeeContentName;
            created->ParentID = nodeItem->ID;
            // The container's number follows the child it is placed after, or is 0 when it comes
            // first. The siblings are renumbered afterwards, because a reduction row behind it may
            // hold the same number.
            created->Seq = after ? ItemOf(after)->Seq + 1 : 0;
            container = PlaceNewItem(Node, after, after == nullptr, std::move(created));
            if (!container) return;
            RenumberSiblings(container);
        }
        // The base is read once, before rows are added, and i also counts skipped entries, so the
        // numbers keep the order of the list but can have gaps. With a base of 5 and entries A
        // (already served), B and C, B gets 7 and C gets 8.
        const int s = NextChildSeq(container);
        int i = 0;
        for (const auto& entry : relations.List) {
            ++i;
            if (entry->Used || !ProducesRow(*entry)) continue;
            std::unique_ptr<TItem> created = ItemTable->NewItem();
            TItem* item = created.get();
            item->Code = item->LibCode = entry->Code;
            item->Kind = ikRation;
            item->Name = entry->Name;
            item->ParentID = container->ID();
            item->Seq = s + i;
            // The quantity is 1 because the amounts of the entry are already totals over the norm
            // items; another quantity would multiply them.
            item->Quantity = 1;
            item->Express().Add("1");
            item->SubType = iodata::stAddiFee;
            item->CostSysID = InheritCostSys ? nodeItem->CostSysID : 0;
            item->CostCalc().SetCostSysID(item->CostSysID);
            ResolveCostSysID(item, false);
            // The amounts go in before CalcRation, which works the price out from them.
            FillFromRelation(item->CostCalc(), *entry);
            CalcRation(item, false, false);
            if (!PlaceNewItem(container, container->LastChild(), false, std::move(created))) return;
            entry->Used = true;
        }
    }

    if (container && container != Node) {
        // This concerns the separate container only. When the rows stand directly under the node,
        // the node itself must neither be dropped nor summed here.
        if (container->Count() == 0) {
            // A container left without fee rows goes: none stays behind empty.
            if (TRow* shown = RowOfNode(container); shown && shown == FocusedRow.Get())
                refocus = RowOfNode(Node);
            if (!DropGeneratedNode(container)) return;
        } else {
            SumNode(container, 0, true);
        }
    }
    if (refocus) FocusNode(refocus);
}

void TBQTreeMan::CalcHeightReduce(TNode* Node, bool WholeTree) {
    if (!Node) return;
    // On a whole-tree run the node needs a reduction row as a direct child. Without one there is
    // nothing to calculate, and the walk over the tree is saved.
    if (WholeTree) {
        bool direct = false;
        for (std::size_t i = 0; i < Node->Count() && !direct; ++i)
            direct = IsReduceItem(ItemOf(Node->Child(i)));
        if (!direct) return;
    }
    std::vector<TNode*> nodes;
    PreOrder(Node, nodes);
    double sl = 0, sm = 0, snl = 0, snm = 0;
    TItem* reduce = nullptr;
    // Walking backwards makes the last row assigned to reduce the first one in tree order. The
    // sums take in the included norm items wherever they stand, before or after the reduction row.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        TItem* item = (*it)->Item();
        if (IsReduceItem(item) && (!WholeTree || (*it)->Parent() == Node)) reduce = item;
        if (!IsIncluded(item)) continue;
        const iodata::TCostCalcStream& c = item->CostCalc();
        const double q = item->Quantity;
        // The unit amount is rounded, multiplied by the quantity and rounded again. Leaving out a
        // rounding step could make the base differ from the sum of the rounded row totals.
        sl += RoundTotal(RoundTotal(c.Labour) * q);
        sm += RoundTotal(RoundTotal(c.Machine) * q);
        snl += RoundTotal(RoundTotal(c.NormLabour) * q);
        snm += RoundTotal(RoundTotal(c.NormMachine) * q);
    }
    if (!reduce) return;
    const iodata::TBQResUsageStream& usage = reduce->ResUsage();
    const double l = usage.GetLaborReduceRate(), m = usage.GetMaterialReduceRate();
    const double c = usage.GetMachineReduceRate(), lm = usage.GetLaborMachineReduceRate();
    iodata::TCostCalcStream& r = reduce->CostCalc();
    // A labour rate of its own applies to labour alone; without one the combined rate applies to
    // labour plus machine. With labour 1000 and machine 500, a labour rate of 0.1 gives 100, while
    // a combined rate of 0.1 gives 150.
    if (!iodata::IsZero(l)) {
        r.Labour = RoundTotal(sl * l);
        r.NormLabour = RoundTotal(snl * l);
    } else {
        r.Labour = RoundTotal((sl + sm) * lm);
        r.NormLabour = RoundTotal((snl + snm) * lm);
    }
    // The material rate is taken on labour plus machine too, not on material: with the bases 1000
    // and 500 and a rate of 0.02, the result is 30. The machine rate below is taken on machine
    // alone.
    r.Material = RoundTotal((sl + sm) * m);
    r.NormMaterial = RoundTotal((snl + snm) * m);
    r.Machine = RoundTotal(sm * c);
    r.NormMachine = RoundTotal(snm * c);
    CalcRationAndShow(nullptr, reduce, false);
    SaveOrFail(reduce);
}

// ---------------------------------------------------------------------------------------
// Applying fee requests

void TBQTreeMan::ClearAddiFees(const std::vector<TNode*>& List, TAddiFeeApply& Apply) {
    // Removes the requests of the ordinary norm items in the list. Items that had none are neither
    // saved nor marked, so the later recalculation is limited to what changed.
    for (TNode* n : List) {
        TItem* item = n->Item();
        if (!TakesFees(item) || item->RatAddiFee().Items.empty()) continue;
        item->RatAddiFee().Clear();
        if (!SaveOrFail(item)) return;
        Apply.Add(n);
        Apply.Add(BillOf(n));
    }
}

void TBQTreeMan::ApplyAddiFeeToList(const std::vector<TNode*>& List, const iodata::TAddiFeeRec& Rec,
                                    bool ClearFirst, TAddiFeeApply& Apply) {
    for (TNode* n : List) {
        TItem* item = n->Item();
        if (!TakesFees(item)) continue;
        // An empty volume list sets no limit. The division test compares the record's divisions
        // with those enclosing the norm item, so a request made for an outer division can reach
        // items nested deeper.
        const bool qualifies = (Rec.Volumes.empty() || MatchVolume(item->Volume, Rec.Volumes)) &&
                               BranchMatches(Rec.BranchIDs, DivisionIDsOf(n));
        iodata::TBQRatAddiFeeStream& fees = item->RatAddiFee();
        if (qualifies) {
            // The first record of a run throws out the requests of earlier runs, and later ones
            // add to it. An item holding X has just A after the first record A, and A and B after
            // B, if it qualifies for both.
            if (ClearFirst) fees.Clear();
            fees.Add().AssignRec(Rec);
            // Every fee of the item on its fees as they are now, "ZJF-0" on the others.
            CalcRatAddiFees(item);
        } else if (ClearFirst && !fees.Items.empty()) {
            // An item the first record does not fit still loses its old requests, otherwise they
            // would survive the run.
            fees.Clear();
        } else {
            // Nothing changed for this item, so it is neither saved nor recalculated.
            continue;
        }
        if (!SaveOrFail(item)) return;
        // The bill item is marked along with the norm item, because its fee rows and total depend
        // on the requests below it.
        Apply.Add(n);
        Apply.Add(BillOf(n));
    }
}

// Applies the records to one top division in two passes: the ordinary fees first, then the fee on
// fees, which needs the others in place to be charged on them.
void TBQTreeMan::ApplyAddiFeesToBranch(TNode* Division, const iodata::TAddiFeeRecArray& Recs,
                                       TAddiFeeApply& Apply) {
    std::vector<TNode*> list;
    PreOrder(Division, list);
    const std::vector<std::string> divisions = DivisionIDsWithin(Division);
    bool first = true;
    for (const iodata::TAddiFeeRec& rec : Recs) {
        if (rec.Code == kFeeOnFeesCode) continue;
        ApplyAddiFeeToList(list, rec, first, Apply);
        // The flag runs on into the second pass, so old requests are cleared once, by whichever
        // record is applied first.
        first = false;
        if (CommandFailed()) return;
    }
    for (const iodata::TAddiFeeRec& rec : Recs) {
        if (rec.Code != kFeeOnFeesCode || !(rec.BranchIDs.empty() || AnyIn(rec.BranchIDs, divisions)))
            continue;
        ApplyAddiFeeToList(list, rec, first, Apply);
        first = false;
        if (CommandFailed()) return;
    }
    // The flag is still set when no record was applied to this division. Its old requests would
    // then remain, so they are cleared here.
    if (first) ClearAddiFees(list, Apply);
}

// Replaces the fee requests of the whole tree by the given records; an empty array removes them.
// Afterwards the changed nodes are recalculated, the listener is told about the fee on fees, and
// the focus goes to the root row.
bool TBQTreeMan::ApplyAddiFees(const iodata::TAddiFeeRecArray& Recs) {
    TBQCommandScope cmd(*this, kAddiFeeCaption);
    LocateRoot();
    TNode* root = RootNode;
    if (!root) return false;
    TAddiFeeApply apply;
    if (!Recs.empty()) {
        // Each top division is a run of its own, with its own clearing of old requests.
        for (std::size_t i = 0; i < root->Count() && !CommandFailed(); ++i)
            ApplyAddiFeesToBranch(root->Child(i), Recs, apply);
    } else {
        std::vector<TNode*> all;
        PreOrder(root, all);
        ClearAddiFees(all, apply);
    }
    // After a failure the recalculation and the events are skipped, and Commit settles the failed
    // command and gives the result.
    if (CommandFailed()) return cmd.Commit();
    if (!apply.Changed.empty())
        CalcNodeList(apply.Changed, true, {}, false);
    else if (!Recs.empty())
        SumNode(root, 2, true);

    if (OnRatAddiFeesChanged) {
        const iodata::TAddiFeeRec* last = nullptr;
        // If several records carry the fee-on-fees code, the last one is reported.
        for (const iodata::TAddiFeeRec& rec : Recs)
            if (rec.Code == kFeeOnFeesCode) last = &rec;
        if (last) {
            // The listener gets code, name, kind and rates; volumes and divisions are left out, as
            // they limit the application and say nothing about the fee itself.
            iodata::TAddiFeeRec copy;
            copy.Code = last->Code;
            copy.Name = last->Name;
            copy.Kind = last->Kind;
            copy.Rate = last->Rate;
            copy.LabourRate = last->LabourRate;
            copy.MaterialRate = last->MaterialRate;
            copy.MachineRate = last->MachineRate;
            const iodata::TAddiFeeRecArray one{copy};
            OnRatAddiFeesChanged(this, &one);
        } else {
            OnRatAddiFeesChanged(this, nullptr);
        }
    }
    if (TreeList) {
        TreeList->ClearSelection();
        if (TRow* rootRow = RootRow.Get()) {
            rootRow->SetSelected(true);
            rootRow->SetFocused(true);
        }
    }
    return cmd.Commit();
}

void TBQTreeMan::RefreshRatAddiFees() {
    if (!FocusedItem || FocusedItem->Kind < ikRation || !FocusedNode) return;
    TNode* node = FocusedNode;
    // From a resource row the step goes up to its norm item, since that is where the fee requests
    // are kept.
    if ((FocusedItem->Kind == ikResource || FocusedItem->Kind == ikMainRes) && node->Parent())
        node = node->Parent();
    TItem* item = node->Item();
    TNodeList list{node};
    CalcNodeList(list, true, {}, false);
    if (!item) return;
    iodata::TAddiFeeRecArray fees;
    for (const iodata::TBQRatAddiFeeItem& fee : item->RatAddiFee().Items) {
        // Only the fee on fees is passed on. If the norm item has none the listener is not called,
        // whereas ApplyAddiFees calls it with nil in that case.
        if (fee.Code != kFeeOnFeesCode) continue;
        iodata::TAddiFeeRec rec;
        rec.Code = fee.Code;
        rec.Name = fee.Name;
        rec.Kind = fee.Kind;
        rec.Rate = fee.Rate;
        rec.LabourRate = fee.LabourRate;
        rec.MaterialRate = fee.MaterialRate;
        rec.MachineRate = fee.MachineRate;
        fees.push_back(std::move(rec));
    }
    if (!fees.empty() && OnRatAddiFeesChanged) OnRatAddiFeesChanged(this, &fees);
}

// ---------------------------------------------------------------------------------------
// Super-height reduction

void TBQTreeMan::RemoveHeightReduce(TNode* Node) {
    // The nodes are listed before anything is deleted, so removing one does not disturb the walk.
    std::vector<TNode*> nodes;
    Node->DescLevelToList(nodes, true);
    TNodeList parents;
    std::unordered_set<TNode*> seen;
    TRow* refocus = nullptr;
    for (TNode* n : nodes) {
        if (!IsReduceItem(n->Item())) continue;
        // The parent is read before the drop, because the node is gone afterwards.
        TNode* parent = n->Parent();
        if (TRow* shown = RowOfNode(n); shown && shown == FocusedRow.Get()) refocus = RowOfNode(parent);
        if (!DropGeneratedNode(n)) return;
        if (parent && seen.insert(parent).second) parents.push_back(parent);
    }
    // A parent that lost several rows is listed once and recalculated once, after the removals, so
    // that its total no longer contains them.
    if (!parents.empty()) CalcNodeList(parents, true, {}, false);
    if (refocus) FocusNode(refocus);
}

// Adds one reduction row as the last child of the node. The result says whether the node has
// included norm items and so needs a recalculation, not whether a row was made; failures show in
// CommandFailed.
bool TBQTreeMan::ApplyHeightReduceToBQ(TNode* Node, bool UseSecondSet, const std::string& Code,
                                       const iodata::TRatResRecArray& Resources, double Rate1, double Rate2) {
    std::vector<TNode*> nodes;
    PreOrder(Node, nodes);
    bool any = false;
    for (TNode* n : nodes)
        any = any || (n != Node && IsIncluded(n->Item()));
    if (!any) return false;
    if (!OnCreateRation || !ItemTable) return true;
    const int subType = UseSecondSet ? iodata::stHeightReduceEx : iodata::stHeightReduce;
    std::unique_ptr<TItem> created;
    OnCreateRation(ItemTable, Code, Node->ID(), NextChildSeq(Node), 1.0, std::string(), created, Resources, 0,
                   subType);
    if (!created) return true;
    TItem* item = created.get();
    // Subtype, parent and number are set again after the callback, so they hold whatever it filled
    // in.
    item->SubType = subType;
    item->ParentID = Node->ID();
    item->Seq = NextChildSeq(Node);
    if (InheritCostSys) {
        if (const TItem* owner = Node->Item()) item->CostSysID = owner->CostSysID;
        ResolveCostSysID(item, false);
    }
    // The expression is rebuilt from the quantity so that both agree; a quantity that formats to
    // an empty text is written as "0".
    item->Express().Items.clear();
    item->Express().Add(FormatQty(item->Quantity).empty() ? "0" : FormatQty(item->Quantity));
    // The amounts start at zero. They depend on the labour and machine of the other rows, and
    // CalcHeightReduce works them out from there.
    item->CostCalc().Zero();
    TNode* node = PlaceNewItem(Node, Node->LastChild(), false, std::move(created));
    if (!node) return true;
    // The rates are passed on only if the two differ; a pair such as 1.1 and 1.1 leaves the row
    // with the rates it was created with. The row is filled again to show the change.
    if (Rate1 != Rate2 && OnSetReduceRates) {
        OnSetReduceRates(node->Item(), Rate1, Rate2);
        if (TRow* row = RowOfNode(node)) FillRow(row, node->Item());
    }
    return true;
}

// Removes the reduction rows within a scope and, unless RemoveOnly is set, creates new ones. Scope
// 0 is the whole tree, 1 a division and any other value a bill item; in norm-item pricing it is
// the whole tree regardless.
bool TBQTreeMan::ApplyHeightReduce(int Scope, bool UseSecondSet, bool RemoveOnly, const std::string& Code,
                                   const iodata::TRatResRecArray& Resources, double Rate1, double Rate2) {
    TRow* focused = TreeList ? TreeList->FocusedNode() : nullptr;
    if (!focused || !NodeOfRow(focused)) return false;
    TBQCommandScope cmd(*this, kHeightReduceCaption);
    LocateRoot();
    TNode* scope = nullptr;
    if (PricingMode == pmRation || Scope == 0) {
        scope = RootNode;
    } else {
        TNode* from = SingleList ? FocusedNode : ContextNode;
        // Without a current node, the node of the focused bill-grid row is the starting point for
        // the search upwards.
        if (!from) from = NodeOfRow(focused);
        scope = FindAncestorOfKind(from, Scope == 1 ? ikBranch : ikBQ);
    }
    if (!scope) return false;
    TFullSave fullSave(ItemTable);
    // Old rows go first, so applying the reduction twice does not leave two rows under one bill
    // item.
    RemoveHeightReduce(scope);
    if (CommandFailed()) return cmd.Commit();
    if (!RemoveOnly) {
        std::vector<TNode*> targets;
        // In bill-item pricing a wider scope gives one row for each bill item in it. Otherwise the
        // scope node itself gets the row: the single bill item, or the root in norm-item pricing.
        if (PricingMode == pmBQ && Scope != 2) {
            std::vector<TNode*> nodes;
            PreOrder(scope, nodes);
            for (TNode* n : nodes)
                if (KindOf(n) == ikBQ) targets.push_back(n);
        } else {
            targets.push_back(scope);
        }
        TNodeList changed;
        for (TNode* target : targets) {
            if (ApplyHeightReduceToBQ(target, UseSecondSet, Code, Resources, Rate1, Rate2))
                changed.push_back(target);
            if (CommandFailed()) return cmd.Commit();
        }
        // The recalculation waits until the rows are in place, so the targets are worked out
        // together in one go.
        if (!changed.empty()) CalcNodeList(changed, true, {}, false);
    }
    return cmd.Commit();
}

} // namespace quantor
