// Speed of the whole-tree recalculation in a project file, as the CALC command costs it: a
// project of the data benchmarks' rows (a root, then bill items with nine norm items each)
// is opened, its bill loaded into the tree and the grid, recalculated once so that its
// figures are the calculation's own, and then `BeginUndo; CalcAll; EndUndo` is measured on
// the unchanged bill. Such a run writes no row and leaves no undo step; the counters say
// how many rows it wrote and whether a step was left, beside the figure and its goal.
#include "frame/AppFuncs.h"
#include "iodata/IoMemTree.h"
#include "suite/FeeCalcModule.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include "ProjectRows.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

using namespace quantor;

namespace {

using Clock = std::chrono::steady_clock;

// Prices norm items from labour, material and machine with management fee and profit, and
// rebuilds their fee lines, as a fee program would.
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
        c.CalcTree.Clear();
        const std::pair<const char*, double> lines[] = {
            {"RGF", c.Labour}, {"CLF", c.Material}, {"JXF", c.Machine}, {"GLF", glf}, {"LR", lr}};
        for (const auto& [code, value] : lines)
            c.CalcTree.AddTop(code, code)->Value = value;
        c.CalcTree.AddTop("HJ", "合计")->Value = Item->Total;
        return true;
    }
    void CalcBranchFees(int, iodata::TCostCalcStream* Cost, iodata::TCalcTree*, bool, double Total,
                        const std::string&) override {
        iodata::TCalcNode* n = Cost->CalcTree.FindByCode("GCZJ");
        if (!n) n = Cost->CalcTree.AddTop("GCZJ", "工程造价");
        n->Value = RoundTo(2, Total * 1.03);
    }
};

struct FileBill {
    explicit FileBill(int rows) : grid(nullptr) {
        if (!io.OpenProject(benchrows::ProjectFile(rows))) std::abort();
        tree = std::make_unique<iodata::TIoMemTree>(io.GetIoTable<iodata::TBQItemTable>());
        if (!tree->LoadFromTable()) std::abort();
        for (int i = 0; i < bqcol::BillColumnCount; ++i)
            grid.CreateColumn<treelist::TdxTreeListColumn>();
        man = std::make_unique<TBQTreeMan>(tree.get(), &grid);
        man->SetIoModule(&io);
        man->FillTree();
        man->SetFeeIntf(&fee);
        man->OnFillRatCostRec = [](iodata::TBQItem* item, iodata::TRatCostRec& rec) {
            const double k = static_cast<double>(item->Code.size() % 7);
            rec.Labour = 12.5 + k;
            rec.Material = 30.25 + 2 * k;
            rec.Machine = 3.1;
        };
        // The first run brings the stored figures to the calculation's own.
        Calc();
        io.ClearUndo();
    }
    void Calc() {
        benchrows::Written(io.BeginUndo(nullptr, 120, "全部重算"));
        man->CalcAll(false, false, false, false);
        benchrows::Written(io.EndUndo());
    }
    iodata::TIoModule io;
    std::unique_ptr<iodata::TIoMemTree> tree;
    treelist::TdxTreeList grid;
    BenchFeeCalc fee;
    std::unique_ptr<TBQTreeMan> man;
};

void BM_FileCalcAllUnchanged(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    FileBill bill(rows);
    double totalMs = 0;
    long long written = 0;
    bool stepLeft = false;
    for (auto _ : state) {
        const long long before = sqlite3_total_changes64(bill.io.Db());
        const auto t0 = Clock::now();
        bill.Calc();
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        written += sqlite3_total_changes64(bill.io.Db()) - before;
        stepLeft = stepLeft || bill.io.CanUndo();
        bill.io.ClearUndo();
    }
    const double n = static_cast<double>(state.iterations());
    // Goal: 100,000 rows under 0.3 s, linear in rows; no row written, no step left.
    const double goal = 300.0 * rows / 100000;
    state.counters["ms"] = totalMs / n;
    state.counters["goal_ms"] = goal;
    state.counters["ratio_to_goal"] = totalMs / n / goal;
    state.counters["rows_written"] = static_cast<double>(written) / n;
    state.counters["step_left"] = stepLeft ? 1 : 0;
    state.counters["rows"] = static_cast<double>(bill.tree->Count());
}

} // namespace

BENCHMARK(BM_FileCalcAllUnchanged)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
