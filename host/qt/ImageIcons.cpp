/*
 * Paints icons from text keys instead of loading pictures. For a menu or toolbar item, ItemIcon
 * finds the list with ItemImages, ImageListIcon turns the index into a key, and GeneratedImage
 * paints it. Image columns have no list and use the index's digits as the key. No state is kept
 * between calls, so each call paints a new pixmap.
 */
#include "qt/ImageIcons.h"

#include "qt/QtConvert.h"
#include "tbx/TBX.h"
#include "vcl/ImgList.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace qtui {

namespace {

// FNV-1a: a stable spread of keys over the hues.
std::uint32_t KeyHash(const std::string& key) {
    std::uint32_t h = 2166136261u;
    // Reading the bytes as unsigned char gives UTF-8 bytes above 127 the same hash whether plain
    // char is signed or not.
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// The first character of the key's last name part ("res/ADD_ROW" gives "A").
QString Glyph(const std::string& key) {
    QString text = ToQString(key);
    // lastIndexOf gives -1 for a missing separator, so the larger value is the last separator of
    // either kind: "a/b\c" has them at 1 and 3, which leaves "c".
    const qsizetype slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) text = text.mid(slash + 1);
    // Leading punctuation is passed over, so "_add" gives "A".
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).isLetterOrNumber()) {
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            return text.mid(i, length).toUpper();
        }
    return {};
}

} // namespace

QPixmap GeneratedImage(const std::string& key, QSize size) {
    if (size.isEmpty()) return {};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = QColor::fromHsv(static_cast<int>(KeyHash(key) % 360u), 150, 200);
    // The half-pixel inset keeps the one-pixel outline inside the pixmap: at width 16 the path
    // runs from 0.5 to 15.5 and the pen covers 0 to 16.
    const QRectF box = QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min(size.width(), size.height()) / 5.0;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, fill);
    p.setPen(fill.darker(160));
    p.drawPath(path);
    const QString glyph = Glyph(key);
    if (!glyph.isEmpty()) {
        QFont font = p.font();
        // A height of 16 gives 10-pixel text; a height of 8 would give 5 and is raised to 6.
        font.setPixelSize(std::max(6, size.height() * 2 / 3));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    }
    return pixmap;
}

QIcon ImageListIcon(const vcl::TImageList* images, int index) {
    if (!images || index < 0 || index >= images->Count()) return {};
    const std::string& key = images->Image(index);
    return QIcon(GeneratedImage(key.empty() ? std::to_string(index) : key,
                                QSize(std::max(1, images->Width()), std::max(1, images->Height()))));
}

vcl::TImageList* ItemImages(tbx::TTBCustomItem& item) {
    // The walk starts at the parent: an item's own SubMenuImages serves the items below it, not
    // its own icon.
    for (tbx::TTBCustomItem* p = item.Parent(); p; p = p->Parent())
        if (p->SubMenuImages()) return p->SubMenuImages();
    tbx::TTBCustomItem* root = item.Root();
    vcl::TComponent* host = root ? root->Host() : nullptr;
    if (auto* bar = dynamic_cast<tbx::TTBXToolbar*>(host)) return bar->Images();
    if (auto* menu = dynamic_cast<tbx::TTBXPopupMenu*>(host)) return menu->Images();
    return nullptr;
}

QIcon ItemIcon(tbx::TTBCustomItem& item) {
    if (item.ImageIndex() < 0) return {};
    return ImageListIcon(ItemImages(item), item.ImageIndex());
}

QPixmap ColumnImage(int index, int side) {
    if (index < 0 || side <= 0) return {};
    return GeneratedImage(std::to_string(index), QSize(side, side));
}

} // namespace qtui
