#pragma once
// Pure rules of bill codes and captions: the kind caption, the codes of direct-entry rows,
// the serials of bill codes and what the code cells of a row show. They read items and
// nodes only and need no grid.
#include "contract/AppRules.h"
#include "iodata/IoMemTree.h"

#include <functional>
#include <string>

namespace quantor {

// KindCaption, the caption of the kind cell, is a suite-wide rule: contract/AppRules.h.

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

// DisplayCode, the code a row shows, is a suite-wide rule: contract/AppRules.h.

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
