// Speed of deleting selected rows as one command (one undo step, one transaction) on bills of
// 10,000 and 100,000 rows kept in a project file: the selection's rows leave the grid, the
// data tree and the file, and what is left is recalculated once. The figure should follow
// the rows deleted, not the size of the bill.
//
// Args: bill rows, selected rows, what is selected (0: norm items, one per bill item; 1:
// bill items, each with its norm items). Each run is undone (not timed) before the next.
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quantor;

namespace {

constexpr int kNormsPerBill = 9;

void Written(bool ok) {
    if (!ok) {
        std::fputs("benchmark setup: a write failed\n", stderr);
        std::abort();
    }
}

// root / divisions of 100 bill items / 9 norm items each.
struct Bill {
    explicit Bill(int rows) : grid(nullptr) {
        path = std::filesystem::temp_directory_path() /
               ("delete-bench-" + std::to_string(getpid()) + "-" + std::to_string(rows) + ".qdb");
        std::filesystem::remove(path);
        if (!io.CreateProject(path)) std::abort();
        auto* table = io.GetIoTable<iodata::TBQItemTable>();
        io.BeginUndo(nullptr, 120, "build");
        int count = 0, seq = 0;
        auto add = [&](const std::string& parent, int kind, double qty) {
            auto it = table->NewItem();
            it->ParentID = parent;
            it->Kind = kind;
            it->Seq = ++seq;
            it->Quantity = qty;
            it->Code = kind == ikRation ? "A1-" + std::to_string(count % 97) : "C" + it->ID;
            it->Name = "人工挖土方 一二类土 深度2m以内";
            it->Unit = "m3";
            if (kind == ikRation) {
                it->CostCalc().Labour = 12.5;
                it->CostCalc().Material = 30.25;
                it->Price = 42.75;
                it->Total = 42.75 * qty;
            }
            Written(it->Save(2));
            ++count;
            return it->ID;
        };
        const std::string root = add("0", ikRoot, 0);
        while (count < rows) {
            const std::string div = add(root, ikBranch, 0);
            for (int b = 0; b < 100 && count < rows; ++b) {
                const std::string bq = add(div, ikBQ, 10);
                for (int r = 0; r < kNormsPerBill; ++r)
                    add(bq, ikRation, 1.5 + r);
            }
        }
        Written(io.EndUndo());
        io.ClearUndo();
        for (int i = 0; i < bqcol::BillColumnCount; ++i)
            grid.CreateColumn<treelist::TdxTreeListColumn>();
        tree = std::make_unique<iodata::TIoMemTree>(table);
        man = std::make_unique<TBQTreeMan>(tree.get(), &grid);
        man->SetIoModule(&io);
        Reload();
    }
    ~Bill() {
        man.reset();
        tree.reset();
        io.Close();
        for (const char* ext : {"", "-wal", "-shm"})
            std::filesystem::remove(path + ext);
    }
    void Reload() {
        man->ReleaseRows();
        tree->LoadFromTable();
        man->FillTree();
    }
    // Selects `count` rows spread over the bill: norm items (one per bill item) or bill items.
    void Select(int count, bool bills) {
        grid.ClearSelection();
        std::vector<iodata::TIoMemNode*> nodes;
        tree->ToList(nodes);
        std::vector<treelist::TdxTreeListNode*> candidates;
        for (iodata::TIoMemNode* node : nodes) {
            const iodata::TBQItem* item = node->Item();
            const bool fits = bills ? item->Kind == ikBQ
                                    : item->Kind == ikRation && node->Parent()->FirstChild() == node;
            if (fits && node->GridRow) candidates.push_back(static_cast<treelist::TdxTreeListNode*>(node->GridRow));
        }
        const std::size_t step = std::max<std::size_t>(1, candidates.size() / static_cast<std::size_t>(count));
        int selected = 0;
        for (std::size_t i = 0; i < candidates.size() && selected < count; i += step, ++selected) {
            if (selected == 0) candidates[i]->SetFocused(true);
            candidates[i]->SetSelected(true);
        }
    }

    std::string path;
    iodata::TIoModule io;
    treelist::TdxTreeList grid;
    std::unique_ptr<iodata::TIoMemTree> tree;
    std::unique_ptr<TBQTreeMan> man;
};

Bill& BillOf(int rows) {
    static std::unique_ptr<Bill> small, large;
    auto& slot = rows <= 10000 ? small : large;
    if (!slot) slot = std::make_unique<Bill>(rows);
    return *slot;
}

void BM_DeleteSelected(benchmark::State& state) {
    Bill& bill = BillOf(static_cast<int>(state.range(0)));
    const int selected = static_cast<int>(state.range(1));
    const bool bills = state.range(2) == 1;
    const int rowsPerSelected = bills ? 1 + kNormsPerBill : 1;
    std::size_t before = 0, after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bill.Select(selected, bills);
        before = bill.tree->Count();
        state.ResumeTiming();
        if (!bill.man->DeleteSelected(&bill.grid)) {
            state.SkipWithError("the delete did not go through");
            break;
        }
        state.PauseTiming();
        after = bill.tree->Count();
        if (!bill.io.Undo()) std::abort();
        bill.Reload();
        state.ResumeTiming();
    }
    state.counters["bill_rows"] = static_cast<double>(before);
    state.counters["rows_deleted"] = static_cast<double>(before - after);
    state.SetItemsProcessed(state.iterations() * selected * rowsPerSelected);
}

} // namespace

BENCHMARK(BM_DeleteSelected)
    ->Args({10000, 1000, 0})
    ->Args({100000, 1000, 0})
    ->Args({100000, 10000, 0})
    ->Args({100000, 1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_MAIN();
