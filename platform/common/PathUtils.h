#pragma once
// The application folder and the path macros "$APPDIR" and "$AppDir".
#include <string>

namespace common {

// The application folder: $TALLYRA_APPDIR when set, else the folder of the running executable.
// No trailing '/'.
std::string AppFolder();
// Expands "$APPDIR" and "$AppDir" (each occurrence) to AppFolder() and turns '\' into '/'.
std::string ParsePath(const std::string& path);

} // namespace common
