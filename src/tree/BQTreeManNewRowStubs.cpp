// New-row entry: nothing is committed until the new-row code lands.
#include "tree/BQTreeMan.h"

namespace quantor {

bool TBQTreeMan::CommitNewBQ(bool) {
    return false;
}
bool TBQTreeMan::CommitNewRation(const std::string&, bool) {
    return false;
}
void TBQTreeMan::CancelNewRow() {}

} // namespace quantor
