/*
 * Rounds quantities, prices and totals to the project's decimals: ReadPrecision gathers the
 * settings into a TPrecision, whose methods round by them or hand the value back unchanged.
 */
#include "siblings/SiblingPrecision.h"

#include "contract/AppRules.h"

namespace siblings {

double TPrecision::RoundQty(double v) const {
    return FloatMode ? v : quantor::RoundTo(Qty, v);
}

double TPrecision::RoundPrice(double v) const {
    return FloatMode ? v : quantor::RoundTo(Price, v);
}

double TPrecision::RoundTotal(double v) const {
    return FloatMode ? v : quantor::RoundTo(Total, v);
}

TPrecision ReadPrecision(const quantor::TProjectOptions* Options) {
    const quantor::TPrecisionOptions* precision = quantor::PrecisionOf(Options);
    // A snapshot: options changed later take effect only after another call.
    TPrecision p;
    p.Qty = quantor::GetQtyPrecision(precision);
    p.Price = quantor::GetPricePrecision(precision);
    p.Total = quantor::GetTotalPrecision(precision);
    p.FloatMode = quantor::GetFloatMode(precision);
    return p;
}

} // namespace siblings
