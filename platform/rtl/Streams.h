/*
 * Declares an abstract byte stream with one read/write position, plus a memory-backed and a
 * file-backed version. A derived class supplies five primitives, and the non-virtual helpers here
 * are built from them, so code that takes a TStream& works with either. Reads, writes and seeks
 * share the one position, so a caller that switches between them must seek in between.
 */
#pragma once
// Byte streams. Read answers the bytes actually read; ReadBuffer and WriteBuffer throw
// EPlatformError when fewer bytes than asked could be moved.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() const = 0;
    virtual void SetSize(std::int64_t size) = 0;

    // Seeking by 0 from the current place reports the position without moving it. It is not const
    // because Seek is not.
    std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::Beginning); }
    // Goes negative when the position has been moved past the end.
    std::int64_t Remaining() { return Size() - Position(); }
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
    void WriteBytes(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
    // Copies `count` bytes from source (all of it from its start when count is 0).
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// Owns its bytes in a std::string, which may hold zero bytes. Copying the object copies both the
// data and the position.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
    void SetSize(std::int64_t size) override;

    void Clear();
    // The pointer holds only until the contents are next resized or replaced, as by a growing
    // Write, SetSize or a load.
    const char* Memory() const { return data_.data(); }
    const std::string& Bytes() const { return data_; }
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const; // atomic: temporary file, sync, rename
    void LoadFromStream(TStream& source);
    // Writes the whole contents whatever pos_ is, starting at the target's current position.
    void SaveToStream(TStream& target) const { target.WriteBuffer(data_.data(), data_.size()); }

private:
    std::string data_;
    // May exceed data_.size() after a Seek; Read then gives 0 and Write fills the gap.
    std::size_t pos_ = 0;
};

// Both Open modes need an existing file; Create makes one or empties the one that is there.
enum class TFileMode { OpenRead, OpenReadWrite, Create };

class TFileStream : public TStream {
public:
    // Throws EPlatformError when the file cannot be opened.
    TFileStream(const std::string& path, TFileMode mode);
    ~TFileStream() override;
    // Copying is barred because two objects would hold the same descriptor and both would close
    // it.
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() const override;
    void SetSize(std::int64_t size) override;
    const std::string& FileName() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace rtl
