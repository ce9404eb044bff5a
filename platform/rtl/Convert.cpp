/*
 * Converts between text and numbers with from_chars and to_chars, which ignore the locale. Readers
 * trim the text, require all of it to be consumed and answer nullopt on failure; the Def variants
 * turn that into the caller's default. Format walks a printf pattern and sends floating-point
 * conversions to the writers here, leaving integers to snprintf. NormalizeNumberText is a separate
 * step that a caller runs on typed text before reading it, since the readers themselves accept
 * ASCII forms only.
 */
#include "rtl/Convert.h"

#include "rtl/Utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace rtl {
namespace {

// Stands in front of from_chars, which would also accept "inf" and "nan". "5.", ".5" and "-1e3"
// pass; "", ".", "1e" and "1.2.3" do not.
bool LooksDecimal(std::string_view t) {
    // Optional sign, digits with at most one '.', optional exponent: nothing else.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool digits = false, dot = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        bool expDigits = false;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, expDigits = true;
        // An exponent mark needs at least one digit after it, with or without a sign.
        if (!expDigits) return false;
    }
    return i == t.size();
}

} // namespace

std::optional<double> TryStrToFloat(std::string_view s) {
    std::string t = Trim(s);
    if (!LooksDecimal(t)) return std::nullopt;
    std::string_view v = t;
    // from_chars takes a leading minus but no plus.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    double out = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // A well-formed text can still fail here: "1e999" is out of range.
    if (ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
    return out;
}

bool IsDecimalText(std::string_view s) {
    return LooksDecimal(Trim(s));
}

double StrToFloatDef(std::string_view s, double def) {
    return TryStrToFloat(s).value_or(def);
}

std::optional<std::int64_t> TryStrToInt(std::string_view s) {
    std::string t = Trim(s);
    std::string_view v = t;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    std::int64_t out = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // Parsing stops at the first character that is no digit, so "12.0" leaves ".0" unread and is
    // refused, as is a value beyond 64 bits.
    if (ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
    return out;
}

int StrToIntDef(std::string_view s, int def) {
    auto v = TryStrToInt(s);
    // The range check comes before the cast, so "3000000000" gives def and not a wrapped number.
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return def;
    return static_cast<int>(*v);
}

std::string IntToStr(std::int64_t v) {
    return std::to_string(v);
}

std::string FloatToStr(double v) {
    std::array<char, 64> buf{};
    // Without a precision argument to_chars writes the shortest text that round-trips.
    auto [p, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    if (ec != std::errc()) return "0";
    std::string out(buf.data(), p);
    if (out == "-0") out = "0";
    return out;
}

std::string FormatFixed(double v, int digits) {
    digits = std::clamp(digits, 0, 15);
    // Room for the longest result: a double has up to 309 digits before the point, and sign, point
    // and 15 decimals bring that to 326.
    std::array<char, 400> buf{};
    auto [p, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, digits);
    if (ec != std::errc()) return "0";
    std::string out(buf.data(), p);
    // "-0.00" reads as zero: print it without the sign.
    if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

std::string Format(const char* fmt, ...) {
    // Floating-point conversions go through FormatFixed / to_chars so that the process
    // locale never changes the decimal separator.
    std::string out;
    va_list ap;
    va_start(ap, fmt);
    for (const char* f = fmt; *f; ++f) {
        if (*f != '%') {
            out += *f;
            continue;
        }
        ++f;
        if (*f == '%') {
            out += '%';
            continue;
        }
        // The conversion is collected again piece by piece, so that the default branch can hand
        // snprintf the same flags, width and precision: "%04x" arrives there unchanged.
        std::string spec = "%";
        while (*f && std::strchr("-+ #0", *f))
            spec += *f++;
        while (*f && std::isdigit(static_cast<unsigned char>(*f)))
            spec += *f++;
        int precision = -1;
        if (*f == '.') {
            spec += *f++;
            precision = 0;
            while (*f && std::isdigit(static_cast<unsigned char>(*f))) {
                // Built digit by digit for FormatFixed; "%.f" leaves it at 0, and no point at all
                // leaves -1.
                precision = precision * 10 + (*f - '0');
                spec += *f++;
            }
        }
        std::string lengthMod;
        while (*f == 'l' || *f == 'h' || *f == 'z')
            lengthMod += *f++;
        const char conv = *f;
        // The pattern ended inside a conversion; going on would step past its terminator.
        if (!conv) break;
        std::array<char, 128> buf{};
        switch (conv) {
        case 'f':
        case 'F': {
            const double v = va_arg(ap, double);
            // Six decimals is C's own default when no precision is given; "%.2f" with 3.14159
            // gives "3.14".
            out += FormatFixed(v, precision < 0 ? 6 : precision);
            break;
        }
        case 'g':
        case 'G':
        case 'e':
        case 'E': {
            const double v = va_arg(ap, double);
            out += FloatToStr(v);
            break;
        }
        case 's': {
            const char* s = va_arg(ap, const char*);
            // A null string prints as nothing.
            out += s ? s : "";
            break;
        }
        case 'c':
            // A char passed through the ellipsis is promoted to int and must be read as one.
            out += static_cast<char>(va_arg(ap, int));
            break;
        default: {
            spec += lengthMod;
            spec += conv;
            // The length modifier decides the type taken from the argument list, which must match
            // what the caller passed or the later arguments are misread. Types shorter than int
            // arrive as int, so "h" needs no branch.
            if (lengthMod == "ll") {
                std::snprintf(buf.data(), buf.size(), spec.c_str(), va_arg(ap, long long));
            } else if (lengthMod == "l" || lengthMod == "z") {
                std::snprintf(buf.data(), buf.size(), spec.c_str(), va_arg(ap, long));
            } else {
                std::snprintf(buf.data(), buf.size(), spec.c_str(), va_arg(ap, int));
            }
            out += buf.data();
        }
        }
    }
    va_end(ap);
    return out;
}

namespace {

// The ASCII character a multi-byte number character at the start of s stands for, with its
// length in bytes; 0 when s does not start with one.
std::pair<char, std::size_t> AsciiOfNumberChar(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBC && byte(2) >= 0x80 && byte(2) <= 0xBF) {
        // U+FF00..U+FF3F: the full-width forms of ASCII 0x20..0x5F.
        const char ascii = static_cast<char>(byte(2) - 0x80 + 0x20);
        // Bytes EF BC 95 give 0x95 - 0x80 + 0x20 = 0x35, the digit 5. The value is at least 0x20,
        // so strchr cannot match its own terminator. Other full-width characters, such as letters,
        // are reported as no match.
        if ((ascii >= '0' && ascii <= '9') || std::strchr("+-.*/,()[]", ascii) != nullptr) return {ascii, 3};
        return {0, 0};
    }
    if (s.size() >= 3 && byte(0) == 0xE3 && byte(1) == 0x80) {
        if (byte(2) == 0x80) return {' ', 3}; // U+3000 ideographic space
        if (byte(2) == 0x82) return {'.', 3}; // U+3002 ideographic full stop
        return {0, 0};
    }
    if (s.size() >= 3 && byte(0) == 0xE2 && byte(1) == 0x88 && byte(2) == 0x92) return {'-', 3}; // U+2212
    if (s.size() >= 2 && byte(0) == 0xC3 && byte(1) == 0x97) return {'*', 2};                    // U+00D7
    if (s.size() >= 2 && byte(0) == 0xC3 && byte(1) == 0xB7) return {'/', 2};                    // U+00F7
    return {0, 0};
}

} // namespace

std::string NormalizeNumberText(std::string_view s) {
    std::string out;
    // A replacement is shorter than its source, so the output never outgrows the input.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) {
            const auto [ascii, length] = AsciiOfNumberChar(s.substr(i));
            if (length > 0) {
                out += ascii;
                i += length;
                continue;
            }
        }
        // An unmatched character is copied byte by byte; in valid UTF-8 its continuation bytes lie
        // in 80..BF and cannot pass for a lead byte.
        out += s[i++];
    }
    return out;
}

} // namespace rtl
