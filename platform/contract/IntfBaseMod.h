#pragma once
// TIntfBaseMod: a module with a project data module and option stores (slots 19-24).
#include <cstdint>

#include "contract/IntfMod.h"

namespace quantor {

class TProjectOptions;
class TUserOptions;

class TIntfBaseMod : public TIntfMod {
public:
    // --- slots 19-24 ---
    // Stores the project's data module; the module never frees it.
    /* 19 */ virtual void SetIoModule(iodata::TIoModule* Module) { IoModule = Module; }
    /* 20 */ virtual void SetHostValue(int Value) { HostValue = Value; }
    /* 21 */ virtual bool IsBusy() { return false; }
    // Phase 0 then phase 1 after the user changed options.
    /* 22 */ virtual void OptionsChanged(int Phase, TProjectOptions* Options) { (void)Phase, (void)Options; }
    /* 23 */ virtual void ChangeFontSize(int Delta) { (void)Delta; }
    // The first argument is the host's and ignored; Obj is the data object to show.
    /* 24 */ virtual bool LocateObject(std::intptr_t Ignored, iodata::TIoObject* Obj) {
        (void)Ignored, (void)Obj;
        return false;
    }

    // --- fields ---
    iodata::TIoModule* IoModule = nullptr;     // not owned
    int HostValue = 0;                         // stored, never read
    TProjectOptions* ProjectOptions = nullptr; // the host's
    TUserOptions* UserOptions = nullptr;       // the host's
};

} // namespace quantor
