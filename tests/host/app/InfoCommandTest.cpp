/*
 * Runs the built tallyra through the shell and checks what its info command, its help and its
 * refusal of an unknown command print and return. RunTallyra builds the command line, collects the
 * output and decodes the exit status into a RunResult, which the tests compare. Environment
 * settings go in as a prefix of the command, so the test process keeps its own environment
 * unchanged.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/TempDir.h"

namespace {

struct RunResult {
    int exitCode = -1;
    std::string out; // stdout and stderr together
};

// Runs the built tallyra with the given arguments (and environment prefix).
RunResult RunTallyra(const std::string& args, const std::string& env = "") {
    // Single quotes keep a folder name with spaces as one shell word; 2>&1 sends both streams into
    // the pipe.
    const std::string command = env + " '" + std::string(QUANTOR_BIN_DIR) + "/tallyra' " + args + " 2>&1";
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        r.out += buffer;
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(InfoCommand, PrintsTheLoadedModulesIdentity) {
    for (const char* args : {"info", ""}) {
        const RunResult r = RunTallyra(args, "env -u TALLYRA_APPDIR");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out, "ID: 120\n"
                         "Caption: 分部分项模块\n"
                         "EntryName: GetInstMod\n"
                         "ModuleID: 120\n")
            << "args: '" << args << "'";
    }
}

TEST(InfoCommand, MissingLibraryIsAClearFailure) {
    testsupport::TempDir empty;
    const RunResult r = RunTallyra("info", "TALLYRA_APPDIR='" + empty.Path() + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("cannot load " + empty.Path() + "/libquantor.so"), std::string::npos) << r.out;
}

TEST(InfoCommand, HelpAndUnknownCommands) {
    const RunResult help = RunTallyra("--help");
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 matches a prefix and nothing later.
    EXPECT_EQ(help.out.rfind("Usage: tallyra", 0), 0u) << help.out;

    const RunResult unknown = RunTallyra("frobnicate");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.out.find("unknown command 'frobnicate'"), std::string::npos) << unknown.out;
}

} // namespace
