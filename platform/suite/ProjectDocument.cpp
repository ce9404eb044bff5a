/*
 * Finds modules, the project's own list before the host's shared one, and switches the active
 * module together with its page.
 */
#include "suite/ProjectDocument.h"

#include "contract/IntfMod.h"
#include "suite/ModuleHost.h"

namespace suite {

TProjectDocument::TProjectDocument() = default;
TProjectDocument::~TProjectDocument() = default;

quantor::TIntfMod* TProjectDocument::FindOwnModule(int ID) const {
    for (quantor::TIntfMod* module : Modules)
        if (module && module->ModuleID == ID) return module;
    return nullptr;
}

quantor::TIntfMod* TProjectDocument::FindModule(int ID) const {
    if (quantor::TIntfMod* own = FindOwnModule(ID)) return own;
    return Host ? Host->FindModule(ID) : nullptr;
}

bool TProjectDocument::ActivateModule(int ID) {
    return SetActiveModule(ID, 0);
}

bool TProjectDocument::SetActiveModule(int ID, int Param) {
    if (!IsModuleEnabled(ID)) return false;
    // With page 120 shown and not leavable, a request for 150 becomes 120; true then means that
    // 120 stays active.
    if (ID != GetPageModuleID() && !CanChangePage(-1)) ID = GetPageModuleID();
    if (ActiveModule && ActiveModule->ModuleID == ID) return true;
    quantor::TIntfMod* module = FindOwnModule(ID);
    if (!module) return false;
    if (!View || !View->ShowModulePage(ID, Param)) return false;
    // Runs after the view has succeeded, so a refused page leaves the old module active.
    if (ActiveModule) ActiveModule->Deactivate();
    module->Activate();
    ActiveModule = module;
    if (Host) Host->ModuleActivated(module);
    return true;
}

} // namespace suite
