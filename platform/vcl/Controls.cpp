/*
 * Implements the component and control tree: ownership, layout, focus, docking, and the fonts and
 * colours taken from the parent. A component's constructor lists it in its owner's components_,
 * while owned_ holds only those handed over through Adopt. SetParent moves a child by calling
 * RemoveControl on the old parent and InsertControl on the new one, which normally end in Realign.
 * Bounds changes go through ApplyBounds, where a flag tells the parent's own placing from a change
 * by code, so that layout does not trigger itself. Links outside the tree, such as popup menus,
 * are cleared through FreeNotification.
 */
#include "vcl/Controls.h"

#include "rtl/Error.h"
#include "rtl/Utf8.h"
#include "vcl/Forms.h"

#include <algorithm>

namespace vcl {

namespace {
// Removes the first match only, so a watcher registered twice is still registered once afterwards.
template <typename T> void EraseOne(std::vector<T*>& v, const T* p) {
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end()) v.erase(it);
}
template <typename T> void EraseAll(std::vector<T*>& v, const T* p) {
    std::erase(v, p);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->InsertComponent(this);
}

TComponent::~TComponent() {
    destroying_ = true;
    std::vector<TComponent*> told;
    // Each watcher is told once, however often it registered. The derived destructors have already
    // run, so a watcher may compare the pointer but must not use the object as a control or a
    // menu.
    for (TComponent* w : std::vector<TComponent*>(watchers_)) {
        if (std::find(told.begin(), told.end(), w) != told.end()) continue;
        told.push_back(w);
        // Unlinked before the call, so that the watcher's own destructor will not reach back into
        // this object.
        EraseAll(w->watched_, this);
        w->Notification(this, TOperation::opRemove);
    }
    watchers_.clear();
    // The other direction: components watched by this one must not notify it once it is gone.
    for (TComponent* w : watched_)
        EraseAll(w->watchers_, this);
    watched_.clear();
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

// Frees owned components in reverse order of adoption. Each leaves owned_ before it dies, and its
// destructor takes it off components_ through RemoveComponent.
void TComponent::DestroyComponents() {
    while (!owned_.empty()) {
        std::unique_ptr<TComponent> last = std::move(owned_.back());
        owned_.pop_back();
        last.reset();
    }
    // What remains was listed but not owned. With owner_ cleared, such a component can outlive
    // this one without calling into it from its destructor.
    for (TComponent* c : components_)
        c->owner_ = nullptr;
    components_.clear();
}

TComponent* TComponent::Components(int i) const {
    if (i < 0 || i >= ComponentCount()) return nullptr;
    return components_[static_cast<std::size_t>(i)];
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    // Without this test an empty name would match the first unnamed component.
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (rtl::SameTextAscii(c->Name, name)) return c;
    return nullptr;
}

void TComponent::Adopt(std::unique_ptr<TComponent> c) {
    if (!c) return;
    if (c->owner_ != this) rtl::Raise("component '" + c->Name + "' is listed with another owner");
    if (Owns(c.get())) return;
    owned_.push_back(std::move(c));
}

bool TComponent::Owns(const TComponent* c) const {
    return std::any_of(owned_.begin(), owned_.end(), [c](const auto& p) { return p.get() == c; });
}

// Answers false for a component that is listed but not owned. The slot is erased before the object
// dies, so owned_ is consistent while its destructor runs.
bool TComponent::FreeComponent(TComponent* c) {
    auto it = std::find_if(owned_.begin(), owned_.end(), [c](const auto& p) { return p.get() == c; });
    if (it == owned_.end()) return false;
    std::unique_ptr<TComponent> dying = std::move(*it);
    owned_.erase(it);
    dying.reset();
    return true;
}

// The link is recorded on both sides, so whichever component dies first can remove it.
// Registrations add up: each needs its own RemoveFreeNotification.
void TComponent::FreeNotification(TComponent* watcher) {
    if (!watcher || watcher == this) return;
    watchers_.push_back(watcher);
    watcher->watched_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* watcher) {
    if (!watcher) return;
    EraseOne(watchers_, watcher);
    EraseOne(watcher->watched_, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::InsertComponent(TComponent* c) {
    components_.push_back(c);
}
void TComponent::RemoveComponent(TComponent* c) {
    EraseOne(components_, c);
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {
    // FontChanged is virtual, so in a TWinControl a font change also reaches the children that
    // follow the parent's font.
    font_.OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
    if (hostDockSite_) EraseOne(hostDockSite_->dockClients_, this);
    hostDockSite_ = nullptr;
    if (parent_) {
        // parent_ is cleared before RemoveControl, so nothing the parent calls can walk up from
        // the dying control. For a TWinControl, its own destructor has dropped the focus by now.
        TWinControl* p = parent_;
        parent_ = nullptr;
        p->RemoveControl(this);
    }
}

TForm* TControl::ParentForm() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
    return nullptr;
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    // The walk up from the new parent meets this control if it is that parent or one of its
    // ancestors. Either would close a loop, and walks such as ParentForm and Showing might never
    // end.
    for (const TControl* p = parent; p; p = p->parent_)
        if (p == this) rtl::Raise("a control cannot be its own parent");
    // Moving to another parent ends the docking without asking OnUnDock; ManualDock is the path
    // that asks.
    if (hostDockSite_ && hostDockSite_ != parent) {
        EraseOne(hostDockSite_->dockClients_, this);
        hostDockSite_ = nullptr;
    }
    if (parent_) {
        TWinControl* old = parent_;
        parent_ = nullptr;
        old->RemoveControl(this);
    }
    parent_ = parent;
    if (parent_) {
        if (parentFont_) {
            // While this flag is set, FontChanged leaves parentFont_ alone, so the control goes on
            // following its parent.
            settingParentFont_ = true;
            font_.Assign(parent_->Font());
            settingParentFont_ = false;
        }
        if (parentColor_) color_ = parent_->Color();
        parent_->InsertControl(this);
    }
    Changed("Parent");
}

void TControl::SetBounds(int left, int top, int width, int height) {
    ApplyBounds(left, top, width, height, false);
}
void TControl::PlaceBy(int left, int top, int width, int height) {
    ApplyBounds(left, top, width, height, true);
}

void TControl::ApplyBounds(int left, int top, int width, int height, bool fromLayout) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Unchanged bounds stop here, which also ends the chain when layout puts a control where it
    // already is.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    const int oldW = width_, oldH = height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed("Bounds");
    if (oldW != width_ || oldH != height_) {
        BoundsChanged(oldW, oldH);
        Resize();
    }
    // An aligned control that is moved or resized by code is put back into its strip: an alTop
    // control given a new height keeps the height, but gets its position and width from the parent
    // again. A running layout is not restarted.
    if (!fromLayout && parent_ && align_ != alNone && !parent_->aligning_) parent_->Realign();
    if (!fromLayout && parent_) parent_->ChildBoundsChanged(this);
}

void TControl::BoundsChanged(int, int) {}

void TControl::SetAlign(TAlign v) {
    if (v == align_) return;
    align_ = v;
    Changed("Align");
    RequestAlign();
}

void TControl::RequestAlign() {
    if (parent_) parent_->Realign();
}

// A control shows only if it and all its parents are visible, so this can be false while Visible()
// is true.
bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

bool TControl::EnabledChain() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

void TControl::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    if (!v) {
        // The focus must not stay on a control that is hidden, nor on one inside it.
        if (auto* w = dynamic_cast<TWinControl*>(this); w && Screen) Screen->ForgetFocusWithin(w);
    }
    Changed("Visible");
    VisibleChanged();
    // AlignControls skips hidden controls, so the siblings take over the room or give it back.
    if (parent_) parent_->Realign();
}

void TControl::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    if (!v) {
        if (auto* w = dynamic_cast<TWinControl*>(this); w && Screen) Screen->ForgetFocusWithin(w);
    }
    Changed("Enabled");
    EnabledChanged();
}

void TControl::SetText(std::string v) {
    if (v == text_) return;
    text_ = std::move(v);
    Changed("Caption");
}

void TControl::FontChanged() {
    // A font set on the control itself ends the following of the parent's font.
    if (!settingParentFont_) parentFont_ = false;
    Changed("Font");
}

void TControl::SetParentFont(bool v) {
    // Turning this off keeps the current font; turning it on copies the parent's at once.
    parentFont_ = v;
    if (v && parent_) {
        settingParentFont_ = true;
        font_.Assign(parent_->Font());
        settingParentFont_ = false;
    }
}

void TControl::SetColor(TColor v) {
    // Done before the comparison: setting even the same colour explicitly stops the control from
    // following its parent.
    parentColor_ = false;
    if (v == color_) return;
    color_ = v;
    Changed("Color");
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        for (int i = 0; i < w->ControlCount(); ++i) {
            TControl* c = w->Controls(i);
            if (c->parentColor_) {
                c->SetColor(v);
                // SetColor has just cleared the child's flag, so it is set again; otherwise the
                // child would follow only one change.
                c->parentColor_ = true;
            }
        }
    }
}

void TControl::SetParentColor(bool v) {
    if (v && parent_) SetColor(parent_->Color());
    // Must come after SetColor, which clears the flag.
    parentColor_ = v;
}

void TControl::SetHint(std::string v) {
    if (v == hint_) return;
    hint_ = std::move(v);
    Changed("Hint");
}

void TControl::SetCursor(TCursor v) {
    if (v == cursor_) return;
    cursor_ = v;
    Changed("Cursor");
}

void TControl::SetPopupMenu(TPopupMenuBase* menu) {
    if (menu == popupMenu_) return;
    // Watching the menu lets Notification clear popupMenu_ when the menu is destroyed first; the
    // old menu is released to keep registrations balanced.
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = menu;
    if (popupMenu_) popupMenu_->FreeNotification(this);
    Changed("PopupMenu");
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

bool TControl::ManualDock(TWinControl* site) {
    if (site && site == hostDockSite_ && site == parent_) return true;
    if (hostDockSite_) {
        bool allow = true;
        // The present site may refuse through allow, and then nothing has changed yet. A control
        // that is not docked skips the question.
        hostDockSite_->OnUnDock(hostDockSite_, this, site, allow);
        if (!allow) return false;
        EraseOne(hostDockSite_->dockClients_, this);
        hostDockSite_ = nullptr;
    }
    SetParent(site);
    if (site) {
        // Set only after SetParent, and before OnDockDrop, so the handler finds the control
        // already docked.
        hostDockSite_ = site;
        site->dockClients_.push_back(this);
        site->OnDockDrop(site, this);
    }
    Changed("Dock");
    return true;
}

void TControl::BringToFront() {
    if (!parent_) return;
    auto& v = parent_->controls_;
    EraseOne(v, this);
    v.push_back(this);
    parent_->Changed("Controls");
    // The order in controls_ also breaks ties in AlignControls, so the layout may change.
    parent_->Realign();
}

void TControl::SendToBack() {
    if (!parent_) return;
    auto& v = parent_->controls_;
    EraseOne(v, this);
    v.insert(v.begin(), this);
    parent_->Changed("Controls");
    parent_->Realign();
}

TCanvas& TControl::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TRecordingCanvas>();
    return *canvas_;
}

void TControl::Repaint() {
    Invalidate();
    Canvas().Font = font_;
    Paint();
}

void TControl::PaintTo(TCanvas& canvas) {
    // The control's own canvas is set aside and put back after Paint, so its recording is not
    // mixed with this pass.
    std::unique_ptr<TCanvas> own = std::move(canvas_);
    // Borrow the renderer's canvas for this pass: wrap it so that Canvas() answers it.
    class TForward : public TCanvas {
    public:
        explicit TForward(TCanvas& to) : to_(to) { Font = to.Font; }
        void FillRect(const TRect& r) override { Sync(), to_.FillRect(r); }
        void FrameRect(const TRect& r) override { Sync(), to_.FrameRect(r); }
        void Rectangle(const TRect& r) override { Sync(), to_.Rectangle(r); }
        void Polygon(std::span<const TPoint> p) override { Sync(), to_.Polygon(p); }
        void Polyline(std::span<const TPoint> p) override { Sync(), to_.Polyline(p); }
        void MoveTo(int x, int y) override { to_.MoveTo(x, y); }
        void LineTo(int x, int y) override { Sync(), to_.LineTo(x, y); }
        void SetPixel(int x, int y, TColor c) override { to_.SetPixel(x, y, c); }
        TColor GetPixel(int x, int y) const override { return to_.GetPixel(x, y); }
        void TextOut(int x, int y, std::string_view t) override { Sync(), to_.TextOut(x, y, t); }
        void TextRect(const TRect& r, int x, int y, std::string_view t) override {
            Sync(), to_.TextRect(r, x, y, t);
        }
        void InvertRect(const TRect& r) override { to_.InvertRect(r); }
        TPoint TextExtent(std::string_view t) const override {
            // Measuring needs only the font, so brush and pen are not copied here.
            to_.Font = Font;
            return to_.TextExtent(t);
        }

    private:
        // Paint sets Font, Brush and Pen on the wrapper, so they are copied to the real canvas
        // before each call that draws with them.
        void Sync() {
            to_.Font = Font;
            to_.Brush = Brush;
            to_.Pen = Pen;
        }
        TCanvas& to_;
    };
    canvas_ = std::make_unique<TForward>(canvas);
    canvas_->Font = font_;
    Paint();
    canvas_ = std::move(own);
}

void TControl::Click() {
    OnClick(this);
}
void TControl::DblClick() {
    OnDblClick(this);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
    OnMouseMove(this, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    OnMouseUp(this, button, shift, x, y);
}

void TControl::ContextPopup(int x, int y) {
    if (!popupMenu_) return;
    // Set before Popup, so the menu already knows which control it opens for.
    popupMenu_->SetPopupComponent(this);
    popupMenu_->Popup(x, y);
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // Must run here and not be left to ~TComponent: owned child controls call RemoveControl as
    // they die, and controls_ no longer exists once this destructor has finished.
    DestroyComponents();
    if (Screen) Screen->ForgetFocusWithin(this);
    for (TControl* c : std::vector<TControl*>(controls_)) {
        if (auto* f = ParentForm()) f->ForgetControl(c);
        // Children left here belong to another owner or to none; they live on without a parent.
        c->parent_ = nullptr;
        if (c->hostDockSite_ == this) c->hostDockSite_ = nullptr;
    }
    controls_.clear();
    dockClients_.clear();
}

TControl* TWinControl::Controls(int i) const {
    if (i < 0 || i >= ControlCount()) return nullptr;
    return controls_[static_cast<std::size_t>(i)];
}

bool TWinControl::ContainsControl(const TControl* c) const {
    for (; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

TControl* TWinControl::DockClients(int i) const {
    if (i < 0 || i >= DockClientCount()) return nullptr;
    return dockClients_[static_cast<std::size_t>(i)];
}

TRect TWinControl::ClientRect() const {
    const int b = borderWidth_;
    // A border wider than the control gives an empty rectangle, not an inverted one: width 10 with
    // border 8 gives left 8 and right 8.
    return Rect(b, b, std::max(b, Width() - b), std::max(b, Height() - b));
}

void TWinControl::SetBorderWidth(int v) {
    v = std::max(v, 0);
    if (v == borderWidth_) return;
    borderWidth_ = v;
    Changed("BorderWidth");
    Realign();
}

void TWinControl::InsertControl(TControl* c) {
    controls_.push_back(c);
    Changed("Controls");
    ControlsChanged();
    Realign();
}

void TWinControl::RemoveControl(TControl* c) {
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        if (Screen) Screen->ForgetFocusWithin(w);
    }
    // The form is told while the control is still in controls_ and this parent can still reach the
    // form.
    if (auto* f = ParentForm()) f->ForgetControl(c);
    EraseOne(controls_, c);
    if (Destroying()) return;
    Changed("Controls");
    ControlsChanged();
    Realign();
}

void TWinControl::EnableAlign() {
    if (alignLock_ > 0) --alignLock_;
    // Several requests made under the lock end in one layout, when the last lock is released.
    if (alignLock_ == 0 && alignPending_) Realign();
}

void TWinControl::Realign() {
    if (alignLock_ > 0) {
        alignPending_ = true;
        return;
    }
    // Placing a child can run its Resize, which may ask for another layout; that request is
    // dropped while aligning_ is set.
    if (aligning_ || Destroying()) return;
    alignPending_ = false;
    aligning_ = true;
    TRect r = ClientRect();
    AlignControls(r);
    aligning_ = false;
}

// Each strip is cut from r, and the next control gets what is left. In a client area of 200 by
// 100, an alTop control of height 20 and an alLeft one of width 50 leave alClient 150 by 80 at
// (50, 20).
void TWinControl::AlignControls(TRect& r) {
    // For each alignment, order the controls as the toolkit does: a control goes before the first
    // one already listed that it precedes by position (ties keep child order for top and left, put
    // the later child first for bottom and right).
    auto before = [](TAlign a, const TControl* c1, const TControl* c2) {
        switch (a) {
        case alTop:
            return c1->Top() < c2->Top();
        case alBottom:
            // With A and B added in that order and both ending at 100, B is listed first and takes
            // the bottom edge; A goes above it.
            return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
        case alLeft:
            return c1->Left() < c2->Left();
        case alRight:
            return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
        default:
            return false;
        }
    };
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> list;
        for (TControl* c : controls_) {
            if (c->Align() != a || !c->Visible()) continue;
            auto pos = list.begin();
            while (pos != list.end() && !before(a, c, *pos))
                ++pos;
            list.insert(pos, c);
        }
        for (TControl* c : list) {
            // Strips may use up more than the client area; the rest then counts as 0.
            const int w = std::max(r.Width(), 0), h = std::max(r.Height(), 0);
            switch (a) {
            case alTop:
                c->PlaceBy(r.Left, r.Top, w, c->Height());
                r.Top += c->Height();
                break;
            case alBottom:
                c->PlaceBy(r.Left, r.Bottom - c->Height(), w, c->Height());
                r.Bottom -= c->Height();
                break;
            case alLeft:
                c->PlaceBy(r.Left, r.Top, c->Width(), h);
                r.Left += c->Width();
                break;
            case alRight:
                c->PlaceBy(r.Right - c->Width(), r.Top, c->Width(), h);
                r.Right -= c->Width();
                break;
            case alClient:
                // r is not reduced here, so several alClient controls share the same rectangle.
                c->PlaceBy(r.Left, r.Top, w, h);
                break;
            default:
                break;
            }
        }
    }
}

// Shifts or stretches unaligned children by the parent's change in size. If the parent grows by
// 50, a child at left 10 with width 80 moves to left 60 with akRight alone, or widens to 130 with
// akLeft and akRight.
void TWinControl::ApplyAnchors(int dw, int dh) {
    if (dw == 0 && dh == 0) return;
    for (TControl* c : controls_) {
        if (c->Align() != alNone) continue;
        const TAnchors a = c->Anchors();
        int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
        if (a & akRight) {
            if (a & akLeft)
                w += dw;
            else
                l += dw;
        }
        if (a & akBottom) {
            if (a & akTop)
                h += dh;
            else
                t += dh;
        }
        c->PlaceBy(l, t, w, h);
    }
}

void TWinControl::BoundsChanged(int oldWidth, int oldHeight) {
    ApplyAnchors(Width() - oldWidth, Height() - oldHeight);
    Realign();
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl* c : controls_) {
        if (!c->parentFont_) continue;
        // Keeps parentFont_ set in the child during the copy, as in SetParent.
        c->settingParentFont_ = true;
        c->font_.Assign(Font());
        c->settingParentFont_ = false;
    }
}

bool TWinControl::SetFocus() {
    if (!CanFocus()) return false;
    if (Focused()) return true;
    TWinControl* old = Screen->ActiveControl();
    // The controls left: old and its parents below the first one that also holds this control.
    std::vector<TWinControl*> left;
    TWinControl* common = nullptr;
    for (TWinControl* c = old; c; c = c->Parent()) {
        // A control contains itself, so moving the focus from a child to its parent makes that
        // parent the common one: the child exits and nothing is entered.
        if (c->ContainsControl(this)) {
            common = c;
            break;
        }
        left.push_back(c);
    }
    std::vector<TWinControl*> entered;
    // Inserting at the front lists the outermost parent first. From an edit in panel A to one in
    // panel B of the same form, the order is: exit edit, exit A, switch focus, enter B, enter
    // edit.
    for (TWinControl* c = this; c && c != common; c = c->Parent())
        entered.insert(entered.begin(), c);
    for (TWinControl* c : left)
        if (!dynamic_cast<TForm*>(c)) c->DoExit();
    Screen->SetFocusedControl(this);
    for (TWinControl* c : entered)
        if (!dynamic_cast<TForm*>(c)) c->DoEnter();
    return true;
}

bool TWinControl::Focused() const {
    return Screen && Screen->ActiveControl() == this;
}

void TWinControl::KeyDown(TKey& key, TShiftState shift) {
    OnKeyDown(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
    OnKeyPress(this, key);
}

// ---------------------------------------------------------------------------------------------
// TPopupMenuBase

void TPopupMenuBase::SetPopupComponent(TComponent* c) {
    if (c == popupComponent_) return;
    // Keeps one registration for the current component, so Notification can clear the pointer if
    // that component dies before the menu.
    if (popupComponent_) popupComponent_->RemoveFreeNotification(this);
    popupComponent_ = c;
    if (popupComponent_) popupComponent_->FreeNotification(this);
}

void TPopupMenuBase::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == popupComponent_) popupComponent_ = nullptr;
}

} // namespace vcl
