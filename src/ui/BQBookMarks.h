#pragma once
// TBQBookMarks: the ten numbered bookmarks on rows of the bill grid, with their menus.
// This unit binds the grid and the menus and builds the go-to and set items; setting, going
// to and storing bookmarks come with the bookmarks' own operations.
#include "iodata/IoDataFwd.h"

#include <string>

namespace rtl {
class TStringList;
}
namespace tbx {
class TTBCustomItem;
}
namespace treelist {
class TdxTreeList;
class TdxTreeListNode;
} // namespace treelist

namespace quantor {

class TBQTreeMan;

class TBQBookMarks {
public:
    explicit TBQBookMarks(int Count);
    TBQBookMarks(const TBQBookMarks&) = delete;
    TBQBookMarks& operator=(const TBQBookMarks&) = delete;

    int Count() const { return count_; }

    treelist::TdxTreeList* GUITree = nullptr;         // not owned
    tbx::TTBCustomItem* BookMarkMenu = nullptr;       // "书签"
    tbx::TTBCustomItem* GotoBookMarkMenu = nullptr;   // the go-to submenu
    tbx::TTBCustomItem* SetupBookMarkMenu = nullptr;  // the set submenu
    tbx::TTBCustomItem* ClearBookMarksItem = nullptr; // "删除所有书签"
    tbx::TTBCustomItem* DelBookMarkItem = nullptr;    // "删除当前书签"
    int ModuleID = 0;

    // Rebuilds both submenus with one item per bookmark: Tag = index, a hint naming the key
    // (Ctrl + digit to go, Ctrl + Shift + digit to set; the tenth is digit 0).
    // Raises rtl::EPlatformError when the grid or one of the three menus is not bound.
    void BuildBookMarkMenus();

    // The stored bookmarks of the project, and the link of a filled row to its bookmark
    // (Index: the bookmark). They come with the bookmarks' own storage: until then there are
    // no stored bookmarks, no codes to link and nothing to bind.
    void LoadBookMarks() {}
    std::string GetBookMarkCodes() const { return std::string(); }
    void BindBookMarkNode(TBQTreeMan* Sender, int Index, treelist::TdxTreeListNode* Row) {
        (void)Sender, (void)Index, (void)Row;
    }
    // Drops every bookmark on one of these item IDs. The bookmarks are not stored yet, so
    // there is nothing to drop.
    void RemoveBookMarksOf(const rtl::TStringList& IDs) { (void)IDs; }

    iodata::TIoModule* ProjectModule() const { return projectModule_; }
    void SetProjectModule(iodata::TIoModule* Module) { projectModule_ = Module; }

private:
    int count_;
    iodata::TIoModule* projectModule_ = nullptr;
};

} // namespace quantor
