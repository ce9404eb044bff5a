/*
 * Turns a project's numbering options into the number texts of divisions and bill items.
 * ReadNumberingOptions copies the options into a plain struct, which a TSeqNumberer keeps for one
 * run. A division's text is handed back in as the parent text of the rows below it, so parents
 * must be numbered before their children. BillText changes the numberer's counter and separator,
 * so it must be called once per bill item, in row order, and a new run needs a new numberer.
 */
#include "tools/BQSeqNumbering.h"

#include "frame/AppOption.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

#include <tuple>

namespace quantor {

namespace {

bool Blank(const std::string& Text) {
    return rtl::Trim(Text).empty();
}

} // namespace

TNumberingOptions ReadNumberingOptions(const TProjectOptions* Options) {
    TNumberingOptions o;
    o.BranchSort = GetBranchSort(Options);
    o.IgnoreLevel = GetIgnoreLevel(Options);
    o.IgnoreBranchLevel = GetIgnoreBranchLevel(Options);
    o.BeginSeq = rtl::StrToIntDef(rtl::Trim(GetBeginSeq(Options)), 0);
    o.BranchSeqNum = GetBranchSeqNum(Options);
    o.BranchPrefix = GetBranchPrefix(Options);
    o.DispBranchSeq = GetDispBranchSeq(Options);
    o.BQSeq = GetBQSeq(Options);
    o.BQSeqNum = GetBQSeqNum(Options);
    o.BQPrefix = GetBQPrefix(Options);
    o.BQSeqByBranch = GetBQSeqByBranch(Options);
    o.SeqSeparator = GetSeqSeparator(Options);
    return o;
}

// BeginSeq is compared as text, so "1" and "01" differ here although both are read as 1.
bool NumberingOptionsDiffer(const TProjectOptions* A, const TProjectOptions* B) {
    auto all = [](const TProjectOptions* o) {
        return std::make_tuple(GetBranchPrefix(o), GetBranchSeqNum(o), GetBQPrefix(o), GetBQSeqNum(o),
                               GetSeqSeparator(o), GetBeginSeq(o), GetIgnoreLevel(o), GetIgnoreBranchLevel(o),
                               GetBranchSort(o), GetDispBranchSeq(o), GetBQSeqByBranch(o), GetBQSeq(o));
    };
    return all(A) != all(B);
}

std::string PadNumber(long long N, int Digits) {
    const std::string digits = std::to_string(N < 0 ? -N : N);
    // The sign stands outside the padded width: -5 with 2 digits gives "-05".
    std::string text(N < 0 ? 1 : 0, '-');
    if (Digits > 0 && digits.size() < static_cast<std::size_t>(Digits))
        text.append(static_cast<std::size_t>(Digits) - digits.size(), '0');
    text += digits;
    return text;
}

bool TSeqNumberer::SkipsDivision(int Level) const {
    // With IgnoreBranchLevel 2, level 2 is still numbered and level 3 is not.
    return opt_.BranchSort && opt_.IgnoreLevel && Level > opt_.IgnoreBranchLevel;
}

std::string TSeqNumberer::DivisionText(const std::string& ParentText, int Index,
                                       const std::string& Current) const {
    if (!opt_.BranchSort) return Current;
    std::string text = PadNumber(Shift(Index), opt_.BranchSeqNum);
    // The parent's text already carries the prefix, so adding it again would give T01T01 instead
    // of T0101.
    if (!Blank(ParentText))
        text = ParentText + text;
    else if (!Blank(opt_.BranchPrefix))
        text = opt_.BranchPrefix + text;
    return text;
}

std::string TSeqNumberer::BillText(const std::string& ParentSeq, int Index) {
    long long n = Index;
    // With BQSeq the counter ignores Index, so numbers run on from one division to the next
    // instead of restarting.
    if (opt_.BQSeq) n = ++counter_;
    std::string text = PadNumber(Shift(n), opt_.BQSeqNum);
    if (!Blank(opt_.BQPrefix)) text = opt_.BQPrefix + text;
    if (opt_.BQSeqByBranch && (!Blank(opt_.SeqSeparator) || !Blank(ParentSeq))) {
        // The "." stays in opt_, so later bill items meet the condition above even with a blank
        // parent: after "T01.001" such an item gets ".002".
        if (opt_.SeqSeparator.empty()) opt_.SeqSeparator.push_back('.');
        text = ParentSeq + opt_.SeqSeparator + text;
    }
    return text;
}

} // namespace quantor
