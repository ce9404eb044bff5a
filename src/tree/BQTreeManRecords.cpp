// TBQTreeMan: whole structures brought into the bill. A chain of library records (chapter,
// section, bill item) from the host's standard-project picker, a standard-project template
// that replaces the bill, and component bill items with their resource rows; and the tree
// searches by name and by code these use.
#include "common/Dialogs.h"
#include "common/PathUtils.h"
#include "iodata/BQItemTable.h"
#include "iodata/StandTree.h"
#include "rtl/FileIO.h"
#include "suite/FeeCalcModule.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

namespace quantor {

namespace {

using TRow = TBQTreeMan::TRow;
using TNode = TBQTreeMan::TNode;
using TItem = TBQTreeMan::TItem;

constexpr const char* kNoBillsBelow = "  节点下已经添加了定额/工程内容，将不能在添加清单！";
constexpr const char* kTemplateQuery = "采用新的标准项目模板会清掉现有的所有数据，确实这么做吗？";
constexpr const char* kComponentCode = "组件清单";

// Depth first from the children of Parent (the top nodes without one): the first node of
// Kind for which Match holds; nodes of a smaller kind are searched below.
template <typename TMatch>
TNode* FindOfKind(const iodata::TIoMemTree* Tree, const TNode* Parent, int Kind, const TMatch& Match) {
    // Without a Parent the search covers the top nodes of Tree; with neither of them the count is
    // 0 and the result is null.
    const std::size_t count = Parent ? Parent->Count() : (Tree ? Tree->TopCount() : 0);
    for (std::size_t i = 0; i < count; ++i) {
        TNode* node = Parent ? Parent->Child(i) : Tree->Top(i);
        const TItem* item = ItemOf(node);
        if (!item) continue;
        if (item->Kind == Kind && Match(*item)) return node;
        // Only nodes of a smaller kind are entered, so a search for ikBQ does not look inside bill
        // items. A node is tested before its children, and the first hit in tree order wins.
        if (item->Kind < Kind && node->HasChildren())
            if (TNode* hit = FindOfKind(Tree, node, Kind, Match)) return hit;
    }
    return nullptr;
}

// Rows under the item that tie it to norm items: its usage entries or a work content.
bool HoldsPricing(const TBQTreeMan& Man, TNode* Node) {
    // A node without an item counts as holding nothing. The item's own usage entries are enough
    // for a yes; otherwise a direct child of kind ikContent or above decides, and deeper levels
    // are not looked at.
    const TItem* item = ItemOf(Node);
    if (!item) return false;
    if (!item->ResUsage().Items.empty() || Man.HasWorkContent(Node)) return true;
    for (std::size_t i = 0; i < Node->Count(); ++i)
        if (KindOf(Node->Child(i)) >= ikContent) return true;
    return false;
}

std::string NoBillsBelow(const TItem& Item) {
    return Item.LibCode + " " + Item.Name + kNoBillsBelow;
}

void ShowOnly(TRow* Row) {
    // The old selection is cleared first, so that Row ends up as the only selected and focused
    // row. A null row or one without a grid is ignored.
    if (!Row || !Row->Owner()) return;
    Row->Owner()->ClearSelection();
    Row->MakeVisible();
    Row->SetSelected(true);
    Row->SetFocused(true);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Searches

TBQTreeMan::TNode* TBQTreeMan::FindNodeByName(const std::string& Name, int Kind) const {
    return FindOfKind(Tree, nullptr, Kind, [&](const TItem& item) { return item.Name == Name; });
}

// StartNode itself is not tested, only what lies below it; null searches the whole tree. The code
// is compared with LibCode and must match exactly.
TBQTreeMan::TNode* TBQTreeMan::FindNodeByCode(TNode* StartNode, const std::string& Code, int Kind) const {
    return FindOfKind(Tree, StartNode, Kind, [&](const TItem& item) { return item.LibCode == Code; });
}

// ---------------------------------------------------------------------------------------
// Record chains

TBQTreeMan::TRow* TBQTreeMan::InsertBQRec(TRow* ParentRow, iodata::TBQRec Rec, std::string& ErrMsg,
                                          const std::string& Library, bool HasFollower) {
    // A null result means no row was found or made. ErrMsg is filled only when existing pricing
    // content blocks the insertion, so it can be empty after other failures.
    TNode* parentNode = NodeOfRow(ParentRow);
    TItem* parentItem = ItemOf(parentNode);
    if (!parentItem) return nullptr;
    if (HoldsPricing(*this, parentNode)) {
        ErrMsg = NoBillsBelow(*parentItem);
        return nullptr;
    }

    // A child of the same name is the place for the record.
    for (int i = 0; i < ParentRow->Count(); ++i) {
        TRow* row = ParentRow->Items(i);
        TNode* node = NodeOfRow(row);
        TItem* item = ItemOf(node);
        // The name alone decides, whatever the code or kind. The found row is returned with its
        // own data, and the record's other fields are not copied into it.
        if (!item || item->Name != Rec.Name) continue;
        // Only a bill item that must take a further record needs converting. It is refused if it
        // holds pricing content, since that would end up directly under a division.
        if (PricingMode == pmBQ && HasFollower && item->Kind == ikBQ) {
            if (HoldsPricing(*this, node)) {
                ErrMsg = NoBillsBelow(*item);
                return nullptr;
            }
            // Something goes under it: the bill item becomes a division.
            item->Kind = ikBranch;
            // The quantity belonged to the bill item, so it is cleared with the change of kind
            // before the item is saved.
            item->SetQuantity(0);
            if (!SaveOrFail(item)) return nullptr;
            FillRow(row, item);
            RecountTree();
        }
        return row;
    }

    // A new row by library order: before the first child that comes at or after it.
    TRow* beforeRow = nullptr;
    // Row and node position are found together. With children at orders 10, 20 and 30 and a record
    // at 20, beforeRow is the row at 20 and afterNode the node at 10. If no child comes at or
    // after the record, beforeRow stays null and afterNode is the last child with an item.
    TNode* afterNode = nullptr;
    for (int i = 0; i < ParentRow->Count(); ++i) {
        TRow* row = ParentRow->Items(i);
        const TItem* item = ItemOf(NodeOfRow(row));
        if (!item) continue;
        if (item->LibOrder >= Rec.LibOrder) {
            beforeRow = row;
            break;
        }
        afterNode = NodeOfRow(row);
    }
    // A record of another kind gets one from its place in the chain: a division if more records
    // follow, a bill item if it is the last.
    if (Rec.Kind != ikBranch && Rec.Kind != ikBQ) Rec.Kind = HasFollower ? ikBranch : ikBQ;
    TRow* row = NewBqNode(ParentRow, beforeRow, parentNode, afterNode, ItemTable, Rec, Library, true);
    if (TNode* node = NodeOfRow(row)) {
        RenumberSiblings(node);
        // The new node may stand in the middle, so the sibling after it is renumbered too.
        if (TNode* next = node->NextSibling()) RenumberSiblings(next);
    }
    return row;
}

// Needs an open command around it, as AddFromStandProject provides, because failures are reported
// through FailCommand.
bool TBQTreeMan::InsertBQRecs(TRow* StartRow, const iodata::TBQRecArray& Recs, const std::string& Library) {
    TRow* parentRow = StartRow;
    TRow* lastRow = StartRow;
    int previousLevel = 0;
    TNodeList direct;
    bool inserted = false;
    for (std::size_t i = 0; i < Recs.size(); ++i) {
        const iodata::TBQRec& rec = Recs[i];
        // A deeper level makes the last row the parent, an equal level keeps the parent. Levels 1,
        // 2, 3 nest one below the other, while 1, 2, 2 puts the last two side by side. parentRow
        // does not move back up, so the records must come as one descending chain.
        if (rec.Level > previousLevel && lastRow) parentRow = lastRow;
        std::string error;
        // The last argument tells InsertBQRec whether another record follows; it is false for the
        // final record only.
        lastRow = InsertBQRec(parentRow, rec, error, Library, i + 1 < Recs.size());
        if (!lastRow) {
            FailCommand(error);
            return false;
        }
        // A row can come back although a step on the way marked the command as failed, so this is
        // asked separately.
        if (CommandFailed()) return false;
        inserted = true;
        if (TNode* node = NodeOfRow(lastRow); node && node->Item() && node->Item()->DirectFlag)
            direct.push_back(node);
        previousLevel = rec.Level;
    }
    // The flagged items are calculated together once the whole chain stands, not one by one during
    // the insertion.
    CalcNodeList(direct, true, {}, false);
    if (!inserted) return false;
    FocusNode(lastRow);
    return true;
}

bool TBQTreeMan::AddFromStandProject(const iodata::TBQRecArray& Recs, const std::string& Library) {
    // In bill pricing mode the structure of the bill cannot be extended from a standard project
    // while bidding.
    if (PricingMode == pmBQ && TenderState == tsBidding) return false;
    if (Recs.empty() || !TreeList || !TreeList->TopNode()) return false;
    bool result = false;
    {
        TBQCommandScope cmd(*this, "从标准项目中增加");
        treelist::TUpdateGuard update(*TreeList);
        // Commit is reached only if the whole chain went in. The block ends the command and the
        // grid's update guard before OnTreeChanged tells the listeners.
        result = InsertBQRecs(TreeList->TopNode(), Recs, Library) && cmd.Commit();
    }
    if (result) OnTreeChanged(this);
    return result;
}

// ---------------------------------------------------------------------------------------
// Standard projects

const char* const TBQTreeMan::StandProjectFilter = "模板文件(*.sbq)|*.sbq";

std::string TBQTreeMan::StandProjectFolder() {
    return common::ParsePath("$APPDIR/费用文件/标准项目");
}

// Replaces everything below the root by the content of StandTree. The root item itself stays, with
// its costs and total reset.
bool TBQTreeMan::ApplyStandTree(const iodata::TBQItemStandTree& StandTree) {
    if (!TreeList || !Tree) return false;
    bool result = false;
    {
        TBQCommandScope cmd(*this, "套用标准项目");
        treelist::TUpdateGuard update(*TreeList);
        LocateRoot();
        TNode* rootNode = RootNode;
        TItem* root = RootItem;
        // The tree's own item table stands in when none is set here.
        iodata::TBQItemTable* table = ItemTable ? ItemTable : Tree->ItemTable();
        if (!rootNode || !root || !table) return false;
        const std::string rootID = root->ID;

        // The rows go before the nodes under them.
        ReleaseRows();
        // The pending row belonged to the released rows, so the reference to it must go as well.
        PendingRow.Reset();
        rootNode->Clear();
        // rootNode->Clear emptied the open tree; the stored children of the root are deleted
        // separately, by its ID.
        if (!table->DeleteChildren(rootID)) {
            FailCommand({});
            return false;
        }
        // The root outlives its children, so the sums they left in it are zeroed and saved before
        // the new content arrives.
        root->CostCalc().Zero();
        root->Total = 0;
        if (!SaveOrFail(root)) return false;
        if (FeeIntf)
            FeeIntf->CalcBranchFees(FeeOwnerModuleID(), &root->CostCalc(), &RefFeeTree, true, 0,
                                    std::string());
        if (!iodata::BqStandToBqMemTree(table, Tree, &StandTree, 0)) {
            FailCommand({});
            return false;
        }
        Filled = false;
        FillTree();
        // The rows were released and filled again, so the root is located anew before RootRow is
        // used.
        LocateRoot();
        ShowOnly(RootRow.Get());
        OnBeforeApplyTemplate(this);

        // The codes are renumbered and the whole bill is calculated after the listeners of
        // OnBeforeApplyTemplate have run, so what they changed is included. A failed renumbering
        // leaves without Commit.
        if (!ReBillCodeSeq()) return false;
        CalcAll(false, false, false, false);
        result = cmd.Commit();
    }
    if (TRow* top = TreeList->TopNode()) ShowOnly(top);
    if (result) OnTemplateApplied(this);
    return result;
}

bool TBQTreeMan::LoadTemplate() {
    // The question comes first, then the file choice. Saying no, cancelling the dialog or naming a
    // file that does not exist leaves the bill as it is.
    if (common::ShowQueryMsg(kTemplateQuery) != common::mrYes) return false;
    std::string fileName;
    if (!common::ExecOpenDlg(StandProjectFilter, "SBQ", StandProjectFolder(), fileName)) return false;
    if (!rtl::FileExists(fileName)) return false;
    // The whole file is read before anything in the bill changes.
    iodata::TBQItemStandTree stand;
    if (!stand.LoadFromFile(fileName)) {
        common::ShowErrorMsg("不能套用标准项目 " + fileName + ": " + stand.LastError());
        return false;
    }
    if (!ApplyStandTree(stand)) return false;
    OnTemplateApplied(this);
    return true;
}

bool TBQTreeMan::SaveStandTree(const std::string& FileName) {
    iodata::TBQItemStandTree stand;
    // If the conversion yields nothing to store, the user is told and no file is written.
    if (!iodata::BqMemTreeToBqStand(Tree, &stand, ikContent)) {
        common::ShowErrorMsg("没有可以保存为标准项目的分部或清单");
        return false;
    }
    if (!stand.SaveToFile(FileName)) {
        common::ShowErrorMsg("不能保存标准项目 " + FileName + ": " + stand.LastError());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Component items

bool TBQTreeMan::AddComponentBq(const iodata::TEMRec& Rec) {
    // The name is required because it is the key by which an existing bill item is found again.
    if (!TreeList || !Tree || Rec.Name.empty()) return false;
    TBQCommandScope cmd(*this, "增加组件清单");
    treelist::TUpdateGuard update(*TreeList);
    // A bill item of this name anywhere in the tree is reused, so adding a second component with
    // the same name extends it instead of creating another.
    TNode* billNode = FindNodeByName(Rec.Name, ikBQ);
    if (!billNode) {
        if (!RootRow) LocateRoot();
        TRow* rootRow = RootRow.Get();
        TNode* rootNode = NodeOfRow(rootRow);
        TItem* root = ItemOf(rootNode);
        if (!root) return false;
        iodata::TBQRec rec;
        // Component bill items made here share this one code, so the code cannot tell them apart.
        rec.Code = rec.ShowCode = kComponentCode;
        rec.Name = Rec.Name;
        rec.Kind = ikBQ;
        std::unique_ptr<TItem> created = NewBqItem(ItemTable, root, rec, std::string(), true);
        if (!created) return false;
        // Under the root in the file as in the open tree, so that it shows there again.
        created->ParentID = root->ID;
        created->Seq = NextChildSeq(rootNode);
        // The plain pointer is kept because created gives up ownership to the node below. Saving
        // comes before the node is added, and the node is made with the item's ID.
        TItem* item = created.get();
        if (!SaveOrFail(item)) return false;
        billNode = rootNode->Add(rootNode->LastChild(), item->ID);
        if (!billNode) return false;
        billNode->SetItem(std::move(created));
        if (TRow* row = rootRow->AddChild()) DoSyncGuiNode(row, billNode);
        CountKind(ikBQ);
    }
    TItem* bill = billNode->Item();
    TRow* billRow = RowOfNode(billNode);
    // The bill item is calculated in any case; the nodes of the added resources join the list
    // below.
    TNodeList changed{billNode};

    // The rows of the classic layout go into the bill grid; in the two-grid layout the lower
    // list is rebuilt below when it shows this bill item.
    TNode* target = billNode;
    // A null targetRow means that no grid rows are made for the content and its resources.
    TRow* targetRow = SingleList ? billRow : nullptr;
    int seq = NextChildSeq(billNode);
    // With a content name the resources hang below a new work content, without one directly below
    // the bill item.
    if (!Rec.ContentName.empty()) {
        std::unique_ptr<TItem> content = ItemTable ? ItemTable->NewItem() : nullptr;
        if (!content) return false;
        content->Kind = ikContent;
        content->ParentID = bill->ID;
        content->Seq = seq;
        content->Name = Rec.ContentName;
        content->ComponentKey = Rec.Key;
        TItem* item = content.get();
        if (!SaveOrFail(item)) return false;
        target = billNode->Add(billNode->LastChild(), item->ID);
        if (!target) return false;
        target->SetItem(std::move(content));
        TRow* row = targetRow ? targetRow->AddChild() : nullptr;
        // The row shows the whole item, as it does when the bill is loaded again.
        if (row) DoSyncGuiNode(row, target);
        CountKind(ikContent);
        targetRow = row;
        // The new work content has no children, so numbering starts again at 0 instead of going on
        // from the bill item's children.
        seq = 0;
    }
    for (const iodata::TResourceRec& res : Rec.Resources) {
        // A working copy is handed on, so the caller's record is not touched.
        iodata::TResourceRec copy = res;
        TItem* item = AddResByRec(SingleList ? TreeList : nullptr, targetRow, nullptr, target,
                                  target->LastChild(), target->Item(), seq, copy, std::string());
        // Tells the two meanings of a null item apart: a failed command ends everything, otherwise
        // just this resource is skipped.
        if (CommandFailed()) return false;
        if (!item) continue;
        item->ComponentKey = Rec.Key;
        // The component key is set after AddResByRec has made the item, so the item needs saving
        // once more.
        if (!SaveOrFail(item)) return false;
        if (TNode* node = Tree->FindNode(item->ID)) changed.push_back(node);
    }
    CalcNodeList(changed, true, {}, false);
    // The lower list is refilled after the calculation, so that it shows the new amounts, and only
    // if this bill item is the focused or context node.
    if (!SingleList && (FocusedNode == billNode || ContextNode == billNode)) FillDetailList();
    return cmd.Commit();
}

} // namespace quantor
