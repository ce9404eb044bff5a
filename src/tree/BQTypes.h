#pragma once
// Row kinds and project modes shared by the tree manager, the main window and its panels.
#include <cstdint>

namespace quantor {

// Kind of a bill row (a byte on every item).
enum TBQItemKind : int {
    ikRoot = 0,      // the project root
    ikBranch = 1,    // division
    ikSubBranch = 2, // sub-division
    ikBQ = 3,        // bill item
    ikContent = 4,   // work content
    ikRation = 5,    // norm item
    ikResource = 6,  // resource entered as a row
    ikSubRation = 7, // sub-norm item
    ikMainRes = 8,   // main-material or equipment row
};

// Norm items and resources entered as rows: the kinds the fee sibling prices.
inline bool IsRationKind(int Kind) {
    return Kind == ikRation || Kind == ikResource;
}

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
inline constexpr int rtMainMaterial = 10;
inline constexpr int rtEquipment = 34;

} // namespace quantor
