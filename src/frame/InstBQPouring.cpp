// The host's slots of the summary sums, the highway fees and the pouring items: each goes
// to the batch-tool or the pouring manager, exceptions stopped at the boundary.
#include "frame/InstBQ.h"
#include "tools/BQTreeManEx.h"
#include "tools/BQ_JDZZMan.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"

namespace quantor {

void TInstBQ::SumFormworkSupport() {
    if (TreeManEx && TreeMan) GuardedCall([&] { TreeManEx->SumFormworkSupport(TreeMan->TreeList, true); });
}

void TInstBQ::SumPumpingSurcharge() {
    if (TreeManEx) GuardedCall([&] { TreeManEx->SumPumpingSurcharge(0, true); });
}

void TInstBQ::DeleteRelatedRations(iodata::TBQItem* Item) {
    if (JDZZMan && Item) GuardedCall([&] { JDZZMan->DeleteRelatedRations(Item); });
}

void TInstBQ::DeleteRelatedRationsByIds(const rtl::TStringList* IDs) {
    if (JDZZMan && IDs) GuardedCall([&] { JDZZMan->DeleteRelatedRationsByIds(IDs); });
}

void TInstBQ::ApplyContingencyRates() {
    if (TreeManEx) GuardedCall([&] { TreeManEx->ApplyContingencyRates(); });
}

} // namespace quantor
