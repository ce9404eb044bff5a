/*
 * Forwards to the module's table lookup and to the table's own code generator, turning a null
 * module or table into a null or empty answer.
 */
#include "tree/ResSumCodes.h"

#include "iodata/IoModule.h"
#include "iodata/ResSumTable.h"

namespace quantor {

iodata::TResSumTable* ResSumTableOf(iodata::TIoModule* Module) {
    return Module ? Module->GetIoTable<iodata::TResSumTable>() : nullptr;
}

std::string ResSumNewCode(iodata::TResSumTable* Table, const std::string& Prefix) {
    return Table ? Table->GetNewCode(Prefix, 0, 0) : std::string();
}

} // namespace quantor
