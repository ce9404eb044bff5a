/*
 * Runs a project's window from start to finish: checks for a screen, creates the Qt application if
 * none exists, builds the frame, and then either runs the event loop or writes a picture. Control
 * is decided by the request: an interactive run needs a real screen, while a screenshot falls back
 * to the offscreen platform. The message filter and the dialog services last just for the run, and
 * each is undone by its destructor, so the order of the declarations is the order of setup and
 * teardown.
 */
#include "qt/ProjectWindow.h"

#include "common/Dialogs.h"
#include "common/ProcessDialog.h"
#include "qt/HostFrame.h"
#include "qt/QtDialogs.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace qtui {

namespace {

// A variable that is set but empty counts as unset, so DISPLAY="" names no display.
bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Notes Qt gives that ask nothing of the user: the offscreen platform cannot pass on
// window-manager hints, and a session without a runtime folder gets one in /tmp.
QtMessageHandler previousHandler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && (message.contains(QStringLiteral("propagateSizeHints")) ||
                                 message.contains(QStringLiteral("XDG_RUNTIME_DIR"))))
        return;
    if (previousHandler) previousHandler(type, context, message);
}

// The handler it replaces lives in one shared variable, so just one filter may exist at a time: a
// second would store QuietHandler as its own predecessor and the handler would call itself.
class TMessageFilter {
public:
    TMessageFilter() { previousHandler = qInstallMessageHandler(QuietHandler); }
    ~TMessageFilter() { qInstallMessageHandler(previousHandler); }
    TMessageFilter(const TMessageFilter&) = delete;
    TMessageFilter& operator=(const TMessageFilter&) = delete;
};

} // namespace

bool DisplayAvailable() {
    return Named("QT_QPA_PLATFORM") || Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

std::string NoScreenReason() {
    if (!DisplayAvailable())
        return "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "--screenshot FILE renders it without one";
    const char* value = std::getenv("QT_QPA_PLATFORM");
    std::string platform = value ? value : "";
    // Qt allows options after a colon: "offscreen:opt" is compared as "offscreen". Without a
    // colon, find gives npos and the whole name stays.
    platform = platform.substr(0, platform.find(':'));
    if (platform == "offscreen" || platform == "minimal")
        return "there is no screen to show the window on (QT_QPA_PLATFORM is \"" + platform +
               "\"); --screenshot FILE renders it without one";
    return {};
}

int RunProjectWindow(const TProjectWindowRequest& request, std::string& error) {
    if (!request.Window) {
        error = "the module has no main window";
        return 1;
    }
    const bool screenshot = !request.ScreenshotFile.empty();
    TMessageFilter filter;
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) {
        if (!screenshot) {
            // Asked before the application is made, because QApplication ends the process when it
            // cannot open its platform.
            if (std::string why = NoScreenReason(); !why.empty()) {
                error = std::move(why);
                return 1;
            }
        } else if (!DisplayAvailable()) {
            // Must be set before QApplication is constructed, which is when Qt picks its platform.
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // QApplication keeps references to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "tallyra";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }

    int status = 0;
    {
        // The frame comes first because the dialogs and progress windows take it as parent: the
        // guards and services go before it does.
        THostFrame frame(*request.Window, request.IoModule, request.Save);
        frame.SetDocument(request.Document);
        frame.SetUserStore(request.UserStore);
        TQtDialogService dialogs(&frame);
        common::TDialogServiceGuard dialogGuard(dialogs);
        TQtProgressSink progress(&frame);
        common::TProgressSinkGuard progressGuard(progress);
        TQtRunnersScope runners;
        if (screenshot) {
            if (!frame.SaveScreenshot(request.ScreenshotFile)) {
                error = "cannot write the screenshot " + request.ScreenshotFile;
                status = 1;
            }
        } else {
            frame.show();
            QApplication::exec();
        }
    }
    return status;
}

} // namespace qtui
