/*
 * Keeps trees of toolbar and menu items and lays out the toolbars and docks that show them. A
 * change to an item's place, caption or visibility climbs through ItemsChanged to the tree's root,
 * whose host toolbar measures its items, sets its own width and asks its dock to place the bars
 * again. Layout calls can re-enter each other through bounds changes, so toolbar and dock each
 * hold an arranging_ flag that ends the recursion. Popup menus share the item tree but need no
 * layout, and the status bar stands apart with its own list of panels.
 */
#include "tbx/TBX.h"

#include "rtl/Error.h"
#include "vcl/Graphics.h"

#include <algorithm>

namespace tbx {

// ---------------------------------------------------------------------------------------------
// TTBCustomItem

TTBCustomItem::TTBCustomItem(TComponent* owner) : TComponent(owner) {}

// Children are detached, not freed here, so one that outlives this item becomes the root of its
// own tree instead of pointing at a dead parent.
TTBCustomItem::~TTBCustomItem() {
    for (TTBCustomItem* child : items_)
        child->parent_ = nullptr;
    items_.clear();
    Unlink();
}

// parent_ is cleared before the parent is told, so handlers already see this item as detached. A
// parent being destroyed is not notified, which avoids layout work on a half-dismantled tree.
void TTBCustomItem::Unlink() {
    if (!parent_) return;
    TTBCustomItem* p = parent_;
    parent_ = nullptr;
    std::erase(p->items_, this);
    if (!p->Destroying()) p->ItemsChanged();
}

void TTBCustomItem::ItemsChanged() {
    Changed("Items");
    // Going through Root lets a change deep in a submenu reach the bar. For a popup menu or an
    // unhosted tree the cast gives nullptr and only the notification remains.
    if (auto* bar = dynamic_cast<TTBXToolbar*>(Root()->Host())) bar->ArrangeItems();
}

void TTBCustomItem::SetCaption(std::string v) {
    if (v == caption_) return;
    caption_ = std::move(v);
    Changed("Caption");
    if (parent_) parent_->ItemsChanged();
}

void TTBCustomItem::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Changed("Enabled");
}

void TTBCustomItem::SetAvailable(bool v) {
    if (v == available_) return;
    available_ = v;
    // Reported as "Enabled" because Enabled() combines both flags. It fires even when that result
    // stays the same, as when enabled_ is already false.
    Changed("Enabled");
}

void TTBCustomItem::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    Changed("Visible");
    if (parent_) parent_->ItemsChanged();
}

void TTBCustomItem::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    Changed("Checked");
    if (!v || groupIndex_ == 0 || !parent_) return;
    // The recursion is one level deep: a sibling set to false returns at the test above. This item
    // is already checked by now, so for a moment two items of the group can be checked.
    for (TTBCustomItem* sibling : parent_->items_)
        if (sibling != this && sibling->groupIndex_ == groupIndex_) sibling->SetChecked(false);
}

void TTBCustomItem::SetImageIndex(int v) {
    if (v == imageIndex_) return;
    imageIndex_ = v;
    Changed("ImageIndex");
}

void TTBCustomItem::SetHint(std::string v) {
    if (v == hint_) return;
    hint_ = std::move(v);
    Changed("Hint");
}

void TTBCustomItem::SetBold(bool v) {
    if (v == bold_) return;
    bold_ = v;
    Changed("Bold");
}

TTBCustomItem* TTBCustomItem::Items(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(i)];
}

int TTBCustomItem::IndexOf(const TTBCustomItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TTBCustomItem::Add(TTBCustomItem* item) {
    Insert(Count(), item);
}

void TTBCustomItem::Insert(int index, TTBCustomItem* item) {
    if (!item) return;
    // Walks from the new parent up to the root; meeting the item there, or as the parent itself,
    // would close a cycle and make Root() loop forever.
    for (TTBCustomItem* p = this; p; p = p->parent_)
        if (p == item) rtl::Raise("an item cannot be placed below itself");
    // Unlinking comes before the clamp because a move within the same parent shortens the list.
    // Moving item 0 of three to index 3 leaves Count at 2, so the index becomes 2 and the item
    // ends up last.
    item->Unlink();
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    // Must precede ItemsChanged: a control item moves its control onto the toolbar here, and
    // ArrangeItems skips controls whose parent is not the bar.
    item->Linked();
    ItemsChanged();
}

void TTBCustomItem::Remove(TTBCustomItem* item) {
    if (item && item->parent_ == this) item->Unlink();
}

// An index out of range does nothing. An item without an owner is only unlinked and stays the
// caller's to free.
void TTBCustomItem::Delete(int index) {
    TTBCustomItem* item = Items(index);
    if (!item) return;
    item->Unlink();
    if (TComponent* owner = item->Owner()) owner->FreeComponent(item);
}

void TTBCustomItem::Clear() {
    while (Count() > 0)
        Delete(Count() - 1);
}

TTBCustomItem* TTBCustomItem::Root() {
    TTBCustomItem* p = this;
    while (p->parent_)
        p = p->parent_;
    return p;
}

TComponent* TTBCustomItem::Host() {
    return Root()->host_;
}

void TTBCustomItem::Click() {
    // An ungrouped item toggles, while a grouped one is always set to checked, so clicking the
    // checked member of a group leaves it checked. The check changes before OnClick, so handlers
    // read the new state.
    if (autoCheck_) SetChecked(!checked_ || groupIndex_ != 0);
    OnClick(this);
}

// Depth-first search in item order, where a hidden or disabled item rules out its whole submenu.
// scNone is refused first because it is the default shortcut and would match the first item that
// has none.
TTBCustomItem* TTBCustomItem::FindShortCut(TShortCut sc) {
    if (sc == vcl::scNone) return nullptr;
    for (TTBCustomItem* child : items_) {
        if (!child->visible_ || !child->Enabled()) continue;
        if (child->shortCut_ == sc) return child;
        if (TTBCustomItem* found = child->FindShortCut(sc)) return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TTBControlItem

TTBControlItem::~TTBControlItem() {
    // Withdraws the free notification so the control cannot later notify a dead item. The control
    // itself is not freed.
    SetControl(nullptr);
}

void TTBControlItem::SetControl(vcl::TControl* c) {
    if (c == control_) return;
    if (control_) control_->RemoveFreeNotification(this);
    control_ = c;
    if (control_) {
        control_->FreeNotification(this);
        control_->SetVisible(Visible());
        // Insert calls Linked as well, so the control reaches the toolbar whether it is assigned
        // before or after the item is linked.
        Linked();
    }
}

void TTBControlItem::SetVisible(bool v) {
    TTBCustomItem::SetVisible(v);
    if (control_) control_->SetVisible(v);
}

void TTBControlItem::Notification(TComponent* component, vcl::TOperation operation) {
    TTBCustomItem::Notification(component, operation);
    // The control is being destroyed, so the pointer is simply dropped without calling into it.
    if (operation == vcl::TOperation::opRemove && component == control_) control_ = nullptr;
}

void TTBControlItem::Linked() {
    if (!control_) return;
    if (auto* bar = dynamic_cast<TTBXToolbar*>(Host())) control_->SetParent(bar);
}

// ---------------------------------------------------------------------------------------------
// TTBXDock

TTBXDock::TTBXDock(TComponent* owner) : vcl::TWinControl(owner) {
    SetBounds(0, 0, 150, 9);
    SetAlign(vcl::alTop);
}

void TTBXDock::SetPosition(TTBDockPosition v) {
    position_ = v;
    switch (v) {
    case dpTop:
        SetAlign(vcl::alTop);
        break;
    case dpBottom:
        SetAlign(vcl::alBottom);
        break;
    case dpLeft:
        SetAlign(vcl::alLeft);
        break;
    case dpRight:
        SetAlign(vcl::alRight);
        break;
    }
    ArrangeToolbars();
}

int TTBXDock::ToolbarCount() const {
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TTBXToolbar*>(Controls(i))) ++n;
    return n;
}

// Counts in child order, hidden bars included, not in the row order ArrangeToolbars uses. An index
// outside the range gives nullptr.
TTBXToolbar* TTBXDock::Toolbars(int i) const {
    for (int k = 0; k < ControlCount(); ++k) {
        if (auto* bar = dynamic_cast<TTBXToolbar*>(Controls(k))) {
            if (i-- == 0) return bar;
        }
    }
    return nullptr;
}

void TTBXDock::ArrangeToolbars() {
    // Resizing a bar can change its height, which runs its ArrangeItems, which calls back here;
    // the flag stops that loop.
    if (arranging_) return;
    arranging_ = true;
    std::vector<TTBXToolbar*> bars;
    for (int i = 0; i < ControlCount(); ++i) {
        auto* bar = dynamic_cast<TTBXToolbar*>(Controls(i));
        if (bar && bar->Visible()) bars.push_back(bar);
    }
    // The sort is stable, so bars with equal row and position keep their child order.
    std::stable_sort(bars.begin(), bars.end(), [](const TTBXToolbar* a, const TTBXToolbar* b) {
        return a->DockRow() != b->DockRow() ? a->DockRow() < b->DockRow() : a->DockPos() < b->DockPos();
    });
    const bool horizontal = position_ == dpTop || position_ == dpBottom;
    int across = 0; // offset of the current row
    std::size_t i = 0;
    while (i < bars.size()) {
        const int row = bars[i]->DockRow();
        int along = 0, thickness = 0;
        for (; i < bars.size() && bars[i]->DockRow() == row; ++i) {
            TTBXToolbar* bar = bars[i];
            // DockPos is a minimum, not a fixed place. After a bar covering 0 to 80, one with
            // DockPos 50 starts at 80, while one with DockPos 100 starts at 100 and leaves a gap.
            const int pos = std::max(along, bar->DockPos());
            if (horizontal) {
                const int w = bar->FullSize() ? Width() : bar->Width();
                bar->SetBounds(bar->FullSize() ? 0 : pos, across, w, bar->Height());
                along = bar->Left() + w;
                thickness = std::max(thickness, bar->Height());
            } else {
                const int h = bar->FullSize() ? Height() : bar->Height();
                bar->SetBounds(across, bar->FullSize() ? 0 : pos, bar->Width(), h);
                along = bar->Top() + h;
                thickness = std::max(thickness, bar->Width());
            }
        }
        // A row is as thick as its thickest bar: heights 26 and 30 put the next row at 30. Gaps in
        // row numbers take no space.
        across += thickness;
    }
    if (!bars.empty()) {
        if (horizontal)
            SetHeight(across);
        else
            SetWidth(across);
    }
    arranging_ = false;
}

// ---------------------------------------------------------------------------------------------
// TTBXToolbar

TTBXToolbar::TTBXToolbar(TComponent* owner) : vcl::TWinControl(owner), root_(this) {
    SetBounds(0, 0, 23, 26);
}

TTBXToolbar::~TTBXToolbar() {
    // Keeps ArrangeItems from running while the members are torn down.
    arranging_ = true;
}

void TTBXToolbar::SetDockRow(int v) {
    dockRow_ = v;
    if (auto* dock = CurrentDock()) dock->ArrangeToolbars();
}

void TTBXToolbar::SetDockPos(int v) {
    dockPos_ = v;
    if (auto* dock = CurrentDock()) dock->ArrangeToolbars();
}

void TTBXToolbar::SetFullSize(bool v) {
    fullSize_ = v;
    if (auto* dock = CurrentDock()) dock->ArrangeToolbars();
}

bool TTBXToolbar::HandleShortCut(TShortCut sc) {
    TTBCustomItem* item = root_.FindShortCut(sc);
    if (!item) return false;
    item->Click();
    return true;
}

// Only the root's direct items take room. A captionless item, a separator and a control 100 wide
// give x = 2, 25, 31 and 131, so the control sits at 31 and the bar becomes 133 wide.
void TTBXToolbar::ArrangeItems() {
    if (arranging_ || Destroying()) return;
    arranging_ = true;
    vcl::TRecordingCanvas measure;
    measure.Font = Font();
    int x = 2;
    for (int i = 0; i < root_.Count(); ++i) {
        TTBCustomItem* item = root_.Items(i);
        if (!item->Visible()) continue;
        if (auto* ci = dynamic_cast<TTBControlItem*>(item)) {
            if (vcl::TControl* c = ci->Control(); c && c->Parent() == this) {
                // A control taller than the bar is pinned to the top instead of getting a negative
                // offset.
                c->SetBounds(x, std::max(0, (Height() - c->Height()) / 2), c->Width(), c->Height());
                x += c->Width();
            }
        } else if (dynamic_cast<TTBXSeparatorItem*>(item)) {
            x += 6;
        } else {
            x += item->Caption().empty() ? 23 : measure.TextWidth(item->Caption()) + 8;
        }
    }
    if (!fullSize_ && !stretch_) SetWidth(x + 2);
    // Cleared before the dock is called, so that if the dock changes this bar's height,
    // BoundsChanged can centre the controls again.
    arranging_ = false;
    if (auto* dock = CurrentDock()) dock->ArrangeToolbars();
}

void TTBXToolbar::BoundsChanged(int oldWidth, int oldHeight) {
    vcl::TWinControl::BoundsChanged(oldWidth, oldHeight);
    // Width is a result of ArrangeItems, so only a new height, which moves the centred controls,
    // needs another pass.
    if (oldHeight != Height()) ArrangeItems();
}

// ---------------------------------------------------------------------------------------------
// TTBXPopupMenu

TTBXPopupMenu::TTBXPopupMenu(TComponent* owner) : vcl::TPopupMenuBase(owner), root_(this) {}
TTBXPopupMenu::~TTBXPopupMenu() = default;

// The point is stored first so that handlers can read PopupPoint. Both the menu's and the root
// item's OnPopup run before the "Popup" notification, so items they change are shown in their new
// state.
void TTBXPopupMenu::Popup(int x, int y) {
    point_ = {x, y};
    OnPopup(this);
    root_.DoPopup(false);
    Changed("Popup");
}

bool TTBXPopupMenu::HandleShortCut(TShortCut sc) {
    TTBCustomItem* item = root_.FindShortCut(sc);
    if (!item) return false;
    item->Click();
    return true;
}

// ---------------------------------------------------------------------------------------------
// TTBXStatusBar

TTBXStatusBar::TTBXStatusBar(TComponent* owner) : vcl::TWinControl(owner) {
    SetBounds(0, 0, 150, 23);
    SetAlign(vcl::alBottom);
}

int TTBXStatusBar::AddPanel(TTBXStatusPanel panel) {
    panels_.push_back(std::move(panel));
    Changed("Panels");
    return PanelCount() - 1;
}

// The reference points into the panel vector, so do not hold it across AddPanel or ClearPanels.
const TTBXStatusPanel& TTBXStatusBar::Panel(int i) const {
    if (i < 0 || i >= PanelCount()) rtl::Raise("status panel index out of range: " + std::to_string(i));
    return panels_[static_cast<std::size_t>(i)];
}

void TTBXStatusBar::SetPanelCaption(int i, std::string caption) {
    if (i < 0 || i >= PanelCount()) rtl::Raise("status panel index out of range: " + std::to_string(i));
    panels_[static_cast<std::size_t>(i)].Caption = std::move(caption);
    Changed("Panels");
}

void TTBXStatusBar::ClearPanels() {
    panels_.clear();
    Changed("Panels");
}

void TTBXStatusBar::SetSimplePanel(bool v) {
    if (v == simplePanel_) return;
    simplePanel_ = v;
    Changed("Panels");
}

} // namespace tbx
