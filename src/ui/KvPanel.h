#pragma once
// The module's container panel: a plain panel whose background runs as a two-segment gradient
// from Color to ColorTo.
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace quantor {

enum TKvGradientDirection { gdHorizontal, gdVertical };

// Paints `rect` in one-pixel strips (columns when horizontal, rows otherwise) from `fromColor` to
// `toColor`: the colour runs in two straight segments and reaches 15/40 of the way at the middle
// strip. Equal colours fill the rectangle plainly (nothing for clNone); an empty rectangle paints
// nothing; a rectangle one strip thick gets the start colour. System colours are converted to
// RGB first; channel arithmetic is integer, truncating.
void DrawGradient(vcl::TCanvas& canvas, const vcl::TRect& rect, vcl::TColor fromColor, bool horizontal,
                  vcl::TColor toColor);

class TKvPanel : public vcl::TCustomControl {
public:
    explicit TKvPanel(vcl::TComponent* owner = nullptr);

    void Paint() override;

    vcl::TColor ColorTo() const { return colorTo_; }
    void SetColorTo(vcl::TColor v);
    TKvGradientDirection GradientDirection() const { return direction_; }
    void SetGradientDirection(TKvGradientDirection v);
    // BevelWidth and BorderWidth are one value: the inset of the client area and the gradient.
    int BevelWidth() const { return BorderWidth(); }
    void SetBevelWidth(int v) { SetBorderWidth(v); }
    // Realigns the children and repaints.
    void SetBorderWidth(int v);
    vcl::TBorderStyle BorderStyle() const { return borderStyle_; }
    // bsNone or bsSingle; other values are ignored.
    void SetBorderStyle(vcl::TBorderStyle v);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v) { autoSize_ = v; }
    bool UseDockManager() const { return useDockManager_; }
    void SetUseDockManager(bool v) { useDockManager_ = v; }
    bool ParentBackground() const { return parentBackground_; }
    void SetParentBackground(bool v) { parentBackground_ = v; }
    // Answers the toolbar's query whether the panel takes part in tool controls.
    bool IsToolControl() const { return !locked_; }

    // Docks `client` here. With AutoSize, a panel that has no extent along its docking edge first
    // takes it from the client's dock rectangle (alRight and alBottom keep their far edge).
    // Answers whether the client moved (the old site may refuse).
    bool DockClient(vcl::TControl* client, const vcl::TRect& dockRect);
    // Auto-sizing is refused while a client is docking.
    bool CanAutoSize() const { return !dockSizing_; }

    vcl::TNotifyEvent OnPaint;

private:
    vcl::TColor colorTo_ = vcl::clBtnFace;
    TKvGradientDirection direction_ = gdHorizontal;
    bool dockSizing_ = false;
    vcl::TBorderStyle borderStyle_ = vcl::bsNone;
    bool locked_ = false;
    bool ctl3D_ = true;
    bool autoSize_ = false;
    bool useDockManager_ = true;
    bool parentBackground_ = true;
};

} // namespace quantor
