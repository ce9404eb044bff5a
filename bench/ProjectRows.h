#pragma once
// The typical bill rows of the data benchmarks, and a project file (made once per size and
// process) that holds them: a root, then bill items each with nine norm items.
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace benchrows {

using namespace iodata;

// A write the measured work depends on: a failure ends the run, it would measure nothing.
inline void Written(bool ok) {
    if (!ok) {
        std::fputs("benchmark setup: a write failed\n", stderr);
        std::abort();
    }
}

inline void FillTypical(TBQItem& it, int i) {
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
inline std::string ProjectFile(int rows) {
    // The files go when the process ends.
    struct TMade {
        std::map<int, std::string> Paths;
        ~TMade() {
            std::error_code ec;
            for (auto& [n, path] : Paths)
                for (const char* suffix : {"", "-wal", "-shm"})
                    std::filesystem::remove(path + suffix, ec);
        }
    };
    static TMade files;
    auto& p = files.Paths[rows];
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

} // namespace benchrows
