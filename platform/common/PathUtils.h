#pragma once
// The application folder and the path macros "$APPDIR" and "$AppDir".
#include <string>

namespace common {

// The application folder: $TALLYRA_APPDIR when set, else the folder of the running executable.
// No trailing '/'.
std::string AppFolder();
// Expands "$APPDIR" and "$AppDir" (each occurrence) to AppFolder() and turns '\' into '/'.
std::string ParsePath(const std::string& path);
// The user's data folder of the suite (written by the user's programs, unlike the application
// folder): $TALLYRA_DATADIR when set, else $XDG_DATA_HOME/tallyra, else ~/.local/share/tallyra
// ("/tmp/tallyra" without a home). Only absolute settings count. No trailing '/'.
std::string UserDataFolder();
// The user's config folder of the suite: "$XDG_CONFIG_HOME/tallyra", else "~/.config/tallyra";
// empty when neither is known. No trailing '/'.
std::string UserConfigFolder();

} // namespace common
