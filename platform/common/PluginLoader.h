#pragma once
// The run-time plug-ins of the application folder's "plugins/" folder.
//
// A plug-in is a shared library "plugins/NAME.so" (the suite's "NAME.dll" names map to it)
// with one C entry point of a fixed name (the suite's: "GetExcelForm", "ShowApplyScheme",
// "GetAddiFeeMng"). The entry point takes no argument and answers the plug-in's entry table:
// a C struct that begins with a TPluginHeader (the size of the whole table and the
// interface version the plug-in was built for), followed by the plug-in's function pointers.
//
//     extern "C" const TMyTable* GetExcelForm(void);   // TMyTable { TPluginHeader Header; ... }
//
// The caller names the version it speaks. A table of another version, or one smaller than
// the caller's table type, is refused: a plug-in never runs against an interface it was not
// built for.
//
// Each use loads the library, asks the entry point once, and unloads the library when the
// TPlugin handle goes (RAII). The table and every function of it are valid only while the
// handle lives. The library is loaded by absolute path only (TLibrary), and the name must
// be a bare file name: no folder, no "..".
//
// Errors: a missing library, a missing entry point, an entry point that answers no table, a
// table of another version or size give one clear message (ShowErrorMsg, unless the caller
// asks for a quiet load), LastError() says the same, and the handle is empty; nothing else
// changes.
#include "common/DynLib.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

extern "C" {
// The start of every plug-in's entry table.
struct TPluginHeader {
    std::uint32_t Size;             // sizeof the whole entry table
    std::uint32_t InterfaceVersion; // the interface the plug-in implements
};
// The entry point's type.
typedef const TPluginHeader* (*TPluginEntryFunc)(void);
}

namespace common {

// A loaded plug-in and its entry table; unloads the library when it goes.
class TPluginLibrary {
public:
    TPluginLibrary() = default;
    TPluginLibrary(TPluginLibrary&& Other) noexcept
        : library_(std::move(Other.library_)), header_(std::exchange(Other.header_, nullptr)) {}
    TPluginLibrary& operator=(TPluginLibrary&& Other) noexcept {
        if (this != &Other) {
            library_ = std::move(Other.library_);
            header_ = std::exchange(Other.header_, nullptr);
        }
        return *this;
    }

    bool Loaded() const { return header_ != nullptr; }
    explicit operator bool() const { return Loaded(); }
    const TPluginHeader* Header() const { return header_; }
    const std::string& Path() const { return library_.Path(); }
    // Unloads now; the table is gone afterwards.
    void Unload();

private:
    friend class TPluginLoader;
    TLibrary library_;
    const TPluginHeader* header_ = nullptr;
};

// The typed handle: Table() and -> reach the plug-in's entry table T (which begins with a
// TPluginHeader).
template <class T> class TPlugin : public TPluginLibrary {
public:
    TPlugin() = default;
    explicit TPlugin(TPluginLibrary&& Library) : TPluginLibrary(std::move(Library)) {}
    const T* Table() const { return reinterpret_cast<const T*>(Header()); }
    const T* operator->() const { return Table(); }
};

class TPluginLoader {
public:
    // Plug-ins of Folder (absolute); the default is the application folder's "plugins".
    explicit TPluginLoader(std::string Folder = DefaultFolder());
    static std::string DefaultFolder();
    const std::string& Folder() const { return folder_; }

    // The full path of a plug-in: Folder/NAME.so for "NAME", "NAME.so" or "NAME.dll"; empty
    // when Name is empty or holds a folder or "..".
    std::string PathOf(const std::string& Name) const;

    // Loads the plug-in, asks its entry point and checks the table's version and size.
    TPluginLibrary Load(const std::string& Name, const std::string& EntryName, std::uint32_t Version,
                        std::size_t TableSize);
    template <class T>
    TPlugin<T> Load(const std::string& Name, const std::string& EntryName, std::uint32_t Version) {
        return TPlugin<T>(Load(Name, EntryName, Version, sizeof(T)));
    }

    // With Quiet set, failures only set LastError (for commands that end without a message).
    bool Quiet = false;
    const std::string& LastError() const { return error_; }

private:
    TPluginLibrary Fail(std::string Message);
    std::string folder_;
    std::string error_;
};

} // namespace common
