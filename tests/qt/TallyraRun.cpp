/*
 * Builds one shell command that changes into the folder and starts the program there, then returns
 * its exit code and both output streams.
 */
#include "TallyraRun.h"

#include "support/ShellRun.h"

namespace qttest {

TallyraResult RunTallyra(const std::string& folder, const std::string& args, const std::string& env) {
    // The quoted paths stay whole, while env and args are left bare for the shell to split into
    // words.
    const testsupport::TShellResult r =
        testsupport::RunShell("cd '" + folder + "' && env -u TALLYRA_APPDIR " + env + " HOME='" + folder +
                                  "/home' XDG_CONFIG_HOME='" + folder + "/config' '" +
                                  std::string(QUANTOR_BIN_DIR) + "/tallyra' " + args,
                              folder + "/.tallyra-stderr");
    return {r.exitCode, r.out, r.err};
}

} // namespace qttest
