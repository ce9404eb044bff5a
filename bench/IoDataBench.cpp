// Speed and memory of the data framework on bills of 10,000 and 100,000 rows.
#include "iodata/BQItemTable.h"
#include "iodata/IoFileTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "iodata/IoStatement.h"
#include "rtl/FileIO.h"

#include "ProjectRows.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>

using namespace iodata;

namespace {

using benchrows::FillTypical;
using benchrows::ProjectFile;
using benchrows::Written;

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The figure of a benchmark against its goal: mean milliseconds per run and their ratio.
void AgainstGoal(benchmark::State& state, double totalMs, double goalMs) {
    const double ms = totalMs / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    state.counters["goal_ms"] = goalMs;
    state.counters["ratio_to_goal"] = ms / goalMs;
}

long ResidentBytes() {
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0;
    f >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Anonymous resident memory (the heap), without the project file's mapped pages.
long AnonBytes() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8) * 1024;
    return 0;
}

void RawScan(TIoModule& m) {
    TStatement st(m.Db(), "SELECT * FROM BQItem ORDER BY ParentID, Seq, ID");
    std::size_t bytes = 0;
    int cols = st.ColumnCount();
    while (st.Step())
        for (int c = 0; c < cols; ++c)
            bytes += st.Blob(c).size();
    benchmark::DoNotOptimize(bytes);
}

void BM_BuildAndSave(benchmark::State& state) {
    int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::string p =
            std::filesystem::temp_directory_path() / ("iodata-build-" + std::to_string(getpid()) + ".qdb");
        std::filesystem::remove(p);
        std::filesystem::remove(p + "-wal");
        std::filesystem::remove(p + "-shm");
        TIoModule m;
        m.CreateProject(p);
        auto* t = m.GetIoTable<TBQItemTable>();
        state.ResumeTiming();
        m.BeginUndo(nullptr, 120, "build");
        for (int i = 0; i < rows; ++i) {
            auto it = t->NewItem();
            FillTypical(*it, i);
            it->ParentID = "1";
            it->Seq = i;
            Written(it->Save(2));
        }
        Written(m.EndUndo());
        state.PauseTiming();
        m.Close();
        std::filesystem::remove(p);
        std::filesystem::remove(p + "-wal");
        std::filesystem::remove(p + "-shm");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_LoadVsRawScan(benchmark::State& state) {
    int rows = static_cast<int>(state.range(0));
    std::string p = ProjectFile(rows);
    TIoModule m;
    m.OpenProject(p);
    auto* t = m.GetIoTable<TBQItemTable>();
    double raw = 0, load = 0, perRow = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        RawScan(m);
        auto t1 = Clock::now();
        malloc_trim(0);
        long before = ResidentBytes();
        auto tree = std::make_unique<TIoMemTree>(t);
        tree->LoadFromTable();
        auto t2 = Clock::now();
        long after = ResidentBytes();
        std::size_t payload = 0;
        std::vector<TIoMemNode*> all;
        tree->ToList(all);
        for (auto* n : all) {
            const TBQItem& it = *n->Item();
#define IODATA_PAYLOAD(name, type) payload += it.name##Lazy().RawSize();
            IODATA_BQ_STREAMS(IODATA_PAYLOAD)
#undef IODATA_PAYLOAD
        }
        raw += Ms(t1 - t0);
        load += Ms(t2 - t1);
        perRow += (static_cast<double>(after - before) - static_cast<double>(payload)) / rows;
        tree.reset();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["raw_scan_ms"] = raw / n;
    state.counters["load_ms"] = load / n;
    state.counters["load_over_raw"] = load / raw;
    state.counters["rss_bytes_per_row_beyond_payload"] = perRow / n;
}

void BM_FullSaveOneGroup(benchmark::State& state) {
    int rows = static_cast<int>(state.range(0));
    std::string p = ProjectFile(rows);
    TIoModule m;
    m.OpenProject(p);
    auto* t = m.GetIoTable<TBQItemTable>();
    TIoMemTree tree(t);
    tree.LoadFromTable();
    std::vector<TIoMemNode*> all;
    tree.ToList(all);
    int round = 0;
    double total = 0, commit = 0;
    for (auto _ : state) {
        ++round;
        auto t0 = Clock::now();
        m.BeginUndo(nullptr, 120, "save all");
        for (auto* n : all) {
            n->Item()->Quantity += 1; // every row really changes
            n->Item()->CostCalc().Labour = round;
            Written(n->Item()->Save(2));
        }
        auto t1 = Clock::now();
        Written(m.EndUndo());
        total += Ms(Clock::now() - t0);
        commit += Ms(Clock::now() - t1);
        state.PauseTiming();
        m.ClearUndo();
        state.ResumeTiming();
    }
    // Goal: 100,000 rows under one second, linear in rows.
    AgainstGoal(state, total, 1000.0 * rows / 100000);
    // Of it: the group's end (the commit, with SQLite writing the journal).
    state.counters["commit_ms"] = commit / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * rows);
}

// The data framework's part of an unchanged CalcAll: every item saved through the calc-only
// switch, as the recalculation saves it, with nothing changed. Writes no row, leaves no step.
void BM_UnchangedCalcSave(benchmark::State& state) {
    int rows = static_cast<int>(state.range(0));
    std::string p = ProjectFile(rows);
    TIoModule m;
    m.OpenProject(p);
    auto* t = m.GetIoTable<TBQItemTable>();
    TIoMemTree tree(t);
    tree.LoadFromTable();
    std::vector<TIoMemNode*> all;
    tree.ToList(all);
    double total = 0;
    long long written = 0;
    for (auto _ : state) {
        const long long before = sqlite3_total_changes64(m.Db());
        auto t0 = Clock::now();
        m.BeginUndo(nullptr, 120, "calc");
        t->SetOnlyCalcSave(true);
        for (auto* n : all)
            Written(n->Item()->Save(2));
        t->SetOnlyCalcSave(false);
        Written(m.EndUndo());
        total += Ms(Clock::now() - t0);
        written += sqlite3_total_changes64(m.Db()) - before;
        if (m.CanUndo()) state.SkipWithError("an unchanged save left a step");
    }
    // Goal: a small part of the 0.3 s the whole file-backed CalcAll may take at 100,000 rows.
    AgainstGoal(state, total, 50.0 * rows / 100000);
    state.counters["rows_written"] = static_cast<double>(written) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * rows);
}

// The full save at 1,000,000 rows: linear in rows, and the group's memory bounded (its
// changes keep the changed bytes only). Some 1.5 GB of disk and a minute: it runs only with
// QUANTOR_BENCH_MILLION=1.
void BM_FullSaveOneGroupMillion(benchmark::State& state) {
    const int rows = 1000000;
    if (!std::getenv("QUANTOR_BENCH_MILLION")) {
        state.SkipWithError("set QUANTOR_BENCH_MILLION=1 to run");
        for (auto _ : state) {
        }
        return;
    }
    std::string p = ProjectFile(rows);
    TIoModule m;
    m.OpenProject(p);
    auto* t = m.GetIoTable<TBQItemTable>();
    TIoMemTree tree(t);
    tree.LoadFromTable();
    std::vector<TIoMemNode*> all;
    tree.ToList(all);
    // The edited stream decoded beforehand: the step's heap is then the step's own.
    for (auto* n : all)
        benchmark::DoNotOptimize(n->Item()->CostCalc().Labour);
    double total = 0, groupBytes = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const long before = AnonBytes();
        auto t0 = Clock::now();
        m.BeginUndo(nullptr, 120, "save all");
        for (auto* n : all) {
            n->Item()->Quantity += 1;
            n->Item()->CostCalc().Labour += 1;
            Written(n->Item()->Save(2));
        }
        Written(m.EndUndo());
        total += Ms(Clock::now() - t0);
        groupBytes += static_cast<double>(AnonBytes() - before);
        state.PauseTiming();
        m.ClearUndo();
        state.ResumeTiming();
    }
    // Goal: linear from the 100,000-row goal of one second.
    AgainstGoal(state, total, 10000.0);
    const double n = static_cast<double>(state.iterations());
    // The undo step's heap per row (its changes keep the changed bytes only), and the
    // process's heap and whole resident size with the bill open.
    state.counters["step_heap_bytes_per_row"] = groupBytes / n / rows;
    state.counters["heap_mb"] = static_cast<double>(AnonBytes()) / (1 << 20);
    state.counters["rss_mb"] = static_cast<double>(ResidentBytes()) / (1 << 20);
}

void BM_UndoRedoGroup(benchmark::State& state) {
    int rows = static_cast<int>(state.range(0));
    std::string p = ProjectFile(rows);
    TIoModule m;
    m.OpenProject(p);
    auto* t = m.GetIoTable<TBQItemTable>();
    TIoMemTree tree(t);
    tree.LoadFromTable();
    std::vector<TIoMemNode*> all;
    tree.ToList(all);
    m.BeginUndo(nullptr, 120, "edit all");
    for (auto* n : all) {
        n->Item()->Quantity += 1;
        Written(n->Item()->Save(2));
    }
    Written(m.EndUndo());
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!m.Undo() || !m.Redo()) state.SkipWithError("undo/redo failed");
        total += Ms(Clock::now() - t0);
    }
    // Goal: undo then redo of 10,000 rows under 0.2 s.
    AgainstGoal(state, total, 200.0 * rows / 10000);
    state.SetItemsProcessed(state.iterations() * rows);
}

// A bill kept in its table file whose rows were emptied: the first change of each item in a
// group takes its before image from the file's copy.
void BM_FileBillFirstSaveOneGroup(benchmark::State& state) {
    int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::string p = ProjectFile(rows) + ".file.qdb";
        std::filesystem::copy_file(ProjectFile(rows), p, std::filesystem::copy_options::overwrite_existing);
        TIoModule m;
        m.OpenProject(p);
        Written(m.SetBillInTableFile(true));
        m.Close();
        m.OpenProject(p);
        auto* t = m.GetIoTable<TIoFileTable>();
        {
            TIoMemTreeEx tree(t);
            tree.LoadFromTable();
            Written(t->SaveTree(tree));
        }
        TIoMemTreeEx tree(t);
        t->LoadTree(tree);
        Written(m.ClearTableRows(*t));
        std::vector<TIoMemNode*> all;
        tree.ToList(all);
        state.ResumeTiming();
        m.BeginUndo(nullptr, 120, "save all");
        for (auto* n : all) {
            n->Item()->Quantity += 1;
            Written(n->Item()->Save(2));
        }
        Written(m.EndUndo());
        state.PauseTiming();
        m.Close();
        std::filesystem::remove(p);
        std::filesystem::remove(
            rtl::JoinPath(std::filesystem::path(p).parent_path().string(), TIoFileTable::kFileName));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

} // namespace

BENCHMARK(BM_BuildAndSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadVsRawScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullSaveOneGroup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FileBillFirstSaveOneGroup)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_UnchangedCalcSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullSaveOneGroupMillion)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UndoRedoGroup)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
