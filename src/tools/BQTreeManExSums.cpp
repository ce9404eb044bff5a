// Summary commands that gather a material spread over many norm items into one place: the
// formwork-support material into the bill item "MBZC", and the concrete of one pumping kind
// into the quantity of a pumping-surcharge norm item.
#include "common/Dialogs.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "rtl/Utf8.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;

constexpr const char* kFormworkBill = "MBZC";
constexpr const char* kFormworkCaption = "模板支撑费汇总";
constexpr const char* kFormworkQuery = "您确定要进行模板支撑费汇总?";
constexpr const char* kPumpingQuery = "您确定要进行泵送增加费汇总?";
// Formwork-support material codes, the first one the summary holds is the material.
constexpr const char* kFormworkMaterials[] = {"38021001", "3001001", "3001003"};
// Pumping-surcharge norm items, lower-case codes included (compared upper-cased).
constexpr const char* kPumpingCodes[] = {"A26-1", "A26-2", "A26-3"};
// Norm items of this sub-type and above are generated rows (fee and reduction items).
constexpr int kFirstGeneratedSubType = 20;

// Depth-first search for the first match in tree order. A row of a kind above ikBQ ends the
// descent there, so nothing below norm items or resources is visited. A null Node gives nullptr,
// which lets callers pass a missing root.
TNode* FindBillItem(TNode* Node, const std::string& Code) {
    if (!Node) return nullptr;
    const TItem* item = Node->Item();
    if (item && item->Kind == ikBQ && item->Code == Code) return Node;
    if (item && item->Kind > ikBQ) return nullptr;
    for (std::size_t i = 0; i < Node->Count(); ++i)
        if (TNode* found = FindBillItem(Node->Child(i), Code)) return found;
    return nullptr;
}

bool HasResourceRow(const TNode* Node) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        const TNode* child = Node->Child(i);
        if (KindOf(child) == ikResource || HasResourceRow(child)) return true;
    }
    return false;
}

// Every norm item, in tree order, descending through the rows of kinds up to 4.
void CollectRations(TNode* Node, TNodeList& List) {
    // Norm items are listed but not entered, so one nested below another is not found. Generated
    // rows are listed too; a caller that does not want them tests SubType itself.
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        TNode* child = Node->Child(i);
        const int kind = KindOf(child);
        if (kind == ikRation)
            List.push_back(child);
        else if (kind >= 0 && kind <= ikContent)
            CollectRations(child, List);
    }
}

// The order of kFormworkMaterials is the priority: a summary holding both 3001001 and 3001003
// gives 3001001. The record is read back through Current() right after LocateCode, so nothing may
// move the table between the two calls.
iodata::TResSum* FindFormworkMaterial(iodata::TResSumTable* Table) {
    if (!Table) return nullptr;
    for (const char* code : kFormworkMaterials)
        if (Table->LocateCode(code)) return Table->Current();
    return nullptr;
}

// The bill's, and the two further modules', quantity of a summary record.
double TotalQuantity(const iodata::TResSum& Rec) {
    return Rec.Quantity(0) + Rec.Quantity(1) + Rec.Quantity(2);
}

int PumpingBit(int Grade) {
    return Grade == 0 ? 21 : Grade == 1 ? 22 : 23;
}

// Must agree with PumpingBit: A26-1, A26-2 and A26-3 match grades 0, 1 and 2. Any other code also
// gives 23, so IsPumpingCode has to be asked first.
int PumpingBitOfCode(const std::string& Upper) {
    return Upper == "A26-1" ? 21 : Upper == "A26-2" ? 22 : 23;
}

bool IsPumpingCode(const std::string& Upper) {
    for (const char* code : kPumpingCodes)
        if (Upper == code) return true;
    return false;
}

} // namespace

// Rebuilds the summary from scratch: the rows below the bill item are deleted, the material's
// usage is totalled over the norm items, the handler is asked to take it out of each, and one
// resource row with the total is added below the bill item.
bool TBQTreeManEx::SumFormworkSupport(treelist::TdxTreeList* Grid, bool Silent) {
    TBQTreeMan* man = TreeMan;
    TNode* root = man ? man->GetRootIoNode() : nullptr;
    TNode* bill = FindBillItem(root, kFormworkBill);
    if (!bill) return false;
    // A silent run asks nothing, but goes ahead only when the bill item already has a resource row
    // somewhere below it.
    if (Silent ? !HasResourceRow(bill) : common::ShowQueryMsg(kFormworkQuery) != common::mrYes) return false;

    TBQCommandScope cmd(*man, kFormworkCaption);
    TNodeList below;
    for (std::size_t i = 0; i < bill->Count(); ++i)
        below.push_back(bill->Child(i));
    // Deleted before the norm items are collected, so that the list made next holds no node that
    // is about to go.
    if (!below.empty() && !man->DeleteNodes(Grid, below, true)) {
        cmd.Fail({});
        return false;
    }

    TNodeList rations;
    CollectRations(root, rations);
    for (TNode* node : rations) {
        if (man->OnRefreshUsageView.Assigned()) man->OnRefreshUsageView(node->Item());
        if (OnRationAdjustRefresh.Assigned()) OnRationAdjustRefresh(node->Item());
    }

    iodata::TResSum* material = FindFormworkMaterial(man->ResSumTable);
    // Without the material there is nothing to total, yet the deletion above still stands, because
    // the command is committed.
    if (!material) return cmd.Commit();
    const std::string materialID = material->ID;
    const std::string materialCode = material->Code;
    // Read before the norm items give the material up; it is entered on the new row at the end.
    const double price = material->GetPrice();

    double sum = 0;
    std::string library;
    TNodeList changed;
    if (Grid) Grid->ClearSelection();
    for (TNode* node : rations) {
        TItem* item = node->Item();
        const iodata::TBQResUsageStream& usage = item->ResUsage();
        const int at = usage.FindResID(materialID);
        if (at < 0) continue;
        // Usage is per unit of the norm item: a usage of 0.5 at a quantity of 200 adds 100.
        sum += usage.Items[static_cast<std::size_t>(at)].Usage * item->Quantity;
        if (man->OnRefreshUsageView.Assigned()) man->OnRefreshUsageView(item);
        if (treelist::TdxTreeListNode* row = RowOfNode(node); row && row->Owner() == Grid) {
            Grid->SetFocusedNode(row);
            row->SetSelected(true);
        }
        if (!item->SourceLib.empty()) library = item->SourceLib;
        // Stays false when no handler is assigned; the norm item is then neither recalculated nor
        // listed as changed.
        bool allow = false;
        if (man->OnBeforeDeleteRes.Assigned()) man->OnBeforeDeleteRes(man, item, materialCode, 0, allow);
        if (allow) {
            // The norm item is priced without the material from now on.
            man->CalcRation(item, true, false);
            man->MarkChanged(item);
            changed.push_back(node);
        }
    }
    if (!changed.empty()) man->CalcNodeList(changed, true, {}, false);

    // The bill item takes the total in thousands; the material row below it the total itself.
    // Only the new row's quantity is set: the norm items keep theirs.
    TItem* billItem = bill->Item();
    man->LocateNode(billItem->ID);
    // A sum of 2500 gives the bill item 2.5 and the row below it 2500.
    billItem->Quantity = sum / 1000;
    if (!man->SaveOrFail(billItem)) return false;
    man->MarkChanged(billItem);
    iodata::TResourceRec rec = material->ToResourceRec();
    rec.Quantity = sum;
    // In single-list mode the new row goes under the bill item's row in the main grid; otherwise
    // it goes into the detail grid without a parent row.
    const bool single = man->SingleList;
    treelist::TdxTreeList* grid = single ? man->TreeList : man->DetailList;
    int seq = 0;
    TItem* addedItem = man->AddResByRec(grid, single ? RowOfNode(bill) : nullptr, nullptr, bill, nullptr,
                                        billItem, seq, rec, library);
    TNode* added = addedItem ? man->Tree->FindNode(addedItem->ID) : nullptr;
    // Norm items may already have lost the material at this point, so a row that could not be
    // added fails the whole command.
    if (!added) {
        cmd.Fail("模板支撑材料 " + materialCode + " 未能加入 " + kFormworkBill);
        return false;
    }
    if (treelist::TdxTreeListNode* row = RowOfNode(added); row && row->Owner())
        row->Owner()->SetFocusedNode(row);
    man->SetRationQuantity(added, std::string(), sum);
    bool ok = false;
    if (man->OnResPriceEdit.Assigned())
        man->OnResPriceEdit(man, added->Item(), added->Item()->Code, price, ok);
    if (treelist::TdxTreeListNode* row = RowOfNode(added)) man->DoSyncGuiNode(row, added);
    TNodeList list{added, bill};
    man->CalcNodeList(list, true, {}, false);
    return cmd.Commit();
}

// Two ways to choose the target. With the question, the focused norm item is filled whatever its
// code, and Grade picks the flag. Silently, Grade is ignored: each norm item with a pumping code
// is filled, and its own code picks the flag.
bool TBQTreeManEx::SumPumpingSurcharge(int Grade, bool Silent) {
    TBQTreeMan* man = TreeMan;
    TNode* root = man ? man->GetRootIoNode() : nullptr;
    if (!root) return false;
    if (!Silent) {
        if (common::ShowQueryMsg(kPumpingQuery) != common::mrYes) return false;
        TNode* focused = man->FocusedNode;
        if (KindOf(focused) != ikRation) return false;
        TBQCommandScope cmd(*man, "泵送增加费汇总");
        UpdatePumpingRation(focused, PumpingBit(Grade));
        return cmd.Commit();
    }
    TNodeList rations, pumping;
    CollectRations(root, rations);
    for (TNode* node : rations) {
        const TItem* item = node->Item();
        // Upper-casing makes "a26-2" match and, further down, select bit 22.
        if (item->SubType < kFirstGeneratedSubType && IsPumpingCode(rtl::AsciiUpper(item->Code)))
            pumping.push_back(node);
    }
    if (pumping.empty()) return false;
    TBQCommandScope cmd(*man, "泵送增加费汇总");
    for (TNode* node : pumping)
        UpdatePumpingRation(node, PumpingBitOfCode(rtl::AsciiUpper(node->Item()->Code)));
    return cmd.Commit();
}

// Overwrites the quantity of Node with the total of the summary records that carry flag Bit, then
// recalculates that node. Both callers open the command scope first. With no summary table or no
// flagged record the quantity becomes 0.
void TBQTreeManEx::UpdatePumpingRation(iodata::TIoMemNode* Node, int Bit) {
    TBQTreeMan* man = TreeMan;
    double sum = 0;
    if (man->ResSumTable)
        man->ResSumTable->ForEach([&](iodata::TResSum& rec) {
            // Bit 22 tests the mask 0x400000. A flagged record with quantities 10, 0 and 5 adds
            // 15.
            if ((rec.Flags >> Bit) & 1) sum += TotalQuantity(rec);
        });
    man->SetRationQuantity(Node, std::string(), sum);
    if (treelist::TdxTreeListNode* row = RowOfNode(Node)) man->RefreshCostColumns(row, Node->Item());
    TNodeList list{Node};
    man->CalcNodeList(list, true, {}, false);
}

} // namespace quantor
