#pragma once
// Pure rules of bill codes and captions: the kind caption, the codes of direct-entry rows,
// the serials of bill codes and what the code cells of a row show. They read items and
// nodes only and need no grid.
#include "iodata/IoMemTree.h"

#include <functional>
#include <string>

namespace quantor {

// Caption of the kind cell. "直接条目" for a direct-entry row of any kind; else 1 and 2
// "分部", 3 "清单", 4 "工程内容", 5 and 7 "定额", 6 and 8 by resource type (10 "主材",
// 34 "设备", any other "材料"). Kind 0 and kinds outside 1..8 leave Text as it is.
void KindCaption(int Kind, int ResType, bool IsDirect, std::string& Text);
// The same with an empty text where the caller's text would stay.
std::string KindCaption(int Kind, int ResType, bool IsDirect);

// Visits every node of the tree whose item has the kind, walking from the top nodes: nodes
// of a lower kind are searched below, nodes of a higher kind (and below a visited node) are
// not. Nodes without item are searched below. Depth first, in child order.
void ForEachNodeOfKind(const iodata::TIoMemTree& Tree, int Kind,
                       const std::function<void(iodata::TIoMemNode&)>& Visit);

// Prefix of the codes of direct-entry rows: kind 3 "UBZJF", kind 5 "URZJF", else none.
std::string DirectCodePrefix(int Kind);
// Next code of a direct-entry row of the kind: prefix + (largest number after the prefix
// among the codes of that kind that begin with it, + 1), at least six digits. A code whose
// rest is not a number counts 0; without such codes the number is 1. Kind 1 gives the empty
// code. A null tree counts as empty.
std::string NewDirectCode(const iodata::TIoMemTree* Tree, int Kind);
// 1 + the largest code serial among rows of the kind whose library code equals Code
// exactly, over the whole tree (walked as ForEachNodeOfKind). 1 when there is none.
int NextBqCodeSeq(const iodata::TIoMemTree* Tree, const std::string& Code, int Kind);

// The code of a row as the grid, the status line and the host's printed bill show it. A bill
// item (kind 3) with ShowCodeSerial: its code, without a serial it already carries (a code
// that is its library code and three digits more), then its serial with at least three digits
// when the serial is above 0; without ShowCodeSerial its code. Then with ZeroPrefixCodes a
// leading "00" (the edition's) is dropped. Other kinds: the code as it is.
std::string DisplayCode(const iodata::TBQItem& Item, bool ShowCodeSerial, bool ZeroPrefixCodes);

// What the code cells (custom sequence, code, serial) of a row show. A cell whose flag is
// false is left as the row has it.
struct TCodeCells {
    std::string Code;
    bool SetDefSeq = false;
    std::string DefSeq;
    bool SetCodeSeq = false;
    std::string CodeSeq;
};
// Root (kind 0): the code cell shows RootCaption, nothing else is written. Bill item (kind
// 3): the code cell shows DisplayCode; with ShowCodeSerial the custom sequence and the serial
// cell are written too (an empty serial cell for a serial of 0 or less). Other kinds: the
// shown code and the custom sequence.
TCodeCells CodeCellsOf(const iodata::TBQItem& Item, bool ShowCodeSerial, bool ZeroPrefixCodes,
                       const std::string& RootCaption);

} // namespace quantor
