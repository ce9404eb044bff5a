#pragma once
// Evaluator of calculation bases and quantity expressions ('RATE*1.5', '(2+3)*[12.5元]', '3..5',
// 'MAX(A1,B1)*2'). Names, number ranges and literals go to the owner through three events, so
// the parser knows nothing of the bill.
//
// MAX(a, b, ...) and MIN(a, b, ...) are factors like any other: each argument is a whole
// expression, so 'MAX(A1,B1)*2+1' is twice the larger plus one. Inside their argument lists a
// "," ends a name; elsewhere a name may hold "," and "(" as before. A name MAX or MIN without
// "(" is an ordinary name.
//
// Errors: a syntax error never raises; it sets ErrorText to "语法错误" and Calc answers false with
// the value of the part evaluated so far. An exception from an event handler, or a result that is
// not finite (overflow), gives the value 0 and false with ErrorText empty. Brackets and signs
// nested more than 256 deep are a syntax error. A division by a value of magnitude at most 1e-12
// is worth 0 and is no error.
#include "rtl/Event.h"

#include <string>

namespace quantor {

class TCostParser {
public:
    // The expression being evaluated, with a-z upper-cased (all other bytes as they are).
    std::string Text;
    // Empty after a successful evaluation, "语法错误" after a syntax error.
    std::string ErrorText;
    // Set at the start of every Calc; the variable event may clear it, after which every further
    // name in the same text is worth 0 without asking the event.
    bool Continue = true;

    rtl::TEvent<double& /*Value*/, int /*Low*/, int /*High*/> OnRange;
    rtl::TEvent<double& /*Value*/, bool& /*Continue*/, const std::string& /*Name*/> OnVariable;
    rtl::TEvent<double& /*Value*/, const std::string& /*Text*/> OnNumber;

    bool Calc(const std::string& expr, double& value);
    double Evaluate();

    double GetVariable(const std::string& name);
    double GetRange(int low, int high);

private:
    class TReader;
};

// The decimal value of s; when s is not a valid number as a whole, the value of its longest
// prefix before the first invalid character (0 when that prefix is empty).
double ParseLeadingFloat(const std::string& s);

} // namespace quantor
