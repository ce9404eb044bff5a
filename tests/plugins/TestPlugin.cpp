// A plug-in for the loader's tests. Built several times with different definitions:
// TEST_PLUGIN_VERSION   the interface version its table reports
// TEST_PLUGIN_NO_ENTRY  leaves the entry point out
// TEST_PLUGIN_NO_TABLE  the entry point answers no table
// TEST_PLUGIN_SHORT     the table reports a size smaller than the loader's table type
#include "common/PluginLoader.h"

#include <cstdint>

extern "C" {

struct TTestPluginTable {
    TPluginHeader Header;
    int (*Twice)(int);
    int (*Calls)(void);
};

static int calls = 0; // counts Twice since the library was loaded

[[maybe_unused]] static int Twice(int x) {
    ++calls;
    return 2 * x;
}

[[maybe_unused]] static int Calls(void) {
    return calls;
}

#ifndef TEST_PLUGIN_NO_ENTRY
__attribute__((visibility("default"))) const TPluginHeader* GetTestPlugin(void) {
#ifdef TEST_PLUGIN_NO_TABLE
    return nullptr;
#else
    static const TTestPluginTable table = {
#ifdef TEST_PLUGIN_SHORT
        {static_cast<std::uint32_t>(sizeof(TPluginHeader)), TEST_PLUGIN_VERSION},
#else
        {static_cast<std::uint32_t>(sizeof(TTestPluginTable)), TEST_PLUGIN_VERSION},
#endif
        &Twice,
        &Calls};
    return &table.Header;
#endif
}
#endif
}
