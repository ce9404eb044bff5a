#pragma once
// Creates the module the way a host does: dlopen of the built libquantor.so by absolute path,
// GetInfo, the factory that GetInfo names, then the contract fields (host, document, option
// stores, the four events, data module, host value). The module object is freed, and the
// library closed, when the harness goes.
#include <memory>
#include <string>

#include "contract/AppTypes.h"
#include "contract/IntfBQ.h"
#include "suite/ModuleHost.h"
#include "suite/ProjectDocument.h"

namespace testsupport {

class HostHarness {
public:
    // Loads the module library from the build's bin folder; Loaded() tells whether it worked.
    HostHarness();
    explicit HostHarness(const std::string& libraryPath);
    ~HostHarness();
    HostHarness(const HostHarness&) = delete;
    HostHarness& operator=(const HostHarness&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    const std::string& Error() const { return error_; }
    // The record GetInfo filled; its third field was preset to HostDataMark.
    const quantor::TModuleInfo& Info() const { return info_; }
    static constexpr std::uint32_t HostDataMark = 0xA5A5F00Du;

    // The module object as the bill contract (nullptr when not loaded).
    quantor::TIntfBQ* Module() const;
    suite::TModuleHost& Host() { return host_; }
    suite::TProjectDocument& Document() { return document_; }
    // An export of the loaded library (nullptr when absent).
    void* Symbol(const char* name) const;

    // Frees the module object now (fires OnModuleDestroy); later calls do nothing.
    void FreeModule();
    // Times OnModuleDestroy, OnItemFocused, OnMoveStateChanged fired.
    int DestroyEvents() const { return destroyEvents_; }
    int FocusEvents() const { return focusEvents_; }
    int MoveStateEvents() const { return moveStateEvents_; }

private:
    void Load(const std::string& libraryPath);
    void Wire();
    void ModuleDestroyed(quantor::TIntfMod*) { ++destroyEvents_; }
    void ItemFocused(quantor::TIntfMod*, iodata::TBQItem*, int) { ++focusEvents_; }
    void BottomHeightChanged(vcl::TComponent*, int) {}
    void MoveStateChanged(vcl::TComponent*, int) { ++moveStateEvents_; }

    void* handle_ = nullptr;
    quantor::TModuleInfo info_{};
    std::unique_ptr<quantor::TIntfMod> module_;
    suite::TModuleHost host_;
    suite::TProjectDocument document_;
    std::string error_;
    int destroyEvents_ = 0;
    int focusEvents_ = 0;
    int moveStateEvents_ = 0;
};

} // namespace testsupport
