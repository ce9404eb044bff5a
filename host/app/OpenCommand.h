#pragma once
// tallyra open PROJECT [--screenshot FILE]: the project in the window, the module's main
// window inside the host's frame (project menu with save and close, undo and redo). With
// --screenshot the window is rendered to a PNG file (without a display on the offscreen
// platform) and the command ends.
//
// Answers 0 when the window was closed (the project saved) or the screenshot written, 1 when
// the project cannot be opened, there is no display, or this build has no window (built
// without Qt 6), 2 for wrong arguments. Errors go to standard error as "tallyra open: ...".
#include "app/Commands.h"

namespace host {

int RunOpen(const TArgs& Args);

} // namespace host
