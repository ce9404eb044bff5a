#include "tree/BQCodeRules.h"

#include "rtl/Convert.h"
#include "tree/BQTypes.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace quantor {

void KindCaption(int Kind, int ResType, bool IsDirect, std::string& Text) {
    if (IsDirect) {
        Text = "直接条目";
        return;
    }
    switch (Kind) {
    case ikBranch:
    case ikSubBranch:
        Text = "分部";
        break;
    case ikBQ:
        Text = "清单";
        break;
    case ikContent:
        Text = "工程内容";
        break;
    case ikRation:
    case ikSubRation:
        Text = "定额";
        break;
    case ikResource:
    case ikMainRes:
        Text = ResType == rtMainMaterial ? "主材" : ResType == rtEquipment ? "设备" : "材料";
        break;
    default:
        break;
    }
}

std::string KindCaption(int Kind, int ResType, bool IsDirect) {
    std::string text;
    KindCaption(Kind, ResType, IsDirect, text);
    return text;
}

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
            if (code.compare(0, prefix.size(), prefix) != 0) return;
            const std::int64_t n = rtl::TryStrToInt(std::string_view(code).substr(prefix.size())).value_or(0);
            if (n > largest) largest = n;
        });
    }
    const long long next = largest < LLONG_MAX ? static_cast<long long>(largest) + 1 : LLONG_MAX;
    return prefix + rtl::Format("%.6lld", next);
}

int NextBqCodeSeq(const iodata::TIoMemTree* Tree, const std::string& Code, int Kind) {
    int largest = 0;
    if (Tree) {
        ForEachNodeOfKind(*Tree, Kind, [&](iodata::TIoMemNode& node) {
            const iodata::TBQItem* item = node.Item();
            if (item->LibCode == Code && item->CodeSeq > largest) largest = item->CodeSeq;
        });
    }
    return largest < INT_MAX ? largest + 1 : INT_MAX;
}

namespace {

// The code without the edition's leading "00" when ZeroPrefixCodes.
std::string Unprefixed(const std::string& Code, bool ZeroPrefixCodes) {
    return ZeroPrefixCodes && Code.compare(0, 2, "00") == 0 ? Code.substr(2) : Code;
}

} // namespace

std::string DisplayCode(const iodata::TBQItem& Item, bool ShowCodeSerial, bool ZeroPrefixCodes) {
    if (Item.Kind != ikBQ) return Item.Code;
    std::string code = Unprefixed(Item.Code, ZeroPrefixCodes);
    if (!ShowCodeSerial) return code;
    // A code that is its library code and three digits more (as a standard template keeps
    // it) already carries a serial: the row's own serial replaces it.
    const std::string lib = Unprefixed(Item.LibCode, ZeroPrefixCodes);
    if (!lib.empty() && code.size() == lib.size() + 3 && code.compare(0, lib.size(), lib) == 0 &&
        code.find_first_not_of("0123456789", lib.size()) == std::string::npos)
        code = lib;
    if (Item.CodeSeq > 0) code += rtl::Format("%.3d", Item.CodeSeq);
    return code;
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
