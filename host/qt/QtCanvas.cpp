/*
 * Carries out the model's drawing calls on a QPainter, taking colours, pen, brush style and font
 * from the public properties of the canvas at the moment of each call. Operations that alter the
 * painter hold a TSaved, so nothing leaks from one call into the next. The one thing that carries
 * over is the pen position, which lines and text leave behind for the next LineTo.
 */
#include "qt/QtCanvas.h"

#include "qt/QtConvert.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <vector>

namespace qtui {

namespace {

QRect ToQRect(const vcl::TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

QPolygon ToQPolygon(std::span<const vcl::TPoint> points) {
    QPolygon poly;
    poly.reserve(static_cast<qsizetype>(points.size()));
    for (const vcl::TPoint& p : points)
        poly << QPoint(p.X, p.Y);
    return poly;
}

// Restores the painter at the end of the scope, on every way out, so saves and restores stay
// paired.
class TSaved {
public:
    explicit TSaved(QPainter& p) : p_(p) { p_.save(); }
    ~TSaved() { p_.restore(); }
    TSaved(const TSaved&) = delete;
    TSaved& operator=(const TSaved&) = delete;

private:
    QPainter& p_;
};

} // namespace

TQtCanvas::TQtCanvas(QPainter& painter) : p_(painter) {}

// Sets the pen and, for the xor and not modes, the composition mode. The caller must hold a
// TSaved, since both would otherwise stay on the painter. The width is at least 1, as Qt treats 0
// as a cosmetic pen that ignores scaling.
void TQtCanvas::ApplyPen() {
    QPen pen(ToQColor(Pen.Color));
    pen.setWidth(std::max(1, Pen.Width));
    p_.setPen(pen);
    switch (Pen.Mode) {
    case vcl::TPenMode::pmXor:
        p_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case vcl::TPenMode::pmNot:
        p_.setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    case vcl::TPenMode::pmCopy:
        break;
    }
}

// Needs no TSaved: fillRect takes its colour as an argument and leaves pen and brush alone.
void TQtCanvas::FillRect(const vcl::TRect& r) {
    if (r.Empty()) return;
    p_.fillRect(ToQRect(r), ToQColor(Brush.Color));
}

void TQtCanvas::FrameRect(const vcl::TRect& r) {
    if (r.Empty()) return;
    TSaved saved(p_);
    p_.setPen(ToQColor(Brush.Color));
    p_.setBrush(Qt::NoBrush);
    // A one-pixel outline drawn by drawRect reaches one pixel past the given width and height, so
    // 10 by 4 is passed as 9 by 3 to cover exactly 10 by 4.
    p_.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TQtCanvas::Rectangle(const vcl::TRect& r) {
    TSaved saved(p_);
    ApplyPen();
    if (Brush.Style == vcl::TBrushStyle::bsClear)
        p_.setBrush(Qt::NoBrush);
    else
        p_.setBrush(ToQColor(Brush.Color));
    p_.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TQtCanvas::Polygon(std::span<const vcl::TPoint> points) {
    TSaved saved(p_);
    ApplyPen();
    if (Brush.Style == vcl::TBrushStyle::bsClear)
        p_.setBrush(Qt::NoBrush);
    else
        p_.setBrush(ToQColor(Brush.Color));
    p_.drawPolygon(ToQPolygon(points));
}

void TQtCanvas::Polyline(std::span<const vcl::TPoint> points) {
    TSaved saved(p_);
    ApplyPen();
    p_.drawPolyline(ToQPolygon(points));
    // An empty list leaves the pen position where it was.
    if (!points.empty()) penPos_ = points.back();
}

void TQtCanvas::LineTo(int x, int y) {
    TSaved saved(p_);
    ApplyPen();
    p_.drawLine(penPos_.X, penPos_.Y, x, y);
    penPos_ = {x, y};
}

void TQtCanvas::SetPixel(int x, int y, vcl::TColor c) {
    TSaved saved(p_);
    p_.setPen(ToQColor(c));
    p_.drawPoint(x, y);
}

vcl::TColor TQtCanvas::GetPixel(int, int) const {
    return vcl::clNone;
}

// The point is the top left corner of the text, while drawText wants the baseline: with y 20 and
// an ascent of 12 the baseline is at 32. Afterwards the pen position is at the right end of the
// text, still at its top.
void TQtCanvas::TextOut(int x, int y, std::string_view text) {
    TSaved saved(p_);
    p_.setFont(ToQFont(Font));
    const QString s = ToQString(text);
    const QFontMetrics fm(p_.font());
    if (Brush.Style != vcl::TBrushStyle::bsClear)
        p_.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ToQColor(Brush.Color));
    p_.setPen(ToQColor(Font.Color()));
    p_.drawText(x, y + fm.ascent(), s);
    penPos_ = {x + fm.horizontalAdvance(s), y};
}

// The clip is intersected with the one already set, so text cannot escape the area being painted.
// Unlike TextOut, the background fills the whole rectangle, and the pen position does not move.
void TQtCanvas::TextRect(const vcl::TRect& r, int x, int y, std::string_view text) {
    TSaved saved(p_);
    p_.setClipRect(ToQRect(r), Qt::IntersectClip);
    if (Brush.Style != vcl::TBrushStyle::bsClear) p_.fillRect(ToQRect(r), ToQColor(Brush.Color));
    p_.setFont(ToQFont(Font));
    p_.setPen(ToQColor(Font.Color()));
    const QFontMetrics fm(p_.font());
    p_.drawText(x, y + fm.ascent(), ToQString(text));
}

// Xor with white flips every colour bit, 0x112233 becoming 0xEEDDCC, so a second call on the same
// rectangle brings the picture back.
void TQtCanvas::InvertRect(const vcl::TRect& r) {
    TSaved saved(p_);
    p_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p_.fillRect(ToQRect(r), Qt::white);
}

vcl::TPoint TQtCanvas::TextExtent(std::string_view text) const {
    const QFontMetrics fm(ToQFont(Font));
    return {fm.horizontalAdvance(ToQString(text)), fm.height()};
}

} // namespace qtui
