/*
 * Collects nodes into chapter groups and hands them back sorted. Add and AddOther find or make the
 * group, and Put appends the node cheaply while the group holds a single class of node. Sorting is
 * put off until Finish, unless a second class arrives: the group is then sorted once and grows by
 * ordered insertion from there on. Finish moves the results out and empties the collector.
 */
#include "tools/BQChapterGroups.h"

#include "iodata/BQItemTable.h"
#include "tree/BQTypes.h"

#include <algorithm>
#include <tuple>

namespace quantor {

namespace {

// The class of a node for the order within a group: bill items, norm items, the rest.
int ClassOf(const iodata::TBQItem& Item) {
    if (Item.Kind == ikBQ) return ikBQ;
    if (Item.Kind == ikRation) return ikRation;
    return 0;
}

bool BillBefore(const iodata::TBQItem& New, const iodata::TBQItem& Listed) {
    // The serial counts only between equal codes. The comparison is strict, so a full tie leaves
    // the new item behind the listed one.
    return std::tie(New.Code, New.CodeSeq) < std::tie(Listed.Code, Listed.CodeSeq);
}

bool RationBefore(const iodata::TBQItem& New, const iodata::TBQItem& Listed) {
    const TRationCodeParts a = SplitRationCode(New.Code);
    const TRationCodeParts b = SplitRationCode(Listed.Code);
    // The prefix is compared as text and settles most pairs: A1-10 and A2-1 differ here, so their
    // numbers are never looked at.
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    const bool aDash = a.Dash != std::string::npos, bDash = b.Dash != std::string::npos;
    if (aDash != bDash) return !aDash;
    if (a.Numeric != b.Numeric) return !a.Numeric;
    // Two tails that are not numbers are equal in both directions and keep their arrival order.
    // For A1-9 and A1-10 the comparison is 9 < 10, where text order would put 10 first.
    return a.Numeric && a.Number < b.Number;
}

} // namespace

TRationCodeParts SplitRationCode(const std::string& Code) {
    TRationCodeParts parts;
    // Only the last dash cuts: "A-1-2" gives the prefix "A-1" and the number 2.
    parts.Dash = Code.rfind('-');
    if (parts.Dash == std::string::npos) {
        parts.Prefix = Code;
        return parts;
    }
    parts.Prefix = Code.substr(0, parts.Dash);
    const std::string tail = Code.substr(parts.Dash + 1);
    // At most 18 digits: the number always fits.
    if (tail.empty() || tail.size() > 18) return parts;
    long long n = 0;
    for (const char c : tail) {
        // A single non-digit leaves Numeric false and Number 0, so "A1-2b" keeps its prefix but
        // has no number.
        if (c < '0' || c > '9') return parts;
        n = n * 10 + (c - '0');
    }
    parts.Numeric = true;
    parts.Number = n;
    return parts;
}

bool GoesBefore(const iodata::TBQItem& New, const iodata::TBQItem& Listed) {
    // The kind of the new node alone picks the rule, whatever the listed node is. Between mixed
    // kinds this need not be a consistent order, which is why such groups are never given to a
    // sort.
    switch (New.Kind) {
    case ikBQ:
        return BillBefore(New, Listed);
    case ikRation:
        return RationBefore(New, Listed);
    default:
        return false;
    }
}

void AddSorted(std::vector<iodata::TIoMemNode*>& Nodes, iodata::TIoMemNode* Node) {
    const iodata::TBQItem* item = Node ? Node->Item() : nullptr;
    if (!item) return;
    // Nodes of other kinds, and nodes that precede nothing in the list, go to the end.
    auto at = Nodes.end();
    if (item->Kind == ikBQ || item->Kind == ikRation)
        at = std::find_if(Nodes.begin(), Nodes.end(), [item](const iodata::TIoMemNode* listed) {
            return listed->Item() && GoesBefore(*item, *listed->Item());
        });
    Nodes.insert(at, Node);
}

void TChapterGroups::Add(const std::string& Library, const std::string& ChapterCode,
                         const std::string& ChapterName, int ChapterOrder, iodata::TIoMemNode* Node) {
    const auto key = std::make_pair(Library, ChapterCode);
    auto found = index_.find(key);
    if (found == index_.end()) {
        auto group = std::make_unique<TPending>();
        group->Info.Library = Library;
        group->Info.ChapterCode = ChapterCode;
        group->Info.Name = ChapterName;
        // The user chapter is recognised by its name and goes behind the library's other chapters
        // whatever order is passed in. Name and order are fixed by the first node of a group;
        // later calls with the same key do not change them.
        group->Info.Order = ChapterName == kUserChapterName ? kLastChapterOrder : ChapterOrder;
        const auto before =
            std::find_if(groups_.begin(), groups_.end(), [&](const std::unique_ptr<TPending>& g) {
                return g->Info.Library > Library ||
                       (g->Info.Library == Library && g->Info.Order > group->Info.Order);
            });
        // The index takes the plain pointer before ownership moves into groups_. It stays good
        // when the vector shifts, because each group is a heap object of its own.
        found = index_.emplace(key, group.get()).first;
        groups_.insert(before, std::move(group));
    }
    Put(*found->second, Node);
}

void TChapterGroups::AddOther(const std::string& Library, iodata::TIoMemNode* Node) {
    if (!other_) {
        // There is one catch-all group for all libraries; it carries the library of the first node
        // that needed it.
        other_ = std::make_unique<TPending>();
        other_->Info.Library = Library;
        other_->Info.ChapterCode = std::to_string(kLastChapterOrder);
        other_->Info.Name = kOtherChapterName;
        other_->Info.Order = kLastChapterOrder;
    }
    Put(*other_, Node);
}

void TChapterGroups::Put(TPending& Group, iodata::TIoMemNode* Node) {
    if (!Node || !Node->Item()) return;
    const int cls = ClassOf(*Node->Item());
    if (Group.Mixed) {
        AddSorted(Group.Info.Nodes, Node);
        return;
    }
    if (Group.Class >= 0 && Group.Class != cls) {
        // From now on one by one: the nodes so far are put in order first.
        Order(Group);
        Group.Mixed = true;
        AddSorted(Group.Info.Nodes, Node);
        return;
    }
    Group.Class = cls;
    Group.Info.Nodes.push_back(Node);
}

void TChapterGroups::Order(TPending& Group) {
    if (Group.Mixed || Group.Class == 0) return; // appended in arrival order, or in order already
    // Stability keeps equal codes in arrival order, just as AddSorted places a tie behind its
    // equals. Put admits only nodes with an item, so both dereferences hold.
    std::stable_sort(Group.Info.Nodes.begin(), Group.Info.Nodes.end(),
                     [](const iodata::TIoMemNode* a, const iodata::TIoMemNode* b) {
                         return GoesBefore(*a->Item(), *b->Item());
                     });
}

std::vector<TBranchInfo>& TChapterGroups::Finish() {
    finished_.clear();
    finished_.reserve(groups_.size() + 1);
    for (std::unique_ptr<TPending>& group : groups_) {
        Order(*group);
        finished_.push_back(std::move(group->Info));
    }
    if (other_) {
        Order(*other_);
        finished_.push_back(std::move(other_->Info));
    }
    // The groups have been moved from and the index points into them, so both go together. The
    // returned list belongs to this object and is emptied by another call.
    groups_.clear();
    index_.clear();
    other_.reset();
    return finished_;
}

} // namespace quantor
