#pragma once
// Components and controls of the headless widget model.
//
// Ownership: a component created with an owner is listed among the owner's components (found by
// FindComponent). Make<T>(owner, ...) also hands ownership to the owner, which frees it when it is
// freed itself (last made first) or on FreeComponent. A component owned elsewhere (a
// std::unique_ptr of the caller) is only listed, and unlists itself when freed.
//
// Every property change that a renderer must show calls the object's change hook with the name
// of what changed ("Bounds", "Visible", "Caption", "Font", "Controls", ...).
#include "rtl/Event.h"
#include "vcl/Graphics.h"
#include "vcl/Keyboard.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vcl {

class TWinControl;
class TForm;
class TPopupMenuBase;

enum class TOperation { opInsert, opRemove };

class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    std::string Name;
    int Tag = 0;

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const;
    // The listed component of that name (case-insensitive on ASCII letters); nullptr when none.
    TComponent* FindComponent(std::string_view name) const;
    template <typename T> T* Find(std::string_view name) const {
        return dynamic_cast<T*>(FindComponent(name));
    }

    // Takes ownership of a component listed here (made with this owner); refuses, with an
    // EPlatformError, a component of another owner.
    void Adopt(std::unique_ptr<TComponent> c);
    // Frees a component this one owns; false (nothing freed) for any other.
    bool FreeComponent(TComponent* c);
    bool Owns(const TComponent* c) const;
    // True while the destructor runs: handlers test it to skip work on a dying object.
    bool Destroying() const { return destroying_; }

    // Free notification: watcher->Notification(this, opRemove) runs when this component is freed.
    void FreeNotification(TComponent* watcher);
    void RemoveFreeNotification(TComponent* watcher);
    virtual void Notification(TComponent* component, TOperation operation);

    // Called by a layout once every property is set.
    virtual void Loaded() {}
    // Menus and action lists answer a shortcut by running the matching command.
    virtual bool HandleShortCut(TShortCut) { return false; }

    // Renderer hook: called after every visible change with the name of what changed.
    using TChangeHook = std::function<void(TComponent& sender, std::string_view what)>;
    void SetChangeHook(TChangeHook hook) { changeHook_ = std::move(hook); }

protected:
    void Changed(std::string_view what) {
        if (changeHook_ && !destroying_) changeHook_(*this, what);
    }
    // Frees the owned components (last made first) and unlists the others.
    void DestroyComponents();

private:
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<std::unique_ptr<TComponent>> owned_;
    std::vector<TComponent*> watchers_; // told when this one goes
    std::vector<TComponent*> watched_;  // this one is told when they go
    TChangeHook changeHook_;
    bool destroying_ = false;
};

// Makes a component owned by owner (which must not be null).
template <typename T, typename... A> T* Make(TComponent* owner, A&&... args) {
    static_assert(std::is_base_of_v<TComponent, T>);
    auto made = std::make_unique<T>(owner, std::forward<A>(args)...);
    T* raw = made.get();
    owner->Adopt(std::move(made));
    return raw;
}

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
using TAnchors = std::uint8_t;
constexpr TAnchors akLeft = 1;
constexpr TAnchors akTop = 2;
constexpr TAnchors akRight = 4;
constexpr TAnchors akBottom = 8;

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TNotifyEvent = rtl::TEvent<TComponent*>;
using TMouseEvent = rtl::TEvent<TComponent*, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = rtl::TEvent<TComponent*, TShiftState, int, int>;
using TKeyEvent = rtl::TEvent<TComponent*, TKey&, TShiftState>;
using TKeyPressEvent = rtl::TEvent<TComponent*, char&>;

// A visible element: position in its parent, alignment, visibility, caption, font and colour.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner = nullptr);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    TForm* ParentForm() const; // the nearest form up the parent chain (itself when a form)

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    virtual void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    virtual void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    // Negative sizes become 0. An aligned control is put back in place by its parent's layout.
    void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int v) { SetWidth(v + width_ - ClientWidth()); }
    void SetClientHeight(int v) { SetHeight(v + height_ - ClientHeight()); }

    TAlign Align() const { return align_; }
    virtual void SetAlign(TAlign v);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors v) { anchors_ = v; }
    // Asks the parent to lay its children out again.
    virtual void RequestAlign();

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible together with every parent (a form with no parent counts by its own Visible).
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v);
    // Enabled together with every parent.
    bool EnabledChain() const;

    // Caption and Text are the same text, as in the toolkit.
    const std::string& Caption() const { return text_; }
    void SetCaption(std::string v) { SetText(std::move(v)); }
    const std::string& Text() const { return text_; }
    virtual void SetText(std::string v);

    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    // ParentFont (default true): the control follows its parent's font until its own is changed.
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    TColor Color() const { return color_; }
    void SetColor(TColor v);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);

    const std::string& Hint() const { return hint_; }
    void SetHint(std::string v);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v) { showHint_ = v; }
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor v);
    TPopupMenuBase* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenuBase* menu);

    // Docking: a docked control sits in its dock site as a child; ManualDock(nullptr) un-docks it
    // (no parent, floating). The old site may refuse through OnUnDock; answers whether it moved.
    bool ManualDock(TWinControl* site);
    TWinControl* HostDockSite() const { return hostDockSite_; }

    // Z-order among the parent's children (also the order of the layout's ties).
    void BringToFront();
    void SendToBack();

    // Painting: Invalidate asks the renderer to repaint; Repaint paints at once on Canvas().
    void Invalidate() { Changed("Paint"); }
    void Repaint();
    virtual void Paint() {}
    // The canvas the control paints on: a recording canvas until a renderer installs its own.
    TCanvas& Canvas();
    void SetCanvas(std::unique_ptr<TCanvas> canvas) { canvas_ = std::move(canvas); }
    // Paints onto a given canvas (the renderer's paint pass).
    void PaintTo(TCanvas& canvas);

    // Input, as the renderer or a test delivers it.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // A right click: shows the popup menu with this control as its popup component.
    void ContextPopup(int x, int y);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnResize;

    void Notification(TComponent* component, TOperation operation) override;

protected:
    virtual void Resize() { OnResize(this); }
    virtual void FontChanged();
    virtual void BoundsChanged(int oldWidth, int oldHeight);
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    // Parent's layout places the control without asking it to realign again.
    void PlaceBy(int left, int top, int width, int height);
    friend class TWinControl;

private:
    void ApplyBounds(int left, int top, int width, int height, bool fromLayout);

    TWinControl* parent_ = nullptr;
    TWinControl* hostDockSite_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    TAnchors anchors_ = akLeft | akTop;
    bool visible_ = true;
    bool enabled_ = true;
    std::string text_;
    TFont font_;
    bool parentFont_ = true;
    bool settingParentFont_ = false;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    std::string hint_;
    bool showHint_ = false;
    TCursor cursor_ = crDefault;
    TPopupMenuBase* popupMenu_ = nullptr;
    std::unique_ptr<TCanvas> canvas_;
};

// A control without children of its own (labels, bevels, speed buttons, splitters).
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};

using TDockDropEvent = rtl::TEvent<TWinControl*, TControl*>;
using TUnDockEvent = rtl::TEvent<TWinControl*, TControl*, TWinControl*, bool&>;

// A control that holds children, can take the input focus and can be a dock site.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner = nullptr);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int i) const;
    bool ContainsControl(const TControl* c) const; // c is this or below it

    TRect ClientRect() const override;
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int v);

    // Layout in the toolkit's order: top, bottom, left, right, then client, each group ordered by
    // its current position; hidden controls take no room; alNone controls follow their anchors
    // when the client area changes size.
    void Realign();
    void DisableAlign() { ++alignLock_; }
    void EnableAlign();
    bool AlignDisabled() const { return alignLock_ > 0; }

    // Focus: one control of the process holds it (Screen's ActiveControl).
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v) { tabStop_ = v; }
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int v) { tabOrder_ = v; }
    bool CanFocus() const { return Showing() && EnabledChain(); }
    // Moves the focus here: OnExit of the controls left, OnEnter of the controls entered.
    // Answers false and changes nothing when the control is hidden or disabled.
    bool SetFocus();
    bool Focused() const;

    // Keys as delivered to the focused control; KeyDown fires OnKeyDown.
    virtual void KeyDown(TKey& key, TShiftState shift);
    virtual void KeyPress(char& key);
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    bool DockSite() const { return dockSite_; }
    void SetDockSite(bool v) { dockSite_ = v; }
    int DockClientCount() const { return static_cast<int>(dockClients_.size()); }
    TControl* DockClients(int i) const;
    TDockDropEvent OnDockDrop;
    TUnDockEvent OnUnDock;

    virtual void DoEnter() { OnEnter(this); }
    virtual void DoExit() { OnExit(this); }

protected:
    void BoundsChanged(int oldWidth, int oldHeight) override;
    void FontChanged() override;
    virtual void AlignControls(TRect& rect);
    // A child was added or removed, or a child's bounds were set by code (not by the layout).
    virtual void ControlsChanged() {}
    virtual void ChildBoundsChanged(TControl*) {}

private:
    friend class TControl;
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    void ApplyAnchors(int dw, int dh);

    std::vector<TControl*> controls_;
    std::vector<TControl*> dockClients_;
    int borderWidth_ = 0;
    int alignLock_ = 0;
    bool alignPending_ = false;
    bool aligning_ = false;
    bool tabStop_ = false;
    int tabOrder_ = 0;
    bool dockSite_ = false;
};

// Suspends a control's layout for a scope and lays it out at the end.
class TAlignLock {
public:
    explicit TAlignLock(TWinControl& c) : c_(c) { c_.DisableAlign(); }
    ~TAlignLock() { c_.EnableAlign(); }
    TAlignLock(const TAlignLock&) = delete;
    TAlignLock& operator=(const TAlignLock&) = delete;

private:
    TWinControl& c_;
};

// A windowed control that paints itself.
class TCustomControl : public TWinControl {
public:
    using TWinControl::TWinControl;
};

// What a control's PopupMenu points to; the menu package supplies the real menus.
class TPopupMenuBase : public TComponent {
public:
    using TComponent::TComponent;
    // The control the menu was last opened on.
    TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* c);
    // Opens the menu at screen point (x, y).
    virtual void Popup(int x, int y) = 0;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TComponent* popupComponent_ = nullptr;
};

} // namespace vcl
