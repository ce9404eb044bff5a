#pragma once
// TBQBookMarks: the ten numbered bookmarks on rows of the bill grid, with their menus and their
// record in the project.
//
// A bookmark holds its item's ID; the row is looked up by that ID whenever it is used, so a
// bookmark never stands for a freed row, a row of the lower list or a row a drag made again.
// The record is the project's extra value "100" + module ID, name "Bookarks": the count, then per
// bookmark the item ID and its kind. A record with another count, or one cut short, is read as
// far as it is sound; there are always Count() bookmarks, one per menu item.
#include "iodata/IoDataFwd.h"
#include "ui/BookMarkBase.h"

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

class TBQBookMarks : public TBookMarks {
public:
    using TRow = treelist::TdxTreeListNode;
    explicit TBQBookMarks(int Count);

    iodata::TIoModule* ProjectModule() const { return projectModule_; }
    void SetProjectModule(iodata::TIoModule* Module) { projectModule_ = Module; }
    tbx::TTBCustomItem* BookMarkMenu = nullptr;       // "书签"
    tbx::TTBCustomItem* GotoBookMarkMenu = nullptr;   // the go-to submenu
    tbx::TTBCustomItem* SetupBookMarkMenu = nullptr;  // the set submenu
    tbx::TTBCustomItem* ClearBookMarksItem = nullptr; // "删除所有书签"
    tbx::TTBCustomItem* DelBookMarkItem = nullptr;    // "删除当前书签"
    int ModuleID = 0;
    treelist::TdxTreeList* GUITree = nullptr; // not owned
    TBQTreeMan* TreeMan = nullptr;            // not owned; finds a bookmark's row by its item ID

    std::string GetIniFileName() const override { return Folder + "BqBookMark.Ini"; }
    // Focuses the bookmark's row alone; false when the grid shows no row of its item.
    bool GotoBookMark(TBookMark* Mark) override;

    // Rebuilds both submenus with one item per bookmark: Tag = index, a hint naming the key
    // (Ctrl + digit to go, Ctrl + Shift + digit to set; the tenth is digit 0).
    // Raises rtl::EPlatformError when the grid or one of the three menus is not bound.
    void BuildBookMarkMenus();
    // Captions of the items ("③.[name]" for a bookmark with a row) and which items can act.
    void UpdateMenuCaptions();

    // Reads the record (false without a project); every bookmark is unbound until the grid
    // fills again.
    bool LoadBookMarks();
    bool SaveBookMarks();
    // Each bookmark's item ID followed by CR LF, in index order.
    std::string GetBookMarkCodes() const;
    // The tree manager showed a bookmarked item in Row; only a row of the bill grid binds.
    void BindBookMarkNode(TBQTreeMan* Sender, int Index, TRow* Row);

    // Puts the bookmark on the focused row's item; false when there is none or it already
    // holds this bookmark. The item's other bookmark goes.
    bool SetBookMark(TBookMark* Mark);
    bool ClearBookMark(TBookMark* Mark);
    void ClearAllBookMarks();
    void DeleteCurrentBookMark();
    bool FocusedHasBookMark();
    // Digit 1..9 is bookmark 1..9, 0 the tenth; others do nothing.
    bool SetBookMarkByDigit(int Digit);
    bool GotoBookMarkByDigit(int Digit);
    // Drops every bookmark on one of these item IDs (the items were removed); nothing is saved.
    void RemoveBookMarksOf(const rtl::TStringList& IDs);

    // The row that shows the bookmark's item in the bill grid, or nullptr.
    TRow* RowOf(TBookMark* Mark);
    // The glyph the row's indicator cell shows: the bookmark on its item, else empty.
    std::string IndicatorText(const TRow* Row) const;

private:
    static int IndexOfDigit(int Digit);
    bool IsRowOfItem(const TRow* Row, const std::string& ID) const;
    void SetMarkNumber(const TRow* Row, int Number);
    void TellTreeMan();
    std::string RecordID() const;

    iodata::TIoModule* projectModule_ = nullptr;
};

} // namespace quantor
