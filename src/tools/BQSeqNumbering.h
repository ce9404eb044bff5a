#pragma once
// The custom sequence numbers of divisions and bill items, from the numbering options. Pure
// rules: the command (TBQTreeManEx::RenumberSequences) walks the tree and asks these for each
// row's text.
//
// Division: with BranchSort, n := Index (BeginSeq 0) or BeginSeq + Index - 1, written with at
// least BranchSeqNum digits; the parent division's number goes in front, or BranchPrefix
// under the root (T01, T0101). Without BranchSort a division keeps its number.
// Bill item: n := the run's bill-item counter plus one (BQSeq) or Index, then the BeginSeq
// shift as above, at least BQSeqNum digits, BQPrefix in front; with BQSeqByBranch the parent
// division's number and the separator go in front, once either is not blank. An empty
// separator becomes "." for the rest of the run the first time it is used.
#include <string>
#include <utility>

namespace quantor {

class TProjectOptions;

struct TNumberingOptions {
    bool BranchSort = false;
    bool IgnoreLevel = false;
    int IgnoreBranchLevel = 0;
    int BeginSeq = 0; // 0: start at 1
    int BranchSeqNum = 0;
    std::string BranchPrefix;
    bool DispBranchSeq = false;
    bool BQSeq = false;
    int BQSeqNum = 0; // 0 also hides the bill-item numbers in the grid
    std::string BQPrefix;
    bool BQSeqByBranch = false;
    std::string SeqSeparator;
};

// The options as the project holds them; BeginSeq is read as a whole number (0 when it is
// not one).
TNumberingOptions ReadNumberingOptions(const TProjectOptions* Options);
// Whether any of the twelve numbering options differs between the two option objects.
bool NumberingOptionsDiffer(const TProjectOptions* A, const TProjectOptions* B);

// N written with at least Digits digits (leading zeros).
std::string PadNumber(long long N, int Digits);

class TSeqNumberer {
public:
    explicit TSeqNumberer(TNumberingOptions Options) : opt_(std::move(Options)) {}
    const TNumberingOptions& Options() const { return opt_; }

    // A division at Level (the root's children are level 1) is left alone, with all below it.
    bool SkipsDivision(int Level) const;
    // The text of a division: its Index among its siblings (1-based); Current without
    // BranchSort.
    std::string DivisionText(const std::string& ParentText, int Index, const std::string& Current) const;
    // The text of a bill item; ParentSeq is the parent division's custom sequence (empty when
    // the parent is no division). Counts the bill item in the run.
    std::string BillText(const std::string& ParentSeq, int Index);
    // Whether the grid shows the text of a division (bill item otherwise).
    bool ShowsDivision() const { return opt_.DispBranchSeq && opt_.BranchSort; }
    bool ShowsBill() const { return opt_.BQSeqNum != 0; }

private:
    long long Shift(long long N) const { return opt_.BeginSeq == 0 ? N : opt_.BeginSeq + N - 1; }
    TNumberingOptions opt_;
    long long counter_ = 0;
};

} // namespace quantor
