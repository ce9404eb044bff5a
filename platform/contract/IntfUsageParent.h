#pragma once
// TIntfUsageParent: a module that owns resource-usage views (slots 25-28). The views and the
// sibling modules call these.
#include <string>

#include "contract/IntfBaseMod.h"

namespace treelist {
class TdxTreeList;
}

namespace quantor {

class TIntfUsageParent : public TIntfBaseMod {
public:
    // --- slots 25-28 ---
    /* 25 */ virtual void RefreshFocusedItem(treelist::TdxTreeList* Grid) { (void)Grid; }
    /* 26 */ virtual void SetUsageItem(iodata::TBQItem* Item) { (void)Item; }
    /* 27 */ virtual void RefreshUsageItem(iodata::TBQItem* Item) { (void)Item; }
    // A resource code was entered for Item; the handler may refuse through Ok.
    /* 28 */ virtual void ResourceChanged(vcl::TComponent* Sender, iodata::TBQItem* Item,
                                          const std::string& Code, const iodata::TResourceRec& Res,
                                          bool& Ok) {
        (void)Sender, (void)Item, (void)Code, (void)Res, (void)Ok;
    }
};

} // namespace quantor
