/*
 * Evaluates an arithmetic expression by recursive descent, computing the value while it reads.
 * Calc upper-cases the text and calls Evaluate, whose TReader runs Expr for sums, Term for
 * products and Factor for single operands, one character ahead. Names, ranges and literals go back
 * to the parser object, whose events supply or adjust their values. A syntax error sets error_,
 * which is never reset within a run and makes the levels unwind with 0; Run turns it into
 * ErrorText at the end. The reader refers to the owner's Text without copying it, so Text must
 * stay unchanged until Run returns.
 */
#include "tree/CostParser.h"

#include "rtl/Convert.h"
#include "rtl/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace quantor {
namespace {

constexpr char kEndOfText = '\t';
// Brackets and signs nest through recursion; deeper nesting than any real expression is refused
// as a syntax error instead of exhausting the stack.
constexpr int kMaxNesting = 256;
const char* const kSyntaxError = "语法错误";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsOperator(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/';
}

// Digits as a 32-bit signed integer, or nothing when they do not fit.
std::optional<int> DigitsToInt(const std::string& digits) {
    std::int64_t v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // Tested after every digit, so v is at most 2147483647 before the next multiplication and
        // the 64-bit value cannot overflow, however long the literal.
        if (v > INT32_MAX) return std::nullopt;
    }
    return static_cast<int>(v);
}

} // namespace

// The state of one evaluation: the reading position, the look-ahead character and the error flag.
class TCostParser::TReader {
public:
    explicit TReader(TCostParser& owner) : owner_(owner), text_(owner.Text) {}

    double Run() {
        const double v = Expr(' ');
        // Leftover text is an error as well: '2)3' stops at the ')' with the value 2. The position
        // is compared too, because a tab inside the text looks like the end mark.
        if (error_ || current_ != kEndOfText || position_ <= text_.size()) owner_.ErrorText = kSyntaxError;
        return v;
    }

private:
    // Blanks are dropped everywhere, even inside numbers and names, so '1 2' reads as 12. At the
    // end the position stays put, so further calls keep giving the end mark.
    void NextChar() {
        do {
            if (position_ > text_.size()) {
                current_ = kEndOfText;
                return;
            }
            current_ = text_[position_ - 1];
            ++position_;
        } while (current_ == ' ');
    }

    // Judges the current character by the one before it. '2*-3' is refused as two operators in a
    // row, while '2*(-3)' passes because the sign then follows '('.
    void CheckSyntax(char prev) {
        const char c = current_;
        if (prev == '(' && (c == '*' || c == '/')) error_ = true;
        if (IsOperator(prev) && IsOperator(c)) error_ = true;
        if (prev == '[' && (IsOperator(c) || c == '[')) error_ = true;
    }

    double Expr(char prev) {
        if (error_) return 0;
        double v = Term(prev);
        if (error_) return 0;
        while (current_ == '+' || current_ == '-') {
            if (current_ == '+') {
                v += Term('+');
            } else {
                v -= Term('-');
            }
        }
        return v;
    }

    double Term(char prev) {
        if (error_) {
            // Keeps Expr's loop moving. Once error_ is set, Factor reads nothing, so in '1+2*+3'
            // the loop would stay on the second '+' forever without this step.
            NextChar();
            return 0;
        }
        double v = Factor(prev);
        if (error_) {
            NextChar();
            return 0;
        }
        while (current_ == '*' || current_ == '/') {
            if (error_) return 0;
            if (current_ == '*') {
                v = Factor('*') * v;
            } else {
                const double d = Factor('/');
                v = std::fabs(d) <= 1e-12 ? 0 : v / d;
            }
        }
        return v;
    }

    std::string CollectDigits() {
        std::string digits;
        while (IsDigit(current_)) {
            digits += current_;
            NextChar();
        }
        return digits;
    }

    // Reads '12', '2.5' or '3..5' from its first digit. Range bounds are put in order, so '5..3'
    // reaches GetRange as 3 and 5. Digits too large for an int count as 0 in a plain number and as
    // -1 in a bound. OnNumber gets the value by reference and may replace it.
    double Number() {
        const std::string whole = CollectDigits();
        if (current_ != '.') {
            double v = DigitsToInt(whole).value_or(0);
            owner_.OnNumber(v, whole);
            return v;
        }
        NextChar();
        if (current_ == '.') {
            const int low = DigitsToInt(whole).value_or(-1);
            NextChar();
            if (!IsDigit(current_)) {
                error_ = true;
                return 0;
            }
            const int high = DigitsToInt(CollectDigits()).value_or(-1);
            return owner_.GetRange(std::min(low, high), std::max(low, high));
        }
        if (!IsDigit(current_)) {
            error_ = true;
            return 0;
        }
        const std::string literal = whole + "." + CollectDigits();
        double v = ParseLeadingFloat(literal);
        owner_.OnNumber(v, literal);
        return v;
    }

    // Takes everything up to an operator, ')' or the end, so digits and non-ASCII bytes may follow
    // the first letter.
    double Name() {
        std::string name;
        while (current_ != kEndOfText && current_ != ')' && !IsOperator(current_)) {
            if (current_ == '(' && (name == "MAX" || name == "MIN")) return Function(name == "MAX");
            if (current_ == ',' && arguments_ > 0) break; // ends an argument of MAX or MIN
            name += current_;
            NextChar();
        }
        return owner_.GetVariable(name);
    }

    // MAX(a, b, ...) or MIN(a, b, ...) with Current on the "(": every argument is a whole
    // expression, the list ends with ")". An empty argument, a missing ")" or anything else
    // after an argument is a syntax error.
    double Function(bool Max) {
        ++arguments_;
        double result = 0;
        for (bool first = true;; first = false) {
            if (ArgumentIsEmpty()) {
                error_ = true;
                break;
            }
            // Expr reads the character after the '(' or ',' itself. Passing '(' as the previous
            // one permits a leading sign and refuses a leading '*' or '/'.
            const double v = Expr('(');
            if (error_) break;
            result = first ? v : (Max ? std::max(result, v) : std::min(result, v));
            if (current_ == ',') continue;
            if (current_ != ')') error_ = true;
            break;
        }
        --arguments_;
        if (error_) return 0;
        NextChar(); // past the ")"
        return result;
    }

    // Whether nothing but blanks stands between Current (a "(" or ",") and the next ",", ")"
    // or the end of the text.
    bool ArgumentIsEmpty() const {
        for (std::size_t i = position_ - 1; i < text_.size(); ++i) {
            if (text_[i] == ' ') continue;
            return text_[i] == ',' || text_[i] == ')';
        }
        return true;
    }

    double Bracket() {
        NextChar();
        // Passing the character as its own predecessor refuses an operator or a second '[' right
        // after the bracket, so '[-5]' is an error.
        CheckSyntax(current_);
        if (error_) return 0;
        std::string inner(1, current_);
        for (;;) {
            NextChar();
            if (current_ == ']' || current_ == kEndOfText) break;
            inner += current_;
        }
        const double v = ParseLeadingFloat(inner);
        NextChar();
        return v;
    }

    double Factor(char prev) {
        if (error_) return 0;
        // The innermost operand takes a level too: a number inside 255 parentheses evaluates,
        // inside 256 it is refused.
        if (depth_ >= kMaxNesting) {
            error_ = true;
            return 0;
        }
        ++depth_;
        const double v = NestedFactor(prev);
        --depth_;
        return v;
    }

    // Reads its own first character and, after an operand, leaves current_ on the one behind it;
    // Term and Expr rely on that to find the next operator.
    double NestedFactor(char prev) {
        NextChar();
        CheckSyntax(prev);
        if (error_) return 0;
        const char c = current_;
        if (c == '(') {
            const double v = Expr('(');
            NextChar(); // the closing parenthesis, whatever it is
            return v;
        }
        if (c == '+') return Factor('+');
        if (c == '-') return -Factor('-');
        if (IsDigit(c)) return Number();
        if ((c >= 'A' && c <= 'Z') || c == '_') return Name();
        if (c == '[') return Bracket();
        return 0; // not consumed
    }

    TCostParser& owner_;
    const std::string& text_;
    std::size_t position_ = 1; // 1-based index of the next character to read
    char current_ = ' ';
    bool error_ = false;
    int depth_ = 0;
    int arguments_ = 0; // open argument lists of MAX and MIN
};

// An exception leaves Run before it can set ErrorText, so the text stays empty and only the false
// result reports the failure.
bool TCostParser::Calc(const std::string& expr, double& value) {
    Continue = true;
    Text = rtl::AsciiUpper(expr);
    try {
        value = Evaluate();
        if (!std::isfinite(value)) {
            value = 0;
            return false;
        }
    } catch (...) {
        value = 0;
        return false;
    }
    return ErrorText.empty();
}

double TCostParser::Evaluate() {
    ErrorText.clear();
    TReader reader(*this);
    return reader.Run();
}

double TCostParser::GetVariable(const std::string& name) {
    double v = 0;
    if (Continue && OnVariable.Assigned()) OnVariable(v, Continue, name);
    return v;
}

double TCostParser::GetRange(int low, int high) {
    double v = 0;
    OnRange(v, low, high);
    return v;
}

double ParseLeadingFloat(const std::string& s) {
    if (auto whole = rtl::TryStrToFloat(s)) return *whole;
    // The longest prefix that can still be a number: sign, digits, one '.', an exponent.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j]))
                ++j;
            i = j;
        }
    }
    // Shortens the prefix until the converter accepts it. For '12.5元' the scan stops after four
    // characters and '12.5' is tried first.
    for (std::size_t len = i; len > 0; --len)
        if (auto v = rtl::TryStrToFloat(s.substr(0, len))) return *v;
    return 0;
}

} // namespace quantor
