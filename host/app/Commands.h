#pragma once
// The commands of tallyra. Each takes the arguments after its name, writes its result to
// standard output and one line per error to standard error ("tallyra <command>: ..."), and
// answers the exit status: 0 done, 1 failed, 2 wrong arguments.
#include <cstdio>
#include <string>
#include <vector>

namespace host {

using TArgs = std::vector<std::string>;

// Loads the module library and prints its identity.
int RunInfo(const TArgs& Args);
// tallyra new PROJECT: creates the project with its bill, saved and checkpointed. An existing
// file is refused and left as it is; a failure leaves no project file behind.
int RunNew(const TArgs& Args);
// tallyra show PROJECT [--format table|csv|json]: prints the priced bill.
int RunShow(const TArgs& Args);
// tallyra run PROJECT SCRIPT: drives the module's window by a script (RunCommand.cpp).
int RunRun(const TArgs& Args);
// tallyra demo [FOLDER]: a sample project, a script of typical edits, its priced bill.
int RunDemo(const TArgs& Args);

// tallyra items: every toolbar and menu item, grid, column and edit of the module's window
// that a script can name, from the window the module builds.
int RunItems(const TArgs& Args);
// tallyra keys: the key names a script can press.
int RunKeys(const TArgs& Args);
// tallyra library: the codes of the sample library (bill items, norm items, resources).
int RunLibrary(const TArgs& Args);
// tallyra templates: the standard templates of the scheme folder.
int RunTemplates(const TArgs& Args);

// The text tallyra items prints (false with Error set when the module cannot be loaded).
bool WindowItemsText(std::string& Text, std::string& Error);

// One command of tallyra: its name, what it does (one line of the usage text) and its entry.
struct TCommand {
    const char* Name;
    const char* Summary;
    int (*Run)(const TArgs& Args);
};

// The general usage text.
void PrintUsage(std::FILE* Out);
// Runs the command named by argv[1] ("info" when none) with the arguments after it.
int Main(int argc, char** argv);

} // namespace host
