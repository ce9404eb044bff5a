// The tree manager's operations that the module object and the main window call before the
// editing code provides them: neutral answers.
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

namespace quantor {} // namespace quantor
