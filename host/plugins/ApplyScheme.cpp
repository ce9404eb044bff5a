// The scheme-tidying plug-in: the bill items of a project take the name and unit of the bill
// item of the standard project with the same library code (the first nine characters of the
// code, the serial left out). Bill items without a match, divisions and every other row stay
// as they are; where the standard project holds one library code twice, the first counts.
#include "suite/ApplyScheme.h"
#include "iodata/BQItemKind.h"
#include "iodata/StandTree.h"

#include <exception>
#include <map>
#include <string>

namespace {

constexpr std::size_t kLibraryCodeLength = 9;

std::string LibraryCode(const std::string& Code) {
    return Code.substr(0, kLibraryCodeLength);
}

struct TStandBill {
    std::string Name;
    std::string Unit;
};
using TStandBills = std::map<std::string, TStandBill>;

void Collect(const iodata::TBQItemStandTree::TNode& Node, TStandBills& Bills) {
    if (Node.Item && Node.Item->Kind == iodata::ikBQ && Node.Item->Code.size() >= kLibraryCodeLength)
        Bills.emplace(LibraryCode(Node.Item->Code), TStandBill{Node.Item->Name, Node.Item->Unit});
    for (const auto& child : Node.Children)
        if (child) Collect(*child, Bills);
}

int TidyBills(const TApplySchemeBill* Bills, int Count, const char* StandFile, TApplySchemeChangeFunc Change,
              void* Context) {
    if (!StandFile || !Change || Count < 0 || (Count > 0 && !Bills)) return -1;
    iodata::TBQItemStandTree stand;
    if (!stand.LoadFromFile(StandFile)) return -1;
    TStandBills standBills;
    for (const auto& top : stand.Top())
        if (top) Collect(*top, standBills);
    int changes = 0;
    for (int i = 0; i < Count; ++i) {
        const TApplySchemeBill& bill = Bills[i];
        if (bill.Kind != iodata::ikBQ || !bill.Code) continue;
        const std::string code = bill.Code;
        if (code.size() < kLibraryCodeLength) continue;
        const auto found = standBills.find(LibraryCode(code));
        if (found == standBills.end()) continue;
        const std::string name = bill.Name ? bill.Name : "";
        const std::string unit = bill.Unit ? bill.Unit : "";
        if (name == found->second.Name && unit == found->second.Unit) continue;
        Change(Context, i, found->second.Name.c_str(), found->second.Unit.c_str());
        ++changes;
    }
    return changes;
}

int Tidy(const TApplySchemeBill* Bills, int Count, const char* StandFile, int /*PricingMode*/,
         TApplySchemeChangeFunc Change, void* Context) {
    try {
        return TidyBills(Bills, Count, StandFile, Change, Context);
    } catch (const std::exception&) {
        return -1; // nothing crosses the plug-in's border
    }
}

constexpr TApplySchemeTable kTable{{sizeof(TApplySchemeTable), suite::kApplySchemeVersion}, &Tidy};

} // namespace

extern "C" __attribute__((visibility("default"))) const TPluginHeader* ShowApplyScheme(void) {
    return &kTable.Header;
}
