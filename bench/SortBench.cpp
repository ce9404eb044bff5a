// Speed of the commands that reorganise a whole bill of 100,000 rows (10 divisions of 1,000
// bill items with 9 norm items each, the bill items' codes shuffled over 20 chapters): the
// chapter sort (every division rebuilt, every bill item moved and saved, the tree reloaded
// and recalculated), the renumbering of every custom sequence and of every code serial. Each is one command:
// one undo group, one SQLite transaction; the step is undone outside the timing.
#include "ChapterBenchBill.h"
#include "common/ScriptedDialogService.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/IniFile.h"
#include "suite/FeeCalcModule.h"
#include "suite/LibraryModule.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

using namespace quantor;

namespace {

using Bill = benchbill::TChapterBenchBill;

Bill& TheBill() {
    static Bill bill("sort", [](iodata::TBQItem& item) {
        if (item.Kind == ikBQ) item.LibCode = item.Code;
    });
    return bill;
}

void BM_SortByRuleChapters(benchmark::State& state) {
    Bill& bill = TheBill();
    for (auto _ : state) {
        bill.dialogs.QueueAnswer(common::mrYes);
        if (!bill.ex.SortByRuleChapters()) {
            state.SkipWithError("not sorted");
            break;
        }
        if (!bill.Undo(state)) break;
    }
    state.counters["rows"] = static_cast<double>(bill.tree->Count());
}

void BM_RenumberSequences(benchmark::State& state) {
    Bill& bill = TheBill();
    bill.store.WriteString("BranchSort", "Value", "1");
    bill.store.WriteString("BQSeqByBranch", "Value", "1");
    for (auto _ : state) {
        if (!bill.ex.RenumberSequences()) {
            state.SkipWithError("not renumbered");
            break;
        }
        if (!bill.Undo(state)) break;
    }
    state.counters["rows"] = static_cast<double>(bill.tree->Count());
}

// Every bill item's code serial renumbered (about 10,000 items over 20,000 codes, every
// serial changed from 0).
void BM_ReBillCodeSeq(benchmark::State& state) {
    Bill& bill = TheBill();
    for (auto _ : state) {
        if (!bill.man->ReBillCodeSeq()) {
            state.SkipWithError("not renumbered");
            break;
        }
        if (!bill.Undo(state)) break;
    }
    state.counters["rows"] = static_cast<double>(bill.tree->Count());
}

} // namespace

BENCHMARK(BM_SortByRuleChapters)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenumberSequences)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReBillCodeSeq)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
