#pragma once
// Bill items with a damaged stream (a BLOB of the project file that does not decode, see
// iodata/BQItemTable.h). Such an item stays in the bill and shows its stored figures: the
// recalculation leaves it and the rows that sum it as they are stored, and editing it is
// refused with a message naming the item. Deleting it stays possible.
#include <string>

namespace iodata {
class TBQItem;
class TIoMemNode;
} // namespace iodata

namespace quantor {

// "「010101001001 平整场地」的工料机含量数据已损坏…"; empty for an item without damage.
std::string DamagedItemMessage(const iodata::TBQItem& Item);
// Shows DamagedItemMessage through ShowErrorMsg and answers true when the item is damaged;
// false (nothing shown) otherwise or for nullptr.
bool RefuseDamagedItem(const iodata::TBQItem* Item);
// True when the recalculation must leave the node's figures as stored: its item or the item
// of one of its children is damaged.
bool KeepsStoredFigures(const iodata::TIoMemNode* Node);

} // namespace quantor
