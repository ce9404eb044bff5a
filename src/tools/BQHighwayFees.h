#pragma once
// The rules of a highway project's other construction fees: the tiered management-fee rate
// file, and the per-kilometre and fixed amounts and supervision rates by project type and
// grade. Pure functions; the command that applies them is TBQTreeManEx::CalcHighwayOtherFees.
#include <string>
#include <vector>

namespace quantor {

// One tier of "Conf/管理费费率.ini": bounds in units of 10 000 of the base amount, the rate in
// percent. A negative upper bound: the tier has no upper bound.
struct TManagerFeeRate {
    double Lower = 0;
    double Upper = 0;
    double Rate = 0;
};
using TManagerFeeRates = std::vector<TManagerFeeRate>;

// The tiers of the text: the first line is a heading; every further line, an empty one too,
// is one tier "lower,upper,rate". A field that is not a number reads as 0, the upper bound as
// -1; a missing field stays 0; fields after the third are ignored. Fewer than two lines: none.
TManagerFeeRates ParseManagerFeeRates(const std::vector<std::string>& Lines);
// The same from a file; false (Tiers empty) when the file cannot be read.
bool LoadManagerFeeRates(TManagerFeeRates& Tiers, const std::string& FileName);
// The management fee of Amount: each tier's share of Amount / 10000 (the first tier counting
// from 0, each next one from the previous upper bound) × rate / 100 × Multiplier × 10000,
// until Amount / 10000 falls below a tier's lower bound. Not rounded.
double TieredFee(const TManagerFeeRates& Tiers, double Amount, double Multiplier);

// What the project variables say of a highway project.
struct THighwayProject {
    std::string Type;         // "GLGCLB": contains "路线" or "桥梁"
    double Length = 0;        // "GLGL": km
    std::string Grade;        // "GLDJ"
    std::string Region;       // "DQLB"
    std::string BridgeGrade;  // "GLDQDJ": "一般" or "复杂"
    std::string Construction; // "GLJSXZ": "改建" for a rebuild
};

// The region counts as remote when its text occurs in "内蒙古,黑龙江,青海,新疆,西藏".
bool IsRemoteRegion(const std::string& Region);
// The preliminary-work fee (JJGZF): per km for a route, fixed for a bridge; × 0.8 for a
// rebuild.
double PreliminaryWorkFee(const THighwayProject& P);
// The supervision rate in percent (JLF): by grade for a route, 2.5 for any bridge, else 0.
double SupervisionRate(const THighwayProject& P);
// The survey and design fee (YSCSF): per km for a route (no region, no rebuild reduction),
// fixed for a bridge.
double DesignFee(const THighwayProject& P);
// The price-rise reserve (JCYBF): Base × ((1 + Rate / 100)^(Years − 1) − 1); 0 for one year
// or less.
double PriceRiseReserve(double Base, double RatePercent, int Years);

} // namespace quantor
