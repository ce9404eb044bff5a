// The bill the benchmarks of the reorganising and additional-fee commands run on.
#pragma once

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
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace benchbill {

using namespace quantor;

class BenchFeeCalc : public suite::TFeeCalcModule {
public:
    bool ResolveFeeSystem(iodata::TBQItem*, int, int) override { return true; }
    bool CalcRationFees(iodata::TBQItem* Item) override {
        Item->Total = Item->Quantity * 10;
        return true;
    }
};

// The chapter of a bill code is its first six characters.
class BenchLibrary : public suite::TLibraryModule {
public:
    void GetBQChapterPath(const std::string& Code, iodata::TBQRecArray& Path) override {
        iodata::TBQRec top, chapter;
        top.Code = Code.substr(0, 4);
        chapter.Code = Code.substr(0, 6);
        chapter.Name = "章 " + chapter.Code;
        chapter.LibOrder = std::stoi(Code.substr(4, 2));
        Path = {top, chapter};
    }
};

// A bill of 100,000 rows in a project file: 10 divisions of 1,000 bill items whose codes are
// shuffled over 20 chapters, 9 norm items each, filled and calculated. Name makes the file's
// name; Touch gives a row what a benchmark needs of it before it is saved.
struct TChapterBenchBill {
    TChapterBenchBill(const std::string& Name, const std::function<void(iodata::TBQItem&)>& Touch,
                      bool KeepAddiFeeLast = false)
        : grid(nullptr) {
        for (int i = 0; i < bqcol::BillColumnCount; ++i)
            grid.CreateColumn<treelist::TdxTreeListColumn>();
        file =
            std::filesystem::temp_directory_path() / (Name + "-bench-" + std::to_string(getpid()) + ".qdb");
        std::filesystem::remove(file);
        if (!io.CreateProject(file)) std::abort();
        auto* table = io.GetIoTable<iodata::TBQItemTable>();
        io.BeginUndo(nullptr, 120, "build");
        std::mt19937 random(7);
        int rows = 0;
        auto add = [&](const std::string& parent, int kind, int seq, const std::string& code) {
            auto it = table->NewItem();
            it->ParentID = parent;
            it->Kind = kind;
            it->Seq = seq;
            it->Quantity = 1 + ++rows % 5;
            it->Code = code;
            it->SourceLib = "bench";
            Touch(*it);
            if (!table->SaveItem(*it)) std::abort();
            return it->ID;
        };
        const std::string root = add("0", ikRoot, 0, {});
        for (int division = 0; rows < 100000; ++division) {
            const std::string d = add(root, ikBranch, division, "D" + std::to_string(division));
            for (int b = 0; b < 1000; ++b) {
                char code[16];
                std::snprintf(code, sizeof code, "0101%02d%03d", static_cast<int>(random() % 20) + 1,
                              static_cast<int>(random() % 1000));
                const std::string bq = add(d, ikBQ, b, code);
                for (int r = 0; r < 9; ++r)
                    add(bq, ikRation, r, "A1-" + std::to_string(r));
            }
        }
        if (!io.EndUndo()) std::abort();
        io.ClearUndo();
        tree = std::make_unique<iodata::TIoMemTree>(table);
        tree->LoadFromTable();
        man = std::make_unique<TBQTreeMan>(tree.get(), &grid);
        man->SetIoModule(&io);
        man->SetFeeIntf(&fee);
        man->SetLibraryIntf(&library);
        man->SetOptions(&options);
        man->KeepAddiFeeLast = KeepAddiFeeLast;
        man->FillTree();
        man->CalcAll(false, false, false, false);
        ex.TreeMan = man.get();
    }
    ~TChapterBenchBill() {
        man.reset();
        tree.reset();
        io.Close();
        std::filesystem::remove(file);
    }
    // The step undone, and the tree and grid rebuilt from the file (there is no module object
    // to reload them).
    bool Undo(benchmark::State& state) {
        state.PauseTiming();
        const bool undone = io.Undo();
        man->ReloadAfterRollback({}, {});
        state.ResumeTiming();
        if (!undone) state.SkipWithError("no undo");
        return undone;
    }
    std::string file;
    iodata::TIoModule io;
    treelist::TdxTreeList grid;
    std::unique_ptr<iodata::TIoMemTree> tree;
    BenchFeeCalc fee;
    BenchLibrary library;
    rtl::TMemIniFile store;
    TProjectOptions options{&store};
    std::unique_ptr<TBQTreeMan> man;
    TBQTreeManEx ex;
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard{dialogs};
};

} // namespace benchbill
