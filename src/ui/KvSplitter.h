#pragma once
// The module's collapsible splitter.
//
// Dragged like an ordinary splitter: while the left button is down an inverted pattern line on
// the parent's canvas shows where the edge will go, and on release the neighbouring pane takes
// the new size. A handle band in the middle (or at one end) of the bar carries grips and two
// arrows; a click on it collapses the pane to nothing or gives it back its remembered size.
//
// The neighbours are looked up once, in Loaded, from the splitter's place in its parent: without a
// neighbour on the pane's side, drags and clicks change nothing and fire no event.
//
// Align refuses alNone and alClient with an information box and keeps the old alignment. The
// thickness of the bar (Width for alLeft/alRight, Height for alTop/alBottom) refuses 6 pixels or
// less; the other extent follows the layout.
#include "vcl/Controls.h"

#include <cstdint>

namespace quantor {

enum TKvSplitterHandleAlign { haLeft, haCenter, haRight };

enum TKvSplitterHandlePaint : std::uint8_t { psBorder = 1, psGrips = 2, psArrow = 4 };
using TKvSplitterHandlePaints = std::uint8_t;

// 1 to 2147483647: setters ignore anything below 1.
using TNaturalNumber = int;

// (Sender, NewSize, Accept): the handler may change the size or refuse it.
using TKvCanResizeEvent = rtl::TEvent<vcl::TComponent*, int&, bool&>;

// Direction the two arrows point to.
enum TKvArrowDirection { adLeft = 0, adRight = 1, adUp = 2, adDown = 3 };

class TKvSplitter : public vcl::TGraphicControl {
public:
    explicit TKvSplitter(vcl::TComponent* owner = nullptr);
    ~TKvSplitter() override;

    void Loaded() override;
    void Paint() override;
    // OnCanResize with Accept starting true.
    virtual bool CanResize(int& newSize);
    // CanResize, then an accepted size at or below MinSize becomes 0 (AutoSnap) or MinSize.
    virtual bool DoCanResize(int& newSize);

    void SetAlign(vcl::TAlign v) override;
    void RequestAlign() override;
    void SetWidth(int v) override;
    void SetHeight(int v) override;

    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

    bool AutoSnap() const { return autoSnap_; }
    void SetAutoSnap(bool v) { autoSnap_ = v; }
    TNaturalNumber MinSize() const { return minSize_; }
    void SetMinSize(TNaturalNumber v);
    TNaturalNumber HandleSize() const { return handleSize_; }
    void SetHandleSize(TNaturalNumber v);
    TKvSplitterHandleAlign HandleAlign() const { return handleAlign_; }
    void SetHandleAlign(TKvSplitterHandleAlign v);
    TKvSplitterHandlePaints HandlePaint() const { return handlePaint_; }
    void SetHandlePaint(TKvSplitterHandlePaints v);
    vcl::TColor HandleColor() const { return handleColor_; }
    void SetHandleColor(vcl::TColor v);
    vcl::TCursor HandleCursor() const { return handleCursor_; }
    void SetHandleCursor(vcl::TCursor v);

    // The pane is not collapsed (also true before the first size change).
    bool Opened() const;
    // Collapses or restores the pane when the value differs.
    void SetOpened(bool v);
    // Collapses an open pane: true; false when already collapsed or without a pane.
    bool Collapse();
    // Restores a collapsed pane: true; false when already open or without a pane.
    bool Expand();
    int GetHeight() const { return Height(); }

    // The handle band in client coordinates; it is also where clicks toggle the pane.
    vcl::TRect HandleRect() const;
    TKvArrowDirection ArrowDirection() const { return arrow_; }
    // The neighbours found by Loaded (nullptr when none).
    vcl::TControl* NeighbourBefore() const { return before_; }
    vcl::TControl* NeighbourAfter() const { return after_; }
    // The size a collapsed pane is restored to.
    int RestoreSize() const { return restoreSize_; }

    vcl::TNotifyEvent OnMoved;
    TKvCanResizeEvent OnCanResize;

    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    bool Vertical() const; // alLeft or alRight: the bar runs top to bottom
    int BarLength() const { return Vertical() ? Height() : Width(); }
    int Thickness() const { return Vertical() ? Width() : Height(); }
    bool OverHandle(int x, int y) const;
    void ApplyAlignCursor();
    TKvArrowDirection AlignArrow() const;
    vcl::TControl* FindNeighbour(int x, int y) const;
    void SetNeighbour(vcl::TControl*& slot, vcl::TControl* c);
    void ChooseTarget();
    int TargetSize() const;
    void CalcSplitSize(int x, int y, int& newSize, int& split) const;
    void DrawLine();
    void UpdateControlSize();
    void StopSizing();
    bool ToggleCollapse();
    void PaintArrow(vcl::TCanvas& c, int along, int across);
    void PaintGrips(vcl::TCanvas& c, int from, int to);

    bool autoSnap_ = true;
    TNaturalNumber minSize_ = 30;
    TNaturalNumber handleSize_ = 100;
    TKvSplitterHandleAlign handleAlign_ = haCenter;
    TKvSplitterHandlePaints handlePaint_ = psBorder | psGrips | psArrow;
    vcl::TColor handleColor_ = vcl::clBtnFace;
    vcl::TCursor handleCursor_ = vcl::crHandPoint;

    vcl::TPoint lastPos_;
    vcl::TControl* before_ = nullptr;
    vcl::TControl* after_ = nullptr;
    vcl::TControl* target_ = nullptr;
    int restoreSize_ = 0;
    vcl::TCursor normalCursor_ = vcl::crHSplit;
    vcl::TCanvas* lineCanvas_ = nullptr; // the parent's canvas while a drag runs
    bool lineVisible_ = false;
    vcl::TPoint downPos_;
    int maxSize_ = 0;
    int newSize_ = 0;
    int split_ = 0;
    int oldSize_ = -1; // -1: never sized
    TKvArrowDirection arrow_ = adLeft;
};

} // namespace quantor
