#pragma once
// Integers and strings on a byte stream, as every record and file format of the suite writes them.
//
// An integer is 4 bytes, little-endian, two's complement. A string is its byte length as such an
// integer followed by that many bytes of UTF-8, so it reads back exactly as written (embedded NUL
// bytes included).
//
// Errors: IntFromStream throws rtl::EPlatformError when fewer than 4 bytes are left, and then reads
// nothing. StrFromStream throws rtl::EPlatformError when the length header is negative or reaches past
// the end of the stream; the 4-byte header is consumed, nothing after it.
#include "rtl/Streams.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

void IntToStream(rtl::TStream& stream, std::int32_t value);
std::int32_t IntFromStream(rtl::TStream& stream);
void StrToStream(rtl::TStream& stream, std::string_view text);
std::string StrFromStream(rtl::TStream& stream);

} // namespace common
