/*
 * Looks up shared modules by ID and open documents by file name, and passes interaction and
 * recalculation calls on to two replaceable helper objects.
 */
#include "suite/ModuleHost.h"

#include "contract/IntfMod.h"
#include "rtl/Utf8.h"
#include "suite/ProjectDocument.h"

namespace suite {

TModuleHost::TModuleHost()
    : Interaction(std::make_unique<TInteraction>()), Recalculation(std::make_unique<TRecalculation>()) {}

TModuleHost::~TModuleHost() = default;

quantor::TIntfMod* TModuleHost::FindModule(int ID) const {
    for (quantor::TIntfMod* module : Modules)
        if (module && module->ModuleID == ID) return module;
    return nullptr;
}

TProjectDocument* TModuleHost::FindDocument(const std::string& FileName) const {
    // Whole names are compared, so a different path to the same file finds nothing.
    for (TProjectDocument* document : Documents)
        if (document && rtl::SameTextAscii(document->FileName, FileName)) return document;
    return nullptr;
}

void TModuleHost::SetInteractive(bool Enabled) const {
    // The helper is a public pointer that may have been reset.
    if (Interaction) Interaction->SetInteractive(Enabled);
}

void TModuleHost::Recalculate(int ModuleID) const {
    if (Recalculation) Recalculation->Recalculate(ModuleID);
}

} // namespace suite
