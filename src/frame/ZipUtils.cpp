/*
 * Tests whether a file opens as a ZIP archive, and unpacks one into a folder. UnzipAll opens the
 * archive, calls OnOpened, deletes files standing in the way and only then extracts; its failures
 * go through one helper that stores the reason, if the caller wants it, and returns false.
 */
#include "frame/ZipUtils.h"

#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "zip/UnZip.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quantor {

bool IsZipArchive(const std::string& FileName) {
    if (!rtl::FileExists(FileName)) return false;
    zip::TUnZip unzip;
    return unzip.Open(FileName);
}

bool UnzipAll(const std::string& ZipFile, const std::string& DestDir, std::vector<std::string>& Files,
              const TZipOpenedEvent& OnOpened, const TZipProgressEvent& OnProgress, std::string* Problem) {
    Files.clear();
    const auto fail = [Problem](const std::string& why) {
        if (Problem) *Problem = why;
        return false;
    };
    if (Problem) Problem->clear();
    if (!rtl::FileExists(ZipFile)) return fail("file not found: " + ZipFile);
    try {
        std::error_code ec;
        // The error code keeps a file-system failure from throwing here; the second existence
        // check decides the outcome.
        if (!rtl::DirectoryExists(DestDir)) std::filesystem::create_directories(DestDir, ec);
        if (!rtl::DirectoryExists(DestDir)) return fail("cannot create folder: " + DestDir);

        zip::TUnZip unzip;
        if (!unzip.Open(ZipFile)) return fail(unzip.LastError());
        OnOpened(unzip);

        // Existing files of the names about to be written go first (only inside DestDir).
        for (const std::string& path : unzip.PlannedFiles(DestDir)) {
            // lstat looks at a link itself, so a link to a folder is removed while a real folder
            // stays.
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.c_str()) != 0)
                rtl::Raise("cannot delete " + path);
        }
        unzip.OnTotalPercent = OnProgress;
        unzip.ExtractAll(DestDir, Files);
        if (Files.empty()) return fail("no files in " + ZipFile);
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

} // namespace quantor
