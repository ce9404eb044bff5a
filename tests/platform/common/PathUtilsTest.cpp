/*
 * Checks how the application folder is found and how ParsePath expands it inside stored paths.
 * TALLYRA_APPDIR takes priority when it holds text; otherwise the folder of the executable is
 * used. Since the variable belongs to the whole process, a test changes it only through
 * AppDirScope.
 */
#include "common/PathUtils.h"
#include "rtl/FileIO.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets TALLYRA_APPDIR for a scope and restores it afterwards.
class AppDirScope {
public:
    // A null value unsets the variable, which is a different case from setting it to empty text.
    explicit AppDirScope(const char* value) {
        const char* old = std::getenv("TALLYRA_APPDIR");
        had_ = old != nullptr;
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        if (had_) old_ = old;
        if (value)
            ::setenv("TALLYRA_APPDIR", value, 1);
        else
            ::unsetenv("TALLYRA_APPDIR");
    }
    ~AppDirScope() {
        if (had_)
            ::setenv("TALLYRA_APPDIR", old_.c_str(), 1);
        else
            ::unsetenv("TALLYRA_APPDIR");
    }

private:
    // Tells a variable that was unset from one that was empty, so the destructor restores the
    // right state.
    bool had_ = false;
    std::string old_;
};

} // namespace

TEST(AppFolder, EnvironmentWinsOverExecutableFolder) {
    {
        AppDirScope s("/opt/tallyra///");
        EXPECT_EQ(common::AppFolder(), "/opt/tallyra");
    }
    {
        AppDirScope s("");
        EXPECT_EQ(common::AppFolder(), rtl::ExecutableFolder());
    }
    {
        AppDirScope s(nullptr);
        EXPECT_EQ(common::AppFolder(), rtl::ExecutableFolder());
    }
}

TEST(ParsePath, ExpandsBothMacroSpellingsAndTurnsBackslashes) {
    AppDirScope s("/opt/tallyra");
    struct Case {
        const char* in;
        const char* expected;
    };
    // Each run of backslashes becomes one slash, and ".." is kept as written, not resolved.
    const Case cases[] = {
        {"$APPDIR\\Data\\Swap\\", "/opt/tallyra/Data/Swap/"},
        {"$AppDir\\..\\我的工程\\块文件", "/opt/tallyra/../我的工程/块文件"},
        {"$APPDIR", "/opt/tallyra"},
        {"$APPDIR\\Conf\\FileExt.INI", "/opt/tallyra/Conf/FileExt.INI"},
        {"$APPDIR/Conf", "/opt/tallyra/Conf"},
        {"$appdir\\x", "$appdir/x"}, // only the two spellings are macros
        {"/abs/path", "/abs/path"},
        {"a\\\\b", "a/b"},
        {"", ""},
        {"$APPDIR;$AppDir", "/opt/tallyra;/opt/tallyra"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::ParsePath(c.in), c.expected) << c.in;
}
