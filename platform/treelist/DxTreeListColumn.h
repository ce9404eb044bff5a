#pragma once
// Columns of the tree-list grid. A column is addressed by its absolute index (creation
// order); its kind decides the in-place editor that edits its cells.
#include "rtl/Event.h"
#include "rtl/StringList.h"
#include "rtl/Variant.h"
#include "treelist/TreeListTypes.h"
#include "vcl/Controls.h"

#include <string>
#include <vector>

namespace treelist {

class TdxTreeList;
class TdxTreeListNode;
struct TCustomDrawCellArgs;

enum class TColumnKind { Plain, Memo, Check, Button, Wrapper, Image, Pick, Popup };

// Only the grid creates columns (TdxTreeList::CreateColumn).
class TColumnKey {
    friend class TdxTreeList;
    TColumnKey() = default;
};

class TdxTreeListColumn : public vcl::TComponent {
public:
    TdxTreeListColumn(TColumnKey, TdxTreeList* owner, int index, TColumnKind kind = TColumnKind::Plain);
    ~TdxTreeListColumn() override;

    TdxTreeList* TreeList() const noexcept { return treeList_; }
    int Index() const noexcept { return index_; }
    TColumnKind Kind() const noexcept { return kind_; }

    // Changes that a renderer shows are made through setters, which notify the grid's
    // observers.
    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string caption);
    int Width() const noexcept { return width_; }
    void SetWidth(int width);
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool visible);
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool readOnly);

    TFontInfo Font;
    TAlignment Alignment = TAlignment::taLeftJustify;
    TColor Color = clWindow;
    int BandIndex = 0;

    // Fired before the grid's own custom-draw event for every cell of this column.
    rtl::TEvent<TdxTreeListColumn*, TCustomDrawCellArgs&> OnCustomDrawCell;

    // The text a cell of this column shows for a value.
    virtual std::string DisplayText(const rtl::Variant& value) const { return value.AsString(); }

protected:
    void Changed();

private:
    TdxTreeList* treeList_;
    int index_;
    TColumnKind kind_;
    std::string caption_;
    int width_ = 100;
    bool visible_ = true;
    bool readOnly_ = false;
};

class TdxTreeListMemoColumn : public TdxTreeListColumn {
public:
    TdxTreeListMemoColumn(TColumnKey k, TdxTreeList* owner, int index)
        : TdxTreeListColumn(k, owner, index, TColumnKind::Memo) {}
    bool WantReturns = true;
};

// Cells hold the texts ValueChecked and ValueUnchecked.
class TdxTreeListCheckColumn : public TdxTreeListColumn {
public:
    TdxTreeListCheckColumn(TColumnKey k, TdxTreeList* owner, int index)
        : TdxTreeListColumn(k, owner, index, TColumnKind::Check) {}
    std::string ValueChecked = "True";
    std::string ValueUnchecked = "False";
    bool Checked(const TdxTreeListNode& node) const;
    // Fired when the check box of an open editor is toggled, with the new text and state.
    rtl::TEvent<TdxTreeListCheckColumn*, const std::string&, bool> OnToggleClick;
};

enum class TShowButtonStyle { sbDefault, sbAlways, sbNone };

struct TEditButton {
    bool Default = false;
};

class TdxTreeListButtonColumn : public TdxTreeListColumn {
public:
    TdxTreeListButtonColumn(TColumnKey k, TdxTreeList* owner, int index,
                            TColumnKind kind = TColumnKind::Button)
        : TdxTreeListColumn(k, owner, index, kind) {
        Buttons.push_back(TEditButton{true});
    }
    std::vector<TEditButton> Buttons;
    TShowButtonStyle ButtonStyle = TShowButtonStyle::sbDefault;
    // (column, button index)
    rtl::TEvent<TdxTreeListButtonColumn*, int> OnButtonClick;
};

// Shows its own cell but lets another column's editor edit it, row by row.
class TdxTreeListWrapperColumn : public TdxTreeListColumn {
public:
    TdxTreeListWrapperColumn(TColumnKey k, TdxTreeList* owner, int index)
        : TdxTreeListColumn(k, owner, index, TColumnKind::Wrapper) {}
    // (column, row, var editor column): the handler may name the column whose editor is used.
    rtl::TEvent<TdxTreeListWrapperColumn*, TdxTreeListNode*, TdxTreeListColumn*&> OnGetReferenceColumn;
};

// Three parallel lists: entry i maps the cell value Values[i] to an image and a text.
class TdxTreeListImageColumn : public TdxTreeListColumn {
public:
    TdxTreeListImageColumn(TColumnKey k, TdxTreeList* owner, int index)
        : TdxTreeListColumn(k, owner, index, TColumnKind::Image) {}
    rtl::TStringList ImageIndexes;
    rtl::TStringList Values;
    rtl::TStringList Descriptions;
    bool ShowDescription = false;

    // -1 when the value is not listed.
    int IndexOfValue(const std::string& value) const;
    // Empty when not listed or without description; -1 image when not listed or unreadable.
    std::string DescriptionOf(const std::string& value) const;
    int ImageIndexOf(const std::string& value) const;
    void ClearEntries();
    std::string DisplayText(const rtl::Variant& value) const override;
};

class TdxTreeListPickColumn : public TdxTreeListColumn {
public:
    TdxTreeListPickColumn(TColumnKey k, TdxTreeList* owner, int index)
        : TdxTreeListColumn(k, owner, index, TColumnKind::Pick) {}
    rtl::TStringList Items;
    bool DropDownListStyle = false; // only listed texts may be chosen
    int DropDownRows = 8;
    // (column, var chosen text, var accept)
    rtl::TEvent<TdxTreeListPickColumn*, std::string&, bool&> OnCloseUp;
};

enum class TPopupBorderStyle { pbsDefault, pbsSysPanel, pbsNone };

class TdxTreeListPopupColumn : public TdxTreeListButtonColumn {
public:
    TdxTreeListPopupColumn(TColumnKey k, TdxTreeList* owner, int index)
        : TdxTreeListButtonColumn(k, owner, index, TColumnKind::Popup) {}
    vcl::TWinControl* PopupControl = nullptr; // not owned
    int PopupHeight = 200;
    int PopupWidth = 0; // 0: as wide as the cell
    int PopupMinHeight = 0;
    int PopupMinWidth = 0;
    TPopupBorderStyle PopupFormBorderStyle = TPopupBorderStyle::pbsDefault;
    // (column, var popup control) before the popup opens
    rtl::TEvent<TdxTreeListPopupColumn*, vcl::TWinControl*&> OnInitPopup;
    // (column, var chosen text, var accept) when it closes
    rtl::TEvent<TdxTreeListPopupColumn*, std::string&, bool&> OnCloseUp;
    void SetPopupMinHeight(int h) { PopupMinHeight = h; }
    void SetPopupMinWidth(int w) { PopupMinWidth = w; }
};

} // namespace treelist
