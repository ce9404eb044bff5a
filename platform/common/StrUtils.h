#pragma once
// Version texts, GUID texts and padding.
#include <string>
#include <string_view>

namespace common {

// Compares two dotted version texts such as "10.11.30": answers -1 when `version` ranks below
// `reference`, 0 when they rank equal, 1 when above.
//
// Ranking: each text is trimmed and split at '.'; the parts compare numerically from the left, a
// missing part counting as 0 ("10.11" equals "10.11.0", "10.9" ranks below "10.11"). A part's value
// is its leading decimal digits (after blanks); anything after them is ignored ("30beta" is 30), a part
// without a leading digit is 0 and a value too large for 64 bits is held at the largest one.
// An empty text (also one of blanks only) means "no version known" and ranks below every non-empty
// text, even "0", and equal to another empty one.
int VersionCheck(std::string_view version, std::string_view reference);

// A fresh random GUID as 32 upper-case hexadecimal digits, without braces or dashes, fit for
// a file or folder name. Throws rtl::EPlatformError when the system has no random source.
std::string GenLiteGUID();

// `text` padded on the left with `pad` to `length` characters (UTF-8 code points); a text that is
// already as long or longer comes back unchanged, never cut.
std::string StrPadLeft(std::string_view text, int length, char32_t pad = U' ');

} // namespace common
