/*
 * Checks who frees a component and how properties pass from parent to child. Make creates a
 * component that its owner frees, while one held by a unique_ptr is merely listed with the owner,
 * and either side may go first without leaving a stale pointer behind. Being owned and being
 * parented are separate links, set by the constructor and by SetParent. The property tests cover
 * change reports, inherited fonts, visibility and enabling through the chain of parents, and the
 * automatic label size.
 */
#include "rtl/Error.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;

namespace {
// Records its own destruction in a shared log.
class TTracked : public TPanel {
public:
    // Keeps a reference to the log, so the log must outlive the component.
    TTracked(TComponent* owner, std::vector<std::string>& log, std::string name) : TPanel(owner), log_(log) {
        Name = std::move(name);
    }
    // Runs before the base class is torn down, so Name can still be read.
    ~TTracked() override { log_.push_back(Name); }

private:
    std::vector<std::string>& log_;
};

// Counts its openings instead of showing a menu.
class TDummyMenu : public TPopupMenuBase {
public:
    using TPopupMenuBase::TPopupMenuBase;
    void Popup(int, int) override { ++popups; }
    int popups = 0;
};
} // namespace

TEST(Ownership, OwnerFreesWhatItOwnsLastMadeFirst) {
    // Declared outside the block because the components write to it while the form is being
    // destroyed.
    std::vector<std::string> log;
    {
        auto form = std::make_unique<TForm>();
        auto* pnl = Make<TTracked>(form.get(), log, "pnlClient");
        pnl->SetParent(form.get());
        auto* inner = Make<TTracked>(form.get(), log, "pnlBQ");
        inner->SetParent(pnl); // parented to a sibling that is freed after it
        Make<TTracked>(form.get(), log, "pnlAttr")->SetParent(pnl);
        EXPECT_EQ(form->ComponentCount(), 3);
    }
    // The exact reverse of the order of creation; the parent links play no part in it.
    EXPECT_EQ(log, (std::vector<std::string>{"pnlAttr", "pnlBQ", "pnlClient"}));
}

TEST(Ownership, ComponentFreedFirstUnregistersEverywhere) {
    TForm form;
    auto* pnl = Make<TPanel>(&form);
    pnl->Name = "pnlBottom";
    pnl->SetParent(&form);
    auto outside = std::make_unique<TEdit>(&form); // listed, but owned here
    outside->Name = "edtFind";
    outside->SetParent(pnl);

    EXPECT_EQ(form.FindComponent("PNLBOTTOM"), pnl) << "names match without regard to ASCII case";
    EXPECT_EQ(form.Find<TEdit>("edtFind"), outside.get());
    EXPECT_EQ(form.Find<TEdit>("pnlBottom"), nullptr) << "wrong class";
    // Being listed is not enough: the unique_ptr holds this component, so the form must decline or
    // it would be freed twice.
    EXPECT_FALSE(form.FreeComponent(outside.get())) << "not owned by the form";

    // The component takes itself off two lists as it goes: the form's components and the panel's
    // controls.
    outside.reset();
    EXPECT_EQ(form.FindComponent("edtFind"), nullptr);
    EXPECT_EQ(pnl->ControlCount(), 0);
    EXPECT_TRUE(form.FreeComponent(pnl));
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.ControlCount(), 0);
}

TEST(Ownership, ComponentsOwnedElsewhereOutliveTheOwner) {
    auto form = std::make_unique<TForm>();
    auto edit = std::make_unique<TEdit>(form.get());
    edit->SetParent(form.get());
    form.reset();
    // Both links are cleared when the form goes, so the edit does not reach for a freed form later
    // on.
    EXPECT_EQ(edit->Owner(), nullptr);
    EXPECT_EQ(edit->Parent(), nullptr);
    edit->SetText("still usable");
}

TEST(Ownership, FreedPopupMenuIsDroppedByTheControlsUsingIt) {
    TForm form;
    auto* grid = Make<TPanel>(&form);
    auto* menu = Make<TDummyMenu>(&form);
    grid->SetPopupMenu(menu);
    grid->ContextPopup(3, 4);
    EXPECT_EQ(menu->popups, 1);
    // The menu remembers which control opened it, since several controls can share one menu.
    EXPECT_EQ(menu->PopupComponent(), grid);
    form.FreeComponent(menu);
    // The control's pointer is reset when the menu is freed, which is why the second ContextPopup
    // below is harmless.
    EXPECT_EQ(grid->PopupMenu(), nullptr);
    grid->ContextPopup(3, 4); // nothing left to open
}

TEST(Ownership, AdoptRefusesAComponentOfAnotherOwner) {
    TForm a, b;
    // Registered with a from the start, so b may not take it over.
    auto stray = std::make_unique<TPanel>(&a);
    EXPECT_THROW(b.Adopt(std::move(stray)), rtl::EPlatformError);
}

TEST(Properties, ChangeHookReportsWhatChanged) {
    TPanel pnl;
    std::vector<std::string> seen;
    pnl.SetChangeHook([&](TComponent& c, std::string_view what) {
        EXPECT_EQ(&c, &pnl);
        seen.emplace_back(what);
    });
    pnl.SetCaption("清单");
    pnl.SetCaption("清单"); // unchanged: nothing reported
    pnl.SetBounds(1, 2, 3, 4);
    pnl.Font().SetBold(true);
    pnl.SetColor(clInfoBk);
    pnl.SetVisible(false);
    // Five entries for six calls, since the repeated caption changes nothing. A change inside the
    // font object is reported by the control as "Font".
    EXPECT_EQ(seen, (std::vector<std::string>{"Caption", "Bounds", "Font", "Color", "Visible"}));
}

TEST(Properties, ChildrenFollowTheParentFontUntilTheirOwnChanges) {
    TForm form;
    form.Font().SetName("宋体");
    form.Font().SetHeight(-12);
    // A height of -12 corresponds to 9 points at 96 dots per inch: 12 * 72 / 96.
    EXPECT_EQ(form.Font().Size(), 9);
    auto* pnl = Make<TPanel>(&form);
    pnl->SetParent(&form);
    auto* lbl = Make<TLabel>(&form);
    lbl->SetParent(pnl);
    auto* status = Make<TLabel>(&form);
    status->SetParent(pnl);
    // Changing one attribute of its own font is enough to cut the label off from its parent. It
    // keeps the values it had until then, so its size stays 9 later.
    status->Font().SetColor(clNavy);
    EXPECT_FALSE(status->ParentFont());

    form.Font().SetSize(12);
    EXPECT_EQ(lbl->Font().Size(), 12) << "passed down through the panel";
    EXPECT_TRUE(lbl->ParentFont());
    EXPECT_EQ(status->Font().Size(), 9) << "its own font stays";
    EXPECT_EQ(status->Font().Color(), clNavy);
}

TEST(Properties, ShowingAndEnabledFollowTheParents) {
    TForm form;
    auto* pnl = Make<TPanel>(&form);
    pnl->SetParent(&form);
    auto* edit = Make<TEdit>(&form);
    edit->SetParent(pnl);
    EXPECT_FALSE(edit->Showing()) << "the form is not shown yet";
    // Showing needs the whole chain of parents to be visible, so the edit counts as showing only
    // from here on.
    form.Show();
    EXPECT_TRUE(edit->Showing());
    pnl->SetEnabled(false);
    // Enabled is the control's own flag and ignores the panel; EnabledChain takes the parents into
    // account and also decides about the focus.
    EXPECT_TRUE(edit->Enabled());
    EXPECT_FALSE(edit->EnabledChain());
    EXPECT_FALSE(edit->CanFocus());
}

TEST(Properties, LabelSizesItselfToItsCaption) {
    TLabel lbl;
    lbl.Font().SetHeight(-12);
    lbl.SetCaption("清单:150"); // two wide characters, four narrow ones
    EXPECT_EQ(lbl.Width(), 2 * 12 + 4 * 6);
    EXPECT_EQ(lbl.Height(), 12);
    lbl.SetAutoSize(false);
    lbl.SetCaption("x");
    // Still the 48 px of the longer caption; with automatic sizing "x" would have shrunk the label
    // to 6.
    EXPECT_EQ(lbl.Width(), 48);
}
