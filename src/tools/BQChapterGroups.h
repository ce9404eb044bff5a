#pragma once
// The chapter groups of the chapter sort: every item to sort goes into the group of its
// library and chapter, the groups stand in library order and then chapter order, and the
// items of a group in code order. Pure rules over the data nodes: no grid, no file.
//
// Order of the groups: a new group goes before the first group whose library is greater
// (string order), or whose library is equal and whose order is greater; otherwise last. The
// catch-all group "其他项目" (items without a chapter) always comes last.
//
// Order within a group (GoesBefore): a bill item goes before the first listed node whose code
// is greater, or whose code is equal and whose serial is greater. A norm item: when both codes
// have their last "-" at the same position and the parts before it are equal, the numbers
// after it decide (a part that is not a number goes before every number and keeps its place
// among other such parts); otherwise the parts before the last "-" decide as strings, a code
// without "-" before one with it (A1-9 before A1-10, A1-10 before A2-1). Any other node is
// appended. The norm rule is a strict weak order, so a group whose nodes are all bill items
// or all norm items is ordered in O(n log n) by a stable sort, which gives the order that
// inserting one node after the other gives; a mixed group is ordered one node at a time.
#include "iodata/IoMemTree.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quantor {

// The order of "用户补充" and of the catch-all group.
inline constexpr int kLastChapterOrder = 2147483646;
inline constexpr const char* kOtherChapterName = "其他项目";
inline constexpr const char* kUserChapterName = "用户补充";

// One chapter group of the sort.
struct TBranchInfo {
    std::string Library;
    std::string ChapterCode;
    std::string Name;
    int Order = 0;
    std::vector<iodata::TIoMemNode*> Nodes;
};

// A norm code cut at its last "-": the part before it (the whole code without "-") and the
// number after it, when that is a whole decimal number.
struct TRationCodeParts {
    std::string::size_type Dash = std::string::npos;
    std::string Prefix;
    bool Numeric = false;
    long long Number = 0;
};
TRationCodeParts SplitRationCode(const std::string& Code);

// Whether the new node goes before the listed one (the rule above).
bool GoesBefore(const iodata::TBQItem& New, const iodata::TBQItem& Listed);

// Inserts Node into the ordered list of a group as the rule above says (one linear scan).
void AddSorted(std::vector<iodata::TIoMemNode*>& Nodes, iodata::TIoMemNode* Node);

class TChapterGroups {
public:
    // The node goes into the group of (Library, Chapter.Code), made from the chapter when
    // missing ("用户补充" takes kLastChapterOrder).
    void Add(const std::string& Library, const std::string& ChapterCode, const std::string& ChapterName,
             int ChapterOrder, iodata::TIoMemNode* Node);
    // The node goes into the catch-all group, made with Library when missing.
    void AddOther(const std::string& Library, iodata::TIoMemNode* Node);
    // Orders the nodes of every group and answers the groups in their order, the catch-all
    // group last. Call once, after the last Add.
    std::vector<TBranchInfo>& Finish();
    bool Empty() const { return groups_.empty() && !other_; }

private:
    struct TPending {
        TBranchInfo Info;
        bool Mixed = false; // nodes of more than one class: ordered one by one
        int Class = -1;
    };
    void Put(TPending& Group, iodata::TIoMemNode* Node);
    static void Order(TPending& Group);

    std::vector<std::unique_ptr<TPending>> groups_; // in group order
    std::map<std::pair<std::string, std::string>, TPending*> index_;
    std::unique_ptr<TPending> other_;
    std::vector<TBranchInfo> finished_;
};

} // namespace quantor
