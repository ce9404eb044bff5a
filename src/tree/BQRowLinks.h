#pragma once
// The links between a grid row and its data node, both ways: a row's data is its node, a
// node's GridRow is its row (each may be unset). What a row is (its kind, direct entry)
// comes from its item, never from the text of its cells.
#include "iodata/IoMemTree.h"
#include "rtl/Convert.h"
#include "tree/BQColumns.h"
#include "treelist/DxTreeList.h"

namespace quantor {

inline iodata::TIoMemNode* NodeOfRow(const treelist::TdxTreeListNode* Row) {
    return Row ? static_cast<iodata::TIoMemNode*>(Row->Data()) : nullptr;
}

inline treelist::TdxTreeListNode* RowOfNode(const iodata::TIoMemNode* Node) {
    return Node ? static_cast<treelist::TdxTreeListNode*>(Node->GridRow) : nullptr;
}

// The node's item; nullptr for a nil node or a node without item.
inline iodata::TBQItem* ItemOf(const iodata::TIoMemNode* Node) {
    return Node ? Node->Item() : nullptr;
}

// Kind of the node's item; -1 for a nil node or a node without item.
inline int KindOf(const iodata::TIoMemNode* Node) {
    const iodata::TBQItem* item = ItemOf(Node);
    return item ? item->Kind : -1;
}

// Kind of the row's item. A row without an item (the pending row, still being typed) has
// only the kind it was opened with, in its kind cell; -1 when there is none.
inline int KindOfRow(const treelist::TdxTreeListNode* Row) {
    if (!Row) return -1;
    if (const iodata::TIoMemNode* node = NodeOfRow(Row); node && node->Item()) return node->Item()->Kind;
    const treelist::TdxTreeList* grid = Row->Owner();
    if (!grid || bqcol::Kind >= grid->ColumnCount()) return -1;
    return rtl::StrToIntDef(Row->Strings(bqcol::Kind), -1);
}

// Whether the row's item is a direct-entry row; a row without an item is not.
inline bool DirectOfRow(const treelist::TdxTreeListNode* Row) {
    const iodata::TIoMemNode* node = NodeOfRow(Row);
    return node && node->Item() && node->Item()->DirectFlag;
}

} // namespace quantor
