#pragma once
// Key codes, shift states and menu shortcuts as the module's handlers see them.
// Key codes are the Windows virtual-key values; a shift state is the byte with bit 1 Shift,
// bit 2 Alt and bit 4 Ctrl (mouse buttons and double click above them).
#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {

using TShiftState = std::uint8_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;
constexpr TShiftState ssDouble = 64;
constexpr TShiftState ssModifiers = ssShift | ssAlt | ssCtrl;

using TKey = std::uint16_t;
constexpr TKey VK_LBUTTON = 0x01;
constexpr TKey VK_RBUTTON = 0x02;
constexpr TKey VK_BACK = 0x08;
constexpr TKey VK_TAB = 0x09;
constexpr TKey VK_RETURN = 0x0D;
constexpr TKey VK_SHIFT = 0x10;
constexpr TKey VK_CONTROL = 0x11;
constexpr TKey VK_MENU = 0x12;
constexpr TKey VK_PAUSE = 0x13;
constexpr TKey VK_ESCAPE = 0x1B;
constexpr TKey VK_SPACE = 0x20;
constexpr TKey VK_PRIOR = 0x21;
constexpr TKey VK_NEXT = 0x22;
constexpr TKey VK_END = 0x23;
constexpr TKey VK_HOME = 0x24;
constexpr TKey VK_LEFT = 0x25;
constexpr TKey VK_UP = 0x26;
constexpr TKey VK_RIGHT = 0x27;
constexpr TKey VK_DOWN = 0x28;
constexpr TKey VK_INSERT = 0x2D;
constexpr TKey VK_DELETE = 0x2E;
// Digits and letters are their ASCII codes: '0'..'9', 'A'..'Z'.
constexpr TKey VK_NUMPAD0 = 0x60;
constexpr TKey VK_MULTIPLY = 0x6A;
constexpr TKey VK_ADD = 0x6B;
constexpr TKey VK_SUBTRACT = 0x6D;
constexpr TKey VK_DECIMAL = 0x6E;
constexpr TKey VK_DIVIDE = 0x6F;
constexpr TKey VK_F1 = 0x70;
constexpr TKey VK_F2 = 0x71;
constexpr TKey VK_F3 = 0x72;
constexpr TKey VK_F4 = 0x73;
constexpr TKey VK_F5 = 0x74;
constexpr TKey VK_F6 = 0x75;
constexpr TKey VK_F7 = 0x76;
constexpr TKey VK_F8 = 0x77;
constexpr TKey VK_F9 = 0x78;
constexpr TKey VK_F10 = 0x79;
constexpr TKey VK_F11 = 0x7A;
constexpr TKey VK_F12 = 0x7B;

// A shortcut: key code in the low byte, modifier flags above it.
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

constexpr TShortCut ShortCut(TKey key, TShiftState shift) {
    return TShortCut((key & 0xFF) | ((shift & ssShift) ? scShift : 0) | ((shift & ssCtrl) ? scCtrl : 0) |
                     ((shift & ssAlt) ? scAlt : 0));
}
constexpr TKey ShortCutKey(TShortCut sc) {
    return TKey(sc & 0xFF);
}
constexpr TShiftState ShortCutShift(TShortCut sc) {
    return TShiftState(((sc & scShift) ? ssShift : 0) | ((sc & scCtrl) ? ssCtrl : 0) |
                       ((sc & scAlt) ? ssAlt : 0));
}
// "Ctrl+B", "Shift+Ctrl+3", "F5", "Ins", "Ctrl+Del"; empty for scNone.
std::string ShortCutToText(TShortCut sc);
// The inverse of ShortCutToText, case-insensitive; also accepts "Insert" and "Delete".
// Answers scNone for a text it does not know.
TShortCut TextToShortCut(std::string_view text);

} // namespace vcl
