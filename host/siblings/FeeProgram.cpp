/*
 * Evaluates a fee program line by line into rounded values and a sum, and stores those values in
 * the nodes of a fee tree. Line order matters, because a base can use only the results of lines
 * before it. A result holds pointers into the program's lines, so the program must stay alive and
 * unchanged until the tree has been written.
 */
#include "siblings/FeeProgram.h"

#include "iodata/CalcTree.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

namespace siblings {

namespace {

// Value of one term of a base: an earlier line, a number, or a source figure.
double TermValue(std::string_view term, const TFeeResult& done, const TFeeSource& source) {
    const std::string t = rtl::Trim(term);
    if (t.empty()) return 0;
    // Earlier lines take precedence over numbers and source figures, so a base works on the
    // rounded line value, not the raw figure. The code of a later line is not found here and goes
    // to the source.
    for (const auto& v : done.Lines)
        if (v.Line->Code == t) return v.Value;
    if (auto n = rtl::TryStrToFloat(t)) return *n;
    return source ? source(t) : 0.0;
}

double BaseValue(std::string_view expr, const TFeeResult& done, const TFeeSource& source) {
    double sum = 0;
    double sign = 1;
    std::size_t start = 0;
    // The loop runs one step past the end to take in the last term. "RGF+JXF-10" with 100 and 50
    // gives 100 + 50 - 10 = 140; a leading minus first adds an empty term of 0, then turns the
    // sign.
    for (std::size_t i = 0; i <= expr.size(); ++i) {
        if (i < expr.size() && expr[i] != '+' && expr[i] != '-') continue;
        sum += sign * TermValue(expr.substr(start, i - start), done, source);
        if (i < expr.size()) sign = expr[i] == '-' ? -1 : 1;
        start = i + 1;
    }
    return sum;
}

} // namespace

double TFeeResult::ValueOf(std::string_view code) const {
    for (const auto& v : Lines)
        if (v.Line->Code == code) return v.Value;
    return 0;
}

TFeeResult EvalFeeProgram(const TFeeProgram& Program, const TFeeSource& Source, const TFeeRound& Round) {
    TFeeResult result;
    result.Lines.reserve(Program.Lines.size());
    for (const auto& line : Program.Lines) {
        // Rate is ignored for source lines. Both callbacks may be empty: without a source the
        // figure is 0, without rounding the value stays as computed.
        double v = line.Expr.empty() ? (Source ? Source(line.Code) : 0.0)
                                     : BaseValue(line.Expr, result, Source) * line.Rate / 100.0;
        if (Round) v = Round(v);
        result.Lines.push_back({&line, v});
        if (line.InPrice) result.Sum += v;
    }
    return result;
}

void WriteFeeLines(iodata::TCalcTree& Tree, const TFeeResult& Result) {
    for (const auto& v : Result.Lines) {
        // Nodes whose codes are not in the result keep their values. If two lines share a code,
        // the later one overwrites the earlier.
        iodata::TCalcNode* node = Tree.FindByCode(v.Line->Code);
        if (!node) node = Tree.AddTop(v.Line->Code);
        node->Name = v.Line->Name;
        node->Expr = v.Line->Expr;
        node->Rate = v.Line->Rate;
        node->Value = v.Value;
    }
}

// All checks run before the first write, so a false answer leaves no half-updated tree.
bool RewriteFeeLines(iodata::TCalcTree& Tree, const TFeeResult& Result, double Total) {
    const std::size_t n = Result.Lines.size();
    if (Tree.TopCount() != n + 1) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const iodata::TCalcNode* node = Tree.Top(i);
        if (node->Code != Result.Lines[i].Line->Code || node->Count() != 0) return false;
        // WriteFeeLines would fold two lines of one code into a single node, so a tree with both
        // cannot equal a fresh one.
        for (std::size_t j = 0; j < i; ++j)
            if (Result.Lines[j].Line->Code == Result.Lines[i].Line->Code) return false;
    }
    const iodata::TCalcNode* hj = Tree.Top(n);
    // Only the value of "HJ" is written below, so its other fields must already be those of a new
    // node.
    if (hj->Code != "HJ" || hj->Name != "合计" || !hj->Expr.empty() || hj->Rate != 0 || hj->Count() != 0)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        iodata::TCalcNode* node = Tree.Top(i);
        const auto& v = Result.Lines[i];
        node->Name = v.Line->Name;
        node->Expr = v.Line->Expr;
        node->Rate = v.Line->Rate;
        node->Value = v.Value;
    }
    Tree.Top(n)->Value = Total;
    return true;
}

namespace {

TFeeProgram MakeProgram(int id, std::string name, double manageRate, double profitRate, std::string base) {
    TFeeProgram p;
    p.ID = id;
    p.Name = std::move(name);
    p.Lines = {
        {"RGF", "人工费", "", 0, true},
        {"CLF", "材料费", "", 0, true},
        {"JXF", "机械费", "", 0, true},
        {"ZCSB", "主材设备费", "", 0, true},
        {"GLF", "管理费", base, manageRate, true},
        {"LR", "利润", base, profitRate, true},
    };
    return p;
}

} // namespace

std::vector<TFeeProgram> DefaultFeePrograms() {
    return {
        MakeProgram(1, "建筑工程", 10, 5, "RGF+JXF"),
        MakeProgram(2, "装饰装修工程", 15, 8, "RGF"),
        MakeProgram(3, "土石方工程", 6, 3.5, "RGF+JXF"),
    };
}

TFeeProgram DefaultSummaryProgram() {
    TFeeProgram p;
    p.ID = 0;
    p.Name = "单位工程费汇总";
    // With a total of 1000 and labour of 200, GF is 30, SJ is 9 % of 1030 = 92.7 and GCZJ is
    // 1122.7. GCZJ is kept out of the sum because it already contains the other three.
    p.Lines = {
        {"FBFX", "分部分项工程费", "", 0, true},
        {"GF", "规费", "RGF", 15, true},
        {"SJ", "税金", "FBFX+GF", 9, true},
        {"GCZJ", "工程造价", "FBFX+GF+SJ", 100, false},
    };
    return p;
}

} // namespace siblings
