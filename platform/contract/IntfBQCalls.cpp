/*
 * Turns text commands into calls on a bill module. A constant table pairs an operation's name with
 * a string of argument kinds and a function that converts the texts, calls the module and writes
 * the answer as text. The intended path is FindBQCall for the entry, CheckBQCallArgs for the
 * texts, then the entry's Run. That order matters, because the converters used inside the entries
 * take the count and form of the fixed arguments for granted. Only the open-ended tail of an
 * argument list is parsed, and can be refused, while an entry runs.
 */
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

// Reads a whole number in 64 bits, so that a caller can test the range before narrowing it. Blanks
// around the number are dropped.
std::optional<std::int64_t> Int(const std::string& s) {
    const std::string t = rtl::Trim(s);
    // Lets only signs and digits through to the conversion, so "0x10", "1e3" and "2.5" are refused
    // here. A misplaced sign such as "1-2" passes this test and is left to TryStrToInt.
    if (t.empty() || t.find_first_not_of("+-0123456789") != std::string::npos) return std::nullopt;
    return rtl::TryStrToInt(t);
}

// Compares the text as given, without trimming, so " true" is no Boolean although " 1" is a whole
// number. Any other word gives nullopt rather than false.
std::optional<bool> Bool(const std::string& s) {
    for (const char* yes : {"1", "true", "yes"})
        if (rtl::SameTextAscii(s, yes)) return true;
    for (const char* no : {"0", "false", "no"})
        if (rtl::SameTextAscii(s, no)) return false;
    return std::nullopt;
}

// I, B and D dereference the converted value without a test. They may be used only at positions
// whose kind letter CheckBQCallArgs has already matched against the text.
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
    // Zeros are stripped only behind a decimal point; without this test a text "100" would shrink
    // to "1". With it, "12.000000" becomes "12." and then loses the point too.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative value that rounds to zero can be left as "-0" after stripping; it is
    // answered as "0".
    return s == "-0" ? "0" : s;
}

std::string YesNo(bool v) {
    return v ? "true" : "false";
}

// A node as an answer: its ID, code and name, or "none".
std::string NodeText(const iodata::TIoMemNode* node) {
    // A node without an item still answers its ID alone, so "none" is kept for a missing node.
    if (!node) return "none";
    const iodata::TBQItem* item = node->Item();
    return node->ID() + (item ? " " + item->Code + " " + item->Name : std::string());
}

// Collects the arguments from position From to the end. No arguments give an empty list, not a
// null pointer, to the module. The table entries hold the list as a local, so the pointer they
// pass is valid only during the call.
rtl::TStringList IDs(TArgs a, std::size_t from) {
    rtl::TStringList list;
    for (std::size_t i = from; i < a.size(); ++i)
        list.Add(a[i]);
    return list;
}

// A record of a chain, "LEVEL:CODE:NAME" (the code may be empty); false when LEVEL is not a
// whole number or a part is missing.
bool ChainRecord(const std::string& Text, iodata::TBQRec& Rec) {
    // Only the first two colons separate, so the name may hold more: "2:0101:Wall: inner" gives
    // level 2, code "0101" and name "Wall: inner".
    const std::size_t a = Text.find(':');
    const std::size_t b = a == std::string::npos ? a : Text.find(':', a + 1);
    if (b == std::string::npos) return false;
    const std::optional<std::int64_t> level = Int(Text.substr(0, a));
    // The range 0 to 99 is tested on the 64-bit value, before the cast to int can cut anything
    // off.
    if (!level || *level < 0 || *level > 99) return false;
    Rec.Level = static_cast<int>(*level);
    Rec.Code = rtl::Trim(Text.substr(a + 1, b - a - 1));
    Rec.Name = Text.substr(b + 1);
    // Rec is already filled when an empty name is refused, so a caller must drop the record on
    // false.
    return !Rec.Name.empty();
}

// A component's resource, "CODE:QUANTITY".
bool ComponentResource(const std::string& Text, iodata::TResourceRec& Rec) {
    // Splits at the last colon, so a code may contain colons itself: "A:1:2.5" gives code "A:1"
    // and quantity 2.5. Rec stays untouched when the text is refused.
    const std::size_t at = Text.rfind(':');
    if (at == std::string::npos || at == 0) return false;
    const std::optional<double> quantity = rtl::TryStrToFloat(rtl::Trim(Text.substr(at + 1)));
    if (!quantity) return false;
    Rec.Code = rtl::Trim(Text.substr(0, at));
    Rec.Quantity = *quantity;
    return true;
}

// Parses every record before calling the module, so one bad record leaves the bill unchanged.
// Arguments 0 and 1 are the flag and the text; the chain starts at 2.
bool RunAddBQItems(TIntfBQ& m, TArgs a, std::string& r, std::string& e) {
    iodata::TBQRecArray recs;
    for (std::size_t i = 2; i < a.size(); ++i) {
        iodata::TBQRec rec;
        if (!ChainRecord(a[i], rec)) {
            e = "\"" + a[i] + "\" is not LEVEL:CODE:NAME";
            return false;
        }
        recs.push_back(rec);
    }
    r = YesNo(m.AddBQItems(recs, a[1], B(a, 0), 0));
    return true;
}

bool RunAddComponentBQ(TIntfBQ& m, TArgs a, std::string& r, std::string& e) {
    iodata::TEMRec rec;
    rec.Key = a[0];
    rec.Name = a[1];
    rec.ContentName = a[2];
    for (std::size_t i = 3; i < a.size(); ++i) {
        iodata::TResourceRec res;
        if (!ComponentResource(a[i], res)) {
            e = "\"" + a[i] + "\" is not CODE:QUANTITY";
            return false;
        }
        rec.Resources.push_back(res);
    }
    r = YesNo(m.AddComponentBQ(rec));
    return true;
}

// An additional-fee request "CODE:NAME:RATE:LABOUR%:MATERIAL%:MACHINE%" (the shares may be
// left out: all of the fee is labour); nullopt when it does not read so.
std::optional<iodata::TAddiFeeRec> AddiFeeOf(const std::string& Text) {
    // Splits at every colon and keeps empty parts, so a name with a colon raises the count and
    // normally makes the request unreadable.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = Text.find(':', start);
        parts.push_back(Text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // Either no share is given (3 parts) or all three are (6 parts); a request with one or two
    // shares is refused.
    if ((parts.size() != 3 && parts.size() != 6) || rtl::Trim(parts[0]).empty()) return std::nullopt;
    iodata::TAddiFeeRec fee;
    fee.Code = rtl::Trim(parts[0]);
    fee.Name = parts[1];
    // The order of these pointers must follow the order of the parts, since part i goes to field i
    // - 2.
    double* fields[] = {&fee.Rate, &fee.LabourRate, &fee.MaterialRate, &fee.MachineRate};
    // Set before the loop so that given shares replace it: "F1:Night:5" keeps labour at 100, while
    // "F1:Night:5:60:30:10" ends with 60, 30 and 10.
    fee.LabourRate = 100;
    for (std::size_t i = 2; i < parts.size(); ++i) {
        const std::optional<double> v = rtl::TryStrToFloat(rtl::Trim(parts[i]));
        if (!v) return std::nullopt;
        *fields[i - 2] = *v;
    }
    return fee;
}

// Makes a lambda without captures, which converts to the plain function pointer in TBQCall::Run.
// Its error parameter has no name, so a body that must refuse an argument needs a function of its
// own. A comma in the body must stand inside round brackets; braces alone do not keep the
// preprocessor from splitting there.
#define CALL(body)                                                                                           \
    [](TIntfBQ& m, TArgs a, std::string& r, std::string&) -> bool {                                          \
        (void)a;                                                                                             \
        body;                                                                                                \
        return true;                                                                                         \
    }
#define DONE(stmt) CALL(stmt; r = "done")

// The positions used in a body must match the kind letters of its entry: with "bs*" a[0] is a
// Boolean, a[1] a text, and the tail starts at 2. Change both together. The mode and state setters
// narrow to one byte, so 257 arrives as 1. CanAddLibraryItem starts from true, so a module that
// leaves the flag alone answers "true".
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
    {"AddBQItems", 41, "bs*", "ALL TEXT LEVEL:CODE:NAME...", RunAddBQItems},
    {"AddBranch", 42, "s", "NAME", CALL(r = YesNo(m.AddBranch(a[0])))},
    {"AddOrReplaceRations", 43, "bs*", "REPLACE LIBRARY CODE...", CALL({
         iodata::TRatInfoRecArray recs;
         for (std::size_t i = 2; i < a.size(); ++i)
             recs.emplace_back().Code = a[i];
         r = YesNo(m.AddOrReplaceRations(recs, a[1], B(a, 0)));
     })},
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
    {"AddComponentBQ", 63, "sss*", "KEY NAME CONTENT CODE:QUANTITY...", RunAddComponentBQ},
    {"RefreshCostSysColumns", 64, "", "", DONE(m.RefreshCostSysColumns())},
    {"ApplyAddiFees", 65, "*", "CODE:NAME:RATE:LABOUR%:MATERIAL%:MACHINE%...",
     [](TIntfBQ& m, TArgs a, std::string& r, std::string& e) -> bool {
         // All requests are read before the module is called, so a bad one applies no fee at all.
         iodata::TAddiFeeRecArray fees;
         for (const std::string& text : a) {
             std::optional<iodata::TAddiFeeRec> fee = AddiFeeOf(text);
             if (!fee) {
                 e = "\"" + text + "\" is not CODE:NAME:RATE:LABOUR%:MATERIAL%:MACHINE%";
                 return false;
             }
             fees.push_back(*fee);
         }
         m.ApplyAddiFees(fees);
         r = "done";
         return true;
     }},
    {"ApplyHeightReduce", 66, "ibbsdd", "SCOPE SECONDSET REMOVEONLY CODE RATE1 RATE2",
     DONE(m.ApplyHeightReduce(I(a, 0), B(a, 1), B(a, 2), a[3], {}, D(a, 4), D(a, 5)))},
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

// The pointer refers into the constant table, so it stays valid while the table exists and must
// not be freed.
const TBQCall* FindBQCall(std::string_view Name) {
    for (const TBQCall& c : Calls)
        if (rtl::SameTextAscii(Name, c.Name)) return &c;
    return nullptr;
}

std::string CheckBQCallArgs(const TBQCall& Call, const std::vector<std::string>& Args) {
    const std::string_view kinds(Call.Args);
    // A trailing '*' is not an argument itself: "bs*" asks for at least 2 texts, "bs" for exactly
    // 2, and "*" alone accepts none.
    const bool rest = !kinds.empty() && kinds.back() == '*';
    const std::size_t fixed = rest ? kinds.size() - 1 : kinds.size();
    if (Args.size() < fixed || (!rest && Args.size() > fixed))
        return std::string(Call.Name) + " takes " + (*Call.Usage ? Call.Usage : "no arguments");
    // Only the fixed arguments are checked by kind. An 's' fits any text, and tail texts are left
    // to the entry's Run.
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
