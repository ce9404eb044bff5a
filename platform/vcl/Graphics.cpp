/*
 * Resolves system colour codes, keeps font fields with change notification, and records drawing
 * calls as a list of operations. Each drawing method passes its rectangle and colour to Record,
 * which adds the pen mode and brush style of that moment, and then fills in its own details. The
 * fixed metrics of TextExtent size recorded text, and PixelAt reads the list backwards. Font,
 * brush and pen must therefore be set before the call they are meant for.
 */
#include "vcl/Graphics.h"

#include <cmath>
#include <cstdlib>

namespace vcl {

TColor ColorToRGB(TColor c) {
    // The whole top byte must be 0x80, so plain colours, clNone and clDefault pass through; a
    // system code without a case below answers silver.
    if ((static_cast<std::uint32_t>(c) & 0xFF000000u) != 0x80000000u) return c;
    switch (c & 0xFF) {
    case 0x00:
        return RGB(200, 200, 200);
    case 0x01:
        return RGB(0, 128, 128);
    case 0x02:
        return RGB(0, 84, 227);
    case 0x05:
        return clWhite;
    case 0x08:
        return clBlack;
    case 0x0D:
        return RGB(49, 106, 197);
    case 0x0E:
        return clWhite;
    case 0x0F:
        return RGB(240, 240, 240);
    case 0x10:
        return RGB(160, 160, 160);
    case 0x11:
        return RGB(109, 109, 109);
    case 0x12:
        return clBlack;
    case 0x14:
        return clWhite;
    case 0x17:
        return clBlack;
    case 0x18:
        return RGB(255, 255, 225);
    default:
        return clSilver;
    }
}

void TFont::SetName(std::string v) {
    if (v == name_) return;
    name_ = std::move(v);
    Changed();
}
void TFont::SetSize(int v) {
    if (v == size_) return;
    size_ = v;
    Changed();
}
int TFont::Height() const {
    // Size 9 gives 9 * 96 / 72 = 12, so -12.
    return -static_cast<int>(std::lround(size_ * 96.0 / 72.0));
}
void TFont::SetHeight(int v) {
    const int px = std::abs(v);
    // The sign is dropped and the size is a whole number, so not every height survives: -14 gives
    // 10.5, stored as 11, which reads back as -15.
    SetSize(static_cast<int>(std::lround(px * 72.0 / 96.0)));
}
void TFont::SetStyle(TFontStyles v) {
    if (v == style_) return;
    style_ = v;
    Changed();
}
void TFont::SetBold(bool v) {
    // Going through SetStyle keeps the other style bits and stays silent when bold is already as
    // asked.
    SetStyle(v ? TFontStyles(style_ | fsBold) : TFontStyles(style_ & ~fsBold));
}
void TFont::SetColor(TColor v) {
    if (v == color_) return;
    color_ = v;
    Changed();
}
void TFont::Assign(const TFont& other) {
    // Equal fonts, the font itself included, cause no notification; otherwise the fields are
    // written directly so that the hook runs once, not once per field.
    if (*this == other) return;
    name_ = other.name_;
    size_ = other.size_;
    style_ = other.style_;
    color_ = other.color_;
    Changed();
}

TPoint TCanvas::TextExtent(std::string_view text) const {
    const int h = std::abs(Font.Height());
    int w = 0;
    // Walks UTF-8 by lead byte, reading no continuation bytes, so a sequence cut off at the end
    // still ends the loop. At size 9, h is 12, and one ASCII letter plus one three-byte character
    // measure 6 + 12 = 18. Line breaks count as ordinary characters.
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if (b >= 0xF0)
            len = 4;
        else if (b >= 0xE0)
            len = 3;
        else if (b >= 0xC0)
            len = 2;
        w += b < 0x80 ? h / 2 : h;
        i += len;
    }
    return {w, h};
}

namespace {
TRect BoundingBox(std::span<const TPoint> pts) {
    if (pts.empty()) return {};
    TRect r{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
    for (const auto& p : pts) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    // Right and Bottom are exclusive in TRect, so one is added to keep the outermost points
    // inside: (2,3) and (5,3) give 2,3,6,4.
    r.Right += 1;
    r.Bottom += 1;
    return r;
}
} // namespace

std::vector<TRecordingCanvas::TOp> TRecordingCanvas::OpsOf(TOpKind kind) const {
    std::vector<TOp> out;
    for (const auto& op : Ops)
        if (op.Kind == kind) out.push_back(op);
    return out;
}

TColor TRecordingCanvas::PixelAt(int x, int y) const {
    // The newest operation wins. Lines, frames, text and inversions are passed over, and a
    // rectangle's border answers the brush colour. The colour comes back as recorded, so a system
    // colour is not resolved.
    for (auto it = Ops.rbegin(); it != Ops.rend(); ++it) {
        const bool fills =
            it->Kind == TOpKind::FillRect || it->Kind == TOpKind::Pixel ||
            ((it->Kind == TOpKind::Rectangle || it->Kind == TOpKind::Polygon) && !it->BrushClear);
        if (fills && it->R.Contains({x, y})) return it->Color;
    }
    return clNone;
}

std::vector<std::string> TRecordingCanvas::Texts() const {
    std::vector<std::string> out;
    for (const auto& op : Ops)
        if (op.Kind == TOpKind::Text) out.push_back(op.Text);
    return out;
}

TRecordingCanvas::TOp& TRecordingCanvas::Record(TOpKind kind, const TRect& r, TColor color) {
    TOp op;
    op.Kind = kind;
    op.R = r;
    op.Color = color;
    op.PenMode = Pen.Mode;
    op.BrushClear = Brush.Style == TBrushStyle::bsClear;
    Ops.push_back(std::move(op));
    // The reference lasts only until the next operation is recorded, since the vector may move;
    // callers complete the entry at once.
    return Ops.back();
}

void TRecordingCanvas::FillRect(const TRect& r) {
    // A fill paints even under a clear brush, so the captured flag is overridden.
    Record(TOpKind::FillRect, r, Brush.Color).BrushClear = false;
}
void TRecordingCanvas::FrameRect(const TRect& r) {
    Record(TOpKind::FrameRect, r, Brush.Color);
}
void TRecordingCanvas::Rectangle(const TRect& r) {
    Record(TOpKind::Rectangle, r, Brush.Color);
}
void TRecordingCanvas::Polygon(std::span<const TPoint> points) {
    Record(TOpKind::Polygon, BoundingBox(points), Brush.Color).Points.assign(points.begin(), points.end());
}
void TRecordingCanvas::Polyline(std::span<const TPoint> points) {
    Record(TOpKind::Polyline, BoundingBox(points), Pen.Color).Points.assign(points.begin(), points.end());
    if (!points.empty()) penPos_ = points.back();
}
void TRecordingCanvas::LineTo(int x, int y) {
    // The old pen position is the start of the line, so it is read before being moved to the end
    // point.
    const TPoint pts[2] = {penPos_, {x, y}};
    Record(TOpKind::Line, BoundingBox(pts), Pen.Color).Points.assign(std::begin(pts), std::end(pts));
    penPos_ = {x, y};
}
void TRecordingCanvas::SetPixel(int x, int y, TColor c) {
    Record(TOpKind::Pixel, Bounds(x, y, 1, 1), c).BrushClear = false;
}
void TRecordingCanvas::TextOut(int x, int y, std::string_view text) {
    const TPoint ext = TextExtent(text);
    Record(TOpKind::Text, Bounds(x, y, ext.X, ext.Y), Font.Color()).Text = std::string(text);
}
void TRecordingCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
    // R holds the given rectangle rather than the measured text; the text origin goes into Points.
    TOp& op = Record(TOpKind::Text, r, Font.Color());
    op.Text = std::string(text);
    op.Points = {{x, y}};
}
void TRecordingCanvas::InvertRect(const TRect& r) {
    Record(TOpKind::Invert, r, clNone).PenMode = TPenMode::pmXor;
}

} // namespace vcl
