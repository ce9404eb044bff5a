// The main window's find box: Enter in "查找:" or the button "查找" finds the next row of the
// bill grid holding the box's text and gives the grid the input focus; changing the text
// starts the next search from the top again; a click into the box selects its whole text. The
// formula bar then shows the found row's cell.
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "vcl/Keyboard.h"
#include "vcl/StdCtrls.h"

namespace quantor {

void TBQMainForm::FindNextText() {
    if (!TreeMan || !edtFind || edtFind->Text().empty()) return;
    TreeMan->FindText(edtFind->Text());
    if (!tlBQ->CanFocus()) return;
    tlBQ->SetFocus();
    // The row was focused while the box had the keyboard: the formula bar takes the found
    // cell now, so that what it shows and what it writes is the focused row's.
    SetActiveList(tlBQ);
}

void TBQMainForm::BindFindCommands() {
    btnFind->OnClick.Set([this](vcl::TComponent*) { FindNextText(); }, this);
    edtFind->OnKeyDown.Set(
        [this](vcl::TComponent*, vcl::TKey& Key, vcl::TShiftState) {
            if (Key != vcl::VK_RETURN) return;
            Key = 0;
            FindNextText();
        },
        this);
    edtFind->OnChange.Set(
        [this](vcl::TComponent*) {
            if (TreeMan) TreeMan->ResetFind();
        },
        this);
    edtFind->OnClick.Set([this](vcl::TComponent*) { edtFind->SelectAll(); }, this);
}

} // namespace quantor
