#pragma once
// A module object created as the factory creates it, on a temporary project, with the
// application folder pointing at a temporary folder (templates live under Data/Scheme).
#include "../AppDirGuard.h"
#include "contract/AppConsts.h"
#include "contract/IntfMod.h"
#include "frame/AppOption.h"
#include "frame/InstBqArch.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoModule.h"
#include "rtl/IniFile.h"
#include "suite/ModuleHost.h"
#include "suite/ProjectDocument.h"
#include "suite/ProjectVariablesModule.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace moduletest {

// Project variables answered from a map.
class FakeProjectVars : public suite::TProjectVariablesModule {
public:
    std::map<std::string, std::string> Vars;
    void GetVarText(const std::string& Key, std::string& Value) override {
        auto it = Vars.find(Key);
        Value = it == Vars.end() ? std::string() : it->second;
    }
};

class ModuleFixture : public ::testing::Test {
protected:
    ModuleFixture() : appDir(tmp.Path()) {
        std::filesystem::create_directories(tmp.File("proj"));
        std::filesystem::create_directories(tmp.File("Data/Scheme"));
        ProjectPath = tmp.File("proj/test.qdb");
        EXPECT_TRUE(io.CreateProject(ProjectPath)) << io.LastError();
        document.Host = &host;
        host.Documents.push_back(&document);
    }
    ~ModuleFixture() override {
        FreeModule();
        document.Modules.clear();
    }

    // Creates the module object and writes the contract fields as a host does.
    quantor::TInstBqArch& Create() {
        module = quantor::CreateModule<quantor::TInstBqArch>();
        module->Host = &host;
        module->Document = &document;
        module->ProjectOptions = projectOptions.get();
        module->UserOptions = userOptions.get();
        module->SetIoModule(&io);
        document.Modules.insert(document.Modules.begin(), module.get());
        return *module;
    }
    quantor::TInstBqArch& CreateAndInit() {
        Create();
        EXPECT_EQ(module->Initialize(), 1);
        return *module;
    }
    // Stores the window style the user chose last, which Open fills the grids in: the classic
    // single list (norm items in the bill grid) or the two grids. Unset, it is the two grids.
    void StoreWindowStyle(bool TwoGrids) {
        ASSERT_TRUE(quantor::SaveGUIStyle(userOptions.get(), quantor::BQModuleID, TwoGrids));
    }
    quantor::TInstBqArch& CreateAndOpen() {
        CreateAndInit();
        EXPECT_TRUE(module->Open());
        return *module;
    }
    void FreeModule() {
        if (!module) return;
        std::erase(document.Modules, static_cast<quantor::TIntfMod*>(module.get()));
        module.reset();
    }
    // Registers a sibling with the document; the fixture keeps it until the end.
    template <typename T> T* AddSibling() {
        auto sibling = quantor::CreateModule<T>();
        T* raw = sibling.get();
        document.Modules.push_back(raw);
        siblings.push_back(std::move(sibling));
        return raw;
    }
    // Closes and reopens the project file (a new session).
    void ReopenProject() {
        FreeModule();
        io.Close();
        ASSERT_TRUE(io.OpenProject(ProjectPath)) << io.LastError();
    }
    iodata::TBQItemTable& Items() { return *io.GetIoTable<iodata::TBQItemTable>(); }
    // Appends and saves a record.
    std::string AddItem(const std::string& parent, int kind, int seq, const std::string& name = {},
                        bool direct = false) {
        auto item = Items().NewItem();
        item->ParentID = parent;
        item->Kind = kind;
        item->Seq = seq;
        item->Name = name;
        item->DirectFlag = direct;
        EXPECT_TRUE(item->Save());
        return item->ID;
    }

    testsupport::TempDir tmp;
    frametest::AppDirGuard appDir;
    std::string ProjectPath;
    iodata::TIoModule io;
    suite::TModuleHost host;
    suite::TProjectDocument document;
    rtl::TMemIniFile userStore;
    std::unique_ptr<quantor::TProjectOptions> projectOptions;
    std::unique_ptr<quantor::TUserOptions> userOptions = std::make_unique<quantor::TUserOptions>(&userStore);
    std::vector<std::unique_ptr<quantor::TIntfMod>> siblings;
    std::unique_ptr<quantor::TInstBqArch> module;
};

} // namespace moduletest
