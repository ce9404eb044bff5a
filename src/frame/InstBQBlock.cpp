// The host's block-writing operation (slot 56).
#include "frame/InstBQ.h"
#include "tools/BqBlockMan.h"
#include "tree/GuardedCall.h"

namespace quantor {

// Writes a block through a manager local to the call, given its project module before writing; a
// null stream, tree or sum list returns false first.
bool TInstBQ::WriteBlock(rtl::TStream* Stream, iodata::TIoMemTree* Tree, const TResSumList* ResSums) {
    if (!Stream || !Tree || !ResSums) return false;
    return GuardedValue(false, [&] {
        TBlockMan man(0);
        man.ProjectModule = IoModule;
        return man.WriteBlockTo(Stream, Tree, ResSums);
    });
}

} // namespace quantor
