#pragma once
// Conversions between the widget model's values and Qt's: texts, colours, fonts, keys, cursors.
#include "treelist/TreeListTypes.h"
#include "vcl/Controls.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

#include <string>
#include <string_view>

namespace qtui {

inline QString ToQString(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string ToStdString(const QString& s) {
    return s.toStdString();
}

// Model texts end lines with CR LF, Qt's with LF.
QString FromCrLf(std::string_view s);
std::string ToCrLf(const QString& s);

// System colours map to the classic desktop scheme; clNone and clDefault give an invalid QColor.
QColor ToQColor(vcl::TColor c);
QColor ToQColor(treelist::TColor c);

QFont ToQFont(const vcl::TFont& f);
QFont ToQFont(const treelist::TFontInfo& f);

Qt::Alignment ToQtAlignment(treelist::TAlignment a);

// A Qt key with its modifiers as the model's virtual key and shift state; key 0 when it has no
// counterpart.
vcl::TKey ToVirtualKey(int qtKey);
vcl::TShiftState ToShiftState(Qt::KeyboardModifiers m);

Qt::CursorShape ToCursorShape(vcl::TCursor c);

} // namespace qtui
