/*
 * Paints a gradient background and gives it to a container panel that can take its size from a
 * docking client. The setters defined here return early on an unchanged value, and Paint turns
 * Color and ColorTo into either a plain fill or a DrawGradient call.
 */
#include "ui/KvPanel.h"

namespace quantor {

using namespace vcl;

void DrawGradient(TCanvas& canvas, const TRect& rect, TColor fromColor, bool horizontal, TColor toColor) {
    const TColor from = ColorToRGB(fromColor), to = ColorToRGB(toColor);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    // Compared after conversion, so two different system colours that resolve to the same RGB also
    // take the plain fill.
    if (from == to) {
        if (fromColor == clNone) return;
        canvas.Brush.Color = from;
        canvas.FillRect(rect);
        return;
    }
    if (rect.Empty()) return;
    const int n = horizontal ? rect.Width() : rect.Height();
    auto strip = [&](int i, TColor c) {
        canvas.Brush.Color = c;
        if (horizontal)
            canvas.FillRect(Rect(rect.Left + i, rect.Top, rect.Left + i + 1, rect.Bottom));
        else
            canvas.FillRect(Rect(rect.Left, rect.Top + i, rect.Right, rect.Top + i + 1));
    };
    const int x1[3] = {GetRValue(from), GetGValue(from), GetBValue(from)};
    // A single strip must leave here: h and n - 1 would both be 0, and both are divisors below.
    if (n == 1) {
        canvas.Brush.Color = RGB(x1[0], x1[1], x1[2]);
        canvas.FillRect(rect);
        return;
    }
    const int x2[3] = {GetRValue(to), GetGValue(to), GetBValue(to)};
    const int h = n / 2;
    int mid[3], far[3], start2[3];
    // Each segment is a straight line over the full index range, used for its own half. A channel
    // from 0 to 200 with n = 10 has g = 75, h = 5, mid = 75, far = 150 and start2 = -50, so strip
    // 4 gets 66, strip 5 gets 75, strip 6 gets 116 and strip 9 gets 200.
    for (int k = 0; k < 3; ++k) {
        const int g = (x2[k] - x1[k]) * 15 / 40;
        mid[k] = x1[k] + g;
        far[k] = x1[k] + n * g / h;
        start2[k] = 2 * mid[k] - x2[k];
    }
    auto channel = [&](int k, int i) {
        if (i < h) return x1[k] + i * (far[k] - x1[k]) / (n - 1);
        if (i == h) return mid[k];
        return start2[k] + i * (x2[k] - start2[k]) / (n - 1);
    };
    for (int i = 0; i < n; ++i)
        strip(i, RGB(channel(0, i), channel(1, i), channel(2, i)));
}

TKvPanel::TKvPanel(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 150, 80);
    SetParentColor(false);
    SetColor(clBtnFace);
}

void TKvPanel::SetColorTo(TColor v) {
    if (v == colorTo_) return;
    colorTo_ = v;
    Invalidate();
}

void TKvPanel::SetGradientDirection(TKvGradientDirection v) {
    if (v == direction_) return;
    direction_ = v;
    Invalidate();
}

void TKvPanel::SetBorderWidth(int v) {
    if (v == BorderWidth()) return;
    TCustomControl::SetBorderWidth(v);
    Invalidate();
}

void TKvPanel::SetBorderStyle(TBorderStyle v) {
    if (v != bsNone && v != bsSingle) return;
    if (v == borderStyle_) return;
    borderStyle_ = v;
    Changed("BorderStyle");
    Invalidate();
}

void TKvPanel::SetCtl3D(bool v) {
    if (v == ctl3D_) return;
    ctl3D_ = v;
    if (borderStyle_ == bsSingle) Changed("BorderStyle");
}

void TKvPanel::Paint() {
    TCanvas& c = Canvas();
    if (colorTo_ == clNone || colorTo_ == Color()) {
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = Color();
        c.FillRect(ClientRect());
    } else {
        DrawGradient(c, ClientRect(), Color(), direction_ == gdHorizontal, colorTo_);
    }
    // Runs last so that a handler draws on top of the background.
    OnPaint(this);
}

bool TKvPanel::DockClient(TControl* client, const TRect& dockRect) {
    if (!client) return false;
    // The destructor clears the flag on every way out, so CanAutoSize refuses just as long as the
    // docking lasts.
    struct TDockSizing {
        bool& flag;
        explicit TDockSizing(bool& f) : flag(f) { flag = true; }
        ~TDockSizing() { flag = false; }
    } sizing(dockSizing_);
    if (autoSize_) {
        switch (Align()) {
        case alLeft:
            if (Width() == 0) SetWidth(dockRect.Width());
            break;
        case alRight:
            // Left moves back by the new width: a panel at 500 with width 0 and a dock rectangle
            // 120 wide goes to 380 and still ends at 500.
            if (Width() == 0) SetBounds(Left() - dockRect.Width(), Top(), dockRect.Width(), Height());
            break;
        case alTop:
            if (Height() == 0) SetHeight(dockRect.Height());
            break;
        case alBottom:
            if (Height() == 0) SetBounds(Left(), Top() - dockRect.Height(), Width(), dockRect.Height());
            break;
        default:
            break;
        }
    }
    return client->ManualDock(this);
}

} // namespace quantor
