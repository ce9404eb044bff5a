#pragma once
// Toolbars and menus of the headless model: docks, toolbars that host controls, items with
// submenus, popup menus, label items, separators and the status bar.
//
// Items form trees under a root (a toolbar's or popup menu's Items). An item is a component: made
// with an owner (usually the form, as a layout makes them) and linked into a parent item with Add
// or Insert; AddNew makes one owned by the parent item. Delete and Clear unlink and free items
// (through their owner); Remove only unlinks.
#include "vcl/Controls.h"
#include "vcl/ImgList.h"
#include "vcl/StdCtrls.h"

#include <string>
#include <vector>

namespace tbx {

using vcl::TComponent;
using vcl::TShortCut;

enum TTBItemOption : unsigned {
    tboDefault = 1,
    tboDropdownArrow = 2,
    tboImageAboveCaption = 4,
    tboNoRotation = 8,
    tboSameWidth = 16,
    tboShowHint = 32,
    tboToolbarStyle = 64,
    tboToolbarSize = 128,
};
using TTBItemOptions = unsigned;

enum TTBItemDisplayMode { nbdmDefault, nbdmTextOnly, nbdmTextOnlyInMenus, nbdmImageAndText };

class TTBCustomItem;
using TTBPopupEvent = rtl::TEvent<TTBCustomItem*, bool>;

class TTBCustomItem : public TComponent {
public:
    explicit TTBCustomItem(TComponent* owner = nullptr);
    ~TTBCustomItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string v);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut v) { shortCut_ = v; }
    // Enabled as the window's state sets it, and only while the item's command is available.
    bool Enabled() const { return enabled_ && available_; }
    void SetEnabled(bool v);
    // False for an item whose command this build does not offer: the item stays disabled
    // whatever SetEnabled says, so a click on it can never be a silent no-op.
    bool Available() const { return available_; }
    void SetAvailable(bool v);
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    bool Checked() const { return checked_; }
    // Checking an item with a GroupIndex unchecks the items of the same parent and GroupIndex.
    void SetChecked(bool v);
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool v) { autoCheck_ = v; }
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v) { groupIndex_ = v; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v);
    const std::string& Hint() const { return hint_; }
    void SetHint(std::string v);
    bool Bold() const { return bold_; }
    void SetBold(bool v);
    TTBItemOptions Options() const { return options_; }
    void SetOptions(TTBItemOptions v) { options_ = v; }
    TTBItemDisplayMode DisplayMode() const { return displayMode_; }
    void SetDisplayMode(TTBItemDisplayMode v) { displayMode_ = v; }
    vcl::TImageList* SubMenuImages() const { return images_; }
    void SetSubMenuImages(vcl::TImageList* images) { images_ = images; }

    TTBCustomItem* Parent() const { return parent_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TTBCustomItem* Items(int i) const; // nullptr outside 0..Count-1
    int IndexOf(const TTBCustomItem* item) const;
    // Links an item as the last (or index-th) child; an item linked elsewhere moves here.
    void Add(TTBCustomItem* item);
    void Insert(int index, TTBCustomItem* item);
    template <typename T> T* AddNew() {
        T* item = vcl::Make<T>(this);
        Add(item);
        return item;
    }
    void Remove(TTBCustomItem* item);
    void Delete(int index);
    void Clear();

    // The root of the tree and the toolbar or popup menu that shows it (nullptr when unlinked).
    TTBCustomItem* Root();
    TComponent* Host();

    // What a user's click does: an AutoCheck item toggles its check, then OnClick fires.
    virtual void Click();
    // Opening the item's submenu (its drop-down): fires OnPopup.
    void DoPopup(bool fromLink = false) { OnPopup(this, fromLink); }
    // The first item below this one whose shortcut is sc and that is, with every item above it
    // up to here, visible and enabled; nullptr when none.
    TTBCustomItem* FindShortCut(TShortCut sc);

    vcl::TNotifyEvent OnClick;
    TTBPopupEvent OnPopup;

protected:
    virtual void Linked() {}
    void ItemsChanged();

private:
    friend class TTBRootItem;
    void Unlink();
    std::string caption_;
    TShortCut shortCut_ = vcl::scNone;
    bool enabled_ = true;
    bool available_ = true;
    bool visible_ = true;
    bool checked_ = false;
    bool autoCheck_ = false;
    int groupIndex_ = 0;
    int imageIndex_ = -1;
    std::string hint_;
    bool bold_ = false;
    TTBItemOptions options_ = 0;
    TTBItemDisplayMode displayMode_ = nbdmDefault;
    vcl::TImageList* images_ = nullptr;
    TTBCustomItem* parent_ = nullptr;
    std::vector<TTBCustomItem*> items_;
    TComponent* host_ = nullptr; // set on roots only
};

class TTBXItem : public TTBCustomItem {
public:
    using TTBCustomItem::TTBCustomItem;
};

// A submenu; with DropdownCombo the item itself is also a button.
class TTBXSubmenuItem : public TTBCustomItem {
public:
    using TTBCustomItem::TTBCustomItem;
    bool DropdownCombo() const { return dropdownCombo_; }
    void SetDropdownCombo(bool v) { dropdownCombo_ = v; }

private:
    bool dropdownCombo_ = false;
};

class TTBXSeparatorItem : public TTBCustomItem {
public:
    using TTBCustomItem::TTBCustomItem;
};

// A text among the items; it has no action of its own.
class TTBXLabelItem : public TTBCustomItem {
public:
    using TTBCustomItem::TTBCustomItem;
    void Click() override {}
};

// Hosts a control (edit, label, check box, bevel) on a toolbar: the control's parent is the
// toolbar, and it is shown and hidden with the item.
class TTBControlItem : public TTBCustomItem {
public:
    explicit TTBControlItem(TComponent* owner = nullptr) : TTBCustomItem(owner) {}
    ~TTBControlItem() override;
    vcl::TControl* Control() const { return control_; }
    void SetControl(vcl::TControl* c);
    void SetVisible(bool v) override;
    void Notification(TComponent* component, vcl::TOperation operation) override;

protected:
    void Linked() override;

private:
    vcl::TControl* control_ = nullptr;
};

// The root of an item tree.
class TTBRootItem : public TTBCustomItem {
public:
    explicit TTBRootItem(TComponent* host) : TTBCustomItem(nullptr) { host_ = host; }
};

enum TTBDockPosition { dpTop, dpBottom, dpLeft, dpRight };

class TTBXToolbar;

// A strip along one side of its parent holding toolbars in rows. A dock with toolbars takes the
// height (width at the sides) of its rows; an empty one keeps its size.
class TTBXDock : public vcl::TWinControl {
public:
    explicit TTBXDock(TComponent* owner = nullptr);
    TTBDockPosition Position() const { return position_; }
    void SetPosition(TTBDockPosition v);
    bool AllowDrag() const { return allowDrag_; }
    void SetAllowDrag(bool v) { allowDrag_ = v; }
    int ToolbarCount() const;
    TTBXToolbar* Toolbars(int i) const;
    // Places the toolbars by DockRow and DockPos and sizes the dock.
    void ArrangeToolbars();

protected:
    void ControlsChanged() override { ArrangeToolbars(); }

private:
    TTBDockPosition position_ = dpTop;
    bool allowDrag_ = true;
    bool arranging_ = false;
};

// A toolbar: its items in one row, the hosted controls placed along it in item order.
class TTBXToolbar : public vcl::TWinControl {
public:
    explicit TTBXToolbar(TComponent* owner = nullptr);
    ~TTBXToolbar() override;
    TTBCustomItem& Items() { return root_; }
    TTBXDock* CurrentDock() const { return dynamic_cast<TTBXDock*>(Parent()); }
    void SetCurrentDock(TTBXDock* dock) { SetParent(dock); }
    int DockRow() const { return dockRow_; }
    void SetDockRow(int v);
    int DockPos() const { return dockPos_; }
    void SetDockPos(int v);
    bool FullSize() const { return fullSize_; }
    void SetFullSize(bool v);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v) { stretch_ = v; }
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool v) { showCaption_ = v; }
    bool BorderVisible() const { return borderVisible_; }
    void SetBorderVisible(bool v) { borderVisible_ = v; }
    vcl::TImageList* Images() const { return images_; }
    void SetImages(vcl::TImageList* images) { images_ = images; }
    bool HandleShortCut(TShortCut sc) override;
    // Places the hosted controls: every visible item takes its width in order (a plain item
    // eight pixels more than its caption, or 23 without one; a separator 6; a control item its
    // control's width), controls are centred across the bar.
    void ArrangeItems();

protected:
    void BoundsChanged(int oldWidth, int oldHeight) override;
    void ChildBoundsChanged(vcl::TControl*) override { ArrangeItems(); }
    void VisibleChanged() override {
        if (auto* dock = CurrentDock()) dock->ArrangeToolbars();
    }

private:
    TTBRootItem root_;
    int dockRow_ = 0;
    int dockPos_ = 0;
    bool fullSize_ = false;
    bool stretch_ = false;
    bool showCaption_ = true;
    bool borderVisible_ = true;
    vcl::TImageList* images_ = nullptr;
    bool arranging_ = false;
};

// A popup menu. Popup sets the popup component's point, fires OnPopup and then tells the
// renderer ("Popup"), which shows the items and delivers clicks to them.
class TTBXPopupMenu : public vcl::TPopupMenuBase {
public:
    explicit TTBXPopupMenu(TComponent* owner = nullptr);
    ~TTBXPopupMenu() override;
    TTBCustomItem& Items() { return root_; }
    vcl::TImageList* Images() const { return images_; }
    void SetImages(vcl::TImageList* images) { images_ = images; }
    void Popup(int x, int y) override;
    vcl::TPoint PopupPoint() const { return point_; }
    bool HandleShortCut(TShortCut sc) override;
    vcl::TNotifyEvent OnPopup;

private:
    TTBRootItem root_;
    vcl::TImageList* images_ = nullptr;
    vcl::TPoint point_;
};

struct TTBXStatusPanel {
    std::string Caption;
    int Size = 50;
    vcl::TAlignment Alignment = vcl::taLeftJustify;
    std::string Hint;
};

// A status bar along the bottom of its parent, with panels or one simple text.
class TTBXStatusBar : public vcl::TWinControl {
public:
    explicit TTBXStatusBar(TComponent* owner = nullptr);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    int AddPanel(TTBXStatusPanel panel);
    // Panel i; refused with an EPlatformError outside 0..PanelCount-1.
    const TTBXStatusPanel& Panel(int i) const;
    void SetPanelCaption(int i, std::string caption);
    void ClearPanels();
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool v);
    const std::string& SimpleText() const { return Text(); }
    void SetSimpleText(std::string v) { SetText(std::move(v)); }

private:
    std::vector<TTBXStatusPanel> panels_;
    bool simplePanel_ = false;
};

} // namespace tbx
