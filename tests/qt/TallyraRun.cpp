#include "TallyraRun.h"

#include "rtl/FileIO.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace qttest {

TallyraResult RunTallyra(const std::string& folder, const std::string& args, const std::string& env) {
    const std::string errFile = folder + "/.tallyra-stderr";
    const std::string command = "cd '" + folder + "' && env -u TALLYRA_APPDIR " + env + " HOME='" + folder +
                                "/home' XDG_CONFIG_HOME='" + folder + "/config' '" +
                                std::string(QUANTOR_BIN_DIR) + "/tallyra' " + args + " 2>'" + errFile + "'";
    TallyraResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.Out.append(buffer, n);
    const int status = pclose(pipe);
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Err = rtl::ReadFileBytes(errFile);
    std::filesystem::remove(errFile);
    return r;
}

} // namespace qttest
