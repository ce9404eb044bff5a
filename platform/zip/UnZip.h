#pragma once
// Reading a zip archive's directory and extracting its files into one folder.
//
// Extraction is confined to the target folder: every file lands directly in it under the last
// part of its stored name. Before anything is deleted or written, the whole directory is
// checked, and the archive is refused when an entry name is absolute, has a drive letter or a
// ".." part, cannot be decoded, when an entry is a link or is encrypted, when two entries land
// on one name (names compared ignoring ASCII case), or when the sizes add up to more than
// MaxTotalSize().
#include "rtl/Event.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zip {

struct TZipEntry {
    std::string Name; // stored path as UTF-8 ('\' turned into '/')
    std::uint64_t CompressedSize = 0;
    std::uint64_t UncompressedSize = 0;
    std::uint32_t Crc = 0;
    std::uint32_t ExternalAttr = 0; // DOS attributes in the low byte, Unix mode in the high half
    std::uint16_t VersionMadeBy = 0;
    std::uint16_t Flags = 0;
    bool NameDecoded = true;       // False: the stored name is neither UTF-8 nor GB18030
    std::int64_t ModifiedTime = 0; // seconds since the epoch, local time of the archive

    bool IsFolder() const;
    bool IsLink() const;
    bool IsEncrypted() const { return (Flags & 1u) != 0; }
    // The file name an entry gets in the target folder: the last part of its stored path.
    std::string FlatName() const;
};

// Why an entry cannot be extracted into a folder; empty when it can.
std::string UnsafeEntryReason(const TZipEntry& Entry);

class TUnZip {
public:
    TUnZip();
    ~TUnZip();
    TUnZip(const TUnZip&) = delete;
    TUnZip& operator=(const TUnZip&) = delete;

    // Opens an archive and reads its whole directory. False, with LastError(), when the file
    // is missing or its directory cannot be read; the previous archive is closed either way.
    bool Open(const std::string& FileName);
    void Close();
    bool IsOpen() const;
    const std::string& FileName() const { return fileName_; }
    const std::string& LastError() const { return lastError_; }

    const std::vector<TZipEntry>& Entries() const { return entries_; }

    // Upper bound of the bytes one extraction may write (4 GiB unless set).
    std::uint64_t MaxTotalSize() const { return maxTotalSize_; }
    void SetMaxTotalSize(std::uint64_t Bytes) { maxTotalSize_ = Bytes; }

    // The paths the file entries get in DestDir, in archive order (folders are skipped).
    // Throws rtl::EPlatformError when the archive is refused (see the top of this file).
    std::vector<std::string> PlannedFiles(const std::string& DestDir) const;

    // Extracts every file entry directly into DestDir (which must exist), replacing files of
    // the same names; DOS read-only and Unix permission bits and the modification time are
    // kept. Each file is written under a temporary name and renamed into place once its
    // checksum has been verified. Written receives the paths written, also when a later
    // entry fails. Throws rtl::EPlatformError when the archive is refused or an entry cannot
    // be read or written.
    void ExtractAll(const std::string& DestDir, std::vector<std::string>& Written);

    // Percentage of all bytes extracted so far (0..100), fired as it changes.
    rtl::TEvent<int> OnTotalPercent;

private:
    struct Handle;
    void ExtractOne(std::size_t index, const std::string& target, std::uint64_t& budget, std::uint64_t& done,
                    std::uint64_t total, int& lastPercent);

    std::unique_ptr<Handle> handle_;
    std::string fileName_;
    std::string lastError_;
    std::vector<TZipEntry> entries_;
    std::uint64_t maxTotalSize_ = 4ull << 30;
};

} // namespace zip
