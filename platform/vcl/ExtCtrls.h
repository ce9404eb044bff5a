/*
 * Declares three simple controls that differ in who does the drawing: the panel paints itself, the
 * paint box leaves it to its event handler, and the bevel only holds what is to be drawn. Panels
 * are windowed and can hold children, while the other two are graphic controls.
 */
#pragma once
// Panels, bevels and paint boxes.
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace vcl {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* owner = nullptr);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut v);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut v);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int v);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v) { alignment_ = v; }
    bool ParentBackground() const { return parentBackground_; }
    void SetParentBackground(bool v) { parentBackground_ = v; }
    void Paint() override;

private:
    // Any value but bvNone makes Paint draw the outer frame, so a new panel has one.
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    TBorderStyle borderStyle_ = bsNone;
    TAlignment alignment_ = taCenter;
    bool parentBackground_ = true;
};

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

// Keeps the inherited empty Paint; shape and style are there for a renderer to read after the
// repaint request that a change sends.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* owner = nullptr);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape v);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle v);

private:
    TBevelShape shape_ = TBevelShape::bsBox;
    TBevelStyle style_ = TBevelStyle::bsLowered;
};

// A control that paints through its OnPaint event.
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* owner = nullptr);
    // Without a handler nothing is drawn; a handler gets this control as sender and can draw on
    // its Canvas().
    void Paint() override { OnPaint(this); }
    TNotifyEvent OnPaint;
};

} // namespace vcl
