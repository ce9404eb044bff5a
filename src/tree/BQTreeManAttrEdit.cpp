// The characteristic list and the work-content list of a bill item, as the characteristics
// pane edits them, and the work contents ticked from the norm items below each bill item.
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "iodata/IoMemTree.h"
#include "rtl/Utf8.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"

namespace quantor {

bool TBQTreeMan::CanEditAttrsOf(const TItem* Item) const {
    return Item && TenderState != tsBidding && Item->Kind != ikRoot;
}

// Saves Item and shows its characteristic text in its row.
bool TBQTreeMan::SaveAttrItem(TItem* Item) {
    if (!SaveOrFail(Item)) return false;
    TNode* node = RootNode ? RootNode->Tree()->FindNode(Item->ID) : nullptr;
    if (TRow* row = RowOfNode(node)) DoSyncGuiNode(row, node);
    return true;
}

bool TBQTreeMan::AddAttr(TItem* Item, const std::string& Name, const std::string& Value,
                         const std::string& Unit) {
    if (!CanEditAttrsOf(Item) || Item->Kind > ikBQ || rtl::Trim(Name).empty()) return false;
    TBQCommandScope command(*this, "项目特征修改");
    iodata::TBqAttrItem* attr = Item->Attrs().Add(rtl::Trim(Name), rtl::Trim(Value), rtl::Trim(Unit));
    attr->Flag = 1;
    Item->AttrText = rtl::Trim(Item->Attrs().ToString());
    if (!SaveAttrItem(Item)) return false;
    return command.Commit();
}

bool TBQTreeMan::EditAttr(TItem* Item, std::size_t Index, int Column, const std::string& Name,
                          const std::string& Value, const std::string& Unit) {
    if (!CanEditAttrsOf(Item)) return false;
    iodata::TBqAttrItem* attr = Item->Attrs().GetItem(Index);
    if (!attr) return false;
    bool trim = true;
    switch (Column) {
    case 0:
        if (attr->Name == Name) return false;
        break;
    case 1:
        if (attr->Value == Value) return false;
        trim = false; // kept as the list renders it
        break;
    case 2:
        if (attr->Unit == Unit) return false;
        break;
    default:
        return false;
    }
    TBQCommandScope command(*this, "项目特征修改");
    if (Column == 0) {
        attr->Name = Name;
    } else if (Column == 1) {
        attr->Value = Value;
        attr->Unit = Unit;
        attr->Name = Name;
    } else {
        attr->Unit = Unit;
    }
    const std::string text = Item->Attrs().ToString();
    Item->AttrText = trim ? rtl::Trim(text) : text;
    if (!SaveAttrItem(Item)) return false;
    return command.Commit();
}

bool TBQTreeMan::DeleteAttr(TItem* Item, std::size_t Index) {
    if (!CanEditAttrsOf(Item) || Item->Kind > ikBQ) return false;
    const iodata::TBqAttrItem* attr = Item->Attrs().GetItem(Index);
    if (!attr) return false;
    TBQCommandScope command(*this, "项目特征删除");
    if (!Item->Attrs().Delete(attr)) return false;
    Item->AttrText = Item->Attrs().ToString();
    if (!SaveAttrItem(Item)) return false;
    return command.Commit();
}

bool TBQTreeMan::ApplyAttrCase(TItem* Item, const std::string& Text) {
    if (!CanEditAttrsOf(Item) || Item->AttrText == Text) return false;
    TBQCommandScope command(*this, "引用特征案例");
    Item->AttrText = Text;
    if (!SaveAttrItem(Item)) return false;
    return command.Commit();
}

bool TBQTreeMan::EditContent(TItem* Item, std::size_t Index, int Column, bool Ticked,
                             const std::string& Name) {
    if (!CanEditAttrsOf(Item)) return false;
    iodata::TBqContentStream& contents = Item->Contents();
    if (Index >= contents.GetCount()) return false;
    if (Column == 0 ? contents.Checked(Index) == Ticked : Column != 1 || contents.Items[Index] == Name)
        return false;
    TBQCommandScope command(*this, "工程内容修改");
    if (Column == 0)
        contents.SetChecked(Index, Ticked);
    else
        contents.Items[Index] = Name;
    Item->ContentText = rtl::Trim(contents.ToString());
    if (!SaveOrFail(Item)) return false;
    return command.Commit();
}

bool TBQTreeMan::StoreContentText(TItem* Item, const std::string& Text) {
    if (!CanEditAttrsOf(Item)) return false;
    TBQCommandScope command(*this, "工程内容修改");
    Item->ContentText = rtl::Trim(Text);
    Item->Contents().ClearChecks();
    if (!SaveOrFail(Item)) return false;
    return command.Commit();
}

// Bill's contents ticked by its work-content rows that hold rows; its text follows.
bool TBQTreeMan::TickContents(TNode* Bill) {
    TItem* item = ItemOf(Bill);
    iodata::TBqContentStream& contents = item->Contents();
    contents.ClearChecks();
    for (std::size_t i = 0; i < Bill->Count(); ++i) {
        TNode* child = Bill->Child(i);
        if (KindOf(child) != ikContent || child->Count() == 0) continue;
        const int index = contents.IndexOf(child->Item()->Name);
        if (index >= 0) contents.SetChecked(static_cast<std::size_t>(index), true);
    }
    item->ContentText = rtl::Trim(contents.ToString());
    return SaveOrFail(item);
}

TBQTreeMan::TItem* TBQTreeMan::CheckContentsByRations(TNode* Node) {
    if (TenderState == tsBidding) return nullptr;
    TNode* bill = Node;
    while (bill && KindOf(bill) > ikBQ)
        bill = bill->Parent();
    if (KindOf(bill) != ikBQ) return nullptr;
    TBQCommandScope command(*this, "根据定额名称刷新清单工程内容");
    if (!TickContents(bill)) return nullptr;
    return command.Commit() ? ItemOf(bill) : nullptr;
}

void TBQTreeMan::FillContents(TNode* Node) {
    for (std::size_t i = 0; i < Node->Count() && !CommandFailed(); ++i) {
        TNode* child = Node->Child(i);
        const int kind = KindOf(child);
        if (kind == ikBQ) {
            if (!TickContents(child)) return;
        } else if (kind >= 0 && kind < ikBQ) {
            FillContents(child);
        }
    }
}

bool TBQTreeMan::FillContentsFromRations() {
    if (TenderState == tsBidding || !RootNode) return false;
    TBQCommandScope command(*this, "根据定额抽取全部清单工程内容");
    FillContents(RootNode);
    return command.Commit();
}

} // namespace quantor
