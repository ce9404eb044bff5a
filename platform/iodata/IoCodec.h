#pragma once
// Little-endian, length-prefixed encoding of the framework's records and item streams.
// Integers are 4 bytes (two's complement), 64-bit integers and reals 8 bytes (IEEE 754),
// strings and byte blocks a 4-byte length followed by the bytes.
//
// Errors: every TByteReader read throws rtl::EPlatformError when the input ends early, a
// length runs past the end or exceeds the reader's limit, or a count is negative. A reader
// that threw leaves the object being read unchanged because every stream decodes into a
// fresh object and swaps it in only when the whole input was read.
#include "rtl/Error.h"
#include "rtl/Streams.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace iodata {

class TByteWriter {
public:
    TByteWriter() = default;
    // Appends to the target instead of its own buffer (Bytes and Take then answer nothing).
    explicit TByteWriter(std::string& target) : out_(&target) {}
    TByteWriter(const TByteWriter&) = delete;
    TByteWriter& operator=(const TByteWriter&) = delete;
    void Int32(std::int32_t v);
    void Int64(std::int64_t v);
    void Byte(std::uint8_t v) { out_->push_back(static_cast<char>(v)); }
    void Bool(bool v) { Byte(v ? 1 : 0); }
    void Double(double v);
    void Str(std::string_view s);
    void Raw(std::string_view s) { out_->append(s); }
    const std::string& Bytes() const { return own_; }
    std::string Take() { return std::move(own_); }

private:
    std::string own_;
    std::string* out_ = &own_;
};

class TByteReader {
public:
    explicit TByteReader(std::string_view in, std::string_view what = "stream") : in_(in), what_(what) {}
    std::int32_t Int32();
    std::int64_t Int64();
    std::uint8_t Byte();
    bool Bool();
    double Double();
    std::string Str();
    std::string_view Raw(std::size_t n);
    // A count of following elements; refused when negative or when even the smallest element
    // (minElemSize bytes each) could not fit in what is left.
    std::size_t Count(std::size_t minElemSize = 1);
    std::size_t Remaining() const { return in_.size() - pos_; }
    std::size_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ == in_.size(); }
    // Refuses trailing bytes after a complete value.
    void ExpectEnd();
    // Reads the leading version integer and refuses any other value.
    void ExpectVersion(std::int32_t version);
    [[noreturn]] void Fail(const std::string& why) const;

private:
    void Need(std::size_t n);
    std::string_view in_;
    std::size_t pos_ = 0;
    std::string_view what_;
};

// Reads what is left of source and hands it to decode, which answers how many bytes it used;
// source is then just past those bytes. When decode throws, source is back where it was.
template <typename TDecode> void DecodeFromTStream(rtl::TStream& source, const char* what, TDecode&& decode) {
    const auto start = source.Position();
    const auto left = source.Remaining();
    if (left < 0) rtl::Raise(std::string("cannot read ") + what);
    // A memory stream is decoded in place: copying what is left for each record would make
    // reading a stream of many records quadratic.
    std::string copy;
    std::string_view bytes;
    if (const auto* memory = dynamic_cast<const rtl::TMemoryStream*>(&source)) {
        bytes = std::string_view(memory->Memory() + start, static_cast<std::size_t>(left));
    } else {
        copy.assign(static_cast<std::size_t>(left), '\0');
        if (left > 0) source.ReadBuffer(copy.data(), copy.size());
        bytes = copy;
    }
    std::size_t used = 0;
    try {
        used = decode(bytes);
    } catch (...) {
        source.SetPosition(start);
        throw;
    }
    source.SetPosition(start + static_cast<std::int64_t>(used));
}

} // namespace iodata
