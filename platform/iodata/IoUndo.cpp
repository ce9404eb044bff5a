#include "iodata/IoUndo.h"

namespace iodata {

void TIoUndo::PerformUndo() {
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
        it->Table->WriteImage(it->ID, it->HadBefore ? &it->Before : nullptr);
}

void TIoUndo::PerformRedo() {
    for (auto& c : changes_)
        c.Table->WriteImage(c.ID, c.HasAfter ? &c.After : nullptr);
}

} // namespace iodata
