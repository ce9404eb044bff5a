#include "contract/IntfBQCalls.h"

#include <cstdint>
#include <optional>

#include "contract/IntfBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/Tabletypes.h"
#include "rtl/Convert.h"
#include "rtl/StringList.h"
#include "rtl/Utf8.h"

namespace quantor {

namespace {

using TArgs = const std::vector<std::string>&;

std::optional<std::int64_t> Int(const std::string& s) {
    const std::string t = rtl::Trim(s);
    if (t.empty() || t.find_first_not_of("+-0123456789") != std::string::npos) return std::nullopt;
    return rtl::TryStrToInt(t);
}

std::optional<bool> Bool(const std::string& s) {
    for (const char* yes : {"1", "true", "yes"})
        if (rtl::SameTextAscii(s, yes)) return true;
    for (const char* no : {"0", "false", "no"})
        if (rtl::SameTextAscii(s, no)) return false;
    return std::nullopt;
}

int I(TArgs a, std::size_t i) {
    return static_cast<int>(*Int(a[i]));
}
bool B(TArgs a, std::size_t i) {
    return *Bool(a[i]);
}
double D(TArgs a, std::size_t i) {
    return *rtl::TryStrToFloat(rtl::Trim(a[i]));
}

// A number without trailing zeros: 2.5, 0.035, 12.
std::string Plain(double v) {
    std::string s = rtl::FormatFixed(v, 6);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

std::string YesNo(bool v) {
    return v ? "true" : "false";
}

// A node as an answer: its ID, code and name, or "none".
std::string NodeText(const iodata::TIoMemNode* node) {
    if (!node) return "none";
    const iodata::TBQItem* item = node->Item();
    return node->ID() + (item ? " " + item->Code + " " + item->Name : std::string());
}

rtl::TStringList IDs(TArgs a, std::size_t from) {
    rtl::TStringList list;
    for (std::size_t i = from; i < a.size(); ++i)
        list.Add(a[i]);
    return list;
}

#define CALL(body)                                                                                           \
    [](TIntfBQ& m, TArgs a, std::string& r, std::string&) -> bool {                                          \
        (void)a;                                                                                             \
        body;                                                                                                \
        return true;                                                                                         \
    }
#define DONE(stmt) CALL(stmt; r = "done")

const std::vector<TBQCall> Calls = {
    {"GetModuleID", 0, "", "", CALL(r = std::to_string(m.GetModuleID()))},
    {"IsBusy", 21, "", "", CALL(r = YesNo(m.IsBusy()))},
    {"ChangeFontSize", 23, "i", "DELTA", DONE(m.ChangeFontSize(I(a, 0)))},
    {"GetPricingMode", 29, "", "", CALL(r = std::to_string(m.GetPricingMode()))},
    {"SetPricingMode", 30, "i", "MODE", DONE(m.SetPricingMode(static_cast<std::uint8_t>(I(a, 0))))},
    {"GetTenderState", 31, "", "", CALL(r = std::to_string(m.GetTenderState()))},
    {"SetTenderState", 32, "i", "STATE", DONE(m.SetTenderState(static_cast<std::uint8_t>(I(a, 0))))},
    {"SetRegionCategory", 33, "i", "CATEGORY", DONE(m.SetRegionCategory(I(a, 0)))},
    {"GetRootNode", 34, "", "", CALL(r = NodeText(m.GetRootNode()))},
    {"FindNode", 35, "s", "ID", CALL(r = NodeText(m.FindNode(a[0])))},
    {"GetVarValue", 36, "s", "NAME", CALL(r = Plain(m.GetVarValue(a[0])))},
    {"GetFocusedOfKind", 37, "i", "KIND", CALL(r = NodeText(m.GetFocusedOfKind(I(a, 0))))},
    {"GetSelectedOfKind", 38, "i", "KIND", CALL({
         TNodeList list;
         const bool ok = m.GetSelectedOfKind(list, I(a, 0));
         r = YesNo(ok);
         for (const iodata::TIoMemNode* node : list)
             r += "; " + NodeText(node);
     })},
    {"SelectPages", 40, "ii", "BOTTOM DETAIL", CALL(r = YesNo(m.SelectPages(I(a, 0), I(a, 1))))},
    {"AddBranch", 42, "s", "NAME", CALL(r = YesNo(m.AddBranch(a[0])))},
    {"RecalcFocusedItem", 45, "", "", DONE(m.RecalcFocusedItem())},
    {"Recalculate", 47, "bbb", "TOTALSONLY A B", CALL(r = YesNo(m.Recalculate(B(a, 0), B(a, 1), B(a, 2))))},
    {"SumFormworkSupport", 48, "", "", DONE(m.SumFormworkSupport())},
    {"SumPumpingSurcharge", 49, "", "", DONE(m.SumPumpingSurcharge())},
    {"RationUsageChanged", 51, "*", "ID...",
     DONE(const rtl::TStringList ids = IDs(a, 0); m.RationUsageChanged(&ids))},
    {"ResourcePricesChanged", 52, "*", "ID...",
     DONE(const rtl::TStringList ids = IDs(a, 0); m.ResourcePricesChanged(&ids))},
    {"ReapplyQuantities", 53, "*", "ID...",
     DONE(const rtl::TStringList ids = IDs(a, 0); m.ReapplyQuantities(&ids))},
    {"DeleteRelatedRationsByIds", 55, "*", "ID...",
     DONE(const rtl::TStringList ids = IDs(a, 0); m.DeleteRelatedRationsByIds(&ids))},
    {"SetFocusedBQPrice", 61, "d", "PRICE", DONE(m.SetFocusedBQPrice(D(a, 0)))},
    {"RefreshCostSysColumns", 64, "", "", DONE(m.RefreshCostSysColumns())},
    {"CanAddLibraryItem", 67, "bs", "ISRATION CODE", CALL({
         bool allowed = true;
         m.CanAddLibraryItem(B(a, 0), allowed, a[1]);
         r = YesNo(allowed);
     })},
    {"FocusItemByID", 68, "s", "ID", DONE(m.FocusItemByID(a[0]))},
    {"Reload", 69, "ssb", "FOCUSID CAPTION FROMFILE",
     CALL(r = std::to_string(m.Reload(a[0], a[1], B(a, 2))))},
    {"RefreshNode", 70, "s", "ID", CALL(r = YesNo(m.RefreshNode(a[0])))},
    {"ReplaceResource", 71, "ss", "OLDCODE NEWCODE", CALL({
         iodata::TResourceRec res;
         res.Code = a[1];
         r = YesNo(m.ReplaceResource(a[0], res));
     })},
    {"ReextractRations", 72, "", "", DONE(m.ReextractRations())},
    {"ClearPrices", 73, "i", "MODE", CALL(r = YesNo(m.ClearPrices(I(a, 0))))},
    {"ApplyContingencyRates", 74, "", "", DONE(m.ApplyContingencyRates())},
};

#undef DONE
#undef CALL

} // namespace

const std::vector<TBQCall>& BQCalls() {
    return Calls;
}

const TBQCall* FindBQCall(std::string_view Name) {
    for (const TBQCall& c : Calls)
        if (rtl::SameTextAscii(Name, c.Name)) return &c;
    return nullptr;
}

std::string CheckBQCallArgs(const TBQCall& Call, const std::vector<std::string>& Args) {
    const std::string_view kinds(Call.Args);
    const bool rest = !kinds.empty() && kinds.back() == '*';
    const std::size_t fixed = rest ? kinds.size() - 1 : kinds.size();
    if (Args.size() < fixed || (!rest && Args.size() > fixed))
        return std::string(Call.Name) + " takes " + (*Call.Usage ? Call.Usage : "no arguments");
    for (std::size_t i = 0; i < fixed; ++i) {
        const std::string& a = Args[i];
        const char k = kinds[i];
        if (k == 'i' && (!Int(a) || *Int(a) < INT32_MIN || *Int(a) > INT32_MAX))
            return "\"" + a + "\" is not a whole number";
        if (k == 'd' && !rtl::TryStrToFloat(rtl::Trim(a))) return "\"" + a + "\" is not a number";
        if (k == 'b' && !Bool(a)) return "\"" + a + "\" is not 1, 0, true or false";
    }
    return {};
}

} // namespace quantor
