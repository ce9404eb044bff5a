/*
 * Translates values between the widget model and Qt, one function per kind of value and without
 * any state but a fixed list of font families. The grid's colours and fonts are brought to the
 * form needed by the same code that serves the widget model, so both look alike. Values without a
 * counterpart get a neutral answer: key 0, the arrow cursor, or an invalid colour.
 */
#include "qt/QtConvert.h"

#include <QStringList>

namespace qtui {

// Only the pair CR LF is replaced; a CR standing alone stays in the text.
QString FromCrLf(std::string_view s) {
    QString text = ToQString(s);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Pairs are folded to LF first. Otherwise the LF of an existing CR LF would get a second CR; this
// way "a\r\nb\nc" comes out with one CR LF at each break.
std::string ToCrLf(const QString& s) {
    QString text = s;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ToStdString(text);
}

// The two special values are caught before ColorToRGB, so they never turn into a real colour.
// Callers can test the result with isValid.
QColor ToQColor(vcl::TColor c) {
    if (c == vcl::clNone || c == vcl::clDefault) return {};
    const vcl::TColor rgb = vcl::ColorToRGB(c);
    return QColor(vcl::GetRValue(rgb), vcl::GetGValue(rgb), vcl::GetBValue(rgb));
}

// A system colour keeps its low byte as the index and gets the model's mark: 0xFF000018 becomes
// 0x80000018. For other colours the top byte is cleared, so 0x02112233 is looked up as 0x00112233.
QColor ToQColor(treelist::TColor c) {
    // The grid marks system colours with a top byte of 0xFF; the widget model with 0x80 (a
    // form's drawing handler may hand the grid one of the model's, clInfoBk say).
    if ((c & 0xFF000000u) == 0xFF000000u || (c & 0xFF000000u) == 0x80000000u)
        return ToQColor(static_cast<vcl::TColor>(0x80000000u | (c & 0xFFu)));
    return ToQColor(static_cast<vcl::TColor>(c & 0xFFFFFFu));
}

namespace {

// The model's fonts are the Chinese desktop's ("宋体"); where the named family is missing,
// Chinese text is drawn in the first of these that is installed.
const QStringList& CjkFallbacks() {
    // Built once, on the first call. The order is the order of preference.
    static const QStringList families = {
        QStringLiteral("Noto Sans CJK SC"),    QStringLiteral("Source Han Sans SC"),
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
        QStringLiteral("AR PL UMing CN"),      QStringLiteral("Droid Sans Fallback")};
    return families;
}

// The named family comes first and the fallbacks always follow, so Qt can also take single
// characters from them that the named family lacks. An empty name leaves just the fallbacks, and a
// size of 0 or less keeps Qt's default size.
QFont MakeFont(const std::string& name, int size, bool bold, bool italic, bool underline, bool strike) {
    QFont f;
    QStringList families;
    if (!name.empty()) families << ToQString(name);
    families << CjkFallbacks();
    f.setFamilies(families);
    if (size > 0) f.setPointSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strike);
    return f;
}

} // namespace

QFont ToQFont(const vcl::TFont& f) {
    const vcl::TFontStyles s = f.Style();
    return MakeFont(f.Name(), f.Size(), (s & vcl::fsBold) != 0, (s & vcl::fsItalic) != 0,
                    (s & vcl::fsUnderline) != 0, (s & vcl::fsStrikeOut) != 0);
}

// The grid's font record supplies only name, size and bold; the other styles are passed as off.
QFont ToQFont(const treelist::TFontInfo& f) {
    return MakeFont(f.Name, f.Size, f.Bold, false, false, false);
}

Qt::Alignment ToQtAlignment(treelist::TAlignment a) {
    switch (a) {
    case treelist::TAlignment::taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case treelist::TAlignment::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case treelist::TAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Letters, digits and function keys form unbroken runs in Qt's numbering, so the distance from the
// first key carries over: F5 lies 4 after F1 and gives VK_F1 + 4.
vcl::TKey ToVirtualKey(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<vcl::TKey>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<vcl::TKey>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<vcl::TKey>(vcl::VK_F1 + (k - Qt::Key_F1));
    // Shift with a digit key: Qt names the symbol the key types on the usual layout, the digit
    // key stays the key pressed (Ctrl+Shift+1 sets the first bookmark).
    static constexpr char ShiftedDigits[] = ")!@#$%^&*(";
    // Qt numbers these symbol keys by their character codes, and the position in the string is the
    // digit: '!' stands at 1 and gives '1', ')' stands at 0 and gives '0'.
    for (int digit = 0; digit < 10; ++digit)
        if (k == ShiftedDigits[digit]) return static_cast<vcl::TKey>('0' + digit);
    switch (k) {
    case Qt::Key_Backspace:
        return vcl::VK_BACK;
    case Qt::Key_Tab:
        return vcl::VK_TAB;
    // Qt tells the main Return key from the keypad's Enter; the model gets the same key for both.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vcl::VK_RETURN;
    case Qt::Key_Escape:
        return vcl::VK_ESCAPE;
    case Qt::Key_Space:
        return vcl::VK_SPACE;
    case Qt::Key_PageUp:
        return vcl::VK_PRIOR;
    case Qt::Key_PageDown:
        return vcl::VK_NEXT;
    case Qt::Key_End:
        return vcl::VK_END;
    case Qt::Key_Home:
        return vcl::VK_HOME;
    case Qt::Key_Left:
        return vcl::VK_LEFT;
    case Qt::Key_Up:
        return vcl::VK_UP;
    case Qt::Key_Right:
        return vcl::VK_RIGHT;
    case Qt::Key_Down:
        return vcl::VK_DOWN;
    case Qt::Key_Insert:
        return vcl::VK_INSERT;
    case Qt::Key_Delete:
        return vcl::VK_DELETE;
    case Qt::Key_Shift:
        return vcl::VK_SHIFT;
    case Qt::Key_Control:
        return vcl::VK_CONTROL;
    case Qt::Key_Alt:
        return vcl::VK_MENU;
    case Qt::Key_Asterisk:
        return vcl::VK_MULTIPLY;
    case Qt::Key_Plus:
        return vcl::VK_ADD;
    case Qt::Key_Minus:
        return vcl::VK_SUBTRACT;
    case Qt::Key_Slash:
        return vcl::VK_DIVIDE;
    default:
        break;
    }
    // Callers must expect 0: the form dialog's event filter, for one, lets such a key pass without
    // preview.
    return 0;
}

// Only these three modifiers are carried over; others, such as Meta or the keypad mark, are
// dropped.
vcl::TShiftState ToShiftState(Qt::KeyboardModifiers m) {
    vcl::TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= vcl::ssShift;
    if (m & Qt::ControlModifier) s |= vcl::ssCtrl;
    if (m & Qt::AltModifier) s |= vcl::ssAlt;
    return s;
}

// Several model cursors share one Qt shape: both the vertical size cursor and the crVSplit
// splitter show the vertical arrows.
Qt::CursorShape ToCursorShape(vcl::TCursor c) {
    switch (c) {
    case vcl::crNone:
        return Qt::BlankCursor;
    case vcl::crCross:
        return Qt::CrossCursor;
    case vcl::crIBeam:
        return Qt::IBeamCursor;
    case vcl::crSizeNS:
    case vcl::crVSplit:
        return Qt::SizeVerCursor;
    case vcl::crSizeWE:
    case vcl::crHSplit:
        return Qt::SizeHorCursor;
    case vcl::crHourGlass:
    case vcl::crSQLWait:
        return Qt::WaitCursor;
    case vcl::crDrag:
        return Qt::DragMoveCursor;
    case vcl::crNoDrop:
    case vcl::crNo:
        return Qt::ForbiddenCursor;
    case vcl::crHandPoint:
        return Qt::PointingHandCursor;
    case vcl::crSizeAll:
        return Qt::SizeAllCursor;
    default:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace qtui
