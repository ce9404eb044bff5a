#pragma once
// The window of an open project: the host frame around the module's main window, in a Qt
// event loop. The interface needs no Qt header, so that the command line reaches it without
// Qt's.
#include <functional>
#include <string>

namespace iodata {
class TIoModule;
}
namespace rtl {
class TMemIniFile;
}
namespace suite {
class TProjectDocument;
}
namespace vcl {
class TForm;
}

namespace qtui {

struct TProjectWindowRequest {
    vcl::TForm* Window = nullptr;                 // the module's main window (required)
    iodata::TIoModule* IoModule = nullptr;        // the undo history and the title's file name
    std::function<bool(std::string& error)> Save; // the project's save
    suite::TProjectDocument* Document = nullptr;  // carries the host keys to the module
    rtl::TMemIniFile* UserStore = nullptr;        // the user's options: the column widths
    std::string ScreenshotFile;                   // set: render the window to this PNG, then return
};

// Whether a window can be shown: QT_QPA_PLATFORM names a platform, or DISPLAY or
// WAYLAND_DISPLAY names a display.
bool DisplayAvailable();
// Why the window cannot be shown on a screen (no display, or a Qt platform without a screen
// such as "offscreen"); empty when it can.
std::string NoScreenReason();

// Shows the frame and runs the event loop until the window is closed; with ScreenshotFile,
// renders the window to that file instead and returns. Creates the application unless one
// exists (a screenshot without a display is made on the offscreen platform), and installs the
// Qt dialogs, progress dialogs and modal runners for the run.
//
// Errors: answers 1 with `error` set when there is no window, no display for an interactive
// run, or the screenshot cannot be written; otherwise 0.
int RunProjectWindow(const TProjectWindowRequest& request, std::string& error);

} // namespace qtui
