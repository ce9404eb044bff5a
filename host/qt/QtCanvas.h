#pragma once
// The model's canvas drawn with a QPainter: what a control's Paint draws lands in its Qt widget.
#include "vcl/Graphics.h"

class QPainter;

namespace qtui {

// Draws on a painter the caller keeps alive; the painter's state is saved and restored around
// every operation. GetPixel answers clNone (a painter cannot be read back).
class TQtCanvas : public vcl::TCanvas {
public:
    explicit TQtCanvas(QPainter& painter);

    void FillRect(const vcl::TRect& r) override;
    void FrameRect(const vcl::TRect& r) override;
    void Rectangle(const vcl::TRect& r) override;
    void Polygon(std::span<const vcl::TPoint> points) override;
    void Polyline(std::span<const vcl::TPoint> points) override;
    void LineTo(int x, int y) override;
    void SetPixel(int x, int y, vcl::TColor c) override;
    vcl::TColor GetPixel(int x, int y) const override;
    void TextOut(int x, int y, std::string_view text) override;
    void TextRect(const vcl::TRect& r, int x, int y, std::string_view text) override;
    void InvertRect(const vcl::TRect& r) override;
    vcl::TPoint TextExtent(std::string_view text) const override;

private:
    void ApplyPen();
    QPainter& p_;
};

} // namespace qtui
