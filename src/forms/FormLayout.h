#pragma once
// Small layout helpers the module's dialogs and pages share: a control placed by name and
// bounds, the dialog's OK and Cancel pair, a page's column of buttons on its right, and a
// grid column.
#include "treelist/DxTreeList.h"
#include "vcl/Controls.h"

#include <initializer_list>

namespace vcl {
class TButton;
class TForm;
class TPanel;
} // namespace vcl

namespace quantor {

// A control of type T owned by and shown in Parent, with its name and bounds.
template <typename T>
T* Place(vcl::TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    T* c = vcl::Make<T>(Parent);
    c->Name = Name;
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

// The dialog's buttons "btnOK" "确定" (the default, result OK) and "btnCancel" "取消" (the
// cancel, result Cancel), 75 x 25 each, at their places in Parent.
void PlaceOkCancel(vcl::TWinControl* Parent, vcl::TButton*& Ok, int OkLeft, int OkTop, vcl::TButton*& Cancel,
                   int CancelLeft, int CancelTop);

// One button of a page's button column: where the page keeps it, its name and caption.
struct TColumnButton {
    vcl::TButton** Button;
    const char* Name;
    const char* Caption;
};

// The panel "pnlRight" along the right side of Page, as high as the page and 96 wide, with
// Buttons one under the other from the top, 75 x 25 each; the page owns them all.
vcl::TPanel* PlaceButtonColumn(vcl::TForm& Page, std::initializer_list<TColumnButton> Buttons);

// A column of Grid with its name, caption, width and visibility.
template <typename T = treelist::TdxTreeListColumn>
T* AddColumn(treelist::TdxTreeList& Grid, const char* Name, const char* Caption, int Width, bool Visible) {
    T* column = Grid.CreateColumn<T>(Name);
    column->SetCaption(Caption);
    column->SetWidth(Width);
    column->SetVisible(Visible);
    return column;
}

} // namespace quantor
