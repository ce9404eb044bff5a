/*
 * Runs one command line: Main looks up the first argument in the Commands table and hands the rest
 * to that entry's function, whose answer it returns. The commands written out here answer 0 for
 * success, 1 for a failed job and 2 for wrong usage. Those that work on a project create the
 * option stores first, then the data module, then the session, because the session is given
 * pointers to the other two, and they take them down in reverse. Creating a project happens under
 * a temporary name, with the rename as the last step.
 */
#include "app/Commands.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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
#include "app/ScriptParser.h"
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
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "vcl/StdCtrls.h"

#include <sqlite3.h>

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
        // An empty temp_ means Reserve never succeeded, so there is nothing to remove. A journal
        // file that does not exist just makes its unlink fail, which is ignored.
        if (committed_ || temp_.empty()) return;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            ::unlink((temp_ + suffix).c_str());
    }
    // A copy's destructor would delete the file the other object still works on.
    TPendingProject(const TPendingProject&) = delete;
    TPendingProject& operator=(const TPendingProject&) = delete;

    // Picks a fresh name beside the target; false with errno set when none can be made.
    bool Reserve() {
        const fs::path target(target_);
        // The temporary file shares the target's folder, so the final rename stays within one
        // directory. For /w/a.qdb the pattern is /w/.a.qdb.new-XXXXXX, and the leading dot hides
        // it from plain listings.
        std::string pattern =
            (target.parent_path() / ("." + target.filename().string() + ".new-XXXXXX")).string();
        // mkstemp writes the name it chose over the six X in this buffer, so pattern holds the
        // real name afterwards.
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return false;
        ::close(fd);
        // The data module creates the file itself and refuses one that exists.
        ::unlink(pattern.c_str());
        // Set only once a name was really made; after a failed mkstemp the destructor finds temp_
        // empty and deletes nothing.
        temp_ = pattern;
        return true;
    }
    const std::string& Temp() const { return temp_; }

    // Gives the project its final name, never replacing a file that appeared meanwhile.
    bool Commit(std::string& error) {
        // The kernel tests for the target and renames in one step. A file that turned up after
        // RunNew's own existence check gives EEXIST here and keeps its content.
        if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
            committed_ = true;
            return true;
        }
        // These two errors are taken to mean that the flag is not supported. Any other one, EEXIST
        // included, goes straight to the message below. After a successful link both names denote
        // the same file, so unlinking the temporary one loses no data.
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a hard link refuses an existing name too.
            if (::link(temp_.c_str(), target_.c_str()) == 0) {
                ::unlink(temp_.c_str());
                committed_ = true;
                return true;
            }
        }
        // errno comes from the link if that was tried, otherwise from the rename, so an existing
        // target is reported the same way on both routes.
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
    // These characters are refused so that the name stays a single entry of the scheme folder. The
    // test for \"..\" applies at any position: 标准模板 passes, while ../x, a/b and also v1..2 do not.
    return !Name.empty() && Name.find('/') == std::string::npos && Name.find('\\') == std::string::npos &&
           Name.find("..") == std::string::npos && Name.find(':') == std::string::npos;
}

// The ending is added here, so a NAME given as x.SBQ would be looked up as x.SBQ.SBQ.
std::string TemplatePath(const std::string& Name) {
    return rtl::JoinPath(rtl::JoinPath(common::AppFolder(), "Data/Scheme"), Name + ".SBQ");
}

void PrintShowUsage(std::FILE* out) {
    std::fputs("Usage: tallyra show PROJECT [--format table|full|csv|json]\n"
               "\n"
               "Prints the priced bill of PROJECT in tree order: level, kind, code (as the grid\n"
               "shows it), name, unit, quantity, unit price and total of every row, and the\n"
               "project total.\n"
               "\n"
               "  --format F   table (the default), full (the table with every column: sequence,\n"
               "               rate, calculation base, reference code, quantity expression and\n"
               "               the flags), csv (RFC 4180, with a header row; the kind as its\n"
               "               number) or json (an object with \"rows\", every column, and\n"
               "               \"total\")\n",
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
    {"items", "list the window's items, grids, columns and edits a script can name", RunItems},
    {"keys", "list the key names a script can press", RunKeys},
    {"library", "list the codes of the sample library", RunLibrary},
    {"templates", "list the standard templates", RunTemplates},
};

void PrintUsage(std::FILE* Out) {
    std::fputs("Usage: tallyra [command] [arguments]\n"
               "\n"
               "Commands:\n",
               Out);
    // The name field is nine wide, the length of \"templates\", the longest command. A longer name
    // added to the table would push its summary out of line unless the width grows too.
    for (const TCommand& c : Commands)
        std::fprintf(Out, "  %-9s  %s\n", c.Name, c.Summary);
    std::fputs("  --help     show this text; 'tallyra COMMAND --help' describes a command\n"
               "\n"
               "The application folder is the executable's folder, or $TALLYRA_APPDIR when set.\n",
               Out);
}

int Main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "info";
    // With argc 1 there is no argv + 2 to start from, so the range is made empty by starting at
    // its end. For \"tallyra show a.qdb\" argc is 3 and args holds a.qdb alone.
    const TArgs args(argc > 2 ? argv + 2 : argv + argc, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(stdout);
        return 0;
    }
    // Names are compared exactly, case included, and the first match runs.
    for (const TCommand& c : Commands)
        if (command == c.Name) return c.Run(args);
    std::fprintf(stderr, "tallyra: unknown command '%s'\n\n", command.c_str());
    PrintUsage(stderr);
    return 2;
}

// Loads the library and asks the module for its identity without opening a project, so it works
// with no project file at hand.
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
    // The host, document and module are linked to one another by plain pointers before GetModuleID
    // is called. The host and document are locals, so the links hold only within this function.
    document.Host = &moduleHost;
    moduleHost.Documents.push_back(&document);
    quantor::TIntfMod* module = library.Module();
    document.Modules.push_back(module);
    module->Host = &moduleHost;
    module->Document = &document;

    const quantor::TModuleInfo& info = library.Info();
    std::printf("ID: %d\n", static_cast<int>(info.ID));
    // Passing a null pointer to %s is undefined, so a missing caption prints as empty text.
    std::printf("Caption: %s\n", info.Caption ? info.Caption : "");
    std::printf("EntryName: %s\n", info.EntryName);
    std::printf("ModuleID: %d\n", module->GetModuleID());

    // The document must let go of the module before it is freed, or its list would keep a dangling
    // pointer.
    document.Modules.clear();
    library.FreeModule();
    return 0;
}

// Checks everything it can before touching the disk, builds the project under a temporary name,
// then writes the options and renames the project last. A failure on the way leaves no half-made
// file under PROJECT.
int RunNew(const TArgs& Args) {
    const char* cmd = "new";
    std::string project;
    // Optional rather than an empty string, so that \"--template=\" counts as given and is refused
    // as a name instead of being taken for no template.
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
            // Both spellings end here: the separate form consumes the next argument, the joined
            // form is cut after the 11 characters of \"--template=\".
            templateName = a == "--template" ? Args[++i] : a.substr(11);
            if (!IsTemplateName(*templateName))
                return UsageError(cmd, "the template " + Quoted(*templateName) +
                                           " is not a plain name (no path, no \"..\")");
            continue;
        }
        // A lone \"-\" is not an option here; it is taken as a project name.
        if (a.size() > 1 && a[0] == '-') return UsageError(cmd, "unknown option " + Quoted(a));
        if (!project.empty()) return UsageError(cmd, "more than one PROJECT given");
        project = a;
    }
    if (project.empty()) return UsageError(cmd, "no PROJECT given");
    const std::string path = AbsolutePath(project);
    // Looked up before anything is created, so a mistyped template name costs no clean-up.
    if (templateName) {
        std::error_code ec;
        const std::string file = TemplatePath(*templateName);
        if (!fs::is_regular_file(file, ec)) return Fail(cmd, "no such template: " + Quoted(file));
    }

    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone also counts as existing
    // and is left alone.
    if (fs::exists(fs::symlink_status(path, ec))) return Fail(cmd, Quoted(path) + " already exists");
    const fs::path folder = fs::path(path).parent_path();
    if (!fs::is_directory(folder, ec)) return Fail(cmd, "no such folder: " + Quoted(folder.string()));

    TOptionStores stores;
    // Loaded under the final path, not the temporary one, because the options file is named after
    // the project.
    if (!stores.Load(path)) return Fail(cmd, stores.Error());

    // Declared before the data module and the session, so on an early return it is destroyed after
    // them and deletes the files when their objects are already gone.
    TPendingProject pending(path);
    if (!pending.Reserve())
        return Fail(cmd, "cannot create a file in " + Quoted(folder.string()) + ": " + std::strerror(errno));
    {
        TQuietIoModule io;
        if (!io.CreateProject(pending.Temp())) return Fail(cmd, io.LastError());
        {
            THostSession session;
            // The session is told the final path, while the data module it works through has the
            // temporary file open.
            const TSessionContext context{&io, &stores.Project(), &stores.User(), path};
            if (!session.Start(LibraryPath(), context)) return Fail(cmd, session.Error());
            // Must come before Open: the module reads this variable when it opens an empty bill,
            // so setting it later would leave the bill without the template's rows.
            if (templateName) {
                siblings::TProjectVarsMod* vars = session.ProjectVariables();
                if (!vars || !vars->SetVarText(TemplateVariable, *templateName))
                    return Fail(cmd, "cannot record the template in the project: " + io.LastError());
            }
            if (!session.Open() || !session.Save()) return Fail(cmd, session.Error());
            // A tree of fewer than two nodes has at most the root row, so the template added
            // nothing and the project is given up. The test is skipped when the project's
            // BillStorage entry reads \"file\".
            if (templateName && io.ReadInfo("BillStorage") != "file") {
                const iodata::TIoMemTreeEx* tree = session.Module()->GetMemTree();
                if (!tree || tree->Count() < 2)
                    return Fail(cmd, "the template " + Quoted(TemplatePath(*templateName)) + " gave no bill");
            }
            // Commit renames the main database file only. Pages still in the write-ahead log would
            // stay behind under the temporary name, so they are moved into the main file first.
            if (!io.Checkpoint()) return Fail(cmd, io.LastError());
            // The session holds a pointer to io, so it is closed first.
            session.Close();
        }
        io.Close();
    }

    const std::string optionsPath = ProjectOptionsPath(path);
    // Noted before saving, since afterwards the file exists either way and nobody could tell
    // whether this run made it.
    const bool optionsExisted = fs::exists(optionsPath, ec);
    // The options are written ahead of the rename, so a project that appears under its final name
    // already has its options beside it.
    if (!stores.SaveProject()) return Fail(cmd, stores.Error());
    std::string error;
    if (!pending.Commit(error)) {
        // A refused rename takes back an options file made by this run; one that was there before
        // is not deleted.
        if (!optionsExisted) ::unlink(optionsPath.c_str());
        return Fail(cmd, error);
    }
    return 0;
}

// Opens the project, turns the whole bill into text, closes everything and only then prints, so a
// failure while reading leaves standard output empty.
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
        // A repeated --format is accepted and the last one counts, whereas a second PROJECT is
        // refused.
        if (!ParseBillFormat(value, format))
            return UsageError(cmd, "unknown format " + Quoted(value) + " (table, csv or json)");
    }
    if (project.empty()) return UsageError(cmd, "no PROJECT given");
    const std::string path = AbsolutePath(project);

    std::error_code ec;
    // Two tests give two messages: a missing path stops here, a folder or device stops at the next
    // line.
    if (!fs::exists(path, ec)) return Fail(cmd, "no such project file: " + Quoted(path));
    if (!fs::is_regular_file(path, ec)) return Fail(cmd, Quoted(path) + " is not a project file");

    TOptionStores stores;
    // A reader: what the module writes to the options while the bill is shown stays in memory.
    if (!stores.Load(path, TOptionWrites::Deferred)) return Fail(cmd, stores.Error());
    TQuietIoModule io;
    if (!io.OpenProject(path)) return Fail(cmd, io.LastError());

    // Kept outside the block so that the text outlives the session, which must end before io is
    // closed.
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
    // Output is buffered, so a full disk or similar may show up only at the flush. Its result
    // decides the exit status.
    return std::fflush(stdout) == 0
               ? 0
               : Fail(cmd, "cannot write the bill: " + std::string(std::strerror(errno)));
}

// ---------------------------------------------------------------- lists for script writers

namespace {

// Answers 0 after printing Usage for --help, 2 for any other argument, -1 to go on.
int NoArguments(const char* Cmd, const TArgs& Args, const char* Usage) {
    // -1 is no exit status, so callers return any answer of 0 or more and carry on otherwise.
    if (Args.empty()) return -1;
    if (Args.size() == 1 && IsHelp(Args[0])) {
        std::fputs(Usage, stdout);
        return 0;
    }
    return UsageError(Cmd, "unexpected argument " + Quoted(Args[0]));
}

// Takes the accelerator marks out of a caption. A single & is dropped; of a pair the first is
// kept, because another & follows it, and the second is dropped. \"Save && &Close\" becomes \"Save
// & Close\".
std::string ItemCaption(const std::string& caption) {
    std::string s;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && !(i + 1 < caption.size() && caption[i + 1] == '&')) continue;
        s += caption[i];
    }
    return s;
}

} // namespace

// Builds the module's window on a throwaway project and walks its components, sorting them into
// three lists. Text is assigned at the very end, so a false answer leaves it unchanged and sets
// Error.
bool WindowItemsText(std::string& Text, std::string& Error) {
    // The window is built by the module object itself; a scratch project gives it its data.
    std::string folder = (fs::temp_directory_path() / "tallyra-items-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        Error = "cannot make a temporary folder: " + std::string(std::strerror(errno));
        return false;
    }
    // Declared ahead of the stores, the data module and the session, so it is destroyed last on
    // each return and removes the folder after they are gone.
    struct TRemove {
        std::string path;
        ~TRemove() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } remove{folder};
    TOptionStores stores;
    const std::string project = folder + "/items.qdb";
    if (!stores.Load(project)) {
        Error = stores.Error();
        return false;
    }
    TQuietIoModule io;
    if (!io.CreateProject(project)) {
        Error = io.LastError();
        return false;
    }
    std::string items, grids, edits;
    {
        THostSession session;
        const TSessionContext context{&io, &stores.Project(), &stores.User(), project};
        // Start is enough for listing components; the bill itself is not opened.
        if (!session.Start(LibraryPath(), context)) {
            Error = session.Error();
            return false;
        }
        vcl::TForm* window = session.Window();
        if (!window) {
            Error = "the module has no window";
            return false;
        }
        for (int i = 0; i < window->ComponentCount(); ++i) {
            vcl::TComponent* c = window->Components(i);
            // A script refers to components by name, so one without a name could not be used and
            // is left out.
            if (c->Name.empty()) continue;
            // The first matching type wins, and components of other types are passed over.
            if (auto* item = dynamic_cast<tbx::TTBCustomItem*>(c)) {
                const std::string caption = ItemCaption(item->Caption());
                items += "| `" + c->Name + "` | " + (caption.empty() ? std::string() : caption) + " |\n";
            } else if (auto* grid = dynamic_cast<treelist::TdxTreeList*>(c)) {
                grids += "| `" + c->Name + "` |";
                for (int k = 0; k < grid->ColumnCount(); ++k) {
                    const treelist::TdxTreeListColumn* column = grid->Columns(k);
                    // Columns are parted by commas, with the caption after the name when there is
                    // one: colA captioned Code and colB without a caption give \" `colA` Code,
                    // `colB`\".
                    grids += std::string(k ? "," : "") + " `" + column->Name + "`";
                    if (!column->Caption().empty()) grids += " " + column->Caption();
                }
                grids += " |\n";
            } else if (dynamic_cast<vcl::TCustomEdit*>(c)) {
                edits += "`" + c->Name + "` ";
            }
        }
    }
    io.Close();
    // Each edit adds a trailing blank, so the last one is cut. The test is needed because pop_back
    // on an empty string is undefined.
    if (!edits.empty()) edits.pop_back();
    Text =
        "Items (`click`):\n\n| item | caption |\n|---|---|\n" + items +
        "\nGrids (`grid`) and their columns (`type`, `edit`, `focus`):\n\n| grid | columns |\n|---|---|\n" +
        grids + "\nEdits and memos (`focus control`): " + edits + "\n";
    return true;
}

int RunItems(const TArgs& Args) {
    if (const int status = NoArguments("items", Args,
                                       "Usage: tallyra items\n\nLists the toolbar and menu items, grids, "
                                       "columns and edits of the module's\nwindow a script can name, as the "
                                       "window builds them.\n");
        status >= 0)
        return status;
    std::string text, error;
    if (!WindowItemsText(text, error)) return Fail("items", error);
    std::fputs(text.c_str(), stdout);
    return 0;
}

int RunKeys(const TArgs& Args) {
    if (const int status = NoArguments("keys", Args,
                                       "Usage: tallyra keys\n\nLists the key names a script can press; "
                                       "Ctrl+, Shift+ and Alt+ go in front.\n");
        status >= 0)
        return status;
    for (const char* key : ScriptKeyNames())
        std::printf("%s\n", key);
    return 0;
}

// Runs the library script into a database in memory and lists three of its tables, so no database
// file is created.
int RunLibrary(const TArgs& Args) {
    if (const int status = NoArguments("library", Args,
                                       "Usage: tallyra library\n\nLists the bill items, norm items and "
                                       "resources of the sample library\n(Library/sample-library.sql of the "
                                       "application folder): code, name, unit.\n");
        status >= 0)
        return status;
    const std::string script = rtl::JoinPath(common::AppFolder(), "Library/sample-library.sql");
    std::string sql;
    // A failed read arrives as an exception and is turned into the usual one-line error with
    // status 1.
    try {
        sql = rtl::ReadFileBytes(script);
    } catch (const std::exception& e) {
        return Fail("library", "cannot read " + Quoted(script) + ": " + e.what());
    }
    sqlite3* db = nullptr;
    // Holds a reference to the pointer, not a copy, because db is still null here and is set by
    // sqlite3_open below. Closing a null handle does nothing, so each return is covered.
    struct TClose {
        sqlite3*& db;
        ~TClose() { sqlite3_close(db); }
    } close{db};
    // The script runs only if the open succeeded. Both failures share one message, with SQLite's
    // own text at its end.
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail("library", Quoted(script) + " is not a library script: " + sqlite3_errmsg(db));
    struct TPart {
        const char* Title;
        const char* Query;
    } parts[] = {
        {"Bill items (type code CODE under btnAddBq):", "SELECT code, name, unit FROM bq_item ORDER BY code"},
        {"Norm items (under btnAddRation):", "SELECT code, name, unit FROM ration ORDER BY code"},
        {"Resources:", "SELECT code, name, unit FROM resource ORDER BY code"},
    };
    for (const TPart& part : parts) {
        // Puts a blank line before each part except the first. Comparing the pointers is enough,
        // since part refers to an element of the same array.
        std::printf("%s%s\n", part.Title == parts[0].Title ? "" : "\n", part.Title);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, part.Query, -1, &st, nullptr) != SQLITE_OK)
            return Fail("library", sqlite3_errmsg(db));
        while (sqlite3_step(st) == SQLITE_ROW) {
            // SQLite answers a null pointer for a NULL column, which %s must not get. The text
            // belongs to the statement and is printed before the next step replaces it.
            auto text = [st](int i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                return t ? reinterpret_cast<const char*>(t) : "";
            };
            std::printf("  %-12s %s  %s\n", text(0), text(1), text(2));
        }
        sqlite3_finalize(st);
    }
    return 0;
}

// Lists names in the form RunNew expects them, without folder or ending.
int RunTemplates(const TArgs& Args) {
    if (const int status = NoArguments("templates", Args,
                                       "Usage: tallyra templates\n\nLists the standard templates of the "
                                       "application folder's Data/Scheme, the\nnames 'tallyra new PROJECT "
                                       "--template NAME' takes.\n");
        status >= 0)
        return status;
    std::vector<std::string> names;
    std::error_code ec;
    // With ec given, a missing folder yields an empty range instead of an exception, so nothing is
    // printed and the answer is 0. The ending is matched by case: 标准模板.SBQ is listed as 标准模板, a
    // file ending in .sbq is not.
    for (const auto& e : fs::directory_iterator(rtl::JoinPath(common::AppFolder(), "Data/Scheme"), ec))
        if (e.path().extension() == ".SBQ") names.push_back(e.path().stem().string());
    // Directory order is unspecified, so sorting makes the output repeatable. The order is by
    // bytes, not by any language's rules.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        std::printf("%s\n", name.c_str());
    return 0;
}

} // namespace host
