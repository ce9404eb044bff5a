/*
 * Ranks dotted version texts, makes random GUID texts and pads UTF-8 text. VersionCheck trims both
 * texts, settles empty ones first, then compares the number lists that VersionParts builds. The
 * functions share no state.
 */
#include "common/StrUtils.h"

#include "rtl/Error.h"
#include "rtl/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace common {

namespace {

// Returns at least one part, since the text after the last dot is always pushed: "10..5" gives 10,
// 0, 5 and "3." gives 3, 0.
std::vector<std::uint64_t> VersionParts(std::string_view text) {
    std::vector<std::uint64_t> parts;
    std::size_t i = 0;
    while (true) {
        const std::size_t dot = text.find('.', i);
        std::string_view part =
            text.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
        std::size_t k = 0;
        while (k < part.size() && (part[k] == ' ' || part[k] == '\t'))
            ++k;
        std::uint64_t value = 0;
        constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
        for (; k < part.size() && part[k] >= '0' && part[k] <= '9'; ++k) {
            const auto digit = static_cast<std::uint64_t>(part[k] - '0');
            // The test runs before the multiplication, so value never wraps. Once held at max it
            // stays there, because max is above (max - digit) / 10 for every digit.
            value = value > (max - digit) / 10 ? max : value * 10 + digit;
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        i = dot + 1;
    }
    return parts;
}

} // namespace

int VersionCheck(std::string_view version, std::string_view reference) {
    const std::string a = rtl::Trim(version);
    const std::string b = rtl::Trim(reference);
    // At least one text is empty here, so equal emptiness means both are.
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
    const std::vector<std::uint64_t> pa = VersionParts(a);
    const std::vector<std::uint64_t> pb = VersionParts(b);
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // The shorter list is filled with zeros: "10.11" against "10.11.2" compares 0 with 2 at
        // the third part and gives -1.
        const std::uint64_t x = i < pa.size() ? pa[i] : 0;
        const std::uint64_t y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::string GenLiteGUID() {
    std::uint8_t bytes[16];
    try {
        std::random_device source;
        for (std::size_t i = 0; i < sizeof bytes; i += 4) {
            // One 32-bit draw fills four bytes, lowest byte first, so four draws fill all 16.
            const std::uint32_t r = source();
            for (std::size_t k = 0; k < 4; ++k)
                bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
        }
    } catch (const std::exception& e) {
        rtl::Raise(std::string("no random source for a GUID: ") + e.what());
    }
    // Only the top bits are replaced, the rest stays random: the 13th digit of the text is 4 and
    // the 17th is 8, 9, A or B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    for (std::uint8_t b : bytes) {
        text += hex[b >> 4];
        text += hex[b & 0x0F];
    }
    return text;
}

std::string StrPadLeft(std::string_view text, int length, char32_t pad) {
    const std::size_t have = rtl::Utf8Length(text);
    // The sign test must come first: a negative length cast to size_t would turn huge and start an
    // enormous padding loop.
    if (length <= 0 || have >= static_cast<std::size_t>(length)) return std::string(text);
    const std::string padChar = rtl::Utf32ToUtf8(std::u32string(1, pad));
    std::string out;
    for (std::size_t i = have; i < static_cast<std::size_t>(length); ++i)
        out += padChar;
    out += text;
    return out;
}

} // namespace common
