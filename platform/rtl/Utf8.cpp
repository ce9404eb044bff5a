/*
 * Decodes, encodes and measures UTF-8, folds ASCII case, and converts to and from GB18030 through
 * iconv. DecodeOne is the common base: validation, conversion to UTF-32 and the character offsets
 * all step through the text by the length it gives, so they agree on where characters begin. An
 * invalid byte advances by one, which lets the scan pick up again at the next byte. The
 * character-based functions scan from the start of the text, so their cost grows with its length.
 */
#include "rtl/Utf8.h"

#include "rtl/Error.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace rtl {
namespace {

// Decodes one code point at s[i]; answers its byte length (1 for an invalid byte) and sets cp.
std::size_t DecodeOne(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Gives the six payload bits of the byte k places on, or -1 when the text ends or that byte is
    // not of the form 10xxxxxx.
    auto cont = [&](std::size_t k) -> int {
        if (i + k >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int n = 0;
    char32_t v = 0;
    char32_t min = 0;
    // The lead byte sets the number of continuation bytes, its own payload bits and the smallest
    // value that length may encode. For E4 B8 AD, v goes 0x4, 0x138, 0x4E2D.
    if ((b0 & 0xE0) == 0xC0) {
        n = 1, v = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2, v = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3, v = b0 & 0x07, min = 0x10000;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    for (int k = 1; k <= n; ++k) {
        const int c = cont(static_cast<std::size_t>(k));
        if (c < 0) {
            cp = 0xFFFD;
            return 1;
        }
        v = (v << 6) | static_cast<char32_t>(c);
    }
    // Rejects overlong forms (C0 80 would decode to 0, below 0x80), values past the Unicode range
    // and surrogates. Only the first byte is consumed, so the bytes after it are examined on their
    // own.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
        cp = 0xFFFD;
        return 1;
    }
    cp = v;
    return static_cast<std::size_t>(n) + 1;
}

// A real U+FFFD in the text, EF BF BD, decodes to the same code point as an error but with length
// 3, so the length tells them apart.
bool DecodeValid(std::string_view s, std::size_t i, std::size_t& len) {
    char32_t cp = 0;
    len = DecodeOne(s, i, cp);
    return !(cp == 0xFFFD && len == 1 && static_cast<unsigned char>(s[i]) >= 0x80);
}

// Picks the shortest form for the value: 0xE9 is below 0x800 and becomes C3 A9. It does not check
// for surrogates or values past 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Convert(std::string_view s, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) Raise(std::string("text codec not available: ") + from);
    // Closes the descriptor on every way out, including the exceptions raised below.
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    std::string out;
    out.resize(s.size() * 4 + 16);
    // iconv takes a pointer to non-const input and advances it, so it works on a private copy.
    std::string in(s);
    char* inp = in.data();
    std::size_t inleft = in.size();
    char* outp = out.data();
    std::size_t outleft = out.size();
    while (inleft > 0) {
        if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                // Note the bytes written before resizing, since the resize may move the buffer and
                // leave outp dangling. iconv has already advanced inp and inleft, so the next pass
                // resumes where this one stopped.
                const std::size_t used = static_cast<std::size_t>(outp - out.data());
                out.resize(out.size() * 2);
                outp = out.data() + used;
                outleft = out.size() - used;
                continue;
            }
            // Reached for malformed input and also for a character cut off at the end of the text.
            Raise(std::string("text is not valid ") + from);
        }
    }
    out.resize(static_cast<std::size_t>(outp - out.data()));
    return out;
}

} // namespace

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 0;
        if (!DecodeValid(s, i, len)) return false;
        i += len;
    }
    return true;
}

std::u32string Utf8ToUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        i += DecodeOne(s, i, cp);
        out += cp;
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s)
        AppendUtf8(out, cp);
    return out;
}

std::vector<std::size_t> Utf8CharStarts(std::string_view s) {
    std::vector<std::size_t> starts;
    starts.reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size();) {
        starts.push_back(i);
        char32_t cp = 0;
        i += DecodeOne(s, i, cp);
    }
    // The closing offset lets callers take any character's end from the next entry. "aéb" gives 0,
    // 1, 3, 4, and empty text gives just 0, hence a length of 0.
    starts.push_back(s.size());
    return starts;
}

std::size_t Utf8Length(std::string_view s) {
    return Utf8CharStarts(s).size() - 1;
}

std::string Utf8Copy(std::string_view s, std::size_t start, std::size_t count) {
    const auto starts = Utf8CharStarts(s);
    const std::size_t chars = starts.size() - 1;
    if (start >= chars) return {};
    // Comparing with chars - start avoids the overflow that start + count could have. For "aéb"
    // with start 1 and count 1, the offsets 1 and 3 cut out the two bytes of "é".
    const std::size_t end = (count == std::string::npos || count > chars - start) ? chars : start + count;
    return std::string(s.substr(starts[start], starts[end] - starts[start]));
}

std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    // ASCII folding never changes the length, so differing sizes settle it without a scan.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    // The cast matters where char is signed: bytes of 0x80 and up would be negative, count as
    // blanks, and multi-byte characters would be cut.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

std::string Gb18030ToUtf8(std::string_view s) {
    return Convert(s, "UTF-8", "GB18030");
}
std::string Utf8ToGb18030(std::string_view s) {
    return Convert(s, "GB18030", "UTF-8");
}

std::string DecodeText(std::string_view bytes) {
    // The mark is itself valid UTF-8, so it has to go before the check or it would stay as the
    // first character.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // UTF-8 is tried first because its multi-byte sequences can often be read as GB18030 too,
    // giving wrong characters with no error.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Gb18030ToUtf8(bytes);
}

} // namespace rtl
