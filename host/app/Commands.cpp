#include "app/Commands.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/BillPrinter.h"
#include "app/CommandSupport.h"
#include "app/HostSession.h"
#include "app/ModuleLoader.h"
#include "app/OpenCommand.h"
#include "app/OptionStores.h"
#include "common/PathUtils.h"
#include "contract/AppConsts.h"
#include "contract/IntfBQ.h"
#include "contract/AppRules.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/FileIO.h"
#include "siblings/ProjectVariables.h"
#include "suite/ModuleHost.h"
#include "suite/ProjectDocument.h"

#include <optional>

namespace fs = std::filesystem;

namespace host {

namespace {

// A project being created under a temporary name in its final folder. Unless committed, the
// file and the journal files SQLite keeps beside it are removed when the object goes.
class TPendingProject {
public:
    explicit TPendingProject(const std::string& target) : target_(target) {}
    ~TPendingProject() {
        if (committed_ || temp_.empty()) return;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            ::unlink((temp_ + suffix).c_str());
    }
    TPendingProject(const TPendingProject&) = delete;
    TPendingProject& operator=(const TPendingProject&) = delete;

    // Picks a fresh name beside the target; false with errno set when none can be made.
    bool Reserve() {
        const fs::path target(target_);
        std::string pattern =
            (target.parent_path() / ("." + target.filename().string() + ".new-XXXXXX")).string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return false;
        ::close(fd);
        // The data module creates the file itself and refuses one that exists.
        ::unlink(pattern.c_str());
        temp_ = pattern;
        return true;
    }
    const std::string& Temp() const { return temp_; }

    // Gives the project its final name, never replacing a file that appeared meanwhile.
    bool Commit(std::string& error) {
        if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
            committed_ = true;
            return true;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a hard link refuses an existing name too.
            if (::link(temp_.c_str(), target_.c_str()) == 0) {
                ::unlink(temp_.c_str());
                committed_ = true;
                return true;
            }
        }
        error = errno == EEXIST ? Quoted(target_) + " already exists"
                                : "cannot create " + Quoted(target_) + ": " + std::strerror(errno);
        return false;
    }

private:
    std::string target_;
    std::string temp_;
    bool committed_ = false;
};

void PrintNewUsage(std::FILE* out) {
    std::fputs("Usage: tallyra new PROJECT [--template NAME]\n"
               "\n"
               "Creates the project file PROJECT, saved and checkpointed, and its options beside\n"
               "it in PROJECT.options.ini. An existing PROJECT is refused and left unchanged.\n"
               "\n"
               "  --template NAME   the bill starts as the standard template NAME.SBQ of the\n"
               "                    application folder's scheme folder Data/Scheme (e.g.\n"
               "                    \"标准模板\"); a NAME with a path separator, \"..\" or \":\" is\n"
               "                    refused. Without it the bill holds its root row only.\n",
               out);
}

// The project variable the module reads the template's name from when it opens an empty bill.
constexpr const char* TemplateVariable = "WJBZMB";

// A template is named, never given as a path: the module looks it up in its scheme folder.
bool IsTemplateName(const std::string& Name) {
    return !Name.empty() && Name.find('/') == std::string::npos && Name.find('\\') == std::string::npos &&
           Name.find("..") == std::string::npos && Name.find(':') == std::string::npos;
}

std::string TemplatePath(const std::string& Name) {
    return rtl::JoinPath(rtl::JoinPath(common::AppFolder(), "Data/Scheme"), Name + ".SBQ");
}

void PrintShowUsage(std::FILE* out) {
    std::fputs("Usage: tallyra show PROJECT [--format table|csv|json]\n"
               "\n"
               "Prints the priced bill of PROJECT in tree order: level, kind, code, name, unit,\n"
               "quantity, unit price and total of every row, and the project total.\n"
               "\n"
               "  --format F   table (the default), csv (RFC 4180, with a header row) or json\n"
               "               (an object with \"rows\" and \"total\")\n",
               out);
}

void PrintInfoUsage(std::FILE* out) {
    std::fputs("Usage: tallyra info\n"
               "\n"
               "Loads the module library of the application folder and prints its identity.\n",
               out);
}

} // namespace

// The commands, in the order the usage text lists them.
const TCommand Commands[] = {
    {"info", "load the module library and print its identity (the default)", RunInfo},
    {"new", "create a project file", RunNew},
    {"show", "print the priced bill of a project", RunShow},
    {"run", "drive the module's window by a script of user actions", RunRun},
    {"demo", "create a sample project, edit it by a bundled script, print its bill", RunDemo},
    {"open", "open a project in the window", RunOpen},
};

void PrintUsage(std::FILE* Out) {
    std::fputs("Usage: tallyra [command] [arguments]\n"
               "\n"
               "Commands:\n",
               Out);
    for (const TCommand& c : Commands)
        std::fprintf(Out, "  %-8s  %s\n", c.Name, c.Summary);
    std::fputs("  --help    show this text; 'tallyra COMMAND --help' describes a command\n"
               "\n"
               "The application folder is the executable's folder, or $TALLYRA_APPDIR when set.\n",
               Out);
}

int Main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "info";
    const TArgs args(argc > 2 ? argv + 2 : argv + argc, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(stdout);
        return 0;
    }
    for (const TCommand& c : Commands)
        if (command == c.Name) return c.Run(args);
    std::fprintf(stderr, "tallyra: unknown command '%s'\n\n", command.c_str());
    PrintUsage(stderr);
    return 2;
}

int RunInfo(const TArgs& Args) {
    if (!Args.empty()) {
        if (Args.size() == 1 && IsHelp(Args[0])) {
            PrintInfoUsage(stdout);
            return 0;
        }
        return UsageError("info", "unexpected argument " + Quoted(Args[0]));
    }
    TModuleLibrary library;
    if (!library.Load(LibraryPath())) {
        std::fprintf(stderr, "tallyra: %s\n", library.Error().c_str());
        return 1;
    }
    suite::TModuleHost moduleHost;
    suite::TProjectDocument document;
    document.Host = &moduleHost;
    moduleHost.Documents.push_back(&document);
    quantor::TIntfMod* module = library.Module();
    document.Modules.push_back(module);
    module->Host = &moduleHost;
    module->Document = &document;

    const quantor::TModuleInfo& info = library.Info();
    std::printf("ID: %d\n", static_cast<int>(info.ID));
    std::printf("Caption: %s\n", info.Caption ? info.Caption : "");
    std::printf("EntryName: %s\n", info.EntryName);
    std::printf("ModuleID: %d\n", module->GetModuleID());

    document.Modules.clear();
    library.FreeModule();
    return 0;
}

int RunNew(const TArgs& Args) {
    const char* cmd = "new";
    std::string project;
    std::optional<std::string> templateName;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (IsHelp(a)) {
            PrintNewUsage(stdout);
            return 0;
        }
        if (a == "--template" || a.rfind("--template=", 0) == 0) {
            if (templateName) return UsageError(cmd, "more than one --template given");
            if (a == "--template" && i + 1 == Args.size()) return UsageError(cmd, "--template needs a NAME");
            templateName = a == "--template" ? Args[++i] : a.substr(11);
            if (!IsTemplateName(*templateName))
                return UsageError(cmd, "the template " + Quoted(*templateName) +
                                           " is not a plain name (no path, no \"..\")");
            continue;
        }
        if (a.size() > 1 && a[0] == '-') return UsageError(cmd, "unknown option " + Quoted(a));
        if (!project.empty()) return UsageError(cmd, "more than one PROJECT given");
        project = a;
    }
    if (project.empty()) return UsageError(cmd, "no PROJECT given");
    const std::string path = AbsolutePath(project);
    if (templateName) {
        std::error_code ec;
        const std::string file = TemplatePath(*templateName);
        if (!fs::is_regular_file(file, ec)) return Fail(cmd, "no such template: " + Quoted(file));
    }

    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) return Fail(cmd, Quoted(path) + " already exists");
    const fs::path folder = fs::path(path).parent_path();
    if (!fs::is_directory(folder, ec)) return Fail(cmd, "no such folder: " + Quoted(folder.string()));

    TOptionStores stores;
    if (!stores.Load(path)) return Fail(cmd, stores.Error());

    TPendingProject pending(path);
    if (!pending.Reserve())
        return Fail(cmd, "cannot create a file in " + Quoted(folder.string()) + ": " + std::strerror(errno));
    {
        TQuietIoModule io;
        if (!io.CreateProject(pending.Temp())) return Fail(cmd, io.LastError());
        {
            THostSession session;
            const TSessionContext context{&io, &stores.Project(), &stores.User(), path};
            if (!session.Start(LibraryPath(), context)) return Fail(cmd, session.Error());
            if (templateName) {
                siblings::TProjectVarsMod* vars = session.ProjectVariables();
                if (!vars || !vars->SetVarText(TemplateVariable, *templateName))
                    return Fail(cmd, "cannot record the template in the project: " + io.LastError());
            }
            if (!session.Open() || !session.Save()) return Fail(cmd, session.Error());
            if (templateName && io.ReadInfo("BillStorage") != "file") {
                const iodata::TIoMemTreeEx* tree = session.Module()->GetMemTree();
                if (!tree || tree->Count() < 2)
                    return Fail(cmd, "the template " + Quoted(TemplatePath(*templateName)) + " gave no bill");
            }
            if (!io.Checkpoint()) return Fail(cmd, io.LastError());
            session.Close();
        }
        io.Close();
    }

    const std::string optionsPath = ProjectOptionsPath(path);
    const bool optionsExisted = fs::exists(optionsPath, ec);
    if (!stores.SaveProject()) return Fail(cmd, stores.Error());
    std::string error;
    if (!pending.Commit(error)) {
        if (!optionsExisted) ::unlink(optionsPath.c_str());
        return Fail(cmd, error);
    }
    return 0;
}

int RunShow(const TArgs& Args) {
    const char* cmd = "show";
    std::string project;
    TBillFormat format = TBillFormat::Table;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (IsHelp(a)) {
            PrintShowUsage(stdout);
            return 0;
        }
        std::string value;
        if (a == "--format") {
            if (i + 1 == Args.size()) return UsageError(cmd, "--format needs a value");
            value = Args[++i];
        } else if (a.rfind("--format=", 0) == 0) {
            value = a.substr(9);
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError(cmd, "unknown option " + Quoted(a));
        } else {
            if (!project.empty()) return UsageError(cmd, "more than one PROJECT given");
            project = a;
            continue;
        }
        if (!ParseBillFormat(value, format))
            return UsageError(cmd, "unknown format " + Quoted(value) + " (table, csv or json)");
    }
    if (project.empty()) return UsageError(cmd, "no PROJECT given");
    const std::string path = AbsolutePath(project);

    std::error_code ec;
    if (!fs::exists(path, ec)) return Fail(cmd, "no such project file: " + Quoted(path));
    if (!fs::is_regular_file(path, ec)) return Fail(cmd, Quoted(path) + " is not a project file");

    TOptionStores stores;
    if (!stores.Load(path)) return Fail(cmd, stores.Error());
    TQuietIoModule io;
    if (!io.OpenProject(path)) return Fail(cmd, io.LastError());

    std::string text;
    {
        THostSession session;
        const TSessionContext context{&io, &stores.Project(), &stores.User(), path};
        if (!session.Start(LibraryPath(), context) || !session.Open()) return Fail(cmd, session.Error());
        std::string error;
        if (!SessionBillText(session, stores, format, text, error)) return Fail(cmd, error);
    }
    io.Close();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0
               ? 0
               : Fail(cmd, "cannot write the bill: " + std::string(std::strerror(errno)));
}

} // namespace host
