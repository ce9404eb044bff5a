// Speed of the recalculation on generated bills of 10,000 and 100,000 rows: the whole-tree
// recalculation, one quantity change on a norm item followed by the node-list recalculation
// of that item, and a baseline pass that visits every node and adds its children's totals.
//
// The bills are in memory (no project file): saving a detached item does nothing, so the
// figures are the calculation's own. The fee module prices norm items from labour, material
// and machine with management fee and profit, as a fee program would, and rebuilds each
// item's fee tree.
#include "frame/AppFuncs.h"
#include "iodata/IoMemTree.h"
#include "suite/FeeCalcModule.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quantor;

namespace {

class BenchFeeCalc : public suite::TFeeCalcModule {
public:
    bool ResolveFeeSystem(iodata::TBQItem* Item, int, int) override {
        if (Item && Item->Kind < ikRation) Item->CostCalc().Zero();
        return true;
    }
    bool CalcRationFees(iodata::TBQItem* Item) override {
        auto& c = Item->CostCalc();
        const double direct = c.Labour + c.Material + c.Machine;
        const double glf = RoundTo(2, direct * 0.1), lr = RoundTo(2, (direct + glf) * 0.05);
        const double price = RoundTo(2, direct + glf + lr);
        Item->SetPrice(price);
        Item->Total = RoundTo(2, RoundTo(3, Item->Quantity) * price);
        const std::pair<const char*, double> lines[] = {{"RGF", c.Labour},  {"CLF", c.Material},
                                                        {"JXF", c.Machine}, {"GLF", glf},
                                                        {"LR", lr},         {"HJ", Item->Total}};
        // The lines an item had from the last run are given their new values; a tree of
        // another shape is built afresh, as a fee module does.
        auto same = [&] {
            if (c.CalcTree.TopCount() != std::size(lines)) return false;
            for (std::size_t i = 0; i < std::size(lines); ++i) {
                const iodata::TCalcNode* n = c.CalcTree.Top(i);
                if (n->Code != lines[i].first || n->Count() != 0 || n->Rate != 0 || !n->Expr.empty() ||
                    n->Name != (i + 1 < std::size(lines) ? lines[i].first : "合计"))
                    return false;
            }
            return true;
        };
        if (!same()) {
            c.CalcTree.Clear();
            for (std::size_t i = 0; i < std::size(lines); ++i)
                c.CalcTree.AddTop(lines[i].first, i + 1 < std::size(lines) ? lines[i].first : "合计");
        }
        for (std::size_t i = 0; i < std::size(lines); ++i)
            c.CalcTree.Top(i)->Value = lines[i].second;
        return true;
    }
    void CalcBranchFees(int, iodata::TCostCalcStream* Cost, iodata::TCalcTree*, bool, double Total,
                        const std::string&) override {
        iodata::TCalcNode* n = Cost->CalcTree.FindByCode("GCZJ");
        if (!n) n = Cost->CalcTree.AddTop("GCZJ", "工程造价");
        n->Value = RoundTo(2, Total * 1.03);
    }
};

// root / a few top divisions / levels of 10 divisions / 20 bill items each / 8 norm items
// each: the fan-out along any path stays the same whatever the size; larger bills are deeper.
struct Bill {
    // TwoGrid: the bill grid holds divisions and bill items, a lower list the norm items of
    // the focused bill item; else one grid holds every row.
    explicit Bill(int rows, bool TwoGrid = false) : grid(nullptr), detail(nullptr) {
        for (int i = 0; i < bqcol::BillColumnCount; ++i)
            grid.CreateColumn<treelist::TdxTreeListColumn>();
        for (int i = 0; i < bqcol::DetailColumnCount; ++i)
            detail.CreateColumn<treelist::TdxTreeListColumn>();
        std::vector<std::unique_ptr<iodata::TBQItem>> items;
        int id = 0, seq = 0;
        auto add = [&](const std::string& parent, int kind, double qty) {
            auto it = std::make_unique<iodata::TBQItem>();
            it->ID = std::to_string(++id);
            it->ParentID = parent;
            it->Kind = kind;
            it->Seq = ++seq;
            it->Quantity = qty;
            it->Code = kind == ikRation ? "A1-" + std::to_string(id % 97) : "C" + it->ID;
            it->Unit = "m3";
            std::string out = it->ID;
            items.push_back(std::move(it));
            return out;
        };
        const std::string root = add("0", ikRoot, 0);
        // Division levels below each top division, so that the root keeps a handful of top
        // divisions however large the bill grows.
        constexpr int kLeafBlock = 1 + 20 * 9;
        int levels = 1;
        for (long span = 10L * kLeafBlock; span < rows; span *= 10)
            ++levels;
        std::function<void(const std::string&, int)> division = [&](const std::string& parent, int below) {
            const std::string div = add(parent, ikBranch, 0);
            if (below > 0) {
                for (int d = 0; d < 10 && id < rows; ++d)
                    division(div, below - 1);
                return;
            }
            for (int b = 0; b < 20 && id < rows; ++b) {
                const std::string bq = add(div, ikBQ, 10 + b);
                for (int r = 0; r < 8; ++r)
                    rations.push_back(add(bq, ikRation, 1.5 + r));
            }
        };
        while (id < rows)
            division(root, levels - 1);
        tree.LoadFromItems(std::move(items));
        man = std::make_unique<TBQTreeMan>(&tree, &grid);
        if (TwoGrid) {
            man->SingleList = false;
            man->SetDetailTreeList(&detail);
        }
        man->FillTree();
        man->SetFeeIntf(&fee);
        man->OnFillRatCostRec = [](iodata::TBQItem* item, iodata::TRatCostRec& rec) {
            const double k = static_cast<double>(item->Code.size() % 7);
            rec.Labour = 12.5 + k;
            rec.Material = 30.25 + 2 * k;
            rec.Machine = 3.1;
        };
        man->OnSetRationQuantity = [](iodata::TBQItem* item, bool& changed, double q) {
            changed = q != item->Quantity;
            item->SetQuantity(q);
        };
        man->CalcAll(false, false, false, false);
    }
    treelist::TdxTreeList grid;
    treelist::TdxTreeList detail;
    iodata::TIoMemTree tree{nullptr};
    BenchFeeCalc fee;
    std::unique_ptr<TBQTreeMan> man;
    std::vector<std::string> rations;
};

// One bill of each size and layout at a time: a bill of another size or layout replaces it,
// so that the 1,000,000-row bill is not held beside the others.
Bill& BillOf(int rows, bool TwoGrid = false) {
    static std::unique_ptr<Bill> small, large;
    static int largeRows = 0;
    static bool largeTwoGrid = false;
    if (rows <= 10000 && !TwoGrid) {
        if (!small) small = std::make_unique<Bill>(rows);
        return *small;
    }
    if (!large || largeRows != rows || largeTwoGrid != TwoGrid) {
        large.reset();
        large = std::make_unique<Bill>(rows, TwoGrid);
        largeRows = rows;
        largeTwoGrid = TwoGrid;
    }
    return *large;
}

// The bare tree walk: every node adds its children's totals.
void Walk(Bill& bill) {
    std::vector<iodata::TIoMemNode*> list;
    bill.tree.DescLevelToList(list);
    for (iodata::TIoMemNode* node : list) {
        if (!node->HasChildren()) continue;
        double sum = 0;
        for (std::size_t i = 0; i < node->Count(); ++i)
            sum += node->Child(i)->Item()->Total;
        node->Item()->Total = sum;
    }
    benchmark::DoNotOptimize(list.data());
}

void BM_Baseline(benchmark::State& state) {
    Bill& bill = BillOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        Walk(bill);
    state.counters["rows"] = static_cast<double>(bill.tree.Count());
}

// Also prints the ratio to the bare walk of the same bill, timed in turn with the
// recalculation (median of the pairs), against the goal of at most 10.
void BM_CalcAll(benchmark::State& state) {
    Bill& bill = BillOf(static_cast<int>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        bill.man->CalcAll(false, false, false, false);
        const auto t1 = Clock::now();
        state.PauseTiming();
        // The walk changes the totals it sums: the next recalculation puts them back.
        const auto w0 = Clock::now();
        Walk(bill);
        const auto w1 = Clock::now();
        ratios.push_back(std::chrono::duration<double>(t1 - t0).count() /
                         std::max(1e-9, std::chrono::duration<double>(w1 - w0).count()));
        bill.man->CalcAll(false, false, false, false);
        state.ResumeTiming();
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["rows"] = static_cast<double>(bill.tree.Count());
    state.counters["x_walk"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["goal_x"] = 10;
}

// Args: rows, layout (0: one grid, 1: bill grid and lower list). Goal: under 1 ms whatever
// the size, in both layouts.
void BM_OneQuantityChange(benchmark::State& state) {
    Bill& bill = BillOf(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::size_t k = 0;
    double bump = 0.5;
    for (auto _ : state) {
        iodata::TIoMemNode* node = bill.tree.FindNode(bill.rations[(k * 7919) % bill.rations.size()]);
        ++k;
        bump = -bump;
        bill.man->SetItemQuantity(node->Item(), node->Item()->Quantity + bump, true, {});
        TNodeList list{node};
        bill.man->CalcNodeList(list, true, {}, false);
    }
    state.counters["rows"] = static_cast<double>(bill.tree.Count());
    state.counters["goal_us"] = 1000;
}

// root / one division / 5,000 bill items of 2 norm items each: an edit of one norm item
// re-sums its bill item, the wide division and the root.
struct WideBill {
    WideBill() : grid(nullptr) {
        for (int i = 0; i < bqcol::BillColumnCount; ++i)
            grid.CreateColumn<treelist::TdxTreeListColumn>();
        std::vector<std::unique_ptr<iodata::TBQItem>> items;
        int id = 0;
        auto add = [&](const std::string& parent, int kind, double qty) {
            auto it = std::make_unique<iodata::TBQItem>();
            it->ID = std::to_string(++id);
            it->ParentID = parent;
            it->Kind = kind;
            it->Seq = id;
            it->Quantity = qty;
            it->Code = kind == ikRation ? "A1-" + std::to_string(id % 97) : "C" + it->ID;
            it->Unit = "m3";
            std::string out = it->ID;
            items.push_back(std::move(it));
            return out;
        };
        const std::string root = add("0", ikRoot, 0);
        const std::string div = add(root, ikBranch, 0);
        for (int b = 0; b < kBillItems; ++b) {
            const std::string bq = add(div, ikBQ, 10 + b % 7);
            for (int r = 0; r < 2; ++r)
                rations.push_back(add(bq, ikRation, 1.5 + r));
        }
        tree.LoadFromItems(std::move(items));
        man = std::make_unique<TBQTreeMan>(&tree, &grid);
        man->FillTree();
        man->SetFeeIntf(&fee);
        man->OnFillRatCostRec = [](iodata::TBQItem* item, iodata::TRatCostRec& rec) {
            const double k = static_cast<double>(item->Code.size() % 7);
            rec.Labour = 12.5 + k;
            rec.Material = 30.25 + 2 * k;
            rec.Machine = 3.1;
        };
        man->OnSetRationQuantity = [](iodata::TBQItem* item, bool& changed, double q) {
            changed = q != item->Quantity;
            item->SetQuantity(q);
        };
        man->CalcAll(false, false, false, false);
    }
    static constexpr int kBillItems = 5000;
    treelist::TdxTreeList grid;
    iodata::TIoMemTree tree{nullptr};
    BenchFeeCalc fee;
    std::unique_ptr<TBQTreeMan> man;
    std::vector<std::string> rations;
};

// Goal: under 1 ms an edit, whatever the width of the division.
void BM_WideDivisionEdit(benchmark::State& state) {
    static WideBill bill;
    std::size_t k = 0;
    double bump = 0.5;
    for (auto _ : state) {
        iodata::TIoMemNode* node = bill.tree.FindNode(bill.rations[(k * 7919) % bill.rations.size()]);
        ++k;
        bump = -bump;
        bill.man->SetItemQuantity(node->Item(), node->Item()->Quantity + bump, true, {});
        TNodeList list{node};
        bill.man->CalcNodeList(list, true, {}, false);
    }
    state.counters["billItems"] = WideBill::kBillItems;
    state.counters["goal_ms"] = 1;
}

} // namespace

BENCHMARK(BM_WideDivisionEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneQuantityChange)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("median", [](const std::vector<double>& v) {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    });

BENCHMARK_MAIN();
