/*
 * Converts integers, doubles and strings to and from a little-endian byte format that is the same
 * on every host. The writer appends to a string; the reader moves pos_ forward through a view of
 * the input and checks the remaining length before each read. Failures go through Fail, which adds
 * what is being read and the byte position to the message.
 */
#include "iodata/IoCodec.h"

#include "rtl/Error.h"

#include <bit>
#include <cstring>

namespace iodata {

namespace {
// Appends the value's bytes, least significant first, in one step.
template <typename U> void PutLE(std::string& out, U v) {
    // The number 0x01020304 is stored as the bytes 04 03 02 01 on either kind of host.
    char b[sizeof(U)];
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(b, &v, sizeof(U));
    } else {
        for (std::size_t i = 0; i < sizeof(U); ++i)
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    out.append(b, sizeof(U));
}
// The caller must have checked that sizeof(U) bytes are available. Copying with memcpy allows p to
// be unaligned.
template <typename U> U GetLE(const char* p) {
    U v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof(U));
    } else {
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the
        // higher bits.
        for (std::size_t i = 0; i < sizeof(U); ++i)
            v |= static_cast<U>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return v;
}
} // namespace

void TByteWriter::Int32(std::int32_t v) {
    PutLE(*out_, static_cast<std::uint32_t>(v));
}
void TByteWriter::Int64(std::int64_t v) {
    PutLE(*out_, static_cast<std::uint64_t>(v));
}
// Stores the bit pattern, so the value comes back exactly, without a detour through text.
void TByteWriter::Double(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutLE(*out_, bits);
}
void TByteWriter::Str(std::string_view s) {
    // The length prefix is a signed 32-bit integer, and the reader rejects negative lengths.
    if (s.size() > 0x7FFFFFFF) rtl::Raise("text too long to encode");
    Int32(static_cast<std::int32_t>(s.size()));
    out_->append(s);
}

void TByteReader::Fail(const std::string& why) const {
    rtl::Raise("corrupt " + std::string(what_) + ": " + why + " at byte " + std::to_string(pos_));
}
void TByteReader::Need(std::size_t n) {
    if (n > Remaining())
        Fail("truncated (needs " + std::to_string(n) + " bytes, " + std::to_string(Remaining()) + " left)");
}
std::int32_t TByteReader::Int32() {
    Need(4);
    auto v = static_cast<std::int32_t>(GetLE<std::uint32_t>(in_.data() + pos_));
    pos_ += 4;
    return v;
}
std::int64_t TByteReader::Int64() {
    Need(8);
    auto v = static_cast<std::int64_t>(GetLE<std::uint64_t>(in_.data() + pos_));
    pos_ += 8;
    return v;
}
std::uint8_t TByteReader::Byte() {
    Need(1);
    return static_cast<std::uint8_t>(in_[pos_++]);
}
bool TByteReader::Bool() {
    auto b = Byte();
    if (b > 1) Fail("invalid flag value " + std::to_string(b));
    return b == 1;
}
double TByteReader::Double() {
    Need(8);
    auto bits = GetLE<std::uint64_t>(in_.data() + pos_);
    pos_ += 8;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
// Copies the bytes, so the result does not depend on the input buffer as Raw's view does.
std::string TByteReader::Str() {
    auto n = Int32();
    if (n < 0) Fail("negative length");
    return std::string(Raw(static_cast<std::size_t>(n)));
}
// Comparing n with the remaining length, not pos_ + n with the size, cannot overflow.
std::string_view TByteReader::Raw(std::size_t n) {
    if (n > Remaining()) Fail("length " + std::to_string(n) + " past the end");
    auto v = in_.substr(pos_, n);
    pos_ += n;
    return v;
}
// Checks a count before the caller loops over it. Dividing avoids an overflowing product: with 100
// bytes left and elements of at least 32, up to 3 pass. A minimum of 0 turns this check off.
std::size_t TByteReader::Count(std::size_t minElemSize) {
    auto n = Int32();
    if (n < 0) Fail("negative count");
    auto count = static_cast<std::size_t>(n);
    if (minElemSize > 0 && count > Remaining() / minElemSize)
        Fail("count " + std::to_string(n) + " past the end");
    return count;
}
void TByteReader::ExpectEnd() {
    if (!AtEnd()) Fail(std::to_string(Remaining()) + " unexpected trailing bytes");
}
void TByteReader::ExpectVersion(std::int32_t version) {
    auto v = Int32();
    if (v != version)
        Fail("unsupported version " + std::to_string(v) + " (expected " + std::to_string(version) + ")");
}

} // namespace iodata
