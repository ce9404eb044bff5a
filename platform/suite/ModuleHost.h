#pragma once
// The host object: the modules shared by all projects and the open project documents.
//
// Module objects are not owned here: the host application creates and frees them. Lookups
// read only the contract's ModuleID field, so this unit needs nothing of the module's code.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "suite/SiblingTypes.h"

namespace quantor {
class TIntfMod;
}

namespace suite {

class TProjectDocument;

// Switches the host's interaction (menus, page changes) off around bulk changes and on again.
class TInteraction {
public:
    virtual ~TInteraction() = default;
    virtual void SetInteractive(bool Enabled) { (void)Enabled; }
};

// Recalculates the project (one module, or all with ModuleID -1).
class TRecalculation {
public:
    virtual ~TRecalculation() = default;
    virtual void Recalculate(int ModuleID) { (void)ModuleID; }
};

class TModuleHost {
public:
    TModuleHost();
    virtual ~TModuleHost();
    TModuleHost(const TModuleHost&) = delete;
    TModuleHost& operator=(const TModuleHost&) = delete;

    // The first entry of Modules that is set and whose ModuleID equals ID; nullptr when none.
    quantor::TIntfMod* FindModule(int ID) const;
    // The open document whose FileName equals FileName (ASCII letters compared without regard
    // to case); nullptr when none.
    TProjectDocument* FindDocument(const std::string& FileName) const;

    // Told after a document switched its active module.
    virtual void ModuleActivated(quantor::TIntfMod* Module) { (void)Module; }
    // Whether items of these libraries may be inserted: by LibraryRule when the host set one
    // (a licence), else every library is.
    std::function<bool(const TLibraryIDs&)> LibraryRule;
    virtual bool IsLibraryAllowed(const TLibraryIDs& Libraries) {
        return LibraryRule ? LibraryRule(Libraries) : true;
    }

    // Forward to the interaction and recalculation objects, when they are set.
    void SetInteractive(bool Enabled) const;
    void Recalculate(int ModuleID) const;

    std::vector<quantor::TIntfMod*> Modules;       // shared modules; not owned
    std::vector<TProjectDocument*> Documents;      // open documents; not owned
    std::unique_ptr<TInteraction> Interaction;     // a neutral one at creation
    std::unique_ptr<TRecalculation> Recalculation; // a neutral one at creation
};

} // namespace suite
