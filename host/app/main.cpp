// tallyra: the reference host of the module libraries.
#include <cstdio>
#include <string>

#include "app/Commands.h"
#include "app/OpenCommand.h"

int main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "info";
    const host::TArgs args(argc > 2 ? argv + 2 : argv + argc, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        host::PrintUsage(stdout);
        return 0;
    }
    if (command == "info") return host::RunInfo(args);
    if (command == "new") return host::RunNew(args);
    if (command == "show") return host::RunShow(args);
    if (command == "open") return host::RunOpen(args);
    std::fprintf(stderr, "tallyra: unknown command '%s'\n\n", command.c_str());
    host::PrintUsage(stderr);
    return 2;
}
