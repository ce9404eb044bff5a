/*
 * Takes a test from a project made by the command-line tool to the opened module in a frame;
 * MakeProject() has to come before OpenWindow().
 */
#include "QtHostWindow.h"

#include "TallyraRun.h"
#include "contract/IntfBQ.h"

namespace qttest {

void THostWindowTest::TearDown() {
    // The frame was built on the module's form and on io, so it goes before both.
    frame.reset();
    if (opened) harness.Module()->Close();
    harness.FreeModule();
    io.Close();
}

// A failed ASSERT leaves only this helper; the calling test runs on.
void THostWindowTest::MakeProject(const std::string& Args, const std::string& Project) {
    const TallyraResult made = RunTallyra(dir.Path(), Args);
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    ASSERT_TRUE(io.OpenProject(dir.File(Project))) << io.LastError();
    ASSERT_TRUE(harness.Loaded()) << harness.Error();
}

void THostWindowTest::OpenWindow(qtui::THostFrame::TSaveHandler save) {
    quantor::TIntfBQ* bq = harness.Module();
    bq->ProjectOptions = &projectOptions;
    bq->UserOptions = &userOptions;
    bq->SetIoModule(&io);
    bq->Initialize();
    ASSERT_TRUE(bq->Open());
    opened = true;
    ASSERT_NE(bq->Form, nullptr);
    frame = std::make_unique<qtui::THostFrame>(*bq->Form, &io, std::move(save));
}

} // namespace qttest
