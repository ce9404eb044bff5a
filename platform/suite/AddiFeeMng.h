#pragma once
// The additional-fee catalogue plug-in ("AddiFeeMng", plugins/AddiFeeMng.so): the suite's
// library of additional fees (子目增加费) that the bill module offers on its page "子目增加费"
// and merges into each newly added norm item.
//
// The entry point "GetAddiFeeMng" answers a TAddiFeeMngTable (common/PluginLoader.h). Create
// makes a selection object for interactive use (Mode 0: the user picks fees in the plug-in's
// dialog) or batch use (Mode 1: the fees that apply to every new norm item); nullptr when the
// plug-in has none. The object goes back through Destroy while the library is loaded.
//
// Interactive use: SetProjectModule, SetOwnerModule, ShowSelection, Accepted, GetFees only when
// Accepted, Finish. Batch use: SetProjectModule, SetOwnerModule, GetFees. What the plug-in
// shows and which fees it answers is its own business; a record's division and volume lists
// limit where the module applies it.
#include "common/PluginLoader.h"
#include "iodata/IoDataFwd.h"
#include "iodata/Tabletypes.h"

#include <cstdint>

namespace quantor {
class TIntfMod;
}

namespace suite {

// Virtual slots in the suite's order.
class TAddiFeeMng {
public:
    /* 0 */ virtual ~TAddiFeeMng() = default;
    /* 1 */ virtual void SetProjectModule(iodata::TIoModule* Module) = 0;
    /* 2 */ virtual iodata::TIoModule* ProjectModule() const = 0;
    /* 3 */ virtual void SetOwnerModule(quantor::TIntfMod* Module) = 0;
    /* 4 */ virtual quantor::TIntfMod* OwnerModule() const = 0;
    /* 5 */ virtual int Mode() const = 0;
    /* 6 */ virtual bool Accepted() const = 0;
    /* 7 */ virtual void ShowSelection() = 0;
    /* 8 */ virtual void GetFees(iodata::TAddiFeeRecArray& Fees) = 0;
    /* 9 */ virtual void Finish() = 0;
};

inline constexpr const char* kAddiFeeMngName = "AddiFeeMng";
inline constexpr const char* kAddiFeeMngEntry = "GetAddiFeeMng";
inline constexpr std::uint32_t kAddiFeeMngVersion = 1;
inline constexpr std::uint8_t kAddiFeeInteractive = 0;
inline constexpr std::uint8_t kAddiFeeBatch = 1;

} // namespace suite

extern "C" {
struct TAddiFeeMngTable {
    TPluginHeader Header;
    suite::TAddiFeeMng* (*Create)(std::uint8_t Mode);
    void (*Destroy)(suite::TAddiFeeMng* Object);
};
}
