#pragma once
// UTF-8 helpers. Text is UTF-8 everywhere; comparisons of codes and names work on whole
// characters. GB18030 is accepted on read where a file is not valid UTF-8.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

bool IsValidUtf8(std::string_view s);
// Code points of s; an invalid byte decodes as U+FFFD and counts as one character.
std::u32string Utf8ToUtf32(std::string_view s);
std::string Utf32ToUtf8(std::u32string_view s);
// Number of characters (code points).
std::size_t Utf8Length(std::string_view s);
// Characters [start, start+count) counted in code points (0-based); clamps to the text.
std::string Utf8Copy(std::string_view s, std::size_t start, std::size_t count = std::string::npos);
// Byte offsets at which each character starts, plus s.size() at the end.
std::vector<std::size_t> Utf8CharStarts(std::string_view s);

// ASCII-only case mapping; other characters are kept as they are.
std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b); // case-insensitive on ASCII letters

std::string Trim(std::string_view s); // ASCII white space and control characters

// Converts GB18030 bytes to UTF-8; throws EPlatformError when the bytes are not GB18030.
std::string Gb18030ToUtf8(std::string_view s);
std::string Utf8ToGb18030(std::string_view s);
// Text of a file's bytes: a UTF-8 BOM is dropped; valid UTF-8 stays; otherwise read as GB18030.
std::string DecodeText(std::string_view bytes);

} // namespace rtl
