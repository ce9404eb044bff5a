#pragma once
// Pure rules of the cell commits: reading a cell, the code a bill code is compared with, the
// parts of a resource name, the undo caption of an edit and the quantity arithmetic. They
// need no grid beyond the row whose cell is read.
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

// A typed quantity. A plain number is taken as typed (ExprText empty); any other text is
// evaluated by Parser: a valid expression becomes ExprText, otherwise ExprText is empty and
// the value is what the parser gave. Without a parser a text that is no number is 0.
double ReadQuantityText(const std::string& Text, TCostParser* Parser, std::string& ExprText);
// The per-unit quantity a typed quantity is stored as: rounded to Digits, divided by the
// unit factor (not divided for a factor of 0) and rounded again.
double PerUnitQuantity(double Value, int Digits, double Factor);
// The number a unit text begins with when it is above 0, else 1.
double PositiveUnitFactor(const std::string& Unit);
// New over old quantity of a bill item; 0 when the old quantity is 0.
double QuantityRatio(double Old, double Value);

} // namespace quantor
