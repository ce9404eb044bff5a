/*
 * Checks a page control with four sheets on a shown form. Code selects pages through SetActivePage
 * or SetActivePageIndex, which fire no OnChange, while SelectTab stands for the user's click, asks
 * OnChanging first and respects hidden tabs. The active page decides which sheet, and which form
 * docked on it, is showing.
 */
#include "pages/NxPageControl.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;
using namespace pages;

namespace {
struct TPagesFixture : ::testing::Test {
    TForm form;
    TNxPageControl* pgc = Make<TNxPageControl>(&form);
    std::vector<TNxTabSheet*> sheets;
    int changes = 0;

    void SetUp() override {
        pgc->SetParent(&form);
        pgc->SetBounds(0, 0, 353, 300);
        for (const char* caption : {"子目工料机 ", "子目主材设备", "定额调整 ", "子目取费"})
            sheets.push_back(pgc->AddPage(&form, caption));
        // Counts OnChange calls; set after the pages are added, so building the control cannot add
        // to the count.
        pgc->OnChange.Set([this](TComponent*) { ++changes; });
        form.Show();
    }
};
} // namespace

TEST_F(TPagesFixture, OnlyTheActivePageIsVisible) {
    EXPECT_EQ(pgc->PageCount(), 4);
    EXPECT_EQ(pgc->ActivePage(), nullptr);
    pgc->SetActivePageIndex(2);
    EXPECT_EQ(pgc->ActivePage(), sheets[2]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sheets[static_cast<std::size_t>(i)]->Visible(), i == 2) << i;
    // An index out of range is no error: it clears the selection, and the index reads -1.
    pgc->SetActivePageIndex(9);
    EXPECT_EQ(pgc->ActivePage(), nullptr);
    EXPECT_EQ(pgc->ActivePageIndex(), -1);
    EXPECT_EQ(changes, 0) << "changes made by code fire no OnChange";
}

TEST_F(TPagesFixture, UserTabChoiceFiresOnChangeUnlessRefused) {
    struct TCase {
        bool ShowTabs;
        bool TabVisible;
        bool Veto;
        bool Selected;
    };
    // Only the first case selects the page; each other case has one single obstacle: no tab strip,
    // a hidden tab or a veto.
    const TCase cases[] = {{true, true, false, true},
                           {false, true, false, false},
                           {true, false, false, false},
                           {true, true, true, false}};
    for (const auto& c : cases) {
        // The first case leaves page 3 active, so the start page is restored before the counter is
        // cleared.
        pgc->SetActivePageIndex(0);
        changes = 0;
        pgc->SetShowTabs(c.ShowTabs);
        sheets[3]->SetTabVisible(c.TabVisible);
        pgc->OnChanging.Set([&](TComponent*, bool& allow) { allow = !c.Veto; });
        EXPECT_EQ(pgc->SelectTab(3), c.Selected);
        EXPECT_EQ(pgc->ActivePageIndex(), c.Selected ? 3 : 0);
        EXPECT_EQ(changes, c.Selected ? 1 : 0);
    }
}

TEST_F(TPagesFixture, HiddenTabsLeaveTheirPagesReachableByCode) {
    pgc->SetShowTabs(false);
    sheets[3]->SetTabVisible(false);
    EXPECT_EQ(pgc->VisibleTabCount(), 0);
    pgc->SetActivePage(sheets[3]);
    EXPECT_EQ(pgc->ActivePageIndex(), 3);
    EXPECT_EQ(sheets[3]->BoundsRect(), Bounds(0, 0, 353, 300)) << "no tab strip: the page fills the control";
    pgc->SetShowTabs(true);
    // The tab strip takes 20 of the 300 units of height, so the page starts at 20 and is 280 high.
    EXPECT_EQ(sheets[3]->BoundsRect(), Bounds(0, 20, 353, 280));
    // Three of four, since the tab of the last sheet is still hidden although its page is active.
    EXPECT_EQ(pgc->VisibleTabCount(), 3);
}

TEST_F(TPagesFixture, PageIndexMovesSheetsAndFreeingTheActiveOneActivatesTheNext) {
    // The order becomes 1, 2, 3, 0, so after sheet 2 is freed its successor is sheet 3. The
    // pointer in sheets[2] must not be used afterwards.
    sheets[0]->SetPageIndex(3);
    EXPECT_EQ(pgc->Pages(3), sheets[0]);
    EXPECT_EQ(sheets[1]->PageIndex(), 0);
    pgc->SetActivePage(sheets[2]);
    form.FreeComponent(sheets[2]);
    EXPECT_EQ(pgc->PageCount(), 3);
    EXPECT_EQ(pgc->ActivePage(), sheets[3]) << "the page after it";
    EXPECT_TRUE(sheets[3]->Visible());
    TNxTabSheet other;
    // A foreign sheet is treated like no page: the selection is cleared.
    pgc->SetActivePage(&other); // not a page of this control
    EXPECT_EQ(pgc->ActivePage(), nullptr);
}

TEST_F(TPagesFixture, SheetsAreDockHosts) {
    auto sub = std::make_unique<TForm>();
    sub->ManualDock(sheets[1]);
    sub->SetAlign(alClient);
    sub->Show();
    // Show was called, but a docked form shows only while its host page does.
    EXPECT_FALSE(sub->Showing()) << "its page is not the active one";
    pgc->SetActivePage(sheets[1]);
    EXPECT_TRUE(sub->Showing());
    EXPECT_EQ(sub->BoundsRect(), Bounds(0, 0, 353, 280));
    // The quotation form moves from one page to another.
    sub->ManualDock(sheets[0]);
    EXPECT_EQ(sheets[1]->DockClientCount(), 0);
    EXPECT_EQ(sheets[0]->DockClientCount(), 1);
    sub->ManualDock(nullptr);
    EXPECT_EQ(sheets[0]->ControlCount(), 0);
}
