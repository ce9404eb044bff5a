// Positions and adding rows: refused until the insertion rules land.
#include "tree/BQTreeMan.h"

namespace quantor {

// Decides where new rows go: a false or null answer here makes AddBqRecs, AddRations, AddBqRecAt
// and FillPendingBq stop before they create a node, and the out-arguments stay as the caller set
// them.
void TBQTreeMan::RenumberSiblings(TNode*) {}
// Zero for any node, so AddWorkContents numbers its rows from 0.
int TBQTreeMan::NextChildSeq(const TNode*) const {
    return 0;
}
void TBQTreeMan::RenumberFromFeeRows(TNode*) {}
bool TBQTreeMan::GetBqInsertPos(TRow*&, TRow*&, TNode*&, int&, bool) {
    return false;
}
bool TBQTreeMan::GetRationInsertPos(TRow*&, TRow*&, TNode*&, TNode*&, int&, int, const std::string&) {
    return false;
}
bool TBQTreeMan::FindContentForRation(TNode*, const std::string&, TRow*&, TRow*&, TNode*&, TNode*&, int&,
                                      bool&) {
    return false;
}
bool TBQTreeMan::AddNode(int, const std::string&, bool) {
    return false;
}
std::unique_ptr<TBQTreeMan::TItem> TBQTreeMan::NewBqItem(iodata::TBQItemTable*, TItem*, const iodata::TBQRec&,
                                                         const std::string&, bool) {
    return nullptr;
}
void TBQTreeMan::FocusNode(TRow*) {}

} // namespace quantor
