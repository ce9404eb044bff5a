// Evaluator of quantity expressions. Any text evaluates without raising; a success gives a
// finite value, a failure leaves the value untouched.
#include "FuzzSupport.h"
#include "iodata/BQStreams.h"

#include <cmath>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzzsupport::Input(data, size);
    double value = 123.25;
    bool ok = false;
    try {
        ok = iodata::EvalExpression(text, value);
    } catch (...) {
        fuzzsupport::Fail("EvalExpression raised");
    }
    if (ok)
        Check(std::isfinite(value), "a success gave a value that is not finite");
    else
        Check(value == 123.25, "a failure changed the value");

    iodata::TBQExpressItem item;
    item.Express = std::string(text);
    item.Value = 7;
    const bool itemOk = item.Calc();
    Check(itemOk == ok, "TBQExpressItem::Calc and EvalExpression disagree");
    Check(itemOk ? (item.Value == value || (std::isnan(item.Value) && std::isnan(value))) : item.Value == 7,
          "TBQExpressItem::Calc set another value");
    return 0;
}
