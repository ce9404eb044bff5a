#pragma once
// The roll-up of a division (or the root) with many children, kept per child so that an edit
// of one child costs little more than that child: a division of 5,000 bill items is re-summed
// each time one of them changes.
//
// The figures are exactly the plain loop's (SumDirectChildren: for each collected child
// T += total, SumCostAmounts, MergeCalcTree, in child order), bit for bit:
// - the cost amounts are folded as parent := round(parent + round(child × factor)). Both
//   terms are whole units of the rounding (cents with two digits) far below 2^53 units, so
//   each step is exact in integers and the result is the rounding of the sum of the rounded
//   terms, whatever the order: the amounts are kept as those integers, and a changed child
//   adds its difference.
// - the sum of totals and the top fee lines are added unrounded, and a nested fee line is
//   rounded after each child with an unrounded term: such sums depend on the order, so each
//   child's terms are kept and the sum is taken again over them in child order (a few
//   additions a child instead of looking its lines up and rounding its amounts).
// A child counts as changed when anything the loop reads of it differs from what was kept:
// the item, its kind and collect flag, total, quantity, and, when its stream stamp has moved,
// cost amounts and fee lines (codes, rates, values, shape). The parent's fee tree must still have the nodes
// it had; a child whose lines need a node the tree lacks, a tree of another shape, rounding without digits or
// amounts beyond the exact range make the next sum a whole one, taken the plain way.
#include "tree/BQCalcRules.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace iodata {
class TBQItem;
class TCalcNode;
} // namespace iodata

namespace quantor {

class TBQChildSums {
public:
    // Sums the children (in order; nullptr and items the loop skips are allowed) into Dest,
    // whose amounts and fee-line values are 0, and adds their totals to T, as the plain loop
    // does. False (nothing changed) when the rounding has no digits: the caller sums the plain
    // way.
    bool Sum(std::span<const iodata::TBQItem* const> Children, iodata::TCostCalcStream& Dest,
             TCalcTreeIndex& Index, double& T, const TTotalRounding& Round);

    // True when one of the children is damaged (TBQItem::Damaged). Only the children whose
    // streams may have changed since they were last found sound are asked.
    bool AnyDamaged(std::span<const iodata::TBQItem* const> Children);

private:
    // One node of a child's fee tree in the order the merge visits them (depth first).
    struct TLine {
        const iodata::TCalcNode* Node;
        std::string Code;
        double Rate, Value;
        std::size_t Count;
    };
    // One addition into a node of the parent's fee tree: Fold rounds after adding.
    struct TOp {
        iodata::TCalcNode* Dest;
        double Term;
        bool Fold;
    };
    struct TChild {
        const iodata::TBQItem* Item = nullptr;
        std::uint64_t Stamp = 0; // the item's stream stamp when its terms were last checked
        bool Counted = false;
        double Total = 0, Factor = 0;
        std::vector<TLine> Lines;
        std::vector<TOp> Ops;
    };

    static bool Counts(const iodata::TBQItem* Item);
    bool Same(const TChild& Kept, const iodata::TBQItem* Item, std::size_t Slot) const;
    // Takes what the loop reads of the item into the slot; its terms into the amounts and ops.
    // False when a fee line needs a node the parent lacks and Create is not set.
    bool Take(std::size_t Slot, const iodata::TBQItem* Item, iodata::TCostCalcStream& Dest,
              TCalcTreeIndex& Index, const TTotalRounding& Round, bool Create);
    void Forget(std::size_t Slot);
    // Puts the kept slots in the order of Children, by item; new children get empty slots and
    // the terms of children that went leave the sums.
    void Align(std::span<const iodata::TBQItem* const> Children);
    void Rebuild(std::span<const iodata::TBQItem* const> Children, iodata::TCostCalcStream& Dest,
                 TCalcTreeIndex& Index, const TTotalRounding& Round);
    bool DestUnchanged(const iodata::TCostCalcStream& Dest) const;
    void KeepDest(const iodata::TCostCalcStream& Dest);

    bool built_ = false;
    bool overflow_ = false; // a term beyond the exact range
    int digits_ = 0;
    double scale_ = 1;
    std::size_t fields_ = 0;           // amounts a child gives: SummedCostAmounts, then ZJF
    std::vector<TChild> children_;     // one a child slot
    std::vector<double> amounts_;      // fields_ a slot: the child's amounts as read
    std::vector<std::int64_t> units_;  // fields_ a slot: round(amount × factor) in units
    std::vector<std::int64_t> sums_;   // fields_: the sum of the slots' units
    std::vector<std::int64_t> bounds_; // fields_: the sum of their magnitudes
    std::vector<std::pair<const iodata::TBQItem*, std::uint64_t>> sound_; // by slot: item, stamp
    std::vector<const iodata::TCalcNode*> destNodes_;
    std::vector<std::string> destCodes_;
};

} // namespace quantor
