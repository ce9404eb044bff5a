#include "tools/BQ_JDZZMan.h"

namespace quantor {

// The pouring-item rules are not in yet: building, updating and deleting related norm
// items leave the bill as it is.

iodata::TIoMemNode* TBQ_JDZZMan::BuildRelatedRations(treelist::TdxTreeList*, const T_RatInfoRec&,
                                                     std::string&, int&, const TRationInsertPos&) {
    return nullptr;
}

void TBQ_JDZZMan::UpdateRelatedRations(iodata::TIoMemNode*, TNodeList&) {}

void TBQ_JDZZMan::UpdateAllRelatedRations(TNodeList&) {}

void TBQ_JDZZMan::DeleteRelatedRations(iodata::TBQItem*) {}

void TBQ_JDZZMan::DeleteRelatedRationsByIds(const rtl::TStringList*) {}

} // namespace quantor
