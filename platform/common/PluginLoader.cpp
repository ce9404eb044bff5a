/*
 * Turns a plug-in name into an open library with a checked entry table. Load goes through name,
 * file, library, entry point, version and size in that order; a failing step ends in Fail, which
 * keeps the message, shows it unless Quiet is set, and returns an empty handle. The header pointer
 * is stored only after the last check, so a handle that reports Loaded has passed them all.
 */
#include "common/PluginLoader.h"

#include "common/Dialogs.h"
#include "common/PathUtils.h"

#include <filesystem>

namespace common {

void TPluginLibrary::Unload() {
    // The table is valid only while the library is loaded, so the pointer is dropped first.
    header_ = nullptr;
    library_.Unload();
}

TPluginLoader::TPluginLoader(std::string Folder) : folder_(std::move(Folder)) {
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
}

std::string TPluginLoader::DefaultFolder() {
    return AppFolder() + "/plugins";
}

namespace {

// Only text is folded to lower case; tail must already be lower case.
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

} // namespace

std::string TPluginLoader::PathOf(const std::string& Name) const {
    if (Name.empty() || Name.find('/') != std::string::npos || Name.find('\\') != std::string::npos ||
        Name == "." || Name.find("..") != std::string::npos)
        return {};
    std::string stem = Name;
    // At most one extension is removed: "ImportExcel.DLL" gives "ImportExcel.so", while "A.dll.so"
    // keeps its inner ".dll". A bare ".dll" leaves an empty stem, which is refused.
    for (const char* ext : {".dll", ".so"})
        if (EndsWithNoCase(stem, ext)) {
            stem.resize(stem.size() - std::char_traits<char>::length(ext));
            break;
        }
    if (stem.empty()) return {};
    return folder_ + "/" + stem + ".so";
}

TPluginLibrary TPluginLoader::Fail(std::string Message) {
    error_ = std::move(Message);
    if (!Quiet) ShowErrorMsg(error_);
    return {};
}

TPluginLibrary TPluginLoader::Load(const std::string& Name, const std::string& EntryName,
                                   std::uint32_t Version, std::size_t TableSize) {
    error_.clear();
    const std::string path = PathOf(Name);
    if (path.empty()) return Fail("插件名称“" + Name + "”无效。");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Fail("找不到插件“" + path + "”。");

    // Owns the library from here on, so each early return below unloads it again.
    TPluginLibrary plugin;
    if (!plugin.library_.Load(path))
        return Fail("插件“" + path + "”无法加载：" + plugin.library_.LastError());
    auto entry = reinterpret_cast<TPluginEntryFunc>(plugin.library_.FindSymbol(EntryName));
    if (!entry) return Fail("插件“" + path + "”没有入口“" + EntryName + "”。");
    const TPluginHeader* header = entry();
    if (!header) return Fail("插件“" + path + "”的入口“" + EntryName + "”没有给出接口。");
    if (header->InterfaceVersion != Version)
        return Fail("插件“" + path + "”的接口版本为 " + std::to_string(header->InterfaceVersion) +
                    "，本程序需要版本 " + std::to_string(Version) + "。");
    // A larger table passes, as the caller reads only the part it knows: for a 16-byte table type,
    // 24 is accepted and 12 refused.
    if (header->Size < TableSize)
        return Fail("插件“" + path + "”的接口不完整（" + std::to_string(header->Size) + " 字节，需要 " +
                    std::to_string(TableSize) + " 字节）。");
    plugin.header_ = header;
    return plugin;
}

} // namespace common
