#pragma once
// The root of the host contract: TIntfMod and the main-window base TIntfForm.
//
// The host drives a module object only through the virtual operations below, declared in slot
// order so that the virtual table follows the slot numbers. Every body here only answers the
// neutral result (0, false, nullptr; true for slots 14 and 15), so a caller that reaches a slot
// which a module does not override gets that result.
//
// Construction is two steps. A C++ constructor cannot reach a derived class's override, so the
// constructor only clears the fields and records the process-wide Application and Screen; the
// steps that must ask the most derived class (ModuleID := GetModuleID, ReadIndexInfo,
// CreateForm through GetFormClass) run in AfterConstruction (slot 4, the place of the virtual
// constructor). Whoever creates a module object calls AfterConstruction once, right after the
// constructor: CreateModule<T>() does both, and so does the library's factory export. A derived
// class that needs the main window during its own construction overrides AfterConstruction and
// calls the inherited one first.
//
// Destruction: ~TIntfMod fires OnModuleDestroy, drops Document and Host, frees Form and writes
// the saved Application and Screen back. A derived destructor runs its own part before that.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "contract/AppTypes.h"
#include "rtl/Event.h"
#include "vcl/Forms.h"

namespace suite {
class TModuleHost;
class TProjectDocument;
} // namespace suite

namespace quantor {

class TIntfMod;

// The base of a module's main window. `Module` is the module object that created it.
class TIntfForm : public vcl::TForm {
public:
    TIntfForm() = default;
    ~TIntfForm() override = default;

    TIntfMod* Module = nullptr;
};

// A form class: creates a new form without owner.
using TFormClass = std::unique_ptr<TIntfForm> (*)();

class TIntfMod {
public:
    TIntfMod();
    virtual ~TIntfMod();
    TIntfMod(const TIntfMod&) = delete;
    TIntfMod& operator=(const TIntfMod&) = delete;

    // --- slots 0-18 ---
    /* 0 */ virtual int GetModuleID() { return 0; }
    // Zeroes Info, then reads keys init, open, save, close (default 0) of the section named by
    // ModuleID from "ModIndex.INI" in the application folder. A missing or unreadable file
    // leaves zeros.
    /* 1 */ virtual void ReadIndexInfo(TModIndexInfo& Info);
    // False (nothing done) when Form is already set. Otherwise creates the form of
    // GetFormClass (none: no form), stores it in Form, sets its Module; answers true.
    /* 2 */ virtual bool CreateForm();
    /* 3 */ virtual TFormClass GetFormClass() { return nullptr; }
    // The virtual constructor's second half: ModuleID := GetModuleID(), the four index fields
    // from ReadIndexInfo, then CreateForm. Called once by the creator.
    /* 4 */ virtual void AfterConstruction();
    /* 5 */ virtual int Initialize() { return 0; }
    /* 6 */ virtual int ReservedA() { return 0; }
    /* 7 */ virtual bool HasForm() { return GetFormClass() != nullptr; }
    /* 8 */ virtual int ReservedB() { return 0; }
    /* 9 */ virtual int ReservedC() { return 0; }
    /* 10 */ virtual bool Open() { return false; }
    /* 11 */ virtual bool Save() { return false; }
    /* 12 */ virtual bool Close() { return false; }
    /* 13 */ virtual int ReservedD() { return 0; }
    /* 14 */ virtual bool ReservedE() { return true; }
    /* 15 */ virtual bool ReservedF() { return true; }
    /* 16 */ virtual bool Activate() { return false; }
    /* 17 */ virtual bool Deactivate() { return false; }
    // The two further arguments are the host's; modules ignore them.
    /* 18 */ virtual int ExecCommand(const std::string& Cmd, std::intptr_t ArgA, std::intptr_t ArgB) {
        (void)Cmd, (void)ArgA, (void)ArgB;
        return 0;
    }

    // The module object with that ID: this object when ID is ModuleID, else the document's
    // (its own list, then its host's), else the host's shared list; nullptr when none.
    TIntfMod* FindModule(int ID);

    // --- fields ---
    int ModuleID = 0;
    std::string ModuleText; // cleared at creation; not read by the module
    int InitIndex = 0;
    int OpenIndex = 0;
    int SaveIndex = 0;
    int CloseIndex = 0;
    vcl::TScreen* SavedScreen = nullptr;
    vcl::TApplication* SavedApplication = nullptr;
    std::unique_ptr<TIntfForm> Form; // the main window; owned
    suite::TModuleHost* Host = nullptr;
    suite::TProjectDocument* Document = nullptr;
    std::array<std::intptr_t, 4> HostBlock{}; // the host's; modules neither read nor write it
    rtl::TEvent<TIntfMod*> OnModuleDestroy;
};

// Creates a module object of class T the way a host expects it: constructor, then
// AfterConstruction.
template <typename T, typename... A> std::unique_ptr<T> CreateModule(A&&... args) {
    auto module = std::make_unique<T>(std::forward<A>(args)...);
    module->AfterConstruction();
    return module;
}

} // namespace quantor
