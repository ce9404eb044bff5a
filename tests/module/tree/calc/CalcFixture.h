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

// The two layouts of the bill: one grid with every row, or the bill grid with divisions and
// bill items over a lower list that shows the work contents and norm items of the focused
// bill item only.
enum class Layout { Classic, TwoGrid };

class CalcBill {
public:
    CalcBill() : grid(nullptr), detail(nullptr), man(bill.tree.get(), &grid) {
        treetest::AddBillColumns(grid, quantor::bqcol::BillColumnCount);
        treetest::AddBillColumns(detail, quantor::bqcol::DetailColumnCount);
    }
    // Fill in the layout; in the two-grid layout the bill item `focused` (none when empty)
    // is focused and its lower list filled.
    void FillIn(Layout layout, const std::string& focused = {}) {
        man.SingleList = layout == Layout::Classic;
        if (layout == Layout::TwoGrid) man.SetDetailTreeList(&detail);
        Fill();
        if (layout == Layout::TwoGrid && !focused.empty()) FocusBill(focused);
    }
    void FocusBill(const std::string& id) {
        auto* row = static_cast<treelist::TdxTreeListNode*>(Node(id)->GridRow);
        ASSERT_NE(row, nullptr) << id;
        man.FocusedRow = row;
        man.FocusedNode = Node(id);
        man.FocusedItem = Item(id);
        man.FillDetailList();
    }
    bool HasRow(const std::string& id) const { return Node(id)->GridRow != nullptr; }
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

    // Every node's stored figures, keyed by ID and code: money rounded to the cent, the
    // quantity to three decimals, and the fee tree's top lines.
    std::map<std::string, std::string> Figures() const {
        std::vector<iodata::TIoMemNode*> nodes;
        bill.tree->ToList(nodes);
        std::map<std::string, std::string> out;
        auto cents = [](double v) { return rtl::FormatFixed(quantor::RoundTo(2, v), 2); };
        for (auto* n : nodes) {
            const iodata::TBQItem& i = *n->Item();
            const auto& c = i.CostCalc();
            std::string s = "q=" + rtl::FormatFixed(i.Quantity, 3) + " p=" + cents(i.Price) +
                            " t=" + cents(i.Total) + " L=" + cents(c.Labour) + " M=" + cents(c.Material) +
                            " J=" + cents(c.Machine) + " GLF=" + cents(c.ManageFee) +
                            " LR=" + cents(c.Profit) + " D=" + cents(c.DirectAmount) + " tree:";
            for (std::size_t k = 0; k < c.CalcTree.TopCount(); ++k)
                s += " " + c.CalcTree.Top(k)->Code + "=" + cents(c.CalcTree.Top(k)->Value);
            out[i.ID + ":" + i.Code] = s;
        }
        return out;
    }

    treetest::ProjectBill bill;
    treelist::TdxTreeList grid;
    treelist::TdxTreeList detail;
    quantor::TBQTreeMan man;
    testsupport::PricingFeeCalc fee;
    testsupport::FakeResUsage usage;
};

// The keys whose figures differ, one line each ("key: a <> b"; "-" for a missing key), so
// a failed comparison names the nodes instead of printing both whole bills.
inline std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                            const std::map<std::string, std::string>& b) {
    std::vector<std::string> out;
    auto line = [&](const std::string& key) {
        auto x = a.find(key), y = b.find(key);
        const std::string l = x == a.end() ? "-" : x->second, r = y == b.end() ? "-" : y->second;
        if (l != r) out.push_back(key + ": " + l + " <> " + r);
    };
    for (const auto& [key, value] : a)
        line(key);
    for (const auto& [key, value] : b)
        if (!a.count(key)) line(key);
    return out;
}

inline iodata::TRatCostRec Costs(double labour, double material, double machine) {
    iodata::TRatCostRec r;
    r.Labour = labour;
    r.Material = material;
    r.Machine = machine;
    r.NormLabour = labour;
    return r;
}

} // namespace calctest
