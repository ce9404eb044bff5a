#pragma once
// A project file with a few top-level bill rows, closed and opened again, its bill loaded
// into a tree: the state every later read and save starts from (images as loaded).
#include "IoTestData.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace iodatatest {

class ReopenedBill : public ::testing::Test {
protected:
    // Rows 1..Rows under the root, every field filled (FillItem), saved whole.
    void OpenWithRows(int Rows) {
        path = dir.File("p.qdb");
        ASSERT_TRUE(m.CreateProject(path)) << m.LastError();
        m.OnLog.Set([](const std::string&) {});
        table = m.GetIoTable<iodata::TBQItemTable>();
        for (int i = 1; i <= Rows; ++i) {
            auto it = table->NewItem();
            it->ParentID = "0";
            it->Seq = i;
            FillItem(*it, i);
            ASSERT_TRUE(it->Save(2));
        }
        m.Close();
        ASSERT_TRUE(m.OpenProject(path));
        table = m.GetIoTable<iodata::TBQItemTable>();
        tree = std::make_unique<iodata::TIoMemTree>(table);
        ASSERT_TRUE(tree->LoadFromTable());
    }

    testsupport::TempDir dir;
    std::string path;
    iodata::TIoModule m;
    iodata::TBQItemTable* table = nullptr;
    std::unique_ptr<iodata::TIoMemTree> tree;
};

} // namespace iodatatest
