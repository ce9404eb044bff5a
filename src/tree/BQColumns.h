#pragma once
// Absolute column indexes of the bill grid. The lower norm-item list has the first
// DetailColumnCount columns with the same meanings.
namespace quantor::bqcol {

inline constexpr int DefSeq = 0;           // custom sequence text
inline constexpr int Code = 1;             // shown code; root: the root caption
inline constexpr int Kind = 2;             // kind as an integer (hidden)
inline constexpr int KindStr = 3;          // kind caption
inline constexpr int Adjust = 4;           // adjustment mark
inline constexpr int DecFlag = 5;          // efficiency reduction (check)
inline constexpr int LockPriceDisplay = 6; // bill items: price locked
inline constexpr int Name = 7;
inline constexpr int AttrStr = 8; // characteristics text
inline constexpr int Unit = 9;
inline constexpr int Quantity = 10;
inline constexpr int CalcBase = 11; // direct-entry rows only
inline constexpr int Price = 12;
inline constexpr int HighestPrice = 13;
inline constexpr int Rate = 14; // direct-entry rows only
inline constexpr int Total = 15;
inline constexpr int PrimaryBQ = 16;  // check
inline constexpr int CostCalcID = 17; // fee-method ID
inline constexpr int RefCode = 18;
inline constexpr int Labour = 19;    // "RGF"
inline constexpr int Material = 20;  // "CLF"
inline constexpr int Machine = 21;   // "JXF"
inline constexpr int MainEquip = 22; // "ZCSB"
inline constexpr int ManageFee = 23; // "GLF"
inline constexpr int Profit = 24;    // "LR"
inline constexpr int Remark = 25;
inline constexpr int CodeSeq = 26;     // code serial
inline constexpr int DirectFlag = 27;  // check
inline constexpr int ReadOnly = 28;    // check
inline constexpr int NotCollect = 29;  // check
inline constexpr int PosKind = 30;     // chapter kind
inline constexpr int SumType = 31;     // quantity type
inline constexpr int Provisional = 32; // "ZGJ"
inline constexpr int OutPut = 33;      // report type (pick list)
inline constexpr int OutPutRoad = 34;  // special provisional (check)
inline constexpr int CodeBranch = 35;  // bill grid only: division picker
inline constexpr int CodeBq = 36;      // bill grid only: bill-code picker
inline constexpr int CodeRation = 37;  // bill grid only: norm-code picker
inline constexpr int LockPrice = 38;   // bill grid only; never written by a row fill

inline constexpr int BillColumnCount = 39;
inline constexpr int DetailColumnCount = 35;

// Text of a check cell that is on / off.
inline constexpr const char* CheckedText = "True";
inline constexpr const char* UncheckedText = "False";

} // namespace quantor::bqcol
