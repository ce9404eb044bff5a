#pragma once
// Geometry, colours, fonts and the canvas interface of the headless widget model.
// A renderer draws through its own TCanvas; tests use TRecordingCanvas, which keeps every
// operation and answers pixel queries from what it recorded.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) {
    return TRect{left, top, right, bottom};
}
inline TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}

// Colours: 0x00BBGGRR, system colours 0x800000nn, clNone and clDefault as the toolkit has them.
using TColor = std::int32_t;
constexpr TColor RGB(int r, int g, int b) {
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) {
    return c & 0xFF;
}
constexpr int GetGValue(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(TColor c) {
    return (c >> 16) & 0xFF;
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clScrollBar = TColor(0x80000000);
constexpr TColor clBackground = TColor(0x80000001);
constexpr TColor clActiveCaption = TColor(0x80000002);
constexpr TColor clWindow = TColor(0x80000005);
constexpr TColor clWindowText = TColor(0x80000008);
constexpr TColor clHighlight = TColor(0x8000000D);
constexpr TColor clHighlightText = TColor(0x8000000E);
constexpr TColor clBtnFace = TColor(0x8000000F);
constexpr TColor clBtnShadow = TColor(0x80000010);
constexpr TColor clGrayText = TColor(0x80000011);
constexpr TColor clBtnText = TColor(0x80000012);
constexpr TColor clBtnHighlight = TColor(0x80000014);
constexpr TColor clInfoText = TColor(0x80000017);
constexpr TColor clInfoBk = TColor(0x80000018);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Plain RGB of a colour; system colours map to the classic desktop scheme. clNone and clDefault
// answer themselves unchanged.
TColor ColorToRGB(TColor c);

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

// A font: name, point size (or negative pixel height), styles and colour. The character set of
// the original layouts is not kept. Every change calls the change hook of the font's holder.
class TFont {
public:
    TFont() = default;
    TFont(const TFont& other)
        : name_(other.name_), size_(other.size_), style_(other.style_), color_(other.color_) {}
    TFont& operator=(const TFont& other) {
        Assign(other);
        return *this;
    }
    bool operator==(const TFont& o) const {
        return name_ == o.name_ && size_ == o.size_ && style_ == o.style_ && color_ == o.color_;
    }

    const std::string& Name() const { return name_; }
    void SetName(std::string v);
    int Size() const { return size_; }
    void SetSize(int v);
    // Pixel height at 96 dpi, negative as the layouts write it: height -12 is size 9.
    int Height() const;
    void SetHeight(int v);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles v);
    bool Bold() const { return (style_ & fsBold) != 0; }
    void SetBold(bool v);
    TColor Color() const { return color_; }
    void SetColor(TColor v);
    void Assign(const TFont& other);

    std::function<void()> OnChange; // not copied by Assign

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    std::string name_ = "宋体";
    int size_ = 9;
    TFontStyles style_ = 0;
    TColor color_ = clWindowText;
};

enum class TBrushStyle { bsSolid, bsClear };
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

enum class TPenMode { pmCopy, pmXor, pmNot };
struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenMode Mode = TPenMode::pmCopy;
};

// The drawing surface a control paints on. Coordinates are the control's client coordinates.
class TCanvas {
public:
    virtual ~TCanvas() = default;
    TFont Font;
    TBrush Brush;
    TPen Pen;

    virtual void FillRect(const TRect& r) = 0;                 // brush colour
    virtual void FrameRect(const TRect& r) = 0;                // one-pixel outline in the brush colour
    virtual void Rectangle(const TRect& r) = 0;                // pen outline, brush fill unless clear
    virtual void Polygon(std::span<const TPoint> points) = 0;  // pen outline, brush fill
    virtual void Polyline(std::span<const TPoint> points) = 0; // pen
    virtual void MoveTo(int x, int y) { penPos_ = {x, y}; }
    virtual void LineTo(int x, int y) = 0; // pen, honours pmXor
    virtual void SetPixel(int x, int y, TColor c) = 0;
    virtual TColor GetPixel(int x, int y) const = 0;
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    virtual void TextRect(const TRect& r, int x, int y, std::string_view text) = 0;
    // Inverts a rectangle with the black-and-white pattern (the drag line of splitters);
    // drawing it twice restores the surface.
    virtual void InvertRect(const TRect& r) = 0;
    virtual TPoint TextExtent(std::string_view text) const;
    int TextWidth(std::string_view text) const { return TextExtent(text).X; }
    int TextHeight(std::string_view text) const { return TextExtent(text).Y; }
    TPoint PenPos() const { return penPos_; }

protected:
    TPoint penPos_;
};

// Keeps every operation; pixel queries replay the filling operations from the last one back.
// Text metrics are fixed so that tests can compute them: a line is |font height| pixels high,
// an ASCII character half that wide, any other character as wide as high.
class TRecordingCanvas : public TCanvas {
public:
    enum class TOpKind { FillRect, FrameRect, Rectangle, Polygon, Polyline, Line, Pixel, Text, Invert };
    struct TOp {
        TOpKind Kind = TOpKind::FillRect;
        TRect R;
        std::vector<TPoint> Points;
        TColor Color = clBlack; // brush colour for fills, pen colour for lines, font colour for text
        TPenMode PenMode = TPenMode::pmCopy;
        bool BrushClear = false;
        std::string Text;
    };
    std::vector<TOp> Ops;
    void Clear() { Ops.clear(); }
    // Operations of one kind, in order.
    std::vector<TOp> OpsOf(TOpKind kind) const;
    // Colour painted at a point by the last fill, rectangle, polygon bounding box or pixel
    // covering it; clNone when nothing covered it.
    TColor PixelAt(int x, int y) const;
    // Texts drawn, in order.
    std::vector<std::string> Texts() const;

    void FillRect(const TRect& r) override;
    void FrameRect(const TRect& r) override;
    void Rectangle(const TRect& r) override;
    void Polygon(std::span<const TPoint> points) override;
    void Polyline(std::span<const TPoint> points) override;
    void LineTo(int x, int y) override;
    void SetPixel(int x, int y, TColor c) override;
    TColor GetPixel(int x, int y) const override { return PixelAt(x, y); }
    void TextOut(int x, int y, std::string_view text) override;
    void TextRect(const TRect& r, int x, int y, std::string_view text) override;
    void InvertRect(const TRect& r) override;

private:
    TOp& Record(TOpKind kind, const TRect& r, TColor color);
};

} // namespace vcl
