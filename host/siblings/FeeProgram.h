#pragma once
// Fee programs (取费程序): the ordered fee lines that turn a cost record into a price.
//
// A line either takes a source figure (an empty Expr: the figure of its own code, e.g.
// "RGF" the labour of the cost record) or charges Rate percent on a base: Expr is a sum of
// terms joined by "+" or "-", each the code of an earlier line, a source code, or a decimal
// number. A code that is neither gives 0. Every line value is rounded with the callback, and
// Sum adds the rounded values of the lines marked InPrice.
//
// Example (unit price of a norm item): RGF, CLF, JXF, ZCSB from the cost record; GLF 10 % on
// "RGF+JXF"; LR 5 % on "RGF+JXF". Labour 100, material 200, machine 50 give GLF 15, LR 7.5
// and the sum 372.5.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace iodata {
class TCalcTree;
}

namespace siblings {

struct TFeeLine {
    std::string Code;
    std::string Name;
    std::string Expr; // base; empty: the source figure of Code
    double Rate = 0;  // percent of the base (lines with a base only)
    bool InPrice = true;
};

struct TFeeProgram {
    int ID = 0;
    std::string Name;
    std::vector<TFeeLine> Lines;
};

struct TFeeLineValue {
    const TFeeLine* Line = nullptr;
    double Value = 0;
};

struct TFeeResult {
    std::vector<TFeeLineValue> Lines;
    double Sum = 0; // rounded values of the InPrice lines, added
    // Value of the line with the code; 0 when there is none.
    double ValueOf(std::string_view code) const;
};

using TFeeSource = std::function<double(std::string_view code)>;
using TFeeRound = std::function<double(double)>;

TFeeResult EvalFeeProgram(const TFeeProgram& Program, const TFeeSource& Source, const TFeeRound& Round);

// Writes the lines as top nodes of the tree (code, name, base, rate, value): a node with the
// line's code anywhere in the tree is reused, else a top node is added.
void WriteFeeLines(iodata::TCalcTree& Tree, const TFeeResult& Result);
// A norm item's tree as the last run left it (the result's lines, each code once, in order,
// then "HJ" "合计", none with children) takes the new values in place, and the answer is true;
// any other tree is left alone (false), for the caller to build afresh. Either way the tree is
// the same as one built afresh by WriteFeeLines and an "HJ" line of value Total.
bool RewriteFeeLines(iodata::TCalcTree& Tree, const TFeeResult& Result, double Total);

// The programs every new fee module starts with (IDs 1 to 3) and the project summary.
std::vector<TFeeProgram> DefaultFeePrograms();
TFeeProgram DefaultSummaryProgram();

} // namespace siblings
