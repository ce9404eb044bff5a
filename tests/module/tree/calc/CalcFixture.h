#pragma once
// A bill in a temporary project, shown in a headless bill grid, bound to a tree manager with
// the pricing fee calculation and the resource-usage fake.
#include "../BillFixture.h"
#include "frame/AppFuncs.h"
#include "rtl/Convert.h"
#include "support/FakeSiblings.h"
#include "tree/BQTreeMan.h"

#include <map>
#include <sstream>

namespace calctest {

class CalcBill {
public:
    CalcBill() : grid(nullptr), man(bill.tree.get(), &grid) {
        treetest::AddBillColumns(grid, quantor::bqcol::BillColumnCount);
    }
    // Loads the tree, fills the grid, binds the siblings (the fee module only with WithFee).
    void Fill(bool WithFee = true) {
        bill.Load();
        ASSERT_TRUE(man.FillTree());
        if (WithFee) man.SetFeeIntf(&fee);
        man.OnFillRatCostRec.Bind(&usage, &testsupport::FakeResUsage::FillRatCostRec);
        man.OnSetRationQuantity.Bind(&usage, &testsupport::FakeResUsage::SetRationQuantity);
    }
    std::string Add(const std::string& parent, int kind, const std::string& code,
                    const std::function<void(iodata::TBQItem&)>& tweak = {}) {
        return bill.Add(parent, kind, code, tweak);
    }
    iodata::TIoMemNode* Node(const std::string& id) const { return bill.Node(id); }
    iodata::TBQItem* Item(const std::string& id) const { return bill.Item(id); }
    double Total(const std::string& id) const { return Item(id)->Total; }
    double Price(const std::string& id) const { return Item(id)->Price; }
    std::string Cell(const std::string& id, int column) const {
        auto* row = static_cast<treelist::TdxTreeListNode*>(Node(id)->GridRow);
        return row ? row->Strings(column) : std::string("<no row>");
    }
    bool CalcList(std::vector<std::string> ids, bool SecondPass = true) {
        quantor::TNodeList list;
        for (const std::string& id : ids)
            list.push_back(Node(id));
        return man.CalcNodeList(list, SecondPass, {}, false);
    }

    // Every row's figures as text, keyed by code: quantity, price, total, the cost amounts
    // and the fee tree.
    std::map<std::string, std::string> Snapshot() const {
        std::vector<iodata::TIoMemNode*> nodes;
        bill.tree->ToList(nodes);
        std::map<std::string, std::string> out;
        for (auto* n : nodes) {
            const iodata::TBQItem& i = *n->Item();
            const auto& c = i.CostCalc();
            std::ostringstream s;
            s.precision(12);
            s << "q=" << i.Quantity << " p=" << i.Price << " t=" << i.Total << " L=" << c.Labour
              << " M=" << c.Material << " J=" << c.Machine << " GLF=" << c.ManageFee << " LR=" << c.Profit
              << " D=" << c.DirectAmount << " tree:";
            for (std::size_t k = 0; k < c.CalcTree.TopCount(); ++k)
                s << " " << c.CalcTree.Top(k)->Code << "=" << c.CalcTree.Top(k)->Value;
            out[i.ID + ":" + i.Code] = s.str();
        }
        return out;
    }

    treetest::ProjectBill bill;
    treelist::TdxTreeList grid;
    quantor::TBQTreeMan man;
    testsupport::PricingFeeCalc fee;
    testsupport::FakeResUsage usage;
};

inline iodata::TRatCostRec Costs(double labour, double material, double machine) {
    iodata::TRatCostRec r;
    r.Labour = labour;
    r.Material = material;
    r.Machine = machine;
    r.NormLabour = labour;
    return r;
}

} // namespace calctest
