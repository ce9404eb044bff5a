/*
 * Drives toolbars, docks, popup menus and the status bar the way key presses, clicks and layout
 * changes reach them. The menu tests share a fixture with one item tree on a toolbar and one in an
 * edit's popup menu; clicks on the leaf of either tree go to one log, which shows which item
 * answered and in what order.
 */
#include "tbx/TBX.h"
#include "rtl/Error.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vcl;
using namespace tbx;

namespace {
// A window with a top dock and toolbar, and a popup menu on an edit, as the layouts build them.
struct TMenuFixture : ::testing::Test {
    // Must come first: members are initialised in this order, and the components below take the
    // form as owner.
    TForm form;
    TTBXDock* dckTop = Make<TTBXDock>(&form);
    TTBXToolbar* tbxTop = Make<TTBXToolbar>(&form);
    TTBXSubmenuItem* btnStyle = Make<TTBXSubmenuItem>(&form);
    TTBXItem* btnNewStyle = Make<TTBXItem>(&form);
    TEdit* grid = Make<TEdit>(&form);
    TTBXPopupMenu* pmBq = Make<TTBXPopupMenu>(&form);
    TTBXSubmenuItem* mnuInsert = Make<TTBXSubmenuItem>(&form);
    TTBXItem* btnAddBranch = Make<TTBXItem>(&form);
    std::vector<std::string> clicks;

    // Puts F5 on btnNewStyle under the toolbar and Ctrl+B on btnAddBranch in the menu of grid, so
    // Ctrl+B works only while grid has the focus.
    void SetUp() override {
        form.SetBounds(0, 0, 800, 600);
        dckTop->SetParent(&form);
        tbxTop->SetCurrentDock(dckTop);
        tbxTop->Items().Add(btnStyle);
        btnStyle->Add(btnNewStyle);
        btnNewStyle->SetShortCut(ShortCut(VK_F5, 0));
        grid->SetParent(&form);
        grid->SetPopupMenu(pmBq);
        pmBq->Items().Add(mnuInsert);
        mnuInsert->Add(btnAddBranch);
        btnAddBranch->SetCaption("插入分部");
        btnAddBranch->SetShortCut(ShortCut('B', ssCtrl));
        btnNewStyle->OnClick.Set([this](TComponent*) { clicks.push_back("style"); });
        btnAddBranch->OnClick.Set([this](TComponent*) { clicks.push_back("branch"); });
        form.Show();
    }
};
} // namespace

TEST_F(TMenuFixture, ShortCutsHonourEnabledAndVisibleUpTheTree) {
    struct TCase {
        bool ItemEnabled, ItemVisible, SubEnabled, SubVisible;
        bool Clicked;
    };
    // The first row has everything on and each later row turns off one flag, so a failure points
    // to that flag; the last two cover the parent submenu.
    const TCase cases[] = {
        {true, true, true, true, true},   {false, true, true, true, false}, {true, false, true, true, false},
        {true, true, false, true, false}, {true, true, true, false, false},
    };
    grid->SetFocus();
    for (const auto& c : cases) {
        btnAddBranch->SetEnabled(c.ItemEnabled);
        btnAddBranch->SetVisible(c.ItemVisible);
        mnuInsert->SetEnabled(c.SubEnabled);
        mnuInsert->SetVisible(c.SubVisible);
        clicks.clear();
        form.PressKey('B', ssCtrl);
        EXPECT_EQ(clicks.size(), c.Clicked ? 1u : 0u)
            << c.ItemEnabled << c.ItemVisible << c.SubEnabled << c.SubVisible;
    }
}

TEST_F(TMenuFixture, PopupShortCutsWorkOnlyFromTheControlThatCarriesTheMenu) {
    auto* other = Make<TEdit>(&form);
    other->SetParent(&form);
    other->SetFocus();
    form.PressKey('B', ssCtrl);
    form.PressKey(VK_F5);
    EXPECT_EQ(clicks, (std::vector<std::string>{"style"}))
        << "toolbar shortcuts work from anywhere in the form";
    grid->SetFocus();
    form.PressKey('B', ssCtrl);
    form.PressKey('B', ssCtrl | ssShift); // another shortcut
    EXPECT_EQ(clicks, (std::vector<std::string>{"style", "branch"}));
}

TEST_F(TMenuFixture, ShortCutTakesTheKeyAwayFromTheFocusedControl) {
    grid->SetFocus();
    int keys = 0;
    // Counts the keys that still reach the edit: Ctrl+B is used up by btnAddBranch, Ctrl+X matches
    // no shortcut, so two presses give one count.
    grid->OnKeyDown.Set([&](TComponent*, TKey&, TShiftState) { ++keys; });
    form.PressKey('B', ssCtrl);
    form.PressKey('X', ssCtrl);
    EXPECT_EQ(keys, 1);
}

TEST_F(TMenuFixture, PopupFiresOnPopupWithItsComponent) {
    std::vector<std::string> events;
    pmBq->OnPopup.Set([&](TComponent*) {
        events.push_back(pmBq->PopupComponent() == grid ? "popup on grid" : "popup elsewhere");
    });
    mnuInsert->OnPopup.Set([&](TTBCustomItem* item, bool) { events.push_back(item->Caption() + " opened"); });
    mnuInsert->SetCaption("插入");
    // Opening the menu fires only the menu's own event, and PopupComponent is already set when it
    // runs. The submenu reports separately, once DoPopup opens it.
    grid->ContextPopup(10, 20);
    mnuInsert->DoPopup();
    EXPECT_EQ(events, (std::vector<std::string>{"popup on grid", "插入 opened"}));
    EXPECT_EQ(pmBq->PopupPoint(), (TPoint{10, 20}));
}

TEST_F(TMenuFixture, RadioGroupItemsCheckOneAtATime) {
    std::vector<TTBXItem*> pages;
    for (int tag : {0, 1, 2, 3}) {
        auto* it = Make<TTBXItem>(&form);
        it->Tag = tag;
        it->SetGroupIndex(1);
        it->SetAutoCheck(true);
        tbxTop->Items().Add(it);
        pages.push_back(it);
    }
    auto* standalone = Make<TTBXItem>(&form);
    standalone->SetAutoCheck(true);
    tbxTop->Items().Add(standalone);
    // Page 2 is checked by a click, then checking page 0 in code clears it, so the group rule
    // holds for both ways. standalone has no group index and simply toggles: on, then off.
    pages[2]->Click();
    pages[0]->SetChecked(true);
    pages[0]->Click(); // a radio item stays checked when clicked again
    standalone->Click();
    EXPECT_TRUE(pages[0]->Checked());
    EXPECT_FALSE(pages[2]->Checked());
    EXPECT_TRUE(standalone->Checked()) << "no group index: not part of the group";
    standalone->Click();
    EXPECT_FALSE(standalone->Checked());
}

TEST_F(TMenuFixture, SubmenuItemsAreAddedDeletedAndCleared) {
    auto* locate = Make<TTBXSubmenuItem>(&form);
    tbxTop->Items().Add(locate);
    for (int i = 0; i < 3; ++i) {
        auto* it = locate->AddNew<TTBXItem>();
        it->SetCaption("分部" + std::to_string(i));
        it->Tag = i;
        it->SetBold(true);
    }
    auto* formOwned = Make<TTBXItem>(&form);
    formOwned->Name = "ItemClearBookMarks";
    locate->Add(formOwned);
    ASSERT_EQ(locate->Count(), 4);
    // Index 3 is formOwned, which the form owns, unlike the three items made by AddNew. Deleting 1
    // then removes 分部1, so 分部2 moves up to index 1.
    locate->Delete(3);
    EXPECT_EQ(form.FindComponent("ItemClearBookMarks"), nullptr) << "deleting frees through the owner";
    locate->Delete(1);
    EXPECT_EQ(locate->Count(), 2);
    EXPECT_EQ(locate->Items(1)->Caption(), "分部2");
    EXPECT_EQ(locate->Items(5), nullptr);

    auto* moved = locate->Items(0);
    // Add takes the item out of its old parent but leaves the owner alone: Parent becomes
    // mnuInsert while locate still counts it as a component, even after Clear.
    mnuInsert->Add(moved);
    EXPECT_EQ(moved->Parent(), mnuInsert);
    EXPECT_EQ(locate->Count(), 1);
    locate->Clear();
    EXPECT_EQ(locate->Count(), 0);
    EXPECT_EQ(locate->ComponentCount(), 1) << "the moved item still belongs to the submenu";

    // moved is still owned by locate, so its pointer must not be used after this call.
    form.FreeComponent(locate); // freeing a submenu unlinks it and frees the items it made
    EXPECT_EQ(tbxTop->Items().IndexOf(locate), -1);
}

TEST_F(TMenuFixture, ToolbarHostsControlsInItemOrder) {
    auto* lbl = Make<TLabel>(&form);
    lbl->SetAutoSize(false);
    lbl->SetBounds(0, 0, 30, 12);
    auto* edtFind = Make<TEdit>(&form);
    edtFind->SetBounds(0, 0, 100, 20);
    auto* lblItem = Make<TTBControlItem>(&form);
    lblItem->SetControl(lbl);
    auto* findItem = Make<TTBControlItem>(&form);
    findItem->SetControl(edtFind);
    tbxTop->Items().Add(lblItem);
    tbxTop->Items().Add(findItem);
    EXPECT_EQ(edtFind->Parent(), tbxTop);
    // The edit was placed at 0, but the toolbar lays its items out in a row, so it starts where
    // the 30 wide label ends.
    const int after = lbl->Left() + lbl->Width();
    EXPECT_EQ(edtFind->Left(), after);
    lblItem->SetVisible(false);
    EXPECT_FALSE(lbl->Visible());
    EXPECT_EQ(edtFind->Left(), lbl->Left()) << "a hidden item takes no room";
    // The item must drop its pointer when its control is freed before it.
    form.FreeComponent(edtFind);
    EXPECT_EQ(findItem->Control(), nullptr);
}

TEST(TBXDock, StacksToolbarRowsAndKeepsItsSizeWhenEmpty) {
    TForm form;
    form.SetBounds(0, 0, 400, 300);
    auto* dck = Make<TTBXDock>(&form);
    dck->SetParent(&form);
    auto* status = Make<TTBXDock>(&form);
    status->SetParent(&form);
    status->SetHeight(9);
    status->SetPosition(dpBottom);
    status->SetAllowDrag(false);
    auto* a = Make<TTBXToolbar>(&form);
    auto* b = Make<TTBXToolbar>(&form);
    b->SetHeight(30);
    b->SetDockRow(1);
    a->SetCurrentDock(dck);
    b->SetCurrentDock(dck);
    b->SetFullSize(true);
    EXPECT_EQ(dck->ToolbarCount(), 2);
    // Rows stack: a fills row 0 with its own height of 26 and b row 1 with 30, so the dock is 56
    // high and b starts at 26. Hiding a gives its row back and leaves 30.
    EXPECT_EQ(dck->Height(), 26 + 30);
    EXPECT_EQ(b->BoundsRect(), Bounds(0, 26, 400, 30));
    EXPECT_EQ(status->BoundsRect(), Bounds(0, 291, 400, 9));
    a->Hide();
    EXPECT_EQ(dck->Height(), 30);
}

TEST(TBXStatusBar, PanelsAndSimpleText) {
    TTBXStatusBar bar;
    bar.AddPanel({"项目编码: 010101001001", 300, taLeftJustify, ""});
    bar.SetPanelCaption(0, "合价:0.000");
    EXPECT_EQ(bar.Panel(0).Caption, "合价:0.000");
    // One panel was added, so 0 is the only valid index and 1 throws.
    EXPECT_THROW(bar.Panel(1), rtl::EPlatformError);
    bar.SetSimplePanel(true);
    bar.SetSimpleText("就绪");
    EXPECT_EQ(bar.SimpleText(), "就绪");
}
