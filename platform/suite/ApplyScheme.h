#pragma once
// The scheme-tidying plug-in ("ApplyScheme", plugins/ApplyScheme.so): tidies the bill items of
// a project against a standard project (an ".sbq" file of the standard-item library).
//
// The entry point "ShowApplyScheme" answers a TApplySchemeTable (common/PluginLoader.h). Its
// Tidy gets the project's bill items (kind, code, name and unit, in tree order), the standard
// project's file and the pricing mode; for each bill item it wants changed it calls Change
// with the item's index and the standard name and unit, and it answers the number of changes
// it reported, or -1 when the standard project cannot be read (nothing reported then). The
// strings it hands to Change are valid during that call only. What the plug-in matches is its
// own business; the module applies the changes as one undo step and reloads the bill.
#include "common/PluginLoader.h"

#include <cstdint>

namespace suite {

inline constexpr const char* kApplySchemeName = "ApplyScheme";
inline constexpr const char* kApplySchemeEntry = "ShowApplyScheme";
inline constexpr std::uint32_t kApplySchemeVersion = 1;

} // namespace suite

extern "C" {
struct TApplySchemeBill {
    int Kind;         // TBQItemKind
    const char* Code; // the code as kept (library code and serial)
    const char* Name;
    const char* Unit;
};
typedef void (*TApplySchemeChangeFunc)(void* Context, int Index, const char* Name, const char* Unit);
struct TApplySchemeTable {
    TPluginHeader Header;
    int (*Tidy)(const TApplySchemeBill* Bills, int Count, const char* StandFile, int PricingMode,
                TApplySchemeChangeFunc Change, void* Context);
};
}
