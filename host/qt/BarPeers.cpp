// Peers of docks, toolbars (their items as tool buttons, submenus as Qt menus; hosted controls
// have peers of their own) and the status bar.
#include "qt/ImageIcons.h"
#include "qt/PeerKinds.h"
#include "qt/QtConvert.h"
#include "tbx/TBX.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <vector>

namespace qtui {

namespace {

// A bare widget whose only look of its own is the model's Color, put on again with each look sync.
class TDockPeer : public TControlPeer {
public:
    TDockPeer(TPeerTree& tree, tbx::TTBXDock& model, QWidget* parent) : TControlPeer(tree, model) {
        Attach(new QWidget(parent));
    }

protected:
    void SyncLook() override {
        TControlPeer::SyncLook();
        ApplyBackground(*Widget(), Model()->Color());
    }
};

// Keeps no link from an item to its button: a change of a hooked item, of the bar's bounds or of
// its font throws the buttons away and lays the bar out anew from the item tree.
class TToolbarPeer : public TControlPeer {
public:
    TToolbarPeer(TPeerTree& tree, tbx::TTBXToolbar& model, QWidget* parent)
        : TControlPeer(tree, model), bar_(&model) {
        auto* w = new TPaintedWidget(parent);
        w->OnPaint = [this](QPainter& p) {
            if (!Model() || !bar_->BorderVisible()) return;
            p.setPen(ToQColor(vcl::clBtnShadow));
            // The one-pixel pen also draws the right and bottom edges, so a bar 100 wide needs a
            // rectangle of 99 to cover pixels 0 to 99.
            p.drawRect(0, 0, bar_->Width() - 1, bar_->Height() - 1);
        };
        Attach(w);
        // The root's hook is set once and stays; it is kept first in hooked_, and Rebuild renews
        // only the hooks below it.
        Tree().Hook(&bar_->Items(), [this](std::string_view) { Rebuild(); });
        hooked_.push_back(&bar_->Items());
    }
    // The hooks capture this peer, so they must go with it; items destroyed earlier are passed
    // over.
    ~TToolbarPeer() override {
        for (vcl::TComponent* c : hooked_)
            if (Tree().Alive(c)) Tree().Unhook(c);
        hooked_.clear();
    }
    void Changed(std::string_view what) override {
        TControlPeer::Changed(what);
        if (Model() && (what == "Bounds" || what == "Font")) Rebuild();
    }

protected:
    void SyncText() override { Rebuild(); }

private:
    // Goes down through submenus as well, so a change deep in a menu also rebuilds the bar.
    void HookItems(tbx::TTBCustomItem& parent) {
        for (int i = 0; i < parent.Count(); ++i) {
            tbx::TTBCustomItem* item = parent.Items(i);
            Tree().Hook(item, [this](std::string_view) { Rebuild(); });
            hooked_.push_back(item);
            HookItems(*item);
        }
    }

    void Rebuild() {
        if (!Model() || !Widget()) return;
        for (vcl::TComponent* c : hooked_)
            if (c != &bar_->Items() && Tree().Alive(c)) Tree().Unhook(c);
        // Leaves just the root, then adds the items as they are now: new ones get followed and
        // removed ones are forgotten.
        hooked_.assign(1, &bar_->Items());
        HookItems(bar_->Items());
        for (QPointer<QWidget>& b : buttons_)
            if (b) {
                // deleteLater waits for the event loop, so until then the old button is hidden and
                // loses its name; a search by object name finds its successor.
                b->hide();
                b->setObjectName(QString());
                b->deleteLater(); // may be the sender of the click being handled
            }
        buttons_.clear();

        // The same widths as the model gives its items, so hosted controls and buttons line up.
        vcl::TRecordingCanvas measure;
        measure.Font = bar_->Font();
        int x = 2;
        tbx::TTBCustomItem& root = bar_->Items();
        for (int i = 0; i < root.Count(); ++i) {
            tbx::TTBCustomItem* item = root.Items(i);
            if (!item->Visible()) continue;
            if (auto* ci = dynamic_cast<tbx::TTBControlItem*>(item)) {
                // The control's width is kept free for it, and only while it sits on this very
                // bar.
                if (vcl::TControl* c = ci->Control(); c && c->Parent() == bar_) x += c->Width();
                continue;
            }
            if (dynamic_cast<tbx::TTBXSeparatorItem*>(item)) {
                auto* line = new QFrame(Widget());
                line->setFrameShape(QFrame::VLine);
                line->setFrameShadow(QFrame::Sunken);
                // Six pixels in all with the line in the middle: at x = 48 it covers 50 and 51,
                // and the next item starts at 54.
                line->setGeometry(x + 2, 2, 2, std::max(0, bar_->Height() - 4));
                line->show();
                buttons_.emplace_back(line);
                x += 6;
                continue;
            }
            // A caption 30 pixels wide gives a button of 38. From the start at x = 2, an item
            // without a caption ends at 25, where the next begins.
            const int w = item->Caption().empty() ? 23 : measure.TextWidth(item->Caption()) + 8;
            buttons_.emplace_back(MakeButton(*item, x, w));
            x += w;
        }
    }

    QToolButton* MakeButton(tbx::TTBCustomItem& item, int x, int w) {
        auto* b = new QToolButton(Widget());
        b->setObjectName(ToQString(item.Name));
        b->setText(ToQString(item.Caption()));
        b->setToolTip(ToQString(item.Hint()));
        b->setEnabled(item.Enabled());
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // An item without a caption shows its image in the model's 23 pixels; a captioned
        // one has only its text's width.
        if (const QIcon icon = ItemIcon(item); !icon.isNull() && item.Caption().empty()) {
            const vcl::TImageList* images = ItemImages(item);
            b->setIcon(icon);
            b->setIconSize(QSize(images->Width(), images->Height()));
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        b->setFont(ToQFont(bar_->Font()));
        if (item.Bold()) {
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
        }
        // Qt ignores setChecked on a button that is not checkable, so an item that is checked
        // without AutoCheck is made checkable too, and first.
        b->setCheckable(item.AutoCheck() || item.Checked());
        b->setChecked(item.Checked());
        b->setGeometry(x, 0, w, bar_->Height());
        tbx::TTBCustomItem* it = &item;
        auto* sub = dynamic_cast<tbx::TTBXSubmenuItem*>(&item);
        if (sub || item.Count() > 0) {
            auto* menu = new QMenu(b);
            // Filled at each opening, after DoPopup has let the model prepare. That call may
            // destroy the item, hence the second Alive test.
            QObject::connect(menu, &QMenu::aboutToShow, menu, [this, it, menu] {
                if (!Tree().Alive(it)) return;
                it->DoPopup(false);
                if (Tree().Alive(it)) Tree().FillMenu(*menu, it);
            });
            b->setMenu(menu);
            const bool combo = sub && sub->DropdownCombo();
            b->setPopupMode(combo ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
            // Without a separate arrow the whole button opens the menu, so it gets no click
            // handler; a combo button goes on to get one for its main part.
            if (!combo) {
                b->show();
                return b;
            }
        }
        // Click may rebuild the bar and so retire this button; deleteLater keeps it until the
        // handler is done, and the item is not touched again after the call.
        QObject::connect(b, &QToolButton::clicked, b, [this, it] {
            if (!Tree().Alive(it)) return;
            it->Click();
            Tree().InputDone();
        });
        b->show();
        return b;
    }

    tbx::TTBXToolbar* bar_;
    std::vector<vcl::TComponent*> hooked_;
    std::vector<QPointer<QWidget>> buttons_;
};

class TStatusBarPeer : public TControlPeer {
public:
    TStatusBarPeer(TPeerTree& tree, tbx::TTBXStatusBar& model, QWidget* parent)
        : TControlPeer(tree, model), status_(&model) {
        Attach(new QWidget(parent));
    }
    void Changed(std::string_view what) override {
        TControlPeer::Changed(what);
        if (Model() && (what == "Panels" || what == "Bounds")) Rebuild();
    }

protected:
    void SyncText() override { Rebuild(); }

private:
    void Rebuild() {
        for (QLabel* l : labels_)
            delete l;
        labels_.clear();
        const int h = status_->Height();
        auto add = [&](const std::string& text, int x, int w, vcl::TAlignment a, const std::string& hint) {
            auto* l = new QLabel(ToQString(text), Widget());
            l->setFrameShape(QFrame::Panel);
            l->setFrameShadow(QFrame::Sunken);
            l->setAlignment((a == vcl::taRightJustify ? Qt::AlignRight
                             : a == vcl::taCenter     ? Qt::AlignHCenter
                                                      : Qt::AlignLeft) |
                            Qt::AlignVCenter);
            l->setToolTip(ToQString(hint));
            l->setGeometry(x, 1, std::max(0, w), std::max(0, h - 2));
            l->show();
            labels_.push_back(l);
        };
        // A bar without panels falls back to the simple text over its full width, even when
        // SimplePanel is off.
        if (status_->SimplePanel() || status_->PanelCount() == 0) {
            add(status_->SimpleText(), 0, status_->Width(), vcl::taLeftJustify, {});
            return;
        }
        int x = 0;
        for (int i = 0; i < status_->PanelCount(); ++i) {
            const tbx::TTBXStatusPanel& p = status_->Panel(i);
            const bool last = i + 1 == status_->PanelCount();
            // The last panel takes what is left: sizes 100, 150 and 80 in a bar of 500 give 0 to
            // 100, 100 to 250 and 250 to 500. Should the earlier ones overrun the bar, the rest is
            // negative and add makes it 0.
            add(p.Caption, x, last ? status_->Width() - x : p.Size, p.Alignment, p.Hint);
            x += p.Size;
        }
    }
    tbx::TTBXStatusBar* status_;
    std::vector<QLabel*> labels_;
};

} // namespace

// Tries the kinds in turn; null tells the caller that the control is none of these bars.
std::unique_ptr<TControlPeer> MakeBarPeer(TPeerTree& tree, vcl::TControl& m, QWidget* parent) {
    if (auto* c = dynamic_cast<tbx::TTBXToolbar*>(&m))
        return std::make_unique<TToolbarPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<tbx::TTBXDock*>(&m)) return std::make_unique<TDockPeer>(tree, *c, parent);
    if (auto* c = dynamic_cast<tbx::TTBXStatusBar*>(&m))
        return std::make_unique<TStatusBarPeer>(tree, *c, parent);
    return nullptr;
}

} // namespace qtui
