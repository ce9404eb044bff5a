#pragma once
// The project's decimals as the sibling modules round with them.
//
// They come from the project options the host hands every module ([Precision] Qty, Price,
// Total, FloatMode; 3, 3, 3 and off when the options or their store are absent), so that the
// siblings round exactly as the bill module does. Rounding goes through quantor::RoundTo;
// with FloatMode set nothing is rounded.
namespace quantor {
class TProjectOptions;
}

namespace siblings {

struct TPrecision {
    int Qty = 3;
    int Price = 3;
    int Total = 3;
    bool FloatMode = false; // no rounding

    double RoundQty(double v) const;
    double RoundPrice(double v) const;
    double RoundTotal(double v) const;
};

TPrecision ReadPrecision(const quantor::TProjectOptions* Options);

} // namespace siblings
