/*
 * Keeps an ordered list of tab sheets and shows one at a time. InsertPage and RemovePage change
 * the list together with each sheet's back pointer; SetPageControl, AddPage and the sheet
 * destructor all go through them. A page becomes active through ShowOnly: selection by code
 * reaches it directly, while SelectTab first applies the tab checks and OnChanging. Tab strip
 * settings end in Realign, because ClientRect takes the strip off the area left for sheets.
 */
#include "pages/NxPageControl.h"

#include <algorithm>

namespace pages {

// ---------------------------------------------------------------------------------------------
// TNxTabSheet

TNxTabSheet::TNxTabSheet(vcl::TComponent* owner) : vcl::TWinControl(owner) {
    SetVisible(false);
    SetAlign(vcl::alClient);
}

TNxTabSheet::~TNxTabSheet() {
    // pageControl_ is already null when the control died first, because its destructor clears it.
    if (pageControl_) pageControl_->RemovePage(this);
}

void TNxTabSheet::SetPageControl(TNxPageControl* pc) {
    if (pc == pageControl_) return;
    if (pageControl_) pageControl_->RemovePage(this);
    if (pc) pc->InsertPage(this, pc->PageCount());
}

int TNxTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    const auto& v = pageControl_->pages_;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TNxTabSheet::SetPageIndex(int v) {
    if (!pageControl_) return;
    auto& pages = pageControl_->pages_;
    // The clamp uses the count before the erase, so the highest value still lands at the end: with
    // A B C, moving A to 2 leaves B C, and inserting at 2 gives B C A.
    v = std::clamp(v, 0, pageControl_->PageCount() - 1);
    std::erase(pages, this);
    pages.insert(pages.begin() + v, this);
    pageControl_->Changed("Pages");
}

void TNxTabSheet::SetTabVisible(bool v) {
    if (v == tabVisible_) return;
    tabVisible_ = v;
    Changed("TabVisible");
    if (pageControl_) pageControl_->Changed("Tabs");
}

// ---------------------------------------------------------------------------------------------
// TNxPageControl

TNxPageControl::TNxPageControl(vcl::TComponent* owner) : vcl::TWinControl(owner) {
    SetBounds(0, 0, 289, 193);
}

TNxPageControl::~TNxPageControl() {
    // Sheets can outlive the control; without this their destructors would call RemovePage on a
    // dead object.
    for (TNxTabSheet* s : pages_)
        s->pageControl_ = nullptr;
    pages_.clear();
    active_ = nullptr;
}

TNxTabSheet* TNxPageControl::Pages(int i) const {
    if (i < 0 || i >= PageCount()) return nullptr;
    return pages_[static_cast<std::size_t>(i)];
}

TNxTabSheet* TNxPageControl::AddPage(vcl::TComponent* owner, const std::string& caption) {
    auto* sheet = vcl::Make<TNxTabSheet>(owner);
    sheet->SetCaption(caption);
    sheet->SetPageControl(this);
    return sheet;
}

void TNxPageControl::InsertPage(TNxTabSheet* sheet, int index) {
    sheet->pageControl_ = this;
    pages_.insert(pages_.begin() + std::clamp(index, 0, PageCount()), sheet);
    // A new page stays hidden until it is selected, so it never shows beside the active one.
    sheet->SetVisible(false);
    sheet->SetParent(this);
    Changed("Pages");
}

void TNxPageControl::RemovePage(TNxTabSheet* sheet) {
    auto it = std::find(pages_.begin(), pages_.end(), sheet);
    if (it == pages_.end()) return;
    const auto index = it - pages_.begin();
    pages_.erase(it);
    sheet->pageControl_ = nullptr;
    if (active_ == sheet) {
        active_ = nullptr;
        if (!pages_.empty() && !Destroying()) {
            // The page that slides into the gap takes over, or the new last one: removing B from A
            // B C activates C, and removing C gives min(2, 1) = 1, which is B.
            const auto next = std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(pages_.size()) - 1);
            ShowOnly(pages_[static_cast<std::size_t>(next)]);
        }
    }
    // A sheet that already has another parent is left where it is.
    if (!sheet->Destroying() && sheet->Parent() == this) sheet->SetParent(nullptr);
    if (!Destroying()) Changed("Pages");
}

void TNxPageControl::ShowOnly(TNxTabSheet* sheet) {
    active_ = sheet;
    for (TNxTabSheet* s : pages_)
        if (s != sheet) s->SetVisible(false);
    if (sheet) sheet->SetVisible(true);
    Changed("ActivePage");
}

void TNxPageControl::SetActivePage(TNxTabSheet* sheet) {
    if (sheet && sheet->pageControl_ != this) sheet = nullptr;
    if (sheet == active_) return;
    ShowOnly(sheet);
}

int TNxPageControl::ActivePageIndex() const {
    return active_ ? active_->PageIndex() : -1;
}

void TNxPageControl::SetActivePageIndex(int i) {
    // Pages answers nullptr for a bad index, which SetActivePage takes as no page.
    SetActivePage(Pages(i));
}

bool TNxPageControl::SelectTab(int i) {
    TNxTabSheet* sheet = Pages(i);
    if (!sheet || !sheet->TabVisible() || !showTabs_ || !EnabledChain()) return false;
    if (sheet == active_) return true;
    // Starts true so that an unset OnChanging lets the change through.
    bool allow = true;
    OnChanging(this, allow);
    if (!allow) return false;
    ShowOnly(sheet);
    // Fired after the switch, so a handler already sees the new ActivePage.
    OnChange(this);
    return true;
}

void TNxPageControl::SetShowTabs(bool v) {
    if (v == showTabs_) return;
    showTabs_ = v;
    Changed("Tabs");
    Realign();
}

void TNxPageControl::SetTabHeight(int v) {
    if (v == tabHeight_) return;
    tabHeight_ = v;
    Changed("Tabs");
    Realign();
}

void TNxPageControl::SetTabPosition(TNxTabPosition v) {
    if (v == tabPosition_) return;
    tabPosition_ = v;
    Changed("Tabs");
    Realign();
}

int TNxPageControl::VisibleTabCount() const {
    if (!showTabs_) return 0;
    return static_cast<int>(
        std::count_if(pages_.begin(), pages_.end(), [](auto* s) { return s->TabVisible(); }));
}

vcl::TRect TNxPageControl::ClientRect() const {
    vcl::TRect r = vcl::TWinControl::ClientRect();
    if (!showTabs_) return r;
    if (tabPosition_ == tpTop)
        r.Top = std::min(r.Bottom, r.Top + tabHeight_);
    else
        r.Bottom = std::max(r.Top, r.Bottom - tabHeight_);
    return r;
}

} // namespace pages
