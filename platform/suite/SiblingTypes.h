#pragma once
#include "rtl/Event.h"
// Small types shared by the host objects and the sibling-module interfaces.
//
// The sibling interfaces (ProjectVariablesModule.h, LibraryModule.h, ...) are header-only: each
// operation has a neutral body (0, false, nullptr, nothing), so a sibling that a module reaches
// but that does not implement an operation answers as if absent. Out-parameters are left as
// the caller passed them by the neutral bodies.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace iodata {
struct TRationRec; // the library's norm-item record
}
namespace treelist {
class TdxTreeList;
class TdxTreeListNode;
} // namespace treelist
namespace rtl {
class TStream;
class TStringList;
} // namespace rtl
namespace vcl {
class TComponent;
class TWinControl;
} // namespace vcl

namespace suite {

// Library numbers of the bill and norm libraries.
using TLibraryIDs = std::vector<std::int16_t>;

// An argument whose meaning belongs to the sibling that receives it; relays pass it on as is.
using TSiblingArg = std::intptr_t;

// Norm-item adjustment factors (80 bytes) handed to the norm-adjustment view.
struct TAdjustFactors {
    double Values[10] = {};
};
static_assert(sizeof(TAdjustFactors) == 80);

// Consumption factors (48 bytes) handed to the resource-usage view.
struct TConsumptionFactors {
    double Values[6] = {};
};
static_assert(sizeof(TConsumptionFactors) == 48);

// Code-to-code map used when pasted resources are registered.
using TCodeMap = std::unordered_map<std::string, std::string>;

// A docked detail view opens (Begin true) and closes (Begin false) one undo step around each of its
// edits: (Sender view, the page index it carries in its Tag, Begin, Caption or empty).
using TDetailUndoEvent = rtl::TEvent<vcl::TComponent*, int, bool, const std::string&>;

} // namespace suite
