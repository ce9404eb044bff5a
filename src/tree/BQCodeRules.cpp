/*
 * Works out the next free codes and serials by scanning the tree for the largest one in use, and
 * decides which code cells of a row are written. NewDirectCode and NextBqCodeSeq both rest on
 * ForEachNodeOfKind, so rows it does not reach do not count. Nothing is stored between calls: a
 * caller needing two numbers must put the first into the tree before asking for the second.
 */
#include "tree/BQCodeRules.h"

#include "rtl/Convert.h"
#include "tree/BQTypes.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace quantor {

// The stack holds plain node pointers, so Visit must not delete nodes still waiting on it.
void ForEachNodeOfKind(const iodata::TIoMemTree& Tree, int Kind,
                       const std::function<void(iodata::TIoMemNode&)>& Visit) {
    // Explicit stack, children pushed in reverse so they pop in child order.
    std::vector<iodata::TIoMemNode*> stack;
    for (std::size_t i = Tree.TopCount(); i-- > 0;)
        stack.push_back(Tree.Top(i));
    while (!stack.empty()) {
        iodata::TIoMemNode* node = stack.back();
        stack.pop_back();
        if (!node) continue;
        const iodata::TBQItem* item = node->Item();
        if (item && item->Kind == Kind) {
            Visit(*node);
            continue;
        }
        // Pruning here relies on kinds growing down the tree: a row of the wanted kind below one
        // of a higher kind is not found.
        if (item && item->Kind > Kind) continue;
        for (std::size_t i = node->Count(); i-- > 0;)
            stack.push_back(node->Child(i));
    }
}

std::string DirectCodePrefix(int Kind) {
    switch (Kind) {
    case ikBQ:
        return "UBZJF";
    case ikRation:
        return "URZJF";
    default:
        return {};
    }
}

std::string NewDirectCode(const iodata::TIoMemTree* Tree, int Kind) {
    if (Kind == ikBranch) return {};
    const std::string prefix = DirectCodePrefix(Kind);
    std::int64_t largest = 0;
    if (Tree) {
        ForEachNodeOfKind(*Tree, Kind, [&](iodata::TIoMemNode& node) {
            const std::string& code = node.Item()->Code;
            // An empty prefix matches every code of the kind, and the whole code is then read as
            // the number.
            if (code.compare(0, prefix.size(), prefix) != 0) return;
            const std::int64_t n = rtl::TryStrToInt(std::string_view(code).substr(prefix.size())).value_or(0);
            if (n > largest) largest = n;
        });
    }
    // With UBZJF000003 and UBZJF000041 in the tree the next code is UBZJF000042; gaps are not
    // filled. At the largest value the number stays there instead of overflowing.
    const long long next = largest < LLONG_MAX ? static_cast<long long>(largest) + 1 : LLONG_MAX;
    return prefix + rtl::Format("%.6lld", next);
}

int NextBqCodeSeq(const iodata::TIoMemTree* Tree, const std::string& Code, int Kind) {
    // Starting from 0 means that negative serials are ignored and the answer is at least 1.
    int largest = 0;
    if (Tree) {
        ForEachNodeOfKind(*Tree, Kind, [&](iodata::TIoMemNode& node) {
            const iodata::TBQItem* item = node.Item();
            if (item->LibCode == Code && item->CodeSeq > largest) largest = item->CodeSeq;
        });
    }
    return largest < INT_MAX ? largest + 1 : INT_MAX;
}

TCodeCells CodeCellsOf(const iodata::TBQItem& Item, bool ShowCodeSerial, bool ZeroPrefixCodes,
                       const std::string& RootCaption) {
    TCodeCells cells;
    switch (Item.Kind) {
    case ikRoot:
        cells.Code = RootCaption;
        break;
    case ikBQ:
        cells.Code = DisplayCode(Item, ShowCodeSerial, ZeroPrefixCodes);
        if (ShowCodeSerial) {
            cells.SetDefSeq = true;
            cells.DefSeq = Item.DefSeq;
            // Set even for a serial of 0 or less, so that the cell is emptied instead of keeping
            // an old number.
            cells.SetCodeSeq = true;
            if (Item.CodeSeq > 0) cells.CodeSeq = rtl::IntToStr(Item.CodeSeq);
        }
        break;
    default:
        cells.Code = Item.Code;
        cells.SetDefSeq = true;
        cells.DefSeq = Item.DefSeq;
        break;
    }
    return cells;
}

} // namespace quantor
