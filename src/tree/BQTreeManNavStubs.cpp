// Grid handlers and the lower list: the base behaviour until the editing handlers land.
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

namespace quantor {

// The grid handlers here add nothing of their own: each passes its arguments unchanged to the
// TDxTreeMan handler of the same name, so focus, keys and editing follow the base class.
void TBQTreeMan::TreeChangeColumn(TGrid* Sender, TRow* Node, TColumn* Column) {
    TDxTreeMan::TreeChangeColumn(Sender, Node, Column);
}
void TBQTreeMan::TreeKeyDown(TGrid* Sender, int& Key, treelist::TShiftState Shift) {
    TDxTreeMan::TreeKeyDown(Sender, Key, Shift);
}
// Allow is handed on by reference, so the base handler's decision reaches the grid.
void TBQTreeMan::TreeEditing(TGrid* Sender, TRow* Node, bool& Allow) {
    TDxTreeMan::TreeEditing(Sender, Node, Allow);
}
void TBQTreeMan::TreeEditChange(TGrid* Sender) {
    TDxTreeMan::TreeEditChange(Sender);
}
void TBQTreeMan::TreeEdited(TGrid* Sender, TRow* Node) {
    TDxTreeMan::TreeEdited(Sender, Node);
}
void TBQTreeMan::TreeEnter(TGrid* Sender) {
    TDxTreeMan::TreeEnter(Sender);
}
void TBQTreeMan::TreeExit(TGrid* Sender) {
    TDxTreeMan::TreeExit(Sender);
}
void TBQTreeMan::TreeExpanding(TGrid* Sender, TRow* Node, bool& Allow) {
    TDxTreeMan::TreeExpanding(Sender, Node, Allow);
}
void TBQTreeMan::TreeClick(TGrid* Sender) {
    TDxTreeMan::TreeClick(Sender);
}
void TBQTreeMan::TreeChangeNode(TGrid* Sender, TRow* OldNode, TRow* Node) {
    TDxTreeMan::TreeChangeNode(Sender, OldNode, Node);
}
// Leaves the lower list as it stands; a caller cannot count on rows being there afterwards.
void TBQTreeMan::FillDetailList() {}
void TBQTreeMan::FillChildren(TRow*) {}

} // namespace quantor
