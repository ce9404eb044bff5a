#pragma once
// The project document: the modules of one project and the switch between their pages.
//
// Module objects are not owned here. The lookups and the switch use only the contract's
// ModuleID field and its virtual Activate/Deactivate, so this unit needs nothing of the
// module's code.
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Event.h"

namespace quantor {
class TIntfMod;
}
namespace vcl {
class TComponent;
}

namespace suite {

class TModuleHost;

// Shift keys held with a key stroke: bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
using TShiftState = std::uint16_t;

// The document's window.
class TDocumentView {
public:
    virtual ~TDocumentView() = default;
    // Shows the page of module ID; false when it cannot.
    virtual bool ShowModulePage(int ID, int Param) {
        (void)ID, (void)Param;
        return false;
    }
};

class TProjectDocument {
public:
    TProjectDocument();
    virtual ~TProjectDocument();
    TProjectDocument(const TProjectDocument&) = delete;
    TProjectDocument& operator=(const TProjectDocument&) = delete;

    // The first entry of Modules that is set and whose ModuleID equals ID; nullptr when none.
    quantor::TIntfMod* FindOwnModule(int ID) const;
    // FindOwnModule, else the host's shared list (when Host is set).
    quantor::TIntfMod* FindModule(int ID) const;
    // SetActiveModule(ID, 0).
    bool ActivateModule(int ID);
    // Brings module ID's page to the front: refuses a module the document does not offer;
    // keeps the page shown when it may not be left; answers true without further calls when the
    // module is already active; switches only to a module of the document's own list, through the
    // view; then deactivates the old module, activates the new one and tells the host.
    bool SetActiveModule(int ID, int Param);

    // Outside operations; the neutral bodies answer 0 / false.
    virtual int GetPageModuleID() { return 0; } // ID of the module whose page is shown
    virtual void BackupFile(const std::string& Suffix) { (void)Suffix; } // before a tool rewrites the bill
    virtual bool IsModuleEnabled(int ID) {                               // the document offers that module
        (void)ID;
        return false;
    }
    virtual bool CanChangePage(int Page) { // the current page may be left (Page -1: any)
        (void)Page;
        return false;
    }

    TModuleHost* Host = nullptr;
    std::vector<quantor::TIntfMod*> Modules; // not owned
    quantor::TIntfMod* ActiveModule = nullptr;
    TDocumentView* View = nullptr; // not owned
    std::string FileName;
    // Key strokes while a module is active; installed by the active module.
    rtl::TEvent<vcl::TComponent*, std::uint16_t&, TShiftState> OnModuleKeyDown;
};

} // namespace suite
