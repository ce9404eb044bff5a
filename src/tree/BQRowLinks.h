#pragma once
// The links between a grid row and its data node, both ways: a row's data is its node, a
// node's GridRow is its row (each may be unset).
#include "iodata/IoMemTree.h"
#include "treelist/DxTreeList.h"

namespace quantor {

inline iodata::TIoMemNode* NodeOfRow(const treelist::TdxTreeListNode* Row) {
    return Row ? static_cast<iodata::TIoMemNode*>(Row->Data()) : nullptr;
}

inline treelist::TdxTreeListNode* RowOfNode(const iodata::TIoMemNode* Node) {
    return Node ? static_cast<treelist::TdxTreeListNode*>(Node->GridRow) : nullptr;
}

} // namespace quantor
