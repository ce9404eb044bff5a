/*
 * Builds small zip archives on disk from a list of entries, and moves whole files between disk and
 * byte strings. Each entry runs through minizip's open, write and close before the next one
 * begins, and the archive is complete only after the final zipClose() has written the central
 * directory. A failure while writing an archive ends in a std::runtime_error.
 */
#pragma once
// Writes small zip archives for tests with minizip's writer.
#include <minizip/zip.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zipfixture {

struct Entry {
    std::string name; // stored as given, bytes and all
    std::string data;
    std::uint32_t unixMode = 0; // e.g. S_IFREG | 0644, S_IFLNK | 0777; 0: DOS attributes only
    bool utf8Name = true;       // sets the UTF-8 name flag
    bool encrypted = false;     // written with a password
};

inline void WriteZip(const std::string& path, const std::vector<Entry>& entries) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) throw std::runtime_error("cannot create " + path);
    for (const Entry& e : entries) {
        zip_fileinfo zi{};
        // tm_zip starts with the seconds and counts months from 0, so the 5 means June.
        zi.tmz_date = tm_zip{0, 30, 12, 15, 5, 2021};
        // The Unix mode belongs in the upper 16 bits: S_IFREG | 0644 is 0x81A4 and becomes
        // 0x81A40000.
        zi.external_fa = static_cast<uLong>(e.unixMode) << 16;
        // The high byte names the host system, 3 for Unix, which tells a reader that the upper
        // attribute bits hold a mode.
        const uLong madeBy = e.unixMode ? ((3u << 8) | 20u) : 20u;
        const uLong flags = e.utf8Name ? (1u << 11) : 0u;
        int rc =
            zipOpenNewFileInZip4_64(zf, e.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                    e.encrypted ? "secret" : nullptr, 0, madeBy, flags, 0);
        if (rc == ZIP_OK && !e.data.empty())
            rc = zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size()));
        if (rc == ZIP_OK) rc = zipCloseFileInZip(zf);
        if (rc != ZIP_OK) {
            zipClose(zf, nullptr);
            throw std::runtime_error("cannot write entry " + e.name);
        }
    }
    if (zipClose(zf, nullptr) != ZIP_OK) throw std::runtime_error("cannot close " + path);
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace zipfixture
