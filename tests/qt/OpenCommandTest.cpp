// tallyra open, run as the built program: the screenshot of a new project's window without a
// display, and the refusals (no display, no project, wrong arguments).
#include "TallyraRun.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

// No display and no Qt platform named: what a terminal session or a build machine has.
constexpr const char* NoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";

class OpenCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        const qttest::TallyraResult made = qttest::RunTallyra(dir.Path(), "new sample.qdb");
        ASSERT_EQ(made.ExitCode, 0) << made.Err;
    }
    testsupport::TempDir dir;
};

TEST_F(OpenCommandTest, ScreenshotWithoutADisplayWritesTheWindow) {
    const qttest::TallyraResult r =
        qttest::RunTallyra(dir.Path(), "open sample.qdb --screenshot shots/window.png", NoDisplay);
    // A folder that does not exist cannot take the file.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("cannot write the screenshot"), std::string::npos) << r.Err;

    const qttest::TallyraResult ok =
        qttest::RunTallyra(dir.Path(), "open sample.qdb --screenshot window.png", NoDisplay);
    ASSERT_EQ(ok.ExitCode, 0) << ok.Err;
    EXPECT_EQ(ok.Err, "");
    const QImage image(QString::fromStdString(dir.File("window.png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 1000);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 16u) << "the window looks blank";
}

TEST_F(OpenCommandTest, RefusalsSayWhyWithTheirExitStatus) {
    struct Case {
        const char* Args;
        const char* Env;
        int Status;
        const char* Says; // on standard error, or standard output for help
    };
    const Case cases[] = {
        {"open sample.qdb", NoDisplay, 1, "no display"},
        // A platform without a screen would show the window nowhere and wait for ever.
        {"open sample.qdb", "QT_QPA_PLATFORM=offscreen", 1,
         "there is no screen to show the window on (QT_QPA_PLATFORM is \"offscreen\")"},
        {"open missing.qdb --screenshot x.png", NoDisplay, 1, "no such project file"},
        {"open", "", 2, "no PROJECT given"},
        {"open a.qdb b.qdb", "", 2, "more than one PROJECT"},
        {"open sample.qdb --screenshot", "", 2, "--screenshot needs a FILE"},
        {"open sample.qdb --screenshot=", "", 2, "--screenshot needs a FILE"},
        {"open sample.qdb --fast", "", 2, "unknown option"},
        {"open --help", "", 0, "Usage: tallyra open PROJECT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        const qttest::TallyraResult r = qttest::RunTallyra(dir.Path(), c.Args, c.Env);
        EXPECT_EQ(r.ExitCode, c.Status);
        const std::string& text = c.Status == 0 ? r.Out : r.Err;
        EXPECT_NE(text.find(c.Says), std::string::npos) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.png")));
}

// The window is a writer: while a run holds the project (its lock file, flock'ed), the window
// is refused at once and told who holds it.
TEST_F(OpenCommandTest, AProjectAnotherWriterHoldsIsRefused) {
    const std::string lockFile = dir.File("sample.qdb.lock");
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const std::string record = "pid=4711\ncommand=tallyra run sample.qdb edits.tqs\n";
    ASSERT_EQ(::write(fd, record.data(), record.size()), static_cast<ssize_t>(record.size()));
    const qttest::TallyraResult r =
        qttest::RunTallyra(dir.Path(), "open sample.qdb --screenshot window.png", NoDisplay);
    ::close(fd);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("is being changed by pid 4711 (tallyra run sample.qdb edits.tqs)"),
              std::string::npos)
        << r.Err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("window.png")));
}

} // namespace
