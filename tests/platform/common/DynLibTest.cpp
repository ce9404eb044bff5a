/*
 * Loads shared libraries through TLibrary, looks up their symbols and checks how refusals are
 * reported. A refused Load returns false and leaves a reason in LastError, while the constructor
 * throws rtl::EPlatformError for the same path. The C library of the running process serves as a
 * library that is sure to be loadable.
 */
#include "common/DynLib.h"
#include "rtl/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>

namespace {

// The absolute path of the C library this process runs on.
std::string LibcPath() {
    // dladdr tells which loaded object contains the address of strlen. The name it gives need not
    // be absolute, which is why the caller checks the first character before using it.
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&::strlen), &info) || !info.dli_fname) return "";
    return info.dli_fname;
}

} // namespace

TEST(Library, RefusesNamesThatAreNotAbsolute) {
    for (const char* name : {"libc.so.6", "./libc.so.6", "plugins/ImportExcel.so", ""}) {
        common::TLibrary lib;
        EXPECT_FALSE(lib.Load(name)) << name;
        EXPECT_FALSE(lib.Loaded());
        EXPECT_NE(lib.LastError().find("absolute"), std::string::npos) << lib.LastError();
        EXPECT_THROW(common::TLibrary{name}, rtl::EPlatformError) << name;
    }
}

TEST(Library, LoadsByAbsolutePathAndFindsExports) {
    const std::string path = LibcPath();
    if (path.empty() || path.front() != '/') GTEST_SKIP() << "no absolute path of the C library";
    common::TLibrary lib(path);
    ASSERT_TRUE(lib.Loaded());
    EXPECT_EQ(lib.Path(), path);
    auto* len = lib.Function<std::size_t(const char*)>("strlen");
    EXPECT_EQ(len("quantor"), 7u);
    // FindSymbol reports an absent name with null and LastError, whereas Function throws for the
    // same name.
    EXPECT_EQ(lib.FindSymbol("no_such_export_here"), nullptr);
    EXPECT_NE(lib.LastError().find("no_such_export_here"), std::string::npos) << lib.LastError();
    EXPECT_THROW(lib.Function<void()>("no_such_export_here"), rtl::EPlatformError);
    common::TLibrary moved(std::move(lib));
    EXPECT_TRUE(moved.Loaded());
    // The move hands the library over, so the source reads as not loaded and only the new owner
    // can unload it.
    EXPECT_FALSE(lib.Loaded());
    moved.Unload();
    EXPECT_FALSE(moved.Loaded());
    EXPECT_EQ(moved.FindSymbol("strlen"), nullptr);
}

TEST(Library, LoaderRefusalNamesTheFile) {
    testsupport::TempDir t;
    const std::string bogus = t.File("ApplyScheme.so");
    std::ofstream(bogus) << "not a shared object";
    // Two different loader failures are covered, a file with the wrong content and a file that
    // does not exist; both messages must contain the path.
    for (const std::string& path : {bogus, t.File("missing.so")}) {
        common::TLibrary lib;
        EXPECT_FALSE(lib.Load(path));
        EXPECT_NE(lib.LastError().find(path), std::string::npos) << lib.LastError();
        try {
            common::TLibrary thrown(path);
            ADD_FAILURE() << "loaded " << path;
        } catch (const rtl::EPlatformError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
}
