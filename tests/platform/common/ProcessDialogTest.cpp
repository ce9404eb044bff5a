/*
 * Drives a progress dialog and checks what it reports to the sink installed by a guard: either the
 * events a recording sink collects or the text a terminal sink writes into a string stream. A
 * dialog picks up its sink when it is shown, so sink and guard must exist before Show. They are
 * also declared before the dialog, which lets a dialog destroyed while shown still report its
 * close. One test skips the dialog and asks the terminal sink for a bar line directly.
 */
#include "common/ProcessDialog.h"
#include "common/RecordingProgressSink.h"
#include "common/TerminalProgressSink.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace common;

TEST(ProcessDialog, SinkSeesShowUpdatesAndCloseOnlyWhileShown) {
    TRecordingProgressSink sink;
    TProgressSinkGuard guard(sink);
    TProcessDialog d;
    d.SetStayOnTop(true);
    d.SetTitle("全部重算...");
    d.SetInfo("正在计算...");
    d.SetMax(4);
    d.SetPosition(0);
    EXPECT_TRUE(sink.Events().empty()); // nothing drawn before Show
    d.Show();
    d.Show(); // already shown: nothing
    for (int i = 1; i <= 4; ++i)
        d.StepBy();
    d.SetPosition(4); // unchanged: no update
    d.Close();
    d.Close();
    d.SetPosition(1); // closed: not drawn

    // Fatal, because front() and back() below need recorded events.
    ASSERT_EQ(sink.Count(TProgressEventKind::Show), 1);
    EXPECT_EQ(sink.Count(TProgressEventKind::Update), 4);
    EXPECT_EQ(sink.Count(TProgressEventKind::Close), 1);
    const TProgressState& shown = sink.Events().front().State;
    EXPECT_EQ(shown.Title, "全部重算...");
    EXPECT_EQ(shown.Info, "正在计算...");
    EXPECT_EQ(shown.Max, 4);
    EXPECT_TRUE(shown.StayOnTop);
    EXPECT_TRUE(shown.Visible);
    // Five values: the 0 carried by Show, then one for each of the four updates.
    EXPECT_EQ(sink.Positions(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(sink.Events().back().State.Visible);
}

TEST(ProcessDialog, PositionIsHeldWithinTheMaximum) {
    TRecordingProgressSink sink;
    TProgressSinkGuard guard(sink);
    TProcessDialog d;
    d.SetMax(3);
    d.SetPosition(5);
    EXPECT_EQ(d.Position(), 3);
    d.SetPosition(-2);
    EXPECT_EQ(d.Position(), 0);
    d.SetPosition(3);
    d.SetMax(2); // shrinking pulls the position down
    EXPECT_EQ(d.Position(), 2);
    // 2 + 10 would be 12; stepping obeys the same limit as setting.
    d.StepBy(10);
    EXPECT_EQ(d.Position(), 2);
    d.SetMax(-1);
    EXPECT_EQ(d.Max(), 0);
    EXPECT_EQ(d.Position(), 0);
}

TEST(ProcessDialog, CancelRequestedThroughTheSinkStopsLongWork) {
    TRecordingProgressSink sink;
    // Steps i = 0, 1 and 2 bring the position to 3; the check at i = 3 then breaks out, so done is
    // 3.
    sink.CancelAtPosition = 3;
    TProgressSinkGuard guard(sink);
    TProcessDialog d;
    d.SetMax(10);
    d.Show();
    int done = 0;
    for (int i = 0; i < 10; ++i) {
        if (d.CheckCancel()) break;
        ++done;
        d.StepBy();
    }
    EXPECT_EQ(done, 3);
    EXPECT_TRUE(d.Cancelled());
    d.Close();
    // With the trigger off, the checks after the second Show depend only on the dialog having
    // dropped its own flag.
    sink.CancelAtPosition = -1;
    d.SetPosition(0);
    d.Show(); // a new showing starts without the old cancel
    EXPECT_FALSE(d.Cancelled());
    EXPECT_FALSE(d.CheckCancel());
    d.Cancel();
    EXPECT_TRUE(d.CheckCancel());
}

TEST(ProcessDialog, KeepsTheSinkItWasShownThroughAndClosesWhenDestroyed) {
    TRecordingProgressSink first, second;
    {
        TProgressSinkGuard g1(first);
        TProcessDialog d;
        d.Show();
        {
            TProgressSinkGuard g2(second);
            // The second guard is the innermost one here, yet the update must go to the sink that
            // was current at Show.
            d.SetPosition(7);
        }
    } // destroyed while shown
    EXPECT_TRUE(second.Events().empty());
    // Show, the update to 7, and the close sent by the destructor.
    ASSERT_EQ(first.Events().size(), 3u);
    EXPECT_EQ(first.Events()[1].State.Position, 7);
    EXPECT_EQ(first.Events()[2].Kind, TProgressEventKind::Close);
}

TEST(TerminalProgress, TtyRedrawsTheBarInPlaceOnlyWhenItChanges) {
    std::ostringstream out;
    TTerminalProgressSink sink(out, true, 10);
    TProgressSinkGuard guard(sink);
    TProcessDialog d;
    d.SetTitle("重提");
    d.SetMax(1000);
    d.Show();
    for (int i = 1; i <= 1000; ++i)
        d.SetPosition(i);
    d.Close();
    const std::string s = out.str();
    // One draw per percent step plus the first: 101 lines, never one per position.
    int draws = 0;
    // A draw starts with one carriage return, so counting them counts draws. With 1000 positions a
    // percent step is ten positions long.
    for (char c : s)
        draws += c == '\r';
    EXPECT_EQ(draws, 101);
    EXPECT_NE(s.find("\r重提 [#####-----] 50%\x1b[K"), std::string::npos);
    // Close adds only the line break; the full bar was already drawn at position 1000.
    EXPECT_EQ(s.substr(s.size() - std::string("\r重提 [##########] 100%\x1b[K\n").size()),
              "\r重提 [##########] 100%\x1b[K\n");
}

TEST(TerminalProgress, PlainOutputWritesOnlyOccasionalLines) {
    std::ostringstream out;
    TTerminalProgressSink sink(out, false);
    TProgressSinkGuard guard(sink);
    TProcessDialog d;
    d.SetTitle("全部重算...");
    d.SetInfo("正在计算...");
    d.SetMax(200);
    d.Show();
    for (int i = 1; i <= 200; ++i)
        d.SetPosition(i);
    d.Close();
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // A tenth of 200 is 20 positions, so lines[5] is the one written at position 100.
    ASSERT_EQ(lines.size(), 12u); // shown, ten tenths, done
    EXPECT_EQ(lines.front(), "全部重算... - 正在计算... (0%)");
    EXPECT_EQ(lines[5], "全部重算... - 正在计算...: 50%");
    EXPECT_EQ(lines.back(), "全部重算...: done");
}

TEST(TerminalProgress, BarLineWithZeroMaximum) {
    std::ostringstream out;
    TTerminalProgressSink sink(out, true, 4);
    TProgressState s;
    // A zero maximum must not be divided by; it reads as 0% with an empty bar.
    s.Max = 0;
    s.Position = 0;
    EXPECT_EQ(sink.BarLine(s), "[----] 0%");
}
