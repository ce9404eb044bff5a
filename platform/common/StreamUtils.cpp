/*
 * Writes and reads 32-bit integers and length-prefixed strings on a byte stream. The string
 * functions build on the integer ones for their header, so a change to the integer layout changes
 * every stored string too. Bytes are assembled by shifts, which keeps the layout independent of
 * the machine's byte order.
 */
#include "common/StreamUtils.h"

#include "rtl/Error.h"

#include <limits>

namespace common {

void IntToStream(rtl::TStream& stream, std::int32_t value) {
    // Shifting the unsigned form gives the two's complement bytes: -2 is written as FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                    static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    stream.WriteBuffer(bytes, sizeof bytes);
}

std::int32_t IntFromStream(rtl::TStream& stream) {
    if (stream.Remaining() < 4) rtl::Raise("stream read error: integer cut short at the end of the data");
    unsigned char bytes[4];
    stream.ReadBuffer(bytes, sizeof bytes);
    const std::uint32_t u =
        static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
        (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(u);
}

void StrToStream(rtl::TStream& stream, std::string_view text) {
    // Checked before the header goes out, so an oversized text leaves the stream untouched.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        rtl::Raise("stream write error: string longer than 2 GiB");
    // "Hi" becomes 02 00 00 00 48 69.
    IntToStream(stream, static_cast<std::int32_t>(text.size()));
    stream.WriteBuffer(text.data(), text.size());
}

std::string StrFromStream(rtl::TStream& stream) {
    const std::int32_t length = IntFromStream(stream);
    if (length < 0) rtl::Raise("stream read error: negative string length " + std::to_string(length));
    // Checked before the string is allocated, so a damaged header cannot demand up to 2 GiB of
    // memory.
    if (length > stream.Remaining())
        rtl::Raise("stream read error: string length " + std::to_string(length) + " reaches past the end (" +
                   std::to_string(stream.Remaining()) + " bytes left)");
    std::string text(static_cast<std::size_t>(length), '\0');
    stream.ReadBuffer(text.data(), text.size());
    return text;
}

} // namespace common
