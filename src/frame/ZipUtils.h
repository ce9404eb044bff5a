#pragma once
// Zip archives holding project files.
#include "rtl/Event.h"

#include <string>
#include <vector>

namespace zip {
class TUnZip;
}

namespace quantor {

// Fired once the archive's directory has been read, before anything is extracted.
using TZipOpenedEvent = rtl::TEvent<zip::TUnZip&>;
// Percentage of all bytes extracted so far.
using TZipProgressEvent = rtl::TEvent<int>;

// True when FileName exists and its zip directory can be read.
bool IsZipArchive(const std::string& FileName);

// Extracts every file of ZipFile directly into DestDir (created with its parents when
// missing; not created when ZipFile does not exist). Files receives the paths actually
// written, in archive order. Answers True when at least one file was extracted and nothing
// failed. Never throws: a missing or damaged archive, a refused archive (an entry that would
// leave DestDir, a link, two entries with one file name, sizes beyond the bound), a locked
// file or a full disk answer False, with the reason in Problem when given. A refused
// archive deletes and writes nothing.
bool UnzipAll(const std::string& ZipFile, const std::string& DestDir, std::vector<std::string>& Files,
              const TZipOpenedEvent& OnOpened = {}, const TZipProgressEvent& OnProgress = {},
              std::string* Problem = nullptr);

} // namespace quantor
