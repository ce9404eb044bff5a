// Evaluator of calculation bases. Any text evaluates without raising; a success leaves no
// error text and a finite value, and a handler's exception turns into a false answer worth 0.
#include "FuzzSupport.h"
#include "tree/CostParser.h"

#include <cmath>
#include <stdexcept>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quantor::TCostParser parser;
    bool thrown = false;
    parser.OnVariable = [&](double& value, bool& cont, const std::string& name) {
        if (name == "BOOM") {
            thrown = true;
            throw std::runtime_error("variable handler failed");
        }
        if (name == "STOP") cont = false;
        value = static_cast<double>(name.size()) * 1.5;
    };
    parser.OnRange = [](double& value, int low, int high) { value = static_cast<double>(high) - low; };
    parser.OnNumber = [](double& value, const std::string& text) {
        if (text.size() > 12) value *= 2;
    };

    const std::string text(fuzzsupport::Input(data, size));
    double value = -1;
    bool ok = false;
    try {
        ok = parser.Calc(text, value);
    } catch (...) {
        fuzzsupport::Fail("Calc raised");
    }
    Check(std::isfinite(value), "Calc left a value that is not finite");
    if (ok) {
        Check(parser.ErrorText.empty(), "a success left an error text");
        Check(!thrown, "a handler's exception was answered as a success");
    }
    if (thrown) Check(!ok && value == 0, "a handler's exception did not give 0 and false");
    return 0;
}
