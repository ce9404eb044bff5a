/*
 * Loads a module library, asks its GetInfo for the name of the factory, and wires the object the
 * factory makes to a host and document held by the harness. A load step that fails leaves its
 * reason in error_ and no module object, and wiring is then skipped.
 */
#include "support/HostHarness.h"

#include <dlfcn.h>

namespace testsupport {

HostHarness::HostHarness() : HostHarness(std::string(QUANTOR_BIN_DIR) + "/libquantor.so") {}

HostHarness::HostHarness(const std::string& libraryPath) {
    Load(libraryPath);
    if (module_) Wire();
}

// The module object goes before dlclose, because its destructor and vtable live in the library.
HostHarness::~HostHarness() {
    FreeModule();
    if (handle_) dlclose(handle_);
}

void HostHarness::Load(const std::string& libraryPath) {
    // RTLD_NOW resolves functions here, so an unresolved one fails the load instead of a later
    // call.
    handle_ = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "dlopen failed";
        return;
    }
    auto getInfo = reinterpret_cast<quantor::TGetInfoProc>(Symbol("GetInfo"));
    if (!getInfo) {
        error_ = "no export GetInfo";
        return;
    }
    info_ = quantor::TModuleInfo{};
    // Set before the call, so Info() shows whether GetInfo kept the mark.
    info_.HostData = HostDataMark;
    getInfo(&info_);
    auto factory =
        info_.EntryName ? reinterpret_cast<quantor::TGetInstModProc>(Symbol(info_.EntryName)) : nullptr;
    if (!factory) {
        error_ = "no factory export";
        return;
    }
    module_.reset(factory());
    if (!module_) error_ = "the factory created no module object";
}

void HostHarness::Wire() {
    document_.Host = &host_;
    host_.Documents.push_back(&document_);
    document_.Modules.push_back(module_.get());
    module_->Host = &host_;
    module_->Document = &document_;
    module_->OnModuleDestroy.Bind(this, &HostHarness::ModuleDestroyed);
    if (auto* bq = Module()) {
        bq->ProjectOptions = nullptr;
        bq->UserOptions = nullptr;
        bq->OnItemFocused.Bind(this, &HostHarness::ItemFocused);
        bq->OnBottomHeightChanged.Bind(this, &HostHarness::BottomHeightChanged);
        bq->OnMoveStateChanged.Bind(this, &HostHarness::MoveStateChanged);
        bq->SetIoModule(nullptr);
        bq->SetHostValue(0);
    }
}

quantor::TIntfBQ* HostHarness::Module() const {
    return dynamic_cast<quantor::TIntfBQ*>(module_.get());
}

void* HostHarness::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void HostHarness::FreeModule() {
    if (!module_) return;
    // The document holds raw pointers to the module, so they are dropped before the object dies.
    document_.Modules.clear();
    document_.ActiveModule = nullptr;
    module_.reset();
}

} // namespace testsupport
