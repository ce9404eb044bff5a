#pragma once
// The module as the host loads it, on a project the built tallyra made, its window in the
// host's frame: the set-up the Qt tests of the whole window share.
#include "frame/AppOption.h"
#include "iodata/IoModule.h"
#include "qt/HostFrame.h"
#include "rtl/IniFile.h"
#include "support/HostHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qttest {

class THostWindowTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Runs "tallyra ARGS" in the test's folder and opens the project file it made there
    // (Project, relative to the folder); the module is loaded.
    void MakeProject(const std::string& Args, const std::string& Project);
    // The module on the project as a host opens it, its window in the frame (not shown yet).
    void OpenWindow(qtui::THostFrame::TSaveHandler save = {});

    testsupport::TempDir dir;
    iodata::TIoModule io;
    testsupport::HostHarness harness;
    rtl::TMemIniFile projectStore, userStore;
    quantor::TProjectOptions projectOptions{&projectStore};
    quantor::TUserOptions userOptions{&userStore};
    bool opened = false;
    std::unique_ptr<qtui::THostFrame> frame;
};

} // namespace qttest
