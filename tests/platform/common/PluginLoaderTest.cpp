/*
 * Loads test plug-ins from TEST_PLUGIN_DIR through TPluginLoader and calls them by way of a table
 * of function pointers. Load returns a handle that keeps the library in the process and releases
 * it when it goes out of scope. A refusal gives an empty handle, a reason in LastError and, unless
 * Quiet is set, one error box, which the scripted dialog service records.
 */
#include "common/PluginLoader.h"
#include "common/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

namespace {

// The test plug-ins' table (tests/plugins/TestPlugin.cpp).
struct TTestPluginTable {
    // The function pointers point into the library, so they may be called only while the handle
    // keeps it loaded.
    TPluginHeader Header;
    int (*Twice)(int);
    int (*Calls)(void);
};

constexpr const char* kEntry = "GetTestPlugin";

// Whether the library at Path is loaded in this process now.
bool IsLoaded(const std::string& path) {
    // RTLD_NOLOAD gives a handle only if the library is already present. That handle counts as one
    // more reference, so it must be closed again or the probe itself would keep the library
    // loaded.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    ::dlclose(handle);
    return true;
}

class PluginLoaderTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the guard takes the service out before the
    // service is gone.
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard{dialogs};
    common::TPluginLoader loader{TEST_PLUGIN_DIR};
};

TEST_F(PluginLoaderTest, LoadsCallsAndUnloadsAfterEachUse) {
    const std::string path = loader.PathOf("good.dll");
    // The name was passed with ".dll" and still leads to the ".so" file; Load below accepts it
    // without an extension.
    EXPECT_EQ(path, std::string(TEST_PLUGIN_DIR) + "/good.so");
    for (int use = 0; use < 2; ++use) {
        auto plugin = loader.Load<TTestPluginTable>("good", kEntry, 1);
        ASSERT_TRUE(plugin) << loader.LastError();
        EXPECT_EQ(plugin.Path(), path);
        EXPECT_EQ(plugin->Header.InterfaceVersion, 1u);
        EXPECT_EQ(plugin->Twice(21), 42);
        // A fresh load each use: the plug-in's own state starts again.
        EXPECT_EQ(plugin->Calls(), 1);
        EXPECT_TRUE(IsLoaded(path));
        // Ownership moves to the new handle, which ends with this round of the loop and unloads
        // the library.
        auto moved = std::move(plugin);
        EXPECT_FALSE(plugin.Loaded());
        EXPECT_TRUE(moved.Loaded());
    }
    EXPECT_FALSE(IsLoaded(path));
    EXPECT_TRUE(dialogs.Log().empty());
}

TEST_F(PluginLoaderTest, RefusesFaultyPluginsWithOneMessage) {
    struct Case {
        const char* name;
        std::uint32_t version;
        const char* says; // part of the message
    } cases[] = {
        {"missing", 1, "找不到插件"},
        {"noentry", 1, "没有入口“GetTestPlugin”"},
        {"notable", 1, "没有给出接口"},
        {"version", 1, "接口版本为 7，本程序需要版本 1"},
        {"good", 2, "本程序需要版本 2"},
        {"short", 1, "接口不完整"},
        {"../good", 1, "名称“../good”无效"},
        {"sub/good", 1, "无效"},
        {"", 1, "无效"},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that exactly one box can be expected below.
        dialogs.Clear();
        auto plugin = loader.Load<TTestPluginTable>(c.name, kEntry, c.version);
        EXPECT_FALSE(plugin) << c.name;
        EXPECT_EQ(plugin.Table(), nullptr) << c.name;
        EXPECT_NE(loader.LastError().find(c.says), std::string::npos) << c.name << ": " << loader.LastError();
        const auto errors = dialogs.Texts(common::TMsgKind::Error);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0], loader.LastError());
        // There is no file to probe for "missing", nor for names that PathOf answers with empty
        // text. In the other cases a library opened for checking must have been closed again.
        if (std::string(c.name) != "missing" && !loader.PathOf(c.name).empty()) {
            EXPECT_FALSE(IsLoaded(loader.PathOf(c.name))) << c.name << " stays loaded";
        }
    }
}

TEST_F(PluginLoaderTest, QuietLoadsOnlyKeepTheReason) {
    loader.Quiet = true;
    // Quiet suppresses the box, yet LastError still holds the reason.
    EXPECT_FALSE(loader.Load<TTestPluginTable>("noentry", kEntry, 1));
    EXPECT_FALSE(loader.LastError().empty());
    EXPECT_TRUE(dialogs.Log().empty());
    // A later good load clears the reason.
    EXPECT_TRUE(loader.Load<TTestPluginTable>("good", kEntry, 1));
    EXPECT_TRUE(loader.LastError().empty());
}

TEST(PluginLoader, DefaultFolderIsTheApplicationsPlugins) {
    const std::string folder = common::TPluginLoader::DefaultFolder();
    // "/plugins" has 8 characters, and substr would throw if the subtraction below wrapped around
    // on a shorter text.
    ASSERT_GE(folder.size(), 8u);
    EXPECT_EQ(folder.substr(folder.size() - 8), "/plugins");
    EXPECT_EQ(common::TPluginLoader(folder + "/").Folder(), folder);
}

} // namespace
