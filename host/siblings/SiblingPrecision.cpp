#include "siblings/SiblingPrecision.h"

#include "frame/AppFuncs.h"
#include "frame/AppOption.h"
#include "rtl/IniFile.h"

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
    TPrecision p;
    const rtl::TMemIniFile* store = Options ? Options->Precision().Store() : nullptr;
    if (!store) return p;
    p.Qty = store->ReadInteger("Precision", "Qty", p.Qty);
    p.Price = store->ReadInteger("Precision", "Price", p.Price);
    p.Total = store->ReadInteger("Precision", "Total", p.Total);
    p.FloatMode = store->ReadBool("Precision", "FloatMode", false);
    return p;
}

} // namespace siblings
