#pragma once
// The undo state of a data module in one assertion: whether undo and redo are offered and
// the captions they would perform.
#include "iodata/IoModule.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

struct UndoState {
    bool CanUndo = false;
    std::string UndoCaption;
    bool CanRedo = false;
    std::string RedoCaption;
};

inline ::testing::AssertionResult UndoStateIs(const iodata::TIoModule& module, const UndoState& want) {
    const UndoState got{module.CanUndo(), module.UndoCaption(), module.CanRedo(), module.RedoCaption()};
    if (got.CanUndo == want.CanUndo && got.UndoCaption == want.UndoCaption && got.CanRedo == want.CanRedo &&
        got.RedoCaption == want.RedoCaption)
        return ::testing::AssertionSuccess();
    auto show = [](const UndoState& s) {
        return std::string("undo ") + (s.CanUndo ? "yes" : "no") + " \"" + s.UndoCaption + "\", redo " +
               (s.CanRedo ? "yes" : "no") + " \"" + s.RedoCaption + "\"";
    };
    return ::testing::AssertionFailure() << "got " << show(got) << "; want " << show(want);
}

} // namespace testsupport
