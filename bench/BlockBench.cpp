// Speed of block copy and paste of a division of 10,000 rows (1,000 bill items with 9 norm
// items each), in bills of different sizes: the division alone, and with 50,000 rows of other
// divisions around it. Copying reads only the division's subtree; pasting creates, saves and
// recalculates only the pasted rows (one undo group, one SQLite transaction; undone outside
// the timing), so the times follow the block, not the bills.
#include "common/ScriptedDialogService.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/IniFile.h"
#include "rtl/Streams.h"
#include "suite/FeeCalcModule.h"
#include "tools/BqBlockMan.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace quantor;

namespace {

// Stands in for a real fee module at almost no cost: a norm item's total is its quantity times 10,
// so quantity 3 gives 30, and fee systems always resolve. The measured times are then those of the
// tree, the grid and the file rather than of pricing.
class BenchFeeCalc : public suite::TFeeCalcModule {
public:
    bool ResolveFeeSystem(iodata::TBQItem*, int, int) override { return true; }
    bool CalcRationFees(iodata::TBQItem* Item) override {
        Item->Total = Item->Quantity * 10;
        return true;
    }
};

// A bill of one division of 10,000 rows after Filler rows of other divisions (10,000 a
// division).
struct Bill {
    // Rows are first saved to a project file inside one undo group, then loaded into the tree,
    // shown in the grid and calculated. The block manager comes last because it works on the
    // finished tree manager.
    explicit Bill(int Filler) : grid(nullptr) {
        for (int i = 0; i < bqcol::BillColumnCount; ++i)
            grid.CreateColumn<treelist::TdxTreeListColumn>();
        file = std::filesystem::temp_directory_path() /
               ("block-bench-" + std::to_string(getpid()) + "-" + std::to_string(Filler) + ".qdb");
        std::filesystem::remove(file);
        if (!io.CreateProject(file)) std::abort();
        auto* table = io.GetIoTable<iodata::TBQItemTable>();
        io.BeginUndo(nullptr, 120, "build");
        int rows = 0;
        auto add = [&](const std::string& parent, int kind, int seq, const std::string& code) {
            auto it = table->NewItem();
            it->ParentID = parent;
            it->Kind = kind;
            it->Seq = seq;
            // The remainder is taken before the 1 is added, so quantities run 2, 3, 4, 5, 1 and
            // repeat; none is zero.
            it->Quantity = 1 + ++rows % 5;
            it->Code = code;
            it->SourceLib = "bench";
            if (!table->SaveItem(*it)) std::abort();
            return it->ID;
        };
        const std::string root = add("0", ikRoot, 0, {});
        // The loop makes one division more than the filler asks for: Filler 0 gives one, 50000
        // gives six. A division is 1 + 1,000 + 9,000 rows, so with the root the bills have 10,002
        // and 60,007 rows.
        for (int division = 0; division <= Filler / 10000; ++division) {
            // Overwritten on each pass, so it ends as the ID of the last division, the one
            // FocusDivision selects.
            division_ = add(root, ikBranch, division, "D" + std::to_string(division));
            for (int b = 0; b < 1000; ++b) {
                const std::string bq = add(division_, ikBQ, b, "010101" + std::to_string(100 + b % 900));
                for (int r = 0; r < 9; ++r)
                    add(bq, ikRation, r, "A1-" + std::to_string(r));
            }
        }
        if (!io.EndUndo()) std::abort();
        // Empties the undo history, so that a later Undo takes back a paste and not the building
        // of the bill.
        io.ClearUndo();
        tree = std::make_unique<iodata::TIoMemTree>(table);
        tree->LoadFromTable();
        man = std::make_unique<TBQTreeMan>(tree.get(), &grid);
        man->SetIoModule(&io);
        man->SetFeeIntf(&fee);
        man->SetOptions(&options);
        man->FillTree();
        man->CalcAll(false, false, false, false);
        block.SetTreeMan(man.get());
        block.SetModuleID(120);
        block.ProjectModule = &io;
        block.DeleteSwapFiles = false;
    }
    // The manager points into the tree and the tree into a table of the project, so they go in
    // that order before the project closes; the file is removed once it is closed.
    ~Bill() {
        man.reset();
        tree.reset();
        io.Close();
        std::filesystem::remove(file);
    }
    // The last division's row, focused and selected alone.
    void FocusDivision() {
        // The row is looked up by ID each time, since a reload after an undo may replace the nodes
        // and grid rows.
        auto* row = static_cast<treelist::TdxTreeListNode*>(tree->FindNode(division_)->GridRow);
        grid.ClearSelection();
        row->SetSelected(true);
        grid.SetFocusedNode(row);
    }
    bool Undo(benchmark::State& state) {
        state.PauseTiming();
        const bool undone = io.Undo();
        man->ReloadAfterRollback({}, {});
        state.ResumeTiming();
        if (!undone) state.SkipWithError("no undo");
        return undone;
    }
    std::string file;
    std::string division_;
    iodata::TIoModule io;
    treelist::TdxTreeList grid;
    std::unique_ptr<iodata::TIoMemTree> tree;
    BenchFeeCalc fee;
    rtl::TMemIniFile store;
    // Takes the address of store, which must therefore be declared above it; dialogs and guard
    // depend on their order in the same way.
    TProjectOptions options{&store};
    std::unique_ptr<TBQTreeMan> man;
    TBlockMan block{0};
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard{dialogs};
};

// Builds a bill on first request and keeps it until the program ends, so runs with the same Filler
// share one bill and must leave it as they found it.
Bill& TheBill(int Filler) {
    static std::map<int, std::unique_ptr<Bill>> bills;
    auto& bill = bills[Filler];
    if (!bill) bill = std::make_unique<Bill>(Filler);
    return *bill;
}

void BM_CopyDivision(benchmark::State& state) {
    Bill& bill = TheBill(static_cast<int>(state.range(0)));
    bill.FocusDivision();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        rtl::TMemoryStream stream;
        if (!bill.block.CopyBlockToStream(&bill.grid, &stream)) {
            state.SkipWithError("not copied");
            break;
        }
        bytes = stream.Size();
    }
    state.counters["bill rows"] = static_cast<double>(bill.tree->Count());
    state.counters["block bytes"] = static_cast<double>(bytes);
}

// The block is copied once, untimed, from the bill without filler, so both bill sizes receive the
// same bytes. With argument 0, source and target are the same bill.
void BM_PasteDivision(benchmark::State& state) {
    Bill& source = TheBill(0);
    source.FocusDivision();
    rtl::TMemoryStream stream;
    if (!source.block.CopyBlockToStream(&source.grid, &stream)) {
        state.SkipWithError("not copied");
        return;
    }
    Bill& bill = TheBill(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        bill.FocusDivision();
        // Reading moves the stream's position, so it is rewound for each paste.
        stream.SetPosition(0);
        state.ResumeTiming();
        bool pasted = false;
        {
            // The inner braces end the command before Undo runs. Commit is reached only if both
            // the read and the paste succeed.
            TBQCommandScope command(*bill.man, "块粘贴");
            pasted = bill.block.ReadBlock(stream) && bill.block.PasteBlock(&bill.grid) && command.Commit();
        }
        if (!pasted) {
            state.SkipWithError("not pasted");
            break;
        }
        if (!bill.Undo(state)) break;
    }
    state.counters["bill rows"] = static_cast<double>(bill.tree->Count());
}

} // namespace

BENCHMARK(BM_CopyDivision)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PasteDivision)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
