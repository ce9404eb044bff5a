// Pure rules of the cell commits.
#include "tree/BQCommitRules.h"

#include "frame/AppFuncs.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

namespace quantor {

std::string CommitCellText(const treelist::TdxTreeListNode* Row, int Column) {
    if (!Row || !Row->Owner() || Column < 0 || Column >= Row->Owner()->ColumnCount()) return {};
    return Row->Strings(Column);
}

const std::string& BqCodeOf(const iodata::TBQItem& Item) {
    return Item.LibCode.empty() ? Item.Code : Item.LibCode;
}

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

double ReadQuantityText(const std::string& Text, TCostParser* Parser, std::string& ExprText) {
    ExprText.clear();
    const std::string text = rtl::Trim(Text);
    if (const auto number = rtl::TryStrToFloat(text)) return *number;
    double value = 0;
    if (Parser && Parser->Calc(text, value)) ExprText = text;
    return value;
}

double PerUnitQuantity(double Value, int Digits, double Factor) {
    const double q = RoundTo(Digits, Value);
    return Factor != 0 ? RoundTo(Digits, q / Factor) : q;
}

double PositiveUnitFactor(const std::string& Unit) {
    const double factor = UnitMultiplier(Unit);
    return factor > 0 ? factor : 1;
}

double QuantityRatio(double Old, double Value) {
    return Old != 0 ? Value / Old : 0;
}

} // namespace quantor
