// tallyra: the reference host of the module libraries.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ModuleLoader.h"
#include "common/PathUtils.h"
#include "contract/IntfBQ.h"
#include "suite/ModuleHost.h"
#include "suite/ProjectDocument.h"

namespace {

constexpr const char* ModuleLibraryName = "libquantor.so";

void PrintUsage(std::FILE* out) {
    std::fputs("Usage: tallyra [command]\n"
               "\n"
               "Commands:\n"
               "  info      load the module library and print its identity (the default)\n"
               "  --help    show this text\n"
               "\n"
               "The application folder is the executable's folder, or $TALLYRA_APPDIR when set.\n",
               out);
}

// The host's handlers of the module's events. The info run only counts them.
struct THostEvents {
    int Destroyed = 0;
    void ModuleDestroyed(quantor::TIntfMod*) { ++Destroyed; }
    void ItemFocused(quantor::TIntfMod*, iodata::TBQItem*, int) {}
    void BottomHeightChanged(vcl::TComponent*, int) {}
    void MoveStateChanged(vcl::TComponent*, int) {}
};

// Writes the contract fields the way the host hands a module over: host, document, option
// stores (none yet), the four events, the data module (none yet) and the host value.
void WireModule(quantor::TIntfMod& module, suite::TModuleHost& host, suite::TProjectDocument& document,
                THostEvents& events) {
    module.Host = &host;
    module.Document = &document;
    module.OnModuleDestroy.Bind(&events, &THostEvents::ModuleDestroyed);
    if (auto* bq = dynamic_cast<quantor::TIntfBQ*>(&module)) {
        bq->OnItemFocused.Bind(&events, &THostEvents::ItemFocused);
        bq->OnBottomHeightChanged.Bind(&events, &THostEvents::BottomHeightChanged);
        bq->OnMoveStateChanged.Bind(&events, &THostEvents::MoveStateChanged);
    }
    if (auto* base = dynamic_cast<quantor::TIntfBaseMod*>(&module)) {
        base->ProjectOptions = nullptr;
        base->UserOptions = nullptr;
        base->SetIoModule(nullptr);
        base->SetHostValue(0);
    }
}

int RunInfo() {
    const std::string path = common::AppFolder() + "/" + ModuleLibraryName;
    host::TModuleLibrary library;
    if (!library.Load(path)) {
        std::fprintf(stderr, "tallyra: %s\n", library.Error().c_str());
        return 1;
    }
    suite::TModuleHost moduleHost;
    suite::TProjectDocument document;
    document.Host = &moduleHost;
    moduleHost.Documents.push_back(&document);
    quantor::TIntfMod* module = library.Module();
    document.Modules.push_back(module);
    THostEvents events;
    WireModule(*module, moduleHost, document, events);

    const quantor::TModuleInfo& info = library.Info();
    std::printf("ID: %d\n", static_cast<int>(info.ID));
    std::printf("Caption: %s\n", info.Caption ? info.Caption : "");
    std::printf("EntryName: %s\n", info.EntryName);
    std::printf("ModuleID: %d\n", module->GetModuleID());

    document.Modules.clear();
    library.FreeModule();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string command = argc == 2 ? argv[1] : "info";
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(stdout);
        return 0;
    }
    if (command == "info") return RunInfo();
    std::fprintf(stderr, "tallyra: unknown command '%s'\n\n", command.c_str());
    PrintUsage(stderr);
    return 2;
}
