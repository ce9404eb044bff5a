#pragma once
// Page control and tab sheets. Only the active sheet is visible; a sheet is an ordinary container
// and dock site. Tabs can be hidden as a whole (ShowTabs) or one by one (TabVisible); a hidden tab
// still leaves its page selectable by code.
//
// Events: choosing a tab as a user does (SelectTab) asks OnChanging and fires OnChange; setting
// ActivePage or ActivePageIndex by code fires neither, as in the toolkit.
#include "vcl/Controls.h"

#include <vector>

namespace pages {

class TNxPageControl;

class TNxTabSheet : public vcl::TWinControl {
public:
    explicit TNxTabSheet(vcl::TComponent* owner = nullptr);
    ~TNxTabSheet() override;
    TNxPageControl* PageControl() const { return pageControl_; }
    // Moves the sheet to a page control (as its last page) or out of any (nullptr).
    void SetPageControl(TNxPageControl* pc);
    // Position among the pages; -1 when in no page control. Setting it moves the sheet.
    int PageIndex() const;
    void SetPageIndex(int v);
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool v);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v) { imageIndex_ = v; }

private:
    friend class TNxPageControl;
    TNxPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
    int imageIndex_ = -1;
};

enum TNxTabPosition { tpTop, tpBottom };

using TNxChangingEvent = rtl::TEvent<vcl::TComponent*, bool&>;

class TNxPageControl : public vcl::TWinControl {
public:
    explicit TNxPageControl(vcl::TComponent* owner = nullptr);
    ~TNxPageControl() override;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TNxTabSheet* Pages(int i) const; // nullptr outside 0..PageCount-1
    // Makes a sheet owned by owner and adds it as the last page.
    TNxTabSheet* AddPage(vcl::TComponent* owner, const std::string& caption);

    TNxTabSheet* ActivePage() const { return active_; }
    // A sheet of another page control (or nullptr) leaves no page active.
    void SetActivePage(TNxTabSheet* sheet);
    int ActivePageIndex() const;
    // An index outside 0..PageCount-1 leaves no page active.
    void SetActivePageIndex(int i);
    // The user's choice of a tab: refused for a missing page or a hidden tab, or by OnChanging.
    bool SelectTab(int i);

    bool ShowTabs() const { return showTabs_; }
    void SetShowTabs(bool v);
    int TabHeight() const { return tabHeight_; }
    void SetTabHeight(int v);
    TNxTabPosition TabPosition() const { return tabPosition_; }
    void SetTabPosition(TNxTabPosition v);
    int VisibleTabCount() const;

    TNxChangingEvent OnChanging;
    vcl::TNotifyEvent OnChange;

    vcl::TRect ClientRect() const override;

private:
    friend class TNxTabSheet;
    void InsertPage(TNxTabSheet* sheet, int index);
    void RemovePage(TNxTabSheet* sheet);
    void ShowOnly(TNxTabSheet* sheet);

    std::vector<TNxTabSheet*> pages_;
    TNxTabSheet* active_ = nullptr;
    bool showTabs_ = true;
    int tabHeight_ = 20;
    TNxTabPosition tabPosition_ = tpTop;
};

} // namespace pages
