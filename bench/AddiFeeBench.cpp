// Speed of the additional fees on a bill of 100,000 rows (10 divisions of 1,000 bill items
// with 9 norm items each): ApplyAddiFees giving every norm item two fees, which makes one
// "子目增加费" work content with two fee rows under each of the 10,000 bill items (one command:
// one undo group, one SQLite transaction; undone outside the timing), and a full
// recalculation of the bill with those generated rows in place.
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
    static Bill bill(
        "addifee",
        [](iodata::TBQItem& item) {
            if (item.Kind == ikRation) item.CostCalc().Labour = item.CostCalc().NormLabour = 12.5;
        },
        true);
    return bill;
}

iodata::TAddiFeeRecArray Fees() {
    iodata::TAddiFeeRecArray fees(2);
    fees[0].Code = "ZJF-1";
    fees[0].Name = "夜间施工增加费";
    fees[0].Rate = 10;
    fees[0].LabourRate = 50;
    fees[0].MaterialRate = 30;
    fees[0].MachineRate = 20;
    fees[1] = fees[0];
    fees[1].Code = "ZJF-2";
    fees[1].Name = "冬雨季施工增加费";
    return fees;
}

void BM_ApplyAddiFees(benchmark::State& state) {
    Bill& bill = TheBill();
    const iodata::TAddiFeeRecArray fees = Fees();
    for (auto _ : state) {
        if (!bill.man->ApplyAddiFees(fees)) {
            state.SkipWithError("not applied");
            break;
        }
        if (!bill.Undo(state)) break;
    }
    state.counters["rows"] = static_cast<double>(bill.tree->Count());
}

void BM_CalcAllWithFeeRows(benchmark::State& state) {
    Bill& bill = TheBill();
    if (!bill.man->ApplyAddiFees(Fees())) {
        state.SkipWithError("not applied");
        return;
    }
    for (auto _ : state)
        bill.man->CalcAll(false, false, false, false);
    state.counters["rows"] = static_cast<double>(bill.tree->Count());
    if (bill.io.Undo()) bill.man->ReloadAfterRollback({}, {});
}

} // namespace

BENCHMARK(BM_ApplyAddiFees)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CalcAllWithFeeRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
