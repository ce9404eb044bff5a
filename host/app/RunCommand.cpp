// tallyra run and tallyra demo.
//
// A script works on a private copy of the project, made with SQLite's backup API in a hidden
// folder beside the project file. `save` saves the module's bill into the copy and keeps that
// state; when the whole script has run without an error, the last saved state is written back
// into the project file in one transaction (and the project's and the user's options). A
// script that fails, or that never saves, leaves the project file and the options as they were.
// The project is locked for the whole run (ProjectAccess.h).
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "app/HostSession.h"
#include "app/OptionStores.h"
#include "app/ProjectAccess.h"
#include "app/ScriptDriver.h"
#include "app/ScriptParser.h"
#include "common/PathUtils.h"
#include "contract/IntfBQ.h"
#include "rtl/FileIO.h"

namespace fs = std::filesystem;

namespace host {

namespace {

constexpr const char* DemoScriptName = "demo/demo.tqs";
constexpr const char* DemoProjectName = "demo.qdb";
// The standard template in the scheme folder the sample project starts from.
constexpr const char* DemoTemplateName = "标准模板";
// How long the write-back waits for another program that keeps the project busy.
constexpr int WriteBackWaitMs = 10000;

// How a run treats the user's options and how it names itself to other writers.
struct TRunSettings {
    // Stays Saved unless --fresh-options or the demo switches it to Defaults; RunScriptOnProject
    // passes it to TOptionStores::Load.
    TUserStart User = TUserStart::Saved;
    // Handed to TProjectLock::Acquire, so that a writer refused meanwhile can be told which
    // command holds the project.
    std::string CommandLine;
};

// A folder made for one run; removed with everything in it when the object goes.
class TScratchFolder {
public:
    // An object that never made a folder has an empty path_ and removes nothing; RunDemo relies on
    // this when the user names a FOLDER.
    TScratchFolder() = default;
    ~TScratchFolder() {
        if (path_.empty()) return;
        // With an error_code a failed removal is not thrown, which a destructor must not do. A run
        // folder that stays behind this way is left for RemoveStaleRunFolders of the next writer.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    // A fresh folder named from Pattern (ending in XXXXXX); false with errno set.
    bool Create(std::string Pattern) {
        // mkdtemp replaces the X's in the buffer itself, so Pattern is taken by value and holds
        // the real name afterwards. path_ is set only on success; otherwise the destructor would
        // try to remove a folder this object never made.
        if (!::mkdtemp(Pattern.data())) return false;
        path_ = Pattern;
        return true;
    }
    // Records this process in the folder, so that a later run can tell it was left behind.
    bool RecordOwner() const {
        try {
            // RemoveStaleRunFolders looks for the pid under this same name and takes a folder
            // without one for abandoned, so this belongs directly after Create. A write that
            // throws becomes false, which the caller reports together with a failed Create.
            rtl::WriteFileAtomic(File(RunFolderPidFile), std::to_string(::getpid()) + "\n");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Copies the project From into the working copy To with SQLite's backup API.
bool CopyDatabase(const std::string& From, const std::string& To, std::string& Error) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    // Every way out passes through here. sqlite3_close accepts null, so it works before either
    // database is open, and a handle must be closed even when its open failed. The messages are
    // built before the call because sqlite3_errmsg needs the handle still open.
    auto done = [&](bool ok) {
        sqlite3_close(src);
        sqlite3_close(dst);
        return ok;
    };
    // Without SQLITE_OPEN_CREATE a project that has vanished is an error and not a new empty
    // database. Write access also lets SQLite roll back a journal that a crashed writer left
    // beside the file.
    if (sqlite3_open_v2(From.c_str(), &src, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Error = "cannot open " + Quoted(From) + ": " + (src ? sqlite3_errmsg(src) : "out of memory");
        return done(false);
    }
    // The backup step reads the source under a lock, so a program that is just writing the project
    // is waited for instead of failing the copy at once.
    sqlite3_busy_timeout(src, WriteBackWaitMs);
    if (sqlite3_open_v2(To.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Error = "cannot open " + Quoted(To) + ": " + (dst ? sqlite3_errmsg(dst) : "out of memory");
        return done(false);
    }
    // SQLite stores a failure of this call in the destination connection, hence the errmsg of dst
    // and not of src.
    sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src, "main");
    if (!backup) {
        Error = "cannot copy " + Quoted(From) + ": " + sqlite3_errmsg(dst);
        return done(false);
    }
    // -1 copies all pages in one step, so the copy is one state of the project with no foreign
    // write in between. Only SQLITE_DONE means that everything was copied. The backup is finished
    // before the result is looked at, since done() could not close the connections while it is
    // still open.
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        Error = "cannot copy " + Quoted(From) + ": " + sqlite3_errstr(rc);
        return done(false);
    }
    return done(true);
}

// Puts names the user knows into messages, e.g. the project's path for that of the working copy.
// The search goes on behind each replacement, so a `to` that contains `from` does not loop: "a"
// with "a" to "aa" gives "aa". An empty `from` leaves the text unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void PrintRunUsage(std::FILE* out) {
    std::fputs("Usage: tallyra run [--fresh-options] PROJECT SCRIPT\n"
               "\n"
               "Runs the commands of the file SCRIPT on the bill of PROJECT through the module's\n"
               "window, as a user would work in it.\n"
               "\n"
               "The script works on a copy of the project. 'save' saves the bill at that point;\n"
               "when the whole script has run without an error, PROJECT becomes the last saved\n"
               "state (a script without 'save' changes nothing). A bad line stops the run with\n"
               "\"SCRIPT:LINE: message\" and exit status 1 and leaves PROJECT as it was; the\n"
               "whole script is checked before its first command runs.\n"
               "\n"
               "The user's options (e.g. the layout style) are written back, like PROJECT, only\n"
               "when the whole script has run and saved. While the script runs PROJECT is locked\n"
               "(PROJECT.lock): another run or window on it is refused, as this run is refused\n"
               "while one holds it.\n"
               "\n"
               "  --fresh-options   start from the default user options and leave the user's\n"
               "                    option file alone, so that a script runs the same for anyone\n"
               "\n",
               out);
    // The command syntax is taken from ScriptSyntaxHelp and not written out here, so this text
    // need not be changed when a command is added.
    std::fputs(ScriptSyntaxHelp(), out);
    std::fputs("\nExample:\n"
               "  focus path 1            # the root row\n"
               "  click btnAddBranch      # insert a division\n"
               "  type name \"土石方工程\"\n"
               "  host CALC\n"
               "  save\n"
               "  show\n",
               out);
}

void PrintDemoUsage(std::FILE* out) {
    std::fputs("Usage: tallyra demo [FOLDER]\n"
               "\n"
               "Creates the sample project FOLDER/demo.qdb (FOLDER is made when missing), runs the\n"
               "bundled script demo/demo.tqs of the application folder on it (typical edits: a\n"
               "division, a bill item from the library, a norm item under it, a quantity) and\n"
               "prints the priced bill. Without FOLDER the project is made in a temporary folder\n"
               "and removed afterwards. An existing FOLDER/demo.qdb is refused.\n",
               out);
}

// Reads and checks a script; false after writing the one message.
bool LoadScript(const std::string& path, const std::string& label, std::vector<TScriptCommand>& commands) {
    // The error_code keeps a path that cannot be examined from throwing; it is then reported like
    // a missing script.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        std::fprintf(stderr, "%s: no such script file\n", label.c_str());
        return false;
    }
    std::string text;
    try {
        text = rtl::ReadFileBytes(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: cannot read the script: %s\n", label.c_str(), e.what());
        return false;
    }
    TScriptError error;
    // The whole text is parsed before anything runs, and both callers come here before they touch
    // a project, so a typing error in the last line costs nothing.
    if (!ParseScript(text, commands, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", label.c_str(), error.Line, error.Message.c_str());
        return false;
    }
    return true;
}

// Runs checked commands on the project at Path (absolute). Label names the script in messages.
// Answers the exit status.
int RunScriptOnProject(const char* Cmd, const std::string& Path, const std::string& Label,
                       const std::vector<TScriptCommand>& Commands, const TRunSettings& Settings) {
    // A relative path a script names (answer file) is taken from the script's folder.
    const std::string ScriptFolder = fs::path(AbsolutePath(Label)).parent_path().string();
    std::error_code ec;
    // These checks come before the lock because taking it makes a file beside the project; a
    // mistyped name must not leave one there.
    if (!fs::exists(Path, ec)) return Fail(Cmd, "no such project file: " + Quoted(Path));
    if (!fs::is_regular_file(Path, ec)) return Fail(Cmd, Quoted(Path) + " is not a project file");
    if (const std::string problem = WriteAccessProblem(Path); !problem.empty()) return Fail(Cmd, problem);
    // Declared before the scratch folder on purpose: objects go in reverse order, so on every
    // return the working folder is removed while the project is still locked. The stale folders
    // are cleared only after Acquire, when no other run can be using one.
    TProjectLock lock;
    std::string error;
    if (!lock.Acquire(Path, Settings.CommandLine, error)) return Fail(Cmd, error);
    RemoveStaleRunFolders(Path);

    // Deferred keeps option changes out of the files while the script runs; what is stored at the
    // end are the snapshots taken by the last save.
    TOptionStores stores;
    if (!stores.Load(Path, TOptionWrites::Deferred, Settings.User)) return Fail(Cmd, stores.Error());
    const fs::path project(Path);
    TScratchFolder scratch;
    // For /w/p.qdb the folder is /w/.p.qdb.run-XXXXXX with the X's filled in, the pattern
    // RemoveStaleRunFolders goes by.
    if (!scratch.Create(
            (project.parent_path() / ("." + project.filename().string() + ".run-XXXXXX")).string()) ||
        !scratch.RecordOwner())
        return Fail(Cmd, "cannot make a working folder beside " + Quoted(Path) + ": " + std::strerror(errno));
    // Two files, because the script goes on changing the working copy after a save, while the
    // saved state must stay as it was at that moment.
    const std::string work = scratch.File("work.qdb");
    const std::string saved = scratch.File("saved.qdb");
    if (!CopyDatabase(Path, work, error)) return Fail(Cmd, Replaced(error, work, Path));

    // Empty means that no save succeeded. Both are set together by the Save callback, and they
    // stand outside the block because they are needed after the session has gone.
    std::optional<rtl::TMemIniFile> savedOptions, savedUserOptions;
    {
        // The block makes the driver, the session and then the data module go before the
        // write-back. The session holds a pointer to io, so io has to be declared first.
        TQuietIoModule io;
        if (!io.OpenProject(work)) return Fail(Cmd, Replaced(io.LastError(), work, Path));
        // CopyDatabase copies the database only, so a bill kept in another file would be changed
        // in place and not in the working copy.
        if (io.ReadInfo("BillStorage") == "file")
            return Fail(Cmd, Quoted(Path) + " keeps its bill in a table file, which a script cannot work on");
        THostSession session;
        // The session is told the project's own path, although io has the working copy open.
        const TSessionContext context{&io, &stores.Project(), &stores.User(), Path};
        if (!session.Start(LibraryPath(), context) || !session.Open() || !session.Activate())
            return Fail(Cmd, session.Error());

        TScriptTarget target;
        target.Window = session.Window();
        target.Module = session.Module();
        target.Document = &session.Document();
        target.Data = &io;
        target.LogPrefix = Label;
        // The snapshots come last, so savedOptions is set only when the bill is saved and its copy
        // is complete. A later save replaces the earlier state. The callbacks hold references to
        // locals of this block and must not be called after it.
        target.Save = [&](std::string& message) {
            if (!session.Save()) {
                message = session.Error();
                return false;
            }
            if (!io.Checkpoint() || !io.BackupTo(saved)) {
                message = "cannot keep the saved state: " + Replaced(io.LastError(), work, Path);
                return false;
            }
            savedOptions = stores.ProjectSnapshot();
            savedUserOptions = stores.UserSnapshot();
            return true;
        };
        target.Show = [&](TBillFormat format, std::string& text, std::string& message) {
            return SessionBillText(session, stores, format, text, message);
        };
        target.Bill = [&](TBill& bill, TBillDigits& digits, std::string& message) {
            return SessionBill(session, stores, bill, digits, message);
        };
        target.ScriptFolder = ScriptFolder;
        TScriptDriver driver(target);
        if (!driver.Start(error)) return Fail(Cmd, error);
        TScriptError failure;
        if (!driver.RunAll(Commands, failure)) {
            std::fprintf(stderr, "%s:%d: %s\n", Label.c_str(), failure.Line,
                         Replaced(failure.Message, work, Path).c_str());
            return 1;
        }
    }
    if (!savedOptions) return 0;
    std::string note;
    // The project goes first and the options after it: when the write-back fails, the options stay
    // as they were too.
    if (!WriteBackProject(saved, Path, WriteBackWaitMs, error, note))
        return Fail(Cmd, Replaced(error, saved, "the saved state"));
    if (!note.empty()) std::fprintf(stderr, "tallyra %s: note: %s\n", Cmd, note.c_str());
    if (!stores.SaveProject(*savedOptions) || !stores.SaveUser(*savedUserOptions))
        return Fail(Cmd, stores.Error());
    return 0;
}

// Joined with single blanks and without quotes, e.g. "tallyra run p.qdb s.tqs". It is meant to be
// read in a message, not to be split again.
std::string CommandLine(const char* Cmd, const TArgs& Args) {
    std::string line = std::string("tallyra ") + Cmd;
    for (const std::string& a : Args)
        line += " " + a;
    return line;
}

} // namespace

int RunRun(const TArgs& Args) {
    const char* cmd = "run";
    std::vector<std::string> operands;
    TRunSettings settings;
    settings.CommandLine = CommandLine(cmd, Args);
    for (const std::string& a : Args) {
        if (IsHelp(a)) {
            PrintRunUsage(stdout);
            return 0;
        }
        if (a == "--fresh-options") {
            settings.User = TUserStart::Defaults;
            continue;
        }
        // Options may stand before, between or after the operands. A lone "-" is taken as an
        // operand.
        if (a.size() > 1 && a[0] == '-') return UsageError(cmd, "unknown option " + Quoted(a));
        operands.push_back(a);
    }
    if (operands.size() != 2)
        return UsageError(cmd, operands.size() < 2 ? "PROJECT and SCRIPT are needed" : "too many arguments");
    std::vector<TScriptCommand> commands;
    if (!LoadScript(operands[1], operands[1], commands)) return 1;
    return RunScriptOnProject(cmd, AbsolutePath(operands[0]), operands[1], commands, settings);
}

int RunDemo(const TArgs& Args) {
    const char* cmd = "demo";
    std::string folder;
    for (const std::string& a : Args) {
        if (IsHelp(a)) {
            PrintDemoUsage(stdout);
            return 0;
        }
        if (a.size() > 1 && a[0] == '-') return UsageError(cmd, "unknown option " + Quoted(a));
        if (!folder.empty()) return UsageError(cmd, "more than one FOLDER given");
        folder = a;
    }
    const std::string script = rtl::JoinPath(common::AppFolder(), DemoScriptName);
    std::vector<TScriptCommand> commands;
    // Loaded before any folder is made, so a missing or faulty demo script leaves nothing behind.
    if (!LoadScript(script, script, commands)) return 1;

    // Lives to the end of the function, since RunShow in the last line still reads the project in
    // it.
    TScratchFolder temporary;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR counts only as an absolute path; unset, empty or relative, e.g. "tmp", it gives
        // way to /tmp.
        const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
        if (!temporary.Create(base + "/tallyra-demo-XXXXXX"))
            return Fail(cmd,
                        "cannot make a temporary folder in " + Quoted(base) + ": " + std::strerror(errno));
        folder = temporary.Path();
    } else {
        folder = AbsolutePath(folder);
        std::error_code ec;
        // A folder that exists already is no error here: ec stays clear.
        fs::create_directories(folder, ec);
        if (ec) return Fail(cmd, "cannot make the folder " + Quoted(folder) + ": " + ec.message());
    }
    const std::string project = rtl::JoinPath(folder, DemoProjectName);

    if (const int status = RunNew({project, "--template", DemoTemplateName}); status != 0) return status;
    // The demo runs the same for every user: from the default options, leaving the user's alone.
    TRunSettings settings;
    settings.User = TUserStart::Defaults;
    settings.CommandLine = CommandLine(cmd, Args);
    if (const int status = RunScriptOnProject(cmd, project, script, commands, settings); status != 0)
        return status;
    std::printf("Sample project %s%s, edited by %s:\n\n", project.c_str(),
                temporary.Path().empty() ? "" : " (removed when the demo ends)", script.c_str());
    // Flushed so that the heading comes before whatever RunShow writes.
    std::fflush(stdout);
    return RunShow({project});
}

} // namespace host
