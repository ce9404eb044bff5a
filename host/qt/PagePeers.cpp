// Peers of the page control and its tab sheets: a Qt tab bar over the model's pages, the sheets
// as ordinary containers placed by the model.
#include "pages/NxPageControl.h"
#include "qt/PeerKinds.h"
#include "qt/QtConvert.h"

#include <QTabBar>

#include <vector>

namespace qtui {

namespace {

// Shows the page control as a plain widget with a tab bar inside it. Hidden pages get no tab, so
// tab positions and page indexes can differ, and tabPages_ translates between them.
class TPageControlPeer : public TControlPeer {
public:
    TPageControlPeer(TPeerTree& tree, pages::TNxPageControl& model, QWidget* parent)
        : TControlPeer(tree, model), pc_(&model) {
        auto* w = new QWidget(parent);
        bar_ = new QTabBar(w);
        bar_->setObjectName(QStringLiteral("tabs"));
        bar_->setDrawBase(true);
        bar_->setExpanding(false);
        QObject::connect(bar_, &QTabBar::currentChanged, bar_, [this](int tab) {
            // SyncTabs sets syncing_ because adding, removing and selecting tabs also emits
            // currentChanged, which would otherwise reach SelectTab as if the user had clicked.
            if (syncing_ || !Model() || tab < 0 || tab >= static_cast<int>(tabPages_.size())) return;
            pc_->SelectTab(tabPages_[static_cast<std::size_t>(tab)]);
            if (Model()) SyncTabs(); // a refused change puts the tab back
            Tree().InputDone();
        });
        Attach(w);
    }
    QTabBar* Bar() const { return bar_; }

    void Changed(std::string_view what) override {
        if (!Model()) return;
        // Bounds matter here because the bar's width, and its top when the tabs are at the bottom,
        // follow the control's size.
        if (what == "Pages" || what == "Tabs" || what == "ActivePage" || what == "Bounds") SyncTabs();
        TControlPeer::Changed(what);
    }
    // Rebuilds the map and reuses the existing tabs. With pages 0, 1 and 2 and page 1 hidden,
    // tabPages_ becomes {0, 2}; if page 2 is active, tab 1 is selected.
    void SyncTabs() {
        // The old value is put back at the end, not false, because SyncAll and the base Changed
        // call this through SyncText with the flag already set.
        const bool was = syncing_;
        syncing_ = true;
        tabPages_.clear();
        int current = -1;
        for (int i = 0; i < pc_->PageCount(); ++i) {
            pages::TNxTabSheet* sheet = pc_->Pages(i);
            if (!sheet->TabVisible()) continue;
            if (sheet == pc_->ActivePage()) current = static_cast<int>(tabPages_.size());
            tabPages_.push_back(i);
        }
        while (bar_->count() > static_cast<int>(tabPages_.size()))
            bar_->removeTab(bar_->count() - 1);
        for (std::size_t t = 0; t < tabPages_.size(); ++t) {
            const QString caption = ToQString(pc_->Pages(tabPages_[t])->Caption());
            if (static_cast<int>(t) >= bar_->count())
                bar_->addTab(caption);
            else
                bar_->setTabText(static_cast<int>(t), caption);
        }
        bar_->setCurrentIndex(current);
        bar_->setVisible(pc_->ShowTabs());
        const int h = pc_->TabHeight();
        // Bottom tabs in a control 300 high with a tab height of 24 start at 276; a control lower
        // than its tabs keeps them at 0.
        const int top = pc_->TabPosition() == pages::tpTop ? 0 : std::max(0, pc_->Height() - h);
        bar_->setShape(pc_->TabPosition() == pages::tpTop ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
        bar_->setGeometry(0, top, pc_->Width(), h);
        syncing_ = was;
    }

protected:
    // SyncAll reaches the tab bar through this override, which is how a new peer gets its first
    // tabs.
    void SyncText() override { SyncTabs(); }

private:
    pages::TNxPageControl* pc_;
    QTabBar* bar_;
    std::vector<int> tabPages_; // page index of each shown tab
};

// The sheet's caption appears on the page control's bar, so a caption change is passed to that
// peer; without one the cast gives null and nothing is done.
class TTabSheetPeer : public TControlPeer {
public:
    TTabSheetPeer(TPeerTree& tree, pages::TNxTabSheet& model, QWidget* parent)
        : TControlPeer(tree, model), sheet_(&model) {
        auto* w = new QWidget(parent);
        Attach(w);
    }
    void Changed(std::string_view what) override {
        if (Model() && what == "Caption") {
            if (auto* pc = dynamic_cast<TPageControlPeer*>(Tree().PeerOf(sheet_->PageControl())))
                pc->SyncTabs();
        }
        TControlPeer::Changed(what);
    }

private:
    pages::TNxTabSheet* sheet_;
};

} // namespace

// The peer returned has its widget and hook but no tabs, texts or bounds yet; those come with
// SyncAll, which CreatePeer runs after registering it.
std::unique_ptr<TControlPeer> MakePagePeer(TPeerTree& tree, vcl::TControl& m, QWidget* parent) {
    if (auto* pc = dynamic_cast<pages::TNxPageControl*>(&m))
        return std::make_unique<TPageControlPeer>(tree, *pc, parent);
    if (auto* sheet = dynamic_cast<pages::TNxTabSheet*>(&m))
        return std::make_unique<TTabSheetPeer>(tree, *sheet, parent);
    return nullptr;
}

} // namespace qtui
