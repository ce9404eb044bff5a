// Speed and memory of the data framework on bills of 10,000 and 100,000 rows.
#include "iodata/BQItemTable.h"
#include "iodata/IoFileTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "iodata/IoStatement.h"
#include "rtl/FileIO.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <unistd.h>

using namespace iodata;

namespace {

// A write the measured work depends on: a failure ends the run, it would measure nothing.
void Written(bool ok) {
    if (!ok) {
        std::fputs("benchmark setup: a write failed\n", stderr);
        std::abort();
    }
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

long ResidentBytes() {
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0;
    f >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void FillTypical(TBQItem& it, int i) {
    it.Kind = i % 10 == 0 ? 3 : 5;
    it.Code = "A1-" + std::to_string(i);
    it.LibCode = it.Code;
    it.Name = "人工挖土方 一二类土 深度2m以内";
    it.Unit = "100m3";
    it.Quantity = 1.5 + i % 7;
    it.Price = 1234.56;
    it.Total = it.Quantity * it.Price;
    it.CostSysID = 3;
    auto& c = it.CostCalc();
    c.Labour = 800;
    c.Material = 200;
    c.Machine = 100;
    c.NormLabour = 780;
    c.ManageFee = 90;
    c.Profit = 50;
    c.SetCostSysID(3);
    static const char* codes[] = {"RGF", "CLF", "JXF", "ZJF", "GLF", "LR", "FXF", "GF", "SJ"};
    TCalcNode* hj = c.CalcTree.AddTop("HJ", "合计");
    for (const char* code : codes) {
        TCalcNode* n = hj->AddChild(code, "费用");
        n->Rate = 10;
        n->Value = 123.45;
        n->Expr = "RGF+JXF";
    }
    for (int r = 0; r < 6; ++r)
        it.ResUsage().Add(std::to_string(1000 + r), 0.25 * (r + 1), "R" + std::to_string(r));
    it.Express().Add("3.5*2+" + std::to_string(i % 5)).Value = 7 + i % 5;
}

// Builds (once per size) a project with a typical bill: root, then bill items each with
// nine norm items.
std::string ProjectFile(int rows) {
    static std::map<int, std::string> made;
    auto& p = made[rows];
    if (!p.empty()) return p;
    p = std::filesystem::temp_directory_path() /
        ("iodata-bench-" + std::to_string(getpid()) + "-" + std::to_string(rows) + ".qdb");
    std::filesystem::remove(p);
    TIoModule m;
    if (!m.CreateProject(p)) std::abort();
    auto* t = m.GetIoTable<TBQItemTable>();
    m.BeginUndo(nullptr, 120, "build");
    auto root = t->NewItem();
    root->Kind = 0;
    Written(root->Save(2));
    std::string bill = root->ID;
    int seq = 0;
    for (int i = 1; i < rows; ++i) {
        auto it = t->NewItem();
        FillTypical(*it, i);
        if (it->Kind == 3) {
            it->ParentID = root->ID;
            it->Seq = i;
            bill = it->ID;
            seq = 0;
        } else {
            it->ParentID = bill;
            it->Seq = ++seq;
        }
        Written(it->Save(2));
    }
    Written(m.EndUndo());
    m.ClearUndo();
    m.Checkpoint();
    return p;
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
    for (auto _ : state) {
        ++round;
        m.BeginUndo(nullptr, 120, "save all");
        for (auto* n : all) {
            n->Item()->Quantity += 1; // every row really changes
            n->Item()->CostCalc().Labour = round;
            Written(n->Item()->Save(2));
        }
        Written(m.EndUndo());
        state.PauseTiming();
        m.ClearUndo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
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
    for (auto _ : state) {
        if (!m.Undo() || !m.Redo()) state.SkipWithError("undo/redo failed");
    }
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
BENCHMARK(BM_UndoRedoGroup)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
