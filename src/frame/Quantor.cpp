// The exports of libquantor.so.
//
// GetInfo fills the caller's record. GetInstMod creates a new module object of the most derived
// class, runs its post-construction step and hands it over: the host owns it and frees it with
// delete through the virtual destructor (host and library share one C++ runtime). GetInstMod
// answers nullptr when construction fails.
#include "contract/AppConsts.h"
#include "contract/AppTypes.h"
#include "frame/InstBqArch.h"

#include <exception>

#define QUANTOR_EXPORT extern "C" __attribute__((visibility("default")))

QUANTOR_EXPORT void GetInfo(quantor::TModuleInfo* Info);
QUANTOR_EXPORT quantor::TIntfMod* GetInstMod();

QUANTOR_EXPORT void GetInfo(quantor::TModuleInfo* Info) {
    if (!Info) return;
    Info->ID = quantor::BQModuleID;
    Info->Reserved = 0;
    Info->Caption = quantor::ModuleCaption;
    Info->EntryName = quantor::ModuleEntryName;
}

QUANTOR_EXPORT quantor::TIntfMod* GetInstMod() {
    try {
        return quantor::CreateModule<quantor::TInstBqArch>().release();
    } catch (const std::exception&) {
        return nullptr;
    }
}
