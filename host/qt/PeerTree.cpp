/*
 * Mirrors a tree of model controls as Qt widgets and carries changes both ways. CreatePeer
 * registers a peer and runs its SyncAll, which goes on to the children, so one call for the root
 * builds the whole tree. Model changes arrive through the function given to Hook and reach the
 * peer's Changed; widget events pass one shared filter and become model calls. Peers and hooks are
 * keyed by component pointer, and TWatch has both dropped when a component is freed. Popup menus
 * are hooked too, and a QMenu is built for each showing.
 */
#include "qt/PeerTree.h"

#include "qt/ImageIcons.h"
#include "qt/QtConvert.h"
#include "rtl/Utf8.h"
#include "tbx/TBX.h"
#include "vcl/Forms.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace qtui {

// ---------------------------------------------------------------------------------------------
// The tree's helpers

// Told by the model when a shown component is freed.
class TPeerTree::TWatch : public vcl::TComponent {
public:
    explicit TWatch(TPeerTree& tree) : tree_(tree) {}
    void Notification(vcl::TComponent* c, vcl::TOperation op) override {
        if (op == vcl::TOperation::opRemove) tree_.Freed(c);
    }

private:
    TPeerTree& tree_;
};

// Mouse, context-menu and focus input of every peer widget, delivered to its model control.
class TPeerTree::TInputFilter : public QObject {
public:
    explicit TInputFilter(TPeerTree& tree) : tree_(tree) {}
    // The map holds plain pointers: Attach enters a widget and ~TControlPeer takes it out again,
    // so an entry must not outlive its peer.
    void Add(QWidget* w, TControlPeer* peer) { peers_[w] = peer; }
    void Remove(QWidget* w) { peers_.erase(w); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto it = peers_.find(watched);
        if (it == peers_.end()) return false;
        TControlPeer* peer = it->second;
        vcl::TControl* model = peer->Model();
        if (!model) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return Mouse(*peer, *model, static_cast<QMouseEvent&>(*event));
        case QEvent::ContextMenu: {
            vcl::TPopupMenuBase* menu = model->PopupMenu();
            if (!menu) return false;
            // ShowPopup runs on the menu's "Popup" change, so the hook has to be in place before
            // the model is asked to pop up.
            tree_.WatchPopup(menu);
            const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
            model->ContextPopup(at.x(), at.y());
            tree_.InputDone();
            return true;
        }
        case QEvent::FocusIn:
            // The Focused test keeps a focus change that began in the model from being sent back
            // to it.
            if (auto* win = dynamic_cast<vcl::TWinControl*>(model);
                win && !win->Focused() && win->CanFocus()) {
                win->SetFocus();
                tree_.InputDone();
            }
            return false;
        default:
            break;
        }
        return false;
    }

private:
    static vcl::TMouseButton Button(Qt::MouseButton b) {
        if (b == Qt::RightButton) return vcl::mbRight;
        if (b == Qt::MiddleButton) return vcl::mbMiddle;
        return vcl::mbLeft;
    }
    static vcl::TShiftState Shift(const QMouseEvent& e) {
        vcl::TShiftState s = ToShiftState(e.modifiers());
        // Qt leaves the released button out of buttons(), so releasing the left button alone gives
        // no ssLeft, though button() still names it.
        if (e.buttons() & Qt::LeftButton) s |= vcl::ssLeft;
        if (e.buttons() & Qt::RightButton) s |= vcl::ssRight;
        if (e.buttons() & Qt::MiddleButton) s |= vcl::ssMiddle;
        return s;
    }
    bool Mouse(TControlPeer& peer, vcl::TControl& model, const QMouseEvent& e) {
        const QPoint p = e.position().toPoint();
        QPointer<QWidget> widget = peer.Widget();
        switch (e.type()) {
        case QEvent::MouseButtonPress:
            model.MouseDown(Button(e.button()), Shift(e), p.x(), p.y());
            break;
        case QEvent::MouseButtonDblClick:
            // Qt sends this event in place of the second press, so the model gets its MouseDown
            // here, marked ssDouble, before DblClick.
            model.MouseDown(Button(e.button()), Shift(e) | vcl::ssDouble, p.x(), p.y());
            if (widget && peer.Model() && e.button() == Qt::LeftButton) model.DblClick();
            break;
        case QEvent::MouseButtonRelease: {
            // Decided before MouseUp, whose handlers may resize the widget. A release outside the
            // widget makes no click.
            const bool click =
                peer.ClickOnRelease() && e.button() == Qt::LeftButton && widget && widget->rect().contains(p);
            model.MouseUp(Button(e.button()), Shift(e), p.x(), p.y());
            if (click && widget && peer.Model()) model.Click();
            break;
        }
        default:
            model.MouseMove(Shift(e), p.x(), p.y());
            // Moves leave here and so do not run InputDone. Every path returns false, which lets
            // the Qt widget handle the mouse event as well.
            return false;
        }
        tree_.InputDone();
        return false;
    }

    TPeerTree& tree_;
    std::unordered_map<QObject*, TControlPeer*> peers_;
};

// ---------------------------------------------------------------------------------------------
// TControlPeer

TControlPeer::TControlPeer(TPeerTree& tree, vcl::TControl& model) : tree_(tree), model_(&model) {}

// Children go first, while this widget, their Qt parent, still exists. A model that was freed is
// no longer held at this point, so only a living one is unhooked.
TControlPeer::~TControlPeer() {
    for (vcl::TControl* child : children_)
        tree_.DestroyPeer(child);
    children_.clear();
    if (model_) tree_.Unhook(model_);
    if (widget_) {
        tree_.filter_->Remove(widget_);
        // When the whole tree goes, widgets are deleted at once and do not wait for the event
        // loop.
        if (tree_.destroying_) {
            delete widget_.data();
        } else {
            // The widget may be the receiver of the event being delivered.
            widget_->hide();
            widget_->deleteLater();
        }
    }
}

// Joins widget and model in both directions: events go through the filter, changes through the
// hook to Changed. It copies no values; SyncAll does that once the peer is registered.
void TControlPeer::Attach(QWidget* widget) {
    widget_ = widget;
    widget->installEventFilter(tree_.filter_.get());
    tree_.filter_->Add(widget, this);
    tree_.Hook(model_, [this](std::string_view what) { Changed(what); });
    if (model_->PopupMenu()) tree_.WatchPopup(model_->PopupMenu());
}

void TControlPeer::SyncBounds() {
    if (!widget_ || !model_) return;
    // The root's widget always sits at the host's origin, whatever Left and Top say; RootResized
    // lets the host follow the new size.
    if (model_ == tree_.RootModel()) {
        widget_->setGeometry(0, 0, model_->Width(), model_->Height());
        if (tree_.RootResized) tree_.RootResized();
        return;
    }
    widget_->setGeometry(model_->Left(), model_->Top(), model_->Width(), model_->Height());
}

void TControlPeer::SyncLook() {
    if (!widget_ || !model_) return;
    // The root's Visible is not applied to its widget here.
    if (model_ != tree_.RootModel()) widget_->setVisible(model_->Visible());
    widget_->setEnabled(model_->Enabled());
    widget_->setFont(ToQFont(model_->Font()));
    widget_->setToolTip(ToQString(model_->Hint()));
    if (model_->Cursor() == vcl::crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(ToCursorShape(model_->Cursor()));
}

// syncing_ marks values that come from the model, so that widget signals they cause can be
// ignored. The children follow after it is cleared; creating their peers runs their own SyncAll,
// depth first.
void TControlPeer::SyncAll() {
    syncing_ = true;
    SyncBounds();
    SyncLook();
    SyncText();
    syncing_ = false;
    SyncChildren();
}

// Names not listed here are ignored, so a derived peer handles its own names and then calls this
// for the common ones.
void TControlPeer::Changed(std::string_view what) {
    if (!widget_ || !model_) return;
    if (what == "Controls") {
        SyncChildren();
        return;
    }
    syncing_ = true;
    if (what == "Bounds")
        SyncBounds();
    else if (what == "Caption")
        SyncText();
    else if (what == "Paint")
        widget_->update();
    else if (what == "PopupMenu") {
        if (model_->PopupMenu()) tree_.WatchPopup(model_->PopupMenu());
    } else if (what == "Visible" || what == "Enabled" || what == "Font" || what == "Color" ||
               what == "Hint" || what == "Cursor")
        SyncLook();
    syncing_ = false;
}

// Brings the child peers in line with the model's list. Going from {a, b} to {b, c} destroys a's
// peer, creates c's and leaves b's as it is.
void TControlPeer::SyncChildren() {
    auto* win = dynamic_cast<vcl::TWinControl*>(model_);
    if (!win || !widget_) return;
    std::vector<vcl::TControl*> now;
    now.reserve(static_cast<std::size_t>(win->ControlCount()));
    for (int i = 0; i < win->ControlCount(); ++i)
        now.push_back(win->Controls(i));
    // An old pointer may belong to a control already freed, so it is only compared and looked up,
    // not dereferenced.
    for (vcl::TControl* old : children_)
        if (std::find(now.begin(), now.end(), old) == now.end()) tree_.DestroyPeer(old);
    children_ = now;
    for (vcl::TControl* c : now)
        if (!tree_.PeerOf(c)) tree_.CreatePeer(*c, widget_);
    // Raising in list order leaves the last control on top.
    for (vcl::TControl* c : now)
        if (QWidget* w = tree_.WidgetOf(c)) w->raise();
}

// ---------------------------------------------------------------------------------------------
// TPeerTree

TPeerTree::TPeerTree(vcl::TControl& root, QWidget* host)
    : root_(&root), watch_(std::make_unique<TWatch>(*this)), filter_(std::make_unique<TInputFilter>(*this)) {
    // Needs watch_ and filter_ to exist, because Attach uses both.
    CreatePeer(root, host);
    // Menus owned by the root are watched even when no control has them as its PopupMenu, so they
    // can also be opened from the model's code.
    for (int i = 0; i < root.ComponentCount(); ++i)
        if (auto* menu = dynamic_cast<vcl::TPopupMenuBase*>(root.Components(i))) WatchPopup(menu);
}

TPeerTree::~TPeerTree() {
    // Set before any peer goes, since ~TControlPeer reads it. The open menu is dropped first
    // because its actions refer to this tree and to model items.
    destroying_ = true;
    popup_.reset();
    DestroyPeer(root_);
    peers_.clear();
    // What is left are hooks without a peer, such as menus and their items; removing them stops
    // the models from calling a tree that is gone. Unhook erases the entry, so the loop starts
    // from begin() each time.
    while (!hooks_.empty())
        Unhook(const_cast<vcl::TComponent*>(hooks_.begin()->first));
}

TControlPeer* TPeerTree::PeerOf(const vcl::TComponent* model) const {
    auto it = peers_.find(model);
    return it == peers_.end() ? nullptr : it->second.get();
}

QWidget* TPeerTree::WidgetOf(const vcl::TComponent* model) const {
    TControlPeer* peer = PeerOf(model);
    return peer ? peer->Widget() : nullptr;
}

QWidget* TPeerTree::WidgetByName(std::string_view name) const {
    for (const auto& [model, peer] : peers_)
        if (peer->Model() && rtl::SameTextAscii(peer->Model()->Name, name)) return peer->Widget();
    return nullptr;
}

TControlPeer* TPeerTree::CreatePeer(vcl::TControl& model, QWidget* parent) {
    if (TControlPeer* existing = PeerOf(&model)) return existing;
    std::unique_ptr<TControlPeer> peer = MakePeer(*this, model, parent);
    TControlPeer* raw = peer.get();
    // Registered before SyncAll, because syncing looks peers up in the tree. The map owns the
    // peer; callers get a borrowed pointer.
    peers_[&model] = std::move(peer);
    raw->SyncAll();
    return raw;
}

void TPeerTree::DestroyPeer(const vcl::TComponent* model) {
    auto it = peers_.find(model);
    if (it == peers_.end()) return;
    // The peer leaves the map before its destructor runs, as that destructor calls DestroyPeer for
    // the children and changes the same map.
    std::unique_ptr<TControlPeer> peer = std::move(it->second);
    peers_.erase(it);
    peer.reset();
}

void TPeerTree::Hook(vcl::TComponent* c, std::function<void(std::string_view)> onChange) {
    if (!c) return;
    // try_emplace leaves onChange unmoved when the component is already hooked, so it can still
    // replace the handler below. A null onChange keeps the present handler and only makes sure the
    // component is watched.
    auto [it, fresh] = hooks_.try_emplace(c, std::move(onChange));
    if (!fresh) {
        if (onChange) it->second = std::move(onChange);
        return;
    }
    c->FreeNotification(watch_.get());
    c->SetChangeHook([this](vcl::TComponent& sender, std::string_view what) {
        auto found = hooks_.find(&sender);
        if (found == hooks_.end() || !found->second) return;
        auto call = found->second; // the call may unhook
        call(what);
    });
}

void TPeerTree::Unhook(vcl::TComponent* c) {
    auto it = hooks_.find(c);
    if (it == hooks_.end()) return;
    hooks_.erase(it);
    c->SetChangeHook(nullptr);
    c->RemoveFreeNotification(watch_.get());
}

// Unlike Unhook, this makes no call on the component, which is being freed. ModelGone must precede
// DestroyPeer, or the peer's destructor would unhook the dying model.
void TPeerTree::Freed(vcl::TComponent* c) {
    hooks_.erase(c);
    if (TControlPeer* peer = PeerOf(c)) {
        peer->ModelGone();
        DestroyPeer(c);
    }
}

void TPeerTree::WatchPopup(vcl::TPopupMenuBase* menu) {
    // A menu already watched keeps its handler, so this may be called again for each context-menu
    // event.
    if (!menu || Alive(menu)) return;
    Hook(menu, [this, menu](std::string_view what) {
        if (what == "Popup") ShowPopup(menu);
    });
}

void TPeerTree::ShowPopup(vcl::TComponent* menu) {
    auto* tbxMenu = dynamic_cast<tbx::TTBXPopupMenu*>(menu);
    if (!tbxMenu) return;
    // popup() returns at once, so the member has to keep the QMenu alive while it is open; the
    // next showing replaces it.
    popup_ = std::make_unique<QMenu>();
    FillMenu(*popup_, &tbxMenu->Items());
    popup_->popup(QCursor::pos());
}

void TPeerTree::FillMenu(QMenu& menu, vcl::TComponent* parentItem) {
    auto* parent = dynamic_cast<tbx::TTBCustomItem*>(parentItem);
    menu.clear();
    if (!parent) return;
    for (int i = 0; i < parent->Count(); ++i) {
        tbx::TTBCustomItem* item = parent->Items(i);
        if (!item || !item->Visible()) continue;
        Hook(item, nullptr); // known alive while hooked
        if (dynamic_cast<tbx::TTBXSeparatorItem*>(item)) {
            menu.addSeparator();
            continue;
        }
        const QString caption = ToQString(item->Caption());
        if (dynamic_cast<tbx::TTBXSubmenuItem*>(item) || item->Count() > 0) {
            QMenu* sub = menu.addMenu(ItemIcon(*item), caption);
            sub->setEnabled(item->Enabled());
            // A submenu is filled each time it opens, after DoPopup has let the model change its
            // items. That call may free the item itself, hence the second Alive test.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [this, item, sub] {
                if (!Alive(item)) return;
                item->DoPopup(false);
                if (Alive(item)) FillMenu(*sub, item);
            });
            continue;
        }
        QAction* action = menu.addAction(ItemIcon(*item), caption);
        action->setEnabled(item->Enabled() && !dynamic_cast<tbx::TTBXLabelItem*>(item));
        // Qt shows a check mark only on a checkable action, so an item that is checked without
        // AutoCheck has to be made checkable too.
        action->setCheckable(item->AutoCheck() || item->Checked());
        action->setChecked(item->Checked());
        if (item->Bold()) {
            QFont f = action->font();
            f.setBold(true);
            action->setFont(f);
        }
        action->setToolTip(ToQString(item->Hint()));
        QObject::connect(action, &QAction::triggered, &menu, [this, item] {
            // The item can be freed while the menu is still open, so it is tested again at the
            // click.
            if (!Alive(item)) return;
            item->Click();
            InputDone();
        });
    }
}

} // namespace qtui
