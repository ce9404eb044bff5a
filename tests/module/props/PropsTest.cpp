// The strong properties of the bill editor, each over every action of the table and in both
// layouts:
//   Undo   undo returns file, data tree and both grids to the image before the action, redo
//          to the image after it;
//   Calc   what the action's own recalculation left equals a full recalculation of the bill;
//   Fault  with write N of the action failing (once, and from N on), the action reports the
//          failure in a message, leaves no undo step, and the data tree equals the file.
// QUANTOR_PROPS_FULL=1 runs the fault loop over every write; by default it fails the first
// and the last (the commit's) write of each action.
#include "PropsFixture.h"

#include "frame/InstBQ.h"
#include "support/UndoState.h"
#include "tree/BQTreeMan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

namespace propstest {

namespace {

// Cases that fail only because of faults being mended elsewhere; each names why. Remove the
// entries as the mends land (QUANTOR_PROPS_KNOWN=1 runs the listed cases instead of skipping).
// Layout "classic", "twogrid" or "both"; check "undo", "calc" or "fault".
struct TKnownFault {
    const char* Action;
    const char* Layout;
    const char* Check;
    const char* Reason;
};
const std::vector<TKnownFault> kKnownFaults = {};

const TKnownFault* KnownFault(const std::string& action, TLayout layout, const std::string& check) {
    for (const TKnownFault& f : kKnownFaults)
        if (action == f.Action && check == f.Check &&
            (std::string(f.Layout) == "both" || std::string(LayoutName(layout)) == f.Layout))
            return &f;
    return nullptr;
}

using TParam = std::tuple<std::string, TLayout>;

std::vector<std::string> ActionNames() {
    std::vector<std::string> names;
    for (const TAction& a : Actions())
        names.push_back(a.Name);
    return names;
}

std::string ParamName(const ::testing::TestParamInfo<TParam>& info) {
    return std::get<0>(info.param) + (std::get<1>(info.param) == TLayout::Classic ? "_Classic" : "_TwoGrid");
}

class Props : public ::testing::TestWithParam<TParam> {
protected:
    const TAction& Action() const { return ActionNamed(std::get<0>(GetParam())); }
    TLayout Layout() const { return std::get<1>(GetParam()); }
    bool SkipKnown(const char* check) {
        if (std::getenv("QUANTOR_PROPS_KNOWN")) return false;
        if (const TKnownFault* f = KnownFault(Action().Name, Layout(), check)) {
            skipped_ = f->Reason;
            return true;
        }
        return false;
    }
    // A builder opened in the layout, the action's start prepared.
    std::unique_ptr<TBillBuilder> Start() {
        auto b = std::make_unique<TBillBuilder>(Action().Bill);
        b->Open(Layout() == TLayout::TwoGrid);
        if (::testing::Test::HasFatalFailure()) return nullptr;
        if (Action().Prepare && !Action().Prepare(*b)) {
            ADD_FAILURE() << Action().Name << ": the action's start could not be reached";
            return nullptr;
        }
        b->CheckGrids("prepared");
        return b;
    }
    std::string skipped_;
};

class Undo : public Props {};
class Calc : public Props {};
class Fault : public Props {};

// ---- undo and redo against the images

TEST_P(Undo, UndoRestoresTheImageBeforeAndRedoTheImageAfter) {
    if (SkipKnown("undo")) GTEST_SKIP() << skipped_;
    auto b = Start();
    ASSERT_NE(b, nullptr);
    iodata::TIoModule& io = b->Io();
    const testsupport::UndoState start{io.CanUndo(), io.UndoCaption(), io.CanRedo(), io.RedoCaption()};
    const TBillImage before = Image(*b);
    ASSERT_TRUE(Action().Run(*b)) << "the action could not be done";
    b->CheckGrids("after the action");
    const TBillImage after = Image(*b);
    if (!Action().Step) {
        EXPECT_TRUE(testsupport::UndoStateIs(io, start)) << "the action left an undo step";
        ExpectSameImage(before, after, "an action without a step", false);
        return;
    }
    const std::string caption = io.UndoCaption();
    ASSERT_TRUE(testsupport::UndoStateIs(io, {true, caption, false, ""}));
    ASSERT_NE(caption, start.UndoCaption) << "the action left no undo step";
    EXPECT_NE(before.File, after.File) << "the step changed nothing in the file";

    ASSERT_TRUE(io.Undo()) << io.LastError();
    b->CheckGrids("undo");
    ExpectSameImage(before, Image(*b), "after undo");
    EXPECT_TRUE(testsupport::UndoStateIs(io, {start.CanUndo, start.UndoCaption, true, caption}));

    ASSERT_TRUE(io.Redo()) << io.LastError();
    b->CheckGrids("redo");
    ExpectSameImage(after, Image(*b), "after redo");
    EXPECT_TRUE(testsupport::UndoStateIs(io, {true, caption, false, ""}));
}

// ---- incremental recalculation against a full one

TEST_P(Calc, IncrementalRecalculationEqualsAFullOne) {
    if (SkipKnown("calc")) GTEST_SKIP() << skipped_;
    auto b = Start();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(Action().Run(*b)) << "the action could not be done";
    const TFigures incremental = Figures(*b);
    ASSERT_TRUE(b->Man().CalcAll(false, false, false, false));
    const TFigures full = Figures(*b);
    ExpectSameLines(full.Items, incremental.Items, "figures of the items", "incremental against full");
    ExpectSameLines(full.Cells, incremental.Cells, "figure cells", "incremental against full");
}

// ---- the fault loop

// Writes of the action when nothing fails.
int WritesOf(Props& p, const std::function<std::unique_ptr<TBillBuilder>()>& start, const TAction& action) {
    (void)p;
    auto b = start();
    if (!b) return -1;
    b->Vfs().Reset();
    if (!action.Run(*b)) {
        ADD_FAILURE() << "the action could not be done";
        return -1;
    }
    return b->Vfs().Writes();
}

std::vector<int> FaultPoints(int writes) {
    std::set<int> points;
    if (std::getenv("QUANTOR_PROPS_FULL")) {
        for (int n = 1; n <= writes; ++n)
            points.insert(n);
    } else if (writes > 0) {
        points = {1, writes};
    }
    return {points.begin(), points.end()};
}

TEST_P(Fault, AFailedWriteIsReportedLeavesNoStepAndMemoryEqualsTheFile) {
    if (SkipKnown("fault")) GTEST_SKIP() << skipped_;
    const int writes = WritesOf(
        *this, [this] { return Start(); }, Action());
    ASSERT_GE(writes, 0);
    if (Action().Step) {
        EXPECT_GT(writes, 0) << "an action with an undo step wrote nothing";
    }
    for (int n : FaultPoints(writes)) {
        for (bool sticky : {false, true}) {
            const std::string where = "write " + std::to_string(n) + " of " + std::to_string(writes) +
                                      (sticky ? " failing from then on" : " failing once");
            SCOPED_TRACE(where);
            auto b = Start();
            ASSERT_NE(b, nullptr);
            iodata::TIoModule& io = b->Io();
            const testsupport::UndoState start{io.CanUndo(), io.UndoCaption(), io.CanRedo(),
                                               io.RedoCaption()};
            const std::vector<std::string> fileBefore = FileImage(io);
            b->Dialogs().Clear();
            b->Vfs().Reset();
            b->Vfs().FailWrite(n, sticky);
            Action().Run(*b);
            const int failures = b->Vfs().Failures();
            b->Vfs().Reset();
            if (failures == 0) continue; // this run wrote less
            b->CheckGrids(where);
            ExpectSameLines(FreshTreeImage(b->Items()), TreeImage(*b->Module().GetMemTree()),
                            "data tree against the file", where);
            const bool stepped = io.UndoCaption() != start.UndoCaption || io.CanUndo() != start.CanUndo;
            if (stepped) {
                // The write failed after the step was committed: the action went through whole.
                EXPECT_TRUE(b->Dialogs().Texts(common::TMsgKind::Error).empty());
                continue;
            }
            EXPECT_FALSE(b->Dialogs().Texts(common::TMsgKind::Error).empty())
                << "the failure was not reported";
            ExpectSameLines(fileBefore, FileImage(io), "file against the file before", where);
            EXPECT_TRUE(testsupport::UndoStateIs(io, start));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, Undo,
                         ::testing::Combine(::testing::ValuesIn(ActionNames()),
                                            ::testing::Values(TLayout::Classic, TLayout::TwoGrid)),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(Actions, Calc,
                         ::testing::Combine(::testing::ValuesIn(ActionNames()),
                                            ::testing::Values(TLayout::Classic, TLayout::TwoGrid)),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(Actions, Fault,
                         ::testing::Combine(::testing::ValuesIn(ActionNames()),
                                            ::testing::Values(TLayout::Classic, TLayout::TwoGrid)),
                         ParamName);

} // namespace

} // namespace propstest
