#pragma once
// A temporary project file and the precision options the siblings round with.
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "rtl/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace siblingtest {

// Project options with the given decimals for quantities, prices and totals.
struct TPrecisionStore {
    explicit TPrecisionStore(int qty = 3, int price = 2, int total = 2, bool floatMode = false) {
        store.WriteInteger("Precision", "Qty", qty);
        store.WriteInteger("Precision", "Price", price);
        store.WriteInteger("Precision", "Total", total);
        store.WriteBool("Precision", "FloatMode", floatMode);
    }
    rtl::TMemIniFile store;
    quantor::TProjectOptions options{&store};
};

// A fresh project file in a temporary folder.
struct TProject {
    TProject() { EXPECT_TRUE(io->CreateProject(Path())) << io->LastError(); }
    std::string Path() const { return dir.File("project.tlp"); }
    // Closes and opens the project file again in a new data module.
    void Reopen() {
        io = std::make_unique<iodata::TIoModule>();
        ASSERT_TRUE(io->OpenProject(Path())) << io->LastError();
    }
    iodata::TBQItemTable* Items() const { return io->GetIoTable<iodata::TBQItemTable>(); }

    testsupport::TempDir dir;
    std::unique_ptr<iodata::TIoModule> io = std::make_unique<iodata::TIoModule>();
};

// The sample library script, copied into a folder of its own so that its database is built
// there.
inline std::string CopySampleLibrary(const testsupport::TempDir& dir) {
    const std::string target = dir.File("sample-library.sql");
    std::filesystem::copy_file(std::string(QUANTOR_SOURCE_DIR) + "/data/Library/sample-library.sql", target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

} // namespace siblingtest
