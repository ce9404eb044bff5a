// The tree manager's operations that the module object and the main window call before the
// editing code provides them: neutral answers.
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

namespace quantor {

void TBQTreeMan::RefreshRatAddiFees() {}

void TBQTreeMan::RefreshAttrText() {}

bool TBQTreeMan::CanMoveUp(bool) {
    return false;
}

bool TBQTreeMan::CanMoveDown(bool) {
    return false;
}

bool TBQTreeMan::CanLevelUp(bool) {
    return false;
}

bool TBQTreeMan::CanLevelDown(bool) {
    return false;
}

} // namespace quantor
