/*
 * Runs gradient drawing and the panel against a canvas that records its operations, then compares
 * colours, fill rectangles and sizes. The gradient tests call DrawGradient on a canvas of their
 * own; the painting tests set panel properties, call Repaint and read the record from the panel's
 * canvas. Expected panel figures rest on the default size of 150 by 80, so a changed default also
 * breaks the strip counts and client rectangles. Gradient strips are one pixel thick along their
 * direction, which lets a number of fills stand for a length in pixels.
 */
#include "ui/KvPanel.h"

#include "vcl/ExtCtrls.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vcl;
using quantor::DrawGradient;
using quantor::TKvPanel;

namespace {

using TOp = TRecordingCanvas::TOp;

// Keeps only the rectangle fills, so other recorded operations don't disturb the strip counts.
std::vector<TOp> Fills(const TRecordingCanvas& c) {
    return c.OpsOf(TRecordingCanvas::TOpKind::FillRect);
}

struct TRgb {
    int R, G, B;
};

} // namespace

// Here h is n div 2, and strip i moves i / (n - 1) of the way along its segment, with strip h set
// to mid itself. For 0 to 200 in ten strips, g = 75 and far = 150: strip 3 is 3 * 150 div 9 = 50,
// strip 5 is 75, and strip 6 is -50 + 6 * 250 div 9 = 116. Falling from 255 to 0 in four strips, g
// is -95, not -96, so the middle is 160.
TEST(KvGradient, ChannelsRunInTwoSegments) {
    // Worked by hand from the rule: g = (X2 - X1) * 15 div 40, mid = X1 + g, far = X1 + n * g div h;
    // strips below the middle run from X1 towards far, above it from 2 * mid - X2 to X2.
    struct {
        const char* Name;
        TColor From, To;
        // One colour per strip; the length of the list also sets the length of the rectangle.
        std::vector<TRgb> Want;
    } const cases[] = {
        {"rising channels, even count",
         RGB(0, 0, 0),
         RGB(200, 100, 40),
         {{0, 0, 0},
          {16, 8, 3},
          {33, 16, 6},
          {50, 24, 10},
          {66, 32, 13},
          {75, 37, 15},
          {116, 58, 23},
          {144, 72, 28},
          {172, 86, 34},
          {200, 100, 40}}},
        {"falling channel truncates towards zero",
         RGB(255, 0, 10),
         RGB(0, 0, 10 + 40),
         {{255, 0, 10}, {192, 0, 20}, {160, 0, 25}, {0, 0, 50}}},
        {"odd count: the middle strip is n div 2, the last the end colour",
         RGB(0, 0, 0),
         RGB(80, 0, 0),
         {{0, 0, 0}, {30, 0, 0}, {80, 0, 0}}},
        {"two strips: the start and the middle colour",
         RGB(0, 0, 0),
         RGB(80, 160, 240),
         {{0, 0, 0}, {30, 60, 90}}},
        {"one strip: the start colour", RGB(1, 2, 3), RGB(80, 160, 240), {{1, 2, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
            TRecordingCanvas canvas;
            const int n = static_cast<int>(c.Want.size());
            // The gradient axis gets n pixels and the other axis a fixed 5 or 7, so offsets 24 and
            // 16 below are the far edge of a strip.
            const TRect r = horizontal ? Bounds(10, 20, n, 5) : Bounds(10, 20, 7, n);
            DrawGradient(canvas, r, c.From, horizontal, c.To);
            // Every pixel of the rectangle painted, by strips one pixel thick.
            for (int i = 0; i < n; ++i) {
                const TRgb w = c.Want[static_cast<std::size_t>(i)];
                const TColor want = RGB(w.R, w.G, w.B);
                if (horizontal) {
                    EXPECT_EQ(canvas.PixelAt(10 + i, 20), want) << "strip " << i;
                    EXPECT_EQ(canvas.PixelAt(10 + i, 24), want) << "strip " << i;
                } else {
                    EXPECT_EQ(canvas.PixelAt(10, 20 + i), want) << "strip " << i;
                    EXPECT_EQ(canvas.PixelAt(16, 20 + i), want) << "strip " << i;
                }
            }
            // Nothing outside it.
            EXPECT_EQ(canvas.PixelAt(9, 20), clNone);
            EXPECT_EQ(canvas.PixelAt(10, 19), clNone);
            // Right and Bottom are exclusive: the first pixel past each edge must stay unpainted.
            EXPECT_EQ(canvas.PixelAt(r.Right, r.Bottom - 1), clNone);
            EXPECT_EQ(canvas.PixelAt(r.Right - 1, r.Bottom), clNone);
        }
    }
}

// Special inputs: equal colours give a single fill instead of 30 strips, and clNone at both ends
// paints nothing.
TEST(KvGradient, EqualColoursEmptyRectanglesAndSystemColours) {
    {
        TRecordingCanvas c;
        DrawGradient(c, Rect(0, 0, 30, 10), clRed, true, clRed);
        ASSERT_EQ(Fills(c).size(), 1u);
        EXPECT_EQ(Fills(c)[0].R, Rect(0, 0, 30, 10));
        EXPECT_EQ(Fills(c)[0].Color, clRed);
    }
    {
        TRecordingCanvas c;
        DrawGradient(c, Rect(0, 0, 30, 10), clNone, true, clNone);
        EXPECT_TRUE(c.Ops.empty());
    }
    // Zero width, zero height, and a right edge left of the left edge, which gives a width of -3.
    for (const TRect& r : {Rect(5, 5, 5, 20), Rect(5, 5, 20, 5), Rect(5, 5, 2, 20)}) {
        TRecordingCanvas c;
        DrawGradient(c, r, clBlack, true, clWhite);
        EXPECT_TRUE(c.Ops.empty());
    }
    {
        // System colours are painted as their RGB values.
        TRecordingCanvas c;
        DrawGradient(c, Rect(0, 0, 4, 1), clBtnFace, true, clWindow);
        EXPECT_EQ(c.PixelAt(0, 0), ColorToRGB(clBtnFace));
        EXPECT_EQ(c.PixelAt(3, 0), ColorToRGB(clWindow));
    }
}

// Colour and end colour start out equal, so a panel with no properties set paints plain, without a
// gradient.
TEST(KvPanel, FreshPanelHasItsDefaults) {
    TKvPanel p;
    EXPECT_EQ(p.Width(), 150);
    EXPECT_EQ(p.Height(), 80);
    EXPECT_EQ(p.Color(), clBtnFace);
    EXPECT_FALSE(p.ParentColor());
    EXPECT_EQ(p.ColorTo(), clBtnFace);
    EXPECT_EQ(p.GradientDirection(), quantor::gdHorizontal);
    EXPECT_EQ(p.BorderWidth(), 0);
    EXPECT_EQ(p.BorderStyle(), bsNone);
    EXPECT_TRUE(p.UseDockManager());
    EXPECT_TRUE(p.IsToolControl());
}

TEST(KvPanel, PlainColoursFillTheClientArea) {
    // An end colour equal to the panel's colour and an end colour of clNone both mean no gradient:
    // one fill in the panel's own colour.
    for (TColor to : {clBtnFace, clNone}) {
        TKvPanel p;
        p.SetColorTo(to);
        // The cast to a reference throws if the panel's canvas is not the recording one, so the
        // test fails instead of reading a wrong type.
        auto& c = dynamic_cast<TRecordingCanvas&>(p.Canvas());
        p.Repaint();
        ASSERT_EQ(Fills(c).size(), 1u);
        EXPECT_EQ(Fills(c)[0].R, Rect(0, 0, 150, 80));
        EXPECT_EQ(Fills(c)[0].Color, clBtnFace);
    }
}

TEST(KvPanel, GradientRunsAlongItsDirectionInsideTheBorder) {
    struct {
        quantor::TKvGradientDirection Direction;
        int Border;
        TRect Want;
    } const cases[] = {
        {quantor::gdHorizontal, 0, Rect(0, 0, 150, 80)},
        {quantor::gdVertical, 0, Rect(0, 0, 150, 80)},
        {quantor::gdHorizontal, 3, Rect(3, 3, 147, 77)},
        {quantor::gdVertical, 3, Rect(3, 3, 147, 77)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.Direction) + "/" + std::to_string(k.Border));
        TKvPanel p;
        p.SetColor(RGB(0, 0, 0));
        p.SetColorTo(RGB(200, 200, 200));
        p.SetGradientDirection(k.Direction);
        p.SetBevelWidth(k.Border);
        auto& c = dynamic_cast<TRecordingCanvas&>(p.Canvas());
        p.Repaint();
        const auto fills = Fills(c);
        const bool horizontal = k.Direction == quantor::gdHorizontal;
        // With a border of 3 the client area is 144 by 74, so that many strips are expected
        // instead of 150 or 80.
        ASSERT_EQ(static_cast<int>(fills.size()), horizontal ? k.Want.Width() : k.Want.Height());
        // The first strip's top left corner and the last strip's bottom right corner must together
        // span the client area, which keeps the gradient off the border.
        EXPECT_EQ(fills.front().R.Left, k.Want.Left);
        EXPECT_EQ(fills.front().R.Top, k.Want.Top);
        EXPECT_EQ(fills.back().R.Right, k.Want.Right);
        EXPECT_EQ(fills.back().R.Bottom, k.Want.Bottom);
        for (const TOp& f : fills)
            EXPECT_EQ(horizontal ? f.R.Width() : f.R.Height(), 1);
        EXPECT_EQ(fills.front().Color, RGB(0, 0, 0));
        EXPECT_EQ(fills.back().Color, RGB(200, 200, 200));
        // Halfway the colour has gone 15/40 of the way: 200 * 15 div 40 = 75.
        EXPECT_EQ(fills[fills.size() / 2].Color, RGB(75, 75, 75));
    }
}

// Either setter changes both values and realigns the child at once: a width of 1 moves the
// client-aligned child from 3, 3, 147, 77 to 1, 1, 149, 79.
TEST(KvPanel, BevelWidthAndBorderWidthAreOneValue) {
    TKvPanel p;
    auto* child = Make<TPanel>(&p);
    child->SetParent(&p);
    child->SetAlign(alClient);
    p.SetBevelWidth(3);
    EXPECT_EQ(p.BevelWidth(), 3);
    EXPECT_EQ(p.BorderWidth(), 3);
    EXPECT_EQ(p.ClientRect(), Rect(3, 3, 147, 77));
    EXPECT_EQ(child->BoundsRect(), Rect(3, 3, 147, 77));
    p.SetBorderWidth(1);
    EXPECT_EQ(p.BevelWidth(), 1);
    EXPECT_EQ(child->BoundsRect(), Rect(1, 1, 149, 79));
}

TEST(KvPanel, OnPaintFiresAfterTheBackground) {
    TKvPanel p;
    p.SetColorTo(clWindow);
    auto& c = dynamic_cast<TRecordingCanvas&>(p.Canvas());
    std::size_t opsAtPaint = 0;
    int fired = 0;
    p.OnPaint.Set([&](TComponent* sender) {
        EXPECT_EQ(sender, &p);
        ++fired;
        opsAtPaint = c.Ops.size();
    });
    p.Repaint();
    EXPECT_EQ(fired, 1);
    // A horizontal gradient over a width of 150 takes 150 fills, so the whole background was
    // drawn, and nothing else, when the handler ran.
    EXPECT_EQ(opsAtPaint, 150u);
}

TEST(KvPanel, BorderStyleTakesNoneOrSingle) {
    TKvPanel p;
    p.SetBorderStyle(bsSingle);
    EXPECT_EQ(p.BorderStyle(), bsSingle);
    // An unsupported style is ignored. Trying it while bsSingle is set tells this apart from a
    // fall back to bsNone.
    p.SetBorderStyle(bsSizeable);
    EXPECT_EQ(p.BorderStyle(), bsSingle);
    p.SetBorderStyle(bsNone);
    EXPECT_EQ(p.BorderStyle(), bsNone);
}

// An auto-sized panel with no extent across its alignment takes it from the docking rectangle, 120
// wide or 40 high. Right and bottom panels keep their outer edge: 300 - 120 = 180 and 200 - 40 =
// 160. A panel that already has a width of 50 keeps it.
TEST(KvPanel, AutoSizedPanelTakesItsSizeFromTheDockingClient) {
    struct {
        TAlign Align;
        bool AutoSize;
        TRect Start;
        TRect Want;
    } const cases[] = {
        {alLeft, true, Bounds(10, 0, 0, 80), Bounds(10, 0, 120, 80)},
        {alRight, true, Bounds(300, 0, 0, 80), Bounds(180, 0, 120, 80)},
        {alTop, true, Bounds(0, 10, 150, 0), Bounds(0, 10, 150, 40)},
        {alBottom, true, Bounds(0, 200, 150, 0), Bounds(0, 160, 150, 40)},
        {alLeft, true, Bounds(10, 0, 50, 80), Bounds(10, 0, 50, 80)}, // already has a width
        {alLeft, false, Bounds(10, 0, 0, 80), Bounds(10, 0, 0, 80)},  // not auto-sized
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.Align) + (k.AutoSize ? " auto" : " fixed"));
        TKvPanel p;
        p.SetAlign(k.Align);
        p.SetBounds(k.Start.Left, k.Start.Top, k.Start.Width(), k.Start.Height());
        p.SetAutoSize(k.AutoSize);
        p.SetDockSite(true);
        TPanel client;
        // Starts as true so that the check below also fails if the drop handler never runs.
        bool duringDock = true;
        // Auto-sizing has to be off while the drop is handled and back on once DockClient returns.
        p.OnDockDrop.Set([&](TWinControl*, TControl*) { duringDock = p.CanAutoSize(); });
        EXPECT_TRUE(p.DockClient(&client, Bounds(0, 0, 120, 40)));
        EXPECT_FALSE(duringDock);
        EXPECT_TRUE(p.CanAutoSize());
        EXPECT_EQ(p.BoundsRect(), k.Want);
        EXPECT_EQ(client.Parent(), &p);
        EXPECT_EQ(client.HostDockSite(), &p);
        // Undocks the client while the panel still exists; both are locals of this loop pass.
        client.ManualDock(nullptr);
    }
}
