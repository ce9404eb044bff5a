// TBQTreeMan: adding divisions, bill items, work contents and norm-item rows.
#include "tree/BQTreeMan.h"

namespace quantor {

bool TBQTreeMan::AddNode(int, const std::string&, bool) {
    return false;
}
std::unique_ptr<TBQTreeMan::TItem> TBQTreeMan::NewBqItem(iodata::TBQItemTable*, TItem*, const iodata::TBQRec&,
                                                         const std::string&, bool) {
    return nullptr;
}
void TBQTreeMan::FocusNode(TRow*) {}

} // namespace quantor
