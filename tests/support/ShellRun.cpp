/*
 * Runs a command through popen, collecting standard output from the pipe and standard error from a
 * file.
 */
#include "ShellRun.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "rtl/FileIO.h"

namespace testsupport {

TShellResult RunShell(const std::string& command, const std::string& errFile) {
    TShellResult r;
    FILE* pipe = popen((command + " 2>'" + errFile + "'").c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit status, so it yields -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = rtl::ReadFileBytes(errFile);
    std::filesystem::remove(errFile);
    return r;
}

} // namespace testsupport
