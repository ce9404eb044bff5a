/*
 * Gives panels, bevels and paint boxes their starting sizes, setters and panel painting. A setter
 * that meets a new value stores it and then reports through the inherited change hook, so a
 * renderer can read the new state from inside the hook.
 */
#include "vcl/ExtCtrls.h"

namespace vcl {

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut v) {
    if (v == bevelOuter_) return;
    bevelOuter_ = v;
    Changed("Bevel");
}
void TPanel::SetBevelInner(TBevelCut v) {
    if (v == bevelInner_) return;
    bevelInner_ = v;
    Changed("Bevel");
}
void TPanel::SetBevelWidth(int v) {
    if (v == bevelWidth_) return;
    bevelWidth_ = v;
    Changed("Bevel");
}
void TPanel::SetBorderStyle(TBorderStyle v) {
    if (v == borderStyle_) return;
    borderStyle_ = v;
    Changed("BorderStyle");
}

// Paints back to front: background, frame, caption. The frame leaves the brush at clBtnShadow, so
// the brush is cleared before the text is drawn.
void TPanel::Paint() {
    TCanvas& c = Canvas();
    c.Brush.Color = Color();
    c.Brush.Style = TBrushStyle::bsSolid;
    c.FillRect(ClientRect());
    if (bevelOuter_ != bvNone) {
        c.Brush.Color = clBtnShadow;
        c.FrameRect(Rect(0, 0, Width(), Height()));
    }
    if (!Caption().empty()) {
        c.Font = Font();
        c.Brush.Style = TBrushStyle::bsClear;
        const TPoint ext = c.TextExtent(Caption());
        // Centres the text on both axes: a 85 pixel wide caption on a 185 pixel wide panel starts
        // at x = 50.
        c.TextOut((Width() - ext.X) / 2, (Height() - ext.Y) / 2, Caption());
    }
}

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape v) {
    if (v == shape_) return;
    shape_ = v;
    Invalidate();
}
void TBevel::SetStyle(TBevelStyle v) {
    if (v == style_) return;
    style_ = v;
    Invalidate();
}

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 105, 105);
}

} // namespace vcl
