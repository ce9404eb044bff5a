// Pure rules of the cell commits.
#include "tree/BQCommitRules.h"

#include "frame/AppFuncs.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

#include <cmath>
#include <utility>

namespace quantor {

// The grid's own column count decides, so the same index can be valid in one list and not in the
// other: 37 reads a cell of a 39-column bill grid but gives an empty text in a lower list of 35
// columns.
std::string CommitCellText(const treelist::TdxTreeListNode* Row, int Column) {
    if (!Row || !Row->Owner() || Column < 0 || Column >= Row->Owner()->ColumnCount()) return {};
    return Row->Strings(Column);
}

const std::string& BqCodeOf(const iodata::TBQItem& Item) {
    return Item.LibCode.empty() ? Item.Code : Item.LibCode;
}

// Only the first bar splits and nothing is trimmed: "a|b|c" gives name "a" and specification
// "b|c". Name is assigned before the specification is cut, so Text must not refer to the same
// string as Name.
void SplitResName(const std::string& Text, std::string& Name, std::string& Spec) {
    const std::size_t bar = Text.find('|');
    if (bar == std::string::npos) {
        Name = Text;
        Spec.clear();
        return;
    }
    Name = Text.substr(0, bar);
    Spec = Text.substr(bar + 1);
}

std::string CellEditCaption(const std::string& Code) {
    static const std::string caption = "节点编辑";
    return Code.empty() ? caption : caption + " : " + Code;
}

namespace {

// Replaces the parser's events for the evaluation of one typed quantity and restores them: a
// name or a range marks the text unreadable, and so does a literal the parser could not read
// as it stands (an integer beyond 32 bits is 0 there, an overlong decimal a shorter prefix).
class TQuantityParserScope {
public:
    // The three handlers are copied in the initializer list, before the body overwrites them. The
    // lambdas hold Unreadable by reference, so the flag has to outlive the scope.
    TQuantityParserScope(TCostParser& Parser, bool& Unreadable)
        : parser_(Parser), variable_(Parser.OnVariable), range_(Parser.OnRange), number_(Parser.OnNumber) {
        // The 0 only lets the evaluation run on; the caller discards the result once the flag is
        // set.
        Parser.OnVariable = [&Unreadable](double& Value, bool&, const std::string&) {
            Value = 0;
            Unreadable = true;
        };
        Parser.OnRange = [&Unreadable](double& Value, int, int) {
            Value = 0;
            Unreadable = true;
        };
        // Value is checked here, not changed. The literal is converted a second time and the two
        // doubles must be equal.
        Parser.OnNumber = [&Unreadable](double& Value, const std::string& Literal) {
            const auto whole = rtl::TryStrToFloat(Literal);
            if (!whole || *whole != Value) Unreadable = true;
        };
    }
    ~TQuantityParserScope() {
        parser_.OnVariable = variable_;
        parser_.OnRange = range_;
        parser_.OnNumber = number_;
    }
    TQuantityParserScope(const TQuantityParserScope&) = delete;
    TQuantityParserScope& operator=(const TQuantityParserScope&) = delete;

private:
    TCostParser& parser_;
    decltype(TCostParser::OnVariable) variable_;
    decltype(TCostParser::OnRange) range_;
    decltype(TCostParser::OnNumber) number_;
};

// Despite its name this can return a refusal: plain numbers and evaluated expressions both pass
// the bound check here, so the readers need no check of their own.
TTypedNumber Accepted(double Value, std::string ExprText = {}) {
    TTypedNumber out;
    if (!WithinCellBound(Value)) {
        out.OutOfRange = true;
        return out;
    }
    out.Ok = true;
    out.Value = Value == 0 ? 0.0 : Value; // "-0" is stored as 0
    out.ExprText = std::move(ExprText);
    return out;
}

TTypedNumber Refused(bool OutOfRange) {
    TTypedNumber out;
    out.OutOfRange = OutOfRange;
    return out;
}

// The typed text as the message quotes it: at most 40 characters.
std::string QuotedText(const std::string& Text) {
    constexpr std::size_t kMaxQuoted = 40;
    // Length and cut are counted in characters, not bytes, so a multi-byte character is not split.
    // 41 characters become 40 and an ellipsis.
    const std::string shown =
        rtl::Utf8Length(Text) > kMaxQuoted ? rtl::Utf8Copy(Text, 0, kMaxQuoted) + "…" : Text;
    return "\"" + shown + "\"";
}

std::string BoundText() {
    return "（绝对值不能超过 " + rtl::FormatFixed(kMaxCellValue, 0) + "）";
}

} // namespace

// NaN and the infinities fail the first test; a magnitude of exactly 1e12 still passes.
bool WithinCellBound(double Value) {
    return std::isfinite(Value) && std::fabs(Value) <= kMaxCellValue;
}

TTypedNumber ReadNumberText(const std::string& Text) {
    const std::string text = rtl::Trim(rtl::NormalizeNumberText(Text));
    if (text.empty()) return Accepted(0);
    if (const auto number = rtl::TryStrToFloat(text)) return Accepted(*number);
    // A text shaped like a decimal that TryStrToFloat still rejects is reported as out of range,
    // so the user is told about the limit and not about a malformed number.
    return Refused(rtl::IsDecimalText(text));
}

// Plain numbers are tried before the parser for two reasons: "12" leaves ExprText empty, and an
// integer beyond 32 bits, which the parser would read as 0, is still read in full.
TTypedNumber ReadQuantityText(const std::string& Text, TCostParser* Parser) {
    const std::string text = rtl::Trim(rtl::NormalizeNumberText(Text));
    if (text.empty()) return Accepted(0);
    if (const auto number = rtl::TryStrToFloat(text)) return Accepted(*number);
    if (rtl::IsDecimalText(text)) return Refused(true);
    if (!Parser) return Refused(false);
    bool unreadable = false;
    double value = 0;
    bool ok = false;
    {
        // The inner block ends the scope before the outcome is judged; its destructor also puts
        // the events back if Calc throws.
        TQuantityParserScope scope(*Parser, unreadable);
        ok = Parser->Calc(text, value);
    }
    // This test must come before the one on ok: a failed Calc counts as an overflow only when the
    // parser left no error text and nothing was marked unreadable.
    if (unreadable || !Parser->ErrorText.empty()) return Refused(false);
    if (!ok) return Refused(true); // the value overflowed
    return Accepted(value, text);
}

std::string RefusedCellMsg(const std::string& CellCaption, const std::string& Text,
                           const std::string& Reason) {
    return CellCaption + " " + QuotedText(Text) + " " + Reason + "，已恢复原值。";
}

std::string RefusedNumberMsg(const std::string& CellCaption, const std::string& Text,
                             const TTypedNumber& Read) {
    return RefusedCellMsg(CellCaption, Text, Read.OutOfRange ? "超出范围" + BoundText() : "不是有效的数值");
}

// Any nonzero price wins and the rate is then ignored. With Q 200 and Rate 5, a price of 0 gives
// 10, while a price of 3 gives 600.
double ProspectiveTotal(double Q, double Price, double Rate) {
    return Price != 0 ? Q * Price : Q * Rate / 100;
}

std::string RefusedTotalMsg(const std::string& CellCaption, const std::string& Text) {
    return RefusedCellMsg(CellCaption, Text, "使合价超出范围" + BoundText());
}

// With Digits 3 and Factor 10, 12.3456 is first rounded to 12.346, then divided to 1.2346 and
// stored as 1.235.
double PerUnitQuantity(double Value, int Digits, double Factor) {
    const double q = RoundTo(Digits, Value);
    return Factor != 0 ? RoundTo(Digits, q / Factor) : q;
}

// The result is above 0 whatever the unit text holds, so it can be used as a divisor.
double PositiveUnitFactor(const std::string& Unit) {
    const double factor = UnitMultiplier(Unit);
    return factor > 0 ? factor : 1;
}

// Going from 10 to 15 gives 1.5. A result of 0 can mean an old quantity of 0 or a new one of 0; a
// caller that scales by it has to tell these apart itself.
double QuantityRatio(double Old, double Value) {
    return Old != 0 ? Value / Old : 0;
}

} // namespace quantor
