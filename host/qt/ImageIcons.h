#pragma once
// Icons for the widget model's images. The model names an image only by its resource key (an
// image list's entry) or by an index (an image column's entry); the renderer draws a
// generated icon for it: a rounded square in a colour taken from the key, with the key's
// first character. The same key always gives the same icon.
#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <string>

namespace vcl {
class TImageList;
}
namespace tbx {
class TTBCustomItem;
}

namespace qtui {

QPixmap GeneratedImage(const std::string& key, QSize size);

// The icon of an image list's entry; a null icon without a list or for an index outside it.
QIcon ImageListIcon(const vcl::TImageList* images, int index);

// The image list an item's images come from: the nearest SubMenuImages above it, else those
// of the toolbar or popup menu showing its tree; nullptr when none.
vcl::TImageList* ItemImages(tbx::TTBCustomItem& item);
// The item's icon from that list (null when it has no image).
QIcon ItemIcon(tbx::TTBCustomItem& item);

// The picture of an image column's entry (index from the column's image indexes); null for a
// negative index.
QPixmap ColumnImage(int index, int side);

} // namespace qtui
