// Speed of the spreadsheet import of a bill of N rows (a heading line every 100 rows, the
// others bill items with code, name, unit, quantity and characteristics): reading the .xlsx
// and filling the import table as the dialog's OK does, and turning the records into rows of
// an empty bill (one command: one undo group, one SQLite transaction; the step is undone
// outside the timing). Both should grow in proportion to N.
#include "ImportLayout.h"
#include "SheetBook.h"

#include "common/ScriptedDialogService.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "memtable/KbmMemTable.h"
#include "rtl/IniFile.h"
#include "suite/FeeCalcModule.h"
#include "support/XlsxWriter.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace quantor;

namespace {

// Serves twice: as the sheet's heading row and as the field names that layout detection looks for.
// The cells pushed in SheetBytes follow this order, so a field added or moved here must be moved
// there too.
const std::vector<std::string> kFields = {"序号",   "自定义序号", "清单编号", "名称",     "单位",
                                          "工程量", "最高限价",   "项目特征", "工程内容", "备注"};

// Keeps each workbook by row count, because the benchmark library may call a benchmark function
// several times while it settles on an iteration count, and building the sheet again would only
// lengthen the run.
std::string SheetBytes(int Rows) {
    static std::map<int, std::string> made;
    if (auto it = made.find(Rows); it != made.end()) return it->second;
    std::vector<std::vector<std::string>> rows{kFields};
    for (int r = 0; r < Rows; ++r) {
        if (r % 100 == 0) {
            // Only the first four cells are given, so a heading has a name but no code, unit or
            // quantity. With 1,000 rows these are r = 0, 100, ... 900: ten headings and 990 items.
            rows.push_back({"", "", "", "分部 " + std::to_string(r / 100)});
            continue;
        }
        char code[16];
        // Twelve digits, which fit the 16-byte buffer with the terminator: r = 101 gives 0101 06
        // 101 004.
        std::snprintf(code, sizeof code, "0101%02d%03d%03d", r % 20 + 1, r % 1000, r % 7 + 1);
        // Quantities run from 2 to 500: the remainder is 0 only at multiples of 500, and those
        // rows are headings.
        rows.push_back({std::to_string(r), "", code, "清单 " + std::to_string(r), "m3",
                        std::to_string(r % 500 + 1), "", "1.特征:" + std::to_string(r), "", ""});
    }
    return made[Rows] = testsupport::XlsxBytes({testsupport::TextSheet("清单", rows)});
}

// The definitions must be complete before CreateTable builds the table from them. The name is a
// memo, the other fields are strings.
void DefineFields(memtable::TkbmMemTable& Table) {
    for (const std::string& name : kFields)
        Table.FieldDefs().Add(name, name == "名称" ? memtable::ftMemo : memtable::ftString,
                              name == "名称" ? 200 : 50, name == "名称");
    Table.CreateTable();
    Table.Open();
}

// Reading and filling the import table.
void BM_ReadXlsx(benchmark::State& state) {
    const std::string bytes = SheetBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Book, layout and table are made anew in each pass, so their construction and release are
        // part of the figure.
        const excelimport::TSheetBook book = excelimport::ReadXlsx(bytes);
        const excelimport::TLayout layout = excelimport::DetectLayout(book.Sheets[0], kFields);
        memtable::TkbmMemTable table;
        DefineFields(table);
        const excelimport::TFillReport report =
            excelimport::FillDataSet(book.Sheets[0], layout.FirstDataRow, layout.Columns, table);
        benchmark::DoNotOptimize(report.Records);
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// Prices at a flat 10 per unit (quantity 3 totals 30), which keeps fee calculation from weighing
// on the import time.
class BenchFeeCalc : public suite::TFeeCalcModule {
public:
    bool ResolveFeeSystem(iodata::TBQItem*, int, int) override { return true; }
    bool CalcRationFees(iodata::TBQItem* Item) override {
        Item->Total = Item->Quantity * 10;
        return true;
    }
};

struct EmptyBill {
    EmptyBill() : grid(nullptr) {
        for (int i = 0; i < bqcol::BillColumnCount; ++i)
            grid.CreateColumn<treelist::TdxTreeListColumn>();
        file = std::filesystem::temp_directory_path() / ("import-bench-" + std::to_string(getpid()) + ".qdb");
        std::filesystem::remove(file);
        if (!io.CreateProject(file)) std::abort();
        auto* table = io.GetIoTable<iodata::TBQItemTable>();
        // The root is saved in a group of its own and the history then cleared, so the Undo in the
        // benchmark loop has only the import to take back.
        io.BeginUndo(nullptr, 120, "build");
        auto root = table->NewItem();
        root->ParentID = "0";
        root->Kind = ikRoot;
        if (!table->SaveItem(*root)) std::abort();
        if (!io.EndUndo()) std::abort();
        io.ClearUndo();
        // Loaded after the root is saved, so the tree starts with that one row.
        tree = std::make_unique<iodata::TIoMemTree>(table);
        tree->LoadFromTable();
        man = std::make_unique<TBQTreeMan>(tree.get(), &grid);
        man->SetIoModule(&io);
        man->SetFeeIntf(&fee);
        man->SetOptions(&options);
        man->FillTree();
        ex.TreeMan = man.get();
    }
    // The manager works on the tree and the tree on a table owned by io, so they go in that order
    // before the project is closed and its file removed.
    ~EmptyBill() {
        man.reset();
        tree.reset();
        io.Close();
        std::filesystem::remove(file);
    }
    std::string file;
    iodata::TIoModule io;
    treelist::TdxTreeList grid;
    std::unique_ptr<iodata::TIoMemTree> tree;
    BenchFeeCalc fee;
    rtl::TMemIniFile store;
    // Takes the address of store, which must therefore stay declared before it; guard depends on
    // dialogs in the same way.
    TProjectOptions options{&store};
    std::unique_ptr<TBQTreeMan> man;
    TBQTreeManEx ex;
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard{dialogs};
};

// The records into rows.
void BM_ImportRows(benchmark::State& state) {
    // Parsing and filling happen once, before the loop; each pass imports the same records.
    const std::string bytes = SheetBytes(static_cast<int>(state.range(0)));
    const excelimport::TSheetBook book = excelimport::ReadXlsx(bytes);
    const excelimport::TLayout layout = excelimport::DetectLayout(book.Sheets[0], kFields);
    memtable::TkbmMemTable table;
    DefineFields(table);
    excelimport::FillDataSet(book.Sheets[0], layout.FirstDataRow, layout.Columns, table);
    EmptyBill bill;
    for (auto _ : state) {
        if (!bill.ex.ImportDataSetRows(0, table)) {
            state.SkipWithError("nothing imported");
            break;
        }
        state.PauseTiming();
        // Brings the bill back to its single root, so every pass starts from the same state
        // instead of a growing bill. The reload then brings the manager in line with the
        // rolled-back data.
        const bool undone = bill.io.Undo();
        bill.man->ReloadAfterRollback({}, {});
        state.ResumeTiming();
        if (!undone) {
            state.SkipWithError("no undo");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(BM_ReadXlsx)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
// The count is fixed because the untimed undo does not count towards the library's time target,
// which could otherwise lead to many more costly passes.
BENCHMARK(BM_ImportRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
