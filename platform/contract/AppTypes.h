#pragma once
// Plain types shared by the host and the modules of the suite.
#include <cstdint>
#include <memory>
#include <vector>

#include "iodata/IoDataFwd.h"

namespace quantor {

class TIntfMod;

// The record that the export GetInfo fills. The caller owns the record; the two strings are
// UTF-8 and owned by the library (valid while it is loaded). C-compatible layout.
struct TModuleInfo {
    std::int32_t ID;
    std::int32_t Reserved;  // written as 0
    std::uint32_t HostData; // the host's; GetInfo never writes it
    const char* Caption;
    const char* EntryName; // name of the factory export
};

// The library's exports, as the host looks them up with dlsym.
using TGetInfoProc = void (*)(TModuleInfo*);
// The factory: a new module object of the library's most derived class, fully constructed.
// The host owns it and frees it with delete (the destructor is virtual).
using TGetInstModProc = TIntfMod* (*)();

// The four start-up integers of a module ("ModIndex.INI": keys init, open, save, close).
struct TModIndexInfo {
    int Init = 0;
    int Open = 0;
    int Save = 0;
    int Close = 0;
};

// A list of resource summaries that owns its items (block and scheme streams).
using TResSumList = std::vector<std::unique_ptr<iodata::TResSum>>;
// A list of in-memory tree nodes (not owned).
using TNodeList = std::vector<iodata::TIoMemNode*>;

} // namespace quantor
