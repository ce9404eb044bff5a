/*
 * Checks the painting and keyboard basics that controls rely on. The recording canvas stores each
 * operation, so the tests can ask afterwards for the colour of a pixel or for the lines and texts
 * drawn. The keyboard tests turn key and modifier pairs into shortcuts and texts and back again,
 * and check which modifiers the application object remembers.
 */
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/Keyboard.h"

#include <gtest/gtest.h>

using namespace vcl;

TEST(Canvas, RecordingCanvasAnswersWhatWasPainted) {
    TRecordingCanvas c;
    c.Brush.Color = clRed;
    c.FillRect(Rect(0, 0, 10, 10));
    c.Brush.Color = clBlue;
    // Overlaps the red area in its lower right quarter; where operations overlap, the later one
    // decides the pixel.
    c.FillRect(Rect(5, 5, 10, 10));
    c.SetPixel(0, 0, RGB(101, 147, 207));
    c.Brush.Style = TBrushStyle::bsClear;
    c.Rectangle(Rect(0, 0, 10, 10)); // outline only: no fill
    EXPECT_EQ(c.PixelAt(0, 0), RGB(101, 147, 207));
    EXPECT_EQ(c.PixelAt(2, 2), clRed);
    EXPECT_EQ(c.PixelAt(7, 7), clBlue);
    EXPECT_EQ(c.PixelAt(10, 10), clNone) << "right and bottom edges are outside";

    c.Pen.Mode = TPenMode::pmXor;
    c.MoveTo(1, 1);
    c.LineTo(1, 8);
    c.InvertRect(Rect(0, 3, 10, 8));
    const auto lines = c.OpsOf(TRecordingCanvas::TOpKind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].PenMode, TPenMode::pmXor);
    EXPECT_EQ(c.OpsOf(TRecordingCanvas::TOpKind::Invert).size(), 1u);

    c.Font.SetHeight(-12);
    // At a font height of 12 the circled digit counts as a wide character of 12 px and the dot as
    // a narrow one of 6 px.
    EXPECT_EQ(c.TextExtent("①."), (TPoint{12 + 6, 12}));
    c.TextOut(10, 4, "③");
    EXPECT_EQ(c.Texts(), (std::vector<std::string>{"③"}));
}

TEST(Canvas, PaintToDrawsOnTheRenderersCanvas) {
    TPaintBox box;
    box.SetBounds(0, 0, 20, 10);
    // The handler paints on box.Canvas() and knows nothing of the renderer. During PaintTo that
    // call has to lead to the renderer's canvas, or the painting would end up in the control's
    // own.
    box.OnPaint.Set([&](TComponent*) {
        box.Canvas().Brush.Color = clInfoBk;
        box.Canvas().FillRect(box.ClientRect());
    });
    TRecordingCanvas renderer;
    box.PaintTo(renderer);
    EXPECT_EQ(renderer.PixelAt(19, 9), clInfoBk);
    // The cast to a reference throws if the control's canvas is of another class, so the check
    // cannot pass by accident.
    auto& own = dynamic_cast<TRecordingCanvas&>(box.Canvas());
    EXPECT_TRUE(own.Ops.empty()) << "the control's own canvas was not used";
}

TEST(Keyboard, ShortCutsMatchTheShiftByteAndTheirTexts) {
    struct TCase {
        TKey Key;
        TShiftState Shift;
        const char* Text;
    };
    // Each entry is run in both directions. The texts have a fixed modifier order, Shift before
    // Ctrl, whatever the order of the flags.
    const TCase cases[] = {
        {'B', ssCtrl, "Ctrl+B"},
        {VK_F5, 0, "F5"},
        {VK_INSERT, 0, "Ins"},
        {VK_INSERT, ssCtrl, "Ctrl+Ins"},
        {'3', ssCtrl | ssShift, "Shift+Ctrl+3"},
        {'C', ssAlt, "Alt+C"},
        {VK_DELETE, ssCtrl, "Ctrl+Del"},
        {VK_ESCAPE, 0, "Esc"},
    };
    for (const auto& c : cases) {
        const TShortCut sc = ShortCut(c.Key, c.Shift);
        EXPECT_EQ(ShortCutToText(sc), c.Text);
        EXPECT_EQ(TextToShortCut(c.Text), sc) << c.Text;
        EXPECT_EQ(ShortCutKey(sc), c.Key);
        EXPECT_EQ(ShortCutShift(sc), c.Shift);
    }
    // The long key name is understood on reading, although writing yields the short "Ins".
    EXPECT_EQ(TextToShortCut("Ctrl+Insert"), ShortCut(VK_INSERT, ssCtrl));
    EXPECT_EQ(TextToShortCut("Hyper+Q"), scNone);
    EXPECT_EQ(TextToShortCut(""), scNone);
    // Mouse bits in a shift state do not leak into a shortcut.
    EXPECT_EQ(ShortCut('Q', ssCtrl | ssLeft), ShortCut('Q', ssCtrl));
}

TEST(Keyboard, ApplicationKeepsTheModifierState) {
    Application->SetKeyboardState(ssCtrl | ssLeft);
    EXPECT_TRUE(Application->KeyDown(VK_CONTROL));
    EXPECT_FALSE(Application->KeyDown(VK_SHIFT));
    // The mouse button bit passed in above is dropped, and only the modifiers are kept.
    EXPECT_EQ(Application->KeyboardState(), ssCtrl);
    // Application is shared by all tests in the program, so the state is put back for those that
    // follow.
    Application->SetKeyboardState(0);
}
