// Memory of an open bill: a project file of 100,000 typical rows (ProjectRows.h: a root, then
// bill items each with nine norm items, every row with its cost record, fee tree, resource
// usage and quantity expression), opened by the module as a host opens it, in the two-grid
// window style (the default) and in the single list (the bill grid holds every row).
//
// Figures, per row: the heap the open adds (bytes in use, from mallinfo2) and the resident
// set it adds; the stream payload (the bytes of the item streams the file stores for the
// row); what lies beyond the payload, against the goal of 2 KB a row. Apart from the whole
// open, the same figures for the bare in-memory tree (items and their decoded records, with
// the row images the table keeps for its saves), for those row images alone, and the fixed
// size of an item object and of its tree node. The resident figures are rough: freed memory
// the allocator keeps is used again.
#include "contract/IntfMod.h"
#include "frame/AppOption.h"
#include "frame/InstBqArch.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/IniFile.h"
#include "suite/ModuleHost.h"
#include "suite/ProjectDocument.h"

#include "ProjectRows.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr double kGoalBeyondPayload = 2048; // bytes a row

double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double Resident() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

const std::string& Project() {
    static const std::string path = [] {
        std::string p = benchrows::ProjectFile(kRows);
        std::atexit([] {
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(Project() + suffix);
        });
        return p;
    }();
    return path;
}

// The bytes of the item streams the file holds, over all rows of the bill table.
double StreamPayload(iodata::TIoModule& io) {
    const std::string table = io.GetIoTable<iodata::TBQItemTable>()->SqlName();
    std::vector<std::string> columns;
    sqlite3_stmt* st = nullptr;
    const std::string info = "SELECT name FROM pragma_table_info(?1)";
    if (sqlite3_prepare_v2(io.Db(), info.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // Column names come from the schema, quoted as identifiers.
    auto quoted = [](const std::string& name) {
        std::string q = "\"";
        for (char c : name)
            q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return q + "\"";
    };
    std::string sql = "SELECT 0";
    for (const std::string& c : columns)
        sql += " + coalesce(sum(CASE WHEN typeof(" + quoted(c) + ") = 'blob' THEN length(" + quoted(c) +
               ") END), 0)";
    sql += " FROM " + quoted(table);
    if (sqlite3_prepare_v2(io.Db(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
    double bytes = 0;
    if (sqlite3_step(st) == SQLITE_ROW) bytes = sqlite3_column_double(st, 0);
    sqlite3_finalize(st);
    return bytes;
}

void Report(benchmark::State& state, double heap, double resident, double payload, double rows) {
    state.counters["rows"] = rows;
    state.counters["heap_per_row_B"] = heap / rows;
    state.counters["rss_per_row_B"] = resident / rows;
    state.counters["payload_per_row_B"] = payload / rows;
    state.counters["beyond_payload_per_row_B"] = (heap - payload) / rows;
    state.counters["ratio_to_goal"] = (heap - payload) / rows / kGoalBeyondPayload;
}

// The module on the project, as a host opens it; Arg 1: the two-grid style, 0: the single list.
void BM_OpenBillMemory(benchmark::State& state) {
    const bool twoGrids = state.range(0) != 0;
    double heap = 0, resident = 0, payload = 0, rows = 0;
    for (auto _ : state) {
        iodata::TIoModule io;
        if (!io.OpenProject(Project())) std::abort();
        payload = StreamPayload(io);
        suite::TModuleHost host;
        suite::TProjectDocument document;
        document.Host = &host;
        host.Documents.push_back(&document);
        rtl::TMemIniFile projectStore, userStore;
        quantor::TProjectOptions projectOptions{&projectStore};
        quantor::TUserOptions userOptions{&userStore};
        quantor::SaveGUIStyle(&userOptions, 120, twoGrids);
        auto module = quantor::CreateModule<quantor::TInstBqArch>();
        module->Host = &host;
        module->Document = &document;
        module->ProjectOptions = &projectOptions;
        module->UserOptions = &userOptions;
        module->SetIoModule(&io);
        document.Modules.push_back(module.get());
        module->Initialize();
        const double heap0 = HeapInUse(), rss0 = Resident();
        if (!module->Open()) std::abort();
        heap = HeapInUse() - heap0;
        resident = Resident() - rss0;
        rows = static_cast<double>(module->GetMemTree()->Count());
        module->Close();
        document.Modules.clear();
        module.reset();
        io.Close();
    }
    Report(state, heap, resident, payload, rows);
}

// The bare in-memory tree of the bill (items, decoded records, the table's row images), and
// the row images alone (what forgetting them gives back).
void BM_TreeMemory(benchmark::State& state) {
    double heap = 0, resident = 0, payload = 0, rows = 0, images = 0;
    for (auto _ : state) {
        iodata::TIoModule io;
        if (!io.OpenProject(Project())) std::abort();
        payload = StreamPayload(io);
        auto* table = io.GetIoTable<iodata::TBQItemTable>();
        const double heap0 = HeapInUse(), rss0 = Resident();
        auto tree = std::make_unique<iodata::TIoMemTreeEx>(table);
        if (!tree->LoadFromTable()) std::abort();
        heap = HeapInUse() - heap0;
        resident = Resident() - rss0;
        rows = static_cast<double>(tree->Count());
        const double before = HeapInUse();
        table->ForgetImages();
        images = before - HeapInUse();
        tree.reset();
        io.Close();
    }
    Report(state, heap, resident, payload, rows);
    state.counters["row_images_per_row_B"] = images / rows;
    // The fixed part of each row: the item object and its tree node, before any text or stream.
    state.counters["item_object_B"] = static_cast<double>(sizeof(iodata::TBQItem));
    state.counters["tree_node_B"] = static_cast<double>(sizeof(iodata::TIoMemNode));
}

BENCHMARK(BM_OpenBillMemory)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
