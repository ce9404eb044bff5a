#pragma once
// Running a program through the shell as a user would, for the tests that run the built tallyra.
#include <string>

namespace testsupport {

struct TShellResult {
    int exitCode = -1; // -1 when the command could not start or did not exit
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs Command through the shell, its standard error into ErrFile (read, then removed).
TShellResult RunShell(const std::string& command, const std::string& errFile);

} // namespace testsupport
