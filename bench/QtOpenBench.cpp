// Opening a 100,000-row project in the window, on Qt's offscreen platform: the module's Open
// (bill tree and grids), the window's OnShow, the frame with its peers, the first paint of the
// whole window, and scrolling the fully expanded bill grid from top to bottom one page at a
// time, each page painted.
//
// The project: the root, 100 divisions, 100 bill items in each, 9 norm items under each bill
// item (100,101 rows). The open is timed in both window styles: the two-grid style (the
// default: the bill grid holds divisions and bill items, the lower list the focused bill
// item's norm items) and the single-list style, where the bill grid holds every row; the
// scrolling runs in the single-list style. Each phase is timed by hand; the iteration time is
// the open to first paint, and the ratio to the goal of one second is printed.
#include "contract/IntfMod.h"
#include "frame/AppOption.h"
#include "frame/InstBqArch.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "qt/HostFrame.h"
#include "qt/TreeListView.h"
#include "rtl/IniFile.h"
#include "suite/ModuleHost.h"
#include "suite/ProjectDocument.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

constexpr int kDivisions = 100;
constexpr int kBillsPerDivision = 100;
constexpr int kNormsPerBill = 9;
// Goals: open to first paint within a second, a page scrolled within 8 ms.
constexpr double kOpenGoalMs = 1000;
constexpr double kPageGoalMs = 8;

// The project file, built once per run.
const std::string& ProjectFile() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("qtopen-bench-" + std::to_string(getpid()) + ".qdb"))
                .string();
        iodata::TIoModule io;
        if (!io.CreateProject(p)) std::abort();
        auto* table = io.GetIoTable<iodata::TBQItemTable>();
        io.BeginUndo(nullptr, 120, "build");
        auto add = [&](const std::string& parent, int kind, int seq, const std::string& code,
                       const std::string& name) {
            auto item = table->NewItem();
            item->ParentID = parent;
            item->Kind = kind;
            item->Seq = seq;
            item->Code = code;
            item->Name = name;
            item->Unit = kind == 5 ? "100m3" : "m3";
            item->Quantity = kind == 0 ? 0 : 1.5 + seq % 7;
            item->Price = kind == 5 ? 1234.56 : 0;
            item->Total = item->Quantity * item->Price;
            Written(item->Save());
            return item->ID;
        };
        const std::string root = add("0", 0, 1, "", "");
        for (int d = 1; d <= kDivisions; ++d) {
            const std::string division = add(root, 1, d, "01" + std::to_string(d), "土方工程");
            for (int b = 1; b <= kBillsPerDivision; ++b) {
                const std::string bill =
                    add(division, 3, b, "0101010" + std::to_string(d * 1000 + b), "挖一般土方 一二类土");
                for (int n = 1; n <= kNormsPerBill; ++n)
                    add(bill, 5, n, "A1-" + std::to_string(n), "人工挖土方 一二类土 深度2m以内");
            }
        }
        Written(io.EndUndo());
        io.ClearUndo();
        io.Checkpoint();
        std::atexit([] {
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(ProjectFile() + suffix);
        });
        return p;
    }();
    return path;
}

// The module on the project, as a host opens it.
struct TOpenProject {
    explicit TOpenProject(bool twoGrids) {
        if (!io.OpenProject(ProjectFile())) std::abort();
        document.Host = &host;
        host.Documents.push_back(&document);
        module = quantor::CreateModule<quantor::TInstBqArch>();
        module->Host = &host;
        module->Document = &document;
        module->ProjectOptions = &projectOptions;
        module->UserOptions = &userOptions;
        module->SetIoModule(&io);
        quantor::SaveGUIStyle(&userOptions, 120, twoGrids);
        document.Modules.push_back(module.get());
        module->Initialize();
        if (!module->Open()) std::abort();
    }
    ~TOpenProject() {
        module->Close();
        document.Modules.clear();
        module.reset();
        io.Close();
    }
    treelist::TdxTreeList& Grid() const { return *module->MainForm()->tlBQ; }

    iodata::TIoModule io;
    suite::TModuleHost host;
    suite::TProjectDocument document;
    rtl::TMemIniFile projectStore, userStore;
    quantor::TProjectOptions projectOptions{&projectStore};
    quantor::TUserOptions userOptions{&userStore};
    std::unique_ptr<quantor::TInstBqArch> module;
};

qtui::TTreeListView* BillView(qtui::THostFrame& frame) {
    return dynamic_cast<qtui::TTreeListView*>(frame.View().Peers().WidgetByName("tlBQ"));
}

// Arg 1: the two-grid style; 0: the single-list style.
void BM_OpenToFirstPaint(benchmark::State& state) {
    ProjectFile();
    const bool twoGrids = state.range(0) != 0;
    double open = 0, show = 0, window = 0, paint = 0, rows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto project = std::make_unique<TOpenProject>(twoGrids);
        const auto t1 = Clock::now();
        // The window's OnShow applies the layout style: the module's part of showing.
        project->module->Form->Show();
        const auto ts = Clock::now();
        auto frame = std::make_unique<qtui::THostFrame>(*project->module->Form, &project->io, nullptr);
        frame->show();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(frame->grab());
        const auto t3 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
        open += Ms(t1 - t0);
        show += Ms(ts - t1);
        window += Ms(t2 - ts);
        paint += Ms(t3 - t2);
        rows = project->Grid().AbsoluteCount();
        frame.reset();
        project.reset();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["module_open_ms"] = open / n;
    state.counters["window_show_ms"] = show / n;
    state.counters["frame_ms"] = window / n;
    state.counters["first_paint_ms"] = paint / n;
    state.counters["grid_rows"] = rows;
    state.counters["ratio_to_goal"] = (open + show + window + paint) / n / kOpenGoalMs;
}

void BM_ScrollTopToBottom(benchmark::State& state) {
    TOpenProject project(false);
    const auto e0 = Clock::now();
    project.Grid().FullExpand();
    const double expandGrid = Ms(Clock::now() - e0);
    qtui::THostFrame frame(*project.module->Form, &project.io, nullptr);
    frame.show();
    qtui::TTreeListView* view = BillView(frame);
    if (!view) std::abort();
    frame.grab();
    QScrollBar* bar = view->verticalScrollBar();
    QWidget* viewport = view->viewport();
    // Each page is painted into an image of the viewport's size, as the screen would be.
    QImage page(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        QApplication::processEvents();
        viewport->render(&page);
    };
    double pages = 0, scroll = 0, jump = 0;
    for (auto _ : state) {
        bar->setValue(0);
        paint();
        const auto t0 = Clock::now();
        int steps = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            paint();
            ++steps;
        }
        const auto t1 = Clock::now();
        bar->setValue(0);
        paint();
        const auto t2 = Clock::now();
        view->scrollToBottom();
        paint();
        const auto t3 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        pages = steps;
        scroll += Ms(t1 - t0);
        jump += Ms(t3 - t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = pages > 0 ? scroll / n / pages : 0;
    state.counters["ratio_to_goal"] = pages > 0 ? scroll / n / pages / kPageGoalMs : 0;
    state.counters["jump_to_bottom_ms"] = jump / n;
    state.counters["expand_all_ms"] = expandGrid;
    state.counters["grid_rows"] = project.Grid().AbsoluteCount();
}

BENCHMARK(BM_OpenToFirstPaint)->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollTopToBottom)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
