// A highway project's other construction fees, filled into the fixed fee items found by
// their reference codes, and the contingency rates.
#include "common/PathUtils.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "rtl/Convert.h"
#include "suite/ProjectVariablesModule.h"
#include "tools/BQHighwayFees.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"

#include <functional>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;

constexpr const char* kRateFile = "$APPDIR/Conf/管理费费率.ini";
constexpr const char* kSubtotalName = "已包含在清单合计中的专项暂定金额小计";

// Depth first from the root, the root included.
TNode* FindFirst(TNode* Node, const std::function<bool(const TItem&)>& Match) {
    if (!Node) return nullptr;
    // The node is tested before its children, so an outer match wins over one below it. A node
    // without an item cannot match, but its children are still searched.
    if (const TItem* item = Node->Item(); item && Match(*item)) return Node;
    for (std::size_t i = 0; i < Node->Count(); ++i)
        if (TNode* found = FindFirst(Node->Child(i), Match)) return found;
    return nullptr;
}

// When several items share a reference code, the first in depth-first order is taken and the
// others stay untouched.
TNode* FindRef(TNode* Root, const std::string& Ref) {
    return FindFirst(Root, [&](const TItem& item) { return item.RefCode == Ref; });
}

// Adds up the totals of flagged bill items, descending through divisions only; whatever lies below
// a bill item or a row of another kind is not counted. Node must not be null.
double SpecialProvisionalSum(const TNode* Node) {
    double sum = 0;
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        const TNode* child = Node->Child(i);
        const TItem* item = child->Item();
        if (!item) continue;
        if (item->Kind == ikBQ) {
            if (item->SpecialProvisional == 1) sum += item->Total;
        } else if (item->Kind == ikBranch || item->Kind == ikSubBranch) {
            sum += SpecialProvisionalSum(child);
        }
    }
    return sum;
}

std::string VarText(suite::TProjectVariablesModule* Vars, const char* Key) {
    std::string value;
    if (Vars) Vars->GetVarText(Key, value);
    return value;
}

} // namespace

// Writes one fee row: quantity 1 makes the total equal the price. Node must hold an item, which
// FindFirst ensures for what it returns. The row is only added to List here; the caller
// recalculates the list once at the end. On a failed save it returns false, and the caller leaves
// without committing.
bool TBQTreeManEx::SetDirectFee(iodata::TIoMemNode* Node, double Price, double Rate, bool SetRate,
                                TNodeList& List) {
    TItem* item = Node->Item();
    item->DirectFlag = true;
    item->Quantity = 1;
    item->Price = Price;
    // With SetRate false the item keeps the rate it already had; with true and Rate 0 that rate is
    // cleared.
    if (SetRate) item->Rate = Rate;
    item->Total = Price * item->Quantity;
    if (!TreeMan->SaveOrFail(item)) return false;
    TreeMan->MarkChanged(item);
    if (treelist::TdxTreeListNode* row = RowOfNode(Node)) TreeMan->DoSyncGuiNode(row, Node);
    List.push_back(Node);
    return true;
}

bool TBQTreeManEx::CalcHighwayOtherFees() {
    TBQTreeMan* man = TreeMan;
    TNode* root = man ? man->GetRootIoNode() : nullptr;
    if (!root) return false;
    TBQCommandScope cmd(*man, "计算工程建设其他费用");
    suite::TProjectVariablesModule* vars = ProjectInfoModule;
    TNodeList list;

    if (TNode* a = FindRef(root, "A")) {
        // Read once before any fee is written, so both fees below rest on the same total. Without
        // an item "A" both are skipped.
        const double base = a->Item()->Total;
        TManagerFeeRates tiers;
        if (TNode* node = FindRef(root, "JSGLF");
            node && LoadManagerFeeRates(tiers, common::ParsePath(kRateFile))) {
            const double k = vars ? vars->GetVarNumber("GLLJXS") : 1;
            if (!SetDirectFee(node, TieredFee(tiers, base, k), 0, false, list)) return false;
        }
        if (TNode* node = FindRef(root, "JCYBF")) {
            // The reserve falls back to 1 year when the variable is no whole number, and to 1 year
            // at rate 1 without the project variables.
            const int years = vars ? rtl::StrToIntDef(VarText(vars, "GLSZJFNX"), 1) : 1;
            const double rate = vars ? vars->GetVarNumber("GLNZJSZL") : 1;
            if (!SetDirectFee(node, PriceRiseReserve(base, rate, years), 0, false, list)) return false;
        }
    }

    // These three fees do not depend on "A", so they are filled in even when that item is missing.
    if (vars) {
        THighwayProject p;
        p.Type = VarText(vars, "GLGCLB");
        p.Length = vars->GetVarNumber("GLGL");
        p.Grade = VarText(vars, "GLDJ");
        p.Region = VarText(vars, "DQLB");
        p.BridgeGrade = VarText(vars, "GLDQDJ");
        p.Construction = VarText(vars, "GLJSXZ");
        if (TNode* node = FindRef(root, "JJGZF"))
            if (!SetDirectFee(node, PreliminaryWorkFee(p), 0, true, list)) return false;
        if (TNode* node = FindRef(root, "JLF"))
            if (!SetDirectFee(node, 0, SupervisionRate(p), true, list)) return false;
        if (TNode* node = FindRef(root, "YSCSF"))
            if (!SetDirectFee(node, DesignFee(p), 0, true, list)) return false;
    }

    // This row is found by its name. Only the first row of that name is considered; if it has
    // children, it keeps its values and no other is tried.
    if (TNode* node = FindFirst(root, [](const TItem& item) { return item.Name == kSubtotalName; });
        node && !node->HasChildren())
        if (!SetDirectFee(node, SpecialProvisionalSum(root), 0, true, list)) return false;

    // One recalculation after all the writes covers every changed row together.
    if (!list.empty()) man->CalcNodeList(list, true, {}, false);
    return cmd.Commit();
}

bool TBQTreeManEx::ApplyContingencyRates() {
    TBQTreeMan* man = TreeMan;
    TNode* root = man ? man->GetRootIoNode() : nullptr;
    if (!root || !ProjectInfoModule) return false;
    TBQCommandScope cmd(*man, "设置预备费费率");
    TNodeList list;
    // The two items are independent: one that is missing is passed over and the other still gets
    // its rate.
    for (auto [ref, key] : {std::pair{"JBYBF", "JBYBFFL"}, std::pair{"SCF", "SJWJSCFFL"}}) {
        TNode* node = FindRef(root, ref);
        if (!node) continue;
        // Only the rate changes here; unlike SetDirectFee, this leaves quantity, price, total and
        // the direct-entry flag alone.
        node->Item()->Rate = ProjectInfoModule->GetVarNumber(key);
        if (!man->SaveOrFail(node->Item())) return false;
        man->MarkChanged(node->Item());
        if (treelist::TdxTreeListNode* row = RowOfNode(node)) man->DoSyncGuiNode(row, node);
        list.push_back(node);
    }
    // With neither item found there is nothing to recalculate, but the command is still committed.
    if (!list.empty()) man->CalcNodeList(list, true, {}, false);
    return cmd.Commit();
}

} // namespace quantor
