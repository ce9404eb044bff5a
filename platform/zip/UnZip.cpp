/*
 * Reads a zip archive's directory through minizip, judges its entries and unpacks the file entries
 * flat into one folder. Open fills entries_ and a parallel list of directory positions, so one
 * index serves both. ExtractAll first has PlannedFiles go through the whole list, which throws
 * before any output exists, then hands the file entries one by one to ExtractOne, which streams
 * each to a temporary file and renames that over the target. Open must have succeeded before
 * ExtractAll. Open reports failure as false with lastError_, while planning and extraction throw.
 */
#include "zip/UnZip.h"

#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"

#include <minizip/unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace zip {

namespace {

constexpr std::uint16_t kUtf8NameFlag = 1u << 11;
constexpr std::uint32_t kDosReadOnly = 0x01;
constexpr std::uint32_t kDosFolder = 0x10;
constexpr std::uint32_t kDosReparsePoint = 0x400;
// Open gives up when another entry follows the millionth, which bounds the memory the entry list
// can take.
constexpr std::size_t kMaxEntries = 1'000'000;

std::uint32_t UnixMode(const TZipEntry& e) {
    return e.ExternalAttr >> 16;
}

// minizip gives the full year but months from 0, so only the year is shifted: 2020 becomes 120.
// The fields carry no zone, so mktime reads them as local time, and -1 in tm_isdst lets it work
// out daylight saving. A time it cannot convert becomes 0, which ExtractOne takes as "no time to
// set".
std::int64_t DosTime(const tm_unz& t) {
    std::tm tm{};
    tm.tm_sec = static_cast<int>(t.tm_sec);
    tm.tm_min = static_cast<int>(t.tm_min);
    tm.tm_hour = static_cast<int>(t.tm_hour);
    tm.tm_mday = static_cast<int>(t.tm_mday);
    tm.tm_mon = static_cast<int>(t.tm_mon);
    tm.tm_year = static_cast<int>(t.tm_year) - 1900;
    tm.tm_isdst = -1;
    const std::time_t v = std::mktime(&tm);
    return v == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(v);
}

// A name flagged as UTF-8 must be valid UTF-8 and is not tried in another encoding; one without
// the flag goes to DecodeText. Failure is reported through ok, with an empty result, so that one
// bad name does not stop Open from listing the archive.
std::string DecodeName(const std::string& raw, bool utf8Flag, bool& ok) {
    ok = true;
    if (utf8Flag) {
        if (rtl::IsValidUtf8(raw)) return raw;
        ok = false;
        return {};
    }
    try {
        return rtl::DecodeText(raw);
    } catch (const rtl::EPlatformError&) {
        ok = false;
        return {};
    }
}

// Permission bits the extracted file gets.
mode_t FileMode(const TZipEntry& e) {
    const std::uint32_t unixMode = UnixMode(e);
    // The mask drops set-id, sticky and foreign write bits, and 0600 keeps the file readable and
    // writable for its owner: 0777 becomes 0755, 0444 becomes 0644. Entries without a regular-file
    // Unix mode fall through to the DOS read-only bit.
    if ((unixMode & S_IFMT) == S_IFREG) return static_cast<mode_t>((unixMode & 0755) | 0600);
    return (e.ExternalAttr & kDosReadOnly) ? 0444 : 0644;
}

// write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// done until the whole block is out.
void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            rtl::Raise("cannot write " + path + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

bool TZipEntry::IsFolder() const {
    if (!Name.empty() && Name.back() == '/') return true;
    // The DOS folder bit counts only together with a zero size; an entry that has the bit but also
    // carries data is handled as a file.
    return (ExternalAttr & kDosFolder) != 0 && UncompressedSize == 0;
}

bool TZipEntry::IsLink() const {
    if ((UnixMode(*this) & S_IFMT) == S_IFLNK) return true;
    return (ExternalAttr & kDosReparsePoint) != 0;
}

// Trailing slashes go first, so "a/b/" gives "b" and not an empty name. A name made only of
// slashes gives an empty string.
std::string TZipEntry::FlatName() const {
    std::string name = Name;
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string UnsafeEntryReason(const TZipEntry& e) {
    // Tested before the empty name, because a failed decoding also leaves Name empty and would
    // otherwise get the wrong reason.
    if (!e.NameDecoded) return "entry name cannot be decoded";
    const std::string& n = e.Name;
    if (n.empty()) return "entry without a name";
    // The bytes are read as unsigned char; where char is signed, the bytes of non-ASCII UTF-8 text
    // would be negative and count as control characters.
    for (unsigned char c : n)
        if (c < 0x20) return "entry name with a control character: " + n;
    if (n.front() == '/') return "absolute entry name: " + n;
    if (n.size() >= 2 && n[1] == ':' && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z')))
        return "entry name with a drive letter: " + n;
    if (n.find(':') != std::string::npos) return "entry name with a colon: " + n;
    std::size_t start = 0;
    // Walks the parts between slashes, where min turns "not found" into the end of the name. For
    // "a/.." the parts are 0..1 and 2..4, and the second is refused; "a..b" is one part and
    // passes. After a trailing slash, start equals the size and the last part is empty.
    while (start <= n.size()) {
        const std::size_t end = std::min(n.find('/', start), n.size());
        if (n.compare(start, end - start, "..") == 0 && end - start == 2) return "entry name with '..': " + n;
        start = end + 1;
    }
    if (e.IsLink()) return "link entry: " + n;
    if (e.IsEncrypted()) return "encrypted entry: " + n;
    if (!e.IsFolder()) {
        const std::string flat = e.FlatName();
        if (flat.empty() || flat == ".") return "entry without a file name: " + n;
    }
    return {};
}

// Owns the minizip handle, so dropping the Handle closes the archive, also on Open's early
// returns. positions[i] belongs to entries_[i], and ExtractOne relies on that.
struct TUnZip::Handle {
    unzFile file = nullptr;
    std::vector<unz64_file_pos> positions; // one per entry
    ~Handle() {
        if (file) unzClose(file);
    }
};

// Constructor and destructor are defined here because unique_ptr needs the complete Handle type to
// delete it.
TUnZip::TUnZip() = default;
TUnZip::~TUnZip() = default;

void TUnZip::Close() {
    handle_.reset();
    entries_.clear();
    fileName_.clear();
}

bool TUnZip::IsOpen() const {
    return handle_ && handle_->file;
}

bool TUnZip::Open(const std::string& FileName) {
    Close();
    lastError_.clear();
    if (!rtl::FileExists(FileName)) {
        lastError_ = "file not found: " + FileName;
        return false;
    }
    // The archive is read into locals and moved into the members only at the end, so a failed Open
    // leaves nothing open and no partial entry list.
    auto h = std::make_unique<Handle>();
    h->file = unzOpen64(FileName.c_str());
    if (!h->file) {
        lastError_ = "not a readable zip archive: " + FileName;
        return false;
    }
    std::vector<TZipEntry> entries;
    int rc = unzGoToFirstFile(h->file);
    while (rc == UNZ_OK) {
        if (entries.size() >= kMaxEntries) {
            lastError_ = "too many entries in " + FileName;
            return false;
        }
        unz_file_info64 info{};
        // The first call learns the length of the name, the second fills a buffer of that size. A
        // break here leaves rc at UNZ_OK, which the check after the loop reports as a damaged
        // directory.
        if (unzGetCurrentFileInfo64(h->file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        std::string raw(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(h->file, &info, raw.data(), raw.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        unz64_file_pos pos{};
        if (unzGetFilePos64(h->file, &pos) != UNZ_OK) break;
        h->positions.push_back(pos);
        TZipEntry e;
        // A name with a zero byte in it is cut there by most tools: refuse it as undecodable.
        bool ok = raw.find('\0') == std::string::npos;
        bool decoded = false;
        e.Name = DecodeName(raw, (info.flag & kUtf8NameFlag) != 0, decoded);
        e.NameDecoded = ok && decoded;
        // Done after decoding, since in GB18030 the byte of '\' can be the second half of a
        // character. From here on the checks need to know only one separator.
        for (char& c : e.Name)
            if (c == '\\') c = '/';
        e.CompressedSize = info.compressed_size;
        e.UncompressedSize = info.uncompressed_size;
        e.Crc = static_cast<std::uint32_t>(info.crc);
        e.ExternalAttr = static_cast<std::uint32_t>(info.external_fa);
        e.VersionMadeBy = static_cast<std::uint16_t>(info.version);
        e.Flags = static_cast<std::uint16_t>(info.flag);
        e.ModifiedTime = DosTime(info.tmu_date);
        entries.push_back(std::move(e));
        rc = unzGoToNextFile(h->file);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        lastError_ = "damaged zip directory: " + FileName;
        return false;
    }
    handle_ = std::move(h);
    entries_ = std::move(entries);
    fileName_ = FileName;
    return true;
}

// Goes through the complete list before returning a path, and folder entries must pass the name
// checks too. The result has one path per file entry, in archive order, which is how ExtractAll
// pairs them up again.
std::vector<std::string> TUnZip::PlannedFiles(const std::string& DestDir) const {
    std::vector<std::string> files;
    std::map<std::string, std::string> seen; // upper-cased flat name -> stored name
    std::uint64_t total = 0;
    for (const TZipEntry& e : entries_) {
        if (std::string why = UnsafeEntryReason(e); !why.empty()) rtl::Raise("refused zip archive: " + why);
        if (e.IsFolder()) continue;
        const std::string flat = e.FlatName();
        // emplace keeps the first entry under a key, so the message can name both: "a/X.txt" and
        // "b/x.TXT" meet at "X.TXT".
        auto [it, fresh] = seen.emplace(rtl::AsciiUpper(flat), e.Name);
        if (!fresh)
            rtl::Raise("refused zip archive: entries " + it->second + " and " + e.Name + " both extract to " +
                       flat);
        // Written as a subtraction so that the sum cannot overflow; the first test keeps the
        // subtraction from wrapping. With a limit of 100 and a total of 70, a size of 40 is
        // refused because 70 > 60.
        if (e.UncompressedSize > maxTotalSize_ || total > maxTotalSize_ - e.UncompressedSize)
            rtl::Raise("refused zip archive: its files are larger than " + std::to_string(maxTotalSize_) +
                       " bytes");
        total += e.UncompressedSize;
        files.push_back(rtl::JoinPath(DestDir, flat));
    }
    return files;
}

void TUnZip::ExtractAll(const std::string& DestDir, std::vector<std::string>& Written) {
    Written.clear();
    if (!IsOpen()) rtl::Raise("no zip archive open");
    if (!rtl::DirectoryExists(DestDir)) rtl::Raise("folder not found: " + DestDir);
    const std::vector<std::string> planned = PlannedFiles(DestDir);
    std::uint64_t total = 0;
    for (const TZipEntry& e : entries_)
        if (!e.IsFolder()) total += e.UncompressedSize;
    // The budget counts bytes actually unpacked, across all files, while total is the sum of the
    // declared sizes and serves the percentage.
    std::uint64_t budget = maxTotalSize_;
    std::uint64_t done = 0;
    int lastPercent = -1;
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].IsFolder()) continue;
        // next moves on only for files, as planned has no slots for folders. A path enters Written
        // after ExtractOne returns, so when a later entry throws, the list holds just the finished
        // files.
        ExtractOne(i, planned[next], budget, done, total, lastPercent);
        Written.push_back(planned[next]);
        ++next;
    }
    // Without any data to unpack no chunk fires the event, so the closing 100 is sent here.
    if (lastPercent != 100) OnTotalPercent(100);
}

void TUnZip::ExtractOne(std::size_t index, const std::string& target, std::uint64_t& budget,
                        std::uint64_t& done, std::uint64_t total, int& lastPercent) {
    const TZipEntry& e = entries_[index];
    unzFile zf = handle_->file;
    if (unzGoToFilePos64(zf, &handle_->positions[index]) != UNZ_OK)
        rtl::Raise("damaged zip directory: " + fileName_);
    if (unzOpenCurrentFile(zf) != UNZ_OK) rtl::Raise("cannot read entry " + e.Name + " of " + fileName_);

    // The temporary file is made in the target's own folder, because rename cannot move a file
    // across file systems. mkstemp replaces the X's in tmp with the name it really created.
    const std::size_t slash = target.rfind('/');
    std::string tmp =
        (slash == std::string::npos ? std::string(".") : target.substr(0, slash)) + "/.unzip-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        unzCloseCurrentFile(zf);
        rtl::Raise("cannot create a file in the folder of " + target + ": " + std::strerror(errno));
    }
    try {
        std::vector<char> buf(64 * 1024);
        std::uint64_t got = 0;
        for (;;) {
            const int n = unzReadCurrentFile(zf, buf.data(), static_cast<unsigned>(buf.size()));
            if (n < 0) rtl::Raise("damaged entry " + e.Name + " in " + fileName_);
            if (n == 0) break;
            const auto size = static_cast<std::uint64_t>(n);
            got += size;
            // Tested before the chunk is written, so an entry that unpacks to more than its
            // declared size stops without the excess reaching the disk.
            if (got > e.UncompressedSize || size > budget)
                rtl::Raise("entry " + e.Name + " is larger than its archive says");
            budget -= size;
            WriteAll(fd, buf.data(), static_cast<std::size_t>(n), target);
            done += size;
            // 65536 of 1048576 bytes give 6; the event fires only when this whole number changes,
            // and lastPercent starts at -1 so that 0 is reported too.
            const int percent = total ? static_cast<int>(done * 100 / total) : 100;
            if (percent != lastPercent) {
                lastPercent = percent;
                OnTotalPercent(percent);
            }
        }
        // minizip reports a wrong checksum on closing an entry that was read to its end; comparing
        // got also catches data that ends early.
        if (unzCloseCurrentFile(zf) != UNZ_OK || got != e.UncompressedSize)
            rtl::Raise("checksum error in entry " + e.Name + " of " + fileName_);
        ::fchmod(fd, FileMode(e));
        // Set after the last write, which would otherwise move the time again.
        if (e.ModifiedTime > 0) {
            const struct timespec times[2] = {{static_cast<time_t>(e.ModifiedTime), 0},
                                              {static_cast<time_t>(e.ModifiedTime), 0}};
            ::futimens(fd, times);
        }
        const int closed = ::close(fd);
        // Cleared before the check, so that the handler below does not close the same descriptor
        // twice.
        fd = -1;
        if (closed != 0) rtl::Raise("cannot write " + target + ": " + std::strerror(errno));
    } catch (...) {
        // Closes the entry and removes the temporary file, then passes the error on; an existing
        // target is still untouched at this point.
        unzCloseCurrentFile(zf);
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int err = errno;
        ::unlink(tmp.c_str());
        rtl::Raise("cannot write " + target + ": " + std::strerror(err));
    }
}

} // namespace zip
