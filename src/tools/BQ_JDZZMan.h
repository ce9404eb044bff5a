#pragma once
// TBQ_JDZZMan: the pouring/production norm items. For each produced material of a pouring
// norm item it folds the production into the item, adds a related norm item after it, or
// hands the material to the resource usage, as the project option says; it keeps related
// norm items in step with their pouring item and deletes them together.
//
// The module object creates it, sets TreeMan and binds the two events. The operations come
// with the pouring-item rules; until then they change nothing.
#include "contract/AppTypes.h"
#include "iodata/Tabletypes.h"
#include "rtl/Event.h"

#include <string>

namespace iodata {
class TBQItem;
class TIoMemNode;
} // namespace iodata
namespace rtl {
class TStringList;
}
namespace treelist {
class TdxTreeList;
}

namespace quantor {

class TBQTreeMan;
struct T_RatInfoRec;
struct TRationInsertPos;

class TBQ_JDZZMan {
public:
    TBQ_JDZZMan() = default;
    virtual ~TBQ_JDZZMan() = default;
    TBQ_JDZZMan(const TBQ_JDZZMan&) = delete;
    TBQ_JDZZMan& operator=(const TBQ_JDZZMan&) = delete;

    // (ProductionCode, Pouring item, Factor, ResCode, Flag, Quantity, Resources): fold a
    // production norm item into the pouring item's resource usage.
    rtl::TEvent<const std::string&, iodata::TBQItem*, double, const std::string&, int, double,
                const iodata::TRatResRecArray&>
        OnFoldProduction;
    // (Sender): related norm items were deleted; the row counters changed.
    rtl::TEvent<TBQ_JDZZMan*> OnCountsChanged;
    TBQTreeMan* TreeMan = nullptr; // not owned

    // After a norm item was added or replaced. Answers nullptr always.
    iodata::TIoMemNode* BuildRelatedRations(treelist::TdxTreeList* Grid, const T_RatInfoRec& Context,
                                            std::string& Text, int& Seq, const TRationInsertPos& Position);
    // Recomputes the quantities of the related norm items of one pouring item; the changed
    // nodes are added to List.
    void UpdateRelatedRations(iodata::TIoMemNode* Node, TNodeList& List);
    void UpdateAllRelatedRations(TNodeList& List);
    void DeleteRelatedRations(iodata::TBQItem* Item);
    void DeleteRelatedRationsByIds(const rtl::TStringList* IDs);
};

} // namespace quantor
