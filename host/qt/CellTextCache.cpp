#include "qt/CellTextCache.h"

#include "qt/QtConvert.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRect>

namespace qtui {

std::string TCellTextCache::FontKey(const treelist::TFontInfo& font) {
    std::string key = font.Name;
    key += '\x1e';
    key += std::to_string(font.Size);
    key += font.Bold ? 'b' : 'r';
    return key;
}

const QFont& TCellTextCache::Font(const treelist::TFontInfo& font) {
    std::string key = FontKey(font);
    auto found = fonts_.find(key);
    if (found == fonts_.end()) found = fonts_.emplace(std::move(key), ToQFont(font)).first;
    return found->second;
}

const TCellTextCache::TLaidOut& TCellTextCache::Text(const treelist::TFontInfo& font, std::string_view text) {
    key_ = FontKey(font);
    key_ += '\x1f';
    key_ += text;
    if (auto found = texts_.find(key_); found != texts_.end()) return found->second;
    if (texts_.size() >= Limit) texts_.clear();
    const QFont& qfont = Font(font);
    const QString line = FromCrLf(text).section(QLatin1Char('\n'), 0, 0);
    TLaidOut laidOut;
    laidOut.Text.setText(line);
    laidOut.Text.setTextFormat(Qt::PlainText);
    laidOut.Text.prepare(QTransform(), qfont);
    // The size drawText gives the line (its height is the font's line, not the glyphs' box).
    laidOut.Size =
        QFontMetricsF(qfont)
            .boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line)
            .size();
    return texts_.emplace(key_, std::move(laidOut)).first->second;
}

void TCellTextCache::Draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
                          const treelist::TFontInfo& font, std::string_view text) {
    if (text.empty()) return;
    const TLaidOut& laidOut = Text(font, text);
    const QSizeF size = laidOut.Size;
    // Placed as QPainter::drawText places a line: by the alignment, from the rectangle's
    // top left corner, in fractions of a pixel.
    qreal x = rect.x();
    qreal y = rect.y();
    if (alignment & Qt::AlignRight)
        x += rect.width() - size.width();
    else if (alignment & Qt::AlignHCenter)
        x += (rect.width() - size.width()) / 2;
    if (alignment & Qt::AlignBottom)
        y += rect.height() - size.height();
    else if (alignment & Qt::AlignVCenter)
        y += (rect.height() - size.height()) / 2;
    // Clipped to the cell only when the text runs out of it.
    const bool clip = !QRectF(rect).contains(QRectF(QPointF(x, y), size));
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    painter.drawStaticText(QPointF(x, y), laidOut.Text);
    if (clip) painter.restore();
}

void TCellTextCache::Clear() {
    texts_.clear();
}

} // namespace qtui
