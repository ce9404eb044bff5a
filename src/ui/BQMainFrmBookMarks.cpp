// The main window's bookmark menu: "书签" sets its items' captions and states as it opens,
// "删除所有书签" and "删除当前书签" clear and store, and the bill grid's indicator cells show
// the bookmarks' glyphs.
#include "tbx/TBX.h"
#include "treelist/DxTreeList.h"
#include "ui/BQBookMarks.h"
#include "ui/BQMainFrm.h"

namespace quantor {

void TBQMainForm::BindBookMarkCommands() {
    mnuBookMark->OnPopup.Set(
        [this](tbx::TTBCustomItem*, bool) {
            if (BookMarks) BookMarks->UpdateMenuCaptions();
        },
        this);
    ItemClearBookMarks->OnClick.Set(
        [this](vcl::TComponent*) {
            if (!BookMarks) return;
            BookMarks->ClearAllBookMarks();
            BookMarks->SaveBookMarks();
        },
        this);
    ItemDelBookMark->OnClick.Set(
        [this](vcl::TComponent*) {
            if (!BookMarks || !tlBQ->FocusedNode()) return;
            BookMarks->DeleteCurrentBookMark();
            BookMarks->SaveBookMarks();
        },
        this);
    tlBQ->OnGetIndicatorText.Set(
        [this](treelist::TdxTreeList*, treelist::TdxTreeListNode* Row, std::string& Text) {
            if (BookMarks) Text = BookMarks->IndicatorText(Row);
        },
        this);
}

} // namespace quantor
