// Characteristic texts: filled from the names of the norm items under each bill item, or as
// typed in the characteristics pane.
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "iodata/IoMemTree.h"
#include "rtl/Utf8.h"
#include "tree/AttrTexts.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

namespace quantor {

bool TBQTreeMan::FillAttrTextsFromRations(bool Numbered, bool Overwrite) {
    if (TenderState == tsBidding || !RootNode) return false;
    TBQCommandScope command(*this, "提取全部定额名称刷新项目特征");
    FillAttrTexts(RootNode, Numbered, Overwrite);
    return command.Commit();
}

void TBQTreeMan::FillAttrTexts(TNode* Node, bool Numbered, bool Overwrite) {
    for (std::size_t i = 0; i < Node->Count() && !CommandFailed(); ++i) {
        TNode* child = Node->Child(i);
        TItem* item = ItemOf(child);
        if (!item) continue;
        if (item->Kind == ikBQ) {
            int counter = 0;
            if (Overwrite || rtl::Trim(item->AttrText).empty())
                item->AttrText = RationNameList(child, Numbered, counter);
            if (!SaveOrFail(item)) return;
            if (TRow* row = RowOfNode(child)) DoSyncGuiNode(row, child);
        } else if (item->Kind < ikBQ) {
            FillAttrTexts(child, Numbered, Overwrite);
        }
    }
}

TBQTreeMan::TItem* TBQTreeMan::RefreshAttrTextFromRations(TNode* Node) {
    if (TenderState == tsBidding) return nullptr;
    TNode* bill = Node;
    while (bill && KindOf(bill) != ikBQ)
        bill = KindOf(bill) > ikBQ ? bill->Parent() : nullptr;
    TItem* item = ItemOf(bill);
    if (!item) return nullptr;
    TBQCommandScope command(*this, "根据定额名称刷新项目特征");
    int counter = 0;
    item->AttrText = RationNameList(bill, true, counter);
    if (!SaveOrFail(item)) return nullptr;
    if (TRow* row = RowOfNode(bill)) DoSyncGuiNode(row, bill);
    return command.Commit() ? item : nullptr;
}

bool TBQTreeMan::StoreAttrText(TItem* Item, const std::string& Text) {
    if (!Item || TenderState == tsBidding || Item->Kind == ikRoot || Item->Kind > ikContent) return false;
    TBQCommandScope command(*this, "项目特征修改");
    Item->AttrText = rtl::Trim(Text);
    if (Item->AttrText.empty())
        for (const auto& attr : Item->Attrs().Items)
            attr->Value.clear();
    if (!SaveOrFail(Item)) return false;
    TNode* node = RootNode ? RootNode->Tree()->FindNode(Item->ID) : nullptr;
    if (TRow* row = RowOfNode(node)) DoSyncGuiNode(row, node);
    return command.Commit();
}

} // namespace quantor
