#pragma once
// A working folder for running the built tallyra as a user does: its own home, configuration
// and temporary folders beside it, the application folder the build's.
#include <gtest/gtest.h>

#include <string>

#include "support/ShellRun.h"
#include "support/TempDir.h"

namespace hosttest {

using RunResult = testsupport::TShellResult;

// "work" in a temporary folder that also holds the user's home ("home"), configuration folder
// ("config") and temporary folder ("tmp"); made in SetUp. Nothing of the user's own data
// folders or application folder reaches a run.
class TTallyraFolder : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs "tallyra ARGS" in the working folder.
    RunResult Run(const std::string& args);
    // The path of the file of that name in the working folder.
    std::string Work(const std::string& name) const { return work + "/" + name; }

    testsupport::TempDir dir;
    std::string work = dir.File("work");
    std::string tmp = dir.File("tmp");
};

} // namespace hosttest
