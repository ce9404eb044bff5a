/*
 * Makes the folders of a test, then runs the program through a shell whose environment points into
 * them.
 */
#include "TallyraFolder.h"

#include <filesystem>

namespace hosttest {

void TTallyraFolder::SetUp() {
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(tmp);
}

// The arguments reach the shell unquoted, so a caller must quote a path with blanks.
RunResult TTallyraFolder::Run(const std::string& args) {
    return testsupport::RunShell(
        "cd '" + work + "' && env -u TALLYRA_APPDIR -u TALLYRA_DATADIR -u XDG_DATA_HOME HOME='" + dir.Path() +
            "/home' XDG_CONFIG_HOME='" + dir.Path() + "/config' TMPDIR='" + tmp + "' '" +
            std::string(QUANTOR_BIN_DIR) + "/tallyra' " + args,
        dir.File("stderr.txt"));
}

} // namespace hosttest
