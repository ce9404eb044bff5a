// Speed of moving a division with 1,000 descendants (100 bill items of 9 norm items each) in
// a bill of 100,000 rows: down and back up among its siblings, demoted under the division
// before it and promoted back, and dropped before another division with the mouse and back. Each
// move is a whole command: data tree, grid rows, records, recalculation of the owners.
//
// The bill is a project file in the temporary folder: each move is one undo group, one
// SQLite transaction, as in the editor.
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "suite/FeeCalcModule.h"
#include "tree/BQColumns.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace quantor;

namespace {

class BenchFeeCalc : public suite::TFeeCalcModule {
public:
    bool ResolveFeeSystem(iodata::TBQItem*, int, int) override { return true; }
    bool CalcRationFees(iodata::TBQItem* Item) override {
        Item->Total = Item->Quantity * 10;
        return true;
    }
};

struct Bill {
    Bill() : grid(nullptr) {
        for (int i = 0; i < bqcol::BillColumnCount; ++i)
            grid.CreateColumn<treelist::TdxTreeListColumn>();
        file = std::filesystem::temp_directory_path() / ("move-bench-" + std::to_string(getpid()) + ".qdb");
        std::filesystem::remove(file);
        if (!io.CreateProject(file)) std::abort();
        auto* table = io.GetIoTable<iodata::TBQItemTable>();
        io.BeginUndo(nullptr, 120, "build");
        int rows = 0;
        auto add = [&](const std::string& parent, int kind, int seq) {
            auto it = table->NewItem();
            it->ParentID = parent;
            it->Kind = kind;
            it->Seq = seq;
            it->Quantity = 1 + ++rows % 5;
            it->Code = "C" + it->ID;
            if (!table->SaveItem(*it)) std::abort();
            return it->ID;
        };
        const std::string root = add("0", ikRoot, 0);
        // Divisions of 1,000 descendants each until the bill holds 100,000 rows.
        int division = 0;
        while (rows < 100000) {
            const std::string d = add(root, ikBranch, ++division);
            ids.push_back(d);
            for (int b = 0; b < 100; ++b) {
                const std::string bq = add(d, ikBQ, b);
                for (int r = 0; r < 9; ++r)
                    add(bq, ikRation, r);
            }
        }
        if (!io.EndUndo()) std::abort();
        io.ClearUndo();
        tree = std::make_unique<iodata::TIoMemTree>(table);
        tree->LoadFromTable();
        man = std::make_unique<TBQTreeMan>(tree.get(), &grid);
        man->SetIoModule(&io);
        man->SetFeeIntf(&fee);
        man->FillTree();
        man->CalcAll(false, false, false, false);
    }
    ~Bill() {
        man.reset();
        tree.reset();
        io.Close();
        std::filesystem::remove(file);
    }
    treelist::TdxTreeListNode* Row(std::size_t division) const {
        return RowOfNode(tree->FindNode(ids[division]));
    }
    void Focus(std::size_t division) {
        treelist::TdxTreeListNode* row = Row(division);
        grid.ClearSelection();
        row->SetSelected(true);
        grid.SetFocusedNode(row);
    }
    std::string file;
    iodata::TIoModule io;
    treelist::TdxTreeList grid;
    std::unique_ptr<iodata::TIoMemTree> tree;
    BenchFeeCalc fee;
    std::unique_ptr<TBQTreeMan> man;
    std::vector<std::string> ids;
};

Bill& TheBill() {
    static Bill bill;
    return bill;
}

void BM_MoveDownAndUp(benchmark::State& state) {
    Bill& bill = TheBill();
    for (auto _ : state) {
        bill.Focus(50);
        if (!bill.man->MoveDown(false) || !bill.man->MoveUp(false)) state.SkipWithError("no move");
    }
    state.counters["rows"] = static_cast<double>(bill.tree->Count());
}

void BM_DemoteAndPromote(benchmark::State& state) {
    Bill& bill = TheBill();
    for (auto _ : state) {
        bill.Focus(50);
        if (!bill.man->LevelDown(false) || !bill.man->LevelUp(false)) state.SkipWithError("no move");
    }
    state.counters["rows"] = static_cast<double>(bill.tree->Count());
}

void BM_DropIntoDivisionAndBack(benchmark::State& state) {
    Bill& bill = TheBill();
    bill.grid.ClientHeight = 0;
    auto drop = [&](std::size_t dragged, treelist::TdxTreeListNode* onto) {
        bill.Focus(dragged);
        onto->MakeVisible();
        bill.grid.SetTopVisibleNode(onto);
        return treelist::DragAndDrop(bill.grid, bill.grid, 4, bill.grid.NodeTop(onto) + 2);
    };
    for (auto _ : state) {
        // Before division 40, then back before division 51.
        if (!drop(50, bill.Row(40)) || !drop(50, bill.Row(51))) state.SkipWithError("no drop");
    }
    state.counters["rows"] = static_cast<double>(bill.tree->Count());
}

} // namespace

BENCHMARK(BM_MoveDownAndUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoteAndPromote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropIntoDivisionAndBack)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
