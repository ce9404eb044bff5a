#pragma once
// Pure arithmetic of the bill recalculation: fee-tree merging, the unit price and total of a
// bill item from its summed children, the amount of a direct-entry row, the additional fees
// of a norm item, the split of a MAX(a,b) calculation base and the counter report. None of it
// needs a grid or a database.
#include "contract/AppRules.h"
#include "iodata/BQStreams.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quantor {

using TRound = std::function<double(double)>;

// The tree manager's rounding of totals as a plain value, for the loops of the roll-up:
// RoundTo with the digits, the value itself with None; 0 stays 0 without a call.
struct TTotalRounding {
    int Digits = 2;
    bool None = false;
    double operator()(double X) const { return X == 0 ? 0 : (None ? X : RoundTo(Digits, X)); }
};

// The first node of each code in one fee tree, depth first (the node FindByCode answers),
// found by hash. It stays right while nodes are only added, each with a code the tree did not
// have before (Added), and no node's code changes or node goes: the merges below keep it so.
class TCalcTreeIndex {
public:
    explicit TCalcTreeIndex(const iodata::TCalcTree& Tree);
    iodata::TCalcNode* Find(std::string_view Code) const;
    void Added(iodata::TCalcNode* Node);

private:
    // A fee tree has a few dozen lines at most: up to kFlat codes are compared by a key of
    // their length and first bytes in one small array; beyond that they go to a hash map.
    static constexpr std::size_t kFlat = 32;
    struct TEntry {
        std::uint64_t Key;
        iodata::TCalcNode* Node;
    };
    static std::uint64_t KeyOf(std::string_view Code);
    void Add(iodata::TCalcNode* Node);
    std::vector<TEntry> flat_;
    std::unordered_map<std::string_view, iodata::TCalcNode*> large_;
};

// SumCostCalc with the rounding of totals: the summed amounts and the ZJF amounts of the
// parent := round(parent + round(child × Factor)). The same figures as SumCostCalc with
// that rounding as its callback.
void SumCostAmounts(iodata::TCostCalcStream& Parent, const iodata::TCostCalcStream& Child, double Factor,
                    const TTotalRounding& Round);
// MergeCalcTree with the rounding of totals, its lookups by the destination's index.
void MergeCalcTree(iodata::TCalcTree& Dest, TCalcTreeIndex& Index, const iodata::TCalcTree& Source,
                   double Factor, const TTotalRounding& Round);

// Every value of the fee tree := 0 (codes, names and rates stay).
void ZeroCalcTreeValues(iodata::TCalcTree& Tree);

// Merges the source fee tree into the destination: each top node of the source finds the
// node of its code anywhere in the destination (else a new top node with its code, name and
// rate and the value 0) and adds its value; "HJ" unscaled and unrounded, every other code
// Round(value × Factor). Children merge by MergeCalcTreeNodes.
void MergeCalcTree(iodata::TCalcTree& Dest, const iodata::TCalcTree& Source, double Factor,
                   const TRound& Round);
// Each child C of Source finds the node of its code anywhere in DestTree (else a new child of
// Dest with its code, name and rate and the value 0): value := Round(value + C.value × Factor
// × C.rate / 100); then its own children, recursively.
void MergeCalcTreeNodes(iodata::TCalcTree& DestTree, iodata::TCalcNode& Dest, const iodata::TCalcNode& Source,
                        double Factor, const TRound& Round);

// Unit price and total of a bill item from its children's sums T (totals) and P (derived
// prices), its rounded quantity Q and its current unit price. Price-locked items keep their
// price and total Q × price. Otherwise the price follows UnitPriceMode (0: T / Q, 0 for Q = 0;
// 1: P; any other: unchanged) and the total TotalMode (0: Q × price; any other: T).
struct TBillSums {
    double Price = 0;
    double Total = 0;
};
TBillSums BillItemSums(bool PriceLocked, int UnitPriceMode, int TotalMode, double T, double P, double Q,
                       double CurrentPrice, const TRound& RoundPrice, const TRound& RoundTotal);

// Total of a direct-entry row: Q × price, or Q × rate / 100 when the price is 0, rounded.
double DirectItemTotal(double Q, double Price, double Rate, const TRound& RoundTotal);

// Recomputes the additional fees of a norm item from its labour LA and norm labour LB
// (already multiplied by its quantity and rounded): the fees other than "ZJF-0" on (LA, LB);
// "ZJF-0" fees on the rounded sum of those fees' labour amounts (a "ZJF-0" fee whose amounts
// are all 0 is precomputed on (LA, LB) first); fees of base kind 1 on the labour amounts of
// the fees of base kind 0 as they stood before the "ZJF-0" pass. Every amount is rounded.
// Answers the rounded sum of the "ZJF-0" labour amounts.
double CalcAddiFees(iodata::TBQRatAddiFeeStream& Fees, double LA, double LB, const TRound& RoundTotal);

// Splits an upper-cased calculation base of the form "…MAX(a,b)…" into its two arguments
// (the first from just after "MAX(" to the first ",", the second trimmed between that ","
// and the first ")"). False when the text lacks any of "MAX(", "," and ")".
bool SplitMaxCalcBase(const std::string& Text, std::string& First, std::string& Second);

// The counter report, lines joined by CR LF, no line break at the end.
std::string StatTextOf(int Branches, int BQs, int Contents, int Rations);

} // namespace quantor
