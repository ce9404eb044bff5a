// Reader of zip directories. The input is written to a temporary file and opened; a refusal
// answers false with a message. An open archive lists its entries and plans its files, and
// every planned path lies directly in the target folder; then the archive is extracted into a
// private folder with a small size budget, and nothing may land outside that folder.
#include "FuzzSupport.h"
#include "rtl/FileIO.h"
#include "zip/UnZip.h"

#include <filesystem>

using fuzzsupport::Check;
namespace fs = std::filesystem;

namespace {

// Every file below the folder, relative paths.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        names.push_back(fs::relative(it->path(), folder).string());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = fuzzsupport::ScratchDir();
    const std::string archive = dir + "/input.zip";
    const std::string out = dir + "/out";
    rtl::WriteFileAtomic(archive, fuzzsupport::Input(data, size));

    zip::TUnZip zip;
    if (!zip.Open(archive)) {
        Check(!zip.LastError().empty(), "a refused archive left no message");
        Check(!zip.IsOpen(), "a refused archive stays open");
        return 0;
    }
    bool unsafe = false;
    for (const auto& e : zip.Entries()) {
        (void)e.IsFolder();
        (void)e.IsLink();
        if (!zip::UnsafeEntryReason(e).empty()) unsafe = true;
        const std::string flat = e.FlatName();
        Check(flat.find('/') == std::string::npos, "a flat name keeps a folder part");
    }

    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directory(out);
    bool planned = true;
    try {
        for (const auto& path : zip.PlannedFiles(out)) {
            Check(fs::path(path).parent_path() == fs::path(out),
                  "a planned file lies outside the target folder");
            const std::string name = fs::path(path).filename().string();
            Check(!name.empty() && name != "." && name != "..", "a planned file has no proper name");
        }
    } catch (const rtl::EPlatformError&) {
        planned = false;
    }
    if (unsafe) Check(!planned, "an archive with an unsafe entry was planned");

    zip.SetMaxTotalSize(1 << 20);
    std::vector<std::string> written;
    try {
        zip.ExtractAll(out, written);
    } catch (const rtl::EPlatformError&) {
    }
    if (!planned) Check(written.empty(), "a refused archive wrote files");
    for (const auto& path : written)
        Check(fs::path(path).parent_path() == fs::path(out), "a file was written outside the target folder");
    for (const auto& name : Tree(dir))
        Check(name == "input.zip" || name == "out" || name.rfind("out/", 0) == 0,
              "extraction left something outside the target folder");
    for (const auto& name : Tree(out))
        Check(name.find('/') == std::string::npos, "extraction made a sub-folder");
    fs::remove_all(out, ec);
    return 0;
}
