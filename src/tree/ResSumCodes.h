#pragma once
// The tree manager's access to the project's resource-summary table, kept in one place.
#include "iodata/IoDataFwd.h"

#include <string>

namespace quantor {

// The data module's resource-summary table; nullptr without module or table.
iodata::TResSumTable* ResSumTableOf(iodata::TIoModule* Module);
// A new resource code with the prefix from the table; empty without a table.
std::string ResSumNewCode(iodata::TResSumTable* Table, const std::string& Prefix);

} // namespace quantor
