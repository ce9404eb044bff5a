/*
 * Works out a highway project's fees from its descriptive texts and a table of rates. Type and
 * grade are recognised by the words they contain, the first match deciding, and a text that
 * matches nothing yields 0 rather than an error. The tiered management fee stands apart: its rates
 * are read from a file by LoadManagerFeeRates, parsed line by line and then applied by TieredFee.
 */
#include "tools/BQHighwayFees.h"

#include "rtl/Convert.h"
#include "rtl/StringList.h"

#include <cmath>
#include <filesystem>
#include <string_view>

namespace quantor {

namespace {

bool Has(const std::string& Text, std::string_view Part) {
    return Text.find(Part) != std::string::npos;
}

bool IsRoute(const THighwayProject& P) {
    return Has(P.Type, "路线");
}

bool IsBridge(const THighwayProject& P) {
    return Has(P.Type, "桥梁");
}

// Route grades in the order they are tested, with their amounts.
struct TRouteGrade {
    // Supervision is a percentage; the other three amounts are multiplied by the length in
    // kilometres.
    const char* Grade;
    double RemoteFee, Fee, Supervision, Design;
};
constexpr TRouteGrade kRouteGrades[] = {
    {"高速", 21500, 17500, 2.0, 15000}, {"一级", 15600, 14600, 2.5, 12000}, {"二级", 7800, 5800, 3.5, 10000},
    {"三", 4000, 2900, 3.0, 5000},      {"四", 4000, 2900, 3.0, 5000},
};

const TRouteGrade* RouteGrade(const std::string& Grade) {
    // The first row whose text occurs in Grade wins, so the row order matters when a grade text
    // contains more than one of them.
    for (const TRouteGrade& g : kRouteGrades)
        if (Has(Grade, g.Grade)) return &g;
    return nullptr;
}

double BridgeFee(const THighwayProject& P, bool Remote) {
    if (Has(P.BridgeGrade, "一般")) return Remote ? 24000 : 19800;
    if (Has(P.BridgeGrade, "复杂")) return Remote ? 60000 : 49000;
    return 0;
}

double Field(const std::vector<std::string>& Fields, std::size_t I, double NotANumber) {
    // A missing field is 0, whereas one that is present but unreadable takes NotANumber. For the
    // upper bound this separates 0 from -1, which means no bound.
    if (I >= Fields.size()) return 0;
    return rtl::StrToFloatDef(Fields[I], NotANumber);
}

} // namespace

TManagerFeeRates ParseManagerFeeRates(const std::vector<std::string>& Lines) {
    TManagerFeeRates tiers;
    for (std::size_t i = 1; i < Lines.size(); ++i) {
        std::vector<std::string> fields;
        const std::string& line = Lines[i];
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            if (comma == std::string::npos) {
                // A field after a trailing comma is missing.
                if (start < line.size() || fields.empty()) fields.push_back(line.substr(start));
                break;
            }
            fields.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        TManagerFeeRate tier;
        tier.Lower = Field(fields, 0, 0);
        tier.Upper = Field(fields, 1, -1);
        tier.Rate = Field(fields, 2, 0);
        tiers.push_back(tier);
    }
    return tiers;
}

bool LoadManagerFeeRates(TManagerFeeRates& Tiers, const std::string& FileName) {
    Tiers.clear();
    std::error_code ec;
    // The error_code form reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(FileName, ec)) return false;
    rtl::TStringList lines;
    try {
        lines.LoadFromFile(FileName);
    } catch (...) {
        return false;
    }
    std::vector<std::string> text;
    for (int i = 0; i < lines.Count(); ++i)
        text.push_back(lines[i]);
    Tiers = ParseManagerFeeRates(text);
    return true;
}

double TieredFee(const TManagerFeeRates& Tiers, double Amount, double Multiplier) {
    const double a = Amount / 10000;
    double result = 0;
    double previousUpper = 0;
    for (const TManagerFeeRate& tier : Tiers) {
        // Each share is counted from the previous upper bound, not from Lower, so the tiers must
        // ascend without gaps, an unbounded one last. With 0 to 500 at 2 and 500 to 1000 at 1.5,
        // an Amount of 8000000 is 800 units: 500 × 2% + 300 × 1.5% = 14.5 units, or 145000 at
        // Multiplier 1.
        if (a < tier.Lower) break;
        const double top = (tier.Upper < 0 || a <= tier.Upper) ? a : tier.Upper;
        result += (top - previousUpper) * tier.Rate / 100 * Multiplier * 10000;
        previousUpper = tier.Upper;
    }
    return result;
}

bool IsRemoteRegion(const std::string& Region) {
    // The empty text is ruled out first because it is found in every string. Region is the part
    // searched for, so a longer text that merely contains a listed name does not match.
    return !Region.empty() && Has("内蒙古,黑龙江,青海,新疆,西藏", Region);
}

double PreliminaryWorkFee(const THighwayProject& P) {
    const bool remote = IsRemoteRegion(P.Region);
    double fee = 0;
    if (IsRoute(P)) {
        if (const TRouteGrade* g = RouteGrade(P.Grade))
            fee = (remote && P.Length > 0 ? g->RemoteFee : g->Fee) * P.Length;
    } else if (IsBridge(P)) {
        fee = BridgeFee(P, remote);
    }
    // The reduction applies to routes and bridges alike. A remote "高速" rebuild of 10 km costs
    // 21500 × 10 × 0.8 = 172000.
    if (Has(P.Construction, "改建")) fee *= 0.8;
    return fee;
}

double SupervisionRate(const THighwayProject& P) {
    if (IsRoute(P)) {
        const TRouteGrade* g = RouteGrade(P.Grade);
        return g ? g->Supervision : 0;
    }
    // The bridge grade plays no part here, unlike in DesignFee, where an unrecognised one gives 0.
    return IsBridge(P) ? 2.5 : 0;
}

double DesignFee(const THighwayProject& P) {
    if (IsRoute(P)) {
        const TRouteGrade* g = RouteGrade(P.Grade);
        return g ? g->Design * P.Length : 0;
    }
    if (IsBridge(P)) {
        if (Has(P.BridgeGrade, "一般")) return 30000;
        if (Has(P.BridgeGrade, "复杂")) return 100000;
    }
    return 0;
}

double PriceRiseReserve(double Base, double RatePercent, int Years) {
    if (Years <= 1) return 0;
    // The first year carries no rise, hence the exponent Years - 1. A Base of 1000 at 5 percent
    // over 3 years gives 1000 × (1.1025 - 1) = 102.5.
    return Base * (std::pow(1 + RatePercent / 100, Years - 1) - 1);
}

} // namespace quantor
