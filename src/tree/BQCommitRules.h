#pragma once
// Pure rules of the cell commits: reading a cell, reading a typed number or quantity whole,
// the code a bill code is compared with, the parts of a resource name, the undo caption of an
// edit and the quantity arithmetic. They need no grid beyond the row whose cell is read.
#include "iodata/BQItemTable.h"
#include "tree/CostParser.h"
#include "treelist/DxTreeList.h"

#include <string>

namespace quantor {

// The text of a cell; empty for a nil row or a column the row's grid does not have.
std::string CommitCellText(const treelist::TdxTreeListNode* Row, int Column);
// The code a typed bill code is compared with: the library code, or the shown code of an
// item that has none.
const std::string& BqCodeOf(const iodata::TBQItem& Item);
// Splits a resource name at its first "|" into name and specification (no "|": all name).
void SplitResName(const std::string& Text, std::string& Name, std::string& Spec);
// "节点编辑 : <code>", or "节点编辑" for an empty code.
std::string CellEditCaption(const std::string& Code);

// Largest magnitude a quantity, price, rate or total may have. The amount fields are doubles
// rounded to three decimals (quantities) or two (money); below 1e12 every such value is held
// exactly to its last decimal, and no estimate comes near a trillion in any unit, so a value
// beyond it is a typing slip (or an overflow) and is refused rather than stored.
inline constexpr double kMaxCellValue = 1e12;
// Finite and at most kMaxCellValue in magnitude.
bool WithinCellBound(double Value);

// A number read from a typed cell. Ok: the whole text was read, Value holds it and, for a
// quantity typed as an expression, ExprText the expression (in ASCII characters). Not Ok:
// OutOfRange tells a text that was read whole but whose value is not finite or beyond
// kMaxCellValue from one that could not be read.
struct TTypedNumber {
    bool Ok = false;
    bool OutOfRange = false;
    double Value = 0;
    std::string ExprText;
};
// A typed price, ceiling or rate: one decimal number, blanks around it allowed, full-width
// characters read as ASCII (rtl::NormalizeNumberText). An empty text is 0 (the cell was
// cleared). No thousands separator, no expression: "1,000" and "2*3" are not read. "-0" is 0.
TTypedNumber ReadNumberText(const std::string& Text);
// A typed quantity: a plain number as ReadNumberText, or an arithmetic expression evaluated by
// Parser as a whole ("2*3+4" is 10, with ExprText "2*3+4"); an empty text is 0. Not read: a
// text the parser stops in ("1o0", "2,5", "12abc", "1+2)"), an expression with a name or a
// range (the quantity cell has no variables: they would silently be worth 0), an integer
// literal too large for the parser, and any text without a parser that is no plain number.
// Parser's events are replaced while the text is evaluated and restored afterwards.
TTypedNumber ReadQuantityText(const std::string& Text, TCostParser* Parser);
// The message that refuses Text typed into the cell named CellCaption for Reason
// ("工程量 "1o0" 不是有效的数值，已恢复原值。"); a text longer than 40 characters is cut.
std::string RefusedCellMsg(const std::string& CellCaption, const std::string& Text,
                           const std::string& Reason);
// The message for a number that was not read, or is out of range.
std::string RefusedNumberMsg(const std::string& CellCaption, const std::string& Text,
                             const TTypedNumber& Read);
// The total a row comes to with quantity Q: Q × Price, or Q × Rate / 100 when the price is 0
// (unrounded; for the bound check of a commit).
double ProspectiveTotal(double Q, double Price, double Rate);
// The message that refuses a value whose resulting total would be beyond kMaxCellValue.
std::string RefusedTotalMsg(const std::string& CellCaption, const std::string& Text);
// The per-unit quantity a typed quantity is stored as: rounded to Digits, divided by the
// unit factor (not divided for a factor of 0) and rounded again.
double PerUnitQuantity(double Value, int Digits, double Factor);
// The number a unit text begins with when it is above 0, else 1.
double PositiveUnitFactor(const std::string& Unit);
// New over old quantity of a bill item; 0 when the old quantity is 0.
double QuantityRatio(double Old, double Value);

} // namespace quantor
