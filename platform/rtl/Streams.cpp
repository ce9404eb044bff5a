/*
 * Implements byte streams over an in-memory string and over a POSIX file descriptor. The checked
 * transfers and CopyFrom are written once on the base class and work through the virtual Read,
 * Write, Seek and Size, so they serve both kinds. Read and Write move bytes at the current
 * position and advance it by the amount moved; a short count is how they report end of data or an
 * I/O error, and ReadBuffer and WriteBuffer turn it into an exception.
 */
#include "rtl/Streams.h"

#include "rtl/Error.h"
#include "rtl/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count == 0) return;
    if (Read(buffer, count) != count) Raise("stream read error: unexpected end of data");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count == 0) return;
    if (Write(buffer, count) != count) Raise("stream write error");
}

// A non-zero count copies from the source's current position; only 0 rewinds it first. Data moves
// in blocks of at most 64 KiB, so 150,000 bytes go as 65,536, 65,536 and 18,928. If the source
// runs out, ReadBuffer throws and the blocks already written stay in this stream.
std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    std::vector<char> buf(64 * 1024);
    std::int64_t left = count;
    while (left > 0) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size())));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= static_cast<std::int64_t>(n);
    }
    return count;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // Seek may leave pos_ beyond the data, so this test must come first: the unsigned subtraction
    // below would otherwise wrap round to a huge length.
    if (pos_ >= data_.size()) return 0;
    const std::size_t n = std::min(count, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    // Grows only when the write passes the end; writing in the middle overwrites and keeps the
    // tail. With 4 bytes held and pos_ at 10, writing 3 gives size 13, and bytes 4 to 9 become
    // zero.
    if (pos_ + count > data_.size()) data_.resize(pos_ + count);
    std::memcpy(data_.data() + pos_, buffer, count);
    pos_ += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = static_cast<std::int64_t>(pos_);
    if (origin == TSeekOrigin::End) base = Size();
    // The offset is added for End too, so -4 from the end of 10 bytes lands on 6. A target past
    // the end is accepted, and a negative one throws before pos_ changes.
    const std::int64_t target = base + offset;
    if (target < 0) Raise("stream seek before the start");
    pos_ = static_cast<std::size_t>(target);
    return target;
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0) Raise("negative stream size");
    data_.resize(static_cast<std::size_t>(size));
    // Shrinking pulls the position back to the new end; growing appends zero bytes and leaves it
    // alone.
    pos_ = std::min(pos_, data_.size());
}

void TMemoryStream::Clear() {
    data_.clear();
    pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
    data_ = ReadFileBytes(path);
    pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
    WriteFileAtomic(path, data_);
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    data_.assign(static_cast<std::size_t>(source.Size()), '\0');
    source.ReadBuffer(data_.data(), data_.size());
    pos_ = 0;
}

TFileStream::TFileStream(const std::string& path, TFileMode mode) : path_(path) {
    int flags = O_RDONLY;
    if (mode == TFileMode::OpenReadWrite) flags = O_RDWR;
    if (mode == TFileMode::Create) flags = O_RDWR | O_CREAT | O_TRUNC;
    // The 0644 mode matters only when O_CREAT makes a new file, and the umask narrows it further.
    // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) Raise("cannot open file: " + path + ": " + std::strerror(errno));
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
        // A signal can interrupt the call before any byte moves; that is retried, while end of
        // file and other errors end the loop with what has been read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
                       : origin == TSeekOrigin::Current ? SEEK_CUR
                                                        : SEEK_END;
    const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (r < 0) Raise("cannot seek in file: " + path_);
    return r;
}

std::int64_t TFileStream::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return 0;
    return st.st_size;
}

void TFileStream::SetSize(std::int64_t size) {
    // The file offset does not move here, unlike in TMemoryStream, where a shrink clamps the
    // position.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Raise("cannot resize file: " + path_);
}

} // namespace rtl
