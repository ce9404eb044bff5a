/*
 * Opens a project in the Qt window, or renders that window to a picture, while holding the
 * project's lock. The arguments are parsed and the file, screen and write access checked before
 * anything is created; then come the lock, the option stores, the data module and the session,
 * each resting on the ones before it. The window gets pointers into these objects and a Save
 * callback, so they must outlive the call that runs it. A build without Qt stops after the
 * arguments.
 */
#include "app/OpenCommand.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/CommandSupport.h"
#include "app/HostSession.h"
#include "app/OptionStores.h"
#include "app/ProjectAccess.h"
#include "contract/IntfBQ.h"
#include "iodata/IoModule.h"

#ifdef TALLYRA_HAVE_QT
#include "qt/ProjectWindow.h"
#endif

namespace fs = std::filesystem;

namespace host {

namespace {

constexpr const char* Command = "open";

void PrintOpenUsage(std::FILE* out) {
    std::fputs("Usage: tallyra open PROJECT [--screenshot FILE]\n"
               "\n"
               "Opens PROJECT in the window: the bill module's main window inside the host's\n"
               "frame, whose project menu saves and closes and whose edit menu undoes and\n"
               "redoes. Closing the window saves the project. While the window is open PROJECT\n"
               "is locked (PROJECT.lock): a 'tallyra run' or a second window on it is refused.\n"
               "\n"
               "  --screenshot FILE   render the window to the PNG file FILE and exit; without\n"
               "                      a display this uses Qt's offscreen platform\n",
               out);
}

struct TOpenArgs {
    std::string Project;
    std::string Screenshot;
};

// Answers -1 when the arguments are good, else the exit status (help printed or refusal).
int ParseArgs(const TArgs& args, TOpenArgs& out) {
    // Options and PROJECT may come in either order. A lone "-" is too short to count as an option
    // and is taken as PROJECT.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsHelp(a)) {
            PrintOpenUsage(stdout);
            return 0;
        }
        if (a == "--screenshot") {
            if (i + 1 == args.size()) return UsageError(Command, "--screenshot needs a FILE");
            out.Screenshot = args[++i];
        } else if (a.rfind("--screenshot=", 0) == 0) {
            // The prefix "--screenshot=" is 13 characters long, so "--screenshot=a.png" leaves
            // "a.png".
            out.Screenshot = a.substr(13);
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError(Command, "unknown option " + Quoted(a));
        } else {
            if (!out.Project.empty()) return UsageError(Command, "more than one PROJECT given");
            out.Project = a;
            // Skips the check below, which concerns only the option forms; without this a plain
            // PROJECT would be refused for having no screenshot file.
            continue;
        }
        // Catches an empty value from both forms, "--screenshot=" as well as "--screenshot"
        // followed by an empty argument.
        if (out.Screenshot.empty()) return UsageError(Command, "--screenshot needs a FILE");
    }
    if (out.Project.empty()) return UsageError(Command, "no PROJECT given");
    return -1;
}

} // namespace

int RunOpen(const TArgs& Args) {
    TOpenArgs args;
    // Help answers 0 and a refusal a positive status, so only -1 goes on to open the project.
    if (const int status = ParseArgs(Args, args); status >= 0) return status;
#ifndef TALLYRA_HAVE_QT
    return Fail(Command, "this tallyra was built without Qt 6 and has no window; 'tallyra show " +
                             args.Project + "' prints the bill");
#else
    const std::string path = AbsolutePath(args.Project);
    std::error_code ec;
    if (!fs::exists(path, ec)) return Fail(Command, "no such project file: " + Quoted(path));
    if (!fs::is_regular_file(path, ec)) return Fail(Command, Quoted(path) + " is not a project file");
    // Only an interactive window needs a screen, so a screenshot is not held up by this check.
    if (args.Screenshot.empty())
        if (const std::string why = qtui::NoScreenReason(); !why.empty()) return Fail(Command, why);
    const std::string screenshot = args.Screenshot.empty() ? std::string() : AbsolutePath(args.Screenshot);
    // The window writes each edit into the project: it is a writer like a run.
    if (const std::string problem = WriteAccessProblem(path); !problem.empty()) return Fail(Command, problem);
    // Declared before the stores, the data module and the session, so it is destroyed after them:
    // on every return below, the lock is still held while they shut down.
    TProjectLock lock;
    std::string lockError;
    std::string commandLine = "tallyra open";
    for (const std::string& a : Args)
        commandLine += " " + a;
    if (!lock.Acquire(path, commandLine, lockError)) return Fail(Command, lockError);
    // Runs only once the lock is held.
    RemoveStaleRunFolders(path);

    // Loaded with the default arguments: option changes are written at once and the user's saved
    // file is used.
    TOptionStores stores;
    if (!stores.Load(path)) return Fail(Command, stores.Error());
    iodata::TIoModule io;
    io.OnLog = [](const std::string&) {}; // a refusal is reported once, below
    if (!io.OpenProject(path)) return Fail(Command, io.LastError());
    io.OnLog.Clear();

    // The inner scope ends the session before io.Close(), because the session's modules work on
    // that data module.
    int status = 0;
    {
        THostSession session;
        const TSessionContext context{&io, &stores.Project(), &stores.User(), path};
        // The bill's page is the current one, as in a run: its host keys are bound.
        if (!session.Start(LibraryPath(), context) || !session.Open() || !session.Activate())
            return Fail(Command, session.Error());
        if (!session.Module()->Form) return Fail(Command, "the module has no main window");

        qtui::TProjectWindowRequest request;
        request.Window = session.Module()->Form.get();
        request.IoModule = &io;
        request.Document = &session.Document();
        request.UserStore = stores.User().Store();
        request.ScreenshotFile = screenshot;
        // Saves in three steps and stops at the first failure: the module writes its bill to the
        // data module, the checkpoint follows, and the project's options come last. An options
        // failure therefore reports an error although the bill has already been saved.
        request.Save = [&](std::string& error) {
            if (!session.Save()) {
                error = session.Error();
                return false;
            }
            if (!io.Checkpoint()) {
                error = io.LastError();
                return false;
            }
            if (!stores.SaveProject()) {
                error = stores.Error();
                return false;
            }
            return true;
        };
        std::string error;
        status = qtui::RunProjectWindow(request, error);
        // Fail is called here for its message; the status returned is the window's own, and the
        // session and data module are still closed in order.
        if (status != 0) Fail(Command, error);
        session.Close();
    }
    io.Close();
    return status;
#endif
}

} // namespace host
