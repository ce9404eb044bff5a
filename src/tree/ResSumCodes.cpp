#include "tree/ResSumCodes.h"

namespace quantor {

// The data framework does not offer a resource-summary table yet: the project has none,
// and no code can be drawn from it.
iodata::TResSumTable* ResSumTableOf(iodata::TIoModule*) {
    return nullptr;
}

std::string ResSumNewCode(iodata::TResSumTable* Table, const std::string&) {
    if (!Table) return {};
    return {};
}

} // namespace quantor
