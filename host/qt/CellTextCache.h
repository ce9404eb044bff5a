#pragma once
// The grid's laid-out cell texts and fonts, kept between paints: scrolling paints the same
// texts again and again (codes, units, names, figures), and laying a text out (shaping its
// glyphs) is most of what painting a cell costs. A text is looked up by its font and its
// characters, so a changed cell simply finds another entry; the cache forgets everything once
// it holds more than a bounded number of texts.
//
// Draw paints a cell's first line the way QPainter::drawText(rect, alignment | single line)
// does, pixel for pixel: placed by the alignment inside the rectangle and clipped to it.
#include "treelist/TreeListTypes.h"

#include <QFont>
#include <QStaticText>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

class QPainter;
class QRect;

namespace qtui {

class TCellTextCache {
public:
    // Above this many texts the cache starts again empty.
    static constexpr std::size_t Limit = 20000;

    // The Qt font of a grid font, made once.
    const QFont& Font(const treelist::TFontInfo& font);
    // Draws the first line of `text` (CR LF or LF line ends) in the painter's font, which must
    // be Font(font).
    void Draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const treelist::TFontInfo& font,
              std::string_view text);
    std::size_t Size() const { return texts_.size(); }
    void Clear();

private:
    struct TLaidOut {
        QStaticText Text;
        QSizeF Size; // as drawText measures the line
    };
    static std::string FontKey(const treelist::TFontInfo& font);
    const TLaidOut& Text(const treelist::TFontInfo& font, std::string_view text);

    std::unordered_map<std::string, QFont> fonts_;
    std::unordered_map<std::string, TLaidOut> texts_; // by font key, '\x1f', text
    std::string key_;                                 // scratch key, kept to spare allocations
};

} // namespace qtui
