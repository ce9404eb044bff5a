#pragma once
// TBQ_JDZZMan: the pouring/production norm items. For each produced material of a pouring
// norm item it folds the production into the item, adds a related norm item after it, or
// hands the material to the resource usage, as the project option says; it keeps related
// norm items in step with their pouring item and deletes them together.
//
// The kind is the project option JDZZKind: 0 folds the production norm item into the pouring
// item (OnFoldProduction, its management fees into the item's base price, its name into the
// item's name), 1 adds a related norm item (sub-type 11) after the pouring item and links the
// material's usage to it, 2 hands the material to the resource usage (OnResQuantityEdit,
// OnResCodeEntered). A material whose production the library does not know stays as it is.
//
// The module object creates it, sets TreeMan and binds the two events.
#include "contract/AppTypes.h"
#include "iodata/Tabletypes.h"
#include "rtl/Event.h"

#include <string>
#include <vector>

namespace iodata {
class TBQItem;
class TIoMemNode;
struct TBQResUsageItem;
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

    // A material the folded production yields under another code: the usage of OldCode
    // goes over to the resource NewRes.
    struct TReplacement {
        std::string OldCode;
        iodata::TResourceRec NewRes;
    };

private:
    bool FoldIn(iodata::TIoMemNode* Node, iodata::TBQResUsageItem& Usage, const iodata::TJDZZRec& Rec);
    // The text the library is given for a produced material: "[code] name", the code being
    // the norm item a conversion added that brings the material in, else the pouring item's.
    std::string DescriptionText(const iodata::TBQItem& Item, const std::string& ResCode,
                                const std::string& ResName) const;
    // The usages of the queued codes go over to their new resources (moving their amounts
    // in the resource summary); false when a write failed.
    bool ApplyReplacements(iodata::TBQItem* Item, double Quantity, const std::vector<TReplacement>& List);
    // The usage of OldCode takes the library resource Res through the resource usage
    // (OnResCodeEntered); then the usage now holding the resource links to RelatedID.
    void ReplaceResource(iodata::TBQItem* Item, const std::string& OldCode, const iodata::TResourceRec& Res,
                         const std::string& RelatedID);
    // The usage of the code (and its base usage) links to the related norm item.
    static void LinkUsage(iodata::TBQItem* Item, const std::string& Code, const std::string& RelatedID);
    bool AddOrRefreshRelated(treelist::TdxTreeList* Grid, iodata::TIoMemNode* Node,
                             const std::string& ResCode, const iodata::TJDZZRec& Rec, std::string& Text,
                             int& Seq, const TRationInsertPos& Position);
    void HandOver(iodata::TBQItem* Item, const iodata::TBQResUsageItem& Usage, const iodata::TJDZZRec& Rec);
    // The nodes deleted as one step (joining the command that runs), then OnCountsChanged.
    void DeleteNodes(const TNodeList& Nodes);
};

} // namespace quantor
