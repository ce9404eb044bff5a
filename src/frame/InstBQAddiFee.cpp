// The module object's additional-fee and super-height reduction slots.
#include "frame/InstBQ.h"
#include "rtl/Utf8.h"
#include "suite/FeeCalcModule.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "ui/BQAddiFeeFrm.h"
#include "ui/BQMainFrm.h"

namespace quantor {

// Both methods pass the host's request to the tree manager through a guarded call and do nothing
// without one; fees also refresh their page, if it exists, after being applied.
void TInstBQ::ApplyAddiFees(const iodata::TAddiFeeRecArray& Fees) {
    if (!TreeMan) return;
    GuardedCall([&] { TreeMan->ApplyAddiFees(Fees); });
    if (TBQMainForm* form = MainForm())
        if (TBQAddiFeeForm* page = form->GetAddiFeeForm()) page->RefreshAddiFees();
}

void TInstBQ::ApplyHeightReduce(int Scope, bool UseSecondSet, bool RemoveOnly, const std::string& Code,
                                const iodata::TRatResRecArray& Resources, double Rate1, double Rate2) {
    // A Code of blanks alone trims to empty and is refused, but with RemoveOnly set the call still
    // goes through.
    if (!TreeMan || (rtl::Trim(Code).empty() && !RemoveOnly)) return;
    GuardedCall(
        [&] { TreeMan->ApplyHeightReduce(Scope, UseSecondSet, RemoveOnly, Code, Resources, Rate1, Rate2); });
}

} // namespace quantor
