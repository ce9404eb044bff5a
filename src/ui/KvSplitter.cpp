/*
 * Draws a draggable bar between two panes and resizes the pane on the side the bar is aligned to.
 * Loaded finds the neighbours; MouseDown picks the target and its limits, MouseMove shifts an
 * inverted line on the parent's canvas without touching the pane, and MouseUp applies the size
 * through UpdateControlSize or, on the handle, collapses or reopens the pane through
 * ToggleCollapse. Both ways end in StopSizing, which drops the target. newSize_, oldSize_ and
 * restoreSize_ carry the wanted size, the applied size and the size to reopen to.
 */
#include "ui/KvSplitter.h"

#include "common/Dialogs.h"

#include "tbx/TBX.h"
#include "vcl/Forms.h"

#include <algorithm>
#include <array>
#include <optional>

namespace quantor {

using namespace vcl;

namespace {

constexpr int kMinThickness = 6;     // a bar of this thickness or less is refused
constexpr int kBandInset = 2;        // haLeft / haRight: distance of the band from the bar's end
constexpr int kArrowInset = 5;       // arrow boxes: distance from each end of the band
constexpr int kArrowAlong = 8;       // arrow box along the bar
constexpr int kArrowAcross = 7;      // arrow box across the bar
constexpr int kGripInset = 5;        // grips: distance from each end of the band
// An arrow box ends 5 + 8 = 13 pixels from the band's end, so grips starting at 17 stay 4 pixels
// clear of it.
constexpr int kGripInsetArrows = 17; // the same with arrows painted
constexpr int kGripStep = 5;
constexpr TColor kGripDark = RGB(101, 147, 207);
constexpr TColor kGripLight = RGB(249, 249, 251);
constexpr TColor kGripMid = RGB(173, 209, 255);

// The message of a refused property value. Message boxes go through the application object
// until the utility package's message functions take them over.
void ShowNotAllowed(const std::string& className) {
    common::ShowInforMsg("Value not allowed for " + className + " component.", "Information");
}

bool IsSplitCursor(TCursor c) {
    return c == crHSplit || c == crVSplit;
}

} // namespace

TKvSplitter::TKvSplitter(TComponent* owner) : TGraphicControl(owner) {
    SetCursor(crHSplit);
    SetAlign(alLeft);
    SetWidth(8);
}

TKvSplitter::~TKvSplitter() {
    lineCanvas_ = nullptr;
    SetNeighbour(before_, nullptr);
    SetNeighbour(after_, nullptr);
}

bool TKvSplitter::Vertical() const {
    return Align() == alLeft || Align() == alRight;
}

// ---------------------------------------------------------------------------------------------
// Properties

void TKvSplitter::SetAlign(TAlign v) {
    // These two give the bar no edge, so there would be no side on which to choose a pane; the old
    // align stays.
    if (v == alNone || v == alClient) {
        ShowNotAllowed("TKvSplitter");
        return;
    }
    TGraphicControl::SetAlign(v);
    SetCursor(v == alTop || v == alBottom ? crVSplit : crHSplit);
    arrow_ = AlignArrow();
    Invalidate();
}

TKvArrowDirection TKvSplitter::AlignArrow() const {
    switch (Align()) {
    case alTop:
        return adUp;
    case alBottom:
        return adDown;
    case alRight:
        return adRight;
    default:
        return adLeft;
    }
}

void TKvSplitter::ApplyAlignCursor() {
    // A cursor other than the two split cursors counts as a deliberate choice and is kept;
    // SetAlign, in contrast, replaces any cursor.
    if (IsSplitCursor(Cursor())) SetCursor(Align() == alTop || Align() == alBottom ? crVSplit : crHSplit);
}

void TKvSplitter::RequestAlign() {
    ApplyAlignCursor();
    TGraphicControl::RequestAlign();
}

void TKvSplitter::SetWidth(int v) {
    if (Vertical() && v <= kMinThickness) return;
    TGraphicControl::SetWidth(v);
}

void TKvSplitter::SetHeight(int v) {
    if ((Align() == alTop || Align() == alBottom) && v <= kMinThickness) return;
    TGraphicControl::SetHeight(v);
}

void TKvSplitter::SetMinSize(TNaturalNumber v) {
    if (v >= 1) minSize_ = v;
}

void TKvSplitter::SetHandleSize(TNaturalNumber v) {
    if (v < 1 || v == handleSize_) return;
    handleSize_ = v;
    Invalidate();
}

void TKvSplitter::SetHandleAlign(TKvSplitterHandleAlign v) {
    if (v == handleAlign_) return;
    handleAlign_ = v;
    Invalidate();
}

void TKvSplitter::SetHandlePaint(TKvSplitterHandlePaints v) {
    v &= psBorder | psGrips | psArrow;
    if (v == handlePaint_) return;
    handlePaint_ = v;
    Invalidate();
}

void TKvSplitter::SetHandleColor(TColor v) {
    if (v == handleColor_) return;
    handleColor_ = v;
    Invalidate();
}

void TKvSplitter::SetHandleCursor(TCursor v) {
    if (v == handleCursor_) return;
    handleCursor_ = v;
    Invalidate();
}

bool TKvSplitter::Opened() const {
    // UpdateControlSize overwrites an oldSize_ of -1, so -1 means that it has applied no size yet;
    // the pane then counts as open whatever newSize_ holds.
    return newSize_ > 0 || oldSize_ == -1;
}

void TKvSplitter::SetOpened(bool v) {
    if (v != Opened()) ToggleCollapse();
}

bool TKvSplitter::Collapse() {
    return Opened() && ToggleCollapse();
}

bool TKvSplitter::Expand() {
    return !Opened() && ToggleCollapse();
}

// ---------------------------------------------------------------------------------------------
// Neighbours

void TKvSplitter::SetNeighbour(TControl*& slot, TControl* c) {
    if (slot == c) return;
    TControl* old = slot;
    slot = c;
    // Keep a free notification while either slot still points at the old control.
    if (old && old != before_ && old != after_ && old != target_) old->RemoveFreeNotification(this);
    if (c) c->FreeNotification(this);
}

void TKvSplitter::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == before_) before_ = nullptr;
    if (component == after_) after_ = nullptr;
    if (component == target_) {
        target_ = nullptr;
        lineCanvas_ = nullptr;
        lineVisible_ = false;
    }
}

TControl* TKvSplitter::FindNeighbour(int x, int y) const {
    TWinControl* parent = Parent();
    if (!parent) return nullptr;
    const bool towardsStart = Align() == alTop || Align() == alLeft;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || !c->Enabled()) continue;
        TRect r = c->BoundsRect();
        // A collapsed pane has no area for a point to hit, so it is widened by one pixel towards
        // the side it lies on. With alLeft and the bar at 100, a pane at 100 of width 0 becomes 99
        // to 100 and catches the probe at 99.
        if (r.Width() == 0) (towardsStart ? r.Left : r.Right) += towardsStart ? -1 : 1;
        if (r.Height() == 0) (towardsStart ? r.Top : r.Bottom) += towardsStart ? -1 : 1;
        if (!r.Contains({x, y})) continue;
        if (auto* dock = dynamic_cast<tbx::TTBXDock*>(c)) {
            // A dock stands for the one floating-capable window it holds; the toolkit has no
            // such windows, so a dock never counts as a pane.
            (void)dock;
            return nullptr;
        }
        return c;
    }
    return nullptr;
}

void TKvSplitter::Loaded() {
    TGraphicControl::Loaded();
    // MouseMove returns to this cursor when the pointer is off the handle, so it is saved once the
    // stored properties are in.
    normalCursor_ = Cursor();
    TControl* before = nullptr;
    TControl* after = nullptr;
    if (Vertical()) {
        // The probes lie just outside the bar at its top or left end: one pixel before it and, as
        // the right edge is exclusive, exactly Left() + Width() after it.
        before = FindNeighbour(Left() - 1, Top());
        after = FindNeighbour(Left() + Width(), Top());
    } else {
        before = FindNeighbour(Left(), Top() - 1);
        after = FindNeighbour(Left(), Top() + Height());
    }
    SetNeighbour(before_, before);
    SetNeighbour(after_, after);
}

void TKvSplitter::ChooseTarget() {
    // target_ gets no free notification of its own here and relies on the one SetNeighbour set for
    // the slot.
    target_ = (Align() == alTop || Align() == alLeft) ? before_ : after_;
}

int TKvSplitter::TargetSize() const {
    if (!target_) return 0;
    return Vertical() ? target_->Width() : target_->Height();
}

// ---------------------------------------------------------------------------------------------
// Dragging

vcl::TRect TKvSplitter::HandleRect() const {
    const int length = BarLength();
    int from = 0;
    switch (handleAlign_) {
    case haLeft:
        from = kBandInset;
        break;
    case haCenter:
        from = length / 2 - handleSize_ / 2;
        break;
    case haRight:
        from = length - handleSize_ - kBandInset;
        break;
    }
    const int to = from + handleSize_;
    return Vertical() ? Rect(0, from, Width(), to) : Rect(from, 0, to, Height());
}

bool TKvSplitter::OverHandle(int x, int y) const {
    return HandleRect().Contains({x, y});
}

void TKvSplitter::CalcSplitSize(int x, int y, int& newSize, int& split) const {
    // The bar itself stays put during a drag, so the distance from the press point is the full
    // shift. target_ must be set.
    split = Vertical() ? x - downPos_.X : y - downPos_.Y;
    int size = 0;
    switch (Align()) {
    case alTop:
        size = target_->Height() + split;
        break;
    case alBottom:
        size = target_->Height() - split;
        break;
    case alLeft:
        size = target_->Width() + split;
        break;
    case alRight:
        size = target_->Width() - split;
        break;
    default:
        break;
    }
    // The lower bound wins when maxSize_ is below minSize_. With alLeft, a pane of 100, a minimum
    // of 30 and a drag of -90, size is 10 and newSize 30, so split becomes -70 and the line stops
    // where the pane will be 30 wide.
    newSize = std::min(std::max(size, minSize_), std::max(maxSize_, minSize_));
    if (size != newSize) {
        // Move the line to where the clamped size puts the edge.
        if (Align() == alRight || Align() == alBottom)
            split += size - newSize;
        else
            split += newSize - size;
    }
}

void TKvSplitter::DrawLine() {
    if (!lineCanvas_) return;
    // Inverting the same place twice restores the pixels, so one call shows the line and the next
    // removes it; split_ must not change while the line is visible.
    lineVisible_ = !lineVisible_;
    TRect r = BoundsRect();
    if (Vertical()) {
        r.Left += split_;
        r.Right += split_;
    } else {
        r.Top += split_;
        r.Bottom += split_;
    }
    lineCanvas_->InvertRect(r);
}

void TKvSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    ChooseTarget();
    downPos_ = {x, y};
    if (!target_ || !Parent()) return;
    TWinControl* parent = Parent();
    const bool vertical = Vertical();
    // The limit leaves minSize_ for the rest of the parent. The loop subtracts the pane and the
    // bar too, so the pane is added back after it: parent 800, minimum 30, pane 200 and bar 8 give
    // 770 - 208 + 200 = 762, and 800 - 762 - 8 is 30.
    maxSize_ = (vertical ? parent->ClientWidth() : parent->ClientHeight()) - minSize_;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible()) continue; // hidden controls take no room
        const TAlign a = c->Align();
        if (vertical && (a == alLeft || a == alRight)) maxSize_ -= c->Width();
        if (!vertical && (a == alTop || a == alBottom)) maxSize_ -= c->Height();
    }
    maxSize_ += TargetSize();
    CalcSplitSize(x, y, newSize_, split_);
    lineCanvas_ = &parent->Canvas();
    lineVisible_ = false;
    DrawLine();
}

void TKvSplitter::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    SetCursor(OverHandle(x, y) ? handleCursor_ : normalCursor_);
    lastPos_ = {x, y};
    if (!(shift & ssLeft) || !target_) return;
    int newSize = 0, split = 0;
    CalcSplitSize(x, y, newSize, split);
    if (!DoCanResize(newSize)) return;
    // Erased with the old split_ before the new one is stored, or the old line would stay on
    // screen.
    if (lineVisible_) DrawLine();
    split_ = split;
    DrawLine();
    newSize_ = newSize;
}

void TKvSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    lastPos_ = {x, y};
    if (!target_) return;
    if (lineVisible_) DrawLine();
    // A release on the handle is taken as a click, even after a drag: ToggleCollapse overwrites
    // the dragged size.
    if (OverHandle(x, y)) {
        ToggleCollapse();
        return;
    }
    // Snapped shut by the drag: the extent is saved before UpdateControlSize sets it to 0, so that
    // ToggleCollapse can reopen to it.
    if (newSize_ <= 0) restoreSize_ = TargetSize();
    UpdateControlSize();
    StopSizing();
}

bool TKvSplitter::CanResize(int& newSize) {
    bool accept = true;
    OnCanResize(this, newSize, accept);
    return accept;
}

bool TKvSplitter::DoCanResize(int& newSize) {
    const bool accepted = CanResize(newSize);
    // CalcSplitSize has already raised small sizes to minSize_, so equality is how a drag below
    // the minimum shows. With minSize_ 30 and autoSnap_ set, a drag to 10 arrives as 30 and
    // becomes 0. The test follows the handler, so a size set there is held to it too.
    if (accepted && newSize <= minSize_) newSize = autoSnap_ ? 0 : minSize_;
    return accepted;
}

void TKvSplitter::UpdateControlSize() {
    if (!target_ || newSize_ == oldSize_) return;
    TWinControl* parent = Parent();
    const int size = std::max(newSize_, 0);
    {
        // The pane keeps its edge away from the splitter; within the suspended layout the
        // splitter and the pane are nudged apart so that the layout keeps the splitter between
        // the pane and the rest even when the pane is empty.
        std::optional<TAlignLock> lock;
        if (parent) lock.emplace(*parent);
        TControl& t = *target_;
        switch (Align()) {
        case alTop:
            t.SetHeight(size);
            if (Top() <= t.Top()) SetTop(t.Top() + 1);
            break;
        case alBottom:
            // The far edge is held: top 400, height 100 and size 40 give top 460, and the bottom
            // stays at 500.
            t.SetBounds(t.Left(), t.Top() + t.Height() - size, t.Width(), size);
            if (Top() + Height() >= t.Top() + t.Height()) SetTop(t.Top() + t.Height() - Height() - 1);
            break;
        case alLeft:
            t.SetWidth(size);
            if (Left() <= t.Left()) SetLeft(t.Left() + 1);
            break;
        case alRight:
            t.SetBounds(t.Left() + t.Width() - size, t.Top(), size, t.Height());
            if (Left() + Width() >= t.Left() + t.Width()) SetLeft(t.Left() + t.Width() - Width() - 1);
            break;
        default:
            break;
        }
    }
    Invalidate();
    // A pane reopened by dragging does not pass the arrow flip in ToggleCollapse, so the arrow is
    // reset here.
    if (oldSize_ == 0) arrow_ = AlignArrow();
    oldSize_ = newSize_;
}

void TKvSplitter::StopSizing() {
    // The line goes first, as DrawLine needs lineCanvas_. With target_ cleared, further mouse
    // moves and releases leave the pane alone until a new target is chosen. OnMoved is also raised
    // when the size stayed the same.
    if (lineVisible_) DrawLine();
    if (target_) {
        target_ = nullptr;
    }
    lineCanvas_ = nullptr;
    lineVisible_ = false;
    OnMoved(this);
}

bool TKvSplitter::ToggleCollapse() {
    if (!target_) ChooseTarget();
    if (!target_) return false;
    // With a pane of 200, the first call reads the extent from the pane itself: newSize_ 0,
    // restoreSize_ 200. The next finds oldSize_ 0 and goes back to 200, and a third saves
    // oldSize_, again 200.
    if (oldSize_ == -1) {
        newSize_ = 0;
        restoreSize_ = TargetSize();
    } else if (oldSize_ == 0) {
        newSize_ = restoreSize_;
    } else {
        newSize_ = 0;
        restoreSize_ = oldSize_;
    }
    switch (arrow_) {
    case adLeft:
        arrow_ = adRight;
        break;
    case adRight:
        arrow_ = adLeft;
        break;
    case adUp:
        arrow_ = adDown;
        break;
    case adDown:
        arrow_ = adUp;
        break;
    }
    // UpdateControlSize needs target_, which StopSizing clears, so this order is fixed.
    UpdateControlSize();
    StopSizing();
    Invalidate();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Painting

void TKvSplitter::Paint() {
    TCanvas& c = Canvas();
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = Color();
    c.FillRect(ClientRect());
    const TRect band = HandleRect();
    const TColor bandColor = handleColor_ != Color() ? handleColor_ : Color();
    if (handleColor_ != Color()) {
        c.Brush.Color = handleColor_;
        c.FillRect(band);
    }
    if (handlePaint_ & psBorder) {
        if (Vertical()) {
            c.Brush.Color = clBtnShadow;
            c.FrameRect(band);
        } else {
            // Polygon fills as well as outlines, so the brush takes the band's colour; the corner
            // points are themselves drawn, hence Right - 1 and Bottom - 1.
            c.Pen.Color = clBtnShadow;
            c.Pen.Mode = TPenMode::pmCopy;
            c.Brush.Color = bandColor;
            const std::array<TPoint, 4> pts{TPoint{band.Left, band.Top}, TPoint{band.Right - 1, band.Top},
                                            TPoint{band.Right - 1, band.Bottom - 1},
                                            TPoint{band.Left, band.Bottom - 1}};
            c.Polygon(pts);
        }
    }
    const int from = Vertical() ? band.Top : band.Left;
    const int to = Vertical() ? band.Bottom : band.Right;
    const int across = (Thickness() - kArrowAcross) / 2;
    if (handlePaint_ & psArrow) {
        PaintArrow(c, from + kArrowInset, across);
        PaintArrow(c, to - kArrowInset - kArrowAlong, across);
    }
    if (handlePaint_ & psGrips) {
        const int inset = (handlePaint_ & psArrow) ? kGripInsetArrows : kGripInset;
        PaintGrips(c, from + inset, to - inset);
    }
}

// One chevron in the 8-by-7 box starting at `along` on the bar and `across` across it. The
// chevron is four rows of mirrored strokes stepping in by one pixel per row; the outer pair is
// one pixel, the others two. Rows run across the bar, the apex on the side the arrow points to.
void TKvSplitter::PaintArrow(TCanvas& c, int along, int across) {
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clBlack;
    const bool apexLast = arrow_ == adDown || arrow_ == adRight;
    const int firstRow = across + (kArrowAcross - 4) / 2;
    auto stroke = [&](int row, int a0, int a1) {
        // row across the bar, [a0, a1) along it
        if (Vertical())
            c.FillRect(Rect(row, along + a0, row + 1, along + a1));
        else
            c.FillRect(Rect(along + a0, row, along + a1, row + 1));
    };
    // Along the bar, k from 0 to 3 covers 0-1 and 7-8, 1-3 and 5-7, 2-4 and 4-6, then 3-5 twice,
    // where the halves meet as the apex.
    for (int k = 0; k < 4; ++k) {
        const int row = firstRow + (apexLast ? k : 3 - k);
        const int len = k == 0 ? 1 : 2;
        stroke(row, k, k + len);
        stroke(row, kArrowAlong - k - len, kArrowAlong - k);
    }
}

void TKvSplitter::PaintGrips(TCanvas& c, int from, int to) {
    if (to - from < 3) return;
    const int centre = Thickness() / 2 - 1;
    c.Brush.Style = TBrushStyle::bsSolid;
    auto square = [&](int along, int across, TColor color) {
        c.Brush.Color = color;
        if (Vertical())
            c.FillRect(Rect(across, along, across + 2, along + 2));
        else
            c.FillRect(Rect(along, across, along + 2, across + 2));
    };
    // Half of the leftover goes before the first grip to centre the row. From 17 to 63, 46 % 5 / 2
    // is 0, so grips start at 17, 22 and on up to 57; one at 62 would need room up to 65.
    for (int p = from + ((to - from) % kGripStep) / 2; p + 3 <= to; p += kGripStep) {
        square(p, centre, kGripDark);
        // The light square overlaps the dark one in a single pixel, which then gets the middle
        // colour; another order would hide it.
        square(p + 1, centre + 1, kGripLight);
        if (Vertical())
            c.SetPixel(centre + 1, p + 1, kGripMid);
        else
            c.SetPixel(p + 1, centre + 1, kGripMid);
    }
}

} // namespace quantor
