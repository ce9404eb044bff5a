/*
 * Stores cost records, resource usage, additional fees, quantity expressions, characteristics,
 * work contents, relations and conversion lists as byte streams, and does the arithmetic that
 * belongs to them. Most streams open with a four-character tag and a version; the expression
 * stream has only a version. Encode and Decode are mirror images, so a field must be written and
 * read at the same place in both. Most decoders fill a fresh object and move it into place at the
 * end, so an exception on the way leaves the old contents untouched. Expression text is first
 * normalised to ASCII and then evaluated by a small recursive parser, whose result is cached in
 * the item.
 */
#include "iodata/BQStreams.h"

#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "rtl/Streams.h"

#include <cmath>
#include <cstring>

namespace iodata {

namespace {

// Serves as the exact version for plain headers, the lowest version accepted by ReadHeaderUpTo,
// and the version of work contents without ticks. Raising it would make all three refuse streams
// already written.
constexpr std::int32_t kVersion = 1;

// The char[5] reference makes the compiler insist on a four-character literal; the terminating
// null is not written.
void WriteHeader(TByteWriter& w, const char (&tag)[5]) {
    w.Raw(std::string_view(tag, 4));
    w.Int32(kVersion);
}
void ReadHeader(TByteReader& r, const char (&tag)[5]) {
    auto t = r.Raw(4);
    // The tag is checked before the version, so a stream of another kind is reported as such and
    // not as a version problem.
    if (t != std::string_view(tag, 4)) r.Fail("wrong tag");
    r.ExpectVersion(kVersion);
}
// Streams that grew fields: written in their latest version, read from 1 up to it.
void WriteHeaderV(TByteWriter& w, const char (&tag)[5], std::int32_t version) {
    w.Raw(std::string_view(tag, 4));
    w.Int32(version);
}
// Returns the version found so that the decoder can skip fields the older layout lacks. With
// latest = 2, versions 1 and 2 pass, while 0 and 3 are refused.
std::int32_t ReadHeaderUpTo(TByteReader& r, const char (&tag)[5], std::int32_t latest) {
    auto t = r.Raw(4);
    if (t != std::string_view(tag, 4)) r.Fail("wrong tag");
    const std::int32_t v = r.Int32();
    if (v < kVersion || v > latest)
        r.Fail("unsupported version " + std::to_string(v) + " (expected " + std::to_string(kVersion) +
               " to " + std::to_string(latest) + ")");
    return v;
}
// Version 2 of the unadjusted usage keeps each entry's related norm item; version 2 of the
// conversion list keeps each entry's type and added norm items and the list's name texts.
constexpr std::int32_t kOrgUsageVersion = 2;
// When a field is added, raise the number and guard its reading by version in Decode, including
// the minimum item size passed to Count.
constexpr std::int32_t kConvListVersion = 2;

// Decodes into a local object and replaces the target only once DecodeFromTStream has returned, so
// an exception in between leaves the target as it was. The callback returns the reader's position,
// which tells DecodeFromTStream how many bytes the object took up.
template <typename T> void LoadFromTStream(T& target, rtl::TStream& source, const char* what) {
    T fresh;
    DecodeFromTStream(source, what, [&](std::string_view bytes) {
        TByteReader r(bytes, what);
        fresh.Decode(r);
        return r.Position();
    });
    target = std::move(fresh);
}

using CostField = double TCostCalcStream::*;
// This one table drives zeroing, comparison, storage and summing. Its order is the order of the
// doubles in the stream, and its length, 25, is stored with them; reordering entries would
// silently swap amounts in existing streams, while adding one makes Decode refuse them.
constexpr CostField kAmounts[] = {
    &TCostCalcStream::Labour,
    &TCostCalcStream::Material,
    &TCostCalcStream::RegularMaterial,
    &TCostCalcStream::OutsourcedMaterial,
    &TCostCalcStream::Machine,
    &TCostCalcStream::LabourDiff,
    &TCostCalcStream::MaterialDiff,
    &TCostCalcStream::RegularMaterialDiff,
    &TCostCalcStream::OutsourcedMaterialDiff,
    &TCostCalcStream::MachineDiff,
    &TCostCalcStream::NormLabour,
    &TCostCalcStream::NormMaterial,
    &TCostCalcStream::NormRegularMaterial,
    &TCostCalcStream::NormOutsourcedMaterial,
    &TCostCalcStream::NormMachine,
    &TCostCalcStream::ManageFee,
    &TCostCalcStream::Profit,
    &TCostCalcStream::MainEquip,
    &TCostCalcStream::MainMaterial,
    &TCostCalcStream::Equipment,
    &TCostCalcStream::OwnerSupplied,
    &TCostCalcStream::Provisional,
    &TCostCalcStream::DirectAmount,
    &TCostCalcStream::AddiFeeTotal,
    &TCostCalcStream::FeeItemTotal,
};
// Fields kept but not summed by SumCostCalc.
constexpr CostField kOthers[] = {
    &TCostCalcStream::RationPrice,
    &TCostCalcStream::RationTotal,
    &TCostCalcStream::RegionPrice,
    &TCostCalcStream::RegionFactor,
};

// An empty callback means no rounding; calling an empty std::function would throw.
double Rounded(const TRoundFunc& round, double v) {
    return round ? round(v) : v;
}

} // namespace

// The template bodies live in this source file, so a stream type deriving from the base needs an
// explicit instantiation in the list below, or its save and load calls will not link.
template <typename T> void TIoStreamBase<T>::SaveToStream(rtl::TStream& target) const {
    target.WriteBytes(ToBytes());
}
template <typename T> void TIoStreamBase<T>::LoadFromStream(rtl::TStream& source) {
    LoadFromTStream(static_cast<T&>(*this), source, T::kWhat);
}
template class TIoStreamBase<TCostCalcStream>;
template class TIoStreamBase<TBQResUsageStream>;
template class TIoStreamBase<TBQOrgResUsageStream>;
template class TIoStreamBase<TBQRatAddiFeeStream>;
template class TIoStreamBase<TBQExpressStream>;
template class TIoStreamBase<TBqAttrStream>;
template class TIoStreamBase<TBqContentStream>;
template class TIoStreamBase<TBqRelationStream>;
template class TIoStreamBase<TBQConvListStream>;
template class TIoStreamBase<TBQRatBasePriceStream>;

// ---- TCostCalcStream ------------------------------------------------------------------

double* TCostCalcStream::ZJFAmountOf(std::string_view code) {
    if (code.size() == 5 && code.substr(0, 4) == "ZJF-" && code[4] >= '1' && code[4] <= '8')
        return &ZJFAmounts[static_cast<std::size_t>(code[4] - '1')];
    return nullptr;
}

// Clears the numbers only. costSysID_ and CalcTree stay, so GetCostValue can still return a value
// from the tree afterwards.
void TCostCalcStream::Zero() {
    for (auto f : kAmounts)
        this->*f = 0;
    for (auto f : kOthers)
        this->*f = 0;
    RegionPrices.fill(0);
    RegionAddends.fill(0);
    ZJFAmounts.fill(0);
}

// A node of the calculation tree wins over the fixed fields, and secondSet is then ignored.
// Without a node, secondSet matters only for RGF, CLF and JXF. An unknown code yields 0, which a
// caller cannot tell apart from an amount that is zero.
double TCostCalcStream::GetCostValue(std::string_view code, bool secondSet) const {
    if (const TCalcNode* n = CalcTree.FindByCode(code)) return n->Value;
    if (code == "RGF") return secondSet ? NormLabour : Labour;
    if (code == "CLF") return secondSet ? NormMaterial : Material;
    if (code == "JXF") return secondSet ? NormMachine : Machine;
    if (code == "GLF") return ManageFee;
    if (code == "LR") return Profit;
    if (code == "ZCSB") return MainEquip;
    if (code == "ZGJ") return Provisional;
    return 0;
}

// Amounts are compared exactly, with no tolerance, so a difference in the last bit makes two
// records unequal.
bool TCostCalcStream::operator==(const TCostCalcStream& o) const {
    for (auto f : kAmounts)
        if (this->*f != o.*f) return false;
    for (auto f : kOthers)
        if (this->*f != o.*f) return false;
    return RegionPrices == o.RegionPrices && RegionAddends == o.RegionAddends && ZJFAmounts == o.ZJFAmounts &&
           costSysID_ == o.costSysID_ && CalcTree == o.CalcTree;
}

void TCostCalcStream::Encode(TByteWriter& w) const {
    WriteHeader(w, "COST");
    w.Int32(costSysID_);
    // Only the kAmounts table has its length stored. The kOthers fields and the three arrays
    // follow without a count, so changing their size shifts everything behind them and calls for a
    // new version.
    w.Int32(static_cast<std::int32_t>(std::size(kAmounts)));
    for (auto f : kAmounts)
        w.Double(this->*f);
    for (auto f : kOthers)
        w.Double(this->*f);
    for (double v : RegionPrices)
        w.Double(v);
    for (double v : RegionAddends)
        w.Double(v);
    for (double v : ZJFAmounts)
        w.Double(v);
    CalcTree.Encode(w);
}

void TCostCalcStream::Decode(TByteReader& r) {
    ReadHeader(r, "COST");
    TCostCalcStream fresh;
    fresh.costSysID_ = r.Int32();
    // Checked before any amount is read, because a different table length would assign the doubles
    // that follow to the wrong fields.
    if (r.Int32() != static_cast<std::int32_t>(std::size(kAmounts))) r.Fail("unexpected number of amounts");
    for (auto f : kAmounts)
        fresh.*f = r.Double();
    for (auto f : kOthers)
        fresh.*f = r.Double();
    for (double& v : fresh.RegionPrices)
        v = r.Double();
    for (double& v : fresh.RegionAddends)
        v = r.Double();
    for (double& v : fresh.ZJFAmounts)
        v = r.Double();
    fresh.CalcTree.Decode(r);
    *this = std::move(fresh);
}

std::span<const TCostAmount> SummedCostAmounts() {
    return kAmounts;
}

// Adds child times factor to the parent, rounding both the product and the new sum. With rounding
// to two decimals, a parent of 10.00, a child of 3.333 and a factor of 2 give 6.666, then 6.67,
// then 16.67. The order in which children are added can therefore affect the result. Region
// prices, region addends and the calculation tree of the parent are not touched.
void SumCostCalc(TCostCalcStream& parent, const TCostCalcStream& child, double factor,
                 const TRoundFunc& round) {
    // Most amounts of a record are zero. The callback is a rounding rule, the same answer for
    // the same value each time, so +0 is rounded once per call and its answer reused.
    bool zeroKnown = false;
    double zeroRounded = 0;
    auto R = [&](double v) {
        if (!round) return v;
        // Negative zero compares equal to 0, so signbit is needed to send it to the callback
        // itself and not to the answer kept for +0.
        if (v != 0 || std::signbit(v)) return round(v);
        if (!zeroKnown) {
            zeroRounded = round(0.0);
            zeroKnown = true;
        }
        return zeroRounded;
    };
    for (auto f : kAmounts)
        parent.*f = R(parent.*f + R(child.*f * factor));
    for (std::size_t i = 0; i < parent.ZJFAmounts.size(); ++i)
        parent.ZJFAmounts[i] = R(parent.ZJFAmounts[i] + R(child.ZJFAmounts[i] * factor));
}

void SyncRatCostRecToCostInfo(TCostCalcStream& c, const TRatCostRec& r, const TRoundFunc& round) {
    // Wraps the optional callback so that the shared routine can round unconditionally; an empty
    // callback passes values through unchanged.
    SyncRatCostRecToCostInfoWith(c, r, [&](double v) { return Rounded(round, v); });
}

// ---- resource usage -------------------------------------------------------------------

bool TBQResUsageItem::operator==(const TBQResUsageItem& o) const {
    // ResObject takes no part here, nor is it stored by Encode; two items are equal when their
    // stored fields are.
    return ResID == o.ResID && Code == o.Code && Usage == o.Usage && LinkID == o.LinkID &&
           ProductionCode == o.ProductionCode && ProductionQty == o.ProductionQty && Flag == o.Flag;
}

// The returned reference points into Items and becomes invalid when a later Add makes the list
// grow or an item before it is deleted.
TBQResUsageItem& TBQResUsageStream::Add(std::string resID, double usage, std::string code) {
    auto& it = Items.emplace_back();
    it.ResID = std::move(resID);
    it.Usage = usage;
    it.Code = std::move(code);
    return it;
}
// Returns the first match, or -1. Codes may repeat until CombinUsage has merged them, so later
// duplicates are not seen here.
int TBQResUsageStream::FindCode(std::string_view code) const {
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Code == code) return static_cast<int>(i);
    return -1;
}
int TBQResUsageStream::FindResID(std::string_view id) const {
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].ResID == id) return static_cast<int>(i);
    return -1;
}
bool TBQResUsageStream::Delete(std::size_t index) {
    if (index >= Items.size()) return false;
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}
// Merges items with the same code into the first of them and returns how many were removed. Usages
// 2 for A, 1 for B and 3 for A become 5 for A and 1 for B, with a result of 1. Items with an empty
// code are never merged, since a missing code does not show that they are the same resource.
int TBQResUsageStream::CombinUsage() {
    int merged = 0;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        for (std::size_t j = i + 1; j < Items.size();) {
            if (Items[j].Code != Items[i].Code || Items[i].Code.empty()) {
                ++j;
                continue;
            }
            // Both references are valid only until the erase below; keep lies before the erased
            // position, gone is the erased item itself.
            TBQResUsageItem& keep = Items[i];
            const TBQResUsageItem& gone = Items[j];
            keep.Usage += gone.Usage;
            keep.ProductionQty += gone.ProductionQty;
            // Texts of the surviving item take precedence, and a later duplicate only fills gaps.
            // ResID and ResObject move together so that the object always belongs to the ID.
            if (keep.LinkID.empty()) keep.LinkID = gone.LinkID;
            if (keep.ProductionCode.empty()) keep.ProductionCode = gone.ProductionCode;
            if (keep.ResID.empty()) {
                keep.ResID = gone.ResID;
                keep.ResObject = gone.ResObject;
            }
            keep.Flag |= gone.Flag;
            // Erasing shifts the next item into position j, so j is not advanced here; doing so
            // would skip that item.
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(j));
            ++merged;
        }
    }
    return merged;
}
// Moves production quantity, production code and link from the items with oldCode to the first
// item with newCode. Usage stays where it is and no item is removed. If either code is missing,
// nothing changes and the result is false.
bool TBQResUsageStream::CombinRelationQty(std::string_view oldCode, std::string_view newCode) {
    const int to = FindCode(newCode);
    // Equal codes must be turned away: source and target could then be the same item, whose
    // quantity would be doubled and afterwards set to zero.
    if (oldCode == newCode || to < 0 || FindCode(oldCode) < 0) return false;
    TBQResUsageItem& target = Items[static_cast<std::size_t>(to)];
    for (TBQResUsageItem& from : Items) {
        if (from.Code != oldCode) continue;
        target.ProductionQty += from.ProductionQty;
        if (target.ProductionCode.empty()) target.ProductionCode = from.ProductionCode;
        if (target.LinkID.empty()) target.LinkID = from.LinkID;
        // Cleared after the transfer so that the quantity is not counted twice, and so that a
        // repeated call adds nothing more.
        from.ProductionQty = 0;
        from.ProductionCode.clear();
        from.LinkID.clear();
    }
    return true;
}
bool TBQResUsageStream::operator==(const TBQResUsageStream& o) const {
    return Items == o.Items && LaborReduceRate == o.LaborReduceRate &&
           MaterialReduceRate == o.MaterialReduceRate && MachineReduceRate == o.MachineReduceRate &&
           LaborMachineReduceRate == o.LaborMachineReduceRate;
}
void TBQResUsageStream::Encode(TByteWriter& w) const {
    WriteHeader(w, "RUSE");
    w.Double(LaborReduceRate);
    w.Double(MaterialReduceRate);
    w.Double(MachineReduceRate);
    w.Double(LaborMachineReduceRate);
    w.Int32(static_cast<std::int32_t>(Items.size()));
    for (auto& it : Items) {
        w.Str(it.ResID);
        w.Str(it.Code);
        w.Double(it.Usage);
        w.Str(it.LinkID);
        w.Str(it.ProductionCode);
        w.Double(it.ProductionQty);
        w.Int32(it.Flag);
    }
}
void TBQResUsageStream::Decode(TByteReader& r) {
    ReadHeader(r, "RUSE");
    TBQResUsageStream f;
    f.LaborReduceRate = r.Double();
    f.MaterialReduceRate = r.Double();
    f.MachineReduceRate = r.Double();
    f.LaborMachineReduceRate = r.Double();
    // The argument is the least size of one item: four strings at 4 bytes when empty, two doubles
    // and one Int32, 36 in all. It has to follow the field list, because a figure that is too
    // large could turn down valid streams with short texts.
    auto n = r.Count(4 * 4 + 8 * 2 + 4);
    f.Items.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto& it = f.Items.emplace_back();
        it.ResID = r.Str();
        it.Code = r.Str();
        it.Usage = r.Double();
        it.LinkID = r.Str();
        it.ProductionCode = r.Str();
        it.ProductionQty = r.Double();
        it.Flag = r.Int32();
    }
    *this = std::move(f);
}

TBQOrgResUsageItem& TBQOrgResUsageStream::Add(std::string resID, double usage, std::string code) {
    auto& it = Items.emplace_back();
    it.ResID = std::move(resID);
    it.Usage = usage;
    it.Code = std::move(code);
    return it;
}
int TBQOrgResUsageStream::FindCode(std::string_view code) const {
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Code == code) return static_cast<int>(i);
    return -1;
}
// Sets the link on all items with this code, not just the first, and reports whether there was
// one.
bool TBQOrgResUsageStream::SetRelationRatID(std::string_view code, std::string_view id) {
    bool found = false;
    for (auto& it : Items)
        if (it.Code == code) {
            it.LinkID = id;
            found = true;
        }
    return found;
}
int TBQOrgResUsageStream::ClearRelationRatID(std::string_view id) {
    int cleared = 0;
    // Without this test an empty id would match the items that have no link, and they would be
    // counted as cleared.
    if (id.empty()) return 0;
    for (auto& it : Items)
        if (it.LinkID == id) {
            it.LinkID.clear();
            ++cleared;
        }
    return cleared;
}
void TBQOrgResUsageStream::Encode(TByteWriter& w) const {
    WriteHeaderV(w, "OUSE", kOrgUsageVersion);
    w.Int32(static_cast<std::int32_t>(Items.size()));
    for (auto& it : Items) {
        w.Str(it.ResID);
        w.Str(it.Code);
        w.Double(it.Usage);
        w.Str(it.LinkID);
    }
}
void TBQOrgResUsageStream::Decode(TByteReader& r) {
    const std::int32_t version = ReadHeaderUpTo(r, "OUSE", kOrgUsageVersion);
    TBQOrgResUsageStream f;
    // An item takes at least 16 bytes in version 1 and 20 in version 2, which adds the link
    // string. Using 20 for both could refuse old streams whose texts are empty.
    auto n = r.Count(4 * 2 + 8 + (version >= 2 ? 4 : 0));
    for (std::size_t i = 0; i < n; ++i) {
        auto& it = f.Items.emplace_back();
        it.ResID = r.Str();
        it.Code = r.Str();
        it.Usage = r.Double();
        // Items from version 1 keep the default LinkID.
        if (version >= 2) it.LinkID = r.Str();
    }
    *this = std::move(f);
}

// ---- additional fees ------------------------------------------------------------------

void TBQRatAddiFeeItem::Calc(double labourBase, double normLabourBase, double extraBase) {
    // The extra base takes precedence: with code ZJF-0 or BaseKind 1, Kind has no influence.
    // Otherwise Kind 1 selects the norm labour base, and other kinds the labour base.
    double base = (Code == "ZJF-0" || BaseKind == 1) ? extraBase : (Kind == 1 ? normLabourBase : labourBase);
    double fee = base * Rate / 100.0;
    LabourAmount = fee * LabourRate / 100.0;
    MaterialAmount = fee * MaterialRate / 100.0;
    MachineAmount = fee * MachineRate / 100.0;
}

// Copies the settings but leaves the three amounts as they were; they match the new rates only
// after Calc has run.
void TBQRatAddiFeeItem::AssignRec(const TAddiFeeRec& rec) {
    Code = rec.Code;
    Name = rec.Name;
    Kind = rec.Kind;
    Rate = rec.Rate;
    LabourRate = rec.LabourRate;
    MaterialRate = rec.MaterialRate;
    MachineRate = rec.MachineRate;
    BaseKind = rec.BaseKind;
}

void TBQRatAddiFeeStream::Encode(TByteWriter& w) const {
    WriteHeader(w, "AFEE");
    w.Int32(static_cast<std::int32_t>(Items.size()));
    for (auto& it : Items) {
        w.Str(it.Code);
        w.Str(it.Name);
        w.Int32(it.Kind);
        w.Double(it.Rate);
        w.Double(it.LabourRate);
        w.Double(it.MaterialRate);
        w.Double(it.MachineRate);
        w.Int32(it.BaseKind);
        w.Double(it.LabourAmount);
        w.Double(it.MaterialAmount);
        w.Double(it.MachineAmount);
    }
}
void TBQRatAddiFeeStream::Decode(TByteReader& r) {
    ReadHeader(r, "AFEE");
    TBQRatAddiFeeStream f;
    auto n = r.Count(4 * 4 + 8 * 7);
    for (std::size_t i = 0; i < n; ++i) {
        auto& it = f.Items.emplace_back();
        it.Code = r.Str();
        it.Name = r.Str();
        it.Kind = r.Int32();
        it.Rate = r.Double();
        it.LabourRate = r.Double();
        it.MaterialRate = r.Double();
        it.MachineRate = r.Double();
        it.BaseKind = r.Int32();
        it.LabourAmount = r.Double();
        it.MaterialAmount = r.Double();
        it.MachineAmount = r.Double();
    }
    *this = std::move(f);
}

// ---- quantity expressions -------------------------------------------------------------

namespace {

// Recursive-descent evaluator over ASCII text (full-width forms mapped beforehand).
class TExprParser {
public:
    explicit TExprParser(std::string text) : s_(std::move(text)) {}
    // Meant for one call per object, as the position is not reset. Blank text counts as 0 and
    // succeeds. The output is written only on success, so the caller's value survives a failed
    // parse.
    bool Run(double& out) {
        Skip();
        if (pos_ == s_.size()) {
            out = 0;
            return true;
        }
        double v;
        if (!Sum(v)) return false;
        Skip();
        // Leftover text such as the bracket in "1+2)" is an error, and so is a result that
        // overflowed to infinity or is not a number.
        if (pos_ != s_.size() || !std::isfinite(v)) return false;
        out = v;
        return true;
    }

private:
    void Skip() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }
    // Handles the weakest operators and calls Product for the operands, so "2+3*4" gives 14. The
    // loop groups from the left: "10-4-3" is 3, not 9.
    bool Sum(double& v) {
        if (!Product(v)) return false;
        for (;;) {
            Skip();
            if (pos_ >= s_.size() || (s_[pos_] != '+' && s_[pos_] != '-')) return true;
            char op = s_[pos_++];
            double r;
            if (!Product(r)) return false;
            v = op == '+' ? v + r : v - r;
        }
    }
    // Also groups from the left, so "12/3*2" is 8.
    bool Product(double& v) {
        if (!Power(v)) return false;
        for (;;) {
            Skip();
            if (pos_ >= s_.size() || (s_[pos_] != '*' && s_[pos_] != '/')) return true;
            char op = s_[pos_++];
            double r;
            if (!Power(r)) return false;
            if (op == '/') {
                // A zero divisor makes the whole expression fail before the division takes place.
                if (r == 0) return false;
                v /= r;
            } else {
                v *= r;
            }
        }
    }
    // Calling itself for the exponent groups from the right: "2^3^2" is 2 to the 9th, 512. The
    // base comes from Unary, so a sign binds tighter than the power and "-2^2" is 4.
    bool Power(double& v) {
        if (!Unary(v)) return false;
        Skip();
        if (pos_ < s_.size() && s_[pos_] == '^') {
            ++pos_;
            double e;
            if (!Power(e)) return false; // right associative
            v = std::pow(v, e);
        }
        return true;
    }
    bool Unary(double& v) {
        Skip();
        if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) {
            // Stacked signs and open brackets share one counter, which allows 200 levels. The
            // failure paths need not restore it, because a false result ends the entire parse.
            if (++depth_ > 200) return false;
            bool neg = s_[pos_++] == '-';
            bool ok = Unary(v);
            --depth_;
            if (neg) v = -v;
            return ok;
        }
        return Primary(v);
    }
    bool Primary(double& v) {
        Skip();
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] == '(') {
            if (++depth_ > 200) return false;
            ++pos_;
            // Starts again at the weakest operator level, so a full expression may stand inside
            // brackets; "2*(3+4)" is 14.
            if (!Sum(v)) return false;
            Skip();
            if (pos_ >= s_.size() || s_[pos_] != ')') return false;
            ++pos_;
            --depth_;
            return true;
        }
        std::size_t start = pos_;
        // The scan accepts any mix of digits and dots and leaves it to TryStrToFloat to judge
        // whether the text is a number.
        while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.'))
            ++pos_;
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E') && pos_ > start) {
            std::size_t save = pos_++;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            std::size_t digits = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
                ++pos_;
            // An exponent needs at least one digit. For "2e" or "2e+" the position goes back to
            // the letter, the number read is 2, and Run then fails on the leftover text. "2e3" is
            // read whole as 2000.
            if (pos_ == digits) pos_ = save;
        }
        if (pos_ == start) return false;
        auto parsed = rtl::TryStrToFloat(std::string_view(s_).substr(start, pos_ - start));
        if (!parsed) return false;
        v = *parsed;
        return true;
    }
    std::string s_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// Drops comments and maps full-width digits and operators to ASCII.
bool Normalise(std::string_view in, std::string& out) {
    static const struct {
        const char* from;
        char to;
    } kMap[] = {{"（", '('}, {"）", ')'}, {"＋", '+'}, {"－", '-'}, {"×", '*'}, {"＊", '*'},
                {"÷", '/'},  {"／", '/'}, {"．", '.'}, {"　", ' '}, {"＾", '^'}};
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] == '[') {
            // The first closing bracket ends the comment, so comments do not nest.
            auto e = in.find(']', i);
            if (e == std::string_view::npos) return false;
            i = e + 1;
            continue;
        }
        if (in.substr(i, 3) == "【") {
            auto e = in.find("】", i + 3);
            if (e == std::string_view::npos) return false;
            // Both of these brackets take three bytes in UTF-8, hence the step of 3.
            i = e + 3;
            continue;
        }
        bool mapped = false;
        for (auto& m : kMap) {
            // The byte length differs between entries: "×" and "÷" take two bytes in UTF-8, the
            // full-width forms three. The literals and the input must both be UTF-8 for this
            // comparison to match.
            std::size_t n = std::strlen(m.from);
            if (in.substr(i, n) == m.from) {
                out.push_back(m.to);
                i += n;
                mapped = true;
                break;
            }
        }
        if (mapped) continue;
        // full-width digits U+FF10..U+FF19: EF BC 90..99
        if (in.size() - i >= 3 && static_cast<unsigned char>(in[i]) == 0xEF &&
            static_cast<unsigned char>(in[i + 1]) == 0xBC && static_cast<unsigned char>(in[i + 2]) >= 0x90 &&
            static_cast<unsigned char>(in[i + 2]) <= 0x99) {
            // The last byte runs from 0x90 for zero, so EF BC 92 gives '0' + 2, which is '2'.
            out.push_back(static_cast<char>('0' + (static_cast<unsigned char>(in[i + 2]) - 0x90)));
            i += 3;
            continue;
        }
        out.push_back(in[i++]);
    }
    return true;
}

} // namespace

// Leaves value unchanged on failure, whether an unclosed comment or a syntax error caused it. Text
// consisting only of comments or blanks succeeds with 0.
bool EvalExpression(std::string_view text, double& value) {
    std::string ascii;
    if (!Normalise(text, ascii)) return false;
    return TExprParser(std::move(ascii)).Run(value);
}

// On failure the previous Value stays, so a caller has to look at the result to know whether Value
// still matches the text.
bool TBQExpressItem::Calc() {
    double v;
    if (!EvalExpression(Express, v)) return false;
    Value = v;
    return true;
}
// Writes neither tag nor version; the layout is covered by the version of the surrounding stream,
// and a change here affects single saved items as well.
void TBQExpressItem::Encode(TByteWriter& w) const {
    w.Str(No);
    w.Str(PaperNo);
    w.Str(PaperName);
    w.Str(PaperPos);
    w.Str(Express);
    w.Double(Value);
    w.Str(Remark);
}
void TBQExpressItem::Decode(TByteReader& r) {
    TBQExpressItem f;
    f.No = r.Str();
    f.PaperNo = r.Str();
    f.PaperName = r.Str();
    f.PaperPos = r.Str();
    f.Express = r.Str();
    f.Value = r.Double();
    f.Remark = r.Str();
    *this = std::move(f);
}
void TBQExpressItem::SaveToStream(rtl::TStream& target) const {
    TByteWriter w;
    Encode(w);
    target.WriteBytes(w.Bytes());
}
void TBQExpressItem::LoadFromStream(rtl::TStream& source) {
    LoadFromTStream(*this, source, "quantity expression");
}

TBQExpressItem& TBQExpressStream::Add(std::string express) {
    auto& it = Items.emplace_back();
    it.Express = std::move(express);
    return it;
}
// Compares addresses, not contents, so the pointer must refer to an element of this list; a copy
// of an item is not found.
bool TBQExpressStream::Delete(const TBQExpressItem* item) {
    for (auto i = Items.begin(); i != Items.end(); ++i)
        if (&*i == item) {
            Items.erase(i);
            return true;
        }
    return false;
}
bool TBQExpressStream::Calc() {
    bool ok = true;
    for (auto& it : Items)
        ok = it.Calc() && ok;
    return ok;
}
// Adds up the stored values without evaluating anything. Call Calc first if texts have changed; an
// item whose text failed contributes its previous value.
double TBQExpressStream::GetCalcValue() const {
    double t = 0;
    for (auto& it : Items)
        t += it.Value;
    return t;
}
// Replaces the list with a single item numbered 1. The value is stored as given and not calculated
// from the text, so a later Calc replaces it with whatever the text yields. Without a text, the
// number itself becomes the expression.
void TBQExpressStream::OnlyOneItem(double value, std::string_view text) {
    Items.clear();
    auto& it = Items.emplace_back();
    it.No.assign(1, '1');
    it.Express = text.empty() ? rtl::FloatToStr(value) : std::string(text);
    it.Value = value;
}
void TBQExpressStream::Encode(TByteWriter& w) const {
    // This stream has no tag and starts with version 0, which Decode expects; adding a tag would
    // make existing data unreadable.
    w.Int32(0);
    w.Int32(static_cast<std::int32_t>(Items.size()));
    for (auto& it : Items)
        it.Encode(w);
}
void TBQExpressStream::Decode(TByteReader& r) {
    r.ExpectVersion(0);
    TBQExpressStream f;
    // Six strings and one double make 32 bytes at least, matching TBQExpressItem::Encode.
    auto n = r.Count(4 * 6 + 8);
    f.Items.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        f.Items.emplace_back().Decode(r);
    *this = std::move(f);
}

// ---- characteristics, contents, relations ----------------------------------------------

namespace {
// Puts the line break between entries only, with none at the end. Numbers count positions in the
// list passed in, starting at 1.
std::string JoinCRLF(const std::vector<std::string>& lines, bool numbered) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\r\n";
        if (numbered) out += std::to_string(i + 1) + ". ";
        out += lines[i];
    }
    return out;
}
void EncodeStrings(TByteWriter& w, const std::vector<std::string>& v) {
    w.Int32(static_cast<std::int32_t>(v.size()));
    for (auto& s : v)
        w.Str(s);
}
std::vector<std::string> DecodeStrings(TByteReader& r) {
    std::vector<std::string> v;
    auto n = r.Count(4);
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(r.Str());
    return v;
}
} // namespace

std::string TBqAttrItem::ToString() const {
    std::string s = Name + ":" + Value;
    // The unit is left out when there is no value: a name of "Depth" gives "Depth:20mm" with value
    // 20 and unit mm, but just "Depth:" without a value.
    if (!Unit.empty() && !Value.empty()) s += Unit;
    return s;
}

// The items are owned through unique_ptr, so copying must duplicate each of them. The copy is
// finished before Items is replaced, so a failed allocation leaves this list intact. Pointers to
// the former items are invalid afterwards.
TBqAttrStream& TBqAttrStream::operator=(const TBqAttrStream& o) {
    if (this == &o) return *this;
    std::vector<std::unique_ptr<TBqAttrItem>> copy;
    copy.reserve(o.Items.size());
    for (auto& it : o.Items)
        copy.push_back(std::make_unique<TBqAttrItem>(*it));
    Items = std::move(copy);
    return *this;
}
TBqAttrItem* TBqAttrStream::Add(std::string name, std::string value, std::string unit) {
    auto it = std::make_unique<TBqAttrItem>();
    it->Name = std::move(name);
    it->Value = std::move(value);
    it->Unit = std::move(unit);
    Items.push_back(std::move(it));
    // The pointer stays valid while other items are added or deleted, since the item is allocated
    // on its own; the list keeps ownership.
    return Items.back().get();
}
bool TBqAttrStream::Delete(const TBqAttrItem* item) {
    for (auto i = Items.begin(); i != Items.end(); ++i)
        if (i->get() == item) {
            Items.erase(i);
            return true;
        }
    return false;
}
std::string TBqAttrStream::ToString(bool numbered) const {
    std::vector<std::string> lines;
    for (auto& it : Items)
        lines.push_back(it->ToString());
    return JoinCRLF(lines, numbered);
}
bool TBqAttrStream::operator==(const TBqAttrStream& o) const {
    if (Items.size() != o.Items.size()) return false;
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (!(*Items[i] == *o.Items[i])) return false;
    return true;
}
void TBqAttrStream::Encode(TByteWriter& w) const {
    WriteHeader(w, "ATTR");
    w.Int32(static_cast<std::int32_t>(Items.size()));
    for (auto& it : Items) {
        w.Str(it->Name);
        w.Str(it->Values);
        w.Str(it->Value);
        w.Str(it->Unit);
        w.Int32(it->Flag);
    }
}
void TBqAttrStream::Decode(TByteReader& r) {
    ReadHeader(r, "ATTR");
    TBqAttrStream f;
    auto n = r.Count(4 * 5);
    for (std::size_t i = 0; i < n; ++i) {
        auto it = std::make_unique<TBqAttrItem>();
        it->Name = r.Str();
        it->Values = r.Str();
        it->Value = r.Str();
        it->Unit = r.Str();
        it->Flag = r.Int32();
        f.Items.push_back(std::move(it));
    }
    *this = std::move(f);
}

int TBqContentStream::Add(std::string name, bool ticked) {
    Items.push_back(std::move(name));
    // Ticks may be out of step with Items. Bringing it to the old item count first makes the new
    // tick land at the index of the new name.
    Ticks.resize(Items.size() - 1, false);
    Ticks.push_back(ticked);
    return static_cast<int>(Items.size()) - 1;
}
int TBqContentStream::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i] == name) return static_cast<int>(i);
    return -1;
}
bool TBqContentStream::Delete(std::size_t index) {
    if (index >= Items.size()) return false;
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(index));
    // Ticks may be shorter than Items; when it does reach this index, its entry must go too, or
    // later ticks would move to the wrong names.
    if (index < Ticks.size()) Ticks.erase(Ticks.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}
bool TBqContentStream::SetChecked(std::size_t index, bool ticked) {
    if (index >= Items.size()) return false;
    // Fills missing entries with false so that the assignment below stays within the vector.
    if (Ticks.size() < Items.size()) Ticks.resize(Items.size(), false);
    Ticks[index] = ticked;
    return true;
}
bool TBqContentStream::AnyChecked() const {
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Checked(i)) return true;
    return false;
}
bool TBqContentStream::operator==(const TBqContentStream& o) const {
    if (Items != o.Items) return false;
    // Compares through Checked and not the Ticks vectors directly, whose lengths may differ from
    // the number of items.
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Checked(i) != o.Checked(i)) return false;
    return true;
}
std::string TBqContentStream::ToString(bool numbered) const {
    std::vector<std::string> ticked;
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Checked(i)) ticked.push_back(Items[i]);
    // Numbering happens after filtering, so it has no gaps: with A and C ticked out of A, B and C,
    // the result is "1. A" and "2. C".
    return JoinCRLF(ticked, numbered);
}
namespace {
constexpr std::int32_t kTickedContentVersion = 2;
} // namespace
void TBqContentStream::Encode(TByteWriter& w) const {
    // Names only while nothing is ticked: the layout every earlier file has.
    const bool ticked = AnyChecked();
    w.Raw(std::string_view("CONT", 4));
    w.Int32(ticked ? kTickedContentVersion : kVersion);
    EncodeStrings(w, Items);
    if (!ticked) return;
    // One flag per name and no count of its own, because Decode takes the number from the name
    // list before it.
    for (std::size_t i = 0; i < Items.size(); ++i)
        w.Bool(Checked(i));
}
void TBqContentStream::Decode(TByteReader& r) {
    if (r.Raw(4) != std::string_view("CONT", 4)) r.Fail("wrong tag");
    const std::int32_t version = r.Int32();
    if (version != kVersion && version != kTickedContentVersion)
        r.Fail("unsupported version " + std::to_string(version));
    TBqContentStream fresh;
    fresh.Items = DecodeStrings(r);
    if (version == kTickedContentVersion) {
        for (std::size_t i = 0; i < fresh.Items.size(); ++i)
            fresh.Ticks.push_back(r.Bool());
        // Only a list with a tick is written so; any other is not one this writer made.
        if (!fresh.AnyChecked()) r.Fail("ticked work contents without a tick");
    } else {
        // The older layout carries no ticks, so all names load as unticked.
        fresh.Ticks.assign(fresh.Items.size(), false);
    }
    *this = std::move(fresh);
}

// Keeps the ids unique: a duplicate is not added and gives -1, otherwise the result is the new
// index. Here -1 means already present, whereas from IndexOf it means absent.
int TBqRelationStream::AddRation(std::string id) {
    if (IndexOf(id) >= 0) return -1;
    IDs.push_back(std::move(id));
    return static_cast<int>(IDs.size()) - 1;
}
int TBqRelationStream::IndexOf(std::string_view id) const {
    for (std::size_t i = 0; i < IDs.size(); ++i)
        if (IDs[i] == id) return static_cast<int>(i);
    return -1;
}
void TBqRelationStream::Encode(TByteWriter& w) const {
    WriteHeader(w, "RELA");
    EncodeStrings(w, IDs);
}
void TBqRelationStream::Decode(TByteReader& r) {
    ReadHeader(r, "RELA");
    // The assignment happens after the full list has been read, so an exception keeps the old ids.
    // Duplicates in the stream are taken over as they are.
    IDs = DecodeStrings(r);
}

void TBQConvListStream::Encode(TByteWriter& w) const {
    WriteHeaderV(w, "CONV", kConvListVersion);
    w.Int32(static_cast<std::int32_t>(Items.size()));
    for (auto& it : Items) {
        w.Str(it.Code);
        w.Str(it.Name);
        w.Double(it.Factor);
        w.Str(it.Text);
        w.Int32(it.Type);
        w.Int32(static_cast<std::int32_t>(it.AddedRations.size()));
        for (const std::string& code : it.AddedRations)
            w.Str(code);
    }
    w.Str(NameText);
    w.Str(NameText2);
}
void TBQConvListStream::Decode(TByteReader& r) {
    const std::int32_t version = ReadHeaderUpTo(r, "CONV", kConvListVersion);
    TBQConvListStream f;
    // The 8 extra bytes of version 2 are the type and the count of added norm items, giving 28
    // against 20 in version 1.
    auto n = r.Count(4 * 3 + 8 + (version >= 2 ? 8 : 0));
    for (std::size_t i = 0; i < n; ++i) {
        auto& it = f.Items.emplace_back();
        it.Code = r.Str();
        it.Name = r.Str();
        it.Factor = r.Double();
        it.Text = r.Str();
        // A version 1 entry ends here; reading on would take the next entry's code for this one's
        // type.
        if (version < 2) continue;
        it.Type = r.Int32();
        const auto added = r.Count(4);
        it.AddedRations.reserve(added);
        for (std::size_t k = 0; k < added; ++k)
            it.AddedRations.push_back(r.Str());
    }
    // The name texts follow the whole list, so they can be read only after the loop and only from
    // version 2 on.
    if (version >= 2) {
        f.NameText = r.Str();
        f.NameText2 = r.Str();
    }
    *this = std::move(f);
}

void TBQRatBasePriceStream::Encode(TByteWriter& w) const {
    WriteHeader(w, "BPRC");
    w.Double(Labour);
    w.Double(Material);
    w.Double(Machine);
    // No count is stored for ManageFees; writer and reader rely on the same array size, and
    // changing it needs a new version.
    for (double v : ManageFees)
        w.Double(v);
}
void TBQRatBasePriceStream::Decode(TByteReader& r) {
    ReadHeader(r, "BPRC");
    TBQRatBasePriceStream f;
    f.Labour = r.Double();
    f.Material = r.Double();
    f.Machine = r.Double();
    for (double& v : f.ManageFees)
        v = r.Double();
    *this = f;
}

} // namespace iodata
