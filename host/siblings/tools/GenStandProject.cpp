// Build step: turns a standard-project description into its ".SBQ" file of the fee folder
// ("费用文件/标准项目").
//   tallyra_gen_stand_project TEXT LIBRARY OUTPUT
//
// The text is a standard template's (see siblings/SchemeTemplate.h: depth, kind, code, name,
// unit, tab-separated, bill items without a name completed from the bill library) with six
// further optional fields on a row: the reference code by which fee commands find the row,
// "1" for a direct-entry row, its rate in percent, "1" for a special provisional amount
// (暂定金额) that the provisional subtotal sums, the calculation base of a direct-entry row
// (its quantity, so that its rate applies to it), and "1" for a row its parent does not sum
// (不汇总). Fields left empty keep the defaults.
#include "contract/IntfMod.h"
#include "iodata/StandTree.h"
#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/StringList.h"
#include "rtl/Utf8.h"
#include "siblings/LibraryDatabase.h"
#include "siblings/SchemeTemplate.h"

#include <cstdio>
#include <string>
#include <typeinfo>
#include <vector>

// The platform library refers to the type information of the module class (in the sanitizer
// build), which only the static contract library holds: naming it here links it in.
[[maybe_unused]] static const std::type_info& ModuleType = typeid(quantor::TIntfMod);

namespace {

using TNode = iodata::TBQItemStandTree::TNode;

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(rtl::Trim(std::string_view(line).substr(start, tab - start)));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out;
}

void DepthFirst(std::vector<std::unique_ptr<TNode>>& nodes, std::vector<iodata::TBQItem*>& out) {
    for (auto& node : nodes) {
        out.push_back(node->Item.get());
        DepthFirst(node->Children, out);
    }
}

// Sets the further fields of each row; the rows of the text are the template's nodes in
// depth-first order.
bool ApplyFurtherFields(const std::string& text, iodata::TBQItemStandTree& stand, std::string& error) {
    std::vector<iodata::TBQItem*> items;
    DepthFirst(stand.Top(), items);
    rtl::TStringList list;
    list.SetText(text);
    std::size_t row = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& line = list[i];
        if (rtl::Trim(line).empty() || line[0] == '#') continue;
        if (row >= items.size()) break;
        iodata::TBQItem& item = *items[row++];
        const std::vector<std::string> f = Fields(line);
        auto field = [&](std::size_t k) { return k < f.size() ? f[k] : std::string(); };
        item.RefCode = field(5);
        item.DirectFlag = field(6) == "1";
        if (!field(7).empty()) {
            const auto rate = rtl::TryStrToFloat(field(7));
            if (!rate) {
                error = "line " + std::to_string(i + 1) + ": the rate \"" + field(7) + "\" is not a number";
                return false;
            }
            item.Rate = *rate;
        }
        item.SpecialProvisional = field(8) == "1" ? 1 : 0;
        item.CalcBase = field(9);
        item.NotCollect = field(10) == "1";
    }
    if (row != items.size()) {
        error = "the rows of the text and of the template differ";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TEXT LIBRARY OUTPUT\n",
                     argc > 0 ? argv[0] : "tallyra_gen_stand_project");
        return 2;
    }
    std::string error;
    std::string text;
    try {
        text = rtl::ReadFileBytes(argv[1]);
    } catch (const rtl::EPlatformError& e) {
        std::fprintf(stderr, "tallyra_gen_stand_project: %s\n", e.what());
        return 1;
    }
    siblings::TLibraryDatabase library;
    if (!library.Open(argv[2])) {
        std::fprintf(stderr, "tallyra_gen_stand_project: %s\n", library.LastError().c_str());
        return 1;
    }
    iodata::TBQItemStandTree stand;
    if (!siblings::ReadSchemeTemplate(text, &library, stand, error) ||
        !ApplyFurtherFields(text, stand, error)) {
        std::fprintf(stderr, "tallyra_gen_stand_project: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!stand.SaveToFile(argv[3])) {
        std::fprintf(stderr, "tallyra_gen_stand_project: %s\n", stand.LastError().c_str());
        return 1;
    }
    return 0;
}
