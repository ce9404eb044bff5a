#pragma once
// Kinds of a bill row: the byte TBQItem::Kind holds.

namespace iodata {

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

// Norm items and resources entered as rows: the kinds the fee calculation prices.
inline bool IsRationKind(int Kind) {
    return Kind == ikRation || Kind == ikResource;
}

// Resource types of resource rows that have a caption of their own.
inline constexpr int rtMainMaterial = 10;
inline constexpr int rtEquipment = 34;

} // namespace iodata
