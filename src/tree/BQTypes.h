#pragma once
// Row kinds and project modes shared by the tree manager, the main window and its panels.
#include "iodata/BQItemKind.h"

#include <cstdint>

namespace quantor {

// Kind of a bill row, as the data framework defines it beside the item.
using iodata::TBQItemKind;
using iodata::ikRoot;
using iodata::ikBranch;
using iodata::ikSubBranch;
using iodata::ikBQ;
using iodata::ikContent;
using iodata::ikRation;
using iodata::ikResource;
using iodata::ikSubRation;
using iodata::ikMainRes;
using iodata::IsRationKind;

// Pricing basis of the project: 0 bill method (清单法), 1 norm method (定额法).
using TPricingMode = std::uint8_t;
inline constexpr TPricingMode pmBQ = 0;
inline constexpr TPricingMode pmRation = 1;

// Tender state: 0 none, 1 招标, 2 投标.
using TTenderState = std::uint8_t;
inline constexpr TTenderState tsNone = 0;
inline constexpr TTenderState tsInviting = 1;
inline constexpr TTenderState tsBidding = 2;

// Resource types of resource rows that have a caption of their own.
using iodata::rtMainMaterial;
using iodata::rtEquipment;

} // namespace quantor
