// The 材设处理 popup frame: where it shows, what it asks of the hosted editor before showing and
// before closing, the close button and moving the frame by its caption strip.
#include "ui/PopupCSCLFrm.h"

#include "suite/ResUsageModule.h"
#include "vcl/ActnList.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Keyboard.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using quantor::TPopupCSCLForm;

// Stands in for the hosted editor: it counts the calls to PrepareShow and refuses to close unless
// a test sets mayClose.
class TFakeEditor : public suite::TResUsageView {
public:
    void PrepareShow() override { ++prepared; }
    bool MayClose() override { return mayClose; }
    int prepared = 0;
    bool mayClose = false;
};

class PopupCSCLFormTest : public ::testing::Test {
protected:
    // Runs ShowAt; Inside acts on the frame while it is shown modally.
    void ShowAt(std::function<void(vcl::TForm&)> Inside) {
        // The runner acts as the user during the modal run and must be alive when ShowAt is
        // called. Visibility and bounds are copied here because the frame is hidden again once
        // ShowAt returns.
        vcl::TModalRunnerScope runner([&](vcl::TForm& f) {
            shownVisible = f.Visible();
            shownBounds = {f.Left(), f.Top(), f.Left() + f.Width(), f.Top() + f.Height()};
            if (Inside) Inside(f);
        });
        // The cell is given by its edges, so it is 80 wide and 20 high.
        form.ShowAt("材设处理", {300, 200, 380, 220});
    }
    TPopupCSCLForm form;
    bool shownVisible = false;
    vcl::TRect shownBounds;
};

TEST_F(PopupCSCLFormTest, ShowsCaptionlessBelowTheCellWithTheEditorPrepared) {
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.BorderStyle(), vcl::bsNone);
    EXPECT_EQ(form.FormStyle(), vcl::fsStayOnTop);
    EXPECT_TRUE(form.KeyPreview());
    EXPECT_EQ(form.sbClose->Hint(), "退出");
    auto editor = std::make_unique<TFakeEditor>();
    // HostEditor takes over the ownership, so this plain pointer is kept to look at the editor
    // afterwards; it relies on the form keeping the editor alive.
    TFakeEditor* e = editor.get();
    form.HostEditor(std::move(editor));
    EXPECT_EQ(e->Parent(), form.Panel1);
    EXPECT_EQ(e->Align(), vcl::alClient);

    // -1 tells a callback that did not run from one that ran before the editor was prepared, which
    // would give 0.
    int preparedWhenShown = -1;
    ShowAt([&](vcl::TForm&) { preparedWhenShown = e->prepared; });
    EXPECT_TRUE(shownVisible);
    EXPECT_EQ(preparedWhenShown, 1) << "the editor prepares itself before the frame shows";
    // The frame starts at the cell's left and top, 300 and 200, and takes its own width and
    // height, not those of the cell.
    EXPECT_EQ(shownBounds, (vcl::TRect{300, 200, 300 + TPopupCSCLForm::PopupWidth, 200 + 130}));
    EXPECT_EQ(form.CellRect(), (vcl::TRect{300, 200, 380, 220}));
    EXPECT_EQ(form.Caption(), "材设处理");
    EXPECT_EQ(form.stCaption->Caption(), "材设处理");
    EXPECT_EQ(form.stCaption->Hint(), "材设处理");
    EXPECT_FALSE(form.Visible()) << "closed after the modal run";
}

// Enter asks the hosted editor and closes freely when there is none. Escape closes even though the
// editor refuses, and an ordinary key leaves the frame open.
TEST_F(PopupCSCLFormTest, EnterClosesOnlyWhenTheEditorAgreesEscAlways) {
    struct Case {
        bool hosted;
        bool mayClose;
        vcl::TKey key;
        bool closes;
    } cases[] = {
        {false, false, vcl::VK_RETURN, true}, {true, false, vcl::VK_RETURN, false},
        {true, true, vcl::VK_RETURN, true},   {true, false, vcl::VK_ESCAPE, true},
        {false, false, 'A', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.hosted ? " hosted" : "") + (c.mayClose ? " may close" : ""));
        // A frame of its own for each case, so an editor hosted in one row cannot answer in the
        // next.
        TPopupCSCLForm popup;
        if (c.hosted) {
            auto editor = std::make_unique<TFakeEditor>();
            editor->mayClose = c.mayClose;
            popup.HostEditor(std::move(editor));
        }
        // Shown without a modal run, so the key can be sent and the result read in plain sequence.
        popup.Show();
        popup.PressKey(c.key);
        EXPECT_EQ(!popup.Visible(), c.closes);
    }
}

TEST_F(PopupCSCLFormTest, TheCloseButtonClosesAndTheCaptionStripDragsTheFrame) {
    form.SetBounds(100, 100, TPopupCSCLForm::PopupWidth, TPopupCSCLForm::PopupHeight);
    form.Show();
    // Dragging from (10, 5) to (40, 25) moves the frame by (30, 20); without the left button or
    // from a point on the strip's edge it stays.
    form.stCaption->MouseDown(vcl::mbLeft, vcl::ssLeft, 10, 5);
    form.stCaption->MouseMove(vcl::ssLeft, 40, 25);
    EXPECT_EQ(form.Left(), 130);
    EXPECT_EQ(form.Top(), 120);
    // No release was sent after the first drag, so it is the missing left button in the shift
    // state that keeps the frame still.
    form.stCaption->MouseMove(0, 90, 90);
    EXPECT_EQ(form.Left(), 130);
    // x = 0 is the strip's edge. This press also has to end the earlier grab at (10, 5), or the
    // next move would shift the frame.
    form.stCaption->MouseDown(vcl::mbLeft, vcl::ssLeft, 0, 5);
    form.stCaption->MouseMove(vcl::ssLeft, 40, 25);
    EXPECT_EQ(form.Left(), 130);

    // The frame is still open after the drags, so it is the click that hides it.
    form.sbClose->Click();
    EXPECT_FALSE(form.Visible());
}

} // namespace
