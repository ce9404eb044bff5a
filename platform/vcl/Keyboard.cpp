/*
 * Converts shortcuts to text and back through one naming function, KeyName. Parsing strips
 * modifier prefixes and then tries key codes until a name matches, so a key added to KeyName is
 * understood in both directions.
 */
#include "vcl/Keyboard.h"

#include "rtl/Utf8.h"

namespace vcl {
namespace {
struct TKeyName {
    TKey Key;
    const char* Name;
};
constexpr TKeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};

// Keys without a name here, such as the numpad ones, give an empty string, which callers take as
// having no text form.
std::string KeyName(TKey key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
    for (const auto& k : kKeyNames)
        if (k.Key == key) return k.Name;
    return {};
}
} // namespace

std::string ShortCutToText(TShortCut sc) {
    const std::string key = KeyName(ShortCutKey(sc));
    // Covers scNone and also modifiers without a named key.
    if (key.empty()) return {};
    std::string out;
    if (sc & scShift) out += "Shift+";
    if (sc & scCtrl) out += "Ctrl+";
    if (sc & scAlt) out += "Alt+";
    return out + key;
}

TShortCut TextToShortCut(std::string_view text) {
    TShiftState shift = 0;
    for (;;) {
        const auto plus = text.find('+');
        // A plus sign at the very end is left in the key text instead of being taken as a
        // separator.
        if (plus == std::string_view::npos || plus + 1 == text.size()) break;
        const auto part = text.substr(0, plus);
        if (rtl::SameTextAscii(part, "Shift"))
            shift |= ssShift;
        else if (rtl::SameTextAscii(part, "Ctrl"))
            shift |= ssCtrl;
        else if (rtl::SameTextAscii(part, "Alt"))
            shift |= ssAlt;
        else
            return scNone;
        text.remove_prefix(plus + 1);
    }
    if (rtl::SameTextAscii(text, "Insert")) return ShortCut(VK_INSERT, shift);
    if (rtl::SameTextAscii(text, "Delete")) return ShortCut(VK_DELETE, shift);
    // "shift+ctrl+3" arrives here as "3" with shift 5, matches key 0x33 and gives 0x6033. Skipping
    // empty names keeps an empty text from matching the first unnamed key.
    for (TKey key = 1; key < 0x100; ++key) {
        const std::string name = KeyName(key);
        if (!name.empty() && rtl::SameTextAscii(name, text)) return ShortCut(key, shift);
    }
    return scNone;
}

} // namespace vcl
