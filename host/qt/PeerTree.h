#pragma once
// Qt peers of the widget model. A TPeerTree shows one model control (usually a form) with
// everything below it: every model control gets a peer that owns a Qt widget. Model changes
// reach the peers through the controls' change hooks and are pushed into the widgets; the
// user's input on a widget goes back into the model as the same calls a test would make
// (Click, UserEdit, SelectTab, ...). Geometry is the model's own: each widget takes its model
// control's bounds, in its parent's coordinates.
//
// The tree sets the change hook of every component it shows and clears it when the peer goes;
// a model component freed while shown takes its peer with it. The tree must be destroyed on the
// user-interface thread, before the QApplication.
#include "vcl/Controls.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class QMenu;

namespace qtui {

class TPeerTree;

class TControlPeer {
public:
    TControlPeer(TPeerTree& tree, vcl::TControl& model);
    virtual ~TControlPeer();
    TControlPeer(const TControlPeer&) = delete;
    TControlPeer& operator=(const TControlPeer&) = delete;

    vcl::TControl* Model() const { return model_; }
    QWidget* Widget() const { return widget_; }
    TPeerTree& Tree() const { return tree_; }

    // What the model reported through its change hook.
    virtual void Changed(std::string_view what);
    // Pushes every shown property into the widget.
    virtual void SyncAll();
    // Creates peers for new model children, drops those of children gone, restacks.
    void SyncChildren();
    // Whether a click of the mouse on the widget is the model's Click (painted controls);
    // buttons and boxes click through their own Qt signal instead.
    virtual bool ClickOnRelease() const { return false; }
    // The model control is being freed: the peer must not touch it any more.
    void ModelGone() { model_ = nullptr; }

protected:
    // Takes the peer's widget (parented by the caller) and installs the input filter.
    void Attach(QWidget* widget);
    virtual void SyncBounds();
    virtual void SyncText() {}
    virtual void SyncLook();
    // True while the peer writes into its widget: widget signals are then not the user's.
    bool syncing_ = false;

private:
    TPeerTree& tree_;
    vcl::TControl* model_;
    QPointer<QWidget> widget_;
    std::vector<vcl::TControl*> children_;
};

class TPeerTree {
public:
    // Shows `root` inside `host` (the root's widget is a child of host at 0,0).
    TPeerTree(vcl::TControl& root, QWidget* host);
    ~TPeerTree();
    TPeerTree(const TPeerTree&) = delete;
    TPeerTree& operator=(const TPeerTree&) = delete;

    TControlPeer* RootPeer() const { return PeerOf(root_); }
    vcl::TControl* RootModel() const { return root_; }
    TControlPeer* PeerOf(const vcl::TComponent* model) const;
    QWidget* WidgetOf(const vcl::TComponent* model) const;
    // The Qt widget a model control is shown by, found by the control's Name below the root.
    QWidget* WidgetByName(std::string_view name) const;

    // Peers of children (used by container peers).
    TControlPeer* CreatePeer(vcl::TControl& model, QWidget* parent);
    void DestroyPeer(const vcl::TComponent* model);

    // Routes a component's change hook to `onChange` until Unhook or until it is freed.
    void Hook(vcl::TComponent* c, std::function<void(std::string_view)> onChange);
    void Unhook(vcl::TComponent* c);
    // True while c is hooked here, so still alive.
    bool Alive(const vcl::TComponent* c) const { return c && hooks_.count(c) > 0; }

    // Popup menus: hooked so that their Popup shows a Qt menu.
    void WatchPopup(vcl::TPopupMenuBase* menu);
    // Fills a Qt menu with the items below a model item (tbx::TTBCustomItem), rebuilt each
    // time it opens.
    void FillMenu(QMenu& menu, vcl::TComponent* item);
    // The last Qt menu shown for a popup menu (nullptr before).
    QMenu* LastPopup() const { return popup_.get(); }

    // Every input forwarded to the model ends here (the form view checks for a modal end).
    std::function<void()> AfterInput;
    void InputDone() {
        if (AfterInput) AfterInput();
    }
    // The root model's size was changed by code (the form view resizes its window).
    std::function<void()> RootResized;

private:
    friend class TControlPeer;
    class TWatch;
    class TInputFilter;
    void Freed(vcl::TComponent* c);
    void ShowPopup(vcl::TComponent* menu);

    vcl::TControl* root_;
    std::unique_ptr<TWatch> watch_;
    std::unique_ptr<TInputFilter> filter_;
    std::unordered_map<const vcl::TComponent*, std::unique_ptr<TControlPeer>> peers_;
    std::unordered_map<const vcl::TComponent*, std::function<void(std::string_view)>> hooks_;
    std::unique_ptr<QMenu> popup_;
    bool destroying_ = false;
};

// Makes the peer that shows a model control (the most specific one for its class).
std::unique_ptr<TControlPeer> MakePeer(TPeerTree& tree, vcl::TControl& model, QWidget* parent);

} // namespace qtui
