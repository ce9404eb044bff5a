#include "iodata/IoUndo.h"

namespace iodata {

void TIoUndo::PerformUndo() {
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
        it->Table->RestoreImage(it->ID, it->HadBefore ? &it->Before : nullptr, it->HasAfter);
}

void TIoUndo::PerformRedo() {
    for (auto& c : changes_)
        c.Table->RestoreImage(c.ID, c.HasAfter ? &c.After : nullptr, c.HadBefore);
}

} // namespace iodata
